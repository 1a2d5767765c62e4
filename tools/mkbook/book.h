// book: the book file, its block entry table and the areas it lists (layout in bookformat.h).
//
// The writer lays the file out as: the header and the table (as many blocks as they need), then
// each area block-aligned in this order: body text (type 0x00), headings, the areas a caller
// added, the indexes. The table lists them in the same order, followed by any entries that a
// caller added as they are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "index.h"
#include "keys.h"
#include "text.h"

namespace mkbook {

// Areas of a book, by number: the body text, the headings, then areas added with AddArea.
using AreaId = int;
constexpr AreaId kBodyArea = 0;
constexpr AreaId kHeadingArea = 1;
constexpr AreaId kAbsolute = -1;  // a place given as a text position

constexpr uint8_t kDefaultHeadingType = kForwardKanaHeadingType;

// A place an index entry points to: a byte offset in an area, or a text position as it is.
struct Place {
    AreaId area = kBodyArea;
    uint32_t offset = 0;
    Position position{};  // when area is kAbsolute

    static Place At(Position position) { return {kAbsolute, 0, position}; }
};

// Keys of an entry, UTF-8; an entry may have several of each class.
struct EntryKeys {
    std::vector<std::string> kana{};
    std::vector<std::string> notation{};
    std::vector<std::string> alphabet{};

    // The keys of class kKanaClass, kNotationClass or kAlphabetClass.
    std::vector<std::string>& OfClass(int keyClass);
    const std::vector<std::string>& OfClass(int keyClass) const;
};

// An entry that the indexes built from keys point to.
struct EntryRecord {
    Place text{};     // where its text begins (the 1F02 of a conventional entry)
    Place heading{};  // where its heading begins
    EntryKeys keys{};
};

// An entry of a final level given by hand (BookIndex::items). On an index without groups every
// item is written as a plain entry, without id byte.
struct IndexItem {
    ItemKind kind = ItemKind::kPlain;
    std::string key{};                 // UTF-8, upper-cased and widened; stored as given (not reversed)
    std::optional<std::string> jis{};  // the key's bytes exactly, instead of `key`
    uint16_t memberCount = 0;          // headers
    Place text{};                      // plain entries and members
    Place heading{};
    int id = -1;                       // id byte instead of the kind's own; -1: the kind's
    bool newPage = false;              // begins a new page
};

// A search index of the book.
struct BookIndex {
    uint8_t type = 0x90;             // 0x90-0x92 forward, 0x70-0x72 backward (kana, notation, alphabet)
    bool grouped = false;            // final level with id bytes and groups (flag 0x10)
    size_t fill = kPageBodySize;     // bytes of entries per page at most
    std::optional<uint8_t> input{};  // input code; default: 1 for kana, 0 notation, 3 alphabet
    // The final level in the caller's order. None: built from the keys of the book's entries of
    // the index's class (sorted, grouped when `grouped`).
    std::optional<std::vector<IndexItem>> items{};
};

// An area of raw bytes with a block entry of any type code.
struct RawArea {
    uint8_t type = 0;
    std::string bytes{};  // padded to whole blocks
    uint8_t input = 0;
};

// A block entry added to the table as it is.
struct BlockEntry {
    uint8_t type = 0;
    uint32_t startBlock = 0;
    uint32_t blockCount = 0;
    uint8_t input = 0;
};

struct Book {
    TextStream body{};      // body text area, type 0x00; listed when it holds bytes
    TextStream headings{};  // heading area; listed when it holds bytes
    uint8_t headingType = kDefaultHeadingType;
    std::vector<RawArea> areas{};            // AreaId 2 on
    std::vector<EntryRecord> entries{};
    std::vector<BookIndex> indexes{};
    std::vector<BlockEntry> extraEntries{};  // appended to the table
    std::optional<uint16_t> entryCount{};    // the count the header claims; default: the table's
};

// Writes a conventional entry (body text and heading) and records its keys; returns its number.
// The heading is the head unless `heading` is given.
size_t AddEntry(Book& book, const TextStream& head, const std::vector<TextStream>& lines,
                const EntryKeys& keys, uint16_t keyParameter = 0,
                const std::optional<TextStream>& heading = std::nullopt);
// The same from UTF-8 texts: the head is also the heading.
size_t AddEntry(Book& book, std::string_view head, const std::vector<std::string>& lines, const EntryKeys& keys);

// Adds an area of raw bytes; returns its AreaId.
AreaId AddArea(Book& book, uint8_t type, std::string bytes, uint8_t input = 0);

// Where an area lies in the book file.
struct AreaLayout {
    uint8_t type = 0;
    uint32_t startBlock = 0;
    uint32_t blockCount = 0;
    bool listed = false;  // whether the table has an entry for it
};

struct IndexLayout {
    uint8_t type = 0;
    uint32_t startBlock = 0;
    uint32_t blockCount = 0;
    std::vector<LevelLayout> levels{};  // top level first; back() is the final level
};

struct EntryPlaces {
    Position text{};
    Position heading{};
};

// A written book file and where everything lies in it.
struct BookImage {
    std::string bytes{};
    std::vector<AreaLayout> areas{};     // by AreaId
    std::vector<IndexLayout> indexes{};  // in the order of Book::indexes
    std::vector<EntryPlaces> entries{};  // by entry number
    uint32_t tableBlocks = 0;            // blocks taken by the header and the table

    // The position of a place of this book.
    Position Resolve(const Place& place) const;
    // Byte `offset` of block `block` (from 1), or of the file.
    uint8_t ByteAt(uint32_t block, uint32_t offset) const;
    void SetByte(uint32_t block, uint32_t offset, uint8_t value);
    void SetFileByte(size_t fileOffset, uint8_t value);
    // Cuts the file to `size` bytes.
    void Truncate(size_t size);
};

// Lays out and writes the book file. Throws EncodingError or std::invalid_argument for keys
// that an index cannot hold, for a place in an area the book does not have, and for an index
// built from keys whose type code is not that of a forward or backward index. Places are not
// checked against the size of their area, so that an index may point anywhere.
BookImage BuildBook(const Book& book);

// File offset of byte `offset` of block `block`.
inline size_t FileOffset(uint32_t block, uint32_t offset) {
    return static_cast<size_t>(block - 1) * kBlockSize + offset;
}

}  // namespace mkbook
