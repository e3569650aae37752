#include "gwserver/Gateway.h"

#include "gwserver/AuditLog.h"
#include "gwserver/Authenticator.h"
#include "gwserver/Database.h"
#include "gwserver/Protocol.h"

#include "objects/Objects.h"
#include "tsql/Engine.h"
#include "vezured_version.h"

#include <httplib.h>

#include <sys/socket.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace gwserver {

namespace {
constexpr const char* kJson = "application/json; charset=utf-8";

// What the execute handler learned about a request, for the log line written after the answer.
struct RequestNote {
    bool set = false;
    std::string account;
    std::size_t rows = 0;
    std::int64_t affected = 0;
    bool wrote = false;
    std::string sql;
    tsql::Params params;
    std::string error;
};
thread_local RequestNote tlsNote;
thread_local std::chrono::steady_clock::time_point tlsStart;
}  // namespace

struct Gateway::Impl {
    Config cfg;
    tsql::Engine engine;
    std::unique_ptr<Database> db;
    Authenticator auth;
    AuditLog log;
    std::unique_ptr<httplib::Server> server;
    int listenFd = -1;

    explicit Impl(Config c)
        : cfg(std::move(c)),
          auth(cfg.accounts),
          log(cfg.logFile.empty() ? std::filesystem::path() : cfg.resolve(cfg.logFile), cfg.logToStderr) {
        objects::registerProcedures(engine);
        db = std::make_unique<Database>(cfg.databasePath(), engine,
                                        DatabaseLimits{cfg.maxRows, std::chrono::milliseconds(cfg.statementTimeoutMs),
                                                       std::chrono::milliseconds(cfg.busyTimeoutMs), cfg.maxResultBytes});
        if (cfg.tlsEnabled()) {
            auto cert = cfg.resolve(cfg.tlsCert).string();
            auto key = cfg.resolve(cfg.tlsKey).string();
            auto ssl = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
            if (!ssl->is_valid()) throw std::runtime_error("cannot use the TLS certificate " + cert + " with key " + key);
            server = std::move(ssl);
        } else {
            server = std::make_unique<httplib::Server>();
        }
        setUp();
    }

    void setUp() {
        auto& s = *server;
        int threads = cfg.threads;
        s.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
        s.set_tcp_nodelay(true);
        // Only SO_REUSEADDR: with httplib's default SO_REUSEPORT a second gateway could bind the same
        // port and take half of the connections. The descriptor is kept to widen the backlog.
        s.set_socket_options([this](socket_t sock) {
            int yes = 1;
            ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
            listenFd = sock;
        });
        s.set_keep_alive_max_count(1000000);
        s.set_keep_alive_timeout(5);
        s.set_payload_max_length(cfg.maxRequestBytes);
        s.set_read_timeout(30, 0);
        s.set_write_timeout(30, 0);

        s.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
            tlsStart = std::chrono::steady_clock::now();
            tlsNote = RequestNote{};
            return httplib::Server::HandlerResponse::Unhandled;
        });
        s.Get("/Ravok/health", [](const httplib::Request&, httplib::Response& res) {
            std::string body = "{\"status\":\"ok\",\"version\":";
            appendJsonString(body, VEZURED_VERSION);
            body += '}';
            res.set_content(body, kJson);
        });
        s.Post("/Ravok/execute", [this](const httplib::Request& req, httplib::Response& res) { execute(req, res); });
        // Answers httplib makes itself (unknown path, too large, unreadable request) get the same
        // error body as ours.
        s.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
            if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            std::string cls = "request", msg = "malformed request";
            if (res.status == 404) cls = "not_found", msg = "unknown path";
            else if (res.status == 405) cls = "not_found", msg = "method not allowed";
            else if (res.status == 413) cls = "too_large", msg = "request too large";
            else if (res.status == 414) cls = "too_large", msg = "request line too long";
            else if (res.status >= 500) cls = "internal", msg = "internal error";
            res.set_content(errorBody(cls, msg), kJson);
            tlsNote.error = msg;
            return httplib::Server::HandlerResponse::Handled;
        }));
        s.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
            res.status = 500;
            res.set_content(errorBody("internal", "internal error"), kJson);
        });
        s.set_logger([this](const httplib::Request& req, const httplib::Response& res) { writeLog(req, res); });
    }

    void execute(const httplib::Request& req, httplib::Response& res) {
        RequestNote& note = tlsNote;
        note.set = true;
        auto account = auth.check(req.get_header_value("Authorization"));
        if (!account) {
            // Slows down guessing; the PBKDF2 check already costs a little.
            std::this_thread::sleep_for(std::chrono::milliseconds(cfg.authFailDelayMs));
            res.status = 401;
            res.set_header("WWW-Authenticate", "Basic realm=\"sqlgate\", charset=\"UTF-8\"");
            res.set_content(errorBody("auth", "invalid credentials"), kJson);
            note.error = "invalid credentials";
            return;
        }
        note.account = *account;
        ExecuteRequest er;
        std::string error;
        if (!parseExecuteRequest(req.body, er, error)) {
            res.status = 400;
            res.set_content(errorBody("request", error), kJson);
            note.error = error;
            return;
        }
        Outcome o = db->run(er.sql, er.params);
        note.wrote = o.wrote || looksLikeWrite(er.sql);
        if (note.wrote || cfg.logReads) {  // reads only with the opt-in read trace
            note.sql = std::move(er.sql);
            note.params = std::move(er.params);
        }
        res.status = o.status;
        if (o.status != 200) {
            note.error = o.errorClass + ": " + o.message;
            res.set_content(errorBody(o.errorClass, o.message), kJson);
            return;
        }
        note.rows = rowCount(o.result);
        note.affected = o.result.rowsAffected;
        std::string body;
        appendExecResult(body, o.result);
        res.body = std::move(body);
        res.set_header("Content-Type", kJson);
    }

    void writeLog(const httplib::Request& req, const httplib::Response& res) {
        RequestNote& note = tlsNote;
        AuditEntry e;
        e.status = res.status;
        e.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - tlsStart).count();
        e.peer = req.remote_addr;
        e.clientId = req.get_header_value("X-Client-Id");
        e.userCode = req.get_header_value("X-User-Code");
        e.path = req.path;
        e.account = note.account;
        e.rows = note.rows;
        e.affected = note.affected;
        e.wrote = note.wrote;
        e.sql = std::move(note.sql);
        e.params = &note.params;
        e.error = std::move(note.error);
        log.write(e);
        tlsNote = RequestNote{};
    }
};

Gateway::Gateway(Config cfg) : impl_(std::make_unique<Impl>(std::move(cfg))) {}
Gateway::~Gateway() = default;

int Gateway::bind() {
    auto& cfg = impl_->cfg;
    int port = cfg.port;
    if (port == 0) {
        port = impl_->server->bind_to_any_port(cfg.host);
        if (port <= 0) throw std::runtime_error("cannot listen on " + cfg.host);
    } else if (!impl_->server->bind_to_port(cfg.host, cfg.port)) {
        throw std::runtime_error("cannot listen on " + cfg.host + ":" + std::to_string(cfg.port));
    }
    // httplib listens with a backlog of 5; many clients connecting at once would overflow it and
    // see their first request reset.
    if (impl_->listenFd >= 0) ::listen(impl_->listenFd, SOMAXCONN);
    return port;
}

void Gateway::run() { impl_->server->listen_after_bind(); }

void Gateway::stop() { impl_->server->stop(); }

}  // namespace gwserver
