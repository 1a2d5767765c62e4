// sqlite: the library's functions are looked up once, typed by its header's declarations; every
// failure becomes a SqliteError with the library's message.
#include "platform/sqlite.h"

#include <dlfcn.h>
#include <sqlite3.h>

#include <new>

namespace {

// Entry points of the SQLite library as Library() fills them in. Each pointer takes its type from
// the header through decltype, so the header is needed to build while the functions themselves are
// found at run time. Nothing here may be used before all of the pointers are set.
struct SqliteLibrary {
    decltype(&sqlite3_open_v2) open;
    decltype(&sqlite3_close_v2) close;
    decltype(&sqlite3_errmsg) errorMessage;
    decltype(&sqlite3_exec) execute;
    decltype(&sqlite3_free) release;
    decltype(&sqlite3_prepare_v2) prepare;
    decltype(&sqlite3_finalize) finalize;
    decltype(&sqlite3_step) step;
    decltype(&sqlite3_reset) reset;
    decltype(&sqlite3_bind_int64) bindInteger;
    decltype(&sqlite3_bind_text) bindText;
    decltype(&sqlite3_bind_blob) bindBlob;
    decltype(&sqlite3_bind_pointer) bindPointer;
    decltype(&sqlite3_column_blob) columnBlob;
    decltype(&sqlite3_column_int64) columnInteger;
    decltype(&sqlite3_column_text) columnText;
    decltype(&sqlite3_column_bytes) columnBytes;
};

// The type of `function` is deduced from the field passed in, so a name paired with the wrong
// field compiles and fails only when called.
template <typename Function>
bool Look(void* handle, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(handle, name));
    return function != nullptr;
}

// The library, loaded at the first call and kept for the process; a failure to load it is kept
// as well and thrown at every call.
const SqliteLibrary& Library() {
    // Outlives the first call because the initializer below runs once only, while every later call
    // still needs the reason to throw.
    static std::string failure;
    static const SqliteLibrary* loaded = []() -> const SqliteLibrary* {
        static SqliteLibrary library;
        void* handle = dlopen(QZ_SQLITE_SONAME, RTLD_NOW | RTLD_LOCAL);
        SqliteLibrary& l = library;
        // The handle is tested first, as dlsym with a null handle would search the global scope
        // instead. The chain stops at the first missing name, so a partly filled table is never
        // handed out and dlerror tells of that name.
        if (handle == nullptr || !Look(handle, "sqlite3_open_v2", l.open) ||
            !Look(handle, "sqlite3_close_v2", l.close) || !Look(handle, "sqlite3_errmsg", l.errorMessage) ||
            !Look(handle, "sqlite3_exec", l.execute) || !Look(handle, "sqlite3_free", l.release) ||
            !Look(handle, "sqlite3_prepare_v2", l.prepare) || !Look(handle, "sqlite3_finalize", l.finalize) ||
            !Look(handle, "sqlite3_step", l.step) || !Look(handle, "sqlite3_reset", l.reset) ||
            !Look(handle, "sqlite3_bind_int64", l.bindInteger) || !Look(handle, "sqlite3_bind_text", l.bindText) ||
            !Look(handle, "sqlite3_bind_blob", l.bindBlob) || !Look(handle, "sqlite3_bind_pointer", l.bindPointer) ||
            !Look(handle, "sqlite3_column_blob", l.columnBlob) ||
            !Look(handle, "sqlite3_column_int64", l.columnInteger) ||
            !Look(handle, "sqlite3_column_text", l.columnText) ||
            !Look(handle, "sqlite3_column_bytes", l.columnBytes)) {
            const char* why = dlerror();
            failure = why != nullptr ? why : QZ_SQLITE_SONAME;
            return nullptr;
        }
        return &library;
    }();
    if (loaded == nullptr) {
        throw SqliteError{failure};
    }
    return *loaded;
}

sqlite3* Connection(void* connection) { return static_cast<sqlite3*>(connection); }
sqlite3_stmt* Statement(void* statement) { return static_cast<sqlite3_stmt*>(statement); }

// The tokens of one call of the tokenizer, handed to FTS5 until it refuses one.
class FtsTokens final : public SqliteTokens {
public:
    using Take = int (*)(void*, int, const char*, int, int, int);
    FtsTokens(void* context, Take take) : context_(context), take_(take) {}

