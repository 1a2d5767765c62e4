// sqlite: SQLite databases, for the full-text indexes: a connection, its prepared statements with
// bound parameters, and a tokenizer of the program's own for FTS5 tables.
//
// The library is not linked but opened (dlopen, by the SONAME of the library the programs were
// built with) when the first database is, so that a run that searches no full text does not load
// it. It stays loaded for the process.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// A failure of the library or of a database, in the library's words.
struct SqliteError {
    std::string message;
};

// Where a tokenizer hands its tokens: each with the byte range of the text it stands for.
class SqliteTokens {
public:
    virtual ~SqliteTokens() = default;
    virtual void Add(std::string_view token, size_t start, size_t end) = 0;
};

// A tokenizer: hands the tokens of `text`, a column's value or a string of a query, to `tokens`.
using SqliteTokenizer = void (*)(std::string_view text, SqliteTokens& tokens);

class SqliteDatabase;

// A prepared statement. Parameters are numbered from 1, columns from 0; a text or blob bound is
// not copied, and must stay as it is until the statement has been run and reset.
class SqliteStatement {
public:
    ~SqliteStatement();
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    SqliteStatement& operator=(SqliteStatement&&) = delete;

    SqliteStatement& Bind(int parameter, int64_t value);
    SqliteStatement& Bind(int parameter, std::string_view text);
    SqliteStatement& BindBlob(int parameter, std::string_view bytes);

    // Runs the statement to its next row: true when there is one, false when it is done.
    bool Step();
    // Makes it ready to run again, its parameters kept.
    void Reset();

    // A column's value, valid until the next Step or Reset.
    int64_t Integer(int column) const;
    std::string_view Text(int column) const;
    std::string_view Blob(int column) const;

private:
    friend class SqliteDatabase;
    SqliteStatement(SqliteDatabase& database, void* statement) : database_(database), statement_(statement) {}
    void Check(int code) const;

    SqliteDatabase& database_;
    void* statement_;
};

class SqliteDatabase {
public:
    // The database file at `path`, opened read-only, or for writing and made when it is not there.
    // Throws SqliteError when the library cannot be loaded or the file cannot be opened.
    SqliteDatabase(const std::string& path, bool writable);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Runs statements that take no parameters and give no rows.
    void Execute(const char* sql);
    SqliteStatement Prepare(const char* sql);

    // Makes `tokenize` the FTS5 tokenizer `name` of this connection.
    void AddTokenizer(const char* name, SqliteTokenizer tokenize);

    // The library's message for the connection's last failure.
    [[noreturn]] void Fail() const;

private:
    friend class SqliteStatement;
    void* connection_ = nullptr;
};
