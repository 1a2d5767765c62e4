// indexcpd: the book's compound search tables: for each compound search its items, and for each
// item its name and the block entries of its own indexes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disc/pageent.h"

struct CompoundItem {
    std::string name;     // Shift-JIS, its control bytes shown as '?'
    EntryTable entries;   // the item's indexes, searched with FindEntry like the book's table
};

struct CompoundSearch {
    std::vector<CompoundItem> items;
};

class DiscFile;
class Reporter;
struct Trace;

// Reads every compound search table of the book file `file` that `table` lists, in the order of
// their block entries (type 0xFF): compound search 1 first, item names in QZG mode when
// `qzgMode` is set. Traces them, and warns about a table the file cuts short; `title` names the
// book.
std::vector<CompoundSearch> LoadCompound(DiscFile& file, const BlockTable& table, const std::string& title,
                                         bool qzgMode, const Trace& trace, Reporter& reporter);

// Reads `count` items of a compound search table from byte `position` of `file` on, into
// `search`; `position` moves past them. False when the file or byte `end` comes before the last
// of them: `search` then holds the items read in full.
bool ReadCompoundItems(DiscFile& file, uint64_t& position, CompoundSearch& search, uint16_t count, uint64_t end,
                       bool qzgMode, const Trace& trace);

// Lists the items of `search`, compound search `number` (from 1), on standard output.
void ListCompoundItems(const CompoundSearch& search, int number, const std::string& title);
