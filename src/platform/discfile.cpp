// discfile: case-blind lookup of disc file names on a file system that tells case apart or in a
// disc image, and reads of disc files through a small cache of their blocks.
#include "platform/discfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>

#include "format/bookformat.h"
#include "format/sjis.h"
#include "platform/isoimage.h"

namespace {

constexpr size_t kLineBlocks = 8;  // blocks read by one system call
constexpr size_t kLineSize = kLineBlocks * kBlockSize;
// A mapped file's reads that go on forward from the one before are copied out of it this many
// bytes at a time.
constexpr size_t kWindowSize = 4096;
constexpr size_t kLineCount = 16;  // a place is cached in line (its index modulo this)
// A file that the cache holds whole is read through it: mapping it would cost more system calls
// than reading it.
constexpr uint64_t kLeastMappedLength = kLineSize * kLineCount;

// The components of a disc file name, separated by "\\" or "/".
std::vector<std::string_view> Components(std::string_view name) {
    std::vector<std::string_view> components;
    while (!name.empty()) {
        size_t separator = name.find_first_of("\\/");
        if (separator != 0) {
            components.push_back(name.substr(0, separator));
        }
        name = separator == std::string_view::npos ? std::string_view() : name.substr(separator + 1);
    }
    return components;
}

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

// Whether `name` stays inside the disc: whether none of its components is one that DOS compares
// as "..", which would climb out of it ("..", ".. ", "..;1"). A name from the root is the disc's.
bool StaysInsideDisc(std::string_view name) {
    for (std::string_view component : Components(name)) {
        if (Comparable(component) == "..") {
            return false;
        }
    }
    return true;
}

// The entry of `entries` that stands for `component`: one spelled exactly so, else the first
// that compares equal.
const ImageEntry* Match(const std::vector<ImageEntry>& entries, std::string_view component) {
    for (const ImageEntry& entry : entries) {
        if (entry.name == component) {
            return &entry;
        }
    }
    std::string wanted = Comparable(component);
    for (const ImageEntry& entry : entries) {
        if (Comparable(entry.name) == wanted) {
            return &entry;
        }
    }
    return nullptr;
}

// Fails a lookup: the error number, and the fault when the image is to blame.
std::nullopt_t Fail(int error, DiscFault& fault, DiscFault cause = DiscFault::kNone) {
    errno = error;
    fault = cause;
    return std::nullopt;
}

// The entry of the file `name` in the image, found component by component from the root.
std::optional<ImageEntry> FindInImage(IsoImage& image, std::string_view name, DiscFault& fault) {
    ImageEntry current = image.Root();
    std::string path;
    for (std::string_view component : Components(name)) {
        if (!current.directory) {
            return Fail(ENOTDIR, fault);
        }
        if (!image.Holds(current)) {
            return Fail(EIO, fault, DiscFault::kDirectoryOutside);
        }
        const std::vector<ImageEntry>* entries = image.List(current, path.empty() ? "/" : path);
        if (entries == nullptr && image.LibraryMissing()) {
            return Fail(ELIBACC, fault, DiscFault::kNoImageLibrary);
        }
        if (entries == nullptr) {
            return Fail(EIO, fault, DiscFault::kDirectoryUnreadable);
        }
        const ImageEntry* entry = Match(*entries, component);
        if (entry == nullptr) {
            return Fail(ENOENT, fault);
        }
        current = *entry;
        path += "/" + current.name;
    }
    if (current.directory) {
        return Fail(EISDIR, fault);
    }
    if (current.multiExtent) {
        return Fail(EFBIG, fault, DiscFault::kMultiExtent);
    }
    if (current.interleaved) {
        return Fail(EINVAL, fault, DiscFault::kInterleaved);
    }
    // An image cut short before a file begins holds nothing of it; a file that the cut only
    // shortens is read as far as it goes.
    if (current.size > 0 && current.start >= image.Size()) {
        return Fail(EIO, fault, DiscFault::kFileOutside);
    }
    return current;
}

// A component as discs hold their names: in upper case (ISO 9660 file names know no lower case),
// the bytes of two-byte Shift-JIS characters left as they are.
std::string DiscSpelling(std::string_view component) {
    std::string spelled(component);
    for (size_t i = 0; i < spelled.size(); ++i) {
        auto byte = static_cast<unsigned char>(spelled[i]);
        unsigned next = i + 1 < spelled.size() ? static_cast<unsigned char>(spelled[i + 1]) : 0;
        if (IsSjisLeadByte(byte) && IsSjisTrailByte(next)) {
            ++i;
        } else if (byte >= 'a' && byte <= 'z') {
            spelled[i] = static_cast<char>(byte - 'a' + 'A');
        }
    }
    return spelled;
}

using Directory = std::unique_ptr<DIR, int (*)(DIR*)>;

// The entry of a directory listed as `names` that stands for `component`: one spelled exactly
// so, else the first that compares equal. A directory that could not be listed may still let
// the component be opened as asked. None when the directory holds no such entry: then no
// spelling of the name is there.
std::optional<std::string> FindEntry(const std::vector<std::string>* names, std::string_view component) {
    if (names == nullptr || std::find(names->begin(), names->end(), component) != names->end()) {
        return std::string(component);
    }
    std::string wanted = Comparable(component);
    for (const std::string& name : *names) {
        if (Comparable(name) == wanted) {
            return name;
        }
    }
    return std::nullopt;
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

// Why the file open as `fd` is no disc file (0 when it is one), its status read into `status`. A
// directory opens for reading but holds no bytes; DOS did not open it at all. A FIFO, a socket
// or a device is no file of a disc: a read of it may wait, or never end.
int Refusal(int fd, struct stat& status) {
    if (fstat(fd, &status) != 0) {
        return errno;
    }
    if (S_ISDIR(status.st_mode)) {
        return EISDIR;
    }
    return S_ISREG(status.st_mode) ? 0 : EINVAL;
}

}  // namespace

std::unique_ptr<DiscFile> DiscFile::Open(const std::string& path) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer, maybe for ever; on a regular file the
    // flag changes nothing.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return nullptr;
    }
    struct stat status;
    if (int refusal = Refusal(fd, status); refusal != 0) {
        close(fd);
        errno = refusal;
        return nullptr;
    }
    auto length = static_cast<uint64_t>(status.st_size);
    return std::unique_ptr<DiscFile>(new DiscFile(fd, 0, length, length));
}

