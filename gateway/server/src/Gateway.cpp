/*
 * Serves an SQL gateway over HTTP. Impl owns the configuration, SQL engine, backend and its
 * Database, the authenticator, audit log, logon throttle and the Front that accepts connections.
 * Front passes each request to handle on the event loop. handle answers health checks and unknown
 * paths at once. An execute request goes straight to a worker, or first through the per-peer
 * LogonThrottle when a full password check is needed. On the worker, execute parses the JSON body,
 * runs it through Database and fills the answer's audit fields, and stop raises the stopping flag
 * before stopping Front.
 */
#include "gwserver/Gateway.h"

#include "gwserver/AuditLog.h"
#include "gwserver/Backends.h"
#include "gwserver/Authenticator.h"
#include "gwserver/Database.h"
#include "gwserver/Front.h"
#include "gwserver/LogonThrottle.h"
#include "gwserver/Protocol.h"

#include "objects/Objects.h"
#include "tsql/Engine.h"
#include "vezured_version.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>

namespace gwserver {

namespace {

// Builds an answer with a JSON error body and puts the same message into the audit entry's error
// field.
FrontAnswer errorAnswer(int status, std::string_view cls, std::string_view message) {
    FrontAnswer a;
    a.status = status;
    a.body = errorBody(cls, message);
    a.log.error = std::string(message);
    return a;
}

// Converts the configuration into Front's settings. Certificate and key paths are resolved only
// when TLS is on, so they stay empty otherwise. Millisecond counts become durations.
FrontSettings frontSettings(const Config& cfg) {
    FrontSettings s;
    s.host = cfg.host;
    s.port = cfg.port;
    if (cfg.tlsEnabled()) {
        s.tlsCert = cfg.resolve(cfg.tlsCert);
        s.tlsKey = cfg.resolve(cfg.tlsKey);
    }
    s.workers = cfg.threads;
    s.maxConnections = cfg.maxConnections;
    s.maxConnectionsPerPeer = cfg.maxConnectionsPerPeer;
    s.idleTimeout = std::chrono::milliseconds(cfg.idleTimeoutMs);
    s.requestTimeout = std::chrono::milliseconds(cfg.requestTimeoutMs);
    s.maxRequestBytes = cfg.maxRequestBytes;
    return s;
}

}  // namespace

struct Gateway::Impl {
    Config cfg;
    tsql::Engine engine;
    std::unique_ptr<tsql::Backend> backend;
    std::unique_ptr<Database> db;
    Authenticator auth;
    AuditLog log;
    std::unique_ptr<LogonThrottle> throttle;
    std::atomic<bool> stopping{false};
    std::unique_ptr<Front> front;  // last: destroyed first, while what its handlers use still exists

    // Members are built in a needed order: db needs backend and engine, front's handlers call
    // handle and log, and throttle comes after front because its schedule callback calls
    // front->after.
    explicit Impl(Config c)
        : cfg(std::move(c)),
          auth(cfg.accounts),
          log(cfg.logFile.empty() ? std::filesystem::path() : cfg.resolve(cfg.logFile), cfg.logToStderr) {
        objects::registerProcedures(engine);
        DatabaseLimits limits{cfg.maxRows, std::chrono::milliseconds(cfg.statementTimeoutMs),
                              std::chrono::milliseconds(cfg.busyTimeoutMs), cfg.maxResultBytes};
        // With threads 8 and poolWarm 16, a server backend gets at most 8 connections and warms 8.
        // For SQLite both fields stay as the brace initialisation left them.
        if (!cfg.usesSqlite()) {
            // A server's connection costs a round trip or more to open and warm, an SQLite one does not.
            limits.maxConnections = static_cast<std::size_t>(cfg.threads);
            limits.warmConnections = static_cast<std::size_t>(std::min(cfg.poolWarm, cfg.threads));
        }
        backend = openBackend(cfg, limits);
        db = std::make_unique<Database>(*backend, engine, limits);
        front = std::make_unique<Front>(
            frontSettings(cfg),
            [this](FrontRequest&& req, Front::Done done) { handle(std::move(req), std::move(done)); },
            [this](const AuditEntry& e) { log.write(e); });
        throttle = std::make_unique<LogonThrottle>(
            std::chrono::milliseconds(cfg.authFailDelayMs), std::chrono::milliseconds(cfg.authFailDelayMaxMs),
            [this](std::chrono::milliseconds delay, std::function<void()> fn) { front->after(delay, std::move(fn)); });
    }

