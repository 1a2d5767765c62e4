// allentries: an index's final level is read by the search of its kind with a forward match of
// the empty key, which every key begins with: the descent takes the first child at each level,
// and the scan goes on to the level's last page, taking every group's members.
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
                indexes.push_back({entry.typeCode, entry.startBlock, *level});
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

void ReadIndex(PageReader& pages, const IndexToRead& index, HitSet& found) {
    KeyEntry everyKey;
    everyKey.inc = kForwardMatch;
    HitSet none;
    KeywordScan scan{pages, everyKey, found, none};
    switch (index.level) {
    case Level::kAgreement: IndexAgr(scan, index.startBlock, DescentForm::kKatakana); break;
    case Level::kCondition: IndexCon(scan, index.startBlock); break;
    case Level::kCompoundItem: IndexCom(scan, index.startBlock); break;
    }
}

// The hits of every index, one for each text position, in the order of the positions. The set
// kept the first hit of each position, which an exact-match index gave where one did.
std::vector<Hit> ByTextPosition(HitSet& found) {
    found.Settle();
    std::vector<Hit> entries = found.Hits();
    auto before = [](const Hit& a, const Hit& b) { return HitSet::PositionKey(a.text) < HitSet::PositionKey(b.text); };
    if (!std::is_sorted(entries.begin(), entries.end(), before)) {
        std::sort(entries.begin(), entries.end(), before);
    }
    return entries;
}

}  // namespace

IndexedEntries AllIndexedEntries(PageReader& pages, const BlockTable& table, const std::vector<CompoundSearch>& compounds) {
    IndexedEntries result;
    HitSet found;  // every hit as it comes, by its text position
    for (const IndexToRead& index : IndexesOf(table, compounds)) {
        try {
            ReadIndex(pages, index, found);
        } catch (const Stop& stop) {
            result.unread.push_back({index.typeCode, stop.message});
        }
    }
    result.entries = ByTextPosition(found);
    return result;
}
