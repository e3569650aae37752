// The embedded SQLite file behind the backend seam.
#include "tsql/SqliteBackend.h"

#include "SqlFunctions.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <thread>

namespace tsql {

namespace {

using Clock = std::chrono::steady_clock;

// Maps the column's storage class to the matching Value alternative; NULL becomes monostate.
Value columnValue(sqlite3_stmt* st, int c) {
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_INTEGER:
        return std::int64_t(sqlite3_column_int64(st, c));
    case SQLITE_FLOAT:
        return sqlite3_column_double(st, c);
    case SQLITE_TEXT:
        // The length comes from sqlite3_column_bytes after the text call, so embedded zero bytes
        // are kept.
        return std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                           static_cast<std::size_t>(sqlite3_column_bytes(st, c)));
    case SQLITE_BLOB: {
        // A zero-length blob may give a null pointer; the empty literal gives the string
        // constructor a valid address to read zero bytes from.
        const void* p = sqlite3_column_blob(st, c);
        return Blob{
            std::string(p ? static_cast<const char*>(p) : "", static_cast<std::size_t>(sqlite3_column_bytes(st, c)))};
    }
    default:
        return std::monostate{};
    }
}

// Returns SQLite's result code for the caller to check. SQLITE_TRANSIENT makes SQLite copy text
// and blob bytes, so v may go away right after binding; the final branch handles Blob.
int bindValue(sqlite3_stmt* st, int i, const Value& v) {
    return std::visit(
        [&](auto&& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return sqlite3_bind_null(st, i);
            else if constexpr (std::is_same_v<T, std::int64_t>)
                return sqlite3_bind_int64(st, i, x);
            else if constexpr (std::is_same_v<T, double>)
                return sqlite3_bind_double(st, i, x);
            else if constexpr (std::is_same_v<T, std::string>)
                return sqlite3_bind_text(st, i, x.data(), static_cast<int>(x.size()), SQLITE_TRANSIENT);
            else
                return sqlite3_bind_blob(st, i, x.bytes.data(), static_cast<int>(x.bytes.size()), SQLITE_TRANSIENT);
        },
        v);
}

// Owns a prepared statement and finalizes it on destruction. It keeps a reference to its
// connection for error classification and change counts, so the connection must outlive it.
class SqliteStatement : public Statement {
public:
    SqliteStatement(const SqliteConnection& conn, sqlite3_stmt* st) : conn_(conn), st_(st) {}
    ~SqliteStatement() override { sqlite3_finalize(st_); }

    int parameterCount() const override { return sqlite3_bind_parameter_count(st_); }
    std::string parameterName(int index) const override {
        const char* n = sqlite3_bind_parameter_name(st_, index);
        return n ? n : "";
    }
    void bind(int index, const Value& v) override {
        int rc = bindValue(st_, index, v);
        // fail always throws, so a failed bind never returns normally.
        if (rc != SQLITE_OK) conn_.fail(rc);
    }
    bool step() override {
        int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        // fail always throws, so every other result code leaves this function by exception.
        conn_.fail(rc);
    }
    // Rewinds the statement for another run; sqlite3_reset keeps the bound values.
    void reset() override { sqlite3_reset(st_); }
    int columnCount() const override { return sqlite3_column_count(st_); }
    std::string columnName(int c) const override {
        const char* n = sqlite3_column_name(st_, c);
        return n ? n : "";
    }
    std::string columnDeclType(int c) const override {
        const char* d = sqlite3_column_decltype(st_, c);
        return d ? d : "";
    }
    Value column(int c) const override { return columnValue(st_, c); }
    // sqlite3_changes64 counts the connection's last write, so a read-only statement reports 0
    // instead of a stale count left by an earlier statement.
    std::int64_t changes() const override { return sqlite3_stmt_readonly(st_) ? 0 : sqlite3_changes64(conn_.handle()); }

private:
    const SqliteConnection& conn_;
    sqlite3_stmt* st_;
};

}  // namespace

