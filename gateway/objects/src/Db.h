#pragma once
// Thin RAII helpers over the SQLite C API for the server objects. Errors become std::runtime_error
// carrying SQLite's message.
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace objects::db {

struct DbError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Runs one or more statements without parameters.
void exec(sqlite3* db, std::string_view sql);

class Stmt {
public:
    Stmt(sqlite3* db, std::string_view sql);
    ~Stmt();
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    // Binds parameters 1..n in order; chainable.
    Stmt& bind(int index, std::int64_t v);
    Stmt& bind(int index, int v) { return bind(index, static_cast<std::int64_t>(v)); }
    Stmt& bind(int index, double v);
    Stmt& bind(int index, std::string_view v);
    Stmt& bind(int index, const char* v) { return bind(index, std::string_view(v)); }
    Stmt& bindNull(int index);
    template <typename... Ts>
    Stmt& bindAll(const Ts&... vs) {
        int i = 0;
        (bind(++i, vs), ...);
        return *this;
    }

    bool step();  // true while a row is available
    void run();   // steps to completion, then resets for reuse
    void reset();

    bool isNull(int col) const;
    std::int64_t int64(int col) const;
    double real(int col) const;
    std::string text(int col) const;

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// The first column of the first row, or nothing when there is no row or the value is NULL.
std::optional<std::int64_t> queryInt(sqlite3* db, std::string_view sql, std::int64_t param);
std::optional<std::int64_t> queryInt(sqlite3* db, std::string_view sql);

// While one lives, counts the rows that INSERT, UPDATE and DELETE statements run through Stmt on
// its connection change: what SQL Server reports for a procedure's statements with row counting
// on. Rows changed by triggers do not count (SQLite's sqlite3_changes). The innermost counter
// alive on a thread counts.
class ChangeCounter {
public:
    explicit ChangeCounter(sqlite3* db);
    ~ChangeCounter();
    ChangeCounter(const ChangeCounter&) = delete;
    ChangeCounter& operator=(const ChangeCounter&) = delete;

    std::int64_t count() const { return count_; }
    // Called by Stmt when a data-changing statement has run to its end.
    static void noteChanges(sqlite3* db, std::int64_t n);

private:
    sqlite3* db_;
    std::int64_t count_ = 0;
    ChangeCounter* outer_;
};

// Keeps a SAVEPOINT open until commit(); rolls back to it and releases it otherwise.
class Savepoint {
public:
    Savepoint(sqlite3* db, const char* name);
    ~Savepoint();
    void commit();

private:
    sqlite3* db_;
    std::string name_;
    bool done_ = false;
};

}  // namespace objects::db
