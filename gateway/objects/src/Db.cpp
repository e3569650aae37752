/*
 * Turns every tsql::Error from the connection into DbError, keeping its error class and, where a
 * step name is given, prefixing it as in "prepare: …". Stmt owns one prepared statement: bind
 * parameters, step through rows, then read columns converted to the type asked for. When a
 * statement runs to its end, its changed-row count goes to the innermost live ChangeCounter on the
 * thread, and only if that counter watches the same connection. Counters nest through a
 * thread-local pointer that each one restores on destruction, so they must end in reverse order of
 * creation.
 */
#include "Db.h"

namespace objects::db {

namespace {

[[noreturn]] void rethrow(const tsql::Error& e, std::string_view what) {
    throw DbError(e.cls, what.empty() ? std::string(e.what()) : std::string(what) + ": " + e.what());
}

// Integers widen and reals pass through. Strings go through stod, which reads a leading number, so
// "12abc" gives 12. NULL, blobs and unparsable text give 0.
double number(const tsql::Value& v) {
    if (auto p = std::get_if<std::int64_t>(&v)) return static_cast<double>(*p);
    if (auto p = std::get_if<double>(&v)) return *p;
    if (auto p = std::get_if<std::string>(&v)) {
        try {
            return std::stod(*p);
        } catch (const std::exception&) {
        }
    }
    return 0;
}

}  // namespace

void exec(tsql::Connection& db, std::string_view sql) {
    try {
        db.exec(sql);
    } catch (const tsql::Error& e) {
        rethrow(e, "");
    }
}

Stmt::Stmt(tsql::Connection& db, std::string_view sql) : db_(db) {
    try {
        stmt_ = db.prepare(sql);
    } catch (const tsql::Error& e) {
        rethrow(e, "prepare");
    }
}

Stmt::~Stmt() = default;

void Stmt::put(int index, tsql::Value v) {
    try {
        stmt_->bind(index, v);
    } catch (const tsql::Error& e) {
        rethrow(e, "bind");
    }
}

Stmt& Stmt::bind(int index, std::int64_t v) {
    put(index, v);
    return *this;
}
Stmt& Stmt::bind(int index, double v) {
    put(index, v);
    return *this;
}
Stmt& Stmt::bind(int index, std::string_view v) {
    put(index, std::string(v));
    return *this;
}
Stmt& Stmt::bindNull(int index) {
    put(index, std::monostate{});
    return *this;
}

namespace {
thread_local ChangeCounter* activeCounter = nullptr;
}  // namespace

// The new counter shadows the current one and remembers it, so the outer counter sees nothing
// while this one lives.
ChangeCounter::ChangeCounter(tsql::Connection& db) : db_(&db), outer_(activeCounter) { activeCounter = this; }

ChangeCounter::~ChangeCounter() { activeCounter = outer_; }

void ChangeCounter::noteChanges(const tsql::Connection& db, std::int64_t n) {
    // Changes on another connection are dropped, not passed to an outer counter.
    if (activeCounter && activeCounter->db_ == &db) activeCounter->count_ += n;
}

bool Stmt::step() {
    try {
        if (stmt_->step()) return true;
    } catch (const tsql::Error& e) {
        // Resetting before rethrowing leaves the statement reusable. A failed statement notes no
        // change count.
        stmt_->reset();
        rethrow(e, "");
    }
    // Reached only once no more rows come, so each execution is counted once, at its end.
    ChangeCounter::noteChanges(db_, stmt_->changes());
    return false;
}

void Stmt::run() {
    while (step()) {
    }
    reset();
}

void Stmt::reset() { stmt_->reset(); }

// Variant index 0 is std::monostate, the NULL value.
bool Stmt::isNull(int col) const { return stmt_->column(col).index() == 0; }
std::int64_t Stmt::int64(int col) const {
    tsql::Value v = stmt_->column(col);
    if (auto p = std::get_if<std::int64_t>(&v)) return *p;
    // A real is truncated toward zero, so 3.9 gives 3. Text "42" gives 42.
    return static_cast<std::int64_t>(number(v));
}
double Stmt::real(int col) const { return number(stmt_->column(col)); }
std::string Stmt::text(int col) const {
    tsql::Value v = stmt_->column(col);
    switch (v.index()) {
    case 1:
        return std::to_string(std::get<std::int64_t>(v));
    case 2: {
        // As SQLite writes a real as text: 15 significant digits, a ".0" on whole numbers.
        char b[40];
        std::snprintf(b, sizeof b, "%!.15g", std::get<double>(v));
        return b;
    }
    case 3:
        return std::move(std::get<std::string>(v));
    case 4:
        return std::move(std::get<tsql::Blob>(v).bytes);
    default:
        return {};
    }
}

std::optional<std::int64_t> queryInt(tsql::Connection& db, std::string_view sql, std::int64_t param) {
    Stmt s(db, sql);
    s.bind(1, param);
    // Only the first row is read. The statement is destroyed before reaching its end, so nothing
    // is noted to a ChangeCounter.
    if (!s.step() || s.isNull(0)) return std::nullopt;
    return s.int64(0);
}

std::optional<std::int64_t> queryInt(tsql::Connection& db, std::string_view sql) {
    Stmt s(db, sql);
    if (!s.step() || s.isNull(0)) return std::nullopt;
    return s.int64(0);
}

std::int64_t insertedKey(tsql::Connection& db, std::string_view table) {
    auto key = db.lastIdentity(table);
    if (!key) throw DbError(tsql::errclass::Sql, "no key was given to the new row of " + std::string(table));
    return *key;
}

Savepoint::Savepoint(tsql::Connection& db, const char* name) : db_(db), name_(name) { exec(db, "SAVEPOINT " + name_); }

Savepoint::~Savepoint() {
    if (!done_) {
        try {
            // Rolling back keeps the savepoint open, so RELEASE is still needed to drop it. Errors
            // are swallowed because a destructor must not throw.
            db_.exec("ROLLBACK TO " + name_);
            db_.exec("RELEASE " + name_);
        } catch (const std::exception&) {
            // the outer transaction is rolled back by its owner
        }
    }
}

void Savepoint::commit() {
    exec(db_, "RELEASE " + name_);
    done_ = true;
}

}  // namespace objects::db
