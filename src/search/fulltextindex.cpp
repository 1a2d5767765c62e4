// fulltextindex: the database is written in one transaction without a journal: it is a file of
// its own that its maker renames into place only when it is complete, so a failure leaves
// nothing that a search would open.
#include "search/fulltextindex.h"

#include <algorithm>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <set>
#include <thread>

#include "format/bookformat.h"
#include "format/textfold.h"

namespace {

constexpr char kTokenizer[] = "qz";
// A chunk holds up to this many entries, or texts of about this many bytes.
constexpr size_t kChunkEntries = 256;
constexpr size_t kChunkBytes = 131072;
constexpr size_t kEntryRecord = 16;
// A term's tokens that go into the query, and all terms' together: the query need only narrow
// the entries, which their folded texts then decide, so a long term does not make a long query.
constexpr size_t kTokensOfTerm = 8;
constexpr size_t kTokensOfQuery = 32;

// The distinct tokens of a text, in a table of open addressing that is kept at most half full.
// Each slot holds a token's first eight bytes as a number beside the token, so that most tokens
// (a pair of three-byte characters, a short word) are told apart by one comparison.
class TokenSet {
public:
    // Empties the set, keeping its room.
    void Clear() {
        std::fill(slots_.begin(), slots_.end(), Slot());
        count_ = 0;
    }

    // Whether `token` is new to the set; it is then kept, as a view into the text.
    bool Insert(std::string_view token) {
        if (2 * (count_ + 1) > slots_.size()) {
            Grow();
        }
        uint64_t head = Head(token);
        size_t mask = slots_.size() - 1;
        for (size_t slot = Hash(token, head) & mask;; slot = (slot + 1) & mask) {
            Slot& at = slots_[slot];
            if (at.token.data() == nullptr) {
                at = {head, token};
                ++count_;
                return true;
            }
            if (at.head == head && at.token.size() == token.size() &&
                (token.size() <= sizeof head || at.token == token)) {
                return false;
            }
        }
    }

private:
    struct Slot {
        uint64_t head = 0;
        std::string_view token;
    };

    static uint64_t Head(std::string_view token) {
        uint64_t head = 0;
        memcpy(&head, token.data(), std::min(token.size(), sizeof head));
        return head;
    }

    static size_t Hash(std::string_view token, uint64_t head) {
        uint64_t hash = head ^ token.size();
        for (char c : token.substr(std::min(token.size(), sizeof head))) {
            hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3u;
        }
        hash *= 0x9E3779B97F4A7C15u;
        return static_cast<size_t>(hash ^ hash >> 32);
    }

    void Grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(std::max<size_t>(1024, 2 * old.size()), Slot());
        count_ = 0;
        for (const Slot& slot : old) {
            if (slot.token.data() != nullptr) {
                Insert(slot.token);
            }
        }
    }

    std::vector<Slot> slots_;
    size_t count_ = 0;
};

// The tokens of a chunk's document, which holds each of them once already (PassChunk), and of
// a string of a query.
void TokenizeFolded(std::string_view text, SqliteTokens& tokens) {
    ForEachToken(text, [&](const SearchToken& token) {
        size_t start = static_cast<size_t>(token.bytes.data() - text.data());
        tokens.Add(token.bytes, start, start + token.bytes.size());
    });
}

void PutPosition(unsigned char* bytes, Position at) {
    PutBigEndianLong(bytes, at.block);
    PutBigEndianWord(bytes + 4, at.offset);
}

// Hands to `take` each entry of a chunk whose folded text matches every term.
void FindInChunk(std::string_view entries, std::string_view folded, const std::vector<std::string>& terms,
                 const std::function<void(const Hit&)>& take) {
    const auto* record = reinterpret_cast<const unsigned char*>(entries.data());
    size_t start = 0;
    for (size_t i = 0; i + kEntryRecord <= entries.size(); i += kEntryRecord, record += kEntryRecord) {
        size_t end = BigEndianLong(record + 12);
        if (end < start || end > folded.size()) {
            throw SqliteError{"a chunk of the index is damaged"};
        }
        if (MatchesAllTerms(folded.substr(start, end - start), terms)) {
            Hit hit;
            hit.text = PositionAt(record);
            hit.heading = PositionAt(record + 6);
            hit.hasHeading = hit.heading.block != 0;
            take(hit);
        }
        start = end;
    }
}

