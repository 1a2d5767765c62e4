// indexpre: the descent through the upper levels of an index to the final-level page where the
// entries for a search key begin, and the walk over the final level's pages that every
// final-level search shares.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/extern.h"
#include "format/bookkey.h"
#include "format/chkkey.h"
#include "search/indexio.h"

class HitSet;

// What a final-level search of one keyword works with: the page reader, the keyword, the hit set
// it adds to and the one of the keywords before it, and the texts of the keys it reads (kept for
// the scan so that their capacity is reused: every entry of a page is read).
struct KeywordScan {
    PageReader& pages;
    const KeyEntry& entry;
    HitSet& current;
    HitSet& previous;
    // The keyword's key in the stored keys' form, taken when the scan is made: after a backward
    // match has reversed it.
    BookKey bookKey{entry.key, pages.QzgMode()};
    std::string form = {};   // the key of the entry at hand, in its compare form
    std::string plain = {};  // its plain-kana form
};

// Reads the key of `length` bytes at the cursor and says whether it agrees with the keyword's key
// (the same for a whole-word search, beginning with it otherwise). `form` holds its compare form
// where that had to decide, and always with the trace on.
bool ReadAgreeingKey(KeywordScan& scan, uint8_t length);

// The form in which the upper-level keys are compared with the search key.
enum class DescentForm {
    kPlainKana,  // plain-kana forms with `seion`: a kana keyword of an agreement search on a kana index
    kKatakana,   // katakana forms with `key`: every other search
};

// The form for an agreement search of `entry` on an index of type `indexType`. An index of
// another class than kana is ordered by its own keys, also when a kana keyword falls back to it.
DescentForm AgreementDescentForm(const KeyEntry& entry, uint8_t indexType);

// The block of the final-level page at which the scan for `entry` begins, starting from the
// index's first block; 0 when the key sorts after every entry of the index.
uint32_t IndexPre(PageReader& pages, const KeyEntry& entry, uint32_t startBlock, DescentForm form);

// Walks the entries of the upper-level page last read, `descentKey` being the key of `entry` in
// `form`. On agreement or a key that sorts before an entry, `block` becomes that entry's child.
KeyOrder IndexPrePage(PageReader& pages, const KeyEntry& entry, const DescentKey& descentKey, uint32_t& block,
                      DescentForm form);

// What a final-level scan gives when it steps on to a page that is not of the final level.
enum class OffLevelPage {
    kNothing,      // nothing was found, whatever pages matched before (the exact-match search)
    kWhatMatched,  // what the pages before gave (the condition and compound item searches)
};

// Reads the final-level pages from `first` on and hands each to `scanPage`, which says whether
// some entry of it matched. A first page without a match does not end the scan: an upper-level
// key is the highest key of its child, and when it is a proper prefix of the search key, the
// entries begin on the next page. From the second page on, the first page without a match ends
// it, and so does the last page of the level. Returns 1 when some page matched, else 0.
int ScanFinalLevel(PageReader& pages, uint32_t first, OffLevelPage offLevel, const std::function<bool()>& scanPage);
