#pragma once
// Thin helpers over the backend seam (tsql::Connection) for the server objects. Errors become
// DbError carrying the database's message and its error class.
#include "tsql/Backend.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace objects::db {

struct DbError : std::runtime_error {
    std::string cls;  // tsql::errclass: a busy or timed-out database stays one for the gateway
    DbError(std::string cls_, const std::string& message) : std::runtime_error(message), cls(std::move(cls_)) {}
};

// Runs one or more statements without parameters.
void exec(tsql::Connection& db, std::string_view sql);

class Stmt {
public:
    Stmt(tsql::Connection& db, std::string_view sql);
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
    void put(int index, tsql::Value v);

    tsql::Connection& db_;
    std::unique_ptr<tsql::Statement> stmt_;
};

// The first column of the first row, or nothing when there is no row or the value is NULL.
std::optional<std::int64_t> queryInt(tsql::Connection& db, std::string_view sql, std::int64_t param);
std::optional<std::int64_t> queryInt(tsql::Connection& db, std::string_view sql);

// The key the last INSERT into `table` was given; DbError when it made none.
std::int64_t insertedKey(tsql::Connection& db, std::string_view table);

// While one lives, counts the rows that INSERT, UPDATE and DELETE statements run through Stmt on
// its connection change: what SQL Server reports for a procedure's statements with row counting
// on. Rows changed by triggers do not count. The innermost counter alive on a thread counts.
class ChangeCounter {
public:
    explicit ChangeCounter(tsql::Connection& db);
    ~ChangeCounter();
    ChangeCounter(const ChangeCounter&) = delete;
    ChangeCounter& operator=(const ChangeCounter&) = delete;

    std::int64_t count() const { return count_; }
    // Called by Stmt when a data-changing statement has run to its end.
    static void noteChanges(const tsql::Connection& db, std::int64_t n);

private:
    const tsql::Connection* db_;
    std::int64_t count_ = 0;
    ChangeCounter* outer_;
};

// Keeps a SAVEPOINT open until commit(); rolls back to it and releases it otherwise.
class Savepoint {
public:
    Savepoint(tsql::Connection& db, const char* name);
    ~Savepoint();
    void commit();

private:
    tsql::Connection& db_;
    std::string name_;
    bool done_ = false;
};

}  // namespace objects::db
