// fulltextindex: the database is written in one transaction without a journal: it is a file of
// its own that its maker renames into place only when it is complete, so a failure leaves
// nothing that a search would open.
#include "search/fulltextindex.h"

#include <set>
#include <unordered_set>

#include "format/bookformat.h"
#include "format/textfold.h"

namespace {

constexpr char kTokenizer[] = "qz";
// A chunk holds up to this many entries, or texts of about this many bytes.
constexpr size_t kChunkEntries = 64;
constexpr size_t kChunkBytes = 32768;
constexpr size_t kEntryRecord = 16;
// A term's tokens that go into the query, and all terms' together: the query need only narrow
// the entries, which their folded texts then decide, so a long term does not make a long query.
constexpr size_t kTokensOfTerm = 8;
constexpr size_t kTokensOfQuery = 32;

// Each distinct token of the text once: a chunk's document counts whether a token stands in it,
// not how often.
void TokenizeFolded(std::string_view text, SqliteTokens& tokens) {
    std::unordered_set<std::string_view> taken;
    ForEachToken(text, [&](const SearchToken& token) {
        if (taken.insert(token.bytes).second) {
            size_t start = static_cast<size_t>(token.bytes.data() - text.data());
            tokens.Add(token.bytes, start, start + token.bytes.size());
        }
    });
}

void PutPosition(unsigned char* bytes, Position at) {
    PutBigEndianLong(bytes, at.block);
    PutBigEndianWord(bytes + 4, at.offset);
}

Position PositionAt(const unsigned char* bytes) { return {BigEndianLong(bytes), BigEndianWord(bytes + 4)}; }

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

FullTextWriter::FullTextWriter(const std::string& path) : database_(path, true) {
    database_.AddTokenizer(kTokenizer, TokenizeFolded);
    database_.Execute(
        "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA locking_mode = EXCLUSIVE;"
        "BEGIN;"
        "CREATE TABLE about(name TEXT PRIMARY KEY, value);"
        "CREATE TABLE chunk(id INTEGER PRIMARY KEY, entries BLOB NOT NULL, folded TEXT NOT NULL);"
        "CREATE VIRTUAL TABLE term USING fts5(folded, content = '', detail = none, tokenize = 'qz');");
    addChunk_ = std::make_unique<SqliteStatement>(
        database_.Prepare("INSERT INTO chunk(id, entries, folded) VALUES (?1, ?2, ?3)"));
    addTerms_ = std::make_unique<SqliteStatement>(database_.Prepare("INSERT INTO term(rowid, folded) VALUES (?1, ?2)"));
}

void FullTextWriter::Add(const Hit& hit, std::string_view folded) {
    folded_.append(folded);
    folded_ += '\n';
    unsigned char record[kEntryRecord] = {};
    PutPosition(record, hit.text);
    if (hit.hasHeading) {
        PutPosition(record + 6, hit.heading);
    }
    PutBigEndianLong(record + 12, static_cast<uint32_t>(folded_.size() - 1));
    entries_.append(reinterpret_cast<const char*>(record), kEntryRecord);
    if (entries_.size() >= kChunkEntries * kEntryRecord || folded_.size() >= kChunkBytes) {
        WriteChunk();
    }
}

void FullTextWriter::WriteChunk() {
    if (entries_.empty()) {
        return;
    }
    ++chunks_;
    addChunk_->Bind(1, chunks_).BindBlob(2, entries_).Bind(3, folded_);
    addChunk_->Step();
    addChunk_->Reset();
    addTerms_->Bind(1, chunks_).Bind(2, folded_);
    addTerms_->Step();
    addTerms_->Reset();
    entries_.clear();
    folded_.clear();
}

void FullTextWriter::Finish() {
    WriteChunk();
    addChunk_.reset();
    addTerms_.reset();
    database_.Execute(("INSERT INTO about(name, value) VALUES ('format', " + std::to_string(kFullTextFormat) +
                       "); INSERT INTO term(term) VALUES ('optimize'); COMMIT;")
                          .c_str());
}
