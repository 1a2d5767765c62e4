// book: writes the book file. From block 1 on, the header and the block entry table, in as many
// blocks as they take; then the areas, each starting on a block and padded with NUL bytes to
// whole blocks: body text, headings, raw areas, indexes. An empty body or heading area takes no
// block and has no entry.
#include "book.h"

#include <stdexcept>

#include "jis.h"
#include "xlatstr.h"

namespace mkbook {

namespace {

uint32_t BlocksFor(size_t bytes) { return static_cast<uint32_t>((bytes + kBlockSize - 1) / kBlockSize); }

void PutBlockEntry(std::string& out, size_t at, const BlockEntry& entry) {
    unsigned char e[kBlockEntrySize] = {};
    e[kEntryTypeOffset] = entry.type;
    PutBigEndianLong(e + kEntryStartOffset, entry.startBlock);
    PutBigEndianLong(e + kEntryCountOffset, entry.blockCount);
    e[kEntryInputOffset] = entry.input;
    out.replace(at, kBlockEntrySize, reinterpret_cast<const char*>(e), kBlockEntrySize);
}

// The input code of an index: 1 (かな) for kana, 3 (英字) for alphabet, 0 (未指定) otherwise.
uint8_t DefaultInput(uint8_t type) {
    switch (KindOf(type).keyClass) {
    case kKanaClass: return 1;
    case kAlphabetClass: return 3;
    default: return 0;
    }
}

const std::string& AreaBytes(const Book& book, AreaId id) {
    if (id == kBodyArea) {
        return book.body.Bytes();
    }
    if (id == kHeadingArea) {
        return book.headings.Bytes();
    }
    return book.areas.at(static_cast<size_t>(id - 2)).bytes;
}

// The keys of one class of every entry, as the index of that class takes them.
std::vector<KeyedEntry> KeysOfClass(const Book& book, const BookImage& image, int keyClass) {
    std::vector<KeyedEntry> keys;
    if (keyClass < 0 || keyClass >= kKeyClassCount) {
        return keys;
    }
    for (const EntryRecord& entry : book.entries) {
        for (const std::string& key : entry.keys.OfClass(keyClass)) {
            keys.push_back({NormalKey(key), image.Resolve(entry.text), image.Resolve(entry.heading)});
        }
    }
    return keys;
}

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
        std::string sjis = item.key;
        JisToSjis(sjis, kWriterQzgMode);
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

std::vector<FinalItem> FinalItems(const Book& book, const BookImage& image, const BookIndex& index) {
    IndexKind kind = KindOf(index.type);
    if (!index.items && !IsSearchIndex(index.type)) {
        throw std::invalid_argument("only forward and backward indexes (types 70-72, 90-92) are built from keys");
    }
    if (!index.items) {
        return ItemsFromKeys(KeysOfClass(book, image, kind.keyClass), kind, index.grouped);
    }
    std::vector<FinalItem> items;
    for (const IndexItem& given : *index.items) {
        items.push_back(ItemFromHand(given, image, kind));
    }
    return items;
}

}  // namespace

std::vector<std::string>& EntryKeys::OfClass(int keyClass) {
    return keyClass == kKanaClass ? kana : keyClass == kNotationClass ? notation : alphabet;
}

const std::vector<std::string>& EntryKeys::OfClass(int keyClass) const {
    return keyClass == kKanaClass ? kana : keyClass == kNotationClass ? notation : alphabet;
}

size_t AddEntry(Book& book, const TextStream& head, const std::vector<TextStream>& lines,
                const EntryKeys& keys, uint16_t keyParameter, const std::optional<TextStream>& heading) {
    EntryRecord record;
    record.text = {kBodyArea, book.body.Size(), {}};
    record.heading = {kHeadingArea, book.headings.Size(), {}};
    record.keys = keys;
    book.body.Append(EntryText(head, lines, keyParameter));
    book.headings.Append(HeadingText(heading ? *heading : head));
    book.entries.push_back(std::move(record));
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
    return static_cast<uint8_t>(bytes.at(FileOffset(block, offset)));
}

void BookImage::SetByte(uint32_t block, uint32_t offset, uint8_t value) {
    SetFileByte(FileOffset(block, offset), value);
}

void BookImage::SetFileByte(size_t fileOffset, uint8_t value) { bytes.at(fileOffset) = static_cast<char>(value); }

void BookImage::Truncate(size_t size) { bytes.resize(std::min(size, bytes.size())); }

BookImage BuildBook(const Book& book) {
    BookImage image;
    size_t areaCount = 2 + book.areas.size();
    size_t listed = book.indexes.size() + book.extraEntries.size() + book.areas.size() +
                    (book.body.Empty() ? 0 : 1) + (book.headings.Empty() ? 0 : 1);
    image.tableBlocks = std::max<uint32_t>(1, BlocksFor(kBookHeaderSize + kBlockEntrySize * listed));
    image.bytes.assign(static_cast<size_t>(image.tableBlocks) * kBlockSize, '\0');

    std::vector<BlockEntry> table;
    uint32_t next = image.tableBlocks + 1;
    for (size_t id = 0; id < areaCount; ++id) {
        const std::string& bytes = AreaBytes(book, static_cast<AreaId>(id));
        AreaLayout area;
        area.type = id == kBodyArea ? uint8_t{kBodyTextType} : id == kHeadingArea ? book.headingType : book.areas[id - 2].type;
        area.startBlock = next;
        area.blockCount = BlocksFor(bytes.size());
        area.listed = id >= 2 || !bytes.empty();
        if (area.listed) {
            uint8_t input = id >= 2 ? book.areas[id - 2].input : 0;
            table.push_back({area.type, area.startBlock, area.blockCount, input});
        }
        image.bytes += bytes;
        image.bytes.resize(static_cast<size_t>(next - 1 + area.blockCount) * kBlockSize, '\0');
        next += area.blockCount;
        image.areas.push_back(area);
    }
    for (const EntryRecord& entry : book.entries) {
        image.entries.push_back({image.Resolve(entry.text), image.Resolve(entry.heading)});
    }
    for (const BookIndex& index : book.indexes) {
        IndexImage pages = BuildIndex(FinalItems(book, image, index), index.grouped, index.fill, next, !index.items);
        uint32_t blocks = BlocksFor(pages.bytes.size());
        image.indexes.push_back({index.type, next, blocks, pages.levels});
        table.push_back({index.type, next, blocks, index.input.value_or(DefaultInput(index.type))});
        image.bytes += pages.bytes;
        next += blocks;
    }
    table.insert(table.end(), book.extraEntries.begin(), book.extraEntries.end());

    uint16_t count = book.entryCount.value_or(static_cast<uint16_t>(table.size()));
    PutBigEndianWord(reinterpret_cast<unsigned char*>(image.bytes.data()), count);
    for (size_t i = 0; i < table.size(); ++i) {
        PutBlockEntry(image.bytes, kBookHeaderSize + i * kBlockEntrySize, table[i]);
    }
    return image;
}

}  // namespace mkbook
