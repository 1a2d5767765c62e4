// fulltextindex: the database of a book's full-text index: one row for each entry that the
// book's indexes point to, with its text and heading positions and its folded text, and an FTS5
// table of the folded texts' tokens (words and the pairs of Japanese text, textfold), which
// gives the rows that hold every token of the terms; each such row's folded text then decides.
//
//   entry(id INTEGER PRIMARY KEY, text INTEGER, heading INTEGER, folded TEXT)
//       the entries in the order of their text positions; a position as one number (block * 65536
//       + offset); heading NULL where no index gave one
//   term   FTS5, its rowid the entry's id; its tokens only (contentless, no positions)
//   about(name TEXT PRIMARY KEY, value)
//       "format": the format of the database, which a program of another format does not read
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sqlite.h"
#include "search/hitlist.h"

// The format of the databases this program writes and reads.
inline constexpr int kFullTextFormat = 1;

// An index opened for searching. Every failure throws SqliteError.
class FullTextDatabase {
public:
    // Opens the index at `path` read-only; throws when it is no index of this format.
    explicit FullTextDatabase(const std::string& path);

    // Hands to `take`, in the order of their text positions, the entries whose folded text
    // matches every one of the folded `terms`.
    void Find(const std::vector<std::string>& terms, const std::function<void(const Hit&)>& take);

private:
    SqliteDatabase database_;
};

// A new index being written. Every failure throws SqliteError.
class FullTextWriter {
public:
    // Makes the index at `path`, a file that must not be there yet.
    explicit FullTextWriter(const std::string& path);

    // Adds the entry `hit` with its folded text; entries come in the order of their text positions.
    void Add(const Hit& hit, std::string_view folded);

    // Completes the index and closes it.
    void Finish();

private:
    SqliteDatabase database_;
    std::unique_ptr<SqliteStatement> addEntry_;
    std::unique_ptr<SqliteStatement> addTerms_;
    int64_t count_ = 0;
};

// The FTS5 query that gives a superset of the entries that match every one of the folded
// `terms`: each token of a term quoted (a term's last word as a prefix), so that nothing in a
// term reads as the query language; empty when no term has a token (a term of one Japanese
// character, or of punctuation only), which leaves every entry to the folded texts.
std::string TokenQuery(const std::vector<std::string>& terms);
