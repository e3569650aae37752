// The gateway's front under hostile or careless clients: idle and slow connections, floods of
// connections, requests that never finish or are not HTTP, password guessing. Raw loopback sockets,
// each group of clients from its own 127.x address so that the per-address caps apply to it alone.
#include "gwtest/GatewayProcess.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

using gwtest::GatewayClient;
using gwtest::GatewayProcess;
using nlohmann::json;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

void raiseDescriptorLimit() {
    rlimit lim{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &lim), 0);
    lim.rlim_cur = lim.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &lim);
}

struct RawReply {
    int status = 0;  // 0: closed or timed out before a whole answer
    std::string head, body;
    json error() const { return json::parse(body)["error"]; }
};

// One client connection from a chosen loopback address, speaking HTTP by hand.
class RawConn {
public:
    RawConn(int port, const std::string& from) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, from.c_str(), &local.sin_addr);
        sockaddr_in remote{};
        remote.sin_family = AF_INET;
        remote.sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
        int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
            ::connect(fd_, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~RawConn() {
        if (fd_ >= 0) ::close(fd_);
    }
    RawConn(const RawConn&) = delete;
    RawConn& operator=(const RawConn&) = delete;

    bool ok() const { return fd_ >= 0; }
    bool send(std::string_view data) {
        while (!data.empty()) {
            ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            data.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }
    // One answer (head and Content-Length body), or status 0 when the connection closed first or
    // nothing complete came within `timeout`.
    RawReply read(std::chrono::milliseconds timeout = 20s) {
        RawReply r;
        auto deadline = Clock::now() + timeout;
        for (;;) {
            auto end = buffer_.find("\r\n\r\n");
            if (end != std::string::npos) {
                std::string head = buffer_.substr(0, end + 4);
                std::size_t length = 0;
                std::string lower = head;
                std::transform(lower.begin(), lower.end(), lower.begin(),
                               [](unsigned char c) { return std::tolower(c); });
                if (auto p = lower.find("content-length:"); p != std::string::npos)
                    length = std::stoul(head.substr(p + 15));
                if (buffer_.size() >= end + 4 + length) {
                    r.head = head;
                    r.body = buffer_.substr(end + 4, length);
                    r.status = std::stoi(head.substr(9, 3));
                    buffer_.erase(0, end + 4 + length);
                    return r;
                }
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            pollfd p{fd_, POLLIN, 0};
            if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) return r;
            char chunk[16384];
            ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n <= 0) return r;
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }
    // True when the peer closed the connection within `timeout` (anything sent before is skipped).
    bool closedWithin(std::chrono::milliseconds timeout) {
        auto deadline = Clock::now() + timeout;
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            pollfd p{fd_, POLLIN, 0};
            if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
            char chunk[4096];
            ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n <= 0) return true;
        }
    }

private:
    int fd_ = -1;
    std::string buffer_;
};

const std::string kHealth = "GET /Ravok/health HTTP/1.1\r\nHost: gw\r\n\r\n";

std::string basic(const std::string& user, const std::string& password) {
    return "Basic " + gwtest::base64(user + ":" + password);
}