    // On the event loop: routes, and sends everything that may take time to a worker or a timer.
    void handle(FrontRequest&& req, Front::Done done) {
        // The health answer needs no credentials and carries status ok and the build version as a
        // JSON string.
        if (req.path == "/Ravok/health" && req.method == "GET") {
            FrontAnswer a;
            a.body = "{\"status\":\"ok\",\"version\":";
            appendJsonString(a.body, VEZURED_VERSION);
            a.body += '}';
            done(std::move(a));
            return;
        }
        if (req.path != "/Ravok/execute" || req.method != "POST") {
            done(errorAnswer(404, "not_found", "unknown path"));
            return;
        }
        // Moved into a shared_ptr so the worker and throttle callbacks, which can run after handle
        // returns, share one copy of the request.
        auto request = std::make_shared<FrontRequest>(std::move(req));
        std::string account;
        // Accepted runs the request on a worker at once and Refused gets the delayed 401. Only
        // NeedsCheck falls through to the throttle.
        switch (auth.quickCheck(request->authorization, account)) {
        case Authenticator::Quick::Accepted:
            front->onWorker([this, request, account, done] { answer(*request, account, done); });
            return;
        case Authenticator::Quick::Refused:
            deny(done);
            return;
        case Authenticator::Quick::NeedsCheck:
            break;
        }
        // A full password check: one at a time per peer, later and later after failures.
        const std::string peer = request->peer;
        throttle->acquire(peer, [this, request, done, peer](bool allowed) {
            if (!allowed) {
                auto a = errorAnswer(429, "auth", "too many failed logons from this address; try again later");
                // Retry-After is the longest delay in whole seconds, at least 1: 30000 ms gives 30
                // and 500 ms gives 1.
                a.headers.emplace_back("Retry-After", std::to_string(std::max(1, cfg.authFailDelayMaxMs / 1000)));
                done(std::move(a));
                return;
            }
            if (stopping) {
                // Passing true releases the peer's slot without counting a failure, so a shutdown
                // does not lengthen anyone's delay.
                throttle->finished(peer, true);  // nothing was checked
                done(errorAnswer(503, "unavailable", "the gateway is stopping"));
                return;
            }
            front->onWorker([this, request, done, peer] {
                std::optional<std::string> account;
                try {
                    // Any exception from the check leaves account empty, so it is answered and
                    // counted as a failed logon.
                    account = auth.check(request->authorization);
                } catch (...) {
                }
                // Released before the SQL runs, so the next logon from this peer does not wait for
                // the query.
                throttle->finished(peer, account.has_value());
                if (!account)
                    deny(done);
                else
                    answer(*request, *account, done);
            });
        });
    }

    // Slows down guessing without holding a thread: the answer leaves after a timer.
    void deny(const Front::Done& done) {
        // Each denial waits authFailDelayMs on Front's timer, then sends a 401 with a Basic
        // challenge.
        front->after(std::chrono::milliseconds(cfg.authFailDelayMs), [done] {
            auto a = errorAnswer(401, "auth", "invalid credentials");
            a.headers.emplace_back("WWW-Authenticate", "Basic realm=\"sqlgate\", charset=\"UTF-8\"");
            done(std::move(a));
        });
    }

    // On a worker.
    void answer(const FrontRequest& req, const std::string& account, const Front::Done& done) {
        // A std::exception from parsing, running or encoding becomes a generic 500 that still
        // records the account. Its text is not sent to the client.
        try {
            done(execute(req, account));
        } catch (const std::exception&) {
            auto a = errorAnswer(500, "internal", "internal error");
            a.log.account = account;
            done(std::move(a));
        }
    }

    FrontAnswer execute(const FrontRequest& req, const std::string& account) {
        FrontAnswer a;
        a.log.account = account;
        ExecuteRequest er;
        std::string error;
        if (!parseExecuteRequest(req.body, er, error)) {
            a.status = 400;
            a.body = errorBody("request", error);
            a.log.error = error;
            return a;
        }
        Outcome o = db->run(er.sql, er.params);
        // A statement counts as a write if the backend reported one or its text looks like one.
        // Only writes, or any statement with logReads on, put their SQL and parameters into the
        // answer.
        a.log.wrote = o.wrote || looksLikeWrite(er.sql);
        if (a.log.wrote || cfg.logReads) {  // reads only with the opt-in read trace
            a.log.sql = std::move(er.sql);
            a.params = std::move(er.params);
        }
        a.status = o.status;
        // Errors keep the backend's status, and the audit entry records them as class: message.
        if (o.status != 200) {
            a.log.error = o.errorClass + ": " + o.message;
            a.body = errorBody(o.errorClass, o.message);
            return a;
        }
        // The audit row count sums rows over every result set.
        a.log.rows = rowCount(o.result);
        a.log.affected = o.result.rowsAffected;
        appendExecResult(a.body, o.result);
        return a;
    }
};

Gateway::Gateway(Config cfg) : impl_(std::make_unique<Impl>(std::move(cfg))) {}
Gateway::~Gateway() = default;

int Gateway::bind() { return impl_->front->bind(); }

void Gateway::run() { impl_->front->run(); }

void Gateway::stop() {
    // Set before Front stops, so throttled logons woken afterwards answer 503 instead of starting
    // a check.
    impl_->stopping = true;
    impl_->front->stop();
}

}  // namespace gwserver
