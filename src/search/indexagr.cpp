// indexagr: the final level of an exact-match index: plain entries, or with the group flag
// entries with id bytes, where a group header (compared in plain-kana form) decides whether the
// members after it are looked at (layouts in bookformat.h). A group may go on over the next page.
#include "search/indexagr.h"

#include "engine/print.h"
#include "format/xlatstr.h"
#include "search/hitlist.h"
#include "search/indexio.h"
#include "search/indexpre.h"

namespace {

constexpr int16_t kPositions = 2 * kPositionSize;  // the text position and the heading position

// A group header: the member-skip count is its member count unless it matches.
bool ReadGroupHeader(KeywordScan& scan, uint8_t length, uint16_t& skip) {
    PageReader& pages = scan.pages;
    skip = pages.IdxWord();
    pages.IdxKey(length, scan.form);
    SeionKey(scan.form, scan.plain, pages.QzgMode());
    TracePrintf(pages.TraceOf(), "一致検索: 多重エントリ  '%s'\n", scan.plain.c_str());
    if (KeyAgrees(scan.plain, scan.entry.seion, scan.entry.inc)) {
        skip = 0;
        return true;
    }
    return false;
}

// The entry of `length` key bytes at the cursor read where it stands, when the page holds all of
// it and its stored key decides: most entries of a forward match. -1 when the key does not
// decide (the cursor is then where it was), else what IndexAgrEntry gives.
int AgreedEntryInPlace(KeywordScan& scan, uint8_t length) {
    PageReader& pages = scan.pages;
    int size = length + kPositions;
    const unsigned char* entry = pages.IdxField(static_cast<uint16_t>(size));
    switch (scan.bookKey.Agrees(entry, length, scan.entry.inc == kWholeWord)) {
    case BookKey::Agreement::kNo: return 0;
    case BookKey::Agreement::kYes: {
        Hit hit;
        hit.hasHeading = true;
        hit.text = PositionAt(entry + length);
        hit.heading = PositionAt(entry + length + kPositionSize);
        HitAddAnd(scan.current, scan.previous, hit);
        return 1;
    }
    case BookKey::Agreement::kUndecided: break;
    }
    pages.IdxOffset(static_cast<int16_t>(-size));
    return -1;
}

}  // namespace

int IndexAgrEntry(KeywordScan& scan, uint8_t length) {
    PageReader& pages = scan.pages;
    if (!pages.TraceOf().on && pages.Holds(length + kPositions)) {
        if (int found = AgreedEntryInPlace(scan, length); found >= 0) {
            return found;
        }
    }
    if (!ReadAgreeingKey(scan, length)) {
        TracePrintf(pages.TraceOf(), "一致検索: ????????:???? '%s'\n", scan.form.c_str());
        pages.IdxOffset(kPositions);
        return 0;
    }
    // The position shown is read, the other passed over, in the order in which they stand, so
    // that a page cut short stops the run at the same step whichever is shown.
    Hit hit;
    hit.hasHeading = true;
    if (scan.current.ShowsHeadings()) {
        pages.IdxOffset(kPositionSize);
        hit.text = pages.PositionBefore(kPositionSize);
        hit.heading.block = pages.IdxLong();
        hit.heading.offset = pages.IdxWord();
    } else {
        hit.text.block = pages.IdxLong();
        hit.text.offset = pages.IdxWord();
        pages.IdxOffset(kPositionSize);
        hit.heading = pages.PositionBefore(kPositionSize);
    }
    Position shown = scan.current.Shown(hit);
    TracePrintf(pages.TraceOf(), "一致検索: %08lX:%04X '%s'\n", static_cast<unsigned long>(shown.block), shown.offset,
                scan.form.c_str());
    HitAddAnd(scan.current, scan.previous, hit);
    return 1;
}

int IndexAgrPage(KeywordScan& scan, uint16_t& skip) {
    PageReader& pages = scan.pages;
    bool grouped = pages.PageFlags() & kGroupFlag;
    bool matched = false;
    for (uint16_t i = 0, count = pages.PageEntryCount(); i < count; ++i) {
        if (!grouped) {
            matched |= IndexAgrEntry(scan, pages.IdxByte()) != 0;
            continue;
        }
        uint8_t id = pages.IdxByte();
        uint8_t length = pages.IdxByte();
        switch (id) {
        case kPlainEntry: matched |= IndexAgrEntry(scan, length) != 0; break;
        case kGroupHeader: matched |= ReadGroupHeader(scan, length, skip); break;
        case kGroupMember:
            if (skip > 0) {
                TracePrintf(pages.TraceOf(), "一致検索: 多重メンバ    スキップ\n");
                pages.IdxOffset(static_cast<int16_t>(length + kPositions));
                --skip;
            } else {
                matched |= IndexAgrEntry(scan, length) != 0;
            }
            break;
        default: FailWithStatus(kExitUnknownEntryId, Tr("一致検索: 未確認キーID(%02X)\n"), id);
        }
    }
    return matched ? 1 : 0;
}

int IndexAgr(KeywordScan& scan, uint32_t startBlock, DescentForm form) {
    TracePrintf(scan.pages.TraceOf(), "\n■最終レベル(一致検索)インデックス検索\nページ:%08lX  検索キー:%s\n",
                static_cast<unsigned long>(startBlock), scan.entry.key.c_str());
    uint32_t first = IndexPre(scan.pages, scan.entry, startBlock, form);
    if (first == 0) {
        return 0;
    }
    uint16_t skip = kAgreementSkipBeforeHeader;
    return ScanFinalLevel(scan.pages, first, OffLevelPage::kNothing, [&] { return IndexAgrPage(scan, skip) != 0; });
}
