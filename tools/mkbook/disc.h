// disc: writes a disc directory: the catalog of either layout and a directory per book holding
// its book file and its gaiji files, with the spellings of names that real discs and their
// copies show.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mkbook {

enum class Layout {
    kCatalog = 1,   // "catalog", 40-byte entries, book file "start"
    kCatalogs = 2,  // "catalogs", 164-byte entries, book file "data/honmon", fonts in
                    // "gaiji/ga16half" and "gaiji/ga16full"
};

// How the disc's fixed names (catalog, start, data, honmon, gaiji, ga16half, ga16full) are
// spelled in the file system.
struct NameStyle {
    bool lowerCase = false;      // "catalog" rather than "CATALOG"
    bool versionSuffix = false;  // ISO 9660 version suffix ";1" after file names
};

struct DiscBook {
    int number = 0;             // the entry's number byte (layout 1); layout 2 numbers by place
    std::string title{};        // UTF-8; stored as JIS X 0208 and cut to the entry's field
    std::string directory{};    // the directory name as the catalog entry holds it (8 bytes at most)
    // The directory's name in the file system; empty: `directory` without trailing blanks.
    std::string directoryOnDisc{};
    std::optional<std::string> bookFile{};  // the book file's bytes; none: no book file is made
    // The bytes of the gaiji files (FontBytes), the fonts of the catalogs layout; written in
    // either layout when given.
    std::optional<std::string> halfWidthGaiji{};
    std::optional<std::string> fullWidthGaiji{};
};

struct Disc {
    Layout layout = Layout::kCatalog;
    NameStyle names{};
    std::vector<DiscBook> books{};
    std::optional<uint16_t> bookCount{};  // the count the header claims; default: books.size()
    std::optional<size_t> catalogSize{};  // cut the catalog file to this many bytes
};

// The bytes of the disc's catalog file.
std::string CatalogBytes(const Disc& disc);

// Writes the catalog and the book directories as the directory `root`: into a new directory
// beside it, which takes its place once every file is written (staging.h). The entries of an
// old `root` that the disc does not hold are kept. A book's directory is made when it has a
// file to hold. Throws WriteError, naming the file below `root` that could not be written.
void WriteDisc(const Disc& disc, const std::filesystem::path& root);

// Writes `bytes` to `path` in place, creating its directories; throws WriteError.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

}  // namespace mkbook
