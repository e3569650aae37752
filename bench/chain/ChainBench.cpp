// A chain's working day on loopback: SHOPS x STATIONS workstations, each a keep-alive HTTP client
// that thinks between requests (exponential, mean THINK ms) and then sends one of
//   70 % look-ups      (one value of one row, as GetFieldValue sends them)
//   15 % lists         (the proforma list, TOP 1000, filtered to the workstation's shop)
//   10 % units         (the proforma numbering unit with its lines, one request)
//    5 % reports       (sales per shop, this month against the last)
// against (i) one sqlgate over the embedded SQLite file and (ii) three sqlgate over one PostgreSQL
// server (workstations spread over them round robin, as a TCP balancer would). Both sides hold the
// same scale data. Prints throughput and p50/p99 per class for each side and the ratios (ii)/(i).
// Goals: look-up p99 <= 20 ms on both sides; no class's p99 worse than 2x on PostgreSQL.
//   chain_bench [seconds=20] [shops=200] [stations=5] [scale=20000] [think_ms=15000] [sides=both|sqlite|postgres]
//               [warmup=5]
// Each side first runs the same mix for `warmup` seconds that are not measured (a gateway that has
// just started has not yet met every statement text); the PostgreSQL side also counts the database
// connections the gateways opened during the measured window.
// The PostgreSQL side needs the server installed (scripts/setup) and a gateway built with that
// backend; without either it is skipped and says why.
#include "gwtest/GatewayProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

namespace {

enum Class { Lookup, List, Unit, Report, ClassCount };
constexpr std::array<const char*, ClassCount> kClassNames = {"lookup", "list", "unit", "report"};
constexpr std::array<int, ClassCount> kWeights = {70, 15, 10, 5};

struct Options {
    int seconds = 20, shops = 200, stations = 5, scale = 20000, thinkMs = 15000, warmup = 5;
    bool sqlite = true, postgres = true;
};

// What the requests need to know about the data: the same on both sides (same generator).
struct DataShape {
    std::vector<std::int64_t> goods;
    std::map<int, std::vector<std::int64_t>> customersByShop;  // dpt_num -> ic_Key
    std::vector<int> shops;                                    // dpt_num of the shops with customers
    int series = 0;
    std::string yearFrom, yearTo;                      // Solar dates bounding the list
    std::string monthFrom, monthTo, prevFrom, prevTo;  // the report's two months
};

struct ClassStats {
    std::vector<double> ms;
    int failures = 0;
    std::string firstError;
};

struct SideResult {
    std::string name;
    int gateways = 0;
    double seconds = 0;
    std::array<ClassStats, ClassCount> classes;
    long long connectionsOpened = -1;  // database connections opened in the measured window (-1: not known)
};

double pct(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return 0;
    return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(p * static_cast<double>(sorted.size())))];
}

const std::string kLookupGoods = "select mat_name as val from _VavIR_4rarur.dbo._mats where mat_key = :p1";
const std::string kLookupCustomer = "select ic_Name as val from _InvCenters where ic_Key = :p1";

std::string listSql(int shop, const DataShape& d) {
    return "select  TOP(1000) sh_sale.dbo.sh_vwProformas0.*,isnull((select count(*) from sh_Sale.dbo.sh_PrintProformas where "
           "pp_prKey=pr_Key),0) Printed, isnull((select sum(case when payflags=0 then payamount else (-1)*payamount end) from "
           "sh_sale.dbo.sh_CustomerPay where prkey=pr_key and payflags in (0,1)),0) as sh_payamount, (select count(*) from "
           "_ProformaTranses where prtr_ProformaKey = pr_key) counts,isNull(net_Price,0)-isNull(cust_pay,0) rem_fee from "
           "sh_sale.dbo.sh_vwProformas0\r\nwhere pr_Key>0\r\nand sdate between '" +
           d.yearFrom + "' and '" + d.yearTo + "'\r\nand flags <> 4\r\nand dpt_num in (" + std::to_string(shop) +
           ")\r\norder by pr_Series desc, pr_Num desc";
}

