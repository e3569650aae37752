#include "gwserver/Database.h"

#include "objects/Objects.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <thread>

namespace gwserver {

using Clock = std::chrono::steady_clock;

sqlite3* openDatabase(const std::filesystem::path& file, bool create) {
    sqlite3* db = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        std::string m = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + file.string() + ": " + m);
    }
    sqlite3_extended_result_codes(db, 0);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    char* err = nullptr;
    // FULL: a request answered 200 survives a power cut too, not only a crash of this process.
    if (sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;", nullptr,
                     nullptr, &err) != SQLITE_OK) {
        std::string m = err ? err : "?";
        sqlite3_free(err);
        sqlite3_close(db);
        throw std::runtime_error("cannot set up " + file.string() + ": " + m);
    }
    return db;
}

bool looksLikeWrite(std::string_view sql) {
    static const char* const writers[] = {"insert", "update", "delete", "replace", "exec", "execute", "create",
                                          "drop", "alter", "declare", "set", "into", "merge", "truncate",
                                          "begin", "commit", "rollback", "savepoint", "release", "pragma",
                                          "vacuum", "reindex", "analyze", "attach", "detach"};
    bool first = true;
    std::size_t i = 0, n = sql.size();
    while (i < n) {
        char c = sql[i];
        if (c == '\'' || c == '"' || c == '[' || c == '`') {  // literal or quoted name: skip
            char close = c == '[' ? ']' : c;
            for (++i; i < n && sql[i] != close; ++i) {}
            ++i;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            while (i < n && sql[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            auto e = sql.find("*/", i + 2);
            i = e == std::string_view::npos ? n : e + 2;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t s = i;
            while (i < n && (std::isalnum(static_cast<unsigned char>(sql[i])) || sql[i] == '_')) ++i;
            std::string w(sql.substr(s, i - s));
            std::transform(w.begin(), w.end(), w.begin(), [](unsigned char ch) { return std::tolower(ch); });
            if (first && w != "select" && w != "with") return true;
            first = false;
            for (const char* k : writers)
                if (w == k) return true;
        } else {
            ++i;
        }
    }
    return false;
}

struct Database::Connection {
    sqlite3* db = nullptr;
    Clock::time_point deadline;
    bool deadlineArmed = false;
    bool timedOut = false;
    Clock::time_point busySince;
    std::chrono::milliseconds busyTimeout{0};
    bool busyGaveUp = false;
    bool ownStatement = false;  // the gateway's own BEGIN / COMMIT / ROLLBACK

    ~Connection() { sqlite3_close_v2(db); }

    static int onProgress(void* p) {
        auto* c = static_cast<Connection*>(p);
        if (c->deadlineArmed && Clock::now() > c->deadline) {
            c->timedOut = true;
            return 1;
        }
        return 0;
    }

    static int onBusy(void* p, int count) {
        auto* c = static_cast<Connection*>(p);
        auto now = Clock::now();
        if (count == 0) c->busySince = now;
        if (now - c->busySince >= c->busyTimeout) {
            c->busyGaveUp = true;
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(count + 1, 20)));
        return 1;
    }

    // sqlite_sequence, sqlite_stat1, ...; not the schema table, which SQLite itself reports as
    // written by CREATE and DROP (defensive mode keeps statements from writing it directly).
    static bool internalTable(const char* name) {
        if (!name || sqlite3_strnicmp(name, "sqlite_", 7) != 0) return false;
        for (const char* schema : {"sqlite_master", "sqlite_schema", "sqlite_temp_master", "sqlite_temp_schema"})
            if (sqlite3_stricmp(name, schema) == 0) return false;
        return true;
    }

    // The text a client sends must not end or replace the gateway's transaction, attach other files
    // or change connection settings; reading pragmas stays allowed for the query tools. Connections
    // are pooled, so no request may leave anything on one: temporary tables, views, triggers and
    // indexes would outlive it and shadow the real objects for later requests of any client.
    // SQLite's own tables (sqlite_sequence behind IDENT_CURRENT) are not the client's to change.
    static int authorize(void* p, int action, const char* a1, const char* a2, const char* dbName, const char*) {
        switch (action) {
        case SQLITE_CREATE_TABLE:  // `create table temp.x` is not reported as a temporary table
        case SQLITE_CREATE_VIEW:
        case SQLITE_CREATE_INDEX:
        case SQLITE_CREATE_TRIGGER:
            return dbName && sqlite3_stricmp(dbName, "temp") == 0 ? SQLITE_DENY : SQLITE_OK;
        case SQLITE_TRANSACTION:
            return static_cast<Connection*>(p)->ownStatement ? SQLITE_OK : SQLITE_DENY;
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
            static const char* const introspection[] = {"table_info", "table_xinfo", "index_list", "index_info",
                                                        "index_xinfo", "foreign_key_list"};
            for (const char* k : introspection)
                if (a1 && sqlite3_stricmp(a1, k) == 0) return SQLITE_OK;
            return SQLITE_DENY;
        }
        default:
            return SQLITE_OK;
        }
    }

    bool exec(const char* sql) {
        ownStatement = true;
        bool ok = sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
        ownStatement = false;
        return ok;
    }
};

Database::Database(std::filesystem::path file, const tsql::Engine& engine, DatabaseLimits limits)
    : file_(std::move(file)), engine_(engine), limits_(limits) {
    release(acquire());  // fail at start-up, not at the first request, when the file cannot be used
}

