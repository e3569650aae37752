#pragma once
// The gateway's database on a PostgreSQL server, over libpq: connections that run the Postgres
// dialect of the translator's output, with the client's parameters, the declared T-SQL types of
// result columns (from the side table `gw_columns`), identity read-back and the error classes of
// the gateway.
//
//   pg::PgOptions o;
//   o.uri = "postgres://sqlgate@db.example:5432/vezured";
//   o.passwordFile = "/srv/vezured/pg.password";          // or PGPASSWORD / PGPASSFILE
//   pg::PgBackend backend(o);
//   auto conn = backend.connect();                          // a tsql::Connection

#include "tsql/Backend.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

struct pg_conn;
struct pg_result;

namespace pg {

struct PgOptions {
    // libpq URI (postgres://user@host:port/db) or key=value string, without a password.
    std::string uri;
    // A file whose first line is the password; empty: libpq's own sources (PGPASSWORD, PGPASSFILE,
    // ~/.pgpass).
    std::string passwordFile;
    // Waiting for a lock longer than this fails the statement as busy; 0 waits forever.
    int lockTimeoutMs = 10000;
    // Prepared statements kept per connection.
    std::size_t statementCache = 256;
};

// The address without any password in it, for messages and logs.
std::string redactUri(std::string_view uri);

class PgConnection;

class PgBackend : public tsql::Backend {
public:
    // Throws std::invalid_argument for an address that holds a password or an unreadable password
    // file (neither message shows a password).
    explicit PgBackend(PgOptions options);
    tsql::Dialect dialect() const override { return tsql::Dialect::Postgres; }
    // Throws tsql::Error("unavailable", ...) when the server cannot be reached or refuses the login.
    std::unique_ptr<tsql::Connection> connect() override;
    // A plain libpq connection with the same address, password and settings, for work outside the
    // requests (building the demo database). The caller closes it with PQfinish. Throws as connect().
    pg_conn* openConnection();
    bool singleWriter() const override { return false; }

    const std::string& displayUri() const { return display_; }

private:
    PgOptions options_;
    std::string password_;
    std::string display_;
};

class PgStatement;

// What an INSERT names: its table (lower case, without schema or quotes) and column list.
struct InsertTarget {
    std::string table;  // empty: not an INSERT
    bool columnList = false;
    std::vector<std::string> columns;  // lower case
    bool defaultValues = false;
};
InsertTarget insertTarget(std::string_view sql);

class PgConnection : public tsql::Connection {
public:
    PgConnection(pg_conn* conn, std::string password, const PgOptions& options);
    ~PgConnection() override;
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    tsql::Dialect dialect() const override { return tsql::Dialect::Postgres; }
    std::unique_ptr<tsql::Statement> prepare(std::string_view sql) override;
    void exec(std::string_view sql) override;
    void begin(bool write) override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override;
    std::int64_t totalChanges() const override { return totalChanges_; }
    void setDeadline(std::chrono::steady_clock::time_point deadline) override;
    std::optional<std::int64_t> lastIdentity(std::string_view table) override;
    tsql::Catalog catalog(std::int64_t knownVersion) override;
    bool sortsWithoutIndex(const std::string& sql) override;

private:
    friend class PgStatement;

    struct Prepared {
        std::string name;
        pg_result* description = nullptr;
        std::uint64_t lastUse = 0;
        ~Prepared();
    };
    struct Identity {
        std::string column;
        std::string sequence;
    };

    // A prepared statement for the text with these parameter types, made on first use.
    std::shared_ptr<Prepared> prepared(const std::string& text, const std::vector<unsigned>& types);
    // Before each statement: the deadline checked here and handed to the server.
    void beforeStatement(bool flush);
    // Runs one or more statements without parameters (after the pending BEGIN, if any); the last
    // result with rows, else the last result; or throws.
    std::shared_ptr<pg_result> simple(const std::string& sql);
    std::shared_ptr<pg_result> simpleNow(const std::string& sql);
    std::string takeBegin();
    void flushBegin();
    bool reconnect();
    [[noreturn]] void fail(const pg_result* res) const;
    std::string scrub(std::string message) const;
    std::int64_t catalogVersion();
    void loadCatalog(std::int64_t version);
    std::string declType(unsigned table, int column, unsigned type);
    std::string columnSpelling(unsigned table, int column, const std::string& name);
    void noteInsert(const InsertTarget& target);
    void forgetPrepared();

    pg_conn* conn_;
    std::string password_;
    PgOptions options_;
    std::unordered_map<std::string, std::shared_ptr<Prepared>> cache_;
    std::vector<std::string> toDeallocate_;
    std::uint64_t uses_ = 0;
    std::uint64_t nextName_ = 0;
    std::int64_t totalChanges_ = 0;
    std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
    bool beginPending_ = false;
    long long serverTimeoutMs_ = 0;  // statement_timeout set in this transaction (0: none)
    bool hasGwColumns_ = false;
    std::int64_t loadedVersion_ = -1;
    struct DeclaredColumn {
        std::string type;
        std::string spelling;
    };
    std::map<std::pair<unsigned, int>, DeclaredColumn> declTypes_;  // by table oid and column number
    std::vector<tsql::CatalogColumn> columns_;
    std::map<std::string, Identity> identities_;  // lower-case table name
    std::set<std::string> inserted_;              // tables this transaction inserted rows into
};

}  // namespace pg
