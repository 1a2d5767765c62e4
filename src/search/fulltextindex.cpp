// fulltextindex: the database is written in one transaction without a journal: it is a file of
// its own that its maker renames into place only when it is complete, so a failure leaves
// nothing that a search would open.
#include "search/fulltextindex.h"

#include <set>

#include "format/textfold.h"

namespace {

constexpr char kTokenizer[] = "qz";
// A term's tokens that go into the query, and all terms' together: the query need only narrow
// the entries, which their folded texts then decide, so a long term does not make a long query.
constexpr size_t kTokensOfTerm = 8;
constexpr size_t kTokensOfQuery = 32;

void TokenizeFolded(std::string_view text, SqliteTokens& tokens) {
    ForEachToken(text, [&](const SearchToken& token) {
        size_t start = static_cast<size_t>(token.bytes.data() - text.data());
        tokens.Add(token.bytes, start, start + token.bytes.size());
    });
}

int64_t PositionNumber(Position at) { return static_cast<int64_t>(HitSet::PositionKey(at)); }

Position PositionOf(int64_t number) {
    return {static_cast<uint32_t>(number >> 16), static_cast<uint16_t>(number & 0xFFFF)};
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
        query.empty() ? "SELECT text, heading, folded FROM entry ORDER BY id"
                      : "SELECT entry.text, entry.heading, entry.folded FROM term JOIN entry ON entry.id = term.rowid "
                        "WHERE term MATCH ?1 ORDER BY term.rowid");
    if (!query.empty()) {
        rows.Bind(1, query);
    }
    while (rows.Step()) {
        if (!MatchesAllTerms(rows.Text(2), terms)) {
            continue;
        }
        Hit hit;
        hit.text = PositionOf(rows.Integer(0));
        hit.hasHeading = !rows.IsNull(1);
        if (hit.hasHeading) {
            hit.heading = PositionOf(rows.Integer(1));
        }
        take(hit);
    }
}

FullTextWriter::FullTextWriter(const std::string& path) : database_(path, true) {
    database_.AddTokenizer(kTokenizer, TokenizeFolded);
    database_.Execute(
        "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA locking_mode = EXCLUSIVE;"
        "BEGIN;"
        "CREATE TABLE about(name TEXT PRIMARY KEY, value);"
        "CREATE TABLE entry(id INTEGER PRIMARY KEY, text INTEGER NOT NULL, heading INTEGER, folded TEXT NOT NULL);"
        "CREATE VIRTUAL TABLE term USING fts5(folded, content = '', detail = none, tokenize = 'qz');");
    addEntry_ = std::make_unique<SqliteStatement>(
        database_.Prepare("INSERT INTO entry(id, text, heading, folded) VALUES (?1, ?2, ?3, ?4)"));
    addTerms_ = std::make_unique<SqliteStatement>(database_.Prepare("INSERT INTO term(rowid, folded) VALUES (?1, ?2)"));
}

void FullTextWriter::Add(const Hit& hit, std::string_view folded) {
    ++count_;
    addEntry_->Bind(1, count_).Bind(2, PositionNumber(hit.text)).Bind(4, folded);
    hit.hasHeading ? addEntry_->Bind(3, PositionNumber(hit.heading)) : addEntry_->BindNull(3);
    addEntry_->Step();
    addEntry_->Reset();
    addTerms_->Bind(1, count_).Bind(2, folded);
    addTerms_->Step();
    addTerms_->Reset();
}

void FullTextWriter::Finish() {
    addEntry_.reset();
    addTerms_.reset();
    database_.Execute(("INSERT INTO about(name, value) VALUES ('format', " + std::to_string(kFullTextFormat) +
                       "); INSERT INTO term(term) VALUES ('optimize'); COMMIT;")
                          .c_str());
}
