// indexcon: the final levels of condition indexes and of compound items' own indexes (layouts
// in bookformat.h). Every entry begins with an id byte: a plain entry with its key and two
// positions, a group header with its member count and key, or a group member with a text
// position only. A header that matches makes all its members hits; one that does not passes over
// exactly its member count of members. Members met before any header belong to a group that
// began on an earlier page and are passed over. Only the first position of an entry is taken,
// whatever -t says.
//
// Some authoring tools write condition pages in the plain layout of the exact-match index: no
// group flag and no id bytes. A condition page without the group flag whose entries read that
// way, and only that way, is read as plain entries.
#include "search/indexcon.h"

#include "engine/print.h"
#include "format/chkkey.h"
#include "format/xlatstr.h"
#include "search/hitlist.h"
#include "search/indexio.h"
#include "search/indexpre.h"

namespace {

// What sets the two final levels apart.
struct FinalLevel {
    const char* name;         // the search's name in the trace and the id error
    bool headerTail;          // a group header has 6 further bytes after its key
    bool headerByPlainKana;   // a group header is compared in plain-kana form with `seion`, else
                              // in katakana form with `key`
    int16_t memberTail;       // bytes after a member's text position
    bool plainPagesAllowed;   // pages without id bytes may occur
};

constexpr FinalLevel kConditionLevel{N_("条件検索"), true, true, 0, true};
constexpr FinalLevel kCompoundLevel{N_("複合検索"), false, false, static_cast<int16_t>(kCompoundMemberTailSize), false};


// A hit of these levels: the text position alone, whatever -t says.
Hit TextHit(Position text) {
    Hit hit;
    hit.text = text;
    return hit;
}

bool PlainEntry(const FinalLevel& level, KeywordScan& scan) {
    PageReader& pages = scan.pages;
    const Trace& trace = pages.TraceOf();
    bool agrees = ReadAgreeingKey(scan, pages.IdxByte());
    TracePrintf(trace, "%s: ????????:0000 '%s'\n", level.name, scan.form.c_str());
    if (!agrees) {
        TracePrintf(trace, "%s: ????????:???? '%s'\n", level.name, scan.form.c_str());
        pages.IdxOffset(static_cast<int16_t>(2 * kPositionSize));
        return false;
    }
    Position text;
    text.block = pages.IdxLong();
    text.offset = pages.IdxWord();
    pages.IdxOffset(static_cast<int16_t>(kPositionSize));
    HitAddAnd(scan.current, scan.previous, TextHit(text));
    TracePrintf(trace, "%s: %08lX:%04X '%s'\n", level.name, static_cast<unsigned long>(text.block), text.offset,
                scan.form.c_str());
    return true;
}

bool GroupHeader(const FinalLevel& level, KeywordScan& scan, uint32_t& skip) {
    PageReader& pages = scan.pages;
    uint8_t length = pages.IdxByte();
    skip = pages.IdxLong();
    pages.IdxKey(length, scan.form);
    bool matched;
    if (level.headerByPlainKana) {
        SeionKey(scan.form, scan.plain, pages.QzgMode());
        matched = KeyAgrees(scan.plain, scan.entry.seion, scan.entry.inc);
    } else {
        matched = KeyAgrees(scan.form, scan.entry.key, scan.entry.inc);
    }
    if (level.headerTail) {
        pages.IdxOffset(static_cast<int16_t>(kConditionHeaderTailSize));
    }
    TracePrintf(pages.TraceOf(), "%s: 多重エントリ  '%s'\n", level.name, scan.form.c_str());
    if (matched) {
        skip = 0;
    }
    return matched;
}

bool GroupMember(const FinalLevel& level, KeywordScan& scan, uint32_t& skip) {
    PageReader& pages = scan.pages;
    if (skip > 0) {
        TracePrintf(pages.TraceOf(), "%s: 多重メンバ    スキップ\n", level.name);
        pages.IdxOffset(static_cast<int16_t>(kPositionSize + level.memberTail));
        --skip;
        return false;
    }
    Position text;
    text.block = pages.IdxLong();
    text.offset = pages.IdxWord();
    if (level.memberTail > 0) {
        pages.IdxOffset(level.memberTail);
    }
    HitAddAnd(scan.current, scan.previous, TextHit(text));
    TracePrintf(pages.TraceOf(), "%s: %08lX:%04X 多重メンバ\n", level.name, static_cast<unsigned long>(text.block),
                text.offset);
    return true;
}

int ScanPage(const FinalLevel& level, KeywordScan& scan, uint32_t& skip) {
    PageReader& pages = scan.pages;
    bool withoutIds = level.plainPagesAllowed && !(pages.PageFlags() & kGroupFlag) && pages.PageReadsAsPlainEntries();
    bool matched = false;
    for (uint16_t i = 0, count = pages.PageEntryCount(); i < count; ++i) {
        uint8_t id = withoutIds ? uint8_t{kPlainEntry} : pages.IdxByte();
        switch (id) {
        case kPlainEntry: matched |= PlainEntry(level, scan); break;
        case kGroupHeader: matched |= GroupHeader(level, scan, skip); break;
        case kGroupMember: matched |= GroupMember(level, scan, skip); break;
        default: FailWithStatus(kExitUnknownEntryId, Tr("%s: 未確認キーID(%02X)\n"), Tr(level.name), id);
        }
    }
    return matched ? 1 : 0;
}

int Scan(const FinalLevel& level, KeywordScan& scan, uint32_t startBlock) {
    TracePrintf(scan.pages.TraceOf(), "\n■最終レベル(%s)インデックス検索\nページ:%08lX  検索キー:%s\n", level.name,
                static_cast<unsigned long>(startBlock), scan.entry.key.c_str());
    uint32_t first = IndexPre(scan.pages, scan.entry, startBlock, DescentForm::kKatakana);
    if (first == 0) {
        return 0;
    }
    uint32_t skip = kConditionSkipBeforeHeader;
    return ScanFinalLevel(scan.pages, first, OffLevelPage::kWhatMatched,
                          [&] { return ScanPage(level, scan, skip) != 0; });
}

}  // namespace

int IndexCon(KeywordScan& scan, uint32_t startBlock) { return Scan(kConditionLevel, scan, startBlock); }

int IndexCom(KeywordScan& scan, uint32_t startBlock) { return Scan(kCompoundLevel, scan, startBlock); }

int IndexConPage(KeywordScan& scan, uint32_t& skip) { return ScanPage(kConditionLevel, scan, skip); }

int IndexComPage(KeywordScan& scan, uint32_t& skip) { return ScanPage(kCompoundLevel, scan, skip); }
