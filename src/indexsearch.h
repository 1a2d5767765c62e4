// indexsearch: the search of one KeyList entry: its index chosen by the kind of search and the
// class of its key, and the search that scans it.
#pragma once

#include "extern.h"

// Searches one KeyList entry in the current book, adding what it finds to the current hit list.
// Returns 1 when the run may go on, 0 when the book's run ends here (nothing found, or a dump
// was printed).
int IndexSearch(KeyEntry& entry);