std::string Quoted(std::string_view token) {
    std::string quoted = "\"";
    for (char c : token) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

}  // namespace

std::string TokenQuery(const std::vector<std::string>& terms) {
    std::set<std::string> taken;
    std::string query;
    for (const std::string& term : terms) {
        size_t ofTerm = 0;
        ForEachToken(term, [&](const SearchToken& token) {
            std::string quoted = Quoted(token.bytes) + (token.wordAtEnd ? "*" : "");
            if (ofTerm < kTokensOfTerm && taken.size() < kTokensOfQuery && taken.insert(quoted).second) {
                query += (query.empty() ? "" : " ") + quoted;
                ++ofTerm;
            }
        });
    }
    return query;
}

FullTextDatabase::FullTextDatabase(const std::string& path) : database_(path, false) {
    database_.AddTokenizer(kTokenizer, TokenizeFolded);
    SqliteStatement format = database_.Prepare("SELECT value FROM about WHERE name = 'format'");
    if (!format.Step() || format.Integer(0) != kFullTextFormat) {
        throw SqliteError{"not a full-text index of this format"};
    }
}

void FullTextDatabase::Find(const std::vector<std::string>& terms, const std::function<void(const Hit&)>& take) {
    std::string query = TokenQuery(terms);
    SqliteStatement rows = database_.Prepare(
        query.empty() ? "SELECT entries, folded FROM chunk ORDER BY id"
                      : "SELECT chunk.entries, chunk.folded FROM term JOIN chunk ON chunk.id = term.rowid "
                        "WHERE term MATCH ?1 ORDER BY term.rowid");
    if (!query.empty()) {
        rows.Bind(1, query);
    }
    while (rows.Step()) {
        FindInChunk(rows.Blob(0), rows.Text(1), terms, take);
    }
}

// A chunk: its entries' records and folded texts, and its distinct tokens, each followed by a
// blank, which the tokenizer reads back as the same tokens.
struct FullTextWriter::Chunk {
    int64_t id = 0;
    std::string entries;
    std::string folded;
    std::string tokens;
};

// The database and the thread that writes the chunks into it, and the chunks waiting for it.
struct FullTextWriter::Pipeline {
    static constexpr size_t kWaiting = 4;  // chunks made ahead of the writing

    explicit Pipeline(const std::string& path) : database(path, true) {
        database.AddTokenizer(kTokenizer, TokenizeFolded);
        database.Execute(
            "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA locking_mode = EXCLUSIVE;"
            "BEGIN;"
            "CREATE TABLE about(name TEXT PRIMARY KEY, value);"
            "CREATE TABLE chunk(id INTEGER PRIMARY KEY, entries BLOB NOT NULL, folded TEXT NOT NULL);"
            "CREATE VIRTUAL TABLE term USING fts5(folded, content = '', detail = none, tokenize = 'qz');"
            // FTS5 merges its segments while it is written to, each term written again at each
            // level it goes through; an index written once is merged once, when it is complete
            // (Finish), which saves most of that and leaves one segment for each search to read.
            "INSERT INTO term(term, rank) VALUES ('automerge', 0);"
            "INSERT INTO term(term, rank) VALUES ('crisismerge', 64);");
        writer = std::thread([this] { WriteAll(); });
    }

    ~Pipeline() {
        Close();
        if (writer.joinable()) {
            writer.join();
        }
    }

