#pragma once
// A thin owner of an SQLite connection and its statements. Every value goes in through a
// bound parameter; SQL text is always a constant of the caller.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace dorvane {

class SqliteStatement {
  public:
    SqliteStatement(sqlite3* db, const char* sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool Ok() const { return stmt_ != nullptr; }
    // Parameters count from 1.
    void Bind(int n, std::int64_t v);
    void Bind(int n, double v);
    void Bind(int n, std::string_view text);
    void BindBlob(int n, std::span<const std::uint8_t> bytes);
    void BindNull(int n);
    // One step: true while a row is there; Done() tells a clean end from an error.
    bool Step();
    bool Done() const { return done_; }
    // Runs an insert or update to its end; false on an error.
    bool Run();
    void Reset();

    int Columns() const;
    bool IsNull(int col) const;
    std::int64_t Int(int col) const;
    double Real(int col) const;
    std::string Text(int col) const;
    std::vector<std::uint8_t> Blob(int col) const;

  private:
    sqlite3_stmt* stmt_ = nullptr;
    bool done_ = false;
};

class SqliteDb {
  public:
    SqliteDb() = default;
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    // Opens an existing file read-only, or creates a new one (never an existing one).
    bool OpenReadOnly(const std::string& path);
    bool Create(const std::string& path);
    // Runs constant SQL without parameters (schema, pragmas, transactions).
    bool Exec(const char* sql);
    // Makes test callable from this connection's own SQL as name(text), true for a row to
    // keep. test must outlive the statements that call it.
    bool AddTextTest(const char* name, const std::function<bool(std::string_view)>& test);
    sqlite3* Handle() const { return db_; }
    // The last error of the connection, in SQLite's words.
    std::string Error() const;

  private:
    sqlite3* db_ = nullptr;
    std::string openError_;
};

} // namespace dorvane