std::string execute(const std::string& authorization, const std::string& sql = "select 1") {
    std::string body = json{{"sql", sql}}.dump();
    return "POST /Ravok/execute HTTP/1.1\r\nHost: gw\r\nAuthorization: " + authorization +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::vector<std::string> logLines(const GatewayProcess& gw) {
    std::ifstream in(gw.dataDir() / "sqlgate.log", std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The log line is written once the answer is out, so it may trail the answer a little.
std::string waitForLogLine(const GatewayProcess& gw, std::size_t index) {
    for (auto t0 = Clock::now(); msSince(t0) < 10000; std::this_thread::sleep_for(20ms)) {
        auto lines = logLines(gw);
        if (lines.size() > index) return lines[index];
    }
    return {};
}

double loggedMs(const std::string& line) {
    auto p = line.find(" ms=");
    return p == std::string::npos ? -1 : std::stod(line.substr(p + 4));
}

}  // namespace

// Idle workstations, clients that trickle their requests and a password guesser together must not
// keep a normal client from its look-ups; the idle connections stay usable throughout.
TEST(GatewayFront, LookupsKeepAnsweringUnderIdleSlowAndGuessingClients) {
    raiseDescriptorLimit();
    GatewayProcess gw(json{{"requestTimeoutMs", 120000}, {"idleTimeoutMs", 120000}});
    GatewayClient client(gw.port());
    const std::string lookup = "select mat_name as val from _VavIR_4rarur.dbo._mats where mat_key = :p1";
    auto keys = client.rows("select mat_key from _mats");
    ASSERT_FALSE(keys.empty());
    std::size_t next = 0;
    // At least n look-ups, for at least minMs; the worst time of one.
    auto timeLookups = [&](int n, double minMs) {
        double worst = 0;
        const auto start = Clock::now();
        for (int i = 0; i < n || msSince(start) < minMs; ++i) {
            auto t0 = Clock::now();
            auto r = client.execute(lookup, {{"p1", keys[next++ % keys.size()][0]}});
            worst = std::max(worst, msSince(t0));
            EXPECT_EQ(r.status, 200) << r.body;
        }
        return worst;
    };
    const double quietWorst = timeLookups(20, 0);

    // 1000 kept-alive connections that asked once and then say nothing, from four addresses.
    std::vector<std::unique_ptr<RawConn>> idle;
    for (int i = 0; i < 1000; ++i) {
        idle.push_back(std::make_unique<RawConn>(gw.port(), "127.0.1." + std::to_string(1 + i % 4)));
        ASSERT_TRUE(idle.back()->ok()) << i;
        ASSERT_TRUE(idle.back()->send(kHealth));
    }
    for (auto& c : idle) ASSERT_EQ(c->read().status, 200);

    // 300 connections sending their head one byte at a time, a head that never ends.
    std::vector<std::unique_ptr<RawConn>> slow;
    for (int i = 0; i < 300; ++i) {
        slow.push_back(std::make_unique<RawConn>(gw.port(), "127.0.2.1"));
        ASSERT_TRUE(slow.back()->ok()) << i;
    }
    std::atomic<bool> stop{false};
    std::thread trickle([&] {
        const std::string head = "POST /Ravok/execute HTTP/1.1\r\nHost: gw\r\nX-Client-Id: ";
        for (std::size_t pos = 0; !stop; ++pos) {
            char byte = pos < head.size() ? head[pos] : 'x';
            for (auto& c : slow) c->send(std::string_view(&byte, 1));
            for (int i = 0; i < 10 && !stop; ++i) std::this_thread::sleep_for(50ms);
        }
    });

    // A burst of wrong passwords from one address, eight at a time, for as long as the test runs.
    std::atomic<int> refused{0}, throttled{0}, other{0};
    std::vector<std::thread> guessers;
    const auto guessStart = Clock::now();
    for (int g = 0; g < 8; ++g) {
        guessers.emplace_back([&, g] {
            for (int i = 0; !stop; ++i) {
                RawConn c(gw.port(), "127.0.3.1");
                if (!c.send(execute(basic(gwtest::kDemoUser, "guess-" + std::to_string(g) + "-" + std::to_string(i)))))
                    continue;
                RawReply r;
                while (r.status == 0 && !stop) r = c.read(100ms);
                if (r.status == 401)
                    ++refused;
                else if (r.status == 429)
                    ++throttled;
                else if (!stop)
                    ++other;
            }
        });
    }

    std::this_thread::sleep_for(500ms);  // let every kind of client get going
    const double loadedWorst = timeLookups(40, 4000);
    const double guessingMs = msSince(guessStart);
    stop = true;
    trickle.join();
    for (auto& t : guessers) t.join();

    std::printf(
        "look-ups: worst %.1f ms quiet, %.1f ms under load; guesser: %d checks, %d refused at once in %.0f ms\n",
        quietWorst, loadedWorst, refused.load(), throttled.load(), guessingMs);
    // "Each within 1 s"; on a machine so loaded that even the quiet look-ups crawl, relative to them.
    EXPECT_LT(loadedWorst, std::max(1000.0, 20 * quietWorst)) << "quiet worst " << quietWorst << " ms";
    // Every idle connection was held and still answers.
    for (auto& c : idle) ASSERT_TRUE(c->send(kHealth));
    int answered = 0;
    for (auto& c : idle) answered += c->read().status == 200;
    EXPECT_EQ(answered, 1000);
    // The guesser's password checks were spaced out: after n failures in a row the next check waits
    // 300 ms * 2^(n-1), so in T ms at most about log2(T / 300 + 1) + 1 checks ran (plus slack).
    EXPECT_EQ(other.load(), 0);
    EXPECT_GT(refused.load(), 0);
    EXPECT_LE(refused.load(), static_cast<int>(std::log2(guessingMs / 300 + 1)) + 3)
        << "in " << guessingMs << " ms; throttled " << throttled.load();
}

// Connections over the caps are answered 503 at once, per address and in total, and admitted again
// once others close.
TEST(GatewayFront, ConnectionCapsRefuseClearly) {
    GatewayProcess gw(json{{"maxConnections", 6}, {"maxConnectionsPerPeer", 3}});
    std::vector<std::unique_ptr<RawConn>> held;
    auto open = [&](const std::string& from) {
        auto c = std::make_unique<RawConn>(gw.port(), from);
        c->send(kHealth);
        auto r = c->read();
        held.push_back(std::move(c));
        return r;
    };
    for (int i = 0; i < 3; ++i) ASSERT_EQ(open("127.0.4.1").status, 200);
    struct Case {
        const char* from;
        int status;
        const char* message;
    } cases[] = {
        {"127.0.4.1", 503, "too many connections from this address"},
        {"127.0.4.2", 200, nullptr},
        {"127.0.4.2", 200, nullptr},
        {"127.0.4.2", 200, nullptr},
        {"127.0.4.3", 503, "too many connections"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        auto r = open(c.from);
        ASSERT_EQ(r.status, c.status);
        if (c.message) {
            EXPECT_EQ(r.error(), (json{{"class", "busy"}, {"message", c.message}}));
            EXPECT_NE(r.head.find("Connection: close"), std::string::npos) << r.head;
            EXPECT_TRUE(held.back()->closedWithin(10s));
        }
    }
    auto log = logLines(gw);
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) {
        return l.find("status=503") != std::string::npos && l.find("peer=127.0.4.3") != std::string::npos;
    }));
    // One of the first address's connections goes: that address is admitted again.
    held.erase(held.begin());
    RawReply again;
    for (auto t0 = Clock::now(); again.status != 200 && msSince(t0) < 10000; std::this_thread::sleep_for(50ms))
        again = open("127.0.4.1");
    EXPECT_EQ(again.status, 200);
}