Database::~Database() = default;

std::unique_ptr<Database::Connection> Database::acquire() {
    {
        std::lock_guard lock(poolMutex_);
        if (!idle_.empty()) {
            auto c = std::move(idle_.back());
            idle_.pop_back();
            return c;
        }
    }
    auto c = std::make_unique<Connection>();
    c->db = openDatabase(file_, false);
    c->busyTimeout = limits_.busyTimeout;
    engine_.prepareConnection(c->db);
    objects::installFunctions(c->db);
    sqlite3_busy_handler(c->db, &Connection::onBusy, c.get());
    sqlite3_progress_handler(c->db, 10000, &Connection::onProgress, c.get());
    sqlite3_set_authorizer(c->db, &Connection::authorize, c.get());
    // A single text or blob built by a query (zeroblob, replace, group_concat) fails at once
    // instead of being made in memory; the progress handler cannot interrupt such a step.
    sqlite3_limit(c->db, SQLITE_LIMIT_LENGTH,
                  static_cast<int>(std::min<std::size_t>(limits_.maxResultBytes, std::numeric_limits<int>::max())));
    return c;
}

void Database::release(std::unique_ptr<Connection> c) {
    std::lock_guard lock(poolMutex_);
    idle_.push_back(std::move(c));
}

Outcome Database::run(const std::string& sql, const tsql::Params& params) {
    std::unique_ptr<Connection> c;
    try {
        c = acquire();
    } catch (const std::exception& e) {
        Outcome o;
        o.status = 503;
        o.errorClass = "unavailable";
        o.message = e.what();
        return o;
    }
    bool write = looksLikeWrite(sql);
    Outcome o = attempt(*c, sql, params, write);
    // A text taken for a read that turned out to write can lose its snapshot to a concurrent writer;
    // it was rolled back, so running it again as a writer is safe.
    if (!write && o.status == 503 && o.errorClass == tsql::errclass::Busy) o = attempt(*c, sql, params, true);
    release(std::move(c));
    return o;
}

Outcome Database::attempt(Connection& c, const std::string& sql, const tsql::Params& params, bool write) {
    Outcome o;
    auto fail = [&](int status, std::string cls, std::string msg) {
        o.status = status;
        o.errorClass = std::move(cls);
        o.message = std::move(msg);
        o.result = {};
        return o;
    };
    std::unique_lock<std::timed_mutex> writeLock(writeMutex_, std::defer_lock);
    if (write && !writeLock.try_lock_for(limits_.busyTimeout))
        return fail(503, tsql::errclass::Busy, "database busy: another request holds the write lock");

    c.timedOut = false;
    c.busyGaveUp = false;
    if (!c.exec(write ? "BEGIN IMMEDIATE" : "BEGIN")) {
        bool busy = sqlite3_errcode(c.db) == SQLITE_BUSY;
        return fail(503, busy ? tsql::errclass::Busy : "unavailable", sqlite3_errmsg(c.db));
    }
    auto changesBefore = sqlite3_total_changes64(c.db);
    c.deadline = Clock::now() + limits_.statementTimeout;
    c.deadlineArmed = true;
    bool ok = false;
    try {
        o.result = engine_.execute(c.db, sql, params, tsql::Limits{limits_.maxRows, limits_.maxResultBytes, c.deadline});
        ok = true;
    } catch (const tsql::Error& e) {
        fail(400, e.cls, e.what());
    } catch (const std::bad_alloc&) {
        fail(503, "resources", "out of memory");
    } catch (const std::exception& e) {
        fail(400, tsql::errclass::Sql, e.what());
    }
    c.deadlineArmed = false;
    // Read before ROLLBACK resets it: a lost snapshot fails without calling the busy handler.
    bool lockedOut = !ok && (sqlite3_errcode(c.db) == SQLITE_BUSY || o.message == "database is locked");
    o.wrote = sqlite3_total_changes64(c.db) != changesBefore;

    if (ok && sqlite3_get_autocommit(c.db)) {
        // Something ended the transaction early; whatever ran after that is beyond recall.
        return fail(500, "internal", "the transaction ended inside the request");
    }
    if (ok && !c.exec("COMMIT")) {
        bool busy = sqlite3_errcode(c.db) == SQLITE_BUSY;
        fail(busy ? 503 : 400, busy ? tsql::errclass::Busy : tsql::errclass::Sql, sqlite3_errmsg(c.db));
        ok = false;
    }
    if (!ok) {
        if (!sqlite3_get_autocommit(c.db)) c.exec("ROLLBACK");
        if (c.timedOut || o.errorClass == tsql::errclass::Timeout) {
            fail(503, tsql::errclass::Timeout,
                 "statement time limit of " + std::to_string(limits_.statementTimeout.count()) + " ms exceeded");
        } else if (c.busyGaveUp || lockedOut || o.errorClass == tsql::errclass::Busy) {
            fail(503, tsql::errclass::Busy, "database busy: " + o.message);
        } else if (o.errorClass == tsql::errclass::ResultTooLarge) {
            fail(413, tsql::errclass::ResultTooLarge,
                 o.message + " (the limit is " + std::to_string(limits_.maxResultBytes) + " bytes)");
        }
    }
    return o;
}

}  // namespace gwserver
