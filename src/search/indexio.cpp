// indexio: reads index pages and walks their entries within the page's bounds. The cursor counts
// from the end of the 4-byte page header; it may stand anywhere from 0 to 2044 (the end of the
// page), and no step or read may take it outside.
#include "search/indexio.h"

#include <cstring>

#include "engine/print.h"
#include "format/xlatstr.h"
#include "platform/discfile.h"

namespace {

constexpr char kBeyondPage[] = N_("ブロックを越えた不正なアクセスを行ないました");

const char* BlockPositionWord(uint8_t flags) {
    if ((flags & kFirstBlock) && (flags & kLastBlock)) {
        return "１ブロック";
    }
    if (flags & kFirstBlock) {
        return "開始ブロック";
    }
    return (flags & kLastBlock) ? "終了ブロック" : "中間ブロック";
}

}  // namespace

uint8_t PageReader::IdxPage(uint32_t block) {
    cursor_ = 0;
    // A page that cannot be read whole is not searched as if it were.
    if (file_.ReadAt(BlockOffset(block), page_, kBlockSize) != kBlockSize) {
        Fail(Tr("インデックスのページ%08lXが読めません(本のファイルの外です)．\n"), static_cast<unsigned long>(block));
    }
    entryCount_ = BigEndianWord(page_ + kPageEntryCountOffset);
    uint8_t flags = page_[kPageFlagsOffset];
    TracePrintf(trace_, "\n■ページ読み込み(IdxPage)\nページ:%08lX  エントリ数:%-5d  ＩＤ:%s,%s%s\n",
                static_cast<unsigned long>(block), entryCount_, (flags & kFinalLevel) ? "最下インデックス" : "上位インデックス",
                BlockPositionWord(flags), (flags & kGroupFlag) ? ",多重エントリ" : "");
    return flags;
}

bool PageReader::PageReadsAsPlainEntries() const {
    const unsigned char* entries = page_ + kPageHeaderSize;
    if (entryCount_ == 0 || entries[0] == kPlainEntry || entries[0] == kGroupHeader || entries[0] == kGroupMember) {
        return false;
    }
    size_t at = 0;
    for (uint16_t i = 0; i < entryCount_; ++i) {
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

void PageReader::FailOffset(int16_t step) { Fail("\n■IdxOffset(%d) %s\n", step, Tr(kBeyondPage)); }

void PageReader::FailString(uint16_t count) { Fail("\n■IdxString(buffer, %d) %s\n", count, Tr(kBeyondPage)); }

void PageReader::CompareForm(const unsigned char* field, uint8_t length, std::string& text) const {
    const char* bytes = reinterpret_cast<const char*>(field);
    text.assign(bytes, strnlen(bytes, length));
    JisToSjis(text, qzgMode_);
    HiraToKata(text, qzgMode_);
}