// open calls this before running any installer, so installers can already use the T-SQL functions.
void prepareSqliteConnection(sqlite3* db) { detail::registerSqlFunctions(db); }

sqlite3* openSqliteFile(const std::filesystem::path& file, bool create) {
    sqlite3* db = nullptr;
    // NOMUTEX means SQLite adds no locking around the handle, so each connection must be used by
    // one thread at a time.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        // A failed open may still return a handle that carries the message; it is closed
        // regardless, and a null handle means allocation failed.
        std::string m = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + file.string() + ": " + m);
    }
    // Only primary result codes are reported; fail also masks codes to their low byte.
    sqlite3_extended_result_codes(db, 0);
    // Defensive mode keeps statements from corrupting the file directly, for example by writing
    // the schema table.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    // WAL lets readers proceed while a writer commits; foreign key enforcement is off by default
    // and set per connection, so every opened handle turns it on.
    char* err = nullptr;
    // FULL: a request answered 200 survives a power cut too, not only a crash of this process.
    if (sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;", nullptr, nullptr,
                     &err) != SQLITE_OK) {
        std::string m = err ? err : "?";
        sqlite3_free(err);
        sqlite3_close(db);
        throw std::runtime_error("cannot set up " + file.string() + ": " + m);
    }
    return db;
}

// ---- connection ----------------------------------------------------------------------------------

SqliteConnection::SqliteConnection(sqlite3* db, bool own) : db_(db), own_(own) {}

SqliteConnection::~SqliteConnection() {
    if (own_) {
        // close_v2 defers the actual close until every statement on the handle is finalized.
        sqlite3_close_v2(db_);
    } else {
        // The handle outlives this object: take back what points at it.
        if (progressInstalled_) sqlite3_progress_handler(db_, 0, nullptr, nullptr);
    }
}

std::unique_ptr<SqliteConnection> SqliteConnection::open(const std::filesystem::path& file,
                                                         const SqliteSettings& settings,
                                                         const std::vector<ConnectionInstaller>& installers) {
    // create is false, so a missing database file is an error instead of a new, empty file.
    auto c = std::make_unique<SqliteConnection>(openSqliteFile(file, false), true);
    sqlite3* db = c->db_;
    // Set before the busy handler is installed, because onBusy reads it.
    c->busyTimeout_ = settings.busyTimeout;
    prepareSqliteConnection(db);
    // Installers run before the authorizer is set, so their statements are not held to its rules.
    for (const auto& install : installers) install(db);
    sqlite3_busy_handler(db, &SqliteConnection::onBusy, c.get());
    // onProgress runs every 10000 virtual machine steps; while no deadline is armed it always
    // returns 0.
    sqlite3_progress_handler(db, 10000, &SqliteConnection::onProgress, c.get());
    c->progressInstalled_ = true;
    sqlite3_set_authorizer(db, &SqliteConnection::authorize, c.get());
    // A single text or blob built by a query (zeroblob, replace, group_concat) fails at once
    // instead of being made in memory; the progress handler cannot interrupt such a step.
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH,
                  static_cast<int>(std::min<std::size_t>(settings.maxValueBytes, std::numeric_limits<int>::max())));
    return c;
}

void SqliteConnection::fail(int rc) const {
    // The checks run in order: our own timeout wins over busy, and busy wins over too-big.
    // Example: a statement cut short by onProgress ends with SQLITE_INTERRUPT and timedOut_ set,
    // so it is reported as Timeout.
    int ec = rc & 0xff;
    std::string message = sqlite3_errmsg(db_);
    const char* cls = timedOut_ || ec == SQLITE_INTERRUPT ? errclass::Timeout
                      : busyGaveUp_ || ec == SQLITE_BUSY || ec == SQLITE_LOCKED || message == "database is locked"
                          ? errclass::Busy
                      : ec == SQLITE_TOOBIG ? errclass::ResultTooLarge
                                            : errclass::Sql;
    throw Error(cls, message);
}

