// indexcpd: reads the compound search tables (layout in bookformat.h), each from the first byte
// of the start block of a type-0xFF entry and as one stream: a header with the item count, then
// for each item a 32-byte head and its block entries. Counts are not trusted: a table is read as
// far as the book file holds it in full, and a message says that the rest is missing; all
// tables together read no more bytes than the file holds.
#include "indexcpd.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "bookformat.h"
#include "catalog.h"
#include "extern.h"
#include "platform/console.h"
#include "print.h"
#include "xlatstr.h"

std::vector<CompoundSearch> gCompoundSearches;

namespace {

constexpr char kNoMemory[] = "複合検索ブロックエントリテーブルのメモリーが確保できませんでした．\n";

// Reads `count` bytes at `position` when they lie before `end` and the book file holds them.
bool ReadBefore(uint64_t position, void* bytes, size_t count, uint64_t end) {
    return position <= end && count <= end - position && ReadBook(position, bytes, count) == count;
}

// Reads the item head at `position`; false when the book file does not hold it in full before
// `end`.
bool ReadItemHead(uint64_t& position, CompoundItem& item, uint8_t& entryCount, uint64_t end) {
    unsigned char head[kCompoundItemHeadSize];
    if (!ReadBefore(position, head, sizeof head, end)) {
        return false;
    }
    position += sizeof head;
    entryCount = head[kItemEntryCountOffset];
    const unsigned char* name = head + kItemNameOffset;
    const void* nul = memchr(name, '\0', kItemNameSize);
    item.name.assign(reinterpret_cast<const char*>(name), nul ? static_cast<const unsigned char*>(nul) - name : kItemNameSize);
    JisToSjis(item.name, gSettings.qzgMode);
    return true;
}

// Reads `count` block entries at `position` into the item; false when the book file or `end`
// comes first.
bool ReadItemEntries(uint64_t& position, CompoundItem& item, uint8_t count, uint64_t end) {
    TracePrintf("%s", kBlockEntryColumns);
    for (uint8_t i = 0; i < count; ++i) {
        unsigned char bytes[kBlockEntrySize];
        if (!ReadBefore(position, bytes, sizeof bytes, end)) {
            return false;
        }
        position += sizeof bytes;
        item.entries.push_back(DecodeBlockEntry(bytes));
        TracePrintf("%s", BlockEntryLine(item.entries.back()).c_str());
    }
    return true;
}

// Reads compound search `number` (from 1) from the table of `entry`, from at most `budget`
// bytes, and takes the bytes it read from the budget.
void ReadCompoundSearch(int number, const BlockEntry& entry, CompoundSearch& search, uint64_t& budget) {
    uint64_t start = BlockOffset(entry.startBlock);
    uint64_t end = start + std::min(budget, UINT64_MAX - start);
    unsigned char header[kCompoundHeaderSize];
    bool whole = ReadBefore(start, header, sizeof header, end);
    uint16_t count = whole ? BigEndianWord(header) : 0;
    TracePrintf("複合検索エントリ数:%d\n", count);
    uint64_t position = start + kCompoundHeaderSize;
    if (!whole || !ReadCompoundItems(position, search, count, end)) {
        ErrPrintf("複合検索%dのテーブルが途中で切れているので，読めた%d項目だけを使います．\n", number,
                  static_cast<int>(search.items.size()));
    }
    budget -= whole ? position - start : 0;
}

void WriteItemsRule() { ConsoleWrite(kStdout, "  " + RuleChars(2) + "  " + RuleChars(12) + "\n"); }

}  // namespace

bool ReadCompoundItems(uint64_t& position, CompoundSearch& search, uint16_t count, uint64_t end) {
    for (uint16_t i = 0; i < count; ++i) {
        CompoundItem item;
        uint8_t entryCount = 0;
        if (!ReadItemHead(position, item, entryCount, end)) {
            return false;
        }
        TracePrintf("識別子エントリ数:%3d  検索項目名:%s\n", entryCount, item.name.c_str());
        bool whole = ReadItemEntries(position, item, entryCount, end);
        search.items.push_back(std::move(item));
        if (!whole) {
            return false;
        }
    }
    return true;
}

int LoadCompound() {
    TracePrintf("\n■複合検索エントリブロックの読み込み\n");
    gCompoundSearches.clear();
    try {
        gCompoundSearches.resize(static_cast<size_t>(gBlockTable.compoundCount));
    } catch (const std::bad_alloc&) {
        gCompoundSearches.clear();  // the book is searched as one without compound searches
    }
    try {
        // The tables in the order the block entry table lists them, in one pass over it: a
        // damaged table may list thousands. Together they read no more bytes than the book
        // file holds, which the tables of a real book never do: tables of a damaged one that
        // overlap would otherwise read the same bytes over and over.
        uint64_t budget = gBook.file->Size();
        size_t read = 0;
        for (const BlockEntry& entry : gBlockTable.entries) {
            if (entry.typeCode == kCompoundTableType && read < gCompoundSearches.size()) {
                ReadCompoundSearch(static_cast<int>(read) + 1, entry, gCompoundSearches[read], budget);
                ++read;
            }
        }
    } catch (const std::bad_alloc&) {
        ErrPrintf("%s", kNoMemory);
        ExitProgram(kExitFailure);
    }
    int count = static_cast<int>(gCompoundSearches.size());
    int listed = gSettings.compoundListNumber;
    if (listed > 0 && count == 0) {
        ErrPrintf("このQZには複合検索はありません．\n");
        ExitProgram(kExitFailure);
    }
    if (listed > 0 && listed <= count) {
        ListCompoundItems(listed - 1);
    }
    return count;
}

void ListCompoundItems(int index) {
    ConsolePrintf(kStdout, "【%sの複合検索 %d の項目】\n  No    複合検索 %d 項目名\n", gBook.title.c_str(), index + 1,
                  index + 1);
    WriteItemsRule();
    const std::vector<CompoundItem>& items = gCompoundSearches[static_cast<size_t>(index)].items;
    for (size_t k = 0; k < items.size(); ++k) {
        ConsolePrintf(kStdout, "    %2d  %s\n", static_cast<int>(k + 1), items[k].name.c_str());
    }
    WriteItemsRule();
}

void ReleaseCompound() { gCompoundSearches = std::vector<CompoundSearch>(); }
