/*
 * Runs one SQL text per request on a pooled SQLite or PostgreSQL connection and maps the result to
 * an HTTP-style status and error class. run takes a connection with acquire, classifies the text
 * with looksLikeWrite, and lets attempt wrap it in a transaction. It then either returns the
 * connection to idle_ or drops it. idle_, open_ and stopping_ are shared under poolMutex_ with the
 * keepWarm thread, which tops idle_ up to warmConnections. writeMutex_ serialises writes on
 * single-writer backends.
 */
#include "gwserver/Database.h"

#include "gwserver/Backends.h"

#include "objects/Objects.h"
#include "tsql/SqliteBackend.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace gwserver {

using Clock = std::chrono::steady_clock;

constexpr const char* kUnavailable = "unavailable";

sqlite3* openDatabase(const std::filesystem::path& file, bool create) { return tsql::openSqliteFile(file, create); }

std::unique_ptr<tsql::Backend> openBackend(const Config& cfg, const DatabaseLimits& limits) {
    if (cfg.usesSqlite()) return sqliteBackend(cfg.databasePath(), limits);
    return postgresBackend(cfg.backend, cfg, limits);
}

std::unique_ptr<tsql::Backend> sqliteBackend(const std::filesystem::path& file, const DatabaseLimits& limits) {
    tsql::SqliteSettings settings;
    settings.busyTimeout = limits.busyTimeout;
    settings.maxValueBytes = limits.maxResultBytes;
    // objects::installFunctions is passed as the only connection installer.
    return std::make_unique<tsql::SqliteBackend>(file, settings,
                                                 std::vector<tsql::ConnectionInstaller>{&objects::installFunctions});
}