std::unique_ptr<Statement> SqliteConnection::prepare(std::string_view sql) {
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &st, &tail);
    if (rc != SQLITE_OK) {
        // The partial statement is finalized before fail throws, so nothing is leaked.
        sqlite3_finalize(st);
        fail(rc);
    }
    // Text that holds only whitespace or comments prepares to no statement at all.
    if (!st) throw Error(errclass::Sql, "empty statement");
    // Wrapped before the tail check, so the statement is finalized if that check throws.
    auto out = std::make_unique<SqliteStatement>(*this, st);
    // One text is one statement; anything SQLite would leave over was not split by the caller.
    const char* end = sql.data() + sql.size();
    while (tail && tail < end && (*tail == ' ' || *tail == '\n' || *tail == '\t' || *tail == '\r')) ++tail;
    if (tail && tail < end)
        throw Error(errclass::Sql,
                    "unexpected text after a statement: " + std::string(tail, std::min<std::size_t>(40, end - tail)));
    return out;
}

void SqliteConnection::exec(std::string_view sql) {
    // Copied because sqlite3_exec needs a zero-terminated text; it may run several statements.
    std::string text(sql);
    char* err = nullptr;
    int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        // The message from sqlite3_exec is freed; fail reads it again through sqlite3_errmsg.
        sqlite3_free(err);
        fail(rc);
    }
}

void SqliteConnection::ownExec(const char* sql) {
    // authorize lets transaction statements through only while this flag is set, so client text
    // cannot BEGIN, COMMIT or ROLLBACK.
    ownStatement_ = true;
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    ownStatement_ = false;
    if (rc != SQLITE_OK) fail(rc);
}

void SqliteConnection::begin(bool write) {
    // Clears the outcome flags of the previous transaction so that fail does not report a stale
    // timeout or busy.
    timedOut_ = false;
    busyGaveUp_ = false;
    // BEGIN IMMEDIATE takes the write lock at once, so lock waits happen here through onBusy
    // instead of at the first write.
    ownExec(write ? "BEGIN IMMEDIATE" : "BEGIN");
}

void SqliteConnection::commit() { ownExec("COMMIT"); }

void SqliteConnection::rollback() {
    // In autocommit mode no transaction is open, so there is nothing to roll back; the ROLLBACK
    // result itself is not checked.
    if (sqlite3_get_autocommit(db_)) return;
    ownStatement_ = true;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    ownStatement_ = false;
}

bool SqliteConnection::inTransaction() const { return !sqlite3_get_autocommit(db_); }

std::int64_t SqliteConnection::totalChanges() const { return sqlite3_total_changes64(db_); }

void SqliteConnection::setDeadline(Clock::time_point deadline) {
    deadline_ = deadline;
    // time_point::max() means no deadline. The handler is installed here only when open has not
    // already installed it, as for a connection built directly around a handle.
    deadlineArmed_ = deadline != Clock::time_point::max();
    if (deadlineArmed_ && !progressInstalled_) {
        sqlite3_progress_handler(db_, 10000, &SqliteConnection::onProgress, this);
        progressInstalled_ = true;
    }
}

std::optional<std::int64_t> SqliteConnection::lastIdentity(std::string_view) {
    // SQLite returns 0 when this connection has not yet inserted into a rowid table; that becomes
    // nullopt. The name argument is not used.
    std::int64_t id = sqlite3_last_insert_rowid(db_);
    if (id == 0) return std::nullopt;
    return id;
}

namespace {

// Finalizes on scope exit, including when stepping stops early; finalizing a null statement does
// nothing.
struct Stmt3 {
    sqlite3_stmt* st = nullptr;
    ~Stmt3() { sqlite3_finalize(st); }
};

std::string textAt(sqlite3_stmt* st, int c) {
    // A NULL column reads as an empty text.
    const unsigned char* t = sqlite3_column_text(st, c);
    return t ? reinterpret_cast<const char*>(t) : "";
}

}  // namespace