// The entry window's new-proforma unit (numbering under the table lock, header, relation row, the
// key read back in the same request) with two lines, as one request.
const std::string kUnit =
    "declare @num int, @key int;\r\n"
    "select @num = isnull(max(pr_Num),0)+1 from _Proformas with (updlock, holdlock) where pr_Series = :u1_series;\r\n"
    "insert into _Proformas (pr_Num,pr_DocKind,pr_Dept,pr_Series,pr_Date,pr_CustKey,pr_SalesCenterKey,pr_Desc,"
    "pr_OCNationalId2)\r\nvalues (@num,0,:u2_dept,:u2_series,getdate(),:u2_cust,:u2_dept,:u2_desc,'0');\r\n"
    "set @key = SCOPE_IDENTITY();\r\n"
    "insert into sh_sale.dbo.sh_relations(prkey) values (@key);\r\n"
    "insert into _ProformaTranses (prtr_ProformaKey,prtr_Order,prtr_MatKey,prtr_Amount,prtr_UnitPrice,prtr_Price) "
    "values (@key,1024,:u5_mat1,1,:u5_price1,:u5_price1);\r\n"
    "insert into _ProformaTranses (prtr_ProformaKey,prtr_Order,prtr_MatKey,prtr_Amount,prtr_UnitPrice,prtr_Price) "
    "values (@key,2048,:u6_mat2,2,:u6_price2,:u6_price2);\r\n"
    "select @key as pr_key, @num as pr_Num;\r\n";

const std::string kReport =
    "select dpt_num,dpt_Name dpt_name,\r\n"
    "  cast(sum(case when sdate between :C1 and :CE then net_Price else 0 end) as float) this_month,\r\n"
    "  cast(sum(case when sdate between :P1 and :PE then net_Price else 0 end) as float) prev_month,\r\n"
    "  sum(case when sdate between :C1 and :CE then 1 else 0 end) cnt\r\n"
    "from sh_sale.dbo.sh_vwProformas0\r\nwhere pr_Key>0\r\nand sdate between :P1 and :CE\r\n"
    "and dpt_num in (SELECT sh_dept FROM sh_sale.dbo.sh_users where sh_flags=1)\r\n"
    "and flags in (0,2,3)\r\ngroup by dpt_num,dpt_Name\r\norder by dpt_num";

std::string solarMonthStart(int y, int m) {
    char b[16];
    std::snprintf(b, sizeof b, "%04d/%02d/01", y, m);
    return b;
}
std::string solarMonthEnd(int y, int m) {
    char b[16];
    std::snprintf(b, sizeof b, "%04d/%02d/31", y, m);  // text comparison: 31 bounds every month
    return b;
}

DataShape readShape(int port) {
    gwtest::GatewayClient c(port);
    DataShape d;
    for (auto& r : c.rows("select mat_key from _mats where mat_IsSellable = 1"))
        d.goods.push_back(r[0].get<std::int64_t>());
    for (auto& r :
         c.rows("select ic_Key, det_Dept from _InvCenters join _Dets on det_Key = ic_DetKey where ic_Key >= 1000"))
        d.customersByShop[r[1].get<int>()].push_back(r[0].get<std::int64_t>());
    for (auto& [shop, keys] : d.customersByShop) d.shops.push_back(shop);
    auto last = c.rows("select max(sdate) as s, max(pr_Series) as y from sh_sale.dbo.sh_vwProformas0");
    std::string s = last[0][0].get<std::string>();
    d.series = last[0][1].get<int>();
    int y = std::atoi(s.substr(0, 4).c_str()), m = std::atoi(s.substr(5, 2).c_str());
    d.yearFrom = solarMonthStart(y, 1);
    d.yearTo = solarMonthEnd(y, 12);
    d.monthFrom = solarMonthStart(y, m);
    d.monthTo = solarMonthEnd(y, m);
    int py = m == 1 ? y - 1 : y, pm = m == 1 ? 12 : m - 1;
    d.prevFrom = solarMonthStart(py, pm);
    d.prevTo = solarMonthEnd(py, pm);
    if (d.goods.empty() || d.shops.empty()) throw std::runtime_error("the scale data has no goods or customers");
    return d;
}

