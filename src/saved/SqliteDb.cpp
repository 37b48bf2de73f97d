/*
 * Wraps the SQLite C API in two owners: SqliteDb holds one connection and SqliteStatement holds
 * one prepared statement made from that connection's handle. A statement is prepared, bound,
 * stepped and then reset for the next row, and it must be destroyed before its database. Reads are
 * read-only and carry limits; creation opens read-write. Errors surface as false results plus the
 * connection's message.
 */
#include "saved/SqliteDb.h"

#include <cstdint>
#include <sqlite3.h>

namespace dorvane {

namespace {
// SQLITE_TRANSIENT without its C cast: SQLite copies the bytes before the call returns.
const auto kTransient = reinterpret_cast<sqlite3_destructor_type>(static_cast<std::intptr_t>(-1));
} // namespace

SqliteStatement::SqliteStatement(sqlite3* db, const char* sql) {
    // With no connection or a failed prepare, stmt_ stays null and Ok() reports it; Step then
    // returns false without calling SQLite.
    if (db && sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
}

SqliteStatement::~SqliteStatement() {
    // Finalizing a null statement is a no-op in SQLite, so a failed prepare needs no check here.
    sqlite3_finalize(stmt_);
}

void SqliteStatement::Bind(int n, std::int64_t v) {
    sqlite3_bind_int64(stmt_, n, v);
}

void SqliteStatement::Bind(int n, double v) {
    sqlite3_bind_double(stmt_, n, v);
}

void SqliteStatement::Bind(int n, std::string_view text) {
    sqlite3_bind_text64(stmt_, n, text.data(), text.size(), kTransient, SQLITE_UTF8);
}

void SqliteStatement::BindBlob(int n, std::span<const std::uint8_t> bytes) {
    // An empty span's data() may be null, and a null blob pointer would bind SQL NULL; a
    // zero-length zeroblob stores an empty blob instead.
    if (bytes.empty())
        sqlite3_bind_zeroblob(stmt_, n, 0);
    else
        sqlite3_bind_blob64(stmt_, n, bytes.data(), bytes.size(), kTransient);
}

void SqliteStatement::BindNull(int n) {
    sqlite3_bind_null(stmt_, n);
}

bool SqliteStatement::Step() {
    if (!stmt_) {
        done_ = false;
        return false;
    }
    const int rc = sqlite3_step(stmt_);
    // done_ is true only for SQLITE_DONE, so after Step returns false, Done() separates a clean
    // end from an error.
    done_ = rc == SQLITE_DONE;
    return rc == SQLITE_ROW;
}

bool SqliteStatement::Run() {
    // A statement that yields a row instead of finishing counts as failure here, since only
    // SQLITE_DONE sets done_.
    Step();
    const bool ok = done_;
    Reset();
    return ok;
}

void SqliteStatement::Reset() {
    sqlite3_reset(stmt_);
    // Bindings are cleared as well, so a column left unbound in the next row is NULL rather than
    // the previous row's value.
    sqlite3_clear_bindings(stmt_);
}

int SqliteStatement::Columns() const {
    return sqlite3_column_count(stmt_);
}

bool SqliteStatement::IsNull(int col) const {
    return sqlite3_column_type(stmt_, col) == SQLITE_NULL;
}

std::int64_t SqliteStatement::Int(int col) const {
    return sqlite3_column_int64(stmt_, col);
}

double SqliteStatement::Real(int col) const {
    return sqlite3_column_double(stmt_, col);
}

std::string SqliteStatement::Text(int col) const {
    // The text pointer is fetched before the byte count, so the count describes the UTF-8 form
    // just produced; NULL and empty both give an empty string.
    const auto* p = sqlite3_column_text(stmt_, col);
    const int n = sqlite3_column_bytes(stmt_, col);
    return p && n > 0 ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n))
                      : std::string();
}

std::vector<std::uint8_t> SqliteStatement::Blob(int col) const {
    const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, col));
    const int n = sqlite3_column_bytes(stmt_, col);
    return p && n > 0 ? std::vector<std::uint8_t>(p, p + n) : std::vector<std::uint8_t>();
}

SqliteDb::~SqliteDb() {
    sqlite3_close(db_);
}

bool SqliteDb::OpenReadOnly(const std::string& path) {
    // nofollow-free plain open; the file is input only, never changed.
    const int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open can still allocate a handle; its message is copied before the handle is
        // closed.
        openError_ = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    // A hostile file must not make a query run away with memory or time.
    sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, 64 << 20);
    Exec("PRAGMA trusted_schema=OFF");
    Exec("PRAGMA cell_size_check=ON");
    return true;
}

bool SqliteDb::Create(const std::string& path) {
    const int rc = sqlite3_open_v2(
        path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXRESCODE, nullptr);
    if (rc != SQLITE_OK) {
        openError_ = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    return true;
}

bool SqliteDb::Exec(const char* sql) {
    return db_ && sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The callback finds the std::function through the user-data pointer, which is the caller's
// object, not a copy; a NULL argument yields 0, so such a row is never kept.
bool SqliteDb::AddTextTest(const char* name, const std::function<bool(std::string_view)>& test) {
    const auto call = [](sqlite3_context* ctx, int, sqlite3_value** argv) {
        const auto& fn = *static_cast<const std::function<bool(std::string_view)>*>(sqlite3_user_data(ctx));
        const auto* text = sqlite3_value_text(argv[0]);
        const int bytes = sqlite3_value_bytes(argv[0]);
        sqlite3_result_int(
            ctx, text && fn({reinterpret_cast<const char*>(text), static_cast<std::size_t>(bytes)}));
    };
    // Direct only: no view or trigger a file brings along can call it.
    return db_ &&
           sqlite3_create_function_v2(db_, name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY,
                                      const_cast<std::function<bool(std::string_view)>*>(&test), call,
                                      nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string SqliteDb::Error() const {
    // Once a connection exists its latest message wins; before that, the message saved by a failed
    // open is returned.
    return db_ ? sqlite3_errmsg(db_) : openError_;
}

} // namespace dorvane