// Requests the front refuses before any handler sees them: answered with the protocol's JSON error,
// the connection closed, one log line with the time spent, the peer and the path where known.
TEST(GatewayFront, RefusedRequestsAreAnsweredAndLogged) {
    GatewayProcess gw(json{{"requestTimeoutMs", 1000}, {"maxRequestBytes", 4096}});
    struct Case {
        const char* what;
        std::string send;
        int status;
        const char* cls;
        const char* loggedPath;
        bool slow;
    } cases[] = {
        {"head never ends", "POST /Ravok/execute?x=1 HTTP/1.1\r\nHost: gw\r\nX-Client-Id: slow", 408, "request",
         "path=\"/Ravok/execute\"", true},
        {"body never ends", "POST /Ravok/execute HTTP/1.1\r\nHost: gw\r\nContent-Length: 100\r\n\r\n{\"sql\":", 408,
         "request", "path=\"/Ravok/execute\"", true},
        {"bad header line", "GET /Ravok/health HTTP/1.1\r\nHost: gw\r\nno colon here\r\n\r\n", 400, "request",
         "path=\"/Ravok/health\"", false},
        {"not HTTP", std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", 15), 400, "request",
         "path=\"\"", false},
        {"Content-Length over the limit, no body sent",
         "POST /Ravok/execute HTTP/1.1\r\nHost: gw\r\nContent-Length: 1000000000\r\n\r\n", 413, "too_large",
         "path=\"/Ravok/execute\"", false},
        {"head over 64 KiB", "GET /Ravok/health HTTP/1.1\r\nX-Pad: " + std::string(70000, 'p') + "\r\n\r\n", 431,
         "too_large", "path=\"/Ravok/health\"", false},
    };
    std::size_t lines = logLines(gw).size();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RawConn conn(gw.port(), "127.0.0.1");
        ASSERT_TRUE(conn.send(c.send));
        auto r = conn.read();
        ASSERT_EQ(r.status, c.status) << r.head;
        EXPECT_EQ(r.error()["class"], c.cls);
        EXPECT_TRUE(conn.closedWithin(10s));
        std::string line = waitForLogLine(gw, lines++);
        EXPECT_NE(line.find("status=" + std::to_string(c.status)), std::string::npos) << line;
        EXPECT_NE(line.find("peer=127.0.0.1 "), std::string::npos) << line;
        EXPECT_NE(line.find(c.loggedPath), std::string::npos) << line;
        // The time from the request's first byte to the answer: the deadline for the slow ones,
        // far less than the uptime of the machine for all of them.
        double ms = loggedMs(line);
        EXPECT_GE(ms, c.slow ? 900 : 0) << line;
        EXPECT_LT(ms, 60000) << line;
    }
    // A client header with bytes that are not UTF-8 is logged escaped; Persian text stays readable.
    RawConn conn(gw.port(), "127.0.0.1");
    ASSERT_TRUE(conn.send("GET /Ravok/health HTTP/1.1\r\nHost: gw\r\nX-Client-Id: a\xff\xc0z شعبه ۲\r\n\r\n"));
    ASSERT_EQ(conn.read().status, 200);
    std::string line = waitForLogLine(gw, lines++);
    EXPECT_NE(line.find("client=\"a\\xff\\xc0z شعبه ۲\""), std::string::npos) << line;
}

