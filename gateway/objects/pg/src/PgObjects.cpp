/*
 * Builds the PostgreSQL copy of the server objects. createSchema runs the embedded SQL texts in
 * order. copyFrom reads each SQLite table's columns and streams its rows through COPY with
 * triggers off, then moves each identity sequence past the source's keys. createDemoDatabase makes
 * the data in an in-memory SQLite database first, then takes a transaction-scoped advisory lock,
 * checks hasSchema again and runs both steps. Transaction issues BEGIN only on an idle connection,
 * so nested calls join the outer transaction and only the outermost one commits.
 */
#include "objects/pg/PgObjects.h"

#include "EmbeddedSql.h"
#include "objects/Objects.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace objects::pg {

namespace {

// Lets Result free each PGresult with PQclear on every exit path, throws included.
struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Trailing newlines and spaces are trimmed so the message can follow a "name: " prefix on one
// line.
std::string pgError(PGconn* conn) {
    std::string msg = PQerrorMessage(conn);
    while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
    return msg;
}

// Runs one or more statements without parameters; throws with PostgreSQL's message.
void exec(PGconn* conn, const std::string& sql, const std::string& where = {}) {
    Result r(PQexec(conn, sql.c_str()));
    auto status = PQresultStatus(r.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw std::runtime_error((where.empty() ? std::string() : where + ": ") + pgError(conn));
}

// Lowers ASCII letters only; bytes of multibyte UTF-8 characters pass unchanged.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Quoted and lower-cased, so _ProformaTranses becomes "_proformatranses", the name PostgreSQL
// gives the unquoted identifier.
std::string ident(const std::string& name) { return "\"" + lower(name) + "\""; }

// SQLite side: a statement and its rows.
class Query {
public:
    Query(sqlite3* db, const std::string& sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sqlite3_errmsg(db)) + " in: " + sql);
    }
    ~Query() { sqlite3_finalize(stmt_); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    // Returns true for each row and false at the end; any other result code throws with SQLite's
    // message.
    bool step() {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
        return false;
    }
    sqlite3_stmt* get() const { return stmt_; }
    // A NULL column reads as an empty string.
    std::string text(int c) const {
        auto* t = sqlite3_column_text(stmt_, c);
        return t ? reinterpret_cast<const char*>(t) : "";
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

struct Table {
    std::string name;
    std::vector<std::string> columns;
    std::vector<bool> binary;  // bytea columns take every value as bytes (hex), text included
    std::string identity;      // the key column PostgreSQL numbers, or empty
};

// Tables come in sqlite_master rowid order. A table gets an identity only when its CREATE text
// mentions autoincrement and exactly one column is a key, so a two-column primary key gets none.
std::vector<Table> sourceTables(sqlite3* db) {
    std::vector<Table> tables;
    Query q(db, "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY rowid");
    while (q.step()) {
        Table t;
        t.name = q.text(0);
        const bool autoincrement = lower(q.text(1)).find("autoincrement") != std::string::npos;
        Query cols(db, "SELECT name, pk, lower(type) FROM pragma_table_info(?1) ORDER BY cid");
        sqlite3_bind_text(cols.get(), 1, t.name.c_str(), -1, SQLITE_TRANSIENT);
        int keys = 0;
        std::string key;
        while (cols.step()) {
            t.columns.push_back(cols.text(0));
            const std::string type = cols.text(2);
            // Declared types containing binary (binary, varbinary), image and blob are sent as
            // bytea.
            t.binary.push_back(type.find("binary") != std::string::npos || type == "image" || type == "blob");
            if (sqlite3_column_int(cols.get(), 1) != 0) {
                ++keys;
                key = cols.text(0);
            }
        }
        if (autoincrement && keys == 1) t.identity = key;
        tables.push_back(std::move(t));
    }
    return tables;
}

// One value in COPY's text format.
void appendValue(std::string& out, sqlite3_stmt* st, int c, bool binary) {
    int type = sqlite3_column_type(st, c);
    // A non-NULL value in a bytea column is always sent as hex of its bytes, even when SQLite
    // stored it as text or a number.
    if (binary && type != SQLITE_NULL) type = SQLITE_BLOB;
    switch (type) {
    case SQLITE_NULL:
        out += "\\N";
        break;
    case SQLITE_INTEGER:
        out += std::to_string(sqlite3_column_int64(st, c));
        break;
    case SQLITE_FLOAT: {
        char buf[40];
        // Seventeen significant digits let the double round-trip exactly.
        std::snprintf(buf, sizeof buf, "%.17g", sqlite3_column_double(st, c));
        out += buf;
        break;
    }
    case SQLITE_BLOB: {
        static const char hex[] = "0123456789abcdef";
        auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(st, c));
        int n = sqlite3_column_bytes(st, c);
        // The stream carries two backslashes, which COPY unescapes to \x, bytea's hex form. For
        // example, bytes 0x01 0xAB become \\x01ab.
        out += "\\\\x";
        for (int i = 0; i < n; ++i) {
            out += hex[p[i] >> 4];
            out += hex[p[i] & 0xF];
        }
        break;
    }
    // Text: backslash, tab, newline and carriage return are escaped because tab separates columns
    // and newline ends a row in COPY's text format.
    default: {
        auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
        int n = sqlite3_column_bytes(st, c);
        for (int i = 0; i < n; ++i) {
            char ch = p[i];
            switch (ch) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += ch;
            }
        }
    }
    }
}

void copyTable(sqlite3* source, PGconn* conn, const Table& t) {
    std::string cols, select;
    for (const auto& c : t.columns) {
        cols += (cols.empty() ? "" : ", ") + ident(c);
        // SQLite is read by the original quoted names, while PostgreSQL gets the lower-cased ones.
        select += (select.empty() ? "\"" : ", \"") + c + "\"";
    }
    const std::string copy = "COPY " + ident(t.name) + " (" + cols + ") FROM STDIN";
    Result start(PQexec(conn, copy.c_str()));
    if (PQresultStatus(start.get()) != PGRES_COPY_IN) throw std::runtime_error(t.name + ": " + pgError(conn));

    Query rows(source, "SELECT " + select + " FROM \"" + t.name + "\"");
    std::string buf;
    std::string failure;
    // Sends the buffer and empties it. After the first failure, buffered rows are dropped instead
    // of sent.
    auto flush = [&] {
        if (!buf.empty() && failure.empty() && PQputCopyData(conn, buf.data(), static_cast<int>(buf.size())) != 1)
            failure = pgError(conn);
        buf.clear();
    };
    try {
        while (rows.step()) {
            for (int c = 0; c < static_cast<int>(t.columns.size()); ++c) {
                if (c) buf += '\t';
                appendValue(buf, rows.get(), c, t.binary[c]);
            }
            buf += '\n';
            // Rows are sent in chunks of just over 1 MiB (1 << 20 bytes).
            if (buf.size() > (1 << 20)) flush();
        }
        flush();
    } catch (const std::exception& e) {
        failure = e.what();
    }
    // Ending with an error message makes the server drop what it received.
    if (PQputCopyEnd(conn, failure.empty() ? nullptr : failure.c_str()) != 1 && failure.empty())
        failure = pgError(conn);
    bool ok = true;
    // Every pending result is drained so the connection can take the next command.
    while (PGresult* r = PQgetResult(conn)) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK) ok = false;
        PQclear(r);
    }
    // The first recorded failure is reported before a bad final status.
    if (!failure.empty()) throw std::runtime_error(t.name + ": " + failure);
    if (!ok) throw std::runtime_error(t.name + ": " + pgError(conn));
}

