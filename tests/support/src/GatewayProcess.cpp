/*
 * Starts and stops the sqlgate binary for tests and talks to it over HTTP. A GatewayProcess fills
 * a new data directory from a template: a SQLite demo database cached per build by templateDir,
 * or, with VEZURED_TEST_BACKEND=postgres, a clone of a PostgreSQL database that PgRun loads once
 * per process. It then merges the configuration overrides into sqlgate.conf, and start() spawns
 * the binary and reads the port from its first line of output. stop(), kill() and the destructor
 * reap the child, and runOnDatabase() writes past the gateway, rewriting CREATE TABLE text through
 * postgresSetupSql on PostgreSQL. GatewayClient wraps one keep-alive httplib client and adds Basic
 * credentials when asked.
 */
#include "gwtest/GatewayProcess.h"
#include "gwtest/PgCluster.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <mutex>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;

namespace gwtest {

// The path is fixed at compile time by the SQLGATE_BINARY macro.
std::string sqlgatePath() { return SQLGATE_BINARY; }

// An exact, case-sensitive match on "postgres"; an unset variable means SQLite.
bool postgresRun() {
    const char* backend = std::getenv("VEZURED_TEST_BACKEND");
    return backend && std::string(backend) == "postgres";
}

// Encodes three bytes at a time into four characters of the standard alphabet. b() reads bytes
// past the end as zero, and the last group's third and fourth characters become '=' when those
// bytes were missing. Example: "ab" gives v = 0x616200, whose 6-bit groups 24, 22, 8 and 0 yield
// "YWI=". Empty input gives an empty string.
std::string base64(std::string_view in) {
    static constexpr char a[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    auto b = [&](std::size_t k) {
        // Going through unsigned char keeps bytes above 127 from sign-extending into the upper
        // bits.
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
    // A relative prefix goes under the system temporary directory and an absolute one is used as
    // is; mkdtemp replaces the six X with a unique suffix and creates the directory.
    fs::path p(prefix);
    std::string pattern = (p.is_absolute() ? p : fs::temp_directory_path() / p).string() + "XXXXXX";
    // mkdtemp writes into its argument, so it needs a mutable, NUL-terminated buffer.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    return fs::path(buf.data());
}

// Starts sqlgate and reads its "listening on HOST:PORT" line.
pid_t spawn(const std::vector<std::string>& args, int& port, int timeoutSeconds) {
    // The pipe carries the child's standard output here. O_CLOEXEC keeps both ends out of other
    // programs the process starts, while the dup2 copy in the child survives exec.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    // In the child, standard output goes into the pipe and the binary replaces the process; if
    // execv fails the child exits with 127, which the parent sees as an exit before listening.
    if (pid == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    // The parent's write end is closed, so a child that exits without printing makes read() return
    // 0 rather than block.
    std::string out;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    // Waits for the first complete line, collecting partial reads until a newline arrives, within
    // the deadline.
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fds[0], POLLIN, 0};
        // No time left counts as a timeout (r = 0) without calling poll.
        int r = left.count() > 0 ? ::poll(&p, 1, static_cast<int>(left.count())) : 0;
        char buf[256];
        // n stays -1 on timeout or poll error and is 0 at end of file; every case except n > 0
        // kills and reaps the child and throws.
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
        // r == 0 means the deadline passed; otherwise the child closed its output or poll failed,
        // and its wait status is reported.
        throw std::runtime_error(r == 0 ? "sqlgate did not start in time"
                                        : "sqlgate exited before listening (status " + std::to_string(status) + ")");
    }
}

// Returns true once the child is reaped, or when waitpid fails because the process is no child of
// this one; returns false when the timeout passes first. Checks every 10 ms.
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

// Asks the process to stop and escalates to SIGKILL after 15 s; the child is reaped either way.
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
    // The mutex serialises building within one process; across processes the rename below settles
    // the race.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    fs::path bin = sqlgatePath();
    fs::path cache = bin.parent_path() / "gwtest-cache";
    fs::create_directories(cache);
    // The name combines scale, binary size and modification time, as in scale0-<size>-<time>, so a
    // rebuild that changes either gets a new template.
    auto stamp = fs::last_write_time(bin).time_since_epoch().count();
    std::string prefix = "scale" + std::to_string(scale) + "-";
    fs::path dir = cache / (prefix + std::to_string(fs::file_size(bin)) + "-" + std::to_string(stamp));
    // A directory counts only with its ready marker, which is written before the rename, so a
    // half-built template is never used.
    if (fs::exists(dir / "ready")) return dir;

    // Built under a unique building- name inside the cache itself, on the same file system as the
    // final name, so the rename is a single atomic step.
    fs::path work = makeTempDir((cache / "building-").string().c_str());
    std::vector<std::string> args = {sqlgatePath(), "--demo", "--data", work.string(), "--listen", "127.0.0.1:0"};
    if (scale > 0) {
        args.push_back("--scale");
        args.push_back(std::to_string(scale));
    }
    int port = 0;
    // A scaled database gets up to an hour to build, the plain demo five minutes.
    pid_t pid = spawn(args, port, scale > 0 ? 3600 : 300);
    terminate(pid);  // a clean stop checkpoints the WAL into the database file
    std::ofstream(work / "ready") << "ok\n";
    std::error_code ec;
    fs::rename(work, dir, ec);  // another test process may have won the race: use its copy
    // The work copy is discarded when the rename does not happen.
    if (ec) fs::remove_all(work, ec);
    // The trailing '-' in the prefix keeps scale1- from matching scale10- templates, and building-
    // directories of other processes never match.
    for (auto& e : fs::directory_iterator(cache, ec))  // older builds' templates of this scale
        if (e.path() != dir && e.path().filename().string().rfind(prefix, 0) == 0) fs::remove_all(e.path(), ec);
    return dir;
}

// The PostgreSQL side of a test process run with VEZURED_TEST_BACKEND=postgres: one cluster, and
// the demo database loaded into it once, as the template of every gateway's database.
constexpr const char* kPgTemplate = "gwtest_template";

// Shared state of the PostgreSQL mode, created on first use by pgRun(); the mutex guards the
// database counter and the one-time template load, which the GatewayProcess constructor uses.
struct PgRun {
    PgCluster cluster;
    std::mutex mutex;
    // Counter behind the database names gwtest_1, gwtest_2 and so on.
    int databases = 0;
    fs::path templateDir;  // the data directory of the gateway that loaded the template
    fs::path templateConf;

