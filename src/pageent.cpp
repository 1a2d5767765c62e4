// pageent: the block entry table at the start of every book file.
//
// Book file header, 16 bytes at byte 0: number of block entries (2 bytes, big-endian), 14 bytes
// not used. The entries follow from byte 16, 16 bytes each:
//   0 type code, 1 not used, 2-5 start block, 6-9 block count (big-endian), 10-14 not used,
//   15 input code.
// Blocks are 2048 bytes, numbered from 1. A file that ends inside the table gives the entries it
// holds in full, and a message says that the rest is missing.
#include "pageent.h"

#include <cstdio>
#include <new>
#include <string>

#include "catalog.h"
#include "extern.h"
#include "platform/console.h"
#include "print.h"
#include "readnum.h"

// The block table of the open book, filled from the start of its file and then queried by type
// code. LoadBlockEntries replaces it as a whole, ReleaseBlockEntries empties it, and the two
// listings read it together with `gBook.title`, so the book has to be selected before the table is
// loaded. FindEntry and ChooseIndex work on whichever table they are given and return pointers
// into it, which stay usable only as long as that table is not replaced.
BlockTable gBlockTable;

namespace {

constexpr size_t kHeaderSize = 16;
constexpr size_t kEntrySize = 16;
constexpr int kCompoundTableCode = 0xFF;

struct NamedType {
    uint8_t code;
    const char* name;
    EntryCategory category;
};

// The category decides whether ListSearchKinds shows a type by its name: only kIndexCategory rows
// appear there. The 0xFF row is kOtherCategory because that listing numbers those entries itself.
constexpr NamedType kEntryTypes[] = {
    {0x00, "本文データ", kDataCategory},
    {0x01, "メニューデータ", kDataCategory},
    {0x02, "著作権データ", kDataCategory},
    {0x03, "条件検索用見出しデータ", kHeadingCategory},
    {0x04, "前方一致(かな)検索用見出しデータ", kHeadingCategory},
    {0x05, "前方一致(表記)検索用見出しデータ", kHeadingCategory},
    {0x06, "後方一致(かな)検索用見出しデータ", kHeadingCategory},
    {0x07, "後方一致(表記)検索用見出しデータ", kHeadingCategory},
    {0x30, "かな検索用インデックス(旧型)", kIndexCategory},
    {0x60, "表記検索用インデックス(旧型)", kIndexCategory},
    {0x70, "後方一致(かな)検索用インデックス", kIndexCategory},
    {0x71, "後方一致(表記)検索用インデックス", kIndexCategory},
    {0x72, "後方一致(英字)検索用インデックス", kIndexCategory},
    {0x80, "条件(かな)検索用インデックス", kIndexCategory},
    {0x81, "条件(表記)検索用インデックス", kIndexCategory},
    {0x82, "条件(英字)検索用インデックス", kIndexCategory},
    {0x90, "前方一致(かな)検索用インデックス", kIndexCategory},
    {0x91, "前方一致(表記)検索用インデックス", kIndexCategory},
    {0x92, "前方一致(英字)検索用インデックス", kIndexCategory},
    {0xF1, "外字フォント(16ドット全角)", kFontCategory},
    {0xF2, "外字フォント(16ドット半角)", kFontCategory},
    {0xFF, "複合検索ブロックエントリテーブル", kOtherCategory},
};

// The code is the index into the names, so 2 gives the third one; 5 and above fall outside the
// array and share one name. Shorter names are padded with a full-width blank to keep the listing's
// columns aligned.
const char* InputCodeName(uint8_t code) {
    static constexpr const char* kNames[] = {"未指定", "かな　", "カナ　", "英字　", "数字　"};
    return code < std::size(kNames) ? kNames[code] : "その他";
}

// `bytes` must hold a full 16-byte entry. The numbers are big-endian: 00 00 01 2C at bytes 2-5
// gives start block 300.
BlockEntry DecodeEntry(const unsigned char* bytes) {
    BlockEntry entry;
    entry.typeCode = bytes[0];
    entry.startBlock = BigEndianLong(bytes + 2);
    entry.blockCount = BigEndianLong(bytes + 6);
    entry.inputCode = bytes[15];
    return entry;
}

void WriteSearchKindsRule() { ConsoleWrite(kStdout, "  " + RuleChars(16) + "\n"); }

}  // namespace

