#pragma once
// The gateway's settings. The configuration file is JSON; every key is optional:
//   {"backend": "sqlite", "listen": "127.0.0.1:8184", "threads": 64, "maxRequestBytes": 16777216, "maxRows": 200000,
//    "maxResultBytes": 134217728, "statementTimeoutMs": 30000, "busyTimeoutMs": 10000, "authFailDelayMs": 300,
//    "authFailDelayMaxMs": 10000, "maxConnections": 10000, "maxConnectionsPerPeer": 500,
//    "idleTimeoutMs": 60000, "requestTimeoutMs": 30000,
//    "tls": {"cert": "cert.pem", "key": "key.pem"},
//    "log": {"file": "sqlgate.log", "stderr": false, "reads": false},
//    "accounts": {"name": "pbkdf2-sha256$..."}}
// "backend" is "sqlite" (the default: vezured.db in the data directory) or the address of a
// PostgreSQL database, "postgres://user@host:port/dbname" (its password comes from the environment or
// a password file, never from this file's address, see Backends.h).
// Relative paths are taken relative to the data directory.

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>

namespace gwserver {

struct Config {
    std::string host = "127.0.0.1";
    int port = 8184;  // 0: any free port
    std::filesystem::path dataDir = ".";
    std::string backend;  // empty or "sqlite": the SQLite file; "postgres://...": a PostgreSQL database
    std::filesystem::path backendPasswordFile;  // PostgreSQL: a file whose first line is the password
    int threads = 64;                           // workers running requests; connections themselves hold no thread
    int poolWarm = 8;  // PostgreSQL: idle database connections kept opened and warmed ahead of requests
    std::size_t maxRequestBytes = 16u << 20;
    std::size_t maxRows = 200000;
    std::size_t maxResultBytes = std::size_t(128) << 20;  // values of one answer; also the largest single value
    int statementTimeoutMs = 30000;
    int busyTimeoutMs = 10000;
    int authFailDelayMs = 300;
    // The front (see Front.h): connections and the time a request may take to arrive.
    int maxConnections = 10000;                     // open client connections in total
    int maxConnectionsPerPeer = 500;                // open client connections from one address
    int idleTimeoutMs = 60000;                      // a kept-alive connection without a request is closed
    int requestTimeoutMs = 30000;                   // from a request's first byte until its head and body are in
    int authFailDelayMaxMs = 10000;                 // failed-logon delay per peer doubles up to this
    std::filesystem::path tlsCert, tlsKey;          // both set: HTTPS
    std::filesystem::path logFile = "sqlgate.log";  // empty: no log file
    bool logToStderr = false;
    bool logReads = false;  // also log the text of reads (parameter names and types, never values)
    std::map<std::string, std::string> accounts;  // name -> password record (see Password.h)

    std::filesystem::path databasePath() const { return dataDir / "vezured.db"; }
    bool usesSqlite() const { return backend.empty() || backend == "sqlite"; }
    std::filesystem::path resolve(const std::filesystem::path& p) const { return p.is_absolute() ? p : dataDir / p; }
    bool tlsEnabled() const { return !tlsCert.empty() && !tlsKey.empty(); }
};

// "HOST:PORT"; false when malformed.
bool parseListen(const std::string& text, std::string& host, int& port);

// Applies the settings of a configuration file on top of `cfg`. Throws std::runtime_error with a
// message naming the file and the bad key.
void loadConfigFile(const std::filesystem::path& file, Config& cfg);

// Adds or replaces one account in the file (created when missing), keeping its other settings.
// The file is replaced atomically and readable by its owner only.
void saveAccount(const std::filesystem::path& file, const std::string& name, const std::string& passwordRecord);

}  // namespace gwserver
