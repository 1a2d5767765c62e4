// fulltext: full-text search in a book: the entries whose text holds every term of a search text,
// found on the book's index in the user's cache (fulltextindex), which is built at the book's
// first search or ahead of it, or by reading every entry where no index can be kept.
//
// What is searched is each entry that the book's indexes point to (allentries), its body
// rendered as the plain output writes it with one entry end, each gaiji a blank, and folded
// (textfold). An index is named by what makes the book what it is: its disc (as a real path),
// its directory, its book file's size and block entry table, the QZG mode and the index format,
// so that a changed book gets an index of its own and an unchanged one is found again.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "disc/indexcpd.h"
#include "disc/pageent.h"
#include "engine/extern.h"

class Book;
class FullTextDatabase;
class HitSet;
class Reporter;

// What the full-text search of one book run works with.
struct FullTextBook {
    Book& book;
    const BlockTable& table;
    const std::vector<CompoundSearch>& compounds;
    const Settings& settings;
};

// The folded terms of the search text `sjis` (Shift-JIS, as typed).
std::vector<std::string> FullTextTerms(const std::string& sjis);

// The full-text indexes of a session's books, each opened, or built, at the book's first search.
class FullTextIndexes {
public:
    explicit FullTextIndexes(Reporter& reporter);
    ~FullTextIndexes();
    FullTextIndexes(const FullTextIndexes&) = delete;
    FullTextIndexes& operator=(const FullTextIndexes&) = delete;

    // Adds to `current` each entry of the book whose text holds every term of `entry` (a
    // full-text keyword) and that `previous` holds, as a keyword's search does.
    void Search(const FullTextBook& book, const KeyEntry& entry, HitSet& current, HitSet& previous);

    // Builds the book's index when it has none that is current.
    void Prepare(const FullTextBook& book);

private:
    struct Index;
    Index& IndexOf(const FullTextBook& book);
    // Opens the book's index in `directory`, or builds it there; why it cannot be, else empty.
    std::string OpenOrBuild(const FullTextBook& book, const std::string& directory, Index& index);

    Reporter& reporter_;
    std::map<const Book*, std::unique_ptr<Index>> indexes_;
    bool saidScanning_ = false;  // the index could not be kept: said once for the session
};