Catalog SqliteConnection::catalog(std::int64_t knownVersion) {
    Catalog out;
    {
        // A fingerprint of sqlite_master: it changes with every CREATE, DROP and ALTER.
        Stmt3 s;
        // Combines schema_version, the object count and the total length of the schema texts; if
        // the query fails, version keeps its default.
        const char* q =
            "select (select schema_version from pragma_schema_version) * 1000003 + count(*) * 7919 + total(length(sql)) "
            "from sqlite_master";
        if (sqlite3_prepare_v2(db_, q, -1, &s.st, nullptr) == SQLITE_OK && sqlite3_step(s.st) == SQLITE_ROW)
            out.version = sqlite3_column_int64(s.st, 0);
    }
    // With an unchanged fingerprint only the version is returned and the lists are empty, so the
    // caller keeps what it read before.
    if (out.version == knownVersion) return out;
    {
        Stmt3 s;
        // One row per column of every user table and view: object name, column name, declared
        // type.
        const char* q =
            "select m.name, p.name, p.type from sqlite_master m, pragma_table_info(m.name) p "
            "where m.type in ('table','view') and m.name not like 'sqlite_%'";
        if (sqlite3_prepare_v2(db_, q, -1, &s.st, nullptr) == SQLITE_OK)
            while (sqlite3_step(s.st) == SQLITE_ROW)
                out.columns.push_back({textAt(s.st, 0), textAt(s.st, 1), textAt(s.st, 2)});
    }
    {
        // SQLite declares no type for a view's computed columns; the translator reads them from the text.
        Stmt3 s;
        if (sqlite3_prepare_v2(db_, "select sql from sqlite_master where type = 'view' and sql is not null", -1, &s.st,
                               nullptr) == SQLITE_OK)
            while (sqlite3_step(s.st) == SQLITE_ROW) out.viewTexts.push_back(textAt(s.st, 0));
    }
    {
        Stmt3 s;
        // Tables whose primary key is a single column declared INTEGER; in SQLite that column is
        // the rowid, so last_insert_rowid returns its value.
        const char* q =
            "select m.name from sqlite_master m, pragma_table_info(m.name) p where m.type = 'table' and p.pk > 0 "
            "group by m.name having count(*) = 1 and max(lower(p.type)) = 'integer'";
        if (sqlite3_prepare_v2(db_, q, -1, &s.st, nullptr) == SQLITE_OK)
            while (sqlite3_step(s.st) == SQLITE_ROW) out.identityTables.push_back(textAt(s.st, 0));
    }
    return out;
}

bool SqliteConnection::sortsWithoutIndex(const std::string& sql) {
    Stmt3 s;
    const std::string q = "EXPLAIN QUERY PLAN " + sql;
    // A statement that fails to prepare counts as one that sorts.
    if (sqlite3_prepare_v2(db_, q.c_str(), -1, &s.st, nullptr) != SQLITE_OK) return true;
    while (sqlite3_step(s.st) == SQLITE_ROW) {
        // EXPLAIN QUERY PLAN rows are id, parent, notused and detail: column 3 holds the text, and
        // column 1 is the parent id, which is 0 for top-level steps.
        const char* detail = reinterpret_cast<const char*>(sqlite3_column_text(s.st, 3));
        // Also a sort of the terms an index leaves (RIGHT PART, LAST TERMS): it reads whole groups.
        const std::string_view d = detail ? detail : "";
        if (sqlite3_column_int(s.st, 1) == 0 && d.substr(0, 19) == "USE TEMP B-TREE FOR" &&
            d.find("ORDER BY") != std::string_view::npos)
            return true;
    }
    return false;
}

