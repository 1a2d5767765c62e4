// allentries: every entry of a book that its indexes point to, as the full-text index takes them:
// each final-level entry of each forward, backward and condition index and of each compound
// item's own indexes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disc/indexcpd.h"
#include "disc/pageent.h"
#include "search/hitlist.h"

class PageReader;

// An index whose final level could not be read to its end: its type code and the stop's message.
struct UnreadIndex {
    uint8_t typeCode;
    std::string message;
};

struct IndexedEntries {
    // One hit for each text position, in the order of the positions, with the heading position
    // where an index gave one.
    std::vector<Hit> entries;
    // The indexes that stopped before their end; the entries read before the stop are kept.
    std::vector<UnreadIndex> unread;
};

// The entries of the book whose pages `pages` reads, by its block entry table and its compound
// search tables.
IndexedEntries AllIndexedEntries(PageReader& pages, const BlockTable& table, const std::vector<CompoundSearch>& compounds);
