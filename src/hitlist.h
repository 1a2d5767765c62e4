// hitlist: the hit lists that narrow the result keyword by keyword.
#pragma once

#include <cstdint>
#include <vector>

// A text position found by a search.
struct Hit {
    uint32_t block;
    uint16_t offset;
};

// Hits in the order found, never two with the same position.
struct HitList {
    std::vector<Hit> hits;
    // The same hits' positions as a hash table of open addressing, for finding one at once. It
    // stays empty while every hit lies after the one before it: such a list holds no duplicate.
    std::vector<uint64_t> table;
};

extern HitList gCurrentHits;   // hits of the keyword being searched
extern HitList gPreviousHits;  // hits that every earlier keyword of the book run found

// Adds a hit to `list` unless it holds that position already.
void HitAdd(HitList& list, uint32_t block, uint16_t offset);

// Adds a hit to the current list when the previous list is empty (the first keyword) or holds it.
void HitAddAnd(uint32_t block, uint16_t offset);

bool HitFind(const HitList& list, uint32_t block, uint16_t offset);
void HitFree(HitList& list);