    PgRun() {
        // Throwing here leaves the function-local static in pgRun() uninitialised, so the next
        // call tries again.
        if (!cluster.available()) throw std::runtime_error("VEZURED_TEST_BACKEND=postgres: " + cluster.whyNot());
    }
    // Removes the template's data directory; the cluster member is destroyed after this body, and
    // that removes the cluster.
    ~PgRun() {
        std::error_code ec;
        if (!templateDir.empty()) fs::remove_all(templateDir, ec);
    }

    // Loads the demo data into the template database on first use; its sqlgate.conf holds the
    // demo account that every copy shares.
    void demoTemplate() {
        // templateConf is set last, only after the demo load succeeded, so it doubles as the
        // loaded flag.
        if (!templateConf.empty()) return;
        templateDir = makeTempDir("gwtest-pgtemplate-");
        // The configuration holds only the backend URI of a newly created template database;
        // running --demo fills that database and adds the demo account.
        std::ofstream(templateDir / "sqlgate.conf") << json{{"backend", cluster.createDatabase(kPgTemplate)}}.dump(2);
        int port = 0;
        pid_t pid =
            spawn({sqlgatePath(), "--demo", "--data", templateDir.string(), "--listen", "127.0.0.1:0"}, port, 600);
        // Stopping the gateway ends its sessions on the template, which CREATE DATABASE ...
        // TEMPLATE requires of its source.
        terminate(pid);
        templateConf = templateDir / "sqlgate.conf";
    }
};

// One PgRun per process, built on the first call; the language makes that initialisation
// thread-safe.
PgRun& pgRun() {
    static PgRun run;
    return run;
}

// A new database as a copy of another. The server refuses while a session of the source is still
// ending (a gateway that just stopped), so it is tried again for a while.
void cloneDatabase(PgCluster& cluster, const std::string& name, const std::string& from) {
    // Up to 101 tries, 50 ms apart (about 5 s), before the last error is rethrown; DROP ... WITH
    // (FORCE) also ends sessions still connected to an older database of the same name.
    for (int attempt = 0;; ++attempt) {
        try {
            cluster.run("postgres", "drop database if exists \"" + name + "\" with (force)");
            cluster.run("postgres", "create database \"" + name + "\" template \"" + from + "\"");
            return;
        } catch (const std::runtime_error&) {
            if (attempt >= 100) throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
}

// ASCII only; the cast to unsigned char keeps tolower from receiving negative values.
std::string lowerAscii(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Strips blanks, tabs, CR and LF at both ends; an all-blank string yields an empty one.
std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Splits at the separator where it stands outside quotes and parentheses.
std::vector<std::string> splitTopLevel(const std::string& text, char separator) {
    // Single and double quotes are tracked so separators inside literals or quoted names are kept,
    // and a doubled quote simply closes and reopens. The separator itself is dropped; an empty
    // text or a trailing separator yields an empty last piece, so "a;(b;c);" splits into "a",
    // "(b;c)" and "".
    std::vector<std::string> out;
    std::string cur;
    int depth = 0;
    char quote = 0;
    for (char c : text) {
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (c == separator && depth == 0) {
            out.push_back(cur);
            cur.clear();
            continue;
        }
        cur += c;
    }
    out.push_back(cur);
    return out;
}

// Makes a SQL string literal with each single quote doubled: it's becomes 'it''s'.
std::string quoteLiteral(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// The PostgreSQL type the server objects use for a declared T-SQL type.
std::string pgColumnType(const std::string& declared) {
    // Matches the trimmed, lower-cased type such as nvarchar(50) or varchar(max); max maps to text
    // and a number to varchar(N).
    static const std::regex withLength(R"(^(n?varchar|n?char)\s*\(\s*(\d+|max)\s*\)$)");
    const std::string t = lowerAscii(trimmed(declared));
    std::smatch m;
    if (t == "int" || t == "integer") return "integer";
    if (t == "bigint") return "bigint";
    if (t == "smallint" || t == "tinyint" || t == "bit") return "smallint";
    // Only bare decimal and numeric match here; with a precision they fall through to the last
    // line.
    if (t == "money" || t == "smallmoney" || t == "decimal" || t == "numeric") return "numeric(19,4)";
    if (t == "float" || t == "real") return "double precision";
    if (std::regex_match(t, m, withLength)) return m[2] == "max" ? "text" : "varchar(" + m[2].str() + ")";
    if (t == "text" || t == "ntext" || t == "nvarchar" || t == "varchar") return "text";
    if (t == "datetime" || t == "smalldatetime") return "timestamp(3)";
    if (t == "image" || t == "blob" || t.rfind("varbinary", 0) == 0) return "bytea";
    // A type with no rule passes through trimmed and lower-cased, so DECIMAL(10,2) becomes
    // decimal(10,2).
    return t;
}

}  // namespace

// Splits the text at top-level semicolons and passes any statement that is not a whole CREATE
// TABLE name (...) through unchanged, adding ';'. Inside a CREATE TABLE, each column gets its
// PostgreSQL type and a gw_columns row (lower-case table, lower-case column, declared type,
// original spelling), while constraint clauses pass through.
std::string postgresSetupSql(const std::string& sql) {
    static const std::regex createTable(R"(^create\s+table\s+(\w+)\s*\(([\s\S]*)\)$)", std::regex::icase);
    // Column name, type with optional arguments in parentheses, then the rest of the definition
    // such as NOT NULL or PRIMARY KEY.
    static const std::regex column(R"(^(\w+)\s+(\w+(\s*\([^)]*\))?)([\s\S]*)$)");
    static const std::regex autoincrement(R"(\s+autoincrement\b)", std::regex::icase);
    std::string out;
    for (const std::string& raw : splitTopLevel(sql, ';')) {
        const std::string stmt = trimmed(raw);
        if (stmt.empty()) continue;
        std::smatch m;
        if (!std::regex_match(stmt, m, createTable)) {
            out += stmt + ";\n";
            continue;
        }
        const std::string table = m[1];
        std::string defs, declared;
        for (const std::string& part : splitTopLevel(m[2], ',')) {
            const std::string def = trimmed(part);
            std::smatch c;
            static const std::set<std::string> constraints = {"primary", "unique", "constraint", "foreign", "check"};
            // The first word decides whether a part is a table constraint; parts the column
            // pattern cannot read are also copied as written.
            const std::string first = lowerAscii(def.substr(0, def.find_first_of(" \t(")));
            if (constraints.count(first) || !std::regex_match(def, c, column)) {
                defs += (defs.empty() ? "" : ", ") + def;
                continue;
            }
            std::string type = pgColumnType(c[2]), rest = c[4];
            // Example: in table T, "Id integer primary key autoincrement" becomes "Id integer
            // generated by default as identity primary key" and records ('t', 'id', 'integer',
            // 'Id').
            if (std::regex_search(rest, autoincrement)) {
                type = "integer generated by default as identity";
                rest = std::regex_replace(rest, autoincrement, "");
            }
            defs += (defs.empty() ? "" : ", ") + c[1].str() + " " + type + rest;
            declared += std::string(declared.empty() ? "" : ", ") + "(" + quoteLiteral(lowerAscii(table)) + ", " +
                        quoteLiteral(lowerAscii(c[1])) + ", " + quoteLiteral(trimmed(c[2])) + ", " +
                        quoteLiteral(c[1]) + ")";
        }
        out += "create table " + table + " (" + defs + ");\n";
        // A table made only of constraint parts records nothing, so no empty insert is emitted.
        if (!declared.empty())
            out +=
                "insert into gw_columns (relation, column_name, decl_type, column_spelling) values " + declared + ";\n";
    }
    return out;
}

// On PostgreSQL the rewritten text runs in one PQexec, which accepts several statements and
// reports the status of the last one; notices, such as those of IF EXISTS, are discarded.
void GatewayProcess::runOnDatabase(const std::string& sql) const {
    if (onPostgres()) {
        PGconn* c = PQconnectdb(backendUri_.c_str());
        if (PQstatus(c) != CONNECTION_OK) {
            std::string msg = PQerrorMessage(c);
            PQfinish(c);
            throw std::runtime_error("cannot connect to the gateway's database: " + msg);
        }
        PQsetNoticeProcessor(
            c, [](void*, const char*) {}, nullptr);
        const std::string text = postgresSetupSql(sql);
        PGresult* r = PQexec(c, text.c_str());
        const ExecStatusType st = PQresultStatus(r);
        // The error text is read before PQfinish frees the connection it belongs to.
        const std::string msg = PQerrorMessage(c);
        PQclear(r);
        PQfinish(c);
        // EMPTY_QUERY is accepted for text that rewrote to nothing.
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && st != PGRES_EMPTY_QUERY)
            throw std::runtime_error("postgres: " + msg + " in " + text);
        return;
    }
    sqlite3* db = nullptr;
    const std::string file = databaseFile().string();
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + file);
    }
    // Waits up to 10 s for a lock the running gateway may hold, rather than failing at once with
    // SQLITE_BUSY.
    sqlite3_busy_timeout(db, 10000);
    char* err = nullptr;
    // sqlite3_exec runs each statement in turn, stops at the first error and allocates its message
    // into err.
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    const std::string message = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error("sqlite: " + message + " in " + sql);
}

// Delegates with scale 0 and demo left false.
GatewayProcess::GatewayProcess(json configOverrides) : GatewayProcess(GatewayOptions{std::move(configOverrides), 0}) {}

GatewayProcess::GatewayProcess(GatewayOptions options) {
    bool fromPgTemplate = false;
    // The PostgreSQL mode applies only to gateways that neither run --demo themselves nor name a
    // backend.
    if (postgresRun() && !options.demo && !options.config.contains("backend")) {
        PgRun& run = pgRun();
        // The lock covers the counter, the template load and the clone, so concurrent constructors
        // get distinct databases.
        std::lock_guard lock(run.mutex);
        const std::string name = "gwtest_" + std::to_string(++run.databases);
        if (options.scale == 0) {
            // A copy of the demo database loaded once for this process: seconds saved per gateway.
            run.demoTemplate();
            cloneDatabase(run.cluster, name, kPgTemplate);
            options.config["backend"] = run.cluster.uri(name);
            fromPgTemplate = true;
        } else {
            // A scaled database has no template: an empty database is created, and the gateway
            // fills it itself through --demo --scale.
            options.config["backend"] = run.cluster.createDatabase(name);
            options.demo = true;
        }
    }
    // A non-string backend leaves backendUri_ empty, so onPostgres() and runOnDatabase() treat the
    // gateway as SQLite.
    if (options.config.contains("backend") && options.config["backend"].is_string())
        backendUri_ = options.config["backend"].get<std::string>();
    demo_ = options.demo;
    scale_ = options.scale;
    dataDir_ = makeTempDir("gwtest-");
    if (fromPgTemplate) {
        // The template's configuration brings the demo account; the merge below replaces its
        // backend key with the clone's URI.
        fs::copy_file(pgRun().templateConf, dataDir_ / "sqlgate.conf");
    } else if (!demo_) {
        // The SQLite mode copies the cached database and its configuration; a demo gateway instead
        // starts from an empty data directory and builds its own.
        fs::path tpl = templateDir(options.scale);
        for (const char* name : {"vezured.db", "sqlgate.conf"})
            if (fs::exists(tpl / name)) fs::copy_file(tpl / name, dataDir_ / name);
    }
    if (!options.config.empty()) {
        json conf = json::object();
        if (std::ifstream in(dataDir_ / "sqlgate.conf"); in) conf = json::parse(in);
        // merge_patch follows JSON Merge Patch: nested objects merge key by key, and a null value
        // removes the key.
        conf.merge_patch(options.config);
        std::ofstream(dataDir_ / "sqlgate.conf") << conf.dump(2);
    }
    // Starting is part of construction, so a gateway that does not report its port makes the
    // constructor throw.
    start();
}

GatewayProcess::~GatewayProcess() {
    // Terminates a running gateway before deleting its data directory; errors while deleting are
    // ignored.
    if (pid_ > 0) terminate(pid_);
    std::error_code ec;
    fs::remove_all(dataDir_, ec);
}

void GatewayProcess::start() {
    // One process per object; stop() or kill() must come first.
    if (pid_ > 0) throw std::logic_error("sqlgate is already running");
    std::vector<std::string> args = {sqlgatePath(), "--data", dataDir_.string(), "--listen", "127.0.0.1:0"};
    // A demo gateway gets --demo again on every restart.
    if (demo_) {
        args.push_back("--demo");
        if (scale_ > 0) {
            args.push_back("--scale");
            args.push_back(std::to_string(scale_));
        }
    }
    // port_ takes the new port, which may differ from the last run; demo runs get 600 s, plain
    // starts 120 s.
    pid_ = spawn(args, port_, demo_ ? 600 : 120);
}

void GatewayProcess::stop() {
    if (pid_ <= 0) return;
    terminate(pid_);
    pid_ = -1;
}

// SIGKILL gives the gateway no chance to stop cleanly, which is what a crash test needs.
void GatewayProcess::kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

json Reply::json() const { return nlohmann::json::parse(body); }

// The credentials are kept here and sent per request by post() and get(), not set on the client.
GatewayClient::GatewayClient(int port, std::string user, std::string password)
    : http_("127.0.0.1", port), user_(std::move(user)), password_(std::move(password)) {
    http_.set_keep_alive(true);
    http_.set_tcp_nodelay(true);  // headers and body go out in separate writes
    // Reads and writes may each take up to 120 s before httplib gives up.
    http_.set_read_timeout(120, 0);
    http_.set_write_timeout(120, 0);
}

Reply GatewayClient::post(const std::string& path, const std::string& body, bool auth,
                          const httplib::Headers& headers) {
    // Copies the caller's headers and adds the Basic Authorization header to the copy.
    httplib::Headers h = headers;
    if (auth) {
        auto a = httplib::make_basic_authentication_header(user_, password_);
        h.emplace(a.first, a.second);
    }
    auto res = http_.Post(path.c_str(), h, body, "application/json");
    // A transport failure returns status 0 with httplib's error text as the body, rather than
    // throwing.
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

// Always sends the credentials; the caller's extra headers pass through to post().
Reply GatewayClient::execute(const std::string& sql, const json& params, const httplib::Headers& headers) {
    json body = {{"sql", sql}, {"params", params}};
    return post("/Ravok/execute", body.dump(), true, headers);
}

// Throws with the status, body and SQL for any answer but 200, including a transport failure with
// status 0.
json GatewayClient::query(const std::string& sql, const json& params) {
    Reply r = execute(sql, params);
    if (r.status != 200)
        throw std::runtime_error("sqlgate answered " + std::to_string(r.status) + ": " + r.body + "\nfor: " + sql);
    return r.json();
}

json GatewayClient::rows(const std::string& sql, const json& params) {
    json j = query(sql, params);
    // An answer whose results array is empty throws rather than returning null rows.
    if (j["results"].empty()) throw std::runtime_error("no result set for: " + sql);
    return j["results"][0]["rows"];
}

}  // namespace gwtest
