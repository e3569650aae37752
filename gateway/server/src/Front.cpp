// Boost.Beast over Asio: one small event loop holds every connection; a request occupies a worker
// only while its handler runs.
#include "gwserver/Front.h"

#include "gwserver/Protocol.h"

#include <utility>  // before Asio: its awaitable.hpp uses std::exchange without including it

// Asio 1.18 looks for C++20 coroutines only under GCC's name for them; Clang (the fuzzing build)
// has them too, in the same <coroutine>.
#if defined(__clang__) && defined(__cpp_impl_coroutine) && !defined(BOOST_ASIO_HAS_CO_AWAIT)
#define BOOST_ASIO_HAS_CO_AWAIT 1
#endif

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>
#include <unordered_map>

namespace gwserver {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kJson = "application/json; charset=utf-8";
constexpr auto kLingerTime = std::chrono::seconds(1);
constexpr std::size_t kLingerBytes = 1u << 20;
constexpr int kMaxRefusing = 64;  // refusals being written at once; beyond, a refused socket is just closed

template <class T>
struct IsTls : std::false_type {};
template <class T>
struct IsTls<beast::ssl_stream<T>> : std::true_type {};

// Parse errors of HTTP itself (as opposed to the socket failing or the peer going away).
bool isHttpError(const beast::error_code& ec) {
    return ec.category() == http::make_error_code(http::error::bad_target).category() &&
           ec != http::error::end_of_stream && ec != http::error::partial_message;
}

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// The target of a request line still in the buffer ("POST /Ravok/execute HTTP/1.1"), for the log of
// a request whose head could not be parsed.
std::string pathOfRequestLine(std::string_view raw) {
    auto eol = raw.find('\n');
    std::string_view line = raw.substr(0, eol == std::string_view::npos ? std::min<std::size_t>(raw.size(), 512) : eol);
    auto sp1 = line.find(' ');
    if (sp1 == std::string_view::npos) return {};
    auto rest = line.substr(sp1 + 1);
    auto sp2 = rest.find(' ');
    if (sp2 == std::string_view::npos) return {};  // the target itself may be cut: leave it unknown
    return std::string(rest.substr(0, std::min<std::size_t>(sp2, rest.find('?'))));
}

}  // namespace

// The deadline of one request's head and body; shared with its timer, which may fire late.
struct Deadline {
    bool armed = true;
    bool passed = false;
};

// One accepted connection, as far as stop() needs to see it. Touched only on the connection's strand.
struct Conn {
    enum class Phase { Reading, Busy, Writing };
    asio::any_io_executor executor;
    std::string peer;
    beast::tcp_stream* tcp = nullptr;  // while the session runs
    Phase phase = Phase::Reading;
    bool closing = false;
};

struct Front::Impl {
    FrontSettings s;
    Handler handler;
    Logger logger;
    std::atomic<bool> stopping{false};

    // Declared before the event loop: sessions still pending when it is destroyed use them.
    std::mutex mutex;  // guards the members up to `timers`
    int open = 0;
    int refusing = 0;
    std::unordered_map<std::string, int> perPeer;
    std::set<std::shared_ptr<Conn>> conns;
    std::set<std::shared_ptr<asio::steady_timer>> timers;

    asio::io_context ioc;
    std::optional<asio::ssl::context> tls;
    tcp::acceptor acceptor{asio::make_strand(ioc)};
    asio::thread_pool workers;

