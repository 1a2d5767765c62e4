// book: writes the book file. From block 1 on, the header and the block entry table, in as many
// blocks as they take; then the areas, each starting on a block and padded with NUL bytes to
// whole blocks: body text, headings, raw areas, the full-width and the half-width font, indexes,
// and per compound search its items' indexes and its table. An empty body or heading area takes
// no block and has no entry.
//
// A compound search table is one stream from the first byte of its block on: the header (the
// item count), then per item its head (entry count, name) and the block entries of its indexes.
#include "book.h"

#include <stdexcept>

#include "format/xlatstr.h"
#include "jis.h"

namespace mkbook {

namespace {

// Rounds up: 0 bytes take 0 blocks, 1 byte takes 1, and kBlockSize + 1 bytes take 2.
uint32_t BlocksFor(size_t bytes) { return static_cast<uint32_t>((bytes + kBlockSize - 1) / kBlockSize); }

std::string BlockEntryBytes(const BlockEntry& entry) {
    // Zeroed first, so the bytes of the entry that no field below covers are written as NUL.
    unsigned char e[kBlockEntrySize] = {};
    e[kEntryTypeOffset] = entry.type;
    PutBigEndianLong(e + kEntryStartOffset, entry.startBlock);
    PutBigEndianLong(e + kEntryCountOffset, entry.blockCount);
    e[kEntryInputOffset] = entry.input;
    // The length is passed explicitly because the entry holds NUL bytes, at which a plain C string
    // would end.
    return std::string(reinterpret_cast<const char*>(e), kBlockEntrySize);
}

// The first block after what the image holds (always whole blocks between areas).
uint32_t NextBlock(const BookImage& image) { return BlocksFor(image.bytes.size()) + 1; }

// Appends an area's bytes, padded to whole blocks.
void AppendArea(BookImage& image, const std::string& bytes) {
    image.bytes += bytes;
    // The image is whole blocks before the append, so the padding falls behind this area alone.
    // Empty bytes leave the image as it was.
    image.bytes.resize(static_cast<size_t>(BlocksFor(image.bytes.size())) * kBlockSize, '\0');
}

// The input code of an index: 1 (かな) for kana, 3 (英字) for alphabet, 0 (未指定) otherwise.
uint8_t DefaultInput(uint8_t type) {
    switch (KindOf(type).keyClass) {
    case kKanaClass: return 1;
    case kAlphabetClass: return 3;
    default: return 0;
    }
}

// Raw areas are numbered from 2, behind the body text and the headings, hence id - 2. An id with
// no area behind it makes at() throw.
const std::string& AreaBytes(const Book& book, AreaId id) {
    if (id == kBodyArea) {
        return book.body.Bytes();
    }
    if (id == kHeadingArea) {
        return book.headings.Bytes();
    }
    return book.areas.at(static_cast<size_t>(id - 2)).bytes;
}

// The keys of the given classes of every entry, class by class.
std::vector<KeyedEntry> KeysOfClasses(const Book& book, const BookImage& image, const std::vector<int>& classes) {
    std::vector<KeyedEntry> keys;
    for (int keyClass : classes) {
        // Checked here because EntryKeys::OfClass takes any other number for the alphabet class
        // and would quietly return the wrong keys.
        if (keyClass < 0 || keyClass >= kKeyClassCount) {
            throw std::invalid_argument("an index holds keys of the classes 0 (kana), 1 (notation) and 2 (alphabet)");
        }
        // The number n serves both lists: image.entries has to hold the resolved places of
        // book.entries in the same order, which BuildBook sees to before it writes an index. An
        // entry with several keys of a class gives one KeyedEntry per key, all with the same two
        // places.
        for (size_t n = 0; n < book.entries.size(); ++n) {
            for (const std::string& key : book.entries[n].keys.OfClass(keyClass)) {
                keys.push_back({NormalKey(key), image.entries[n].text, image.entries[n].heading});
            }
        }
    }
    return keys;
}

// Keys come in the order of item.keys, and several may name the same entry. The entry number comes
// from the caller and the subscript does not check it, so it is tested first.
std::vector<KeyedEntry> KeysOfItem(const BookImage& image, const CompoundItem& item) {
    std::vector<KeyedEntry> keys;
    for (const CompoundKey& key : item.keys) {
        if (key.entry >= image.entries.size()) {
            throw std::invalid_argument("a compound key names an entry the book does not have");
        }
        keys.push_back({NormalKey(key.key), image.entries[key.entry].text, image.entries[key.entry].heading});
    }
    return keys;
}

// The keys of an index built from keys: those of its classes, or the keys of its compound item.
std::vector<KeyedEntry> KeysOf(const Book& book, const BookImage& image, const BookIndex& index,
                               const CompoundItem* item) {
    // The item goes first: its indexes hold its own keys, whatever classes the index or its type
    // code names.
    if (item != nullptr) {
        return KeysOfItem(image, *item);
    }
    if (index.keyClasses.empty()) {
        return KeysOfClasses(book, image, {KindOf(index.type).keyClass});
    }
    return KeysOfClasses(book, image, index.keyClasses);
}

// Makes two forms of the key: item.key, the bytes to store, and item.order, the form that
// OrderFormOfStored derives from them for this kind of index. Both places are resolved against
// image.areas, so the areas must be laid out by then.
FinalItem ItemFromHand(const IndexItem& given, const BookImage& image, IndexKind kind) {
    FinalItem item;
    item.kind = given.kind;
    item.memberCount = given.memberCount;
    item.text = image.Resolve(given.text);
    item.heading = image.Resolve(given.heading);
    item.id = given.id;
    item.newPage = given.newPage;
    if (given.jis) {
        item.key = *given.jis;
        // The conversion works in place, so it gets a copy and item.key keeps the given bytes
        // exactly. The order form is made from Shift JIS text and then turned back into JIS.
        std::string sjis = item.key;
        JisToSjis(sjis, kWriterQzgMode);
        // Only the order form is at stake here, as item.key is already set. An EncodingError
        // therefore does not reject the item, while a UTF-8 key that cannot be encoded, in the
        // branch below, lets the exception through.
        try {
            item.order = JisFromSjis(OrderFormOfStored(sjis, kind));
        } catch (const EncodingError&) {
            item.order = item.key;  // bytes that are no text: ordered as they are
        }
    } else {
        std::string stored = NormalKey(given.key);
        item.key = JisFromSjis(stored);
        item.order = JisFromSjis(OrderFormOfStored(stored, kind));
    }
    return item;
}

// The layout of an index's final entries: that of its type code, or the plain one without ids.
EntryLayout LayoutOf(const BookIndex& index) {
    // Tested before the type code, so noIds also gives condition and compound item indexes the
    // plain layout, and it overrides grouped.
    if (index.foreign.noIds) {
        return EntryLayout::kPlain;
    }
    switch (KindOf(index.type).family) {
    case IndexFamily::kCondition: return EntryLayout::kCondition;
    case IndexFamily::kCompoundItem: return EntryLayout::kCompoundItem;
    default: return index.grouped ? EntryLayout::kExactGrouped : EntryLayout::kPlain;
    }
}

IndexShape ShapeOf(const BookIndex& index) {
    // The layout and the group flag are set separately: a condition index with grouped false still
    // gets the condition layout, but its flag is clear. Groups are reopened only in an index built
    // from keys; items given by hand keep the caller's grouping.
    return {.layout = LayoutOf(index),
            .groupFlag = index.grouped && !index.foreign.noIds,
            .fill = index.fill,
            .reopenGroups = !index.items,
            .storedUpperKeys = index.foreign.storedUpperKeys};
}

std::vector<FinalItem> FinalItems(const Book& book, const BookImage& image, const BookIndex& index,
                                  const CompoundItem* item, const IndexShape& shape) {
    IndexKind kind = KindOf(index.type);
    // Only an index without given items must have a type that keys can be built for; items given
    // by hand skip this test. A list that is present but empty counts as given, so such an index
    // gets no items instead of the entries' keys.
    if (!index.items && !IsKeyIndex(index.type)) {
        throw std::invalid_argument("only forward, backward, condition and compound item indexes (types 70-72, "
                                    "80-82, 90-92, A1) are built from keys");
    }
    if (!index.items) {
        // Takes the flag from the shape, not index.grouped, so that noIds also keeps groups out of
        // the items.
        return ItemsFromKeys(KeysOf(book, image, index, item), kind, shape.groupFlag, index.foreign.rawOrder);
    }
    // The caller's order is kept; nothing is sorted here.
    std::vector<FinalItem> items;
    for (const IndexItem& given : *index.items) {
        items.push_back(ItemFromHand(given, image, kind));
    }
    return items;
}

BlockEntry IndexEntry(const IndexLayout& layout, const BookIndex& index) {
    return {index.type, layout.startBlock, layout.blockCount, index.input.value_or(DefaultInput(index.type))};
}

// Appends the pages of an index (of a compound item when `item` is given).
IndexLayout AppendIndex(BookImage& image, const Book& book, const BookIndex& index, const CompoundItem* item) {
    IndexShape shape = ShapeOf(index);
    // Taken before the pages are built, since BuildIndex needs to know the block its first page
    // will occupy.
    uint32_t start = NextBlock(image);
    IndexImage pages = BuildIndex(FinalItems(book, image, index, item, shape), shape, start);
    // Nothing is padded here, unlike in AppendArea, so BuildIndex must return whole blocks.
    // Otherwise the next area would not begin at the block that NextBlock reports for it.
    image.bytes += pages.bytes;
    return {index.type, start, BlocksFor(pages.bytes.size()), pages.levels};
}

// items[i][j] must be the layout of index j of item i, so the indexes have to be written before
// the table. The pieces follow one another without alignment; only the finished table is padded.
std::string CompoundTable(const CompoundSearch& search, const std::vector<std::vector<IndexLayout>>& items) {
    std::string table(kCompoundHeaderSize, '\0');
    // A claimed count changes only this header word. The loop below still writes all the items;
    // the same goes for an item's entryCount and its block entries.
    uint16_t itemCount = search.itemCount.value_or(static_cast<uint16_t>(search.items.size()));
    PutBigEndianWord(reinterpret_cast<unsigned char*>(table.data()), itemCount);
    for (size_t i = 0; i < search.items.size(); ++i) {
        const CompoundItem& item = search.items[i];
        std::string head(kCompoundItemHeadSize, '\0');
        uint8_t entryCount = item.entryCount.value_or(static_cast<uint8_t>(item.indexes.size()));
        head[kItemEntryCountOffset] = static_cast<char>(entryCount);
        std::string name = CompoundItemName(item.name);
        // Replaces as many bytes as the name has, so the head keeps its size and a shorter name is
        // followed by NUL bytes. CompoundItemName has already refused a name longer than the
        // field.
        head.replace(kItemNameOffset, name.size(), name);
        table += head;
        for (size_t j = 0; j < item.indexes.size(); ++j) {
            table += BlockEntryBytes(IndexEntry(items[i][j], item.indexes[j]));
        }
    }
    return table;
}

// Appends the indexes of a compound search's items, then its table.
CompoundLayout AppendCompound(BookImage& image, const Book& book, const CompoundSearch& search) {
    // The indexes come first because the table records their start blocks and sizes, which are
    // known only once they are written.
    CompoundLayout layout;
    for (const CompoundItem& item : search.items) {
        // Added even for an item without indexes, so that layout.items stays parallel to
        // search.items. The reference holds through the inner loop, as layout.items grows only at
        // the next item.
        std::vector<IndexLayout>& indexes = layout.items.emplace_back();
        for (const BookIndex& index : item.indexes) {
            indexes.push_back(AppendIndex(image, book, index, &item));
        }
    }
    std::string table = CompoundTable(search, layout.items);
    // Read before AppendArea, which moves the end of the image past the table.
    layout.startBlock = NextBlock(image);
    layout.blockCount = BlocksFor(table.size());
    AppendArea(image, table);
    return layout;
}

// Appends a font area and lists it, when the book has the font.
std::optional<AreaLayout> AppendFont(BookImage& image, std::vector<BlockEntry>& table,
                                     const std::optional<GaijiFont>& font, uint8_t type) {
    // A missing font takes no block and no table entry, and the image then has no layout for it.
    if (!font) {
        return std::nullopt;
    }
    std::string bytes = FontBytes(*font);
    AreaLayout area{type, NextBlock(image), BlocksFor(bytes.size()), true};
    table.push_back({type, area.startBlock, area.blockCount, 0});
    AppendArea(image, bytes);
    return area;
}

}  // namespace

// Any value other than kKanaClass and kNotationClass yields the alphabet keys, so callers with
// unchecked numbers must test the range first, as KeysOfClasses does.
std::vector<std::string>& EntryKeys::OfClass(int keyClass) {
    return keyClass == kKanaClass ? kana : keyClass == kNotationClass ? notation : alphabet;
}

const std::vector<std::string>& EntryKeys::OfClass(int keyClass) const {
    return keyClass == kKanaClass ? kana : keyClass == kNotationClass ? notation : alphabet;
}

size_t AddEntry(Book& book, const TextStream& head, const std::vector<TextStream>& lines,
                const EntryKeys& keys, uint16_t keyParameter, const std::optional<TextStream>& heading) {
    EntryRecord record;
    // Both sizes are read before anything is appended, so they are the offsets at which this
    // entry's text and heading will begin. The first entry of an empty book gets 0 for both.
    record.text = {kBodyArea, book.body.Size(), {}};
    record.heading = {kHeadingArea, book.headings.Size(), {}};
    record.keys = keys;
    book.body.Append(EntryText(head, lines, keyParameter));
    book.headings.Append(HeadingText(heading ? *heading : head));
    book.entries.push_back(std::move(record));
    // The number is the index in Book::entries, the one that CompoundKey::entry refers to.
    return book.entries.size() - 1;
}

size_t AddEntry(Book& book, std::string_view head, const std::vector<std::string>& lines, const EntryKeys& keys) {
    std::vector<TextStream> streams;
    for (const std::string& line : lines) {
        streams.emplace_back(line);
    }
    return AddEntry(book, TextStream(head), streams, keys);
}

AreaId AddArea(Book& book, uint8_t type, std::string bytes, uint8_t input) {
    book.areas.push_back({type, std::move(bytes), input});
    // The size already includes the new area: the first one makes it 1 and gets id 2, the number
    // that AreaBytes turns back into index 0.
    return static_cast<AreaId>(book.areas.size() + 1);
}

Position BookImage::Resolve(const Place& place) const {
    if (place.area == kAbsolute) {
        return place.position;
    }
    if (place.area < 0 || static_cast<size_t>(place.area) >= areas.size()) {
        throw std::invalid_argument("a place names an area the book does not have");
    }
    return PositionIn(areas[static_cast<size_t>(place.area)].startBlock, place.offset);
}

uint8_t BookImage::ByteAt(uint32_t block, uint32_t offset) const {
    // Blocks count from 1, so block 0 is not valid. The offset may exceed a block and then reaches
    // into the following ones; past the end of the file at() throws.
    return static_cast<uint8_t>(bytes.at(FileOffset(block, offset)));
}

void BookImage::SetByte(uint32_t block, uint32_t offset, uint8_t value) {
    SetFileByte(FileOffset(block, offset), value);
}

void BookImage::SetFileByte(size_t fileOffset, uint8_t value) { bytes.at(fileOffset) = static_cast<char>(value); }

// Never lengthens the file: a size beyond the end leaves it unchanged.
void BookImage::Truncate(size_t size) { bytes.resize(std::min(size, bytes.size())); }

std::string CompoundItemName(std::string_view utf8) {
    std::string name = WideJisFromUtf8(utf8);
    // Measured after the conversion, in bytes and not in characters: 15 two-byte codes fit the 30
    // bytes, 16 do not.
    if (name.size() > kItemNameSize) {
        throw std::invalid_argument("a compound item name is longer than 30 bytes of JIS codes");
    }
    return name;
}

// Works in passes that depend on each other: reserve the table's blocks, place the areas and
// fonts, resolve the entries' places, write the indexes and compound searches that use those
// places, and finally fill in the table once all start blocks are known.
BookImage BuildBook(const Book& book) {
    BookImage image;
    size_t areaCount = 2 + book.areas.size();
    // Must equal the number of entries pushed to the table below. With too low a count, the table
    // could outgrow its reserved blocks and overwrite the first area. The indexes of compound
    // items are left out, since their search's own table lists them.
    size_t listed = book.indexes.size() + book.compounds.size() + book.extraEntries.size() + book.areas.size() +
                    (book.body.Empty() ? 0 : 1) + (book.headings.Empty() ? 0 : 1) +
                    (book.fonts.fullWidth ? 1 : 0) + (book.fonts.halfWidth ? 1 : 0);
    image.tableBlocks = std::max<uint32_t>(1, BlocksFor(kBookHeaderSize + kBlockEntrySize * listed));
    image.bytes.assign(static_cast<size_t>(image.tableBlocks) * kBlockSize, '\0');

    std::vector<BlockEntry> table;
    for (size_t id = 0; id < areaCount; ++id) {
        const std::string& bytes = AreaBytes(book, static_cast<AreaId>(id));
        AreaLayout area;
        area.type = id == kBodyArea ? uint8_t{kBodyTextType} : id == kHeadingArea ? book.headingType : book.areas[id - 2].type;
        // An empty area also gets the next block as its start, but takes no space. With one table
        // block and an empty body, both the body and the headings start at block 2.
        area.startBlock = NextBlock(image);
        area.blockCount = BlocksFor(bytes.size());
        // A raw area is listed even when it is empty, then with a block count of 0.
        area.listed = id >= 2 || !bytes.empty();
        if (area.listed) {
            uint8_t input = id >= 2 ? book.areas[id - 2].input : 0;
            table.push_back({area.type, area.startBlock, area.blockCount, input});
        }
        AppendArea(image, bytes);
        // Pushed whether listed or not, because Resolve looks areas up by their AreaId.
        image.areas.push_back(area);
    }
    image.fullWidthFont = AppendFont(image, table, book.fonts.fullWidth, kFullWidthFontType);
    image.halfWidthFont = AppendFont(image, table, book.fonts.halfWidth, kHalfWidthFontType);
    // Has to stand between the areas and the indexes: Resolve needs the areas' start blocks, and
    // the indexes built from keys read image.entries.
    for (const EntryRecord& entry : book.entries) {
        image.entries.push_back({image.Resolve(entry.text), image.Resolve(entry.heading)});
    }
    for (const BookIndex& index : book.indexes) {
        image.indexes.push_back(AppendIndex(image, book, index, nullptr));
        table.push_back(IndexEntry(image.indexes.back(), index));
    }
    for (const CompoundSearch& search : book.compounds) {
        image.compounds.push_back(AppendCompound(image, book, search));
        table.push_back({kCompoundTableType, image.compounds.back().startBlock, image.compounds.back().blockCount, 0});
    }
    table.insert(table.end(), book.extraEntries.begin(), book.extraEntries.end());

    // A claimed count changes only the header; the loop below still writes the whole table.
    uint16_t count = book.entryCount.value_or(static_cast<uint16_t>(table.size()));
    PutBigEndianWord(reinterpret_cast<unsigned char*>(image.bytes.data()), count);
    for (size_t i = 0; i < table.size(); ++i) {
        // Overwrites NUL bytes reserved at the start with the same number of bytes, so nothing
        // behind the table moves and the start blocks recorded above stay true.
        image.bytes.replace(kBookHeaderSize + i * kBlockEntrySize, kBlockEntrySize, BlockEntryBytes(table[i]));
    }
    return image;
}

}  // namespace mkbook