// Password checks of one address run one at a time and further apart after every failure, on
// timers: a guesser neither gets the hash computed at will nor occupies the single worker, and
// others (a right password from elsewhere, look-ups) go on meanwhile.
TEST(GatewayFront, FailedLogonsAreThrottledPerPeerWithoutStallingOthers) {
    GatewayProcess gw(json{{"threads", 1}, {"authFailDelayMs", 200}, {"authFailDelayMaxMs", 800}});
    GatewayClient client(gw.port());
    ASSERT_EQ(client.rows("select 1"), json::parse("[[1]]"));

    const int guesses = 6;
    std::vector<std::unique_ptr<RawConn>> conns;
    const auto t0 = Clock::now();
    for (int i = 0; i < guesses; ++i) {
        conns.push_back(std::make_unique<RawConn>(gw.port(), "127.0.5.1"));
        ASSERT_TRUE(conns.back()->send(execute(basic(gwtest::kDemoUser, "wrong-" + std::to_string(i)))));
    }
    std::vector<double> doneAt(guesses);
    std::vector<std::thread> readers;
    for (int i = 0; i < guesses; ++i) {
        readers.emplace_back([&, i] {
            auto r = conns[static_cast<std::size_t>(i)]->read(60s);
            EXPECT_EQ(r.status, 401);
            doneAt[static_cast<std::size_t>(i)] = msSince(t0);
        });
    }
    // While the guesses wait, a first logon from another address and look-ups are answered.
    RawConn other(gw.port(), "127.0.5.2");
    ASSERT_TRUE(other.send(execute(basic(gwtest::kDemoUser, gwtest::kDemoPassword))));
    EXPECT_EQ(other.read().status, 200);
    for (int i = 0; i < 20; ++i) ASSERT_EQ(client.rows("select 2"), json::parse("[[2]]"));
    const double othersDone = msSince(t0);
    for (auto& t : readers) t.join();
    // Checks after failures 1..5 waited 200, 400, 800, 800, 800 ms (the cap), one after the other.
    double last = *std::max_element(doneAt.begin(), doneAt.end());
    EXPECT_GE(last, 200 + 400 + 800 + 800 + 800) << "guesses were not spaced out";
    EXPECT_LT(othersDone, last) << "the other logon and the look-ups waited for the guesses";

    // More waiting checks from one address than the throttle queues are refused at once with 429.
    std::vector<std::unique_ptr<RawConn>> flood;
    for (int i = 0; i < 40; ++i) {
        flood.push_back(std::make_unique<RawConn>(gw.port(), "127.0.5.1"));
        ASSERT_TRUE(flood.back()->send(execute(basic(gwtest::kDemoUser, "flood-" + std::to_string(i)))));
    }
    std::this_thread::sleep_for(1s);
    int refusedAtOnce = 0;
    for (auto& c : flood) {
        auto r = c->read(50ms);
        if (r.status == 0 || r.status == 401) continue;  // still waiting its turn, or had it
        ASSERT_EQ(r.status, 429) << r.head;
        EXPECT_EQ(r.error()["class"], "auth");
        EXPECT_NE(r.head.find("Retry-After:"), std::string::npos);
        ++refusedAtOnce;
    }
    EXPECT_GE(refusedAtOnce, 40 - 32 - 1);
}