    // Once FTS5 has returned anything but SQLITE_OK, later tokens are dropped and that code is
    // kept: after results of SQLITE_OK and then SQLITE_NOMEM, a third Add does nothing and Code()
    // gives SQLITE_NOMEM. The offsets are bytes in the tokenized text, so in "ab cd" the second
    // token has start 3 and end 5.
    void Add(std::string_view token, size_t start, size_t end) override {
        if (code_ == SQLITE_OK) {
            // The 0 means no flags: the token is not colocated with the one before but takes the
            // next position.
            code_ = take_(context_, 0, token.data(), static_cast<int>(token.size()), static_cast<int>(start),
                          static_cast<int>(end));
        }
    }
    int Code() const { return code_; }

private:
    void* context_;
    Take take_;
    int code_ = SQLITE_OK;
};

// The tokenizer's functions as FTS5 calls them; a tokenizer object is the registration's own
// SqliteTokenizer.
int CreateTokenizer(void* registration, const char**, int, Fts5Tokenizer** made) {
    *made = static_cast<Fts5Tokenizer*>(registration);
    return SQLITE_OK;
}

// Nothing to free: the object belongs to the registration and may serve several tables, until
// DestroyRegistration deletes it.
void DeleteTokenizer(Fts5Tokenizer*) {}

// Undoes the cast of CreateTokenizer to reach the callable. FTS5 calls this from C, which an
// exception must not cross, so running out of memory becomes a result code. The unnamed int is
// FTS5's reason for the call, ignored here, so documents and queries are split alike.
int Tokenize(Fts5Tokenizer* tokenizer, void* context, int, const char* text, int size, FtsTokens::Take take) {
    FtsTokens tokens(context, take);
    try {
        (*reinterpret_cast<SqliteTokenizer*>(tokenizer))(std::string_view(text, static_cast<size_t>(size)), tokens);
    } catch (const std::bad_alloc&) {
        return SQLITE_NOMEM;
    }
    return tokens.Code();
}

void DestroyRegistration(void* registration) { delete static_cast<SqliteTokenizer*>(registration); }

}  // namespace

SqliteStatement::~SqliteStatement() {
    // Null after a move. A statement that is not null came from Prepare, so the library is loaded
    // and Library() does not throw here.
    if (statement_ != nullptr) {
        Library().finalize(Statement(statement_));
    }
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : database_(other.database_), statement_(other.statement_) {
    // Leaves one owner, so that the statement is finalized once.
    other.statement_ = nullptr;
}

// Must directly follow the call that gave `code`, because Fail reads the connection's latest
// message, which another call may replace.
void SqliteStatement::Check(int code) const {
    if (code != SQLITE_OK) {
        database_.Fail();
    }
}

// Parameters count from 1, unlike result columns, which count from 0. Returning the statement lets
// calls be chained, as in Bind(1, a).Bind(2, b).
SqliteStatement& SqliteStatement::Bind(int parameter, int64_t value) {
    Check(Library().bindInteger(Statement(statement_), parameter, value));
    return *this;
}

// SQLITE_STATIC makes SQLite keep the pointer without copying, so the caller's text must stay
// unchanged until the parameter is bound anew or the statement is finalized. BindBlob has the same
// rule.
SqliteStatement& SqliteStatement::Bind(int parameter, std::string_view text) {
    Check(Library().bindText(Statement(statement_), parameter, text.data(), static_cast<int>(text.size()),
                             SQLITE_STATIC));
    return *this;
}

SqliteStatement& SqliteStatement::BindBlob(int parameter, std::string_view bytes) {
    Check(Library().bindBlob(Statement(statement_), parameter, bytes.data(), static_cast<int>(bytes.size()),
                             SQLITE_STATIC));
    return *this;
}

// True with a row ready to read, false when the statement has run to its end; anything else
// throws.
bool SqliteStatement::Step() {
    int code = Library().step(Statement(statement_));
    if (code == SQLITE_ROW) {
        return true;
    }
    if (code != SQLITE_DONE) {
        database_.Fail();
    }
    return false;
}

// Makes the statement ready to run again and keeps its bound values. The result is ignored because
// it repeats the failure of the last step, which Step has already thrown.
void SqliteStatement::Reset() { Library().reset(Statement(statement_)); }

int64_t SqliteStatement::Integer(int column) const { return Library().columnInteger(Statement(statement_), column); }

// The view points into SQLite's own memory and ends with the next Step, Reset or finalize. NULL
// comes back as an empty view.
std::string_view SqliteStatement::Text(int column) const {
    const SqliteLibrary& library = Library();
    const unsigned char* text = library.columnText(Statement(statement_), column);
    // Asked after the text, since fetching that may convert the value to UTF-8 and so change its
    // size.
    int size = library.columnBytes(Statement(statement_), column);
    return text == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char*>(text), static_cast<size_t>(size));
}