// Skips quoted literals, quoted names and comments, so their words never count. The text is a
// write when its first word is neither select nor with, or when any later word is in writers. Thus
// "SELECT 'delete'" is false, while "WITH x AS (…) DELETE …" and "SELECT a INTO b …" are true.
// Empty or comment-only text is false.
bool looksLikeWrite(std::string_view sql) {
    static const char* const writers[] = {
        "insert",  "update", "delete", "replace", "exec",     "execute", "create", "drop",     "alter",
        "declare", "set",    "into",   "merge",   "truncate", "begin",   "commit", "rollback", "savepoint",
        "release", "pragma", "vacuum", "reindex", "analyze",  "attach",  "detach"};
    bool first = true;
    std::size_t i = 0, n = sql.size();
    while (i < n) {
        char c = sql[i];
        // A doubled quote inside a literal closes and at once reopens it, so the skip still ends
        // at the real closing quote.
        if (c == '\'' || c == '"' || c == '[' || c == '`') {  // literal or quoted name: skip
            char close = c == '[' ? ']' : c;
            for (++i; i < n && sql[i] != close; ++i) {
            }
            // Steps past the closing character; if the quote never closes, i becomes n + 1 and the
            // loop ends.
            ++i;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            while (i < n && sql[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            auto e = sql.find("*/", i + 2);
            // An unclosed block comment consumes the rest of the text.
            i = e == std::string_view::npos ? n : e + 2;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t s = i;
            while (i < n && (std::isalnum(static_cast<unsigned char>(sql[i])) || sql[i] == '_')) ++i;
            std::string w(sql.substr(s, i - s));
            std::transform(w.begin(), w.end(), w.begin(), [](unsigned char ch) { return std::tolower(ch); });
            // Only the first word decides the statement kind, so "explain select …" counts as a
            // write.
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

Database::Database(tsql::Backend& backend, const tsql::Engine& engine, DatabaseLimits limits)
    : backend_(backend), engine_(engine), limits_(limits) {
    release(acquire());  // fail at start-up, not at the first request, when the database cannot be used
    // Only this constructor starts a warmer; the file-based one never does.
    if (limits_.warmConnections > 0) warmer_ = std::thread([this] { keepWarm(); });
}

Database::Database(std::filesystem::path file, const tsql::Engine& engine, DatabaseLimits limits)
    : ownBackend_(sqliteBackend(file, limits)), backend_(*ownBackend_), engine_(engine), limits_(limits) {
    release(acquire());
}

Database::~Database() {
    {
        std::lock_guard lock(poolMutex_);
        // Set under the lock so the warmer cannot miss it between checking stopping_ and waiting.
        stopping_ = true;
    }
    warmWake_.notify_all();
    if (warmer_.joinable()) warmer_.join();
}

std::unique_ptr<tsql::Connection> Database::acquire() {
    {
        std::lock_guard lock(poolMutex_);
        // Wakes the warmer before taking a connection. With warmConnections = 2 and 2 idle, one is
        // taken and the warmer refills the pool back to 2.
        if (idle_.size() <= limits_.warmConnections) warmWake_.notify_one();
        if (!idle_.empty()) {
            // Takes the most recently released connection; warm ones are inserted at the front and
            // go out last.
            auto c = std::move(idle_.back());
            idle_.pop_back();
            return c;
        }
        // Counted before connecting, so the warmer's maxConnections check sees the reservation.
        // acquire itself applies no cap.
        ++open_;
    }
    try {
        return backend_.connect();
    } catch (...) {
        // Undoes the reservation and wakes the warmer before rethrowing.
        drop();
        throw;
    }
}

void Database::release(std::unique_ptr<tsql::Connection> c) {
    std::lock_guard lock(poolMutex_);
    // open_ is unchanged, because the connection stays counted while idle.
    idle_.push_back(std::move(c));
}

void Database::drop() {
    {
        std::lock_guard lock(poolMutex_);
        --open_;
    }
    warmWake_.notify_one();
}

// The pool's own thread: while fewer than warmConnections are idle, it opens one more (and reads
// the catalogue on it) and puts it where it is taken last, behind the connections that served recently. A
// server that refuses (too many connections, down) is asked again later, less and less often.
void Database::keepWarm() {
    std::unique_lock lock(poolMutex_);
    auto pause = std::chrono::milliseconds(500);
    while (!stopping_) {
        // A maxConnections of 0 means no cap.
        if (idle_.size() >= limits_.warmConnections ||
            (limits_.maxConnections > 0 && open_ >= limits_.maxConnections)) {
            warmWake_.wait(lock);
            continue;
        }
        // Reserves the slot, then connects without the lock so requests are not held up.
        ++open_;
        lock.unlock();
        std::unique_ptr<tsql::Connection> c;
        try {
            c = backend_.connect();
            c->catalog(-1);  // what the first request would read (on PostgreSQL, also its usual texts)
        } catch (const std::exception&) {
            c.reset();
        }
        lock.lock();
        if (c) {
            idle_.insert(idle_.begin(), std::move(c));
            pause = std::chrono::milliseconds(500);
            continue;
        }
        --open_;
        warmWake_.wait_for(lock, pause, [this] { return stopping_; });
        // Retry pause after a failure: 500 ms, 1 s, 2 s, … capped at 30 s. Each success resets it
        // to 500 ms.
        pause = std::min<std::chrono::milliseconds>(pause * 2, std::chrono::seconds(30));
    }
}

Outcome Database::run(const std::string& sql, const tsql::Params& params) {
    std::unique_ptr<tsql::Connection> c;
    try {
        // If acquire fails there is nothing to release; acquire has already undone its count.
        c = acquire();
    } catch (const std::exception& e) {
        Outcome o;
        o.status = 503;
        o.errorClass = kUnavailable;
        o.message = e.what();
        return o;
    }
    bool write = looksLikeWrite(sql);
    Outcome o = attempt(*c, sql, params, write);
    // A text taken for a read that turned out to write can lose its snapshot to a concurrent writer;
    // it was rolled back, so running it again as a writer is safe.
    if (!write && o.status == 503 && o.errorClass == tsql::errclass::Busy) o = attempt(*c, sql, params, true);
    // A connection the database dropped is not pooled again; the next request opens a fresh one.
    if (!(o.status == 503 && o.errorClass == kUnavailable))
        release(std::move(c));
    else
        drop();
    return o;
}

Outcome Database::attempt(tsql::Connection& c, const std::string& sql, const tsql::Params& params, bool write) {
    Outcome o;
    // Overwrites status, class and message, clears any result, and returns a copy of o. Some
    // callers ignore the return and rely on o being updated in place.
    auto fail = [&](int status, std::string cls, std::string msg) {
        o.status = status;
        o.errorClass = std::move(cls);
        o.message = std::move(msg);
        o.result = {};
        return o;
    };
    std::unique_lock<std::timed_mutex> writeLock(writeMutex_, std::defer_lock);
    // Only writes on single-writer backends take writeMutex_, waiting up to busyTimeout. The lock
    // is held until attempt returns, past the commit or rollback.
    if (write && backend_.singleWriter() && !writeLock.try_lock_for(limits_.busyTimeout))
        return fail(503, tsql::errclass::Busy, "database busy: another request holds the write lock");

    try {
        c.begin(write);
    } catch (const tsql::Error& e) {
        // A busy begin stays busy. Any other begin failure is treated as a lost connection, which
        // makes run drop it.
        return fail(503, e.cls == tsql::errclass::Busy ? tsql::errclass::Busy : kUnavailable, e.what());
    }
    // Compared after execution so that wrote is set even when the request fails.
    const auto changesBefore = c.totalChanges();
    const auto deadline = Clock::now() + limits_.statementTimeout;
    c.setDeadline(deadline);
    bool ok = false;
    try {
        o.result = engine_.execute(c, sql, params, tsql::Limits{limits_.maxRows, limits_.maxResultBytes, deadline});
        ok = true;
    } catch (const tsql::Error& e) {
        // Records the error's class; the remapping below may raise a busy or timeout error from
        // 400 to 503, which is what lets run retry.
        fail(400, e.cls, e.what());
    } catch (const std::bad_alloc&) {
        fail(503, "resources", "out of memory");
    } catch (const std::exception& e) {
        fail(400, tsql::errclass::Sql, e.what());
    }
    // Clears the deadline so a pooled connection's later requests are not cut short.
    c.setDeadline(Clock::time_point::max());
    o.wrote = c.totalChanges() != changesBefore;

    if (ok && !c.inTransaction()) {
        // Something ended the transaction early; whatever ran after that is beyond recall.
        return fail(500, "internal", "the transaction ended inside the request");
    }
    if (ok) {
        try {
            c.commit();
        } catch (const tsql::Error& e) {
            bool busy = e.cls == tsql::errclass::Busy;
            // A busy commit becomes 503 busy and any other commit error 400 sql; ok = false sends
            // both into the rollback below.
            fail(busy ? 503 : 400, busy ? tsql::errclass::Busy : tsql::errclass::Sql, e.what());
            ok = false;
        }
    }
    // Maps the failure class to a status after rollback. For example, a statementTimeout of 5000
    // yields 503 "statement time limit of 5000 ms exceeded". Classes not listed keep their status,
    // such as 400, or 503 for resources.
    if (!ok) {
        c.rollback();
        if (o.errorClass == tsql::errclass::Timeout) {
            fail(503, tsql::errclass::Timeout,
                 "statement time limit of " + std::to_string(limits_.statementTimeout.count()) + " ms exceeded");
        } else if (o.errorClass == tsql::errclass::Busy) {
            fail(503, tsql::errclass::Busy, "database busy: " + o.message);
        } else if (o.errorClass == tsql::errclass::ResultTooLarge) {
            // The message gains the byte limit, and the status becomes 413.
            fail(413, tsql::errclass::ResultTooLarge,
                 o.message + " (the limit is " + std::to_string(limits_.maxResultBytes) + " bytes)");
        } else if (o.errorClass == kUnavailable) {
            fail(503, kUnavailable, o.message);  // the connection to the database was lost
        }
    }
    return o;
}

}  // namespace gwserver
