// neighbours: the entries of the page are its plain entries and group members (a group header
// holds the plain-kana form that its members share, which is no key of its own); each key once.
#include "search/neighbours.h"

#include <algorithm>

#include "format/bookformat.h"
#include "format/chkkey.h"
#include "search/indexio.h"
#include "search/indexpre.h"

namespace {

constexpr int16_t kPositions = 2 * kPositionSize;  // the text position and the heading position

// The keys of the final-level page last read, in their order.
std::vector<std::string> KeysOfPage(PageReader& pages) {
    std::vector<std::string> keys;
    bool grouped = pages.PageFlags() & kGroupFlag;
    for (uint16_t i = 0, count = pages.PageEntryCount(); i < count; ++i) {
        uint8_t id = grouped ? pages.IdxByte() : uint8_t{kPlainEntry};
        uint8_t length = pages.IdxByte();
        if (id == kGroupHeader) {
            pages.IdxOffset(static_cast<int16_t>(2 + length));
            continue;
        }
        if (id != kPlainEntry && id != kGroupMember) {
            break;  // an entry the page cannot be read past
        }
        std::string key;
        pages.IdxKey(length, key);
        pages.IdxOffset(kPositions);
        if (keys.empty() || keys.back() != key) {
            keys.push_back(key);
        }
    }
    return keys;
}

}  // namespace

std::vector<std::string> NeighbourKeys(PageReader& pages, const BlockTable& table, const KeyEntry& entry, size_t each) {
    const BlockEntry* index = ChooseIndex(table.entries, IndexType(kForwardIndexKind, entry.lng), 0, pages.TraceOf());
    if (index == nullptr || entry.inc == kBackwardMatch) {
        return {};
    }
    uint32_t block = IndexPre(pages, entry, index->startBlock, AgreementDescentForm(entry, index->typeCode));
    if (block == 0 || !(pages.IdxPage(block) & kFinalLevel)) {
        return {};
    }
    std::vector<std::string> keys = KeysOfPage(pages);
    // The place of the keyword: before the first key that it sorts before or begins.
    auto place = std::find_if(keys.begin(), keys.end(), [&](const std::string& key) {
        KeyOrder order = ChkKey(key, entry.key);
        return order == kKeyBeforeEntry || (order == kKeysAgree && entry.key.size() <= key.size());
    });
    size_t at = static_cast<size_t>(place - keys.begin());
    size_t from = at > each ? at - each : 0;
    size_t to = std::min(keys.size(), at + each);
    return std::vector<std::string>(keys.begin() + static_cast<std::ptrdiff_t>(from),
                                    keys.begin() + static_cast<std::ptrdiff_t>(to));
}