// Workstations against a set of gateway ports; returns the samples of the timed window.
// `sessions` (may be empty) tells how many database connections were opened so far.
SideResult runSide(const std::string& name, const std::vector<int>& ports, const DataShape& d, const Options& o,
                   const std::function<long long()>& sessions = {}) {
    const int clients = o.shops * o.stations;
    std::mutex mutex;
    std::condition_variable cv;
    bool go = false, stop = false;
    std::atomic<bool> measuring{false};
    std::atomic<int> ready{0};
    std::vector<std::array<ClassStats, ClassCount>> perClient(static_cast<std::size_t>(clients));
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(clients));
    for (int t = 0; t < clients; ++t) {
        threads.emplace_back([&, t] {
            const int shopIndex = t / o.stations;
            const int shop = d.shops[static_cast<std::size_t>(shopIndex) % d.shops.size()];
            const auto& customers = d.customersByShop.at(shop);
            const std::string list = listSql(shop, d);
            std::mt19937_64 rng(static_cast<std::uint64_t>(t) * 7919 + 1);
            std::uniform_int_distribution<std::size_t> goodPick(0, d.goods.size() - 1),
                custPick(0, customers.size() - 1);
            std::uniform_int_distribution<int> classPick(0, 99);
            std::exponential_distribution<double> think(1.0 / std::max(1, o.thinkMs));
            auto& stats = perClient[static_cast<std::size_t>(t)];
            gwtest::GatewayClient c(ports[static_cast<std::size_t>(t) % ports.size()]);

            auto send = [&](Class k) {
                switch (k) {
                case Lookup:
                    return classPick(rng) < 50 ? c.execute(kLookupGoods, {{"p1", d.goods[goodPick(rng)]}})
                                               : c.execute(kLookupCustomer, {{"p1", customers[custPick(rng)]}});
                case List:
                    return c.execute(list);
                case Unit: {
                    auto m1 = d.goods[goodPick(rng)], m2 = d.goods[goodPick(rng)];
                    return c.execute(kUnit, {{"u1_series", d.series},
                                             {"u2_series", d.series},
                                             {"u2_dept", shop},
                                             {"u2_cust", customers[custPick(rng)]},
                                             {"u2_desc", "بنچ " + std::to_string(t)},
                                             {"u5_mat1", m1},
                                             {"u5_price1", 1000000 + m1},
                                             {"u6_mat2", m2},
                                             {"u6_price2", 2000000 + m2}});
                }
                case Report:
                    return c.execute(kReport,
                                     {{"C1", d.monthFrom}, {"CE", d.monthTo}, {"P1", d.prevFrom}, {"PE", d.prevTo}});
                default:
                    break;
                }
                return gwtest::Reply{};
            };

            send(Lookup);  // connect and pass the password check before the clock runs
            ++ready;
            std::unique_lock lock(mutex);
            cv.wait(lock, [&] { return go; });
            // Workstations do not start in step: the first request comes after a think time too.
            for (;;) {
                auto pause = std::chrono::duration<double, std::milli>(think(rng));
                if (cv.wait_for(lock, pause, [&] { return stop; })) return;
                lock.unlock();
                int roll = classPick(rng), k = 0;
                for (int acc = kWeights[0]; roll >= acc; acc += kWeights[static_cast<std::size_t>(++k)]) {
                }
                const bool counted = measuring;  // a request of the warm-up is sent but not counted
                auto t0 = Clock::now();
                gwtest::Reply r = send(static_cast<Class>(k));
                double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                auto& s = stats[static_cast<std::size_t>(k)];
                if (counted) s.ms.push_back(ms);
                if (r.status != 200) {
                    if (s.failures++ == 0) s.firstError = std::to_string(r.status) + " " + r.body.substr(0, 200);
                }
                lock.lock();
                if (stop) return;
            }
        });
    }
    while (ready < clients) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    {
        std::lock_guard lock(mutex);
        go = true;
    }
    cv.notify_all();
    std::this_thread::sleep_for(std::chrono::seconds(o.warmup));
    const long long sessionsBefore = sessions ? sessions() : -1;
    auto start = Clock::now();
    measuring = true;
    std::this_thread::sleep_for(std::chrono::seconds(o.seconds));
    measuring = false;
    const auto end = Clock::now();
    const long long sessionsAfter = sessions ? sessions() : -1;
    {
        std::lock_guard lock(mutex);
        stop = true;
    }
    cv.notify_all();
    for (auto& th : threads) th.join();
    SideResult result{name, static_cast<int>(ports.size()), std::chrono::duration<double>(end - start).count(), {}};
    if (sessionsBefore >= 0 && sessionsAfter >= 0) result.connectionsOpened = sessionsAfter - sessionsBefore;
    for (auto& pc : perClient)
        for (std::size_t k = 0; k < ClassCount; ++k) {
            auto& into = result.classes[k];
            into.ms.insert(into.ms.end(), pc[k].ms.begin(), pc[k].ms.end());
            if (pc[k].failures && into.firstError.empty()) into.firstError = pc[k].firstError;
            into.failures += pc[k].failures;
        }
    for (auto& c : result.classes) std::sort(c.ms.begin(), c.ms.end());
    return result;
}

