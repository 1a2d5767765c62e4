// staging: a directory written whole beside its place and put there in one step, so that a write
// that fails halfway (a full disk, a file size limit) leaves the directory that was there as it
// was.
//
// The new directory is made beside the place, under a hidden name, and every file is created new
// in it: never one that is there already, nor through a symbolic link. Commit carries the old
// directory's entries that the new one does not hold into it (files as hard links, or as copies
// where the file system has no hard links; symbolic links as links, not followed), gives it the
// old one's permissions, and exchanges the two names in one rename (where the file system cannot
// exchange names: the old one is renamed aside, the new one into its place, and on failure the
// old one back). Only then is the old directory removed.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace mkbook {

// A file or directory that could not be written or put in place: the message names it, as the
// caller named it, and says why.
struct WriteError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class StagedDirectory {
public:
    // Makes the new directory beside `place` (a directory, or a name not yet taken), and the
    // directories above `place` that are missing.
    explicit StagedDirectory(const std::filesystem::path& place);
    // Removes the new directory unless it was committed.
    ~StagedDirectory();
    StagedDirectory(const StagedDirectory&) = delete;
    StagedDirectory& operator=(const StagedDirectory&) = delete;

    // Writes `bytes` as the new file `name`, a relative path that stays below the directory,
    // making the directories it lies in.
    void Write(const std::filesystem::path& name, const std::string& bytes);

    // Puts the new directory in the place, with the old one's other entries.
    void Commit();

private:
    // Puts the new directory in the place of the old one; gives where the old one lies now.
    std::filesystem::path Exchange();

    std::filesystem::path shown_;  // the place as the caller named it, for messages
    std::filesystem::path place_;  // the place as an absolute path, symbolic links resolved
    std::filesystem::path fresh_;  // the new directory, beside it
    bool committed_ = false;
};

// Whether `name` is a relative path that stays below the directory it is taken in: no ".." in it.
bool StaysInside(const std::filesystem::path& name);

// Writes `bytes` into the file `path`: a new one (O_EXCL, O_NOFOLLOW), or with `replace` the file
// that is there, emptied first. Every write and the close are checked: the error number of the
// first that failed, or 0.
int WriteWholeFile(const std::filesystem::path& path, const std::string& bytes, bool replace);

}  // namespace mkbook
