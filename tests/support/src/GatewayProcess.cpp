#include "gwtest/GatewayProcess.h"
#include "gwtest/PgCluster.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;

namespace gwtest {

std::string sqlgatePath() { return SQLGATE_BINARY; }

std::string base64(std::string_view in) {
    static constexpr char a[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    auto b = [&](std::size_t k) {
        return k < in.size() ? static_cast<unsigned>(static_cast<unsigned char>(in[k])) : 0u;
    };
    for (; i < in.size(); i += 3) {
        unsigned v = b(i) << 16 | b(i + 1) << 8 | b(i + 2);
        out += a[v >> 18 & 63];
        out += a[v >> 12 & 63];
        out += i + 1 < in.size() ? a[v >> 6 & 63] : '=';
        out += i + 2 < in.size() ? a[v & 63] : '=';
    }
    return out;
}

namespace {

// prefix: a name (placed in the system's temporary directory) or an absolute path prefix.
fs::path makeTempDir(const char* prefix) {
    fs::path p(prefix);
    std::string pattern = (p.is_absolute() ? p : fs::temp_directory_path() / p).string() + "XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    return fs::path(buf.data());
}

// Starts sqlgate and reads its "listening on HOST:PORT" line.
pid_t spawn(const std::vector<std::string>& args, int& port, int timeoutSeconds) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string out;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fds[0], POLLIN, 0};
        int r = left.count() > 0 ? ::poll(&p, 1, static_cast<int>(left.count())) : 0;
        char buf[256];
        ssize_t n = r > 0 ? ::read(fds[0], buf, sizeof buf) : -1;
        if (n > 0) {
            out.append(buf, static_cast<std::size_t>(n));
            auto nl = out.find('\n');
            if (nl == std::string::npos) continue;
            ::close(fds[0]);
            std::string line = out.substr(0, nl);
            auto colon = line.rfind(':');
            if (line.rfind("listening on ", 0) == 0 && colon != std::string::npos) {
                port = std::atoi(line.c_str() + colon + 1);
                if (port > 0) return pid;
            }
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            throw std::runtime_error("sqlgate printed an unexpected line: " + line);
        }
        ::close(fds[0]);
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        throw std::runtime_error(r == 0 ? "sqlgate did not start in time"
                                        : "sqlgate exited before listening (status " + std::to_string(status) + ")");
    }
}

bool waitExit(pid_t pid, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid || r < 0) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void terminate(pid_t pid) {
    ::kill(pid, SIGTERM);
    if (!waitExit(pid, std::chrono::seconds(15))) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

// Template data directories, one per scale, made once with `sqlgate --demo` and kept in
// <directory of sqlgate>/gwtest-cache/ under a name derived from the binary's size and time, so
// the test processes CTest starts one per test share them, and a rebuilt gateway makes new ones.
fs::path templateDir(int scale) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    fs::path bin = sqlgatePath();
    fs::path cache = bin.parent_path() / "gwtest-cache";
    fs::create_directories(cache);
    auto stamp = fs::last_write_time(bin).time_since_epoch().count();
    std::string prefix = "scale" + std::to_string(scale) + "-";
    fs::path dir = cache / (prefix + std::to_string(fs::file_size(bin)) + "-" + std::to_string(stamp));
    if (fs::exists(dir / "ready")) return dir;

    fs::path work = makeTempDir((cache / "building-").string().c_str());
    std::vector<std::string> args = {sqlgatePath(), "--demo", "--data", work.string(), "--listen", "127.0.0.1:0"};
    if (scale > 0) {
        args.push_back("--scale");
        args.push_back(std::to_string(scale));
    }
    int port = 0;
    pid_t pid = spawn(args, port, scale > 0 ? 3600 : 300);
    terminate(pid);  // a clean stop checkpoints the WAL into the database file
    std::ofstream(work / "ready") << "ok\n";
    std::error_code ec;
    fs::rename(work, dir, ec);  // another test process may have won the race: use its copy
    if (ec) fs::remove_all(work, ec);
    for (auto& e : fs::directory_iterator(cache, ec))  // older builds' templates of this scale
        if (e.path() != dir && e.path().filename().string().rfind(prefix, 0) == 0) fs::remove_all(e.path(), ec);
    return dir;
}

}  // namespace

