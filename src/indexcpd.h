// indexcpd: the book's compound search tables: for each compound search its items, and for each
// item its name and the block entries of its own indexes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pageent.h"

struct CompoundItem {
    std::string name;     // Shift-JIS
    EntryTable entries;   // the item's indexes, searched with FindEntry like the book's table
};

struct CompoundSearch {
    std::vector<CompoundItem> items;
};

// The compound searches of the current book run, in the order of their block entries (type 0xFF):
// compound search 1 first.
extern std::vector<CompoundSearch> gCompoundSearches;

// Reads every compound search table of the book, prints the items of the compound search that
// -pc names, and returns the number of compound searches. -pc on a book without any ends the
// program with status 2.
int LoadCompound();

// Reads `count` items of a compound search table from byte `position` of the book file on, into
// `search`; `position` moves past them. False when the book file or byte `end` comes before the
// last of them: `search` then holds the items read in full.
bool ReadCompoundItems(uint64_t& position, CompoundSearch& search, uint16_t count, uint64_t end);

// Lists the items of compound search `index` (from 0) on standard output.
void ListCompoundItems(int index);

void ReleaseCompound();
