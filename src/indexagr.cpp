// indexagr: the final level of an exact-match index: plain entries, or with the group flag
// entries with id bytes, where a group header (compared in plain-kana form) decides whether the
// members after it are looked at (layouts in bookformat.h). A group may go on over the next page.
#include "indexagr.h"

#include <string>

#include "hitlist.h"
#include "indexio.h"
#include "indexpre.h"
#include "print.h"
#include "xlatstr.h"

namespace {

// Members met before any header of the scan belong to a group that began on an earlier page.
constexpr uint16_t kSkipBeforeFirstHeader = 32766;
constexpr int16_t kPositions = 2 * kPositionSize;  // the text position and the heading position

// A group header: the member-skip count is its member count unless it matches.
bool ReadGroupHeader(uint8_t length, const KeyEntry& entry, uint16_t& skip) {
    // Kept from call to call so that their capacity is reused.
    static std::string text;
    static std::string plain;
    skip = IdxWord();
    IdxKey(length, text);
    SeionKey(text, plain, gSettings.qzgMode);
    TracePrintf("一致検索: 多重エントリ  '%s'\n", plain.c_str());
    if (KeyAgrees(plain, entry.seion, entry.inc)) {
        skip = 0;
        return true;
    }
    return false;
}

}  // namespace

int IndexAgrEntry(uint8_t length, const KeyEntry& entry) {
    static std::string form;  // kept from call to call so that its capacity is reused
    IdxKey(length, form);
    if (!KeyAgrees(form, entry.key, entry.inc)) {
        TracePrintf("一致検索: ????????:???? '%s'\n", form.c_str());
        IdxOffset(kPositions);
        return 0;
    }
    // Headings are collected instead of texts when only headings are printed.
    if (gSettings.titleSwitch) {
        IdxOffset(kPositionSize);
    }
    uint32_t block = IdxLong();
    uint16_t offset = IdxWord();
    if (!gSettings.titleSwitch) {
        IdxOffset(kPositionSize);
    }
    TracePrintf("一致検索: %08lX:%04X '%s'\n", static_cast<unsigned long>(block), offset, form.c_str());
    HitAddAnd(block, offset);
    return 1;
}

int IndexAgrPage(const KeyEntry& entry, uint16_t& skip) {
    bool grouped = PageFlags() & kGroupFlag;
    bool matched = false;
    for (uint16_t i = 0, count = PageEntryCount(); i < count; ++i) {
        if (!grouped) {
            matched |= IndexAgrEntry(IdxByte(), entry) != 0;
            continue;
        }
        uint8_t id = IdxByte();
        uint8_t length = IdxByte();
        switch (id) {
        case kPlainEntry: matched |= IndexAgrEntry(length, entry) != 0; break;
        case kGroupHeader: matched |= ReadGroupHeader(length, entry, skip); break;
        case kGroupMember:
            if (skip > 0) {
                TracePrintf("一致検索: 多重メンバ    スキップ\n");
                IdxOffset(static_cast<int16_t>(length + kPositions));
                --skip;
            } else {
                matched |= IndexAgrEntry(length, entry) != 0;
            }
            break;
        default:
            ErrPrintf("一致検索: 未確認キーID(%02X)\n", id);
            ExitProgram(kExitUnknownEntryId);
        }
    }
    return matched ? 1 : 0;
}

int IndexAgr(const KeyEntry& entry, uint32_t startBlock, DescentForm form) {
    TracePrintf("\n■最終レベル(一致検索)インデックス検索\nページ:%08lX  検索キー:%s\n",
                static_cast<unsigned long>(startBlock), entry.key.c_str());
    uint32_t first = IndexPre(entry, startBlock, form);
    if (first == 0) {
        return 0;
    }
    uint16_t skip = kSkipBeforeFirstHeader;
    bool anyPageMatched = false;
    for (uint32_t block = first;; ++block) {
        uint8_t flags = IdxPage(block);
        if (!(flags & kFinalLevel)) {
            return 0;
        }
        if (IndexAgrPage(entry, skip)) {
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
