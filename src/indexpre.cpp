// indexpre: the preliminary search through the upper levels of an index. An upper-level entry
// is a key of the page's key width and the block of a page of the level below (layout in
// bookformat.h); keys ascend across the consecutive pages of a level, and each key is the upper
// bound of what its child reaches.
#include "indexpre.h"

#include <cstring>
#include <unordered_set>

#include "extern.h"
#include "indexio.h"
#include "print.h"
#include "xlatstr.h"

DescentForm AgreementDescentForm(const KeyEntry& entry, uint8_t indexType) {
    bool kanaIndex = (indexType & 0x0F) == kKanaClass;
    return entry.lng == kKanaClass && kanaIndex ? DescentForm::kPlainKana : DescentForm::kKatakana;
}

KeyOrder IndexPrePage(const KeyEntry& entry, uint32_t& block, DescentForm form) {
    // Kept from call to call so that their capacity is reused: every entry of a page is read.
    static std::string text;     // the entry's key
    static std::string compare;  // its compare form
    uint8_t width = PageKeyLength();
    bool plainKana = form == DescentForm::kPlainKana;
    const std::string& searchKey = plainKana ? entry.seion : entry.key;
    std::string search = searchKey.substr(0, width);
    for (uint16_t i = 0, count = PageEntryCount(); i < count; ++i) {
        char field[kMaxKeyLength + 1];
        IdxString(field, width);
        uint32_t child = IdxLong();
        text.assign(field, strnlen(field, width));
        JisToSjis(text, gSettings.qzgMode);
        TracePrintf("予備検索:   %08lX      '%s' ", static_cast<unsigned long>(child), text.c_str());
        if (plainKana) {
            SeionKey(text, compare, gSettings.qzgMode);
        } else {
            HiraToKata(text, gSettings.qzgMode);
            compare = text;
        }
        KeyOrder order = ChkKey(compare, search);
        if (order == kKeysAgree) {
            TracePrintf("【探知】");
            block = child;
            return order;
        }
        if (order == kKeyBeforeEntry) {
            TracePrintf("　前方");
            block = child;
            return order;
        }
        TracePrintf("　後方");
        TracePrintf("\n");
    }
    return kKeyAfterEntry;
}

uint32_t IndexPre(const KeyEntry& entry, uint32_t startBlock, DescentForm form) {
    TracePrintf("\n■上位レベル(予備検索)インデックス検索\nページ:%08lX  検索キー:%s\n",
                static_cast<unsigned long>(startBlock), entry.key.c_str());
    // No page is read twice by a descent through a sound index: a second visit means that the
    // child pointers loop.
    std::unordered_set<uint32_t> visited;
    uint32_t block = startBlock;
    for (;;) {
        if (!visited.insert(block).second) {
            ErrPrintf("インデックスが壊れています(ページ%08lXへの参照が循環しています)．\n",
                      static_cast<unsigned long>(block));
            ExitProgram(kExitFailure);
        }
        uint8_t flags = IdxPage(block);
        if (flags & kFinalLevel) {
            return block;
        }
        if (IndexPrePage(entry, block, form) != kKeyAfterEntry) {
            continue;
        }
        if (flags & kLastBlock) {
            return 0;
        }
        ++block;
    }
}