int SqliteConnection::onProgress(void* p) {
    auto* c = static_cast<SqliteConnection*>(p);
    // Returning nonzero makes SQLite stop the statement with SQLITE_INTERRUPT; timedOut_ lets fail
    // tell this from other interrupts.
    if (c->deadlineArmed_ && Clock::now() > c->deadline_) {
        c->timedOut_ = true;
        return 1;
    }
    return 0;
}

int SqliteConnection::onBusy(void* p, int count) {
    auto* c = static_cast<SqliteConnection*>(p);
    auto now = Clock::now();
    // SQLite passes count 0 on the first call of a lock wait, which starts the clock for that
    // wait.
    if (count == 0) c->busySince_ = now;
    if (now - c->busySince_ >= c->busyTimeout_) {
        c->busyGaveUp_ = true;
        return 0;
    }
    // Sleeps grow by 1 ms per retry (1, 2, ... ms) up to 20 ms; once busyTimeout_ has passed,
    // returning 0 makes the statement fail with SQLITE_BUSY, and busyGaveUp_ marks it Busy.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(count + 1, 20)));
    return 1;
}

namespace {

// sqlite_sequence, sqlite_stat1, ...; not the schema table, which SQLite itself reports as
// written by CREATE and DROP (defensive mode keeps statements from writing it directly).
bool internalTable(const char* name) {
    // Case-insensitive prefix match; a null name is never internal.
    if (!name || sqlite3_strnicmp(name, "sqlite_", 7) != 0) return false;
    for (const char* schema : {"sqlite_master", "sqlite_schema", "sqlite_temp_master", "sqlite_temp_schema"})
        if (sqlite3_stricmp(name, schema) == 0) return false;
    return true;
}

}  // namespace

// The text a client sends must not end or replace the gateway's transaction, attach other files
// or change connection settings; reading pragmas stays allowed for the query tools. Connections
// are pooled, so no request may leave anything on one: temporary tables, views, triggers and
// indexes would outlive it and shadow the real objects for later requests of any client.
// SQLite's own tables (sqlite_sequence behind IDENT_CURRENT) are not the client's to change.
int SqliteConnection::authorize(void* p, int action, const char* a1, const char* a2, const char* dbName, const char*) {
    // SQLite calls this while each statement is prepared, and a denial makes the prepare fail. For
    // CREATE actions, dbName is the schema the object goes into.
    switch (action) {
    case SQLITE_CREATE_TABLE:  // `create table temp.x` is not reported as a temporary table
    case SQLITE_CREATE_VIEW:
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TRIGGER:
        return dbName && sqlite3_stricmp(dbName, "temp") == 0 ? SQLITE_DENY : SQLITE_OK;
    case SQLITE_TRANSACTION:
        // The flag is set only by ownExec and rollback.
        return static_cast<SqliteConnection*>(p)->ownStatement_ ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_CREATE_TEMP_INDEX:
        return SQLITE_DENY;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        return internalTable(a1) ? SQLITE_DENY : SQLITE_OK;
    case SQLITE_PRAGMA: {
        if (!a2) return SQLITE_OK;
        static const char* const introspection[] = {"table_info", "table_xinfo", "index_list",
                                                    "index_info", "index_xinfo", "foreign_key_list"};
        for (const char* k : introspection)
            if (a1 && sqlite3_stricmp(a1, k) == 0) return SQLITE_OK;
        return SQLITE_DENY;
    }
    default:
        return SQLITE_OK;
    }
}

// ---- backend -------------------------------------------------------------------------------------

SqliteBackend::SqliteBackend(std::filesystem::path file, SqliteSettings settings,
                             std::vector<ConnectionInstaller> installers)
    : file_(std::move(file)), settings_(settings), installers_(std::move(installers)) {}

// Each call opens a new connection to the same file with the stored settings and installers.
std::unique_ptr<Connection> SqliteBackend::connect() { return SqliteConnection::open(file_, settings_, installers_); }

}  // namespace tsql
