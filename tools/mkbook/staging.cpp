// staging: the new directory beside its place, the files created new in it, the old directory's
// other entries carried over, and the exchange of the two.
#include "staging.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace mkbook {

namespace fs = std::filesystem;

namespace {

// Hidden names tried beside a place before giving up: only a directory full of names left
// behind by earlier runs of this process number takes more than one.
constexpr unsigned kHiddenNameTries = 100;

[[noreturn]] void Throw(const std::string& what, const fs::path& path, int error) {
    throw WriteError(what + " " + path.string() + ": " + std::strerror(error));
}

// A new empty directory beside `place`, under a hidden name of its own: ".NAME.mkbook-PID-N".
// It takes the permissions that the umask leaves, as a directory made for the disc would.
fs::path MakeHiddenDirectory(const fs::path& place) {
    std::string stem = "." + place.filename().string() + ".mkbook-" + std::to_string(getpid()) + "-";
    for (unsigned n = 0;; ++n) {
        fs::path hidden = place.parent_path() / (stem + std::to_string(n));
        if (mkdir(hidden.c_str(), 0777) == 0) {
            return hidden;
        }
        if (errno != EEXIST || n + 1 == kHiddenNameTries) {
            Throw("cannot write", hidden, errno);
        }
    }
}

// The place as an absolute path with its symbolic links resolved, so that a place given as a
// link to a directory is the directory it points to, as it was written through the link.
fs::path ResolvedPlace(const fs::path& place) {
    std::error_code error;
    fs::path absolute = fs::absolute(place, error);
    fs::path resolved = error ? absolute : fs::weakly_canonical(absolute, error);
    if (error) {
        Throw("cannot write", place, error.value());
    }
    return resolved.has_filename() ? resolved : resolved.parent_path();  // "disc/" is "disc"
}

void CarryOver(const fs::path& from, const fs::path& to, const fs::path& shown);

// Carries the old directory `from` into the new directory `to`, which then takes the old one's
// permissions: only after its entries are in, as it may not be writable.
void CarryDirectory(const fs::path& from, const fs::path& to, const fs::path& shown) {
    CarryOver(from, to, shown);
    struct stat old;
    if (stat(from.c_str(), &old) != 0 || chmod(to.c_str(), old.st_mode & 07777) != 0) {
        Throw("cannot carry over", shown, errno);
    }
}

// An entry that the new directory does not hold: a hard link of the old one (of a symbolic link
// itself, not of what it points to), or a copy where the file system has no hard links.
void LinkEntry(const fs::path& from, const fs::path& to, const fs::path& shown) {
    if (linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) == 0) {
        return;
    }
    std::error_code error;
    fs::copy(from, to, fs::copy_options::copy_symlinks, error);
    if (error) {
        Throw("cannot carry over", shown, error.value());
    }
}

// One entry of the old directory, `from`, into the new directory as `to`. What the new directory
// holds takes the old entry's place, except that an old directory is never replaced by a file.
void CarryEntry(const fs::directory_entry& from, const fs::path& to, const fs::path& shown) {
    std::error_code error;
    bool oldDirectory = fs::is_directory(from.symlink_status(error));
    fs::file_status fresh = fs::symlink_status(to, error);
    if (fs::exists(fresh)) {
        if (oldDirectory && fs::is_directory(fresh)) {
            CarryDirectory(from.path(), to, shown);
        } else if (oldDirectory) {
            Throw("cannot write", shown, EISDIR);
        }
        return;
    }
    if (!oldDirectory) {
        LinkEntry(from.path(), to, shown);
        return;
    }
    if (mkdir(to.c_str(), 0700) != 0) {
        Throw("cannot carry over", shown, errno);
    }
    CarryDirectory(from.path(), to, shown);
}

