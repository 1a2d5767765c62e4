// book: the book file, its block entry table and the areas it lists (layout in bookformat.h).
//
// The writer lays the file out as: the header and the table (as many blocks as they need), then
// each area block-aligned in this order: body text (type 0x00), headings, the areas a caller
// added, the gaiji fonts (full-width 0xF1, half-width 0xF2), the indexes, and for each compound
// search the indexes of its items followed by its table (type 0xFF). The book's table lists them
// in the same order, except the items' indexes, which only their compound search table lists;
// then any entries that a caller added as they are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "font.h"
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

// An entry of a final level given by hand (BookIndex::items). On an exact-match index without
// groups every item is written as a plain entry, without id byte; condition and compound item
// indexes write id bytes always. Members of condition and compound item indexes store no key:
// theirs only places the page breaks and upper keys.
struct IndexItem {
    ItemKind kind = ItemKind::kPlain;
    std::string key{};                 // UTF-8, upper-cased and widened; stored as given (not reversed)
    std::optional<std::string> jis{};  // the key's bytes exactly, instead of `key`
    uint32_t memberCount = 0;          // headers; at most 65535 on exact-match indexes
    Place text{};                      // plain entries and members
    Place heading{};
    int id = -1;                       // id byte instead of the kind's own; -1: the kind's
    bool newPage = false;              // begins a new page
};

// Ways of writing an index that other authoring tools have, so that books needing the viewer's
// mends can be written on purpose.
struct ForeignLayout {
    bool rawOrder = false;         // keys built from entries ordered by their stored JIS codes
    bool storedUpperKeys = false;  // an upper key is the last key of its child page as stored;
                                   // pages end at the fill, wherever a prefix falls
    bool noIds = false;            // final pages in the plain exact-match layout: no id bytes,
                                   // no groups, the group flag clear
};

// A search index of the book.
struct BookIndex {
    // 0x90-0x92 forward, 0x70-0x72 backward, 0x80-0x82 condition (kana, notation, alphabet);
    // 0xA1 a compound item's own index
    uint8_t type = 0x90;
    bool grouped = false;            // final level with groups (flag 0x10); exact-match: with id bytes
    size_t fill = kPageBodySize;     // bytes of entries per page at most
    std::optional<uint8_t> input{};  // input code; default: 1 for kana, 0 notation, 3 alphabet
    // The final level in the caller's order. None: built from the keys of the book's entries of
    // `keyClasses` (sorted, grouped when `grouped`), or for a compound item's index from the
    // item's keys.
    std::optional<std::vector<IndexItem>> items{};
    std::vector<int> keyClasses{};   // classes of entry keys it holds (empty: the type code's);
                                     // not used by a compound item's index
    ForeignLayout foreign{};
};

// A key that an entry gives an item of a compound search.
struct CompoundKey {
    size_t entry = 0;   // the entry's number in Book::entries
    std::string key{};  // UTF-8
};

// An item of a compound search: its name, its keys and its own indexes.
struct CompoundItem {
    std::string name{};  // UTF-8, ASCII widened; at most 30 bytes of JIS codes
    std::vector<CompoundKey> keys{};
    // Types 0x91 (forward), 0x71 (backward) and 0xA1 (the item's own), each built from `keys`
    // or given by hand; listed in the item's head in this order.
    std::vector<BookIndex> indexes{};
    std::optional<uint8_t> entryCount{};  // the count the item's head claims; default: indexes.size()
};

// A compound search: its table is an area of type 0xFF.
struct CompoundSearch {
    std::vector<CompoundItem> items{};
    std::optional<uint16_t> itemCount{};  // the count the table's header claims; default: items.size()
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
    BookFonts fonts{};                       // font areas, types 0xF2 (half-width) and 0xF1
    std::vector<EntryRecord> entries{};
    std::vector<BookIndex> indexes{};
    std::vector<CompoundSearch> compounds{};  // compound search 1 first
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

// Where a compound search lies: its table and the indexes of its items.
struct CompoundLayout {
    uint32_t startBlock = 0;  // of the table
    uint32_t blockCount = 0;
    std::vector<std::vector<IndexLayout>> items{};  // by item, in the order of CompoundItem::indexes
};

struct EntryPlaces {
    Position text{};
    Position heading{};
};

// A written book file and where everything lies in it.
struct BookImage {
    std::string bytes{};
    std::vector<AreaLayout> areas{};     // by AreaId
    std::optional<AreaLayout> halfWidthFont{};  // the font areas, when the book has them
    std::optional<AreaLayout> fullWidthFont{};
    std::vector<IndexLayout> indexes{};  // in the order of Book::indexes
    std::vector<CompoundLayout> compounds{};  // in the order of Book::compounds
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
// that an index cannot hold, for a place in an area the book does not have, for a compound key
// of an entry the book does not have, for a compound item name that is too long, for an index
// built from keys whose type code IsKeyIndex does not take, and for a glyph that is not drawn at
// its font's size. Places are not checked against the size of their area, so that an index may
// point anywhere.
BookImage BuildBook(const Book& book);

// The name field's JIS codes of a compound item named `utf8` (ASCII widened). Throws
// EncodingError, or std::invalid_argument for a name longer than the field.
std::string CompoundItemName(std::string_view utf8);

// File offset of byte `offset` of block `block`.
inline size_t FileOffset(uint32_t block, uint32_t offset) {
    return static_cast<size_t>(block - 1) * kBlockSize + offset;
}

}  // namespace mkbook