// The next key the source would give: past its sequence (keys of deleted rows are not reused)
// and past every key present.
std::int64_t nextKeyFloor(sqlite3* source, const Table& t) {
    // max() of an empty table is NULL, read as 0. For example, with keys up to 40 and
    // sqlite_sequence at 45 after deletions, the floor is 45.
    std::int64_t last = 0;
    {
        Query q(source, "SELECT max(\"" + t.identity + "\") FROM \"" + t.name + "\"");
        if (q.step()) last = sqlite3_column_int64(q.get(), 0);
    }
    Query has(source, "SELECT 1 FROM sqlite_master WHERE name = 'sqlite_sequence'");
    if (has.step()) {
        Query q(source, "SELECT seq FROM sqlite_sequence WHERE name = ?1");
        sqlite3_bind_text(q.get(), 1, t.name.c_str(), -1, SQLITE_TRANSIENT);
        if (q.step()) last = std::max<std::int64_t>(last, sqlite3_column_int64(q.get(), 0));
    }
    return last;
}

// The advisory lock key of building the demo database ("gwdemo").
constexpr long long kDemoLock = 0x6777646d6fLL;

// The destructor rolls back an owned, uncommitted transaction, for example after a throw. Nested
// inside the caller's transaction, commit only marks it done and the caller decides.
class Transaction {
public:
    explicit Transaction(PGconn* conn) : conn_(conn), own_(PQtransactionStatus(conn) == PQTRANS_IDLE) {
        if (own_) exec(conn_, "BEGIN");
    }
    ~Transaction() {
        if (own_ && !done_) PQclear(PQexec(conn_, "ROLLBACK"));
    }
    void commit() {
        if (own_) exec(conn_, "COMMIT");
        done_ = true;
    }

private:
    PGconn* conn_;
    bool own_;
    bool done_ = false;
};

}  // namespace

