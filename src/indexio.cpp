// indexio: reads index pages and walks their entries within the page's bounds.
//
// Page layout: byte 0 flags, byte 1 key length (upper levels), bytes 2-3 entry count
// (big-endian), bytes 4-2047 the entries. The cursor counts from byte 4; it may stand anywhere
// from 0 to 2044 (the end of the page), and no step or read may take it outside.
#include "indexio.h"

#include <cstdio>
#include <cstring>

#include "catalog.h"
#include "extern.h"
#include "print.h"
#include "readnum.h"

namespace {

constexpr size_t kPageSize = 2048;
constexpr int kHeaderSize = 4;
constexpr int kBodySize = kPageSize - kHeaderSize;
constexpr char kBeyondPage[] = "ブロックを越えた不正なアクセスを行ないました";

unsigned char gPage[kPageSize];  // the page last read
int16_t gCursor = 0;             // next byte to read, counted from the end of the header
uint16_t gEntryCount = 0;        // entry count of the page last read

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
    off_t position = static_cast<off_t>(static_cast<uint32_t>(block - 1)) * static_cast<off_t>(kPageSize);
    if (fseeko(gBook.file, position, SEEK_SET) != 0 || fread(gPage, 1, kPageSize, gBook.file) != kPageSize) {
        ErrPrintf("インデックスのページ%08lXが読めません(本のファイルの外です)．\n", static_cast<unsigned long>(block));
        ExitProgram(2);
    }
}

}  // namespace

uint8_t IdxPage(uint32_t block) {
    gCursor = 0;
    ReadPage(block);
    gEntryCount = BigEndianWord(gPage + 2);
    uint8_t flags = gPage[0];
    TracePrintf("\n■ページ読み込み(IdxPage)\nページ:%08lX  エントリ数:%-5d  ＩＤ:%s,%s%s\n",
                static_cast<unsigned long>(block), gEntryCount, (flags & kFinalLevel) ? "最下インデックス" : "上位インデックス",
                BlockPositionWord(flags), (flags & kGroupFlag) ? ",多重エントリ" : "");
    return flags;
}

uint8_t PageFlags() { return gPage[0]; }
uint8_t PageKeyLength() { return gPage[1]; }
uint16_t PageEntryCount() { return gEntryCount; }

int IdxOffset(int16_t step) {
    int position = gCursor + step;
    if (position < 0 || position > kBodySize) {
        ErrPrintf("\n■IdxOffset(%d) %s\n", step, kBeyondPage);
        ExitProgram(2);
    }
    gCursor = static_cast<int16_t>(position);
    return 1;
}

uint16_t IdxString(void* destination, uint16_t count) {
    if (gCursor + count > kBodySize) {
        ErrPrintf("\n■IdxString(buffer, %d) %s\n", count, kBeyondPage);
        ExitProgram(2);
    }
    memcpy(destination, gPage + kHeaderSize + gCursor, count);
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