DiscFile::DiscFile(int fd, uint64_t start, uint64_t length, uint64_t held)
    : fd_(fd), start_(start), length_(length), lines_(kLineCount) {
    if (held > kLeastMappedLength) {
        mapping_ = FileMapping::Map(fd, start, held);
    }
}

DiscFile::~DiscFile() { close(fd_); }

const DiscFile::Line& DiscFile::Fetch(uint64_t index, const unsigned char*& bytes) {
    Line& line = lines_[index % kLineCount];
    if (line.index != index) {
        if (line.bytes == nullptr) {
            line.bytes.reset(new unsigned char[kLineSize]);
        }
        // Past the file's length, or the largest offset the system can address, it holds nothing.
        uint64_t at = index * kLineSize;
        bool addressable = index <= static_cast<uint64_t>(INT64_MAX) / kLineSize - 1 && at < length_ &&
                           start_ <= static_cast<uint64_t>(INT64_MAX) - at - kLineSize;
        size_t wanted = addressable ? static_cast<size_t>(std::min<uint64_t>(kLineSize, length_ - at)) : 0;
        line.length = wanted > 0 ? ReadFully(fd_, line.bytes.get(), wanted, start_ + at) : 0;
        line.index = index;
    }
    bytes = line.bytes.get();
    lastStart_ = index * kLineSize;
    lastLength_ = line.length;
    lastBytes_ = bytes;
    return line;
}

