#include "Db.h"

namespace objects::db {

namespace {
[[noreturn]] void fail(sqlite3* db, std::string_view what) {
    throw DbError(std::string(what) + ": " + sqlite3_errmsg(db));
}
}  // namespace

void exec(sqlite3* db, std::string_view sql) {
    std::string text(sql);
    char* err = nullptr;
    if (sqlite3_exec(db, text.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errmsg(db);
        sqlite3_free(err);
        throw DbError(msg);
    }
}

Stmt::Stmt(sqlite3* db, std::string_view sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK)
        fail(db, "prepare");
}

Stmt::~Stmt() { sqlite3_finalize(stmt_); }

Stmt& Stmt::bind(int index, std::int64_t v) {
    if (sqlite3_bind_int64(stmt_, index, v) != SQLITE_OK) fail(db_, "bind");
    return *this;
}
Stmt& Stmt::bind(int index, double v) {
    if (sqlite3_bind_double(stmt_, index, v) != SQLITE_OK) fail(db_, "bind");
    return *this;
}
Stmt& Stmt::bind(int index, std::string_view v) {
    if (sqlite3_bind_text(stmt_, index, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        fail(db_, "bind");
    return *this;
}
Stmt& Stmt::bindNull(int index) {
    if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) fail(db_, "bind");
    return *this;
}

namespace {
thread_local ChangeCounter* activeCounter = nullptr;
}  // namespace

ChangeCounter::ChangeCounter(sqlite3* db) : db_(db), outer_(activeCounter) { activeCounter = this; }

ChangeCounter::~ChangeCounter() { activeCounter = outer_; }

void ChangeCounter::noteChanges(sqlite3* db, std::int64_t n) {
    if (activeCounter && activeCounter->db_ == db) activeCounter->count_ += n;
}

bool Stmt::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) {
        if (!sqlite3_stmt_readonly(stmt_)) ChangeCounter::noteChanges(db_, sqlite3_changes(db_));
        return false;
    }
    std::string msg = sqlite3_errmsg(db_);
    sqlite3_reset(stmt_);
    throw DbError(msg);
}

void Stmt::run() {
    while (step()) {
    }
    reset();
}

void Stmt::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

bool Stmt::isNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
std::int64_t Stmt::int64(int col) const { return sqlite3_column_int64(stmt_, col); }
double Stmt::real(int col) const { return sqlite3_column_double(stmt_, col); }
std::string Stmt::text(int col) const {
    const unsigned char* t = sqlite3_column_text(stmt_, col);
    return t ? std::string(reinterpret_cast<const char*>(t), sqlite3_column_bytes(stmt_, col)) : std::string();
}

std::optional<std::int64_t> queryInt(sqlite3* db, std::string_view sql, std::int64_t param) {
    Stmt s(db, sql);
    s.bind(1, param);
    if (!s.step() || s.isNull(0)) return std::nullopt;
    return s.int64(0);
}

std::optional<std::int64_t> queryInt(sqlite3* db, std::string_view sql) {
    Stmt s(db, sql);
    if (!s.step() || s.isNull(0)) return std::nullopt;
    return s.int64(0);
}

Savepoint::Savepoint(sqlite3* db, const char* name) : db_(db), name_(name) { exec(db, "SAVEPOINT " + name_); }

Savepoint::~Savepoint() {
    if (!done_) {
        sqlite3_exec(db_, ("ROLLBACK TO " + name_).c_str(), nullptr, nullptr, nullptr);
        sqlite3_exec(db_, ("RELEASE " + name_).c_str(), nullptr, nullptr, nullptr);
    }
}

void Savepoint::commit() {
    exec(db_, "RELEASE " + name_);
    done_ = true;
}

}  // namespace objects::db
