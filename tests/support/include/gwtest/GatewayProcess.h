#pragma once
// Test support for everything that talks to the gateway: start the real `sqlgate` binary over a
// fresh data directory, and a small blocking HTTP client for it.
//
//   gwtest::GatewayProcess gw;                       // demo database, demo account, free port
//   gwtest::GatewayClient client(gw.port());         // logs in as the demo account
//   auto r = client.execute("select 1 as x");        // r.status == 200, r.json()["results"]...
//   auto rows = client.query("select ...")["results"][0]["rows"];   // throws unless 200
//
// The demo database is built once per sqlgate build (sqlgate --demo, kept in gwtest-cache/ beside
// the binary); every GatewayProcess starts on its own copy of it, listening on 127.0.0.1 with a
// port the system picks. The copy is deleted when the object is destroyed. Settings of the
// gateway's configuration file (see docs/gateway.md) can be overridden per process, e.g.
//   gwtest::GatewayProcess gw({{"maxRows", 10}, {"statementTimeoutMs", 200}});
// The gateway writes its log to <dataDir>/sqlgate.log.
//
// With VEZURED_TEST_BACKEND=postgres in the environment, every GatewayProcess that names no
// "backend" runs over a new database of one throwaway PostgreSQL cluster per test process instead
// (databaseFile() is then unused): the same tests against the other backend. The demo data is
// loaded there once per process (`sqlgate --demo`) and each gateway gets a copy of that database.
// Tests that make tables of their own or change rows past the gateway use runOnDatabase(), which
// works on either backend.

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace gwtest {

inline constexpr const char* kDemoUser = "ravok";
inline constexpr const char* kDemoPassword = "demo-only-ravok";

// Standard base64, for {"blob": ...} parameters and blob columns.
std::string base64(std::string_view bytes);

// Path of the sqlgate binary this test binary was built with.
std::string sqlgatePath();

// Whether the gateways of this test process run over PostgreSQL (VEZURED_TEST_BACKEND=postgres).
bool postgresRun();

// The PostgreSQL form of a SQLite set-up text, as runOnDatabase() runs it there (for tests of it).
std::string postgresSetupSql(const std::string& sql);

struct GatewayOptions {
    nlohmann::json config = nlohmann::json::object();  // merged into the copied sqlgate.conf
    int scale = 0;  // > 0: a database made by `sqlgate --demo --scale N` instead of the demo data
    // Run `sqlgate --demo [--scale N]` itself on a data directory holding only the configuration,
    // instead of starting on a copy of the cached demo database: for a PostgreSQL "backend" the
    // gateway fills that database (when it is empty) and adds the demo account.
    bool demo = false;
};

class GatewayProcess {
public:
    explicit GatewayProcess(nlohmann::json configOverrides = nlohmann::json::object());
    explicit GatewayProcess(GatewayOptions options);
    ~GatewayProcess();
    GatewayProcess(const GatewayProcess&) = delete;
    GatewayProcess& operator=(const GatewayProcess&) = delete;

    int port() const { return port_; }
    std::string host() const { return "127.0.0.1"; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }  // + "/Ravok/..."
    const std::filesystem::path& dataDir() const { return dataDir_; }
    std::filesystem::path databaseFile() const { return dataDir_ / "vezured.db"; }
    bool running() const { return pid_ > 0; }
    // The PostgreSQL database the gateway runs over; empty over the embedded SQLite file.
    const std::string& backendUri() const { return backendUri_; }
    bool onPostgres() const { return !backendUri_.empty(); }

    // Runs statements straight on the gateway's database, past the gateway (which runs only what a
    // client may send): the SQLite file, or the PostgreSQL database as its superuser. There, each
    // CREATE TABLE's T-SQL column types (nvarchar, datetime, varbinary, ... AUTOINCREMENT) become
    // PostgreSQL's and are recorded in gw_columns, so answers carry the same wire types on both;
    // other statements must be valid on both. Throws std::runtime_error.
    void runOnDatabase(const std::string& sql) const;

    void start();  // again on the same data directory (after stop() or kill()); the port may change
    void stop();   // SIGTERM and wait (SIGKILL after 15 s)
    void kill();   // SIGKILL and wait: a crash

private:
    std::filesystem::path dataDir_;
    pid_t pid_ = -1;
    int port_ = 0;
    std::string backendUri_;
    bool demo_ = false;
    int scale_ = 0;
};

struct Reply {
    int status = 0;               // 0 when the connection failed
    std::string body;             // with status 0: what went wrong
    nlohmann::json json() const;  // parsed body; throws on malformed JSON
};

class GatewayClient {
public:
    explicit GatewayClient(int port, std::string user = kDemoUser, std::string password = kDemoPassword);

    // POST /Ravok/execute with {"sql": sql, "params": params}.
    Reply execute(const std::string& sql, const nlohmann::json& params = nlohmann::json::object(),
                  const httplib::Headers& headers = {});
    // Same, but throws std::runtime_error (with the answer) unless 200; returns the parsed answer.
    nlohmann::json query(const std::string& sql, const nlohmann::json& params = nlohmann::json::object());
    // Rows of the first result set.
    nlohmann::json rows(const std::string& sql, const nlohmann::json& params = nlohmann::json::object());

    // Raw requests, for protocol tests. `auth` adds the Basic credentials.
    Reply post(const std::string& path, const std::string& body, bool auth = true,
               const httplib::Headers& headers = {});
    Reply get(const std::string& path, bool auth = false);

    httplib::Client& http() { return http_; }

private:
    httplib::Client http_;
    std::string user_, password_;
};

}  // namespace gwtest