    Impl(FrontSettings settings, Handler h, Logger l)
        : s(std::move(settings)),
          handler(std::move(h)),
          logger(std::move(l)),
          workers(static_cast<std::size_t>(std::max(1, s.workers))) {
        if (!s.tlsCert.empty() && !s.tlsKey.empty()) {
            tls.emplace(asio::ssl::context::tls_server);
            tls->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                             asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                             asio::ssl::context::no_tlsv1_1 | asio::ssl::context::single_dh_use);
            // Thousands of idle TLS connections: OpenSSL frees a connection's buffers between records.
            SSL_CTX_set_mode(tls->native_handle(), SSL_MODE_RELEASE_BUFFERS);
            beast::error_code ec;
            tls->use_certificate_chain_file(s.tlsCert.string(), ec);
            if (!ec) tls->use_private_key_file(s.tlsKey.string(), asio::ssl::context::pem, ec);
            if (ec)
                throw std::runtime_error("cannot use the TLS certificate " + s.tlsCert.string() + " with key " +
                                         s.tlsKey.string() + ": " + ec.message());
        }
    }

    ~Impl() {
        workers.join();
        std::lock_guard lock(mutex);
        timers.clear();
        conns.clear();
    }

    // ---- connection admission ----

    enum class Admission { Accepted, Full, PeerFull };

    Admission admit(const std::string& peer) {
        std::lock_guard lock(mutex);
        if (open >= s.maxConnections) return Admission::Full;
        int& n = perPeer[peer];
        if (n >= s.maxConnectionsPerPeer) return Admission::PeerFull;
        ++n;
        ++open;
        return Admission::Accepted;
    }

    void release(const std::string& peer) {
        std::lock_guard lock(mutex);
        --open;
        auto it = perPeer.find(peer);
        if (it != perPeer.end() && --it->second <= 0) perPeer.erase(it);
    }

    // Keeps the connection counted and findable by stop() while its session runs.
    struct Registration {
        Impl* self;
        std::shared_ptr<Conn> conn;
        Registration(Impl* i, std::shared_ptr<Conn> c) : self(i), conn(std::move(c)) {
            std::lock_guard lock(self->mutex);
            self->conns.insert(conn);
        }
        ~Registration() {
            conn->tcp = nullptr;
            {
                std::lock_guard lock(self->mutex);
                self->conns.erase(conn);
            }
            self->release(conn->peer);
        }
    };

    // ---- answering ----

    void log(AuditEntry& e, const std::string& peer, Clock::time_point t0) {
        e.peer = peer;
        e.ms = msSince(t0);
        if (logger) logger(e);
    }

    static FrontAnswer errorAnswer(int status, std::string_view cls, std::string_view message) {
        FrontAnswer a;
        a.status = status;
        a.body = errorBody(cls, message);
        a.log.status = status;
        a.log.error = std::string(message);
        return a;
    }

    template <class Stream>
    asio::awaitable<bool> write(Stream& stream, FrontAnswer& a, bool keepAlive) {
        http::response<http::string_body> res{static_cast<http::status>(a.status), 11};
        res.set(http::field::content_type, kJson);
        for (auto& [name, value] : a.headers) res.set(name, value);
        res.keep_alive(keepAlive);
        res.body() = std::move(a.body);
        res.prepare_payload();
        beast::error_code ec;
        beast::get_lowest_layer(stream).expires_after(s.writeTimeout);
        co_await http::async_write(stream, res, asio::redirect_error(asio::use_awaitable, ec));
        beast::get_lowest_layer(stream).expires_never();
        co_return !ec;
    }

    // Ends a connection after an answer of ours: the peer gets to read it even when it is still
    // sending (closing with unread input would reset the connection and lose the answer).
    template <class Stream>
    asio::awaitable<void> closeGracefully(Stream& stream) {
        auto& tcp = beast::get_lowest_layer(stream);
        beast::error_code ec;
        tcp.expires_after(kLingerTime);
        if constexpr (IsTls<Stream>::value) {
            co_await stream.async_shutdown(asio::redirect_error(asio::use_awaitable, ec));
        } else {
            tcp.socket().shutdown(tcp::socket::shutdown_send, ec);
            char scratch[16384];
            std::size_t drained = 0;
            while (!ec && drained < kLingerBytes) {
                drained +=
                    co_await tcp.async_read_some(asio::buffer(scratch), asio::redirect_error(asio::use_awaitable, ec));
            }
        }
        tcp.socket().close(ec);
    }

    // Hands the request to the handler and resumes on the connection's strand with the answer.
    template <class Token>
    auto handle(FrontRequest&& request, Token&& token) {
        return asio::async_initiate<Token, void(FrontAnswer)>(
            [this](auto completion, FrontRequest req) {
                auto ex =
                    asio::prefer(asio::get_associated_executor(completion), asio::execution::outstanding_work.tracked);
                auto shared = std::make_shared<decltype(completion)>(std::move(completion));
                auto once = std::make_shared<std::atomic<bool>>(false);
                Done done = [ex, shared, once](FrontAnswer a) {
                    if (once->exchange(true)) return;
                    asio::post(ex, [shared, a = std::move(a)]() mutable { (*shared)(std::move(a)); });
                };
                try {
                    handler(std::move(req), done);
                } catch (...) {
                    done(errorAnswer(500, "internal", "internal error"));
                }
            },
            token, std::move(request));
    }

    // ---- sessions ----

    template <class Stream>
    asio::awaitable<void> serve(Stream stream, std::shared_ptr<Conn> conn) {
        Registration registration(this, conn);
        auto& tcp = beast::get_lowest_layer(stream);
        conn->tcp = &tcp;
        beast::error_code ec;
        if (conn->closing) co_return;
        if constexpr (IsTls<Stream>::value) {
            tcp.expires_after(s.requestTimeout);
            co_await stream.async_handshake(asio::ssl::stream_base::server,
                                            asio::redirect_error(asio::use_awaitable, ec));
            if (ec) co_return;
        }
        beast::flat_buffer buffer;
        for (;;) {
            conn->phase = Conn::Phase::Reading;
            if (conn->closing) break;
            if (buffer.size() == 0) {
                // Idle between requests: costs a socket, this frame and a small buffer, nothing
                // more (the buffer of an earlier big request is given back first).
                buffer.shrink_to_fit();
                tcp.expires_after(s.idleTimeout);
                std::size_t n = co_await stream.async_read_some(buffer.prepare(4096),
                                                                asio::redirect_error(asio::use_awaitable, ec));
                buffer.commit(n);
                if (ec || conn->closing) break;
            }
            const auto t0 = Clock::now();
            // One deadline for the head and the body. Not the stream's own expiry: that closes the
            // socket, and a client past the deadline gets a 408 first.
            tcp.expires_never();
            auto deadline = std::make_shared<Deadline>();
            asio::steady_timer deadlineTimer(conn->executor, s.requestTimeout);
            deadlineTimer.async_wait([deadline, conn](const beast::error_code& e) {
                if (e || !deadline->armed || !conn->tcp) return;
                deadline->passed = true;
                beast::error_code ignored;
                conn->tcp->socket().cancel(ignored);
            });
            http::request_parser<http::string_body> parser;
            parser.header_limit(static_cast<std::uint32_t>(std::min<std::size_t>(s.maxHeadBytes, UINT32_MAX)));
            // Checked against the Content-Length below, so that a refusal can name the path.
            // (Not boost::none: Beast 1.74 compares a length with an empty limit as "over".)
            parser.body_limit(std::numeric_limits<std::uint64_t>::max());
            co_await http::async_read_header(stream, buffer, parser, asio::redirect_error(asio::use_awaitable, ec));

            FrontRequest req;
            req.peer = conn->peer;
            auto& head = parser.get();
            auto target = std::string_view(head.target().data(), head.target().size());
            req.path = std::string(target.substr(0, target.find('?')));
            if (ec && req.path.empty()) {
                auto raw = buffer.data();
                req.path = pathOfRequestLine(std::string_view(static_cast<const char*>(raw.data()), raw.size()));
            }
            auto field = [&](http::field f) {
                auto it = head.find(f);
                return it == head.end() ? std::string() : std::string(it->value());
            };
            req.clientId = std::string(head["X-Client-Id"]);
            req.userCode = std::string(head["X-User-Code"]);

            std::optional<FrontAnswer> refusal;
            if (ec) {
                if (conn->closing) break;
                if (deadline->passed)
                    refusal = errorAnswer(408, "request", "request not complete in time");
                else if (ec == http::error::header_limit)
                    refusal = errorAnswer(431, "too_large", "request head too large");
                else if (ec == http::error::body_limit)
                    refusal = errorAnswer(413, "too_large", "request too large");
                else if (isHttpError(ec))
                    refusal = errorAnswer(400, "request", "malformed request");
                else
                    break;  // the peer went away (or the socket failed): nobody to answer
            } else if (auto length = parser.content_length(); length && *length > s.maxRequestBytes) {
                refusal = errorAnswer(413, "too_large", "request too large");
            } else if (!parser.is_done()) {
                if (beast::iequals(field(http::field::expect), "100-continue")) {
                    static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
                    co_await asio::async_write(stream, asio::buffer(kContinue.data(), kContinue.size()),
                                               asio::redirect_error(asio::use_awaitable, ec));
                }
                if (!ec) {
                    parser.body_limit(s.maxRequestBytes);
                    co_await http::async_read(stream, buffer, parser, asio::redirect_error(asio::use_awaitable, ec));
                }
                if (ec) {
                    if (conn->closing) break;
                    if (deadline->passed)
                        refusal = errorAnswer(408, "request", "request not complete in time");
                    else if (ec == http::error::body_limit)
                        refusal = errorAnswer(413, "too_large", "request too large");
                    else if (isHttpError(ec))
                        refusal = errorAnswer(400, "request", "malformed request");
                    else
                        break;
                }
            }
            deadline->armed = false;
            deadlineTimer.cancel();
            if (refusal) {
                refusal->log.path = req.path;
                refusal->log.clientId = req.clientId;
                refusal->log.userCode = req.userCode;
                tcp.expires_never();
                log(refusal->log, conn->peer, t0);
                co_await write(stream, *refusal, false);
                co_await closeGracefully(stream);
                co_return;
            }
            tcp.expires_never();

            bool keepAlive = head.keep_alive();
            req.method = std::string(head.method_string());
            req.authorization = field(http::field::authorization);
            req.body = std::move(head.body());
            std::string path = req.path, clientId = req.clientId, userCode = req.userCode;

            conn->phase = Conn::Phase::Busy;
            FrontAnswer answer = co_await handle(std::move(req), asio::use_awaitable);
            conn->phase = Conn::Phase::Writing;
            if (conn->closing) keepAlive = false;
            // The audit line is written before the answer goes out: a client that has its answer finds the line.
            answer.log.status = answer.status;
            answer.log.path = std::move(path);
            answer.log.clientId = std::move(clientId);
            answer.log.userCode = std::move(userCode);
            answer.log.params = &answer.params;
            log(answer.log, conn->peer, t0);
            bool written = co_await write(stream, answer, keepAlive);
            if (!written) co_return;
            if (!keepAlive) {
                co_await closeGracefully(stream);
                co_return;
            }
        }
        tcp.socket().close(ec);
    }

    // A connection over the caps: answered 503 at once and closed.
    template <class Stream>
    asio::awaitable<void> refuse(Stream stream, std::string peer, std::string message) {
        struct Count {
            Impl* self;
            ~Count() {
                std::lock_guard lock(self->mutex);
                --self->refusing;
            }
        } count{this};
        const auto t0 = Clock::now();
        auto& tcp = beast::get_lowest_layer(stream);
        beast::error_code ec;
        tcp.expires_after(std::chrono::seconds(2));
        if constexpr (IsTls<Stream>::value) {
            co_await stream.async_handshake(asio::ssl::stream_base::server,
                                            asio::redirect_error(asio::use_awaitable, ec));
            if (ec) co_return;
        }
        FrontAnswer a = errorAnswer(503, "busy", message);
        a.headers.emplace_back("Retry-After", "5");
        a.log.status = 503;
        log(a.log, peer, t0);
        co_await write(stream, a, false);
        co_await closeGracefully(stream);
    }

    template <class Stream>
    void spawn(Stream&& stream, std::shared_ptr<Conn> conn, Admission admission) {
        auto ex = conn->executor;
        if (admission == Admission::Accepted) {
            asio::co_spawn(ex, serve(std::forward<Stream>(stream), std::move(conn)), asio::detached);
            return;
        }
        std::string message =
            admission == Admission::Full ? "too many connections" : "too many connections from this address";
        asio::co_spawn(ex, refuse(std::forward<Stream>(stream), conn->peer, std::move(message)), asio::detached);
    }

    asio::awaitable<void> acceptLoop() {
        for (;;) {
            beast::error_code ec;
            tcp::socket socket =
                co_await acceptor.async_accept(asio::make_strand(ioc), asio::redirect_error(asio::use_awaitable, ec));
            if (stopping || ec == asio::error::operation_aborted) co_return;
            if (ec) {
                // Out of descriptors or a connection reset before accept: pause briefly, go on.
                asio::steady_timer pause(ioc, std::chrono::milliseconds(50));
                co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, ec));
                continue;
            }
            auto conn = std::make_shared<Conn>();
            conn->executor = socket.get_executor();
            auto remote = socket.remote_endpoint(ec);
            if (ec) continue;
            auto address = remote.address();
            if (address.is_v6() && address.to_v6().is_v4_mapped())
                address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
            conn->peer = address.to_string();
            socket.set_option(tcp::no_delay(true), ec);
            Admission admission = admit(conn->peer);
            if (admission != Admission::Accepted) {
                std::lock_guard lock(mutex);
                if (refusing >= kMaxRefusing) continue;  // the socket closes here
                ++refusing;
            }
            if (tls)
                spawn(beast::ssl_stream<beast::tcp_stream>(std::move(socket), *tls), std::move(conn), admission);
            else
                spawn(beast::tcp_stream(std::move(socket)), std::move(conn), admission);
        }
    }

    void shutDown() {
        beast::error_code ec;
        acceptor.close(ec);
        std::set<std::shared_ptr<Conn>> all;
        std::set<std::shared_ptr<asio::steady_timer>> pending;
        {
            std::lock_guard lock(mutex);
            all = conns;
            pending = timers;
        }
        for (auto& conn : all) {
            asio::post(conn->executor, [conn] {
                conn->closing = true;
                // A request being handled or answered finishes; reading or idle ends now.
                if (conn->tcp && conn->phase == Conn::Phase::Reading) conn->tcp->cancel();
            });
        }
        for (auto& t : pending) t->cancel();
    }
};

