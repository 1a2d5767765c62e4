// indexpre: the descent through the upper levels of an index to the final-level page where the
// entries for a search key begin.
#pragma once

#include <cstdint>

#include "chkkey.h"
#include "extern.h"

// The block of the final-level page at which the scan for `entry` begins, starting from the
// index's first block; 0 when the key sorts after every entry of the index.
uint32_t IndexPre(const KeyEntry& entry, uint32_t startBlock);

// Walks the entries of the upper-level page last read. On agreement or a key that sorts before
// an entry, `block` becomes that entry's child.
KeyOrder IndexPrePage(const KeyEntry& entry, uint32_t& block);