void LoadBlockEntries(FILE* bookFile) {
    TracePrintf("\n■ブロックエントリテーブル\n");
    unsigned char header[kHeaderSize] = {};
    fseek(bookFile, 0, SEEK_SET);
    size_t headerRead = fread(header, 1, sizeof header, bookFile);
    // A file too short to hold even the count is treated as a table without entries.
    uint16_t count = headerRead >= 2 ? BigEndianWord(header) : 0;

    gBlockTable = BlockTable();
    try {
        // Reserving for the announced count up front means the loop below never has to grow the
        // table, so a lack of memory shows here, where it has its own message.
        gBlockTable.entries.reserve(count + 1);
    } catch (const std::bad_alloc&) {
        ErrPrintf("ブロックエントリーのメモリーが確保できませんでした．\n");
        ExitProgram(2);
    }
    for (uint16_t i = 0; i < count; ++i) {
        unsigned char bytes[kEntrySize];
        // A partly read entry is discarded, and `i` then equals the number of entries already
        // stored.
        if (fread(bytes, 1, sizeof bytes, bookFile) != sizeof bytes) {
            ErrPrintf("ブロックエントリーテーブルが途中で切れているので，読めた%d項目だけを使います．\n", i);
            break;
        }
        gBlockTable.entries.push_back(DecodeEntry(bytes));
        if (bytes[0] == kCompoundTableCode) {
            ++gBlockTable.compoundCount;
        }
    }
    if (gSettings.verboseSwitch) {
        ListBlockEntries();
    }
    if (gSettings.searchKindListSwitch) {
        ListSearchKinds();
    }
}

void ReleaseBlockEntries() { gBlockTable = BlockTable(); }

// `ordinal` counts from 0 among entries of the same type, in table order: ordinal 1 with type 0xFF
// gives the second 0xFF entry. Only the low byte of `typeCode` is compared.
const BlockEntry* FindEntry(const EntryTable& table, int typeCode, int ordinal) {
    int seen = 0;
    for (const BlockEntry& entry : table) {
        // `seen` advances only on a type match, because && skips the right side otherwise.
        if (entry.typeCode == (typeCode & 0xFF) && seen++ == ordinal) {
            return &entry;
        }
    }
    return nullptr;
}

// The low four bits of `typeCode` are the key class, the rest the kind of index. 0x90 tries 0x90,
// 0x91, 0x92; 0x92 tries 0x92, 0x91, 0x90. The result is null when none of them is present.
const BlockEntry* ChooseIndex(const EntryTable& table, int typeCode, int ordinal) {
    TracePrintf("■検索インデックスの選択\n");
    int keyClass = typeCode & 0x0F;
    int base = typeCode - keyClass;
    // A kana key tries the notation and alphabet indexes next; the others step down to kana.
    int last = keyClass == 0 ? typeCode + 2 : base;
    int step = keyClass == 0 ? 1 : -1;
    for (int code = typeCode;; code += step) {
        if (const BlockEntry* entry = FindEntry(table, code, ordinal)) {
            TracePrintf("  %s\n", EntryTypeName(code).name);
            return entry;
        }
        // Tested after the lookup, so that the last code is tried as well.
        if (code == last) {
            return nullptr;
        }
    }
}

EntryType EntryTypeName(int typeCode) {
    for (const NamedType& type : kEntryTypes) {
        if (type.code == typeCode) {
            return {type.name, type.category};
        }
    }
    // The buffer is shared by all unnamed types: a name returned from here holds only until the
    // next unnamed type is looked up.
    static char other[16];
    snprintf(other, sizeof other, "その他(%02X)", typeCode & 0xFF);
    return {other, kOtherCategory};
}

void ListSearchKinds() {
    ConsolePrintf(kStdout, "【%sの検索種類】\n  検 索 方 法\n", gBook.title.c_str());
    WriteSearchKindsRule();
    int compound = 0;
    for (const BlockEntry& entry : gBlockTable.entries) {
        EntryType type = EntryTypeName(entry.typeCode);
        if (type.category == kIndexCategory) {
            ConsolePrintf(kStdout, "  %s\n", type.name);
        } else if (entry.typeCode == kCompoundTableCode) {
            ConsolePrintf(kStdout, "  複合検索インデックス%d\n", ++compound);
        }
    }
    WriteSearchKindsRule();
}

void ListBlockEntries() {
    ConsolePrintf(kStdout, "%sのブロックエントリーブロック\n", gBook.title.c_str());
    ConsolePrintf(kStdout, "項目数:%d  先頭BLOCK  BLOCK数 (KByteサイズ)  入力    識別子\n",
                  static_cast<int>(gBlockTable.entries.size()));
    for (const BlockEntry& entry : gBlockTable.entries) {
        // A block is 2048 bytes, so twice the block count is the size in KByte: 300 blocks show as
        // 600.
        ConsolePrintf(kStdout, "%08lX   %08lX(%6ldKByte)  %s  %s\n", static_cast<unsigned long>(entry.startBlock),
                      static_cast<unsigned long>(entry.blockCount),
                      static_cast<long>(static_cast<int32_t>(entry.blockCount * 2)), InputCodeName(entry.inputCode),
                      EntryTypeName(entry.typeCode).name);
    }
}
