// fulltextindex: the database of a book's full-text index. The entries that the book's indexes
// point to are kept in chunks of consecutive entries, each with its entries' positions and folded
// texts; an FTS5 table holds each chunk's tokens (words and the pairs of Japanese text, textfold)
// once. A search asks the FTS5 table for the chunks that hold every token of its terms, and each
// entry's folded text in them then decides. A chunk rather than an entry is a row of the FTS5
// table because most of an entry's tokens stand in its neighbours too: a chunk takes each once,
// which makes the index a fraction of the size and its building several times faster.
//
//   chunk(id INTEGER PRIMARY KEY, entries BLOB, folded TEXT)
//       the chunks in the order of their entries' text positions. `entries` holds for each
//       entry 16 bytes: its text position (block 4, offset 2), its heading position (block 0
//       where no index gave one), and the end of its text in `folded` (4), numbers big-endian;
//       `folded` the entries' folded texts one after the other, each ended by a line feed
//   term   FTS5, its rowid the chunk's id; the chunk's tokens only (contentless, no positions)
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
inline constexpr int kFullTextFormat = 2;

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

// A new index being written. The chunks are made where the entries are added, and written into
// the database by a thread of the writer's own, which takes them as they are made: rendering the
// texts and writing the database go on together. Every failure throws SqliteError.
class FullTextWriter {
public:
    // Makes the index at `path`, a file that must not be there yet.
    explicit FullTextWriter(const std::string& path);
    // Ends the writing thread; an index not finished is left incomplete for its maker to remove.
    ~FullTextWriter();
    FullTextWriter(const FullTextWriter&) = delete;
    FullTextWriter& operator=(const FullTextWriter&) = delete;

    // Adds the entry `hit` with its folded text; entries come in the order of their text positions.
    void Add(const Hit& hit, std::string_view folded);

    // Completes the index and closes it.
    void Finish();

private:
    struct Chunk;
    struct Pipeline;
    static std::unique_ptr<Chunk> NewChunk(int64_t id);
    void PassChunk();

    std::unique_ptr<Chunk> chunk_;  // the chunk under way
    std::unique_ptr<Pipeline> pipeline_;
};

// The FTS5 query that gives a superset of the entries that match every one of the folded
// `terms`: each token of a term quoted (a term's last word as a prefix), so that nothing in a
// term reads as the query language; empty when no term has a token (a term of one Japanese
// character, or of punctuation only), which leaves every entry to the folded texts.
std::string TokenQuery(const std::vector<std::string>& terms);
