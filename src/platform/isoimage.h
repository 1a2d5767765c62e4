// isoimage: the directories of an ISO 9660 disc image, read with libiso9660: the entries of a
// directory with their names (the Joliet or Rock Ridge names where the image has them), where
// each file lies in the image, and whether a file is recorded in a way that is not one run of
// sectors (in several extents, or interleaved).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A file or directory of the image.
struct ImageEntry {
    std::string name;          // as the image names it: "START.;1", or its Joliet or Rock Ridge name
    bool directory = false;
    uint64_t start = 0;        // its first byte in the image
    uint64_t size = 0;         // its bytes
    bool multiExtent = false;  // the first of several extents of one file
    bool interleaved = false;  // recorded in file units with gaps between them
};

struct IsoImageHandle;  // the library's own state of an open image

class IsoImage {
public:
    // Opens the image at `path`; null when it is not an ISO 9660 image.
    static std::unique_ptr<IsoImage> Open(const std::string& path);
    ~IsoImage();
    IsoImage(const IsoImage&) = delete;
    IsoImage& operator=(const IsoImage&) = delete;

    // The root directory.
    const ImageEntry& Root() const { return root_; }

    // Whether `entry` lies within the image.
    bool Holds(const ImageEntry& entry) const { return entry.start <= size_ && entry.size <= size_ - entry.start; }

    // The entries of the directory `directory` at `path` ("/" or "/KITCHEN/DATA", as the image
    // names its directories), without "." and ".."; null when its records cannot be read. A
    // directory is read once.
    const std::vector<ImageEntry>* List(const ImageEntry& directory, const std::string& path);

    // The image file, open for reading.
    int fd() const { return fd_; }

private:
    IsoImage(IsoImageHandle* handle, int fd, uint64_t size);

    IsoImageHandle* handle_;
    int fd_;
    uint64_t size_;  // bytes of the image file
    ImageEntry root_;
    std::map<uint64_t, std::vector<ImageEntry>> listed_;  // the directories read, by their start
};
