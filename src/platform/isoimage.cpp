// isoimage: ISO 9660 directories, from their records or through libiso9660.
//
// A directory record is at least 33 bytes: its length in byte 0, the file's first sector at byte 2
// and its size at byte 10 (little-endian), its flags at byte 25 (0x02: a directory; 0x80: more
// extents follow), its file unit size and interleave gap at bytes 26 and 27, the length of its
// name at byte 32 and the name from byte 33, padded to an even length; what follows the name is
// the system use field, where Rock Ridge names and XA attributes stand. Records never cross a
// sector, and a length of 0 ends the records of a sector. The names "\0" and "\1" stand for
// the directory itself and its parent.
//
// A plain ISO 9660 image (no supplementary volume descriptor, which a Joliet tree comes with, and
// records that hold nothing beyond their names) is read from its records alone: each directory
// sector by sector through the image's own file descriptor, each record's name as it stands. That
// costs a few reads, where the library opens the image once more, reads 160 KiB of it through a
// stream buffer of its own, and converts the date of every record it lists. Anything else (a
// Joliet tree, Rock Ridge names, records of any other form, a sector that cannot be read) is
// the library's to read: it names the entries of a directory (from the Joliet tree or the Rock
// Ridge names) and gives each its first sector and size. It does not say how a file is recorded,
// so the directory's own records are read as well, matched to the library's entries by the
// sector where each file begins, through a table built in one pass, so that a directory of many
// files is read in time that follows its records. The library reads a directory whole into
// memory, as large as its record says it is: so a directory is read only when it lies within the
// image and claims no more bytes than any directory of a disc holds. The library's own warnings
// about a damaged image are silenced: what went wrong is the caller's to say.
//
// The library is opened with dlopen by the file name of its SONAME, and each function is looked
// up by the name it has in the library's header, its type taken from the declaration there, so
// that a function's type cannot differ from the library's own. libcdio's functions (the lists of
// entries, the log handler) are found through the same handle: dlopen loads libcdio as
// libiso9660's dependency, and a lookup through a handle searches the library's dependencies too.
#include "platform/isoimage.h"

#include <cdio/iso9660.h>
#include <cdio/logging.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <unordered_map>

#ifndef QZ_ISO9660_SONAME
#error "QZ_ISO9660_SONAME names the file of libiso9660 to open (its SONAME, found when the build is configured)"
#endif

// Every function of the libraries that images are read with, by the name it is declared under.
#define QZ_ISO_FUNCTIONS(X)  \
    X(iso9660_open_ext)      \
    X(iso9660_close)         \
    X(iso9660_ifs_stat)      \
    X(iso9660_stat_free)     \
    X(iso9660_ifs_readdir)   \
    X(iso9660_filelist_free) \
    X(_cdio_list_begin)      \
    X(_cdio_list_node_next)  \
    X(_cdio_list_node_data)  \
    X(cdio_log_set_handler)

struct IsoLibrary::Functions {
#define QZ_ISO_DECLARE(name) decltype(&::name) name = nullptr;
    QZ_ISO_FUNCTIONS(QZ_ISO_DECLARE)
#undef QZ_ISO_DECLARE
};

struct IsoImageHandle {
    iso9660_t* iso;
};