void printSide(const SideResult& r, const Options& o) {
    std::size_t total = 0;
    for (std::size_t k = 0; k < ClassCount; ++k) {
        const auto& c = r.classes[k];
        total += c.ms.size();
        std::printf(
            "chain side=%s gateways=%d clients=%d class=%s requests=%zu rps=%.1f p50_ms=%.2f p99_ms=%.2f max_ms=%.2f "
            "failures=%d\n",
            r.name.c_str(), r.gateways, o.shops * o.stations, kClassNames[k], c.ms.size(),
            static_cast<double>(c.ms.size()) / r.seconds, pct(c.ms, 0.5), pct(c.ms, 0.99),
            c.ms.empty() ? 0.0 : c.ms.back(), c.failures);
        if (c.failures)
            std::fprintf(stderr, "  %s %s first failure: %s\n", r.name.c_str(), kClassNames[k], c.firstError.c_str());
    }
    std::printf("chain side=%s total_requests=%zu rps=%.1f", r.name.c_str(), total,
                static_cast<double>(total) / r.seconds);
    if (r.connectionsOpened >= 0) std::printf(" db_connections_opened=%lld", r.connectionsOpened);
    std::printf("\n");
    std::fflush(stdout);
}

// ---- the PostgreSQL side: a throwaway cluster, the scale data loaded by one gateway, three gateways.

std::string shellQuote(const std::string& s) {
    std::string out = "'";
    for (char ch : s) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return out + "'";
}

// Runs a shell command; its stdout, or nullopt (with the output in `error`) when it fails.
std::optional<std::string> run(const std::string& command, std::string& error) {
    std::string out;
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p) {
        error = "cannot run: " + command;
        return std::nullopt;
    }
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    if (::pclose(p) != 0) {
        error = out;
        return std::nullopt;
    }
    return out;
}

