#pragma once
// A pool of connections to the database (any backend behind tsql/Backend.h), and the rule that
// every request runs as one transaction, committed only when every statement of it succeeded.

#include "tsql/Backend.h"
#include "tsql/Engine.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct sqlite3;

namespace gwserver {

struct DatabaseLimits {
    std::size_t maxRows = 200000;
    std::chrono::milliseconds statementTimeout{30000};
    std::chrono::milliseconds busyTimeout{10000};
    std::size_t maxResultBytes = std::size_t(128) << 20;
    // Idle connections kept open ahead of requests, opened and warmed (the catalogue read on them)
    // by a thread of the pool, so that a request rarely waits for a new connection; 0: none, a
    // connection is opened when a request finds none idle.
    std::size_t warmConnections = 0;
    // The most connections the pool's own thread opens (the workers' count); 0: no bound.
    std::size_t maxConnections = 0;
};

struct Outcome {
    int status = 200;                 // HTTP status: 200, 400, 413, 503 (500 only for a broken invariant)
    tsql::ExecResult result;          // when 200
    std::string errorClass, message;  // otherwise
    bool wrote = false;               // the transaction changed rows (committed or not)
};

// Opens an SQLite file with the settings every gateway connection shares (WAL, foreign keys).
// Throws std::runtime_error.
sqlite3* openDatabase(const std::filesystem::path& file, bool create);

// Heuristic used to pick the lock a request takes up front; a wrong guess only costs a retry.
bool looksLikeWrite(std::string_view sql);

class Database {
public:
    // Over any backend; `backend` outlives the Database. Opens one connection at once, so that a
    // database that cannot be used fails at start-up rather than at the first request.
    Database(tsql::Backend& backend, const tsql::Engine& engine, DatabaseLimits limits);
    // Over the SQLite file, with the server objects' functions on every connection.
    Database(std::filesystem::path file, const tsql::Engine& engine, DatabaseLimits limits);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    Outcome run(const std::string& sql, const tsql::Params& params);

private:
    std::unique_ptr<tsql::Connection> acquire();
    void release(std::unique_ptr<tsql::Connection> c);
    void drop();  // a connection that is not pooled again
    void keepWarm();
    Outcome attempt(tsql::Connection& c, const std::string& sql, const tsql::Params& params, bool write);

    std::unique_ptr<tsql::Backend> ownBackend_;
    tsql::Backend& backend_;
    const tsql::Engine& engine_;
    DatabaseLimits limits_;
    std::mutex poolMutex_;
    std::vector<std::unique_ptr<tsql::Connection>> idle_;  // the most recently used last
    std::size_t open_ = 0;                                 // idle and in use
    bool stopping_ = false;
    std::condition_variable warmWake_;
    std::thread warmer_;
    // With a single-writer backend (SQLite), writers queue here instead of spinning in its busy
    // handler: in-process waiting is fair and wakes at once when the previous writer commits.
    std::timed_mutex writeMutex_;
};

// The SQLite backend of the gateway: the file, its busy time-out and value-size limit, and the
// server objects' functions on each connection.
std::unique_ptr<tsql::Backend> sqliteBackend(const std::filesystem::path& file, const DatabaseLimits& limits);

}  // namespace gwserver