void createSchema(PGconn* conn) {
    Transaction tx(conn);
    // Quiet the notices of a fresh schema; the objects are made in the current schema.
    exec(conn, "SET LOCAL client_min_messages = warning");
    for (std::size_t i = 0; i < embedded::pgSqlCount; ++i) exec(conn, embedded::pgSql[i].text, embedded::pgSql[i].name);
    tx.commit();
}

bool hasSchema(PGconn* conn) {
    Result r(PQexec(conn, "SELECT to_regclass('gw_schema_version') IS NOT NULL"));
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) throw std::runtime_error(pgError(conn));
    // to_regclass gives NULL rather than an error for a missing relation; "t" is PostgreSQL's text
    // for true.
    return PQntuples(r.get()) == 1 && std::string(PQgetvalue(r.get(), 0, 0)) == "t";
}

void copyFrom(sqlite3* source, PGconn* conn) {
    Transaction tx(conn);
    // The rows come as the source's triggers left them, kept tables included: no trigger runs.
    exec(conn, "SET LOCAL session_replication_role = replica");
    const auto tables = sourceTables(source);
    // Every row is copied before any sequence is moved.
    for (const auto& t : tables) copyTable(source, conn, t);
    for (const auto& t : tables) {
        if (t.identity.empty()) continue;
        std::int64_t last = nextKeyFloor(source, t);
        // With is_called true the next value is last + 1; for example, 45 gives 46. With no keys,
        // setval(..., 1, false) makes the next value 1.
        std::string sql = "SELECT setval(pg_get_serial_sequence('" + ident(t.name) + "', '" + lower(t.identity) +
                          "'), " + std::to_string(last > 0 ? last : 1) + (last > 0 ? ", true)" : ", false)");
        exec(conn, sql, t.name);
    }
    // Triggers are switched back on for later statements in the same transaction. ANALYZE gives
    // the planner row counts for the copied tables.
    exec(conn, "SET LOCAL session_replication_role = origin");
    exec(conn, "ANALYZE");
    tx.commit();
}

bool createDemoDatabase(PGconn* conn, int scale, const std::string& isoDay) {
    // A quick check without the lock; the check that decides is repeated after taking it.
    if (hasSchema(conn)) return false;
    // The data is made first, so that no transaction waits open while the generator runs.
    sqlite3* raw = nullptr;
    // sqlite3_open may return a handle even when it fails, so the handle is closed before
    // throwing.
    if (sqlite3_open(":memory:", &raw) != SQLITE_OK) {
        sqlite3_close(raw);
        throw std::runtime_error("cannot open an in-memory database");
    }
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close);
    // The functions are installed before the schema, whose views call them.
    installFunctions(db.get());
    objects::createSchema(db.get());
    if (scale > 0)
        generateScaleData(db.get(), scale);
    else if (isoDay.empty())
        loadDemoData(db.get());
    else
        loadDemoData(db.get(), isoDay);

    Transaction tx(conn);
    // One lock for every gateway building the demo, held to the end of the transaction: the others
    // wait for it and then find the objects there.
    exec(conn, "SELECT pg_advisory_xact_lock(" + std::to_string(kDemoLock) + ")");
    // Another gateway may have built the objects while this one waited for the lock. Committing
    // releases the lock.
    if (hasSchema(conn)) {
        tx.commit();
        return false;
    }
    // Both calls join this transaction, so a failure rolls back the schema and the rows together.
    createSchema(conn);
    copyFrom(db.get(), conn);
    tx.commit();
    return true;
}

}  // namespace objects::pg
