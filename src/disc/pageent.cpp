// pageent: the block entry table at the start of every book file: its header's entry count and
// the 16-byte entries after it (layout in bookformat.h). A file that ends inside the table gives
// the entries it holds in full, and a message says that the rest is missing.
#include "disc/pageent.h"

#include <cstdio>
#include <new>
#include <string>

#include "engine/print.h"
#include "format/bookformat.h"
#include "platform/console.h"
#include "platform/discfile.h"

namespace {

// Turns the start of a book file into a list of block entries in file order, then answers
// questions about that list from memory. Loading decodes one fixed-size record after another;
// lookups compare type codes, and choosing an index is a run of such lookups over neighbouring
// codes. The listings take names and categories from one static table, so a change there alters
// both what is printed and which entries count as searches.
struct NamedType {
    uint8_t code;
    const char* name;
    EntryCategory category;
};

// Codes must stay unique, because the lookup stops at the first match. Giving a row the index
// category is what puts its entries among the search kinds.
constexpr NamedType kEntryTypes[] = {
    {kBodyTextType, "本文データ", kDataCategory},
    {kMenuType, "メニューデータ", kDataCategory},
    {kCopyrightType, "著作権データ", kDataCategory},
    {kConditionHeadingType, "条件検索用見出しデータ", kHeadingCategory},
    {kForwardKanaHeadingType, "前方一致(かな)検索用見出しデータ", kHeadingCategory},
    {kForwardNotationHeadingType, "前方一致(表記)検索用見出しデータ", kHeadingCategory},
    {kBackwardKanaHeadingType, "後方一致(かな)検索用見出しデータ", kHeadingCategory},
    {kBackwardNotationHeadingType, "後方一致(表記)検索用見出しデータ", kHeadingCategory},
    {kOldKanaIndexType, "かな検索用インデックス(旧型)", kIndexCategory},
    {kOldNotationIndexType, "表記検索用インデックス(旧型)", kIndexCategory},
    {IndexType(kBackwardIndexKind, kKanaClass), "後方一致(かな)検索用インデックス", kIndexCategory},
    {IndexType(kBackwardIndexKind, kNotationClass), "後方一致(表記)検索用インデックス", kIndexCategory},
    {IndexType(kBackwardIndexKind, kAlphabetClass), "後方一致(英字)検索用インデックス", kIndexCategory},
    {IndexType(kConditionIndexKind, kKanaClass), "条件(かな)検索用インデックス", kIndexCategory},
    {IndexType(kConditionIndexKind, kNotationClass), "条件(表記)検索用インデックス", kIndexCategory},
    {IndexType(kConditionIndexKind, kAlphabetClass), "条件(英字)検索用インデックス", kIndexCategory},
    {IndexType(kForwardIndexKind, kKanaClass), "前方一致(かな)検索用インデックス", kIndexCategory},
    {IndexType(kForwardIndexKind, kNotationClass), "前方一致(表記)検索用インデックス", kIndexCategory},
    {IndexType(kForwardIndexKind, kAlphabetClass), "前方一致(英字)検索用インデックス", kIndexCategory},
    {kFullWidthFontType, "外字フォント(16ドット全角)", kFontCategory},
    {kHalfWidthFontType, "外字フォント(16ドット半角)", kFontCategory},
    {kCompoundTableType, "複合検索ブロックエントリテーブル", kOtherCategory},
};

// Names of the input codes 0-4; every code above is "その他".
constexpr const char* kInputCodeNames[] = {"未指定", "かな　", "カナ　", "英字　", "数字　"};

const char* InputCodeName(uint8_t code) { return code < std::size(kInputCodeNames) ? kInputCodeNames[code] : "その他"; }

void WriteSearchKindsRule() { ConsoleWrite(kStdout, "  " + RuleChars(16) + "\n"); }

}  // namespace

BlockTable LoadBlockEntries(DiscFile& file, const std::string& title, const Trace& trace, Reporter& reporter) {
    TracePrintf(trace, "\n■ブロックエントリテーブル\n");
    unsigned char header[kBookHeaderSize] = {};
    size_t headerRead = file.ReadAt(0, header, sizeof header);
    // A file too short for the two count bytes gives a count of 0: the loop is skipped and the
    // table comes back empty, without a warning.
    uint16_t count = headerRead >= 2 ? BigEndianWord(header) : 0;

    BlockTable table;
    // The entries are kept as they are read: the count of a damaged header reserves nothing.
    for (uint16_t i = 0; i < count; ++i) {
        unsigned char bytes[kBlockEntrySize];
        if (file.ReadAt(kBookHeaderSize + uint64_t{i} * kBlockEntrySize, bytes, sizeof bytes) != sizeof bytes) {
            // `i` is both the index of the entry that failed and the number kept: when entry 3
            // cannot be read, entries 0 to 2 are in the table and the message says 3.
            reporter.Warn(title, Formatted(Tr("ブロックエントリーテーブルが途中で切れているので，読めた%d項目だけを使います．\n"), i));
            break;
        }
        try {
            table.entries.push_back(DecodeBlockEntry(bytes));
        } catch (const std::bad_alloc&) {
            Fail(Tr("ブロックエントリーのメモリーが確保できませんでした．\n"));
        }
    }
    if (trace.on) {
        ListBlockEntries(table, title);
    }
    return table;
}

