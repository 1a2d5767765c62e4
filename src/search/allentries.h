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

// An index some of whose final-level pages could not be read: its type code, how many pages, the
// first of them and the message of its stop.
struct UnreadIndex {
    uint8_t typeCode;
    uint32_t pages;
    uint32_t firstBlock;
    std::string message;
};

struct IndexedEntries {
    // One hit for each text position, in the order of the positions, with the heading position
    // where an index gave one.
    std::vector<Hit> entries;
    // The indexes with pages that could not be read; the entries of their other pages are kept.
    std::vector<UnreadIndex> unread;
};

// The entries of the book whose pages `pages` reads, a book file of `fileSize` bytes, by its block
// entry table and its compound search tables.
IndexedEntries AllIndexedEntries(PageReader& pages, uint64_t fileSize, const BlockTable& table,
                                 const std::vector<CompoundSearch>& compounds);
