// isoimage: the directories of an ISO 9660 disc image: the entries of a directory with their
// names (the Joliet or Rock Ridge names where the image has them, read with libiso9660), where
// each file lies in the image, and whether a file is recorded in a way that is not one run of
// sectors (in several extents, or interleaved).
//
// The library is not linked but opened (dlopen) when the first image that needs it does (one with
// a Joliet tree or Rock Ridge names), so that a run on a disc directory or a plain image does not
// load it, nor libcdio, which it brings along as its own dependency.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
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

// libiso9660, loaded: the library's handle and the functions that images are read with.
class IsoLibrary {
public:
    // The file name of the library that images are read with: the SONAME of the libiso9660 that
    // the programs were built with.
    static const char* const kFileName;

    // Opens the library file `fileName` (binding every symbol now, adding none to the process's
    // global ones) and looks up each function that images are read with; null when it cannot be
    // opened or lacks one of them, with `error` saying why in the dynamic linker's words. The
    // library is closed with the object, which must outlive the images opened through it.
    static std::unique_ptr<IsoLibrary> Load(const char* fileName, std::string& error);

    // kFileName, loaded at the first call and kept for the rest of the process; null, then and
    // at every later call, when it could not be loaded, with `error` saying why.
    static const IsoLibrary* Shared(std::string& error);

    ~IsoLibrary();
    IsoLibrary(const IsoLibrary&) = delete;
    IsoLibrary& operator=(const IsoLibrary&) = delete;

private:
    struct Functions;  // typed as the library's header declares them
    IsoLibrary(void* handle, std::unique_ptr<Functions> functions);
    friend class IsoImage;

    void* handle_;
    std::unique_ptr<Functions> functions_;
};

// Gives an image the library when it first needs it: null, with `error` saying why, when the
// library cannot be loaded. IsoLibrary::Shared is one.
using IsoLibrarySource = std::function<const IsoLibrary*(std::string& error)>;

struct IsoImageHandle;  // the library's own state of an open image

class IsoImage {
public:
    // Opens the image at `path`, which asks `library` for the library when it needs it; null when
    // it cannot be opened, with `systemError` the system's error number (ELIBACC: the image needs
    // the library, which cannot be loaded), or when it is no ISO 9660 image (a regular file that
    // cannot be read as one, or no regular file), with `systemError` 0.
    static std::unique_ptr<IsoImage> Open(const std::string& path, IsoLibrarySource library, int& systemError);
    ~IsoImage();
    IsoImage(const IsoImage&) = delete;
    IsoImage& operator=(const IsoImage&) = delete;

    // The root directory.
    const ImageEntry& Root() const { return root_; }

    // The bytes of the image file.
    uint64_t Size() const { return size_; }

    // Whether `entry` lies within the image.
    bool Holds(const ImageEntry& entry) const { return entry.start <= size_ && entry.size <= size_ - entry.start; }

    // The entries of the directory `directory` at `path` ("/" or "/KITCHEN/DATA", as the image
    // names its directories), without "." and ".."; null when its records cannot be read, or
    // when it claims to be larger than any directory of a disc is, or when it needs the library
    // and that cannot be loaded (LibraryMissing). A directory is read once.
    const std::vector<ImageEntry>* List(const ImageEntry& directory, const std::string& path);

    // Whether the image needed the library and it could not be loaded.
    bool LibraryMissing() const { return libraryMissing_; }

    // The image file, open for reading.
    int fd() const { return fd_; }

private:
    IsoImage(IsoLibrarySource source, std::string path, int fd, uint64_t size);
    // The library, asked of the source the first time; null when it cannot be loaded.
    const IsoLibrary* Library();
    // Opens the image in the library; the root directory as the library reads it, or none, with
    // `systemError` set when the system refused the library's open or the library cannot be loaded.
    std::optional<ImageEntry> OpenInLibrary(int& systemError);
    // The entries of `directory` as the library lists them, the image opened in it first where it
    // is not yet; none when it cannot.
    std::optional<std::vector<ImageEntry>> ListInLibrary(const ImageEntry& directory, const std::string& path);

    IsoLibrarySource source_;
    const IsoLibrary* library_ = nullptr;  // null until asked of the source, and when it failed
    bool libraryMissing_ = false;
    std::string path_;
    // The library's state of the image: null while every directory read holds its names in its
    // records alone, as a plain ISO 9660 image does.
    IsoImageHandle* handle_ = nullptr;
    int fd_;
    uint64_t size_;  // bytes of the image file
    ImageEntry root_;
    std::map<uint64_t, std::vector<ImageEntry>> listed_;  // the directories read, by their start
};
