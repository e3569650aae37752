#pragma once
// The embedded backend: a pool of SQLite connections to one database file, and the rule that every
// request runs as one transaction, committed only when every statement of it succeeded.

#include "tsql/Engine.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;

namespace gwserver {

struct DatabaseLimits {
    std::size_t maxRows = 200000;
    std::chrono::milliseconds statementTimeout{30000};
    std::chrono::milliseconds busyTimeout{10000};
    std::size_t maxResultBytes = std::size_t(128) << 20;
};

struct Outcome {
    int status = 200;                 // HTTP status: 200, 400, 413, 503 (500 only for a broken invariant)
    tsql::ExecResult result;          // when 200
    std::string errorClass, message;  // otherwise
    bool wrote = false;               // the transaction changed rows (committed or not)
};

// Opens a connection with the settings every gateway connection shares (WAL, foreign keys, busy
// handling). Throws std::runtime_error.
sqlite3* openDatabase(const std::filesystem::path& file, bool create);

// Heuristic used to pick the lock a request takes up front; a wrong guess only costs a retry.
bool looksLikeWrite(std::string_view sql);

class Database {
public:
    Database(std::filesystem::path file, const tsql::Engine& engine, DatabaseLimits limits);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    Outcome run(const std::string& sql, const tsql::Params& params);

private:
    struct Connection;
    std::unique_ptr<Connection> acquire();
    void release(std::unique_ptr<Connection> c);
    Outcome attempt(Connection& c, const std::string& sql, const tsql::Params& params, bool write);

    std::filesystem::path file_;
    const tsql::Engine& engine_;
    DatabaseLimits limits_;
    std::mutex poolMutex_;
    std::vector<std::unique_ptr<Connection>> idle_;
    // Writers queue here instead of spinning in SQLite's busy handler: in-process waiting is fair
    // and wakes at once when the previous writer commits.
    std::timed_mutex writeMutex_;
};

}  // namespace gwserver