std::string_view SqliteStatement::Blob(int column) const {
    const SqliteLibrary& library = Library();
    // Null for a blob of no bytes as well as for NULL, so both give an empty view.
    const void* bytes = library.columnBlob(Statement(statement_), column);
    int size = library.columnBytes(Statement(statement_), column);
    return bytes == nullptr ? std::string_view() : std::string_view(static_cast<const char*>(bytes), static_cast<size_t>(size));
}

SqliteDatabase::SqliteDatabase(const std::string& path, bool writable) {
    const SqliteLibrary& library = Library();
    int flags = writable ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
    sqlite3* connection = nullptr;
    // NOMUTEX leaves out the connection's own lock, so two threads must not use one connection at
    // the same time.
    int code = library.open(path.c_str(), &connection, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    connection_ = connection;
    if (code != SQLITE_OK) {
        // A failed open usually still gives a connection, which holds the message; it is null only
        // when memory ran out. The message is taken before the close that frees it, and the close
        // is needed here because the destructor does not run when a constructor throws.
        SqliteError error{connection != nullptr ? library.errorMessage(connection) : "out of memory"};
        library.close(connection);
        connection_ = nullptr;
        throw error;
    }
}

SqliteDatabase::~SqliteDatabase() {
    if (connection_ != nullptr) {
        Library().close(Connection(connection_));
    }
}

void SqliteDatabase::Fail() const { throw SqliteError{Library().errorMessage(Connection(connection_))}; }

void SqliteDatabase::Execute(const char* sql) {
    const SqliteLibrary& library = Library();
    char* message = nullptr;
    if (library.execute(Connection(connection_), sql, nullptr, nullptr, &message) != SQLITE_OK) {
        SqliteError error{message != nullptr ? message : library.errorMessage(Connection(connection_))};
        // The message was allocated by SQLite and must go back through its own free, which accepts
        // null.
        library.release(message);
        throw error;
    }
}

SqliteStatement SqliteDatabase::Prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    // The -1 reads `sql` up to its NUL. With no tail asked for, only the first statement of the
    // text is compiled and the rest is passed over.
    if (Library().prepare(Connection(connection_), sql, -1, &statement, nullptr) != SQLITE_OK) {
        Fail();
    }
    return SqliteStatement(*this, statement);
}

// The FTS5 interface is obtained by a query: the address of `api` is bound as a pointer, and
// running fts5(?1) stores the interface there, so the row itself is not read.
void SqliteDatabase::AddTokenizer(const char* name, SqliteTokenizer tokenize) {
    fts5_api* api = nullptr;
    {
        SqliteStatement query = Prepare("SELECT fts5(?1)");
        // SQLite hands the pointer over only if the type name matches the one that fts5() asks
        // for.
        if (Library().bindPointer(Statement(query.statement_), 1, &api, "fts5_api_ptr", nullptr) != SQLITE_OK) {
            Fail();
        }
        query.Step();
    }
    if (api == nullptr || api->iVersion < 2) {
        throw SqliteError{"FTS5 is not available"};
    }
    static fts5_tokenizer functions{CreateTokenizer, DeleteTokenizer, Tokenize};
    // On success FTS5 owns this copy and frees it through DestroyRegistration; when registering
    // fails it is still ours to delete.
    auto* registration = new SqliteTokenizer(tokenize);
    if (api->xCreateTokenizer(api, name, registration, &functions, DestroyRegistration) != SQLITE_OK) {
        delete registration;
        Fail();
    }
}