Front::Front(FrontSettings settings, Handler handler, Logger logger)
    : impl_(std::make_unique<Impl>(std::move(settings), std::move(handler), std::move(logger))) {}

Front::~Front() = default;

int Front::bind() {
    auto& im = *impl_;
    beast::error_code ec;
    tcp::endpoint endpoint;
    auto address = asio::ip::make_address(im.s.host, ec);
    if (!ec) {
        endpoint = tcp::endpoint(address, static_cast<unsigned short>(im.s.port));
    } else {
        tcp::resolver resolver(im.ioc);
        auto results = resolver.resolve(im.s.host, std::to_string(im.s.port), ec);
        if (ec || results.empty()) throw std::runtime_error("cannot resolve " + im.s.host);
        endpoint = *results.begin();
    }
    std::string where = im.s.host + ":" + std::to_string(im.s.port);
    im.acceptor.open(endpoint.protocol(), ec);
    // SO_REUSEADDR only: a second gateway must not be able to bind the same port and take half of
    // the connections (SO_REUSEPORT would allow that).
    if (!ec) im.acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) im.acceptor.bind(endpoint, ec);
    if (!ec) im.acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) throw std::runtime_error("cannot listen on " + where + ": " + ec.message());
    return im.acceptor.local_endpoint().port();
}

