// indexio: reads index pages and walks their entries within the page's bounds. The cursor counts
// from the end of the 4-byte page header; it may stand anywhere from 0 to 2044 (the end of the
// page), and no step or read may take it outside.
#include "indexio.h"

#include <cstring>

#include "catalog.h"
#include "extern.h"
#include "print.h"
#include "xlatstr.h"

namespace {

constexpr int kBodySize = static_cast<int>(kPageBodySize);
constexpr char kBeyondPage[] = "ブロックを越えた不正なアクセスを行ないました";

unsigned char gPage[kBlockSize];  // the page last read
int16_t gCursor = 0;              // next byte to read, counted from the end of the header
uint16_t gEntryCount = 0;         // entry count of the page last read

const char* BlockPositionWord(uint8_t flags) {
    if ((flags & kFirstBlock) && (flags & kLastBlock)) {
        return "１ブロック";
    }
    if (flags & kFirstBlock) {
        return "開始ブロック";
    }
    return (flags & kLastBlock) ? "終了ブロック" : "中間ブロック";
}

// A page that cannot be read whole is not searched as if it were.
void ReadPage(uint32_t block) {
    if (ReadBook(BlockOffset(block), gPage, kBlockSize) != kBlockSize) {
        ErrPrintf("インデックスのページ%08lXが読めません(本のファイルの外です)．\n", static_cast<unsigned long>(block));
        ExitProgram(kExitFailure);
    }
}

}  // namespace

uint8_t IdxPage(uint32_t block) {
    gCursor = 0;
    ReadPage(block);
    gEntryCount = BigEndianWord(gPage + kPageEntryCountOffset);
    uint8_t flags = gPage[kPageFlagsOffset];
    TracePrintf("\n■ページ読み込み(IdxPage)\nページ:%08lX  エントリ数:%-5d  ＩＤ:%s,%s%s\n",
                static_cast<unsigned long>(block), gEntryCount, (flags & kFinalLevel) ? "最下インデックス" : "上位インデックス",
                BlockPositionWord(flags), (flags & kGroupFlag) ? ",多重エントリ" : "");
    return flags;
}

uint8_t PageFlags() { return gPage[kPageFlagsOffset]; }
uint8_t PageKeyLength() { return gPage[kPageKeyLengthOffset]; }
uint16_t PageEntryCount() { return gEntryCount; }

bool PageReadsAsPlainEntries() {
    const unsigned char* entries = gPage + kPageHeaderSize;
    if (gEntryCount == 0 || entries[0] == kPlainEntry || entries[0] == kGroupHeader || entries[0] == kGroupMember) {
        return false;
    }
    size_t at = 0;
    for (uint16_t i = 0; i < gEntryCount; ++i) {
        if (at >= kPageBodySize || entries[at] == 0) {
            return false;
        }
        at += 1 + entries[at] + 2 * kPositionSize;
        if (at > kPageBodySize) {
            return false;
        }
    }
    return true;
}

int IdxOffset(int16_t step) {
    int position = gCursor + step;
    if (position < 0 || position > kBodySize) {
        ErrPrintf("\n■IdxOffset(%d) %s\n", step, kBeyondPage);
        ExitProgram(kExitFailure);
    }
    gCursor = static_cast<int16_t>(position);
    return 1;
}

uint16_t IdxString(void* destination, uint16_t count) {
    if (gCursor + count > kBodySize) {
        ErrPrintf("\n■IdxString(buffer, %d) %s\n", count, kBeyondPage);
        ExitProgram(kExitFailure);
    }
    memcpy(destination, gPage + kPageHeaderSize + gCursor, count);
    gCursor = static_cast<int16_t>(gCursor + count);
    return count;
}

uint8_t IdxByte() {
    unsigned char byte;
    IdxString(&byte, 1);
    return byte;
}

uint16_t IdxWord() {
    unsigned char bytes[2];
    IdxString(bytes, sizeof bytes);
    return BigEndianWord(bytes);
}

uint32_t IdxLong() {
    unsigned char bytes[4];
    IdxString(bytes, sizeof bytes);
    return BigEndianLong(bytes);
}

void IdxKey(uint8_t length, std::string& text) {
    char field[kMaxKeyLength];
    IdxString(field, length);
    text.assign(field, strnlen(field, length));
    JisToSjis(text, gSettings.qzgMode);
    HiraToKata(text, gSettings.qzgMode);
}
