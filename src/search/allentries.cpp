// allentries: every page of an index's area that is a final-level page is read, in block order, by
// the page scan of its level with a forward match of the empty key, which every key begins with,
// so that every group's members are taken. Reading the area rather than descending the tree and
// walking on from page to page lets a damaged page cost its own entries only: the pages after it
// are read all the same. A group that goes on over the next page goes on from its members there.
#include "search/allentries.h"

#include <algorithm>
#include <optional>
#include <set>

#include "engine/extern.h"
#include "engine/print.h"
#include "format/bookformat.h"
#include "search/indexagr.h"
#include "search/indexcon.h"
#include "search/indexio.h"

namespace {

// How an index's final level is laid out.
enum class Level { kAgreement, kCondition, kCompoundItem };

struct IndexToRead {
    uint8_t typeCode;
    uint32_t startBlock;
    uint32_t blockCount;
    Level level;
};

bool IsIndexKind(uint8_t typeCode, uint8_t kind) {
    return (typeCode & 0xF0) == kind && (typeCode & 0x0F) < kKeyClassCount;
}

// The level of an index of the book's table or of a compound item's, or none for other areas.
std::optional<Level> LevelOf(uint8_t typeCode) {
    if (IsIndexKind(typeCode, kForwardIndexKind) || IsIndexKind(typeCode, kBackwardIndexKind)) {
        return Level::kAgreement;
    }
    if (IsIndexKind(typeCode, kConditionIndexKind)) {
        return Level::kCondition;
    }
    if (typeCode == kCompoundItemIndexType) {
        return Level::kCompoundItem;
    }
    return std::nullopt;
}

// Each index once, by its first block.
std::vector<IndexToRead> IndexesOf(const BlockTable& table, const std::vector<CompoundSearch>& compounds) {
    std::vector<IndexToRead> indexes;
    std::set<uint32_t> seen;
    auto take = [&](const EntryTable& entries) {
        for (const BlockEntry& entry : entries) {
            std::optional<Level> level = LevelOf(entry.typeCode);
            if (level && seen.insert(entry.startBlock).second) {
                indexes.push_back({entry.typeCode, entry.startBlock, entry.blockCount, *level});
            }
        }
    };
    take(table.entries);
    for (const CompoundSearch& search : compounds) {
        for (const CompoundItem& item : search.items) {
            take(item.entries);
        }
    }
    // The exact-match indexes first: theirs are the hits that carry a heading position.
    std::stable_partition(indexes.begin(), indexes.end(),
                          [](const IndexToRead& index) { return index.level == Level::kAgreement; });
    return indexes;
}

// Reads the final-level page last read into `found`; `skip` carries the members of a group that
// began on an earlier page from page to page.
void ReadPage(KeywordScan& scan, Level level, uint32_t& skip) {
    if (level == Level::kAgreement) {
        auto agreementSkip = static_cast<uint16_t>(std::min<uint32_t>(skip, kAgreementSkipBeforeHeader));
        IndexAgrPage(scan, agreementSkip);
        skip = agreementSkip;
    } else if (level == Level::kCondition) {
        IndexConPage(scan, skip);
    } else {
        IndexComPage(scan, skip);
    }
}

// Notes that `block` of the index cannot be read, for `message`.
void NoteUnread(const IndexToRead& index, uint64_t block, const std::string& message, std::vector<UnreadIndex>& unread) {
    if (unread.empty() || unread.back().typeCode != index.typeCode) {
        unread.push_back({index.typeCode, 0, static_cast<uint32_t>(block), message});
    }
    ++unread.back().pages;
}

// The final-level pages of the index's area, up to the end of the book file; a page that cannot
// be read is noted and passed over. A final-level page that is not the last of its level is
// followed by the next page of its level: a page of another kind after it is one that cannot be
// read.
void ReadIndex(PageReader& pages, uint64_t fileSize, const IndexToRead& index, HitSet& found,
               std::vector<UnreadIndex>& unread) {
    KeyEntry everyKey;
    everyKey.inc = kForwardMatch;
    HitSet none;
    KeywordScan scan{pages, everyKey, found, none};
    uint32_t skip = kConditionSkipBeforeHeader;
    bool levelGoesOn = false;
    uint64_t end = std::min<uint64_t>(uint64_t{index.startBlock} + index.blockCount, fileSize / kBlockSize + 1);
    for (uint64_t block = index.startBlock; block < end; ++block) {
        try {
            uint8_t flags = pages.IdxPage(static_cast<uint32_t>(block));
            if (!(flags & kFinalLevel)) {
                if (levelGoesOn) {
                    NoteUnread(index, block, Tr("最終レベルの続くはずのページが最終レベルのページではありません．\n"), unread);
                }
                levelGoesOn = false;
                continue;
            }
            levelGoesOn = !(flags & kLastBlock);
            ReadPage(scan, index.level, skip);
        } catch (const Stop& stop) {
            NoteUnread(index, block, stop.message, unread);
            skip = kConditionSkipBeforeHeader;
        }
    }
}

// The hits of every index, one for each text position, in the order of the positions. The set
// kept the first hit of each position, which an exact-match index gave where one did.
std::vector<Hit> ByTextPosition(HitSet& found) {
    found.Settle();
    std::vector<Hit> entries(found.Hits().begin(), found.Hits().end());
    auto before = [](const Hit& a, const Hit& b) { return HitSet::PositionKey(a.text) < HitSet::PositionKey(b.text); };
    if (!std::is_sorted(entries.begin(), entries.end(), before)) {
        std::sort(entries.begin(), entries.end(), before);
    }
    return entries;
}

}  // namespace

IndexedEntries AllIndexedEntries(PageReader& pages, uint64_t fileSize, const BlockTable& table,
                                 const std::vector<CompoundSearch>& compounds) {
    IndexedEntries result;
    HitSet found;  // every hit as it comes, by its text position
    for (const IndexToRead& index : IndexesOf(table, compounds)) {
        ReadIndex(pages, fileSize, index, found, result.unread);
    }
    result.entries = ByTextPosition(found);
    return result;
}