void Front::run() {
    auto& im = *impl_;
    if (!im.stopping) asio::co_spawn(im.acceptor.get_executor(), im.acceptLoop(), asio::detached);
    int n = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    std::vector<std::thread> loops;
    for (int i = 1; i < n; ++i) loops.emplace_back([&im] { im.ioc.run(); });
    im.ioc.run();
    for (auto& t : loops) t.join();
    im.workers.join();
}

void Front::stop() {
    auto& im = *impl_;
    if (im.stopping.exchange(true)) return;
    asio::post(im.acceptor.get_executor(), [&im] { im.shutDown(); });
}

void Front::onWorker(std::function<void()> job) { asio::post(impl_->workers, std::move(job)); }

void Front::after(std::chrono::milliseconds delay, std::function<void()> fn) {
    auto& im = *impl_;
    auto timer = std::make_shared<asio::steady_timer>(im.ioc, im.stopping ? std::chrono::milliseconds(0) : delay);
    {
        std::lock_guard lock(im.mutex);
        im.timers.insert(timer);
    }
    timer->async_wait([&im, timer, fn = std::move(fn)](const beast::error_code&) {
        {
            std::lock_guard lock(im.mutex);
            im.timers.erase(timer);
        }
        fn();
    });
}

}  // namespace gwserver
