// isoimage: ISO 9660 directories through libiso9660.
//
// The library names the entries of a directory (from the Joliet tree or the Rock Ridge names
// when the image has them) and gives each its first sector and size. It does not say how a file
// is recorded, so the directory's own records are read as well: a record is at least 33 bytes,
// its length in byte 0, the file's first sector at byte 2 (little-endian), its flags at byte 25
// (0x80: more extents follow), its file unit size and interleave gap at bytes 26 and 27; records
// never cross a sector, and a length of 0 ends the records of a sector. Those records are matched
// to the library's entries by the sector where each file begins, through a table built in one
// pass, so that a directory of many files is read in time that follows its records. The library
// reads a directory whole into memory, as large as its record says it is: so a directory is read
// only when it lies within the image and claims no more bytes than any directory of a disc holds.
// The library's own warnings about a damaged image are silenced: what went wrong is the caller's
// to say.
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
constexpr size_t kFlagsOffset = 25;
constexpr size_t kFileUnitOffset = 26;
constexpr size_t kInterleaveGapOffset = 27;
constexpr uint8_t kMoreExtentsFlag = 0x80;
// A directory that claims more than this is taken for a damaged record rather than read: it would
// hold 262,144 records of the largest size (255 bytes), far more files than a directory of a disc
// holds, while the library would take as much memory as the record claims, whatever the image holds.
constexpr uint64_t kLargestDirectory = uint64_t{64} << 20;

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

// What the records of a directory whose files begin at one sector say about how those files are
// recorded.
struct Recording {
    bool multiExtent = false;  // the first of several extents
    bool interleaved = false;  // in file units with gaps between them
};
using RecordingByStart = std::unordered_map<uint64_t, Recording>;

// Adds what the records of one sector of a directory say to `recordings`.
void NoteRecording(const unsigned char* sector, RecordingByStart& recordings) {
    for (size_t at = 0; at + kShortestRecord <= kSectorSize && sector[at] >= kShortestRecord;) {
        const unsigned char* record = sector + at;
        if (at + record[0] > kSectorSize) {
            return;
        }
        Recording& recording = recordings[LittleEndianLong(record + kExtentOffset) * kSectorSize];
        recording.multiExtent = recording.multiExtent || (record[kFlagsOffset] & kMoreExtentsFlag) != 0;
        recording.interleaved =
            recording.interleaved || record[kFileUnitOffset] != 0 || record[kInterleaveGapOffset] != 0;
        at += record[0];
    }
}

// What the records of `directory` in the image `fd` say, by the sector where each file begins;
// a sector that cannot be read ends them.
RecordingByStart ReadRecordings(int fd, const ImageEntry& directory) {
    RecordingByStart recordings;
    unsigned char sector[kSectorSize];
    for (uint64_t at = 0; at < directory.size; at += kSectorSize) {
        if (pread(fd, sector, kSectorSize, static_cast<off_t>(directory.start + at)) != static_cast<ssize_t>(kSectorSize)) {
            break;
        }
        NoteRecording(sector, recordings);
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

std::unique_ptr<IsoImage> IsoImage::Open(const std::string& path, const IsoLibrary& library, int& systemError) {
    const IsoLibrary::Functions& iso9660 = *library.functions_;
    systemError = 0;
    // Opened without waiting, so that a FIFO put in the image's place is refused, not waited on.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        systemError = errno;
        return nullptr;
    }
    struct stat status;
    bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    iso9660_t* iso = regular ? iso9660.iso9660_open_ext(path.c_str(), ISO_EXTENSION_ALL) : nullptr;
    if (regular && iso == nullptr) {
        // The library opens the file once more, by its path: when the system refused that (too
        // many files open), opening it again says why.
        systemError = OpenError(path);
    }
    iso9660_stat_t* root = iso != nullptr ? iso9660.iso9660_ifs_stat(iso, "/") : nullptr;
    if (root == nullptr) {
        if (iso != nullptr) {
            iso9660.iso9660_close(iso);
        }
        close(fd);
        return nullptr;
    }
    std::unique_ptr<IsoImage> image(
        new IsoImage(library, new IsoImageHandle{iso}, fd, static_cast<uint64_t>(status.st_size)));
    image->root_ = EntryOf(*root);
    image->root_.directory = true;
    iso9660.iso9660_stat_free(root);
    return image;
}

IsoImage::IsoImage(const IsoLibrary& library, IsoImageHandle* handle, int fd, uint64_t size)
    : library_(library), handle_(handle), fd_(fd), size_(size) {}

IsoImage::~IsoImage() {
    library_.functions_->iso9660_close(handle_->iso);
    delete handle_;
    close(fd_);
}

const std::vector<ImageEntry>* IsoImage::List(const ImageEntry& directory, const std::string& path) {
    if (auto found = listed_.find(directory.start); found != listed_.end()) {
        return &found->second;
    }
    if (directory.size > kLargestDirectory) {
        return nullptr;
    }
    const IsoLibrary::Functions& iso9660 = *library_.functions_;
    CdioISO9660FileList_t* list = iso9660.iso9660_ifs_readdir(handle_->iso, path.c_str());
    if (list == nullptr) {
        return nullptr;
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
    return &listed_.emplace(directory.start, std::move(entries)).first->second;
}
