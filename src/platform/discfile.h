// discfile: the files of a disc, found by the names the viewer forms and read at positions,
// standing in for DOS file names (which ignored case) and the DOS file calls.
//
// The drive path names a directory (a mounted disc, or a copy of its files) or a regular file,
// which is read as an ISO 9660 image of the disc. Below it each component of a name is looked up
// in its directory ignoring ASCII case, trailing blanks, and an ISO 9660 version suffix (";1")
// or a lone trailing "."; an entry spelled exactly as asked wins. Components are separated by
// "\" or "/". In a directory the name is first opened in upper case, as ISO 9660 spells names
// and discs hold them, so such a file costs one open (and wins over other spellings); only when
// that fails are the names of each directory on the way compared, each directory listed once.
//
// A disc file is a regular file, or a file of an image: a name that stands for anything else (a
// directory, a FIFO, a device) is refused, and opened without waiting, so that no FIFO holds the
// program up. A large file (a book file) is mapped into memory, so that reading it in any order
// costs no system call, reads that go on forward from the one before being copied out of it 4 KiB
// at a time; it is read by system calls when it cannot be mapped and where it has shrunk since. A
// small file, and a file read by system calls, is read by 2048-byte blocks, a few at a time, into
// a small cache, so that reading again near a place read before costs no system call. A file of
// an image is the run of sectors that its directory record gives; the image is opened once, by the
// drive that reads it, and kept open as long as the drive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/filemapping.h"

class DiscFile {
public:
    // Opens `path` read-only; null, with errno set, when it cannot be opened or is no regular file
    // (EISDIR for a directory, EINVAL for anything else).
    static std::unique_ptr<DiscFile> Open(const std::string& path);
    ~DiscFile();
    DiscFile(const DiscFile&) = delete;
    DiscFile& operator=(const DiscFile&) = delete;

    // Copies up to `count` bytes from byte `position` into `buffer` and returns how many the file
    // holds there: fewer at its end, none beyond it. A part that cannot be read counts as the end.
    size_t ReadAt(uint64_t position, void* buffer, size_t count) {
        // The text renderers read a few dozen bytes at a time, nearly always from the run read last.
        uint64_t from = position - lastStart_;
        if (from < lastLength_ && count <= lastLength_ - from) {
            memcpy(buffer, lastBytes_ + from, count);
            return count;
        }
        return mapping_ != nullptr ? ReadMapped(position, buffer, count) : ReadThroughCache(position, buffer, count);
    }

    // Readies the bytes at `position` for a read soon after, where the file is mapped: a run of
    // reads in places far apart then overlaps their waits for memory.
    void Prefetch(uint64_t position) const {
        if (mapping_ != nullptr) {
            mapping_->Prefetch(position);
        }
    }

    // Hands back the pages of a mapped file that the process has touched (FileMapping::ReleasePages).
    void ReleasePages() const {
        if (mapping_ != nullptr) {
            mapping_->ReleasePages();
        }
    }

    // The file's length in bytes as it was opened.
    uint64_t Size() const { return length_; }

private:
    // A run of consecutive blocks as the file holds them.
    struct Line {
        uint64_t index = UINT64_MAX;  // the run's place in the file, in runs; UINT64_MAX: empty
        size_t length = 0;            // bytes the file holds there
        // The run's bytes, allocated when the line is first used: a file read in one place (a
        // catalog, a font header) takes one line, not the whole cache.
        std::unique_ptr<unsigned char[]> bytes;
    };

    // The `length` bytes of the file `fd` from `start`, of which the file holds `held` (what may
    // be mapped).
    DiscFile(int fd, uint64_t start, uint64_t length, uint64_t held);
    friend class DiscDrive;
    const Line& Fetch(uint64_t index, const unsigned char*& bytes);
    size_t ReadThroughCache(uint64_t position, void* buffer, size_t count);
    // ReadAt of a mapped file: what the mapping holds is copied out of it, into the window first
    // where the reads go on forward from the one before; the rest is read through the cache.
    size_t ReadMapped(uint64_t position, void* buffer, size_t count);

    int fd_;
    uint64_t start_;   // where the file begins in fd_
    uint64_t length_;  // bytes of the file
    // The file mapped, when it is large and can be; what it does not hold is read through the cache.
    std::unique_ptr<FileMapping> mapping_;
    std::vector<Line> lines_;
    // The bytes of a mapped file copied out of it last, where reads went on forward: a copy out
    // of the mapping is a call guarded against the file's failing under it, which costs more than
    // the copy of a few dozen bytes, so texts read one after another take one copy for many.
    std::unique_ptr<unsigned char[]> window_;
    uint64_t mappedReadStart_ = 0;  // where the last read of the mapping began
    // The run read last, a cache line or the window: its first byte in the file, its length and
    // its bytes.
    uint64_t lastStart_ = 0;
    size_t lastLength_ = 0;
    const unsigned char* lastBytes_ = nullptr;
};

// What was wrong with a disc image when a file of it could not be opened.
enum class DiscFault {
    kNone,                 // nothing: the file is not there, or the drive is no image
    kNotAnImage,           // the drive is a regular file but no ISO 9660 image
    kImageUnopenable,      // the image cannot be opened: errno says why
    kNoImageLibrary,       // the library that reads images (IsoLibrary::kFileName) cannot be loaded
    kDirectoryOutside,     // a directory on the way lies past the end of the image
    kDirectoryUnreadable,  // a directory on the way cannot be read
    kMultiExtent,          // the file is recorded in several extents
    kInterleaved,          // the file is recorded interleaved
    kFileOutside,          // the file lies past the end of the image: the image is cut short
};

class IsoImage;

// The drive path of a disc, opened once: a directory (a mounted disc, or a copy of its files), or
// a regular file read as an ISO 9660 image, whose directories are read once each.
class DiscDrive {
public:
    explicit DiscDrive(std::string path);
    ~DiscDrive();
    DiscDrive(const DiscDrive&) = delete;
    DiscDrive& operator=(const DiscDrive&) = delete;

    const std::string& Path() const { return path_; }

    // Opens the disc file `name`; null, with errno set, when it cannot be opened, and `fault`
    // saying so when the image is to blame. A name that climbs out of the disc through ".."
    // is not looked for: it opens nothing, as a name the disc does not hold.
    std::unique_ptr<DiscFile> Open(std::string_view name, DiscFault& fault);

private:
    // Opens the file `name` below the directory path_.
    std::unique_ptr<DiscFile> OpenInDirectory(std::string_view name);
    // Opens the image path_ (once), or notes why it cannot be.
    void OpenImage();
    // The names in `directory` in the order the system lists them, read at the first need; null
    // when it cannot be listed.
    const std::vector<std::string>* Listing(const std::string& directory);

    std::string path_;
    bool isImage_;                    // the path names a regular file
    // The directories listed so far, by path; none for one that could not be listed.
    std::map<std::string, std::optional<std::vector<std::string>>> listings_;
    bool imageTried_ = false;         // the image has been opened, or could not be
    std::unique_ptr<IsoImage> image_;  // null until tried, and when it could not be opened
    DiscFault imageFault_ = DiscFault::kNone;  // why it could not be
    int imageError_ = 0;                       // and the error number that says so
};

// Whether `drivePath` names a disc image rather than a directory.
bool IsDiscImage(const std::string& drivePath);