GatewayProcess::GatewayProcess(json configOverrides) : GatewayProcess(GatewayOptions{std::move(configOverrides), 0}) {}

GatewayProcess::GatewayProcess(GatewayOptions options) {
    const char* backend = std::getenv("VEZURED_TEST_BACKEND");
    if (backend && std::string(backend) == "postgres" && !options.demo && !options.config.contains("backend")) {
        static PgCluster cluster;
        static std::atomic<int> databases{0};
        if (!cluster.available()) throw std::runtime_error("VEZURED_TEST_BACKEND=postgres: " + cluster.whyNot());
        options.config["backend"] = cluster.createDatabase("gwtest_" + std::to_string(++databases));
        options.demo = true;
    }
    demo_ = options.demo;
    scale_ = options.scale;
    dataDir_ = makeTempDir("gwtest-");
    if (!demo_) {
        fs::path tpl = templateDir(options.scale);
        for (const char* name : {"vezured.db", "sqlgate.conf"})
            if (fs::exists(tpl / name)) fs::copy_file(tpl / name, dataDir_ / name);
    }
    if (!options.config.empty()) {
        json conf = json::object();
        if (std::ifstream in(dataDir_ / "sqlgate.conf"); in) conf = json::parse(in);
        conf.merge_patch(options.config);
        std::ofstream(dataDir_ / "sqlgate.conf") << conf.dump(2);
    }
    start();
}

GatewayProcess::~GatewayProcess() {
    if (pid_ > 0) terminate(pid_);
    std::error_code ec;
    fs::remove_all(dataDir_, ec);
}

void GatewayProcess::start() {
    if (pid_ > 0) throw std::logic_error("sqlgate is already running");
    std::vector<std::string> args = {sqlgatePath(), "--data", dataDir_.string(), "--listen", "127.0.0.1:0"};
    if (demo_) {
        args.push_back("--demo");
        if (scale_ > 0) {
            args.push_back("--scale");
            args.push_back(std::to_string(scale_));
        }
    }
    pid_ = spawn(args, port_, demo_ ? 600 : 120);
}

void GatewayProcess::stop() {
    if (pid_ <= 0) return;
    terminate(pid_);
    pid_ = -1;
}

void GatewayProcess::kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

json Reply::json() const { return nlohmann::json::parse(body); }

GatewayClient::GatewayClient(int port, std::string user, std::string password)
    : http_("127.0.0.1", port), user_(std::move(user)), password_(std::move(password)) {
    http_.set_keep_alive(true);
    http_.set_tcp_nodelay(true);  // headers and body go out in separate writes
    http_.set_read_timeout(120, 0);
    http_.set_write_timeout(120, 0);
}

Reply GatewayClient::post(const std::string& path, const std::string& body, bool auth,
                          const httplib::Headers& headers) {
    httplib::Headers h = headers;
    if (auth) {
        auto a = httplib::make_basic_authentication_header(user_, password_);
        h.emplace(a.first, a.second);
    }
    auto res = http_.Post(path.c_str(), h, body, "application/json");
    if (!res) return {0, httplib::to_string(res.error())};
    return {res->status, res->body};
}

Reply GatewayClient::get(const std::string& path, bool auth) {
    httplib::Headers h;
    if (auth) {
        auto a = httplib::make_basic_authentication_header(user_, password_);
        h.emplace(a.first, a.second);
    }
    auto res = http_.Get(path.c_str(), h);
    if (!res) return {0, httplib::to_string(res.error())};
    return {res->status, res->body};
}

Reply GatewayClient::execute(const std::string& sql, const json& params, const httplib::Headers& headers) {
    json body = {{"sql", sql}, {"params", params}};
    return post("/Ravok/execute", body.dump(), true, headers);
}

json GatewayClient::query(const std::string& sql, const json& params) {
    Reply r = execute(sql, params);
    if (r.status != 200)
        throw std::runtime_error("sqlgate answered " + std::to_string(r.status) + ": " + r.body + "\nfor: " + sql);
    return r.json();
}

json GatewayClient::rows(const std::string& sql, const json& params) {
    json j = query(sql, params);
    if (j["results"].empty()) throw std::runtime_error("no result set for: " + sql);
    return j["results"][0]["rows"];
}

}  // namespace gwtest
