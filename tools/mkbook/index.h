// index: search indexes as trees of pages (their layout in bookformat.h), with final levels in
// the exact-match layout (plain or grouped), the condition layout or the compound item layout.
//
// The pages of one level lie in consecutive blocks; the top level comes first, at the index's
// start block, and the final level last. An upper entry holds the compare form of the last key
// reachable through its child.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "format/bookformat.h"
#include "keys.h"
#include "text.h"

namespace mkbook {

// Kinds of final-level items, by the id that a grouped page gives them.
enum class ItemKind : uint8_t { kPlain = kPlainEntry, kHeader = kGroupHeader, kMember = kGroupMember };

// How the entries of a final level are written.
enum class EntryLayout {
    kPlain,         // exact-match without id bytes: L, key, text position, heading position
    kExactGrouped,  // exact-match with id bytes; headers: L, member count (2), key
    kCondition,     // id bytes always; headers: L, member count (4), key, 6 bytes; members: text position
    kCompoundItem,  // id bytes always; headers: L, member count (4), key; members: text position, 6 bytes
};

// One entry of a final level.
struct FinalItem {
    ItemKind kind = ItemKind::kPlain;
    std::string key{};         // JIS codes, as written (members of the condition and compound
                               // item layouts write none)
    std::string order{};       // compare form in JIS codes: the upper keys and the page breaks
    uint32_t memberCount = 0;  // headers only; at most 65535 in the exact-match layout
    Position text{};           // plain entries and members
    Position heading{};
    int id = -1;               // an id byte to write instead of the kind's own; -1: the kind's
    bool newPage = false;      // this item begins a page
};

// A key of an entry, for an index built from keys.
struct KeyedEntry {
    std::string normal{};  // NormalKey of the key
    Position text{};
    Position heading{};
};

// The final level of an index of `kind` over the keys: sorted by compare form, then katakana
// form, then given order; with `rawOrder` by the stored JIS codes instead, then given order.
// Grouped: each run of keys with one compare form becomes a header followed by its members;
// otherwise every key is a plain entry. An exact-match header is keyed with the plain-kana form
// of its run, a condition or compound item header with the stored key of its first member.
std::vector<FinalItem> ItemsFromKeys(const std::vector<KeyedEntry>& keys, IndexKind kind, bool grouped,
                                     bool rawOrder = false);

// What a paginated unit weighs, for page breaks.
struct PageUnit {
    size_t size = 0;       // bytes of a final-level entry; the key length of an upper entry
    std::string order{};   // compare form, JIS codes (their order is that of the Shift-JIS forms)
    bool newPage = false;  // a page begins here
    size_t reopen = 0;     // bytes a page that begins here adds in front (a repeated group header)
};

// Splits units into pages of at most `fill` bytes of entries and returns the index of the first
// unit of each page. Final-level units weigh their size; on an upper page every entry weighs the
// page's widest key plus 4, and an upper page holds two entries at least. A page does not end
// with a unit whose compare form is a prefix of the next unit's (equal included), so that the
// descent never stops on a page before the keys it looks for: the break moves earlier. When the
// page offers no such break, it goes to the latest place where the last compare form is a proper
// prefix of the next (the page's upper key then sorts between the two, see BuildIndex), and
// failing that stays at the fill. Without `keepPrefixesApart` every page simply ends at the fill.
std::vector<size_t> PageStarts(const std::vector<PageUnit>& units, size_t fill, bool upper,
                               bool keepPrefixesApart = true);

// Where the levels of an index lie, top level first.
struct LevelLayout {
    uint32_t firstBlock = 0;
    uint32_t blockCount = 0;
};

struct IndexImage {
    std::string bytes{};                // the pages, 2048 bytes each
    std::vector<LevelLayout> levels{};  // top level first; the last one is the final level
};

// How an index is paginated and written.
struct IndexShape {
    EntryLayout layout = EntryLayout::kPlain;
    bool groupFlag = false;        // the group flag (0x10) on the final pages
    size_t fill = kPageBodySize;   // bytes of entries per page at most (1-2044)
    // A group that runs on into the next page is opened there again by a copy of its header, and
    // each header counts the members that follow it on its page; otherwise the items are written
    // as given.
    bool reopenGroups = false;
    // The upper key of a page is its last key as stored, and pages end at the fill whatever their
    // keys (as some other tools write indexes).
    bool storedUpperKeys = false;
};

// The pages of an index whose first block is `startBlock`. The upper entry of a page holds the
// compare form of the page's last item; when the next page's first begins with it (or equals
// it), the upper key is it followed by a full-width space (JIS 2121), which agrees with it and
// sorts before the longer keys. Throws std::invalid_argument for a key of more than 255 bytes and
// for an exact-match header of more than 65535 members.
IndexImage BuildIndex(const std::vector<FinalItem>& items, const IndexShape& shape, uint32_t startBlock);

}  // namespace mkbook
