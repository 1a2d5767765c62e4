// disc: catalog files and the directory layout of a disc.
//
// Catalog header: 2 bytes number of books (big-endian), 14 bytes not used. Entries follow:
//   layout 1, 40 bytes: number (1 byte), 1 unused, title (30 bytes JIS), directory (8 bytes);
//   layout 2, 164 bytes: 2 unused, title (80 bytes JIS), directory (8 bytes), 74 unused.
// Texts shorter than their field end with NUL bytes.
#include "disc.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <stdexcept>

#include "jis.h"

namespace mkbook {

namespace {

struct EntryLayout {
    size_t size;
    size_t titleOffset;
    size_t titleSize;
    size_t directoryOffset;
};

constexpr EntryLayout kEntryLayout[] = {
    {40, 2, 30, 32},   // layout 1
    {164, 2, 80, 82},  // layout 2
};
constexpr size_t kDirectorySize = 8;

void PutField(std::string& entry, size_t offset, size_t size, const std::string& text) {
    entry.replace(offset, std::min(size, text.size()), text.substr(0, size));
}

std::string FixedName(const NameStyle& style, std::string name) {
    if (!style.lowerCase) {
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
    }
    return name;
}

std::string FileName(const NameStyle& style, const std::string& name) {
    return FixedName(style, name) + (style.versionSuffix ? ";1" : "");
}

std::string DirectoryOnDisc(const DiscBook& book) {
    if (!book.directoryOnDisc.empty()) {
        return book.directoryOnDisc;
    }
    std::string name = book.directory;
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
}

}  // namespace

std::string CatalogBytes(const Disc& disc) {
    const EntryLayout& layout = kEntryLayout[disc.layout == Layout::kCatalog ? 0 : 1];
    uint16_t count = disc.bookCount.value_or(static_cast<uint16_t>(disc.books.size()));
    std::string bytes(16, '\0');
    bytes[0] = static_cast<char>(count >> 8);
    bytes[1] = static_cast<char>(count & 0xFF);
    for (const DiscBook& book : disc.books) {
        std::string entry(layout.size, '\0');
        if (disc.layout == Layout::kCatalog) {
            entry[0] = static_cast<char>(book.number);
        }
        PutField(entry, layout.titleOffset, layout.titleSize, JisFromUtf8(book.title));
        PutField(entry, layout.directoryOffset, kDirectorySize, book.directory);
        bytes += entry;
    }
    if (disc.catalogSize) {
        bytes.resize(std::min(bytes.size(), *disc.catalogSize));
    }
    return bytes;
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

void WriteDisc(const Disc& disc, const std::filesystem::path& root) {
    std::filesystem::create_directories(root);
    const NameStyle& names = disc.names;
    bool layout1 = disc.layout == Layout::kCatalog;
    WriteFile(root / FileName(names, layout1 ? "catalog" : "catalogs"), CatalogBytes(disc));
    for (const DiscBook& book : disc.books) {
        if (!book.bookFile) {
            continue;
        }
        std::filesystem::path directory = root / DirectoryOnDisc(book);
        std::filesystem::path file = layout1 ? directory / FileName(names, "start")
                                             : directory / FixedName(names, "data") / FileName(names, "honmon");
        WriteFile(file, *book.bookFile);
    }
}

}  // namespace mkbook
