#pragma once
// The embedded backend: one SQLite file, opened with the settings every gateway connection shares
// (WAL, full sync, foreign keys, defensive mode), a busy handler, the statement deadline as a
// progress handler, and an authorizer that keeps client text from touching the gateway's
// transaction, the connection's settings or SQLite's own tables.

#include "tsql/Backend.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace tsql {

// Installs the functions the translation's SQLite text calls (newid, getdate, tsql_add, ...) on
// one connection.
void prepareSqliteConnection(sqlite3* db);

// Opens a file with the gateway's settings (WAL, synchronous=FULL, foreign keys, defensive mode).
// Throws std::runtime_error.
sqlite3* openSqliteFile(const std::filesystem::path& file, bool create);

// Something more every gateway connection gets once it is open (the server objects' functions).
using ConnectionInstaller = std::function<void(sqlite3*)>;

struct SqliteSettings {
    std::chrono::milliseconds busyTimeout{10000};
    // The largest single text or blob a statement may build (SQLITE_LIMIT_LENGTH).
    std::size_t maxValueBytes = std::size_t(-1);
};

class SqliteConnection : public Connection {
public:
    // Works on a handle opened elsewhere (tests, tools, the seeding scripts) and closes it only when
    // `own`. No handler is installed: the deadline's progress handler comes with the first
    // setDeadline() that arms one.
    explicit SqliteConnection(sqlite3* db, bool own = false);
    ~SqliteConnection() override;
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // A gateway connection: the file opened by openSqliteFile, the engine's functions, the
    // installers, the busy handler, the deadline, the authorizer and the length limit.
    static std::unique_ptr<SqliteConnection> open(const std::filesystem::path& file, const SqliteSettings& settings,
                                                  const std::vector<ConnectionInstaller>& installers);

    sqlite3* handle() const { return db_; }

    Dialect dialect() const override { return Dialect::Sqlite; }
    std::unique_ptr<Statement> prepare(std::string_view sql) override;
    void exec(std::string_view sql) override;
    void begin(bool write) override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override;
    std::int64_t totalChanges() const override;
    void setDeadline(std::chrono::steady_clock::time_point deadline) override;
    // SQLite keeps one last key per connection; an insert made by a trigger does not replace the
    // statement's own once the trigger ends (SCOPE_IDENTITY). Callers ask right after their insert.
    std::optional<std::int64_t> lastIdentity(std::string_view table) override;
    Catalog catalog(std::int64_t knownVersion) override;
    bool sortsWithoutIndex(const std::string& sql) override;

    // The error of the last failed call on this handle, classed as the gateway reports it (a step
    // cut off by the deadline is a timeout even when a function inside it reports the failure).
    [[noreturn]] void fail(int rc) const;

private:
    static int onProgress(void* p);
    static int onBusy(void* p, int count);
    static int authorize(void* p, int action, const char* a1, const char* a2, const char* dbName, const char*);
    void ownExec(const char* sql);

    sqlite3* db_;
    bool own_;
    bool progressInstalled_ = false;
    bool ownStatement_ = false;  // the gateway's own BEGIN / COMMIT / ROLLBACK
    std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
    bool deadlineArmed_ = false;
    bool timedOut_ = false;
    std::chrono::steady_clock::time_point busySince_;
    std::chrono::milliseconds busyTimeout_{0};
    bool busyGaveUp_ = false;
};

class SqliteBackend : public Backend {
public:
    SqliteBackend(std::filesystem::path file, SqliteSettings settings,
                  std::vector<ConnectionInstaller> installers = {});

    Dialect dialect() const override { return Dialect::Sqlite; }
    std::unique_ptr<Connection> connect() override;
    bool singleWriter() const override { return true; }

    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
    SqliteSettings settings_;
    std::vector<ConnectionInstaller> installers_;
};

}  // namespace tsql