size_t DiscFile::ReadMapped(uint64_t position, void* buffer, size_t count) {
    uint64_t mapped = mapping_->Length();
    if (position < mapped && count <= mapped - position) {
        // A read goes on forward when it begins after the one before and less than two windows
        // on: past the window that one would have taken, but not far past it.
        bool goesOn = position > mappedReadStart_ && position - mappedReadStart_ < 2 * kWindowSize;
        size_t windowed = static_cast<size_t>(std::min<uint64_t>(kWindowSize, mapped - position));
        if (goesOn && count <= windowed) {
            if (window_ == nullptr) {
                window_ = std::make_unique<unsigned char[]>(kWindowSize);
            }
            if (mapping_->Copy(position, window_.get(), windowed)) {
                lastStart_ = position;
                lastLength_ = windowed;
                lastBytes_ = window_.get();
                mappedReadStart_ = position;
                memcpy(buffer, window_.get(), count);
                return count;
            }
        } else if (mapping_->Copy(position, buffer, count)) {
            mappedReadStart_ = position;
            return count;
        }
        // The file has shrunk since it was mapped: it is read by system calls from now on, which
        // find its new end; nothing copied out of the mapping is read again.
        mapping_.reset();
        lastLength_ = 0;
    }
    return ReadThroughCache(position, buffer, count);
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

bool IsDiscImage(const std::string& drivePath) {
    struct stat info;
    return stat(drivePath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

DiscDrive::DiscDrive(std::string path) : path_(std::move(path)), isImage_(IsDiscImage(path_)) {}

DiscDrive::~DiscDrive() = default;

const std::vector<std::string>* DiscDrive::Listing(const std::string& directory) {
    auto found = listings_.find(directory);
    if (found == listings_.end()) {
        std::optional<std::vector<std::string>> names;
        if (Directory dir(opendir(directory.c_str()), closedir); dir != nullptr) {
            names.emplace();
            while (const dirent* entry = readdir(dir.get())) {
                names->emplace_back(entry->d_name);
            }
        }
        found = listings_.emplace(directory, std::move(names)).first;
    }
    return found->second ? &*found->second : nullptr;
}

std::unique_ptr<DiscFile> DiscDrive::OpenInDirectory(std::string_view name) {
    // Discs hold their names in upper case: so spelled, a file nearly always opens at the cost of
    // one open.
    std::string spelled = path_;
    for (std::string_view component : Components(name)) {
        spelled += "/" + DiscSpelling(component);
    }
    if (std::unique_ptr<DiscFile> file = DiscFile::Open(spelled)) {
        return file;
    }
    int error = errno;
    // Else each component is looked for in its directory as DOS compared names. Where the
    // lookup finds no other spelling than the one tried first, its open tells why it failed.
    std::string path = path_;
    for (std::string_view component : Components(name)) {
        std::optional<std::string> entry = FindEntry(Listing(path), component);
        if (!entry) {
            errno = error;
            return nullptr;
        }
        path += "/" + *entry;
    }
    if (path == spelled) {
        errno = error;
        return nullptr;
    }
    return DiscFile::Open(path);
}

void DiscDrive::OpenImage() {
    imageTried_ = true;
    int systemError;
    image_ = IsoImage::Open(path_, IsoLibrary::Shared, systemError);
    if (image_ == nullptr) {
        imageFault_ = systemError == ELIBACC ? DiscFault::kNoImageLibrary
                      : systemError != 0     ? DiscFault::kImageUnopenable
                                             : DiscFault::kNotAnImage;
        imageError_ = systemError != 0 ? systemError : EINVAL;
    }
}

std::unique_ptr<DiscFile> DiscDrive::Open(std::string_view name, DiscFault& fault) {
    fault = DiscFault::kNone;
    if (!StaysInsideDisc(name)) {
        errno = ENOENT;  // as for a name the disc does not hold
        return nullptr;
    }
    if (!isImage_) {
        return OpenInDirectory(name);
    }
    if (!imageTried_) {
        OpenImage();
    }
    if (image_ == nullptr) {
        Fail(imageError_, fault, imageFault_);
        return nullptr;
    }
    std::optional<ImageEntry> entry = FindInImage(*image_, name, fault);
    if (!entry) {
        return nullptr;
    }
    int fd = dup(image_->fd());
    if (fd < 0) {
        return nullptr;
    }
    // A file recorded past the end of a cut image holds only what the image file does.
    uint64_t imageSize = image_->Size();
    uint64_t held = entry->start < imageSize ? std::min(entry->size, imageSize - entry->start) : 0;
    return std::unique_ptr<DiscFile>(new DiscFile(fd, entry->start, entry->size, held));
}
