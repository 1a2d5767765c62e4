// isoimage: ISO 9660 directories through libiso9660.
//
// The library names the entries of a directory (from the Joliet tree or the Rock Ridge names
// when the image has them) and gives each its first sector and size. It does not say how a file
// is recorded, so the directory's own records are read as well: a record is at least 33 bytes,
// its length in byte 0, the file's first sector at byte 2 (little-endian), its flags at byte 25
// (0x80: more extents follow), its file unit size and interleave gap at bytes 26 and 27; records
// never cross a sector, and a length of 0 ends the records of a sector. A directory is read only
// when it lies within the image. The library's own warnings about a damaged image are silenced:
// what went wrong is the caller's to say.
#include "platform/isoimage.h"

#include <cdio/iso9660.h>
#include <cdio/logging.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

void IgnoreLog(cdio_log_level_t, const char*) {}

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

// Marks the files whose records in one sector of their directory say they are not one run.
void MarkRecording(const unsigned char* sector, std::vector<ImageEntry>& entries) {
    for (size_t at = 0; at + kShortestRecord <= kSectorSize && sector[at] >= kShortestRecord;) {
        const unsigned char* record = sector + at;
        if (at + record[0] > kSectorSize) {
            return;
        }
        uint64_t start = LittleEndianLong(record + kExtentOffset) * kSectorSize;
        for (ImageEntry& entry : entries) {
            if (!entry.directory && entry.start == start) {
                entry.multiExtent = entry.multiExtent || (record[kFlagsOffset] & kMoreExtentsFlag) != 0;
                entry.interleaved = entry.interleaved || record[kFileUnitOffset] != 0 || record[kInterleaveGapOffset] != 0;
            }
        }
        at += record[0];
    }
}

}  // namespace

std::unique_ptr<IsoImage> IsoImage::Open(const std::string& path) {
    cdio_log_set_handler(IgnoreLog);
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    struct stat status;
    iso9660_t* iso = fstat(fd, &status) == 0 ? iso9660_open_ext(path.c_str(), ISO_EXTENSION_ALL) : nullptr;
    iso9660_stat_t* root = iso != nullptr ? iso9660_ifs_stat(iso, "/") : nullptr;
    if (root == nullptr) {
        if (iso != nullptr) {
            iso9660_close(iso);
        }
        close(fd);
        errno = EINVAL;
        return nullptr;
    }
    std::unique_ptr<IsoImage> image(new IsoImage(new IsoImageHandle{iso}, fd, static_cast<uint64_t>(status.st_size)));
    image->root_ = EntryOf(*root);
    image->root_.directory = true;
    iso9660_stat_free(root);
    return image;
}

IsoImage::IsoImage(IsoImageHandle* handle, int fd, uint64_t size) : handle_(handle), fd_(fd), size_(size) {}

IsoImage::~IsoImage() {
    iso9660_close(handle_->iso);
    delete handle_;
    close(fd_);
}

const std::vector<ImageEntry>* IsoImage::List(const ImageEntry& directory, const std::string& path) {
    if (auto found = listed_.find(directory.start); found != listed_.end()) {
        return &found->second;
    }
    CdioISO9660FileList_t* list = iso9660_ifs_readdir(handle_->iso, path.c_str());
    if (list == nullptr) {
        return nullptr;
    }
    std::vector<ImageEntry> entries;
    for (CdioListNode_t* node = _cdio_list_begin(list); node != nullptr; node = _cdio_list_node_next(node)) {
        const auto* stat = static_cast<const iso9660_stat_t*>(_cdio_list_node_data(node));
        std::string name = stat->filename;
        if (name != "." && name != "..") {
            entries.push_back(EntryOf(*stat));
        }
    }
    iso9660_filelist_free(list);
    unsigned char sector[kSectorSize];
    for (uint64_t at = 0; at < directory.size; at += kSectorSize) {
        if (pread(fd_, sector, kSectorSize, static_cast<off_t>(directory.start + at)) != static_cast<ssize_t>(kSectorSize)) {
            break;
        }
        MarkRecording(sector, entries);
    }
    return &listed_.emplace(directory.start, std::move(entries)).first->second;
}