namespace {

constexpr uint64_t kSectorSize = ISO_BLOCKSIZE;
constexpr size_t kShortestRecord = 33;
constexpr size_t kExtentOffset = 2;
constexpr size_t kSizeOffset = 10;
constexpr size_t kFlagsOffset = 25;
constexpr size_t kFileUnitOffset = 26;
constexpr size_t kInterleaveGapOffset = 27;
constexpr size_t kNameLengthOffset = 32;
constexpr size_t kNameOffset = 33;
constexpr uint8_t kDirectoryFlag = 0x02;
constexpr uint8_t kMoreExtentsFlag = 0x80;
// A directory that claims more than this is taken for a damaged record rather than read: it would
// hold 262,144 records of the largest size (255 bytes), far more files than a directory of a disc
// holds, while the library would take as much memory as the record claims, whatever the image holds.
constexpr uint64_t kLargestDirectory = uint64_t{64} << 20;

// The volume descriptors, from sector 16 on: each its type in byte 0 and "CD001" from byte 1.
constexpr size_t kVersionOffset = 6;
constexpr size_t kBlockSizeOffset = 128;   // of the primary one
constexpr size_t kRootRecordOffset = 156;  // of the primary one
constexpr size_t kRootRecordLength = 34;
// The most volume descriptors read after the primary one for the terminator (a boot record or
// partitions may stand before it); an image that has more is left to the library.
constexpr uint64_t kMostFurtherDescriptors = 8;

void IgnoreLog(cdio_log_level_t, const char*) {}

// Sets `slot` to the function `name` of the library `handle`; false, with `error` saying why,
// when the library has none.
template <typename Function>
bool LookUp(void* handle, const char* name, Function*& slot, std::string& error) {
    dlerror();
    void* symbol = dlsym(handle, name);
    if (symbol == nullptr) {
        const char* why = dlerror();
        error = why != nullptr ? why : std::string(name) + ": undefined symbol";
        return false;
    }
    slot = reinterpret_cast<Function*>(symbol);
    return true;
}

ImageEntry EntryOf(const iso9660_stat_t& stat) {
    ImageEntry entry;
    entry.name = stat.filename;
    entry.directory = stat.type == iso9660_stat_s::_STAT_DIR;
    entry.start = static_cast<uint64_t>(stat.lsn) * kSectorSize;
    entry.size = stat.size;
    return entry;
}

uint32_t LittleEndianLong(const unsigned char* bytes) {
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Reads the sector at byte `at` of the image `fd` whole into `sector`.
bool ReadSector(int fd, uint64_t at, unsigned char* sector) {
    return pread(fd, sector, kSectorSize, static_cast<off_t>(at)) == static_cast<ssize_t>(kSectorSize);
}

// Hands each record of one sector of a directory to `visit`, in order; false when a record is too
// short for one or would cross the end of the sector, which ends them.
template <typename Visit>
bool ForEachRecord(const unsigned char* sector, Visit visit) {
    for (size_t at = 0; at < kSectorSize && sector[at] != 0; at += sector[at]) {
        if (sector[at] < kShortestRecord || at + sector[at] > kSectorSize) {
            return false;
        }
        visit(sector + at);
    }
    return true;
}

// Whether `record` holds its name and nothing beyond it: no system use field.
bool HoldsOnlyItsName(const unsigned char* record) {
    size_t nameLength = record[kNameLengthOffset];
    size_t padding = nameLength % 2 == 0 ? 1 : 0;
    return nameLength > 0 && record[0] == kShortestRecord + nameLength + padding;
}

// Whether every record of one sector of a directory holds only its name.
bool HoldsOnlyNames(const unsigned char* sector) {
    bool plain = true;
    bool whole = ForEachRecord(sector, [&plain](const unsigned char* record) { plain = plain && HoldsOnlyItsName(record); });
    return whole && plain;
}

// What the records of a directory whose files begin at one sector say about how those files are
// recorded.
struct Recording {
    bool multiExtent = false;  // the first of several extents
    bool interleaved = false;  // in file units with gaps between them
};
using RecordingByStart = std::unordered_map<uint64_t, Recording>;

Recording RecordingOf(const unsigned char* record) {
    Recording recording;
    recording.multiExtent = (record[kFlagsOffset] & kMoreExtentsFlag) != 0;
    recording.interleaved = record[kFileUnitOffset] != 0 || record[kInterleaveGapOffset] != 0;
    return recording;
}

uint64_t StartOf(const unsigned char* record) { return LittleEndianLong(record + kExtentOffset) * kSectorSize; }

// The entry that a record holding only its name stands for, named as the library names it: "."
// and ".." for the directory itself and its parent, else the bytes of the name up to a NUL.
ImageEntry EntryOfRecord(const unsigned char* record) {
    const char* name = reinterpret_cast<const char*>(record + kNameOffset);
    size_t nameLength = record[kNameLengthOffset];
    ImageEntry entry;
    if (nameLength == 1 && (name[0] == '\0' || name[0] == '\1')) {
        entry.name = name[0] == '\0' ? "." : "..";
    } else {
        entry.name.assign(name, strnlen(name, nameLength));
    }
    entry.directory = (record[kFlagsOffset] & kDirectoryFlag) != 0;
    entry.start = StartOf(record);
    entry.size = LittleEndianLong(record + kSizeOffset);
    if (!entry.directory) {
        Recording recording = RecordingOf(record);
        entry.multiExtent = recording.multiExtent;
        entry.interleaved = recording.interleaved;
    }
    return entry;
}

// The entries of `directory` in the image `fd`, without "." and "..", when its records hold them
// in full: every sector read, every record holding only its name. None otherwise.
std::optional<std::vector<ImageEntry>> EntriesOfRecords(int fd, const ImageEntry& directory) {
    if (directory.size == 0 || directory.size % kSectorSize != 0) {
        return std::nullopt;
    }
    std::vector<ImageEntry> entries;
    unsigned char sector[kSectorSize];
    for (uint64_t at = 0; at < directory.size; at += kSectorSize) {
        if (!ReadSector(fd, directory.start + at, sector) || !HoldsOnlyNames(sector)) {
            return std::nullopt;
        }
        ForEachRecord(sector, [&entries](const unsigned char* record) {
            ImageEntry entry = EntryOfRecord(record);
            if (entry.name != "." && entry.name != "..") {
                entries.push_back(std::move(entry));
            }
        });
    }
    return entries;
}

bool IsVolumeDescriptor(const unsigned char* sector) { return memcmp(sector + 1, ISO_STANDARD_ID, 5) == 0; }

// The root directory of `fd` when it is a plain ISO 9660 image, whose records alone name its
// files: a primary volume descriptor of the usual form (2048-byte blocks, the root's record of 34
// bytes), no supplementary volume descriptor up to the terminator, and a root whose first sector's
// records hold only their names (Rock Ridge marks the root's first record). None otherwise.
std::optional<ImageEntry> PlainRoot(int fd) {
    unsigned char sector[kSectorSize];
    uint64_t at = ISO_PVD_SECTOR * kSectorSize;
    if (!ReadSector(fd, at, sector) || sector[0] != ISO_VD_PRIMARY || !IsVolumeDescriptor(sector) ||
        sector[kVersionOffset] != 1 || (sector[kBlockSizeOffset] | sector[kBlockSizeOffset + 1] << 8) != kSectorSize) {
        return std::nullopt;
    }
    const unsigned char* record = sector + kRootRecordOffset;
    if (record[0] != kRootRecordLength || !HoldsOnlyItsName(record) || (record[kFlagsOffset] & kDirectoryFlag) == 0) {
        return std::nullopt;
    }
    ImageEntry root = EntryOfRecord(record);
    // The descriptors that follow, each read while the one before is not the terminator.
    for (uint64_t further = 1; sector[0] != ISO_VD_END; ++further) {
        at += kSectorSize;
        if (further > kMostFurtherDescriptors || !ReadSector(fd, at, sector) || !IsVolumeDescriptor(sector) ||
            sector[0] == ISO_VD_SUPPLEMENTARY) {
            return std::nullopt;
        }
    }
    if (!ReadSector(fd, root.start, sector) || !HoldsOnlyNames(sector)) {
        return std::nullopt;
    }
    return root;
}

// What the records of `directory` in the image `fd` say, by the sector where each file begins;
// a sector that cannot be read ends them, a record out of form those of its sector.
RecordingByStart ReadRecordings(int fd, const ImageEntry& directory) {
    RecordingByStart recordings;
    unsigned char sector[kSectorSize];
    for (uint64_t at = 0; at < directory.size; at += kSectorSize) {
        if (!ReadSector(fd, directory.start + at, sector)) {
            break;
        }
        ForEachRecord(sector, [&recordings](const unsigned char* record) {
            Recording& noted = recordings[StartOf(record)];
            Recording recording = RecordingOf(record);
            noted.multiExtent = noted.multiExtent || recording.multiExtent;
            noted.interleaved = noted.interleaved || recording.interleaved;
        });
    }
    return recordings;
}

// Marks the files of `entries` whose records say they are not one run of sectors.
void MarkRecording(const RecordingByStart& recordings, std::vector<ImageEntry>& entries) {
    for (ImageEntry& entry : entries) {
        if (auto found = recordings.find(entry.start); !entry.directory && found != recordings.end()) {
            entry.multiExtent = found->second.multiExtent;
            entry.interleaved = found->second.interleaved;
        }
    }
}

// The system's error number for opening `path` for reading now; 0 when it opens.
int OpenError(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return errno;
    }
    close(fd);
    return 0;
}

}  // namespace