// One sqlgate process of our own (the test fixture's processes copy an SQLite template).
class Gateway {
public:
    Gateway(const fs::path& dataDir, std::vector<std::string> extraArgs, int timeoutSeconds) {
        std::vector<std::string> args = {gwtest::sqlgatePath(), "--data", dataDir.string(), "--listen", "127.0.0.1:0"};
        args.insert(args.end(), extraArgs.begin(), extraArgs.end());
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            ::dup2(fds[1], STDOUT_FILENO);
            int err = ::open((dataDir / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (err >= 0) ::dup2(err, STDERR_FILENO);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string out;
        auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
        while (out.find('\n') == std::string::npos) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            pollfd p{fds[0], POLLIN, 0};
            char buf[256];
            ssize_t n = left > 0 && ::poll(&p, 1, static_cast<int>(left)) > 0 ? ::read(fds[0], buf, sizeof buf) : -1;
            if (n <= 0) break;
            out.append(buf, static_cast<std::size_t>(n));
        }
        ::close(fds[0]);
        auto colon = out.rfind(':');
        if (out.rfind("listening on ", 0) == 0 && colon != std::string::npos)
            port_ = std::atoi(out.c_str() + colon + 1);
        if (port_ <= 0) {
            stop();
            std::ifstream in(dataDir / "stderr.txt");
            std::stringstream ss;
            ss << in.rdbuf();
            throw std::runtime_error("sqlgate did not start: " + ss.str().substr(0, 500));
        }
    }
    ~Gateway() { stop(); }
    Gateway(const Gateway&) = delete;
    Gateway& operator=(const Gateway&) = delete;
    int port() const { return port_; }
    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        for (int i = 0; i < 1500 && ::waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (::waitpid(pid_, nullptr, WNOHANG) == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

struct PostgresSide {
    fs::path root, cluster;
    std::string clusterScript;
    int pgPort = 0;
    std::vector<std::unique_ptr<Gateway>> gateways;

    ~PostgresSide() {
        gateways.clear();
        std::string ignored;
        if (!cluster.empty())
            run("bash " + shellQuote(clusterScript) + " remove " + shellQuote(cluster.string()), ignored);
        std::error_code ec;
        if (!root.empty()) fs::remove_all(root, ec);
    }

    // Starts the cluster, loads the scale data through one gateway, starts `count` gateways over it.
    // Returns an empty string, or why the side cannot run here.
    std::string start(const Options& o, int count, const json& config) {
        clusterScript = std::string(VEZURED_SOURCE_DIR) + "/scripts/pg-cluster";
        std::string tmpl = (fs::temp_directory_path() / "chain-bench-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) return "mkdtemp failed";
        root = tmpl;
        cluster = root / "pg";
        std::string error;
        // Durable, as the SQLite side is (WAL, synchronous=FULL): every commit waits for its flush.
        auto port = run(
            "PG_CLUSTER_DURABLE=1 bash " + shellQuote(clusterScript) + " start " + shellQuote(cluster.string()), error);
        if (!port) return "no PostgreSQL cluster: " + error;
        pgPort = std::atoi(port->c_str());
        if (!run("psql -XAtq -h 127.0.0.1 -p " + std::to_string(pgPort) + " -U postgres -c 'create database vezured'",
                 error))
            return "create database: " + error;
        json conf = config;
        // The gateways share the machine with the server: over its unix socket, as a gateway on the
        // database host would be set up (TCP costs each round trip more on loopback).
        conf["backend"] = "postgres://postgres@/vezured?host=" + cluster.string() + "&port=" + std::to_string(pgPort);
        fs::path loadDir = root / "load";
        fs::create_directories(loadDir);
        std::ofstream(loadDir / "sqlgate.conf") << conf.dump(2);
        // The scale data goes in with the PostgreSQL loader when it is built (the demo account is then
        // added as --demo would), else through the gateway's own --demo.
        fs::path pgLoader =
            fs::path(gwtest::sqlgatePath()).parent_path().parent_path() / "objects" / "pg" / "gw_pg_demo";
        if (fs::exists(pgLoader)) {
            std::string conninfo = "host=127.0.0.1 port=" + std::to_string(pgPort) + " user=postgres dbname=vezured";
            if (!run(shellQuote(pgLoader.string()) + " " + shellQuote(conninfo) + " --scale " + std::to_string(o.scale),
                     error))
                return "loading the scale data: " + error;
            if (!run("printf '%s\\n' " + shellQuote(gwtest::kDemoPassword) + " | " + shellQuote(gwtest::sqlgatePath()) +
                         " --data " + shellQuote(loadDir.string()) + " --add-account " + gwtest::kDemoUser,
                     error))
                return "adding the account: " + error;
        } else {
            try {
                // The gateway builds the schema and the scale data, listens, and is stopped again.
                Gateway loader(loadDir, {"--demo", "--scale", std::to_string(o.scale)}, 3600);
            } catch (const std::exception& e) {
                return std::string("loading the scale data: ") + e.what();
            }
        }
        for (int i = 0; i < count; ++i) {
            fs::path dir = root / ("gw" + std::to_string(i));
            fs::create_directories(dir);
            fs::copy_file(loadDir / "sqlgate.conf", dir / "sqlgate.conf");  // with the demo account
            try {
                gateways.push_back(std::make_unique<Gateway>(dir, std::vector<std::string>{}, 120));
            } catch (const std::exception& e) {
                return e.what();
            }
        }
        return {};
    }
    std::vector<int> ports() const {
        std::vector<int> p;
        for (auto& g : gateways) p.push_back(g->port());
        return p;
    }
    // Connections opened to the data so far (asked from another database, so the question opens none).
    long long sessions() const {
        std::string error;
        auto out = run("psql -XAtq -h 127.0.0.1 -p " + std::to_string(pgPort) +
                           " -U postgres -d postgres -c \"select sessions from pg_stat_database where datname = "
                           "'vezured'\"",
                       error);
        return out ? std::atoll(out->c_str()) : -1;
    }
};

void raiseFileLimit() {
    rlimit r{};
    if (::getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < r.rlim_max) {
        r.rlim_cur = r.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &r);
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (argc > 1) o.seconds = std::atoi(argv[1]);
    if (argc > 2) o.shops = std::atoi(argv[2]);
    if (argc > 3) o.stations = std::atoi(argv[3]);
    if (argc > 4) o.scale = std::atoi(argv[4]);
    if (argc > 5) o.thinkMs = std::atoi(argv[5]);
    if (argc > 6) {
        std::string s = argv[6];
        o.sqlite = s == "both" || s == "sqlite";
        o.postgres = s == "both" || s == "postgres";
    }
    if (argc > 7) o.warmup = std::atoi(argv[7]);
    if (o.seconds < 1 || o.shops < 1 || o.stations < 1 || o.scale < 1 || o.thinkMs < 0 || o.warmup < 0 ||
        !(o.sqlite || o.postgres)) {
        std::fprintf(stderr,
                     "usage: chain_bench [seconds=20] [shops=200] [stations=5] [scale=20000] [think_ms=15000] "
                     "[sides=both|sqlite|postgres] [warmup=5]\n");
        return 2;
    }
    raiseFileLimit();
    const int clients = o.shops * o.stations;
    // All workstations come from one address here; a real chain's shops come from many.
    json config = {{"maxConnectionsPerPeer", clients + 100}, {"maxConnections", clients + 1000}};
    std::printf("chain clients=%d shops=%d stations=%d think_ms=%d seconds=%d warmup=%d scale=%d\n", clients, o.shops,
                o.stations, o.thinkMs, o.seconds, o.warmup, o.scale);
    std::fflush(stdout);

    std::optional<SideResult> sqlite, postgres;
    bool failed = false;
    if (o.sqlite) {
        gwtest::GatewayProcess gw(gwtest::GatewayOptions{config, o.scale});
        DataShape shape = readShape(gw.port());
        sqlite = runSide("sqlite", {gw.port()}, shape, o);
        printSide(*sqlite, o);
    }
    if (o.postgres) {
        PostgresSide side;
        // Three gateways share the server's connections (max_connections 200 in the test cluster).
        json pgConfig = config;
        pgConfig["threads"] = 48;
        std::string why = side.start(o, 3, pgConfig);
        if (!why.empty()) {
            std::printf("chain side=postgres skipped reason=\"%s\"\n", why.substr(0, why.find('\n')).c_str());
        } else {
            DataShape shape = readShape(side.ports()[0]);
            postgres = runSide("postgres", side.ports(), shape, o, [&side] { return side.sessions(); });
            printSide(*postgres, o);
        }
    }
    for (const auto* side : {&sqlite, &postgres})
        if (*side)
            for (const auto& c : (*side)->classes) failed = failed || c.failures > 0;

    if (sqlite && postgres) {
        double worst = 0;
        for (std::size_t k = 0; k < ClassCount; ++k) {
            const auto& a = sqlite->classes[k];
            const auto& b = postgres->classes[k];
            double p50 = pct(b.ms, 0.5) / std::max(1e-9, pct(a.ms, 0.5));
            double p99 = pct(b.ms, 0.99) / std::max(1e-9, pct(a.ms, 0.99));
            double rps = (static_cast<double>(b.ms.size()) / postgres->seconds) /
                         std::max(1e-9, static_cast<double>(a.ms.size()) / sqlite->seconds);
            worst = std::max(worst, p99);
            std::printf("chain ratio class=%s rps=%.2f p50=%.2f p99=%.2f\n", kClassNames[k], rps, p50, p99);
        }
        double lookA = pct(sqlite->classes[Lookup].ms, 0.99), lookB = pct(postgres->classes[Lookup].ms, 0.99);
        std::printf("chain goals lookup_p99_ms sqlite=%.2f postgres=%.2f goal=20 worst_p99_ratio=%.2f goal=2 met=%s\n",
                    lookA, lookB, worst, lookA <= 20 && lookB <= 20 && worst <= 2 ? "yes" : "no");
    } else if (sqlite) {
        double look = pct(sqlite->classes[Lookup].ms, 0.99);
        std::printf("chain goals lookup_p99_ms sqlite=%.2f goal=20 met=%s (no PostgreSQL side: no ratios)\n", look,
                    look <= 20 ? "yes" : "no");
    }
    return failed ? 1 : 0;
}
