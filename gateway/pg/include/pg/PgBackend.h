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
#include <mutex>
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
struct SharedCatalog;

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
    std::shared_ptr<SharedCatalog> catalog_;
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
    // `shared` lets connections of one backend read the catalogue once between them.
    PgConnection(pg_conn* conn, std::string password, const PgOptions& options, std::shared_ptr<SharedCatalog> shared);
    ~PgConnection() override;
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    tsql::Dialect dialect() const override { return tsql::Dialect::Postgres; }
    std::unique_ptr<tsql::Statement> prepare(std::string_view sql) override;
    std::unique_ptr<tsql::Statement> prepareToRun(std::string_view sql) override;
    void exec(std::string_view sql) override;
    // Sent ahead of the next statement, in its round trip.
    void execWithNext(std::string_view sql) override;
    bool stepTogether(const std::vector<tsql::Statement*>& statements) override;
    void begin(bool write) override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override;
    std::int64_t totalChanges() const override { return totalChanges_; }
    void setDeadline(std::chrono::steady_clock::time_point deadline) override;
    std::optional<std::int64_t> lastIdentity(std::string_view table) override;
    // Outside a transaction, on a connection that has prepared nothing yet, it also prepares the
    // texts the backend's other connections prepared lately (a pool warming a new connection).
    tsql::Catalog catalog(std::int64_t knownVersion) override;
    bool sortsWithoutIndex(const std::string& sql) override;
    // Reads the catalogue and prepares the texts other connections of the backend prepared lately,
    // outside any request (what catalog() does on a new connection outside a transaction).
    void warm();
    // Round trips to the server since the connection opened (each waits for the server's answer).
    std::uint64_t roundTrips() const { return roundTrips_; }

    struct DeclaredColumn {
        std::string type;
        std::string spelling;
    };
    struct Identity {
        std::string column;
        std::string sequence;
    };
    // What a connection knows of the schema; one version of it is shared by the backend's connections.
    struct CatalogSnapshot {
        std::int64_t version = -1;
        bool hasGwColumns = false;
        std::map<std::pair<unsigned, int>, DeclaredColumn> declTypes;  // by table oid and column number
        std::vector<tsql::CatalogColumn> columns;
        std::map<std::string, Identity> identities;  // lower-case table name
    };

private:
    friend class PgStatement;

    struct Prepared {
        std::string name;
        pg_result* description = nullptr;
        std::uint64_t lastUse = 0;
        ~Prepared();
    };
    // A prepared statement for the text with these parameter types, made on first use (with a
    // pending BEGIN, in the same round trip).
    std::shared_ptr<Prepared> prepared(const std::string& text, const std::vector<unsigned>& types);
    std::shared_ptr<Prepared> prepareNow(const std::string& text, const std::vector<unsigned>& types);
    // Runs a prepared statement: with a pending BEGIN, and with the read-back of the key an INSERT
    // draws from `identitySequence` (when not empty), in the same round trip. The caller owns the
    // result (null: the connection broke).
    pg_result* execPrepared(const Prepared& p, int n, const char* const* values, const int* lengths, const int* formats,
                            const std::string& identityTable, const std::string& identitySequence);
    std::size_t sendTogether(const std::vector<PgStatement*>& statements, std::size_t from, std::size_t to);
    bool isPrepared(const std::string& text, const std::vector<unsigned>& types) const;
    // The sequence an INSERT draws its key from (empty: none, or it gives its keys itself).
    std::string drawnSequence(const InsertTarget& target) const;
    // The commands a pending BEGIN stands for (deallocations, BEGIN, the statement timeout).
    std::vector<std::string> takeBeginCommands();
    // What goes ahead of the next statement: a pending BEGIN's commands, then those of execWithNext.
    std::vector<std::string> takeLeadCommands();
    // The round trip that carried the transaction's BEGIN found the connection dropped and it was
    // opened again: the same commands go ahead of the statement once more.
    void retryLead();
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
    std::uint64_t roundTrips_ = 0;
    std::vector<std::string> queued_;      // execWithNext commands not sent yet
    std::vector<std::string> lastQueued_;  // those sent with the last round trip, for retryLead
    long long serverTimeoutMs_ = 0;        // statement_timeout set in this transaction (0: none)
    bool hasGwColumns_ = false;
    std::int64_t loadedVersion_ = -1;
    std::shared_ptr<const CatalogSnapshot> cat_;
    std::shared_ptr<SharedCatalog> shared_;
    std::set<std::string> inserted_;  // tables this transaction inserted rows into
    // The keys the last round trip's statements drew, read back in it: by table, the last one.
    std::map<std::string, std::int64_t> recentIdentity_;
};

// The newest catalogue read by any connection of a backend, and the texts its connections
// prepared lately under it (a new connection prepares them before it serves).
struct SharedCatalog {
    struct Statement {
        std::string text;
        std::vector<unsigned> types;  // as bound
        std::vector<unsigned> oids;   // as prepared
    };
    static constexpr std::size_t kRecent = 64;
    std::mutex mutex;
    std::shared_ptr<const PgConnection::CatalogSnapshot> last;
    std::int64_t recentVersion = -1;
    std::vector<Statement> recent;  // the newest first
};

}  // namespace pg
