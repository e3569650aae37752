#pragma once
// The network side of the gateway: HTTP/1.1 (optionally over TLS) on an event loop, so that idle and
// slow connections cost no thread. Complete requests go to a handler; the answers it gives are
// written back and logged. The front enforces what no handler can:
//   - a cap on open connections, in total and per peer address (refused with 503 at once);
//   - an idle timeout for kept-alive connections;
//   - one deadline for a request's head and body together, from its first byte (408);
//   - 413 from the head's Content-Length alone, before any of the body is read; 431 for a big head;
//   - 400 for a request that is not HTTP.
// Handlers run on the event loop and must not block; slow work goes to onWorker() and timed waits to
// after(). Every request the front answers (also the refused ones) is logged once.

#include "gwserver/AuditLog.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace gwserver {

struct FrontSettings {
    std::string host = "127.0.0.1";
    int port = 0;
    std::filesystem::path tlsCert, tlsKey;  // both set: TLS only
    int workers = 16;
    int maxConnections = 10000;
    int maxConnectionsPerPeer = 500;
    std::chrono::milliseconds idleTimeout{60000};
    std::chrono::milliseconds requestTimeout{30000};
    std::chrono::milliseconds writeTimeout{30000};
    std::size_t maxRequestBytes = 16u << 20;
    std::size_t maxHeadBytes = 64u << 10;
};

struct FrontRequest {
    std::string method, path;  // path without the query
    std::string peer;          // address of the client
    std::string clientId, userCode, authorization;
    std::string body;
};

struct FrontAnswer {
    int status = 200;
    std::string body;                                          // JSON
    std::vector<std::pair<std::string, std::string>> headers;  // beyond Content-Type/Length/Connection
    // What the handler knows for the log line (account, rows, affected, sql, error); the front adds
    // status, time, peer, path and the client headers. `params` is what log.params points to.
    AuditEntry log;
    tsql::Params params;
};

class Front {
public:
    // Called with every complete request on the event loop. Must not block; must call `done` exactly
    // once, from any thread.
    using Done = std::function<void(FrontAnswer)>;
    using Handler = std::function<void(FrontRequest&& request, Done done)>;
    using Logger = std::function<void(const AuditEntry&)>;

    // Throws std::runtime_error when the TLS certificate or key cannot be used.
    Front(FrontSettings settings, Handler handler, Logger logger);
    ~Front();
    Front(const Front&) = delete;
    Front& operator=(const Front&) = delete;

    // Binds and listens (SO_REUSEADDR only, no port sharing); returns the port. Throws on failure.
    int bind();
    // Serves until stop(): running requests finish and are answered, then every connection is closed.
    void run();
    // Safe from any thread, also before run().
    void stop();

    // Runs the job on the worker pool.
    void onWorker(std::function<void()> job);
    // Runs fn on the event loop after the delay (at once when stopping). No thread waits.
    void after(std::chrono::milliseconds delay, std::function<void()> fn);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace gwserver