const char* const IsoLibrary::kFileName = QZ_ISO9660_SONAME;

std::unique_ptr<IsoLibrary> IsoLibrary::Load(const char* fileName, std::string& error) {
    // RTLD_NOW: a library that lacks a symbol that it or libcdio needs fails here, not in the
    // middle of reading an image. RTLD_LOCAL: its symbols stay out of the program's namespace.
    void* handle = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = dlerror();
        error = why != nullptr ? why : std::string(fileName) + ": cannot be opened";
        return nullptr;
    }
    auto functions = std::make_unique<Functions>();
    bool found = true;
#define QZ_ISO_LOOK_UP(name) found = found && LookUp(handle, #name, functions->name, error);
    QZ_ISO_FUNCTIONS(QZ_ISO_LOOK_UP)
#undef QZ_ISO_LOOK_UP
    if (!found) {
        dlclose(handle);
        return nullptr;
    }
    functions->cdio_log_set_handler(IgnoreLog);
    return std::unique_ptr<IsoLibrary>(new IsoLibrary(handle, std::move(functions)));
}

// The library is loaded once for the process and never closed. It is process-wide state because
// loading it is the process's business, not a run's: the dynamic linker maps one copy into the
// process however often it is opened, libcdio's log handler is libcdio's own process-wide
// state, and every image of every run (each query of a stream, each drive of a test or a
// harness) reads through the same functions. A failure to load it is kept as well, so that it
// is tried once. Since it is never closed, no image, whatever object holds its drive and
// whenever that object is destroyed, outlives the code that reads it.
const IsoLibrary* IsoLibrary::Shared(std::string& error) {
    struct Loaded {
        const IsoLibrary* library;
        std::string error;
    };
    static const Loaded loaded = [] {
        Loaded result;
        result.library = Load(kFileName, result.error).release();
        return result;
    }();
    error = loaded.error;
    return loaded.library;
}

