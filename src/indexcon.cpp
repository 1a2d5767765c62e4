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
#include "indexcon.h"

#include <string>

#include "chkkey.h"
#include "hitlist.h"
#include "indexio.h"
#include "indexpre.h"
#include "print.h"
#include "xlatstr.h"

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

constexpr FinalLevel kConditionLevel{"条件検索", true, true, 0, true};
constexpr FinalLevel kCompoundLevel{"複合検索", false, false, static_cast<int16_t>(kCompoundMemberTailSize), false};

// Members met before any header of the scan are passed over.
constexpr uint32_t kSkipBeforeFirstHeader = UINT32_MAX;

bool PlainEntry(const FinalLevel& level, const KeyEntry& entry) {
    static std::string form;  // kept from call to call so that its capacity is reused
    IdxKey(IdxByte(), form);
    TracePrintf("%s: ????????:0000 '%s'\n", level.name, form.c_str());
    if (!KeyAgrees(form, entry.key, entry.inc)) {
        TracePrintf("%s: ????????:???? '%s'\n", level.name, form.c_str());
        IdxOffset(static_cast<int16_t>(2 * kPositionSize));
        return false;
    }
    uint32_t block = IdxLong();
    uint16_t offset = IdxWord();
    IdxOffset(static_cast<int16_t>(kPositionSize));
    HitAddAnd(block, offset);
    TracePrintf("%s: %08lX:%04X '%s'\n", level.name, static_cast<unsigned long>(block), offset, form.c_str());
    return true;
}

bool GroupHeader(const FinalLevel& level, const KeyEntry& entry, uint32_t& skip) {
    // Kept from call to call so that their capacity is reused.
    static std::string form;
    static std::string plain;
    uint8_t length = IdxByte();
    skip = IdxLong();
    IdxKey(length, form);
    bool matched;
    if (level.headerByPlainKana) {
        SeionKey(form, plain, gSettings.qzgMode);
        matched = KeyAgrees(plain, entry.seion, entry.inc);
    } else {
        matched = KeyAgrees(form, entry.key, entry.inc);
    }
    if (level.headerTail) {
        IdxOffset(static_cast<int16_t>(kConditionHeaderTailSize));
    }
    TracePrintf("%s: 多重エントリ  '%s'\n", level.name, form.c_str());
    if (matched) {
        skip = 0;
    }
    return matched;
}

bool GroupMember(const FinalLevel& level, uint32_t& skip) {
    if (skip > 0) {
        TracePrintf("%s: 多重メンバ    スキップ\n", level.name);
        IdxOffset(static_cast<int16_t>(kPositionSize + level.memberTail));
        --skip;
        return false;
    }
    uint32_t block = IdxLong();
    uint16_t offset = IdxWord();
    if (level.memberTail > 0) {
        IdxOffset(level.memberTail);
    }
    HitAddAnd(block, offset);
    TracePrintf("%s: %08lX:%04X 多重メンバ\n", level.name, static_cast<unsigned long>(block), offset);
    return true;
}

int ScanPage(const FinalLevel& level, const KeyEntry& entry, uint32_t& skip) {
    bool withoutIds = level.plainPagesAllowed && !(PageFlags() & kGroupFlag) && PageReadsAsPlainEntries();
    bool matched = false;
    for (uint16_t i = 0, count = PageEntryCount(); i < count; ++i) {
        uint8_t id = withoutIds ? uint8_t{kPlainEntry} : IdxByte();
        switch (id) {
        case kPlainEntry: matched |= PlainEntry(level, entry); break;
        case kGroupHeader: matched |= GroupHeader(level, entry, skip); break;
        case kGroupMember: matched |= GroupMember(level, skip); break;
        default:
            ErrPrintf("%s: 未確認キーID(%02X)\n", level.name, id);
            ExitProgram(kExitUnknownEntryId);
        }
    }
    return matched ? 1 : 0;
}

int Scan(const FinalLevel& level, const KeyEntry& entry, uint32_t startBlock) {
    uint32_t first = IndexPre(entry, startBlock, DescentForm::kKatakana);
    if (first == 0) {
        return 0;
    }
    uint32_t skip = kSkipBeforeFirstHeader;
    bool anyPageMatched = false;
    for (uint32_t block = first;; ++block) {
        uint8_t flags = IdxPage(block);
        if (!(flags & kFinalLevel)) {
            break;
        }
        if (ScanPage(level, entry, skip)) {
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

}  // namespace

int IndexCon(const KeyEntry& entry, uint32_t startBlock) {
    TracePrintf("\n■最終レベル(条件検索)インデックス検索\nページ:%08lX  検索キー:%s\n",
                static_cast<unsigned long>(startBlock), entry.key.c_str());
    return Scan(kConditionLevel, entry, startBlock);
}

int IndexCom(const KeyEntry& entry, uint32_t startBlock) {
    TracePrintf("\n■最終レベル(複合検索)インデックス検索\nページ:%08lX  検索キー:%s\n",
                static_cast<unsigned long>(startBlock), entry.key.c_str());
    return Scan(kCompoundLevel, entry, startBlock);
}

int IndexConPage(const KeyEntry& entry, uint32_t& skip) { return ScanPage(kConditionLevel, entry, skip); }

int IndexComPage(const KeyEntry& entry, uint32_t& skip) { return ScanPage(kCompoundLevel, entry, skip); }
