// indexpre: the preliminary search through the upper levels of an index. An upper-level entry
// is a key of the page's key width and the block of a page of the level below (layout in
// bookformat.h); keys ascend across the consecutive pages of a level, and each key is the upper
// bound of what its child reaches.
#include "search/indexpre.h"

#include <cstring>
#include <optional>
#include <unordered_set>

#include "engine/extern.h"
#include "engine/print.h"
#include "format/bookformat.h"
#include "format/xlatstr.h"
#include "search/indexio.h"

bool ReadAgreeingKey(KeywordScan& scan, uint8_t length) {
    PageReader& pages = scan.pages;
    const unsigned char* stored = pages.IdxField(length);
    if (!pages.TraceOf().on) {
        BookKey::Agreement agreement = scan.bookKey.Agrees(stored, length, scan.entry.inc == kWholeWord);
        if (agreement != BookKey::Agreement::kUndecided) {
            return agreement == BookKey::Agreement::kYes;
        }
    }
    pages.CompareForm(stored, length, scan.form);
    return KeyAgrees(scan.form, scan.entry.key, scan.entry.inc);
}

DescentForm AgreementDescentForm(const KeyEntry& entry, uint8_t indexType) {
    bool kanaIndex = (indexType & 0x0F) == kKanaClass;
    return entry.lng == kKanaClass && kanaIndex ? DescentForm::kPlainKana : DescentForm::kKatakana;
}

KeyOrder IndexPrePage(PageReader& pages, const KeyEntry& entry, const DescentKey& descentKey, uint32_t& block,
                      DescentForm form) {
    const Trace& trace = pages.TraceOf();
    bool qzgMode = pages.QzgMode();
    std::string text;     // the entry's key
    std::string compare;  // its compare form
    uint8_t width = pages.PageKeyLength();
    bool plainKana = form == DescentForm::kPlainKana;
    const std::string& searchKey = plainKana ? entry.seion : entry.key;
    std::string search = searchKey.substr(0, width);
    for (uint16_t i = 0, count = pages.PageEntryCount(); i < count; ++i) {
        // Most stored keys are compared where they stand; the rest, and every key when the
        // descent is traced, are read and converted whole.
        if (!trace.on) {
            const unsigned char* stored = pages.IdxField(width);
            uint32_t child = pages.IdxLong();
            if (std::optional<KeyOrder> order = descentKey.Order(stored, width)) {
                if (*order != kKeyAfterEntry) {
                    block = child;
                    return *order;
                }
                continue;
            }
            pages.IdxOffset(static_cast<int16_t>(-static_cast<int>(width + kChildSize)));
        }
        char field[kMaxKeyLength + 1];
        pages.IdxString(field, width);
        uint32_t child = pages.IdxLong();
        text.assign(field, strnlen(field, width));
        JisToSjis(text, qzgMode);
        TracePrintf(trace, "予備検索:   %08lX      '%s' ", static_cast<unsigned long>(child), text.c_str());
        if (plainKana) {
            SeionKey(text, compare, qzgMode);
        } else {
            HiraToKata(text, qzgMode);
            compare = text;
        }
        KeyOrder order = ChkKey(compare, search);
        if (order == kKeysAgree) {
            TracePrintf(trace, "【探知】");
            block = child;
            return order;
        }
        if (order == kKeyBeforeEntry) {
            TracePrintf(trace, "　前方");
            block = child;
            return order;
        }
        TracePrintf(trace, "　後方");
        TracePrintf(trace, "\n");
    }
    return kKeyAfterEntry;
}

uint32_t IndexPre(PageReader& pages, const KeyEntry& entry, uint32_t startBlock, DescentForm form) {
    TracePrintf(pages.TraceOf(), "\n■上位レベル(予備検索)インデックス検索\nページ:%08lX  検索キー:%s\n",
                static_cast<unsigned long>(startBlock), entry.key.c_str());
    // No page is read twice by a descent through a sound index: a second visit means that the
    // child pointers loop.
    std::unordered_set<uint32_t> visited;
    bool plainKana = form == DescentForm::kPlainKana;
    DescentKey descentKey(plainKana ? entry.seion : entry.key, plainKana, pages.QzgMode());
    uint32_t block = startBlock;
    for (;;) {
        if (!visited.insert(block).second) {
            Fail(Tr("インデックスが壊れています(ページ%08lXへの参照が循環しています)．\n"), static_cast<unsigned long>(block));
        }
        uint8_t flags = pages.IdxPage(block);
        if (flags & kFinalLevel) {
            return block;
        }
        if (IndexPrePage(pages, entry, descentKey, block, form) != kKeyAfterEntry) {
            continue;
        }
        if (flags & kLastBlock) {
            return 0;
        }
        ++block;
    }
}

int ScanFinalLevel(PageReader& pages, uint32_t first, OffLevelPage offLevel, const std::function<bool()>& scanPage) {
    bool anyPageMatched = false;
    for (uint32_t block = first;; ++block) {
        uint8_t flags = pages.IdxPage(block);
        if (!(flags & kFinalLevel)) {
            return offLevel == OffLevelPage::kWhatMatched && anyPageMatched ? 1 : 0;
        }
        if (scanPage()) {
            anyPageMatched = true;
        } else if (block != first) {
            break;
        }
        if (flags & kLastBlock) {
            break;
        }
    }
    return anyPageMatched ? 1 : 0;
}