IsoLibrary::IsoLibrary(void* handle, std::unique_ptr<Functions> functions)
    : handle_(handle), functions_(std::move(functions)) {}

IsoLibrary::~IsoLibrary() { dlclose(handle_); }

std::unique_ptr<IsoImage> IsoImage::Open(const std::string& path, IsoLibrarySource library, int& systemError) {
    systemError = 0;
    // Opened without waiting, so that a FIFO put in the image's place is refused, not waited on.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        systemError = errno;
        return nullptr;
    }
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return nullptr;
    }
    std::unique_ptr<IsoImage> image(new IsoImage(std::move(library), path, fd, static_cast<uint64_t>(status.st_size)));
    std::optional<ImageEntry> root = PlainRoot(fd);
    if (!root) {
        root = image->OpenInLibrary(systemError);
    }
    if (!root) {
        return nullptr;
    }
    image->root_ = *root;
    image->root_.directory = true;
    return image;
}

IsoImage::IsoImage(IsoLibrarySource source, std::string path, int fd, uint64_t size)
    : source_(std::move(source)), path_(std::move(path)), fd_(fd), size_(size) {}

IsoImage::~IsoImage() {
    if (handle_ != nullptr) {
        library_->functions_->iso9660_close(handle_->iso);
        delete handle_;
    }
    close(fd_);
}

const IsoLibrary* IsoImage::Library() {
    if (library_ == nullptr && !libraryMissing_) {
        std::string error;  // said by the drive, which asks IsoLibrary::Shared again for it
        library_ = source_(error);
        libraryMissing_ = library_ == nullptr;
    }
    return library_;
}

std::optional<ImageEntry> IsoImage::OpenInLibrary(int& systemError) {
    if (Library() == nullptr) {
        systemError = ELIBACC;
        return std::nullopt;
    }
    const IsoLibrary::Functions& iso9660 = *library_->functions_;
    iso9660_t* iso = iso9660.iso9660_open_ext(path_.c_str(), ISO_EXTENSION_ALL);
    if (iso == nullptr) {
        // The library opens the file once more, by its path: when the system refused that (too
        // many files open), opening it again says why.
        systemError = OpenError(path_);
        return std::nullopt;
    }
    iso9660_stat_t* root = iso9660.iso9660_ifs_stat(iso, "/");
    if (root == nullptr) {
        iso9660.iso9660_close(iso);
        return std::nullopt;
    }
    handle_ = new IsoImageHandle{iso};
    ImageEntry entry = EntryOf(*root);
    iso9660.iso9660_stat_free(root);
    return entry;
}

std::optional<std::vector<ImageEntry>> IsoImage::ListInLibrary(const ImageEntry& directory, const std::string& path) {
    // A plain image whose directory holds records of another form is opened in the library now.
    int systemError;
    if (handle_ == nullptr && !OpenInLibrary(systemError)) {
        return std::nullopt;
    }
    const IsoLibrary::Functions& iso9660 = *library_->functions_;
    CdioISO9660FileList_t* list = iso9660.iso9660_ifs_readdir(handle_->iso, path.c_str());
    if (list == nullptr) {
        return std::nullopt;
    }
    std::vector<ImageEntry> entries;
    for (CdioListNode_t* node = iso9660._cdio_list_begin(list); node != nullptr; node = iso9660._cdio_list_node_next(node)) {
        const auto* stat = static_cast<const iso9660_stat_t*>(iso9660._cdio_list_node_data(node));
        std::string name = stat->filename;
        if (name != "." && name != "..") {
            entries.push_back(EntryOf(*stat));
        }
    }
    iso9660.iso9660_filelist_free(list);
    MarkRecording(ReadRecordings(fd_, directory), entries);
    return entries;
}

const std::vector<ImageEntry>* IsoImage::List(const ImageEntry& directory, const std::string& path) {
    if (auto found = listed_.find(directory.start); found != listed_.end()) {
        return &found->second;
    }
    if (directory.size > kLargestDirectory) {
        return nullptr;
    }
    // Once the library has the image, it reads every directory of it: the files of an image with
    // a Joliet tree are named in that tree, not in the records of the primary one.
    std::optional<std::vector<ImageEntry>> entries;
    if (handle_ == nullptr) {
        entries = EntriesOfRecords(fd_, directory);
    }
    if (!entries) {
        entries = ListInLibrary(directory, path);
    }
    if (!entries) {
        return nullptr;
    }
    return &listed_.emplace(directory.start, std::move(*entries)).first->second;
}
