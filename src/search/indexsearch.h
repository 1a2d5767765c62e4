// indexsearch: the search of one keyword: its index chosen by the kind of search and the class of
// its key, and the search that scans it.
#pragma once

#include <vector>

#include "disc/indexcpd.h"
#include "disc/pageent.h"
#include "engine/extern.h"

class HitSet;
class PageReader;

// What the searches of one book's lookup work with: the book's page reader and tables, the hit
// set of the keyword being searched and that of the keywords before it.
struct BookSearch {
    PageReader& pages;
    const BlockTable& table;
    const std::vector<CompoundSearch>& compounds;
    HitSet& current;
    HitSet& previous;
};

// Searches the keyword `entry` (search kinds 1-3) in the book, adding what it finds to the current
// hit set. Returns 1 when the lookup may go on, 0 when the book's lookup ends here (nothing found).
// Entries of other kinds find nothing and return 1. A backward match turns the entry's key around.
int IndexSearch(BookSearch& search, KeyEntry& entry);