    // Hands `chunk` to the thread; throws what stopped the thread.
    void Pass(std::unique_ptr<Chunk> chunk) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return waiting.size() < kWaiting || failure != nullptr; });
        if (failure != nullptr) {
            std::rethrow_exception(failure);
        }
        waiting.push_back(std::move(chunk));
        changed.notify_all();
    }

    // Lets the thread end once every chunk is written; throws what stopped it.
    void Drain() {
        Close();
        writer.join();
        if (failure != nullptr) {
            std::rethrow_exception(failure);
        }
    }

    void Close() {
        std::lock_guard<std::mutex> lock(mutex);
        closed = true;
        changed.notify_all();
    }

    void WriteAll() {
        try {
            SqliteStatement addChunk = database.Prepare("INSERT INTO chunk(id, entries, folded) VALUES (?1, ?2, ?3)");
            SqliteStatement addTerms = database.Prepare("INSERT INTO term(rowid, folded) VALUES (?1, ?2)");
            while (std::unique_ptr<Chunk> chunk = Next()) {
                addChunk.Bind(1, chunk->id).BindBlob(2, chunk->entries).Bind(3, chunk->folded);
                addChunk.Step();
                addChunk.Reset();
                addTerms.Bind(1, chunk->id).Bind(2, chunk->tokens);
                addTerms.Step();
                addTerms.Reset();
            }
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex);
            failure = std::current_exception();
            changed.notify_all();
        }
    }

    // The next chunk to write; null when the writer is closed and none waits.
    std::unique_ptr<Chunk> Next() {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return !waiting.empty() || closed; });
        if (waiting.empty()) {
            return nullptr;
        }
        std::unique_ptr<Chunk> chunk = std::move(waiting.front());
        waiting.pop_front();
        changed.notify_all();
        return chunk;
    }

    TokenSet distinct;  // the adding thread's, for each chunk's tokens in turn
    SqliteDatabase database;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::unique_ptr<Chunk>> waiting;
    bool closed = false;
    std::exception_ptr failure;
    std::thread writer;
};

FullTextWriter::FullTextWriter(const std::string& path)
    : chunk_(NewChunk(0)), pipeline_(std::make_unique<Pipeline>(path)) {}

FullTextWriter::~FullTextWriter() = default;

void FullTextWriter::Add(const Hit& hit, std::string_view folded) {
    Chunk& chunk = *chunk_;
    chunk.folded.append(folded);
    chunk.folded += '\n';
    unsigned char record[kEntryRecord] = {};
    PutPosition(record, hit.text);
    if (hit.hasHeading) {
        PutPosition(record + 6, hit.heading);
    }
    PutBigEndianLong(record + 12, static_cast<uint32_t>(chunk.folded.size() - 1));
    chunk.entries.append(reinterpret_cast<const char*>(record), kEntryRecord);
    if (chunk.entries.size() >= kChunkEntries * kEntryRecord || chunk.folded.size() >= kChunkBytes) {
        PassChunk();
    }
}

std::unique_ptr<FullTextWriter::Chunk> FullTextWriter::NewChunk(int64_t id) {
    auto chunk = std::make_unique<Chunk>();
    chunk->id = id;
    chunk->entries.reserve(kChunkEntries * kEntryRecord);
    chunk->folded.reserve(2 * kChunkBytes);
    return chunk;
}

void FullTextWriter::PassChunk() {
    if (chunk_->entries.empty()) {
        return;
    }
    int64_t id = chunk_->id + 1;
    TokenSet& taken = pipeline_->distinct;
    taken.Clear();
    ForEachToken(chunk_->folded, [&](const SearchToken& token) {
        if (taken.Insert(token.bytes)) {
            chunk_->tokens.append(token.bytes);
            chunk_->tokens += ' ';
        }
    });
    pipeline_->Pass(std::move(chunk_));
    chunk_ = NewChunk(id);
}

void FullTextWriter::Finish() {
    PassChunk();
    pipeline_->Drain();
    pipeline_->database.Execute(
        ("INSERT INTO about(name, value) VALUES ('format', " + std::to_string(kFullTextFormat) +
         "); INSERT INTO term(term) VALUES ('optimize'); COMMIT;")
            .c_str());
}