// The counter moves only on entries whose type matches, since && skips `seen++` otherwise. With
// ordinal 1 and codes 90, 91, 90 the third entry is returned. The pointer leads into `table`, so
// it holds only while that vector is alive and unchanged.
const BlockEntry* FindEntry(const EntryTable& table, int typeCode, int ordinal) {
    int seen = 0;
    for (const BlockEntry& entry : table) {
        if (entry.typeCode == (typeCode & 0xFF) && seen++ == ordinal) {
            return &entry;
        }
    }
    return nullptr;
}

// The low four bits of the code are the key class, the rest the kind of search. Code 0x90 tries
// 0x90, 0x91, 0x92; code 0x92 tries 0x92, 0x91, 0x90; code 0x91 tries only itself and 0x90. The
// same ordinal is asked of each code.
const BlockEntry* ChooseIndex(const EntryTable& table, int typeCode, int ordinal, const Trace& trace) {
    TracePrintf(trace, "■検索インデックスの選択\n");
    int keyClass = typeCode & 0x0F;
    int base = typeCode - keyClass;
    // A kana key tries the notation and alphabet indexes next; the others step down to kana.
    int last = keyClass == 0 ? typeCode + 2 : base;
    int step = keyClass == 0 ? 1 : -1;
    for (int code = typeCode;; code += step) {
        if (const BlockEntry* entry = FindEntry(table, code, ordinal)) {
            TracePrintf(trace, "  %s\n", EntryTypeName(code).name.c_str());
            return entry;
        }
        // Tested after the lookup, so that the last code is tried too before the search gives up.
        if (code == last) {
            return nullptr;
        }
    }
}

// `bytes` must hold a whole entry. The values are taken as stored, with no check that the blocks
// lie inside the file.
BlockEntry DecodeBlockEntry(const unsigned char* bytes) {
    BlockEntry entry;
    entry.typeCode = bytes[kEntryTypeOffset];
    entry.startBlock = BigEndianLong(bytes + kEntryStartOffset);
    entry.blockCount = BigEndianLong(bytes + kEntryCountOffset);
    entry.inputCode = bytes[kEntryInputOffset];
    return entry;
}

std::string BlockEntryLine(const BlockEntry& entry) {
    char line[160];
    // The size is the block count doubled, as a block is 2 KB: 0x10 blocks show as 32. The casts
    // to long types match the %lX and %ld formats whatever type uint32_t is on the platform.
    snprintf(line, sizeof line, "%08lX   %08lX(%6ldKByte)  %s  %s\n", static_cast<unsigned long>(entry.startBlock),
             static_cast<unsigned long>(entry.blockCount), static_cast<long>(static_cast<int32_t>(entry.blockCount * 2)),
             InputCodeName(entry.inputCode), EntryTypeName(entry.typeCode).name.c_str());
    return line;
}

// Compares the whole `typeCode`, whereas FindEntry looks at its low byte only: 0x191 matches no
// row here and is named by its low byte, 91.
EntryType EntryTypeName(int typeCode) {
    for (const NamedType& type : kEntryTypes) {
        if (type.code == typeCode) {
            return {type.name, type.category};
        }
    }
    char other[16];
    snprintf(other, sizeof other, "その他(%02X)", typeCode & 0xFF);
    return {other, kOtherCategory};
}

// Keeps the order of the block entry table. Compound searches are numbered by counting their
// entries, the same way LoadCompound numbers them, so number 2 here is the second element there;
// for an index the number stays 0.
std::vector<BookSearchKind> SearchKinds(const BlockTable& table) {
    std::vector<BookSearchKind> kinds;
    int compound = 0;
    for (const BlockEntry& entry : table.entries) {
        EntryType type = EntryTypeName(entry.typeCode);
        if (type.category == kIndexCategory) {
            kinds.push_back({type.name, entry.typeCode});
        } else if (entry.typeCode == kCompoundTableType) {
            ++compound;
            kinds.push_back({"複合検索インデックス" + std::to_string(compound), entry.typeCode, compound});
        }
    }
    return kinds;
}

void ListSearchKinds(const BlockTable& table, const std::string& title) {
    ConsolePrintf(kStdout, "【%sの検索種類】\n  検 索 方 法\n", title.c_str());
    WriteSearchKindsRule();
    for (const BookSearchKind& kind : SearchKinds(table)) {
        ConsolePrintf(kStdout, "  %s\n", kind.name.c_str());
    }
    WriteSearchKindsRule();
}

void ListBlockEntries(const BlockTable& table, const std::string& title) {
    ConsolePrintf(kStdout, "%sのブロックエントリーブロック\n", title.c_str());
    // No line break is needed after the count, because the column head ends with one.
    ConsolePrintf(kStdout, "項目数:%d  %s", static_cast<int>(table.entries.size()), kBlockEntryColumns);
    for (const BlockEntry& entry : table.entries) {
        ConsoleWrite(kStdout, BlockEntryLine(entry));
    }
}
