// indexpre: the descent through the upper levels of an index to the final-level page where the
// entries for a search key begin.
#pragma once

#include <cstdint>

#include "chkkey.h"
#include "extern.h"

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
uint32_t IndexPre(const KeyEntry& entry, uint32_t startBlock, DescentForm form);

// Walks the entries of the upper-level page last read. On agreement or a key that sorts before
// an entry, `block` becomes that entry's child.
KeyOrder IndexPrePage(const KeyEntry& entry, uint32_t& block, DescentForm form);