// Carries the entries of the old directory `from` that the new directory `to` does not hold into
// it, and into each directory that both hold those of the old one; `shown` names `from` in
// messages.
void CarryOver(const fs::path& from, const fs::path& to, const fs::path& shown) {
    std::error_code error;
    for (fs::directory_iterator entry(from, error), end; !error && entry != end; entry.increment(error)) {
        fs::path name = entry->path().filename();
        CarryEntry(*entry, to / name, shown / name);
    }
    if (error) {
        Throw("cannot carry over", shown, error.value());
    }
}

// Whether a directory is at `path` (following a symbolic link).
bool IsDirectory(const fs::path& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

StagedDirectory::StagedDirectory(const fs::path& place) : shown_(place), place_(ResolvedPlace(place)) {
    struct stat status;
    if (stat(place_.c_str(), &status) == 0 && !S_ISDIR(status.st_mode)) {
        Throw("cannot write", shown_, ENOTDIR);
    }
    std::error_code error;
    fs::create_directories(place_.parent_path(), error);
    if (error) {
        Throw("cannot write", place_.parent_path(), error.value());
    }
    fresh_ = MakeHiddenDirectory(place_);
}

StagedDirectory::~StagedDirectory() {
    if (committed_) {
        return;
    }
    try {
        std::error_code ignored;
        fs::remove_all(fresh_, ignored);
    } catch (const std::bad_alloc&) {
        // not even the names could be had: what was written stays beside the place
    }
}

void StagedDirectory::Write(const fs::path& name, const std::string& bytes) {
    if (!StaysInside(name)) {
        throw std::invalid_argument("the file " + name.string() + " would lie outside " + shown_.string());
    }
    std::error_code error;
    fs::create_directories((fresh_ / name).parent_path(), error);
    if (error) {
        Throw("cannot write", (shown_ / name).parent_path(), error.value());
    }
    if (int failed = WriteWholeFile(fresh_ / name, bytes, false)) {
        Throw("cannot write", shown_ / name, failed);
    }
}

void StagedDirectory::Commit() {
    if (!IsDirectory(place_)) {
        if (rename(fresh_.c_str(), place_.c_str()) != 0) {
            Throw("cannot write", shown_, errno);
        }
        committed_ = true;
        return;
    }
    CarryDirectory(place_, fresh_, shown_);
    fs::path old = Exchange();
    committed_ = true;
    std::error_code error;
    fs::remove_all(old, error);
    if (error) {
        Throw("cannot remove the old disc directory, left as", old, error.value());
    }
}

fs::path StagedDirectory::Exchange() {
    if (renameat2(AT_FDCWD, fresh_.c_str(), AT_FDCWD, place_.c_str(), RENAME_EXCHANGE) == 0) {
        return fresh_;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        Throw("cannot replace", shown_, errno);
    }
    // The file system cannot exchange two names: the old directory goes aside, onto an empty
    // directory of a hidden name, and comes back if the new one cannot take its place.
    fs::path aside = MakeHiddenDirectory(place_);
    if (rename(place_.c_str(), aside.c_str()) != 0) {
        int failed = errno;
        rmdir(aside.c_str());
        Throw("cannot replace", shown_, failed);
    }
    if (rename(fresh_.c_str(), place_.c_str()) != 0) {
        int failed = errno;
        rename(aside.c_str(), place_.c_str());
        Throw("cannot replace", shown_, failed);
    }
    return aside;
}

bool StaysInside(const fs::path& name) {
    if (name.empty() || name.is_absolute()) {
        return false;
    }
    for (const fs::path& part : name) {
        if (part == "..") {
            return false;
        }
    }
    return true;
}

int WriteWholeFile(const fs::path& path, const std::string& bytes, bool replace) {
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (replace ? O_TRUNC : O_EXCL | O_NOFOLLOW);
    int fd = open(path.c_str(), flags, 0666);
    if (fd < 0) {
        return errno;
    }
    int error = 0;
    for (size_t done = 0; done < bytes.size();) {
        ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            error = written < 0 ? errno : EIO;
            break;
        }
        done += static_cast<size_t>(written);
    }
    if (close(fd) != 0 && error == 0) {
        error = errno;
    }
    return error;
}

}  // namespace mkbook
