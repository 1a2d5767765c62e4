// indexcpd: reads the compound search tables (layout in bookformat.h), each from the first byte
// of the start block of a type-0xFF entry and as one stream: a header with the item count, then
// for each item a 32-byte head and its block entries. Counts are not trusted: a table is read as
// far as its own blocks hold it in full, and a message says that the rest is missing; no byte is
// read for two tables, so that all of them together cost no more than the file holds.
#include "disc/indexcpd.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <new>

#include "engine/print.h"
#include "format/bookformat.h"
#include "format/xlatstr.h"
#include "platform/console.h"
#include "platform/discfile.h"

namespace {

constexpr char kNoMemory[] = N_("複合検索ブロックエントリテーブルのメモリーが確保できませんでした．\n");

// Reads `count` bytes at `position` when they lie before `end` and the file holds them.
bool ReadBefore(DiscFile& file, uint64_t position, void* bytes, size_t count, uint64_t end) {
    return position <= end && count <= end - position && file.ReadAt(position, bytes, count) == count;
}

// Reads the item head at `position`; false when the file does not hold it in full before `end`.
bool ReadItemHead(DiscFile& file, uint64_t& position, CompoundItem& item, uint8_t& entryCount, uint64_t end,
                  bool qzgMode) {
    unsigned char head[kCompoundItemHeadSize];
    if (!ReadBefore(file, position, head, sizeof head, end)) {
        return false;
    }
    position += sizeof head;
    entryCount = head[kItemEntryCountOffset];
    const unsigned char* name = head + kItemNameOffset;
    const void* nul = memchr(name, '\0', kItemNameSize);
    std::string stored(reinterpret_cast<const char*>(name), nul ? static_cast<const unsigned char*>(nul) - name : kItemNameSize);
    JisToSjis(stored, qzgMode);
    item.name = ShownAsText(std::move(stored));
    return true;
}

// Reads `count` block entries at `position` into the item; false when the file or `end` comes
// first.
bool ReadItemEntries(DiscFile& file, uint64_t& position, CompoundItem& item, uint8_t count, uint64_t end,
                     const Trace& trace) {
    TracePrintf(trace, "%s", kBlockEntryColumns);
    for (uint8_t i = 0; i < count; ++i) {
        unsigned char bytes[kBlockEntrySize];
        if (!ReadBefore(file, position, bytes, sizeof bytes, end)) {
            return false;
        }
        position += sizeof bytes;
        item.entries.push_back(DecodeBlockEntry(bytes));
        TracePrintf(trace, "%s", BlockEntryLine(item.entries.back()).c_str());
    }
    return true;
}

// What reading the tables of one book works with.
struct TableReading {
    DiscFile& file;
    const std::string& title;
    bool qzgMode;
    const Trace& trace;
    Reporter& reporter;
    std::map<uint64_t, uint64_t> read;  // the byte ranges tables were read from: start to end
};

// The end of the bytes that the table of `entry`, starting at `start`, may be read from: its
// blocks, up to the first byte another table was read from. `start` itself when it lies in the
// bytes of a table read before: a damaged book may list one table a thousand times.
uint64_t TableEnd(const TableReading& reading, const BlockEntry& entry, uint64_t start) {
    uint64_t end = start + uint64_t{entry.blockCount} * kBlockSize;
    auto next = reading.read.upper_bound(start);
    if (next != reading.read.begin() && std::prev(next)->second > start) {
        return start;
    }
    return next == reading.read.end() ? end : std::min(end, next->first);
}

// Reads compound search `number` (from 1) from the table of `entry`, from its own bytes only.
void ReadCompoundSearch(TableReading& reading, int number, const BlockEntry& entry, CompoundSearch& search) {
    uint64_t start = BlockOffset(entry.startBlock);
    uint64_t end = TableEnd(reading, entry, start);
    unsigned char header[kCompoundHeaderSize];
    bool whole = ReadBefore(reading.file, start, header, sizeof header, end);
    uint16_t count = whole ? BigEndianWord(header) : 0;
    TracePrintf(reading.trace, "複合検索エントリ数:%d\n", count);
    uint64_t position = start + kCompoundHeaderSize;
    if (!whole || !ReadCompoundItems(reading.file, position, search, count, end, reading.qzgMode, reading.trace)) {
        reading.reporter.Warn(reading.title, Formatted(Tr("複合検索%dのテーブルが途中で切れているので，読めた%d項目だけを使います．\n"),
                                                       number, static_cast<int>(search.items.size())));
    }
    if (whole) {
        reading.read.emplace(start, position);
    }
}

void WriteItemsRule() { ConsoleWrite(kStdout, "  " + RuleChars(2) + "  " + RuleChars(12) + "\n"); }

}  // namespace

bool ReadCompoundItems(DiscFile& file, uint64_t& position, CompoundSearch& search, uint16_t count, uint64_t end,
                       bool qzgMode, const Trace& trace) {
    for (uint16_t i = 0; i < count; ++i) {
        CompoundItem item;
        uint8_t entryCount = 0;
        if (!ReadItemHead(file, position, item, entryCount, end, qzgMode)) {
            return false;
        }
        TracePrintf(trace, "識別子エントリ数:%3d  検索項目名:%s\n", entryCount, item.name.c_str());
        bool whole = ReadItemEntries(file, position, item, entryCount, end, trace);
        search.items.push_back(std::move(item));
        if (!whole) {
            return false;
        }
    }
    return true;
}

std::vector<CompoundSearch> LoadCompound(DiscFile& file, const BlockTable& table, const std::string& title,
                                         bool qzgMode, const Trace& trace, Reporter& reporter) {
    TracePrintf(trace, "\n■複合検索エントリブロックの読み込み\n");
    std::vector<CompoundSearch> searches;
    try {
        // The tables in the order the block entry table lists them, in one pass over it: a
        // damaged table may list thousands. Each is read from its own blocks and from bytes no
        // other table was read from, so that together they cost no more than the bytes the book
        // file holds, however often a damaged table lists the same blocks.
        TableReading reading{file, title, qzgMode, trace, reporter, {}};
        for (const BlockEntry& entry : table.entries) {
            if (entry.typeCode == kCompoundTableType) {
                int number = static_cast<int>(searches.size()) + 1;
                ReadCompoundSearch(reading, number, entry, searches.emplace_back());
            }
        }
    } catch (const std::bad_alloc&) {
        Fail("%s", Tr(kNoMemory));
    }
    return searches;
}

void ListCompoundItems(const CompoundSearch& search, int number, const std::string& title) {
    ConsolePrintf(kStdout, "【%sの複合検索 %d の項目】\n  No    複合検索 %d 項目名\n", title.c_str(), number, number);
    WriteItemsRule();
    for (size_t k = 0; k < search.items.size(); ++k) {
        ConsolePrintf(kStdout, "    %2d  %s\n", static_cast<int>(k + 1), search.items[k].name.c_str());
    }
    WriteItemsRule();
}
