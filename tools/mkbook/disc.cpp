// disc: catalog files (layout in bookformat.h) and the directory layout of a disc: per book its
// book file and the gaiji files it has. Texts shorter than their field end with NUL bytes.
#include "disc.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "format/bookformat.h"
#include "jis.h"
#include "staging.h"

namespace mkbook {

namespace {

void PutField(std::string& entry, size_t offset, size_t size, const std::string& text) {
    entry.replace(offset, std::min(size, text.size()), text.substr(0, size));
}

std::string FixedName(const NameStyle& style, std::string name) {
    if (!style.lowerCase) {
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
    }
    return name;
}

// A fixed name of the disc ("data\\honmon") as a path below a directory: each component in the
// style's case, the last one with the version suffix.
std::filesystem::path FixedPath(const NameStyle& style, std::string_view name) {
    std::filesystem::path path;
    for (size_t separator; (separator = name.find('\\')) != std::string_view::npos;) {
        path /= FixedName(style, std::string(name.substr(0, separator)));
        name.remove_prefix(separator + 1);
    }
    return path / (FixedName(style, std::string(name)) + (style.versionSuffix ? ";1" : ""));
}

std::string DirectoryOnDisc(const DiscBook& book) {
    if (!book.directoryOnDisc.empty()) {
        return book.directoryOnDisc;
    }
    std::string name = book.directory;
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
}

// A file of a book, when the book has it.
void WriteGiven(StagedDirectory& root, const std::filesystem::path& name, const std::optional<std::string>& bytes) {
    if (bytes) {
        root.Write(name, *bytes);
    }
}

}  // namespace

std::string CatalogBytes(const Disc& disc) {
    const CatalogLayout& layout = kCatalogLayouts[static_cast<int>(disc.layout) - 1];
    uint16_t count = disc.bookCount.value_or(static_cast<uint16_t>(disc.books.size()));
    std::string bytes(kCatalogHeaderSize, '\0');
    PutBigEndianWord(reinterpret_cast<unsigned char*>(bytes.data()), count);
    for (const DiscBook& book : disc.books) {
        std::string entry(layout.entrySize, '\0');
        if (disc.layout == Layout::kCatalog) {
            entry[kCatalogNumberOffset] = static_cast<char>(book.number);
        }
        PutField(entry, layout.titleOffset, layout.titleSize, JisFromUtf8(book.title));
        PutField(entry, layout.directoryOffset, layout.directorySize, book.directory);
        bytes += entry;
    }
    if (disc.catalogSize) {
        bytes.resize(std::min(bytes.size(), *disc.catalogSize));
    }
    return bytes;
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    if (int error = WriteWholeFile(path, bytes, true)) {
        throw WriteError("cannot write " + path.string() + ": " + std::strerror(error));
    }
}

void WriteDisc(const Disc& disc, const std::filesystem::path& root) {
    StagedDirectory staged(root);
    const NameStyle& names = disc.names;
    bool layout1 = disc.layout == Layout::kCatalog;
    staged.Write(FixedPath(names, layout1 ? kCatalogName : kCatalogsName), CatalogBytes(disc));
    for (const DiscBook& book : disc.books) {
        std::filesystem::path directory = DirectoryOnDisc(book);
        WriteGiven(staged, directory / FixedPath(names, layout1 ? kStartName : kHonmonName), book.bookFile);
        WriteGiven(staged, directory / FixedPath(names, kHalfWidthGaijiName), book.halfWidthGaiji);
        WriteGiven(staged, directory / FixedPath(names, kFullWidthGaijiName), book.fullWidthGaiji);
    }
    staged.Commit();
}

}  // namespace mkbook
