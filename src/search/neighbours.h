// neighbours: the keys that stand next to where a keyword would stand in a book's forward index,
// as a paper dictionary opened at that place shows them: the final-level page that the descent
// reaches for the keyword, read whole.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "disc/pageent.h"
#include "engine/extern.h"

class PageReader;

// Up to `each` keys before the place of `entry`'s key (an exact or forward match) on that page
// and up to `each` after it, in index order, in their compare form (Shift-JIS); none when the
// book has no forward index of the key's class, or the key sorts after every entry.
std::vector<std::string> NeighbourKeys(PageReader& pages, const BlockTable& table, const KeyEntry& entry, size_t each);
