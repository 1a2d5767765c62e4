// discfile: case-blind lookup of disc file names on a file system that tells case apart, and
// reads of disc files through a small cache of their blocks.
#include "platform/discfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "bookformat.h"

namespace {

constexpr size_t kLineBlocks = 8;  // blocks read by one system call
constexpr size_t kLineSize = kLineBlocks * kBlockSize;
constexpr size_t kLineCount = 16;  // a place is cached in line (its index modulo this)

// A name as DOS would compare it: without trailing blanks, version suffix or lone final dot,
// in lower case.
std::string Comparable(std::string_view name) {
    size_t end = name.find_last_not_of(' ');
    name = name.substr(0, end == std::string_view::npos ? 0 : end + 1);
    size_t semicolon = name.rfind(';');
    if (semicolon != std::string_view::npos &&
        name.find_first_not_of("0123456789", semicolon + 1) == std::string_view::npos) {
        name = name.substr(0, semicolon);
    }
    if (name.size() > 1 && name.back() == '.' && name.find('.') == name.size() - 1) {
        name.remove_suffix(1);
    }
    std::string folded(name);
    for (char& c : folded) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return folded;
}

bool Exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

using Directory = std::unique_ptr<DIR, int (*)(DIR*)>;

// The entry of `directory` that stands for `component`, or the component itself.
std::string FindEntry(const std::string& directory, std::string_view component) {
    std::string exact = directory + "/" + std::string(component);
    if (Exists(exact)) {
        return std::string(component);
    }
    Directory dir(opendir(directory.c_str()), closedir);
    if (dir == nullptr) {
        return std::string(component);
    }
    std::string wanted = Comparable(component);
    while (const dirent* entry = readdir(dir.get())) {
        if (Comparable(entry->d_name) == wanted) {
            return entry->d_name;
        }
    }
    return std::string(component);
}

// Reads up to `count` bytes at `position`; returns how many were read before the end of the
// file or an error.
size_t ReadFully(int fd, unsigned char* buffer, size_t count, uint64_t position) {
    size_t done = 0;
    while (done < count) {
        ssize_t n = pread(fd, buffer + done, count - done, static_cast<off_t>(position + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    return done;
}

}  // namespace

std::unique_ptr<DiscFile> DiscFile::Open(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    // A directory opens for reading but holds no bytes; DOS did not open it at all.
    struct stat status;
    if (fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        close(fd);
        errno = EISDIR;
        return nullptr;
    }
    return std::unique_ptr<DiscFile>(new DiscFile(fd));
}

DiscFile::DiscFile(int fd) : fd_(fd), lines_(kLineCount), bytes_(new unsigned char[kLineCount * kLineSize]) {}

DiscFile::~DiscFile() { close(fd_); }

const DiscFile::Line& DiscFile::Fetch(uint64_t index, const unsigned char*& bytes) {
    size_t slot = index % kLineCount;
    bytes = bytes_.get() + slot * kLineSize;
    Line& line = lines_[slot];
    if (line.index != index) {
        // Past the largest offset the system can address, the file holds nothing.
        bool addressable = index <= static_cast<uint64_t>(INT64_MAX) / kLineSize - 1;
        line.length = addressable ? ReadFully(fd_, bytes_.get() + slot * kLineSize, kLineSize, index * kLineSize) : 0;
        line.index = index;
    }
    lastStart_ = index * kLineSize;
    lastLength_ = line.length;
    lastBytes_ = bytes;
    return line;
}

size_t DiscFile::ReadThroughCache(uint64_t position, void* buffer, size_t count) {
    auto* out = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < count) {
        uint64_t at = position + done;
        const unsigned char* bytes;
        const Line& line = Fetch(at / kLineSize, bytes);
        size_t from = static_cast<size_t>(at % kLineSize);
        if (from >= line.length) {
            break;
        }
        size_t n = std::min(count - done, line.length - from);
        memcpy(out + done, bytes + from, n);
        done += n;
    }
    return done;
}

std::string DiscPath(const std::string& drivePath, std::string_view name) {
    std::string path = drivePath;
    while (!name.empty()) {
        size_t separator = name.find_first_of("\\/");
        std::string_view component = name.substr(0, separator);
        name = separator == std::string_view::npos ? std::string_view() : name.substr(separator + 1);
        if (component.empty()) {
            continue;
        }
        path = path + "/" + FindEntry(path, component);
    }
    return path;
}

std::unique_ptr<DiscFile> OpenDiscFile(const std::string& drivePath, std::string_view name) {
    return DiscFile::Open(DiscPath(drivePath, name));
}
