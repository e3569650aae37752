// The proforma list (1000 rows of a 100,000-proforma database) through sqlgate on loopback, versus
// the same text run in-process by the same engine on the same file and written as the same JSON.
// Goal: gateway / in-process <= 1.25.
//   gateway_list_bench [repetitions=30] [proformas=100000]
//
// Row limits and sorts at several scales: every row-limit choice of the list and every column title
// sort (first 100), each over the 1000-row list in its default order at the same scale, and that
// list over the same rows read from a flattened table, measured through the gateway in one run.
// Prints one line per scale (sorts: the ascending and descending ratio per column, each the median of
// rounds that time the 1000-row list and then the sort) and the worst ratios.
// Goal: every row limit <= 1.5.
//   gateway_list_bench limits [repetitions=5] [scales=10000,100000,300000]
// Until the scale generator and the translator can run the list query, the benchmark falls back to
// a synthetic 100,000-row table read 1000 rows at a time, and says so in its output.
#include "gwserver/Database.h"
#include "gwserver/Protocol.h"
#include "gwtest/GatewayProcess.h"
#include "objects/Objects.h"
#include "tsql/Engine.h"
#include "tsql/SqliteBackend.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;
using nlohmann::json;

namespace {

const std::string kProformaList =
    "select  TOP(1000) sh_sale.dbo.sh_vwProformas0.*,isnull((select count(*) from sh_Sale.dbo.sh_PrintProformas where "
    "pp_prKey=pr_Key),0) Printed, isnull((select sum(case when payflags=0 then payamount else (-1)*payamount end) from "
    "sh_sale.dbo.sh_CustomerPay where prkey=pr_key and payflags in (0,1)),0) as sh_payamount, (select count(*) from "
    "_ProformaTranses where prtr_ProformaKey = pr_key) counts,isNull(net_Price,0)-isNull(cust_pay,0) rem_fee from "
    "sh_sale.dbo.sh_vwProformas0\r\n"
    "where pr_Key>0\r\n"
    "and sdate between '1300/01/01' and '1500/12/29'\r\n"
    "and flags <> 4\r\n"
    "order by pr_Series desc, pr_Num desc";

const std::string kSyntheticSetup =
    "create table bench_proformas(pr_key integer primary key, pr_series int, pr_num int, sdate varchar(10),"
    " ic_code varchar(20), ic_name nvarchar(100), dpt_num int, dpt_name nvarchar(50), flags char(1), pm_code int,"
    " net_price float, cust_pay float, pr_desc nvarchar(200), us_name nvarchar(50), pr_date datetime);"
    "insert into bench_proformas select x, 1403 + x % 3, x, '1403/' || printf('%02d', 1 + x % 12) || '/' ||"
    " printf('%02d', 1 + x % 28), 'C' || (x % 5000), 'مشتری شماره ' || (x % 5000), x % 20, 'فروشگاه ' || (x % 20),"
    " cast(x % 5 as text), 1 + x % 2, x * 1234.5, x * 1000.0, 'توضیحات پیش فاکتور ' || x, 'کاربر ' || (x % 30),"
    " '2024-01-01 10:00:00' from (with recursive c(x) as (select 1 union all select x + 1 from c limit 100000)"
    " select x from c);"
    "create table bench_payments(prkey int, payflags int, payamount float);"
    "insert into bench_payments select x, x % 3, x * 10.0 from"
    " (with recursive c(x) as (select 1 union all select x + 1 from c limit 100000) select x from c);"
    "create index bench_payments_pr on bench_payments(prkey);"
    "create index bench_proformas_order on bench_proformas(pr_series, pr_num)";

const std::string kSyntheticList =
    "select bench_proformas.*, ifnull((select sum(case when payflags=0 then payamount else (-1)*payamount end)"
    " from bench_payments where prkey=pr_key and payflags in (0,1)),0) as sh_payamount,"
    " ifnull(net_price,0)-ifnull(cust_pay,0) rem_fee from bench_proformas where pr_key>0 and flags <> 4"
    " order by pr_series desc, pr_num desc limit 1000";

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The list as the window sends it with its default filters; TOP and ORDER BY as given.
std::string listSql(const std::string& top, const std::string& order) {
    return "select " + top +
           " sh_sale.dbo.sh_vwProformas0.*,isnull((select count(*) from sh_Sale.dbo.sh_PrintProformas where "
           "pp_prKey=pr_Key),0) Printed, isnull((select sum(case when payflags=0 then payamount else (-1)*payamount end) "
           "from sh_sale.dbo.sh_CustomerPay where prkey=pr_key and payflags in (0,1)),0) as sh_payamount, (select count(*) "
           "from _ProformaTranses where prtr_ProformaKey = pr_key) counts,isNull(net_Price,0)-isNull(cust_pay,0) rem_fee "
           "from sh_sale.dbo.sh_vwProformas0\r\nwhere pr_Key>0\r\nand sdate between '1300/01/01' and '1500/12/29'\r\n"
           "and flags <> 4\r\nand dpt_num in (2,3)\r\n" +
           order;
}

const char* const kDefaultOrder = "order by pr_Series desc, pr_Num desc";
const char* const kSortColumns[] = {
    "flags",     "Printed",  "dpt_Name",   "pr_Series",           "pr_Num",       "sdate",          "counts",
    "ic_Name",   "pm_Name",  "prtr_Price", "prtr_DirectDiscount", "bossdiscount", "prtr_DirectTax", "pr_OCNationalId",
    "net_Price", "pr_ImpID", "cust_pay",   "sh_payamount",        "rem_fee",      "sh_note",        "pr_Desc",
    "u_name"};

int limitsAtScales(int reps, const std::vector<int>& scales) {
    double worstLimit = 0, worstSort = 0;
    std::string worstLimitAt, worstSortAt;
    for (int scale : scales) {
        std::fprintf(stderr, "preparing the %d-proforma database (first run builds it once)...\n", scale);
        gwtest::GatewayOptions options;
        options.scale = scale;
        options.config = {{"maxRows", 2000000}};  // "every proforma" at the largest scale
        gwtest::GatewayProcess gw(options);
        gwtest::GatewayClient client(gw.port());
        auto timed = [&](const std::string& sql, int rounds) {
            std::vector<double> ms;
            for (int i = 0; i < rounds + 1;
                 ++i) {  // the first round warms caches and is not counted (rounds 0: one timed run)
                auto t0 = Clock::now();
                auto r = client.execute(sql);
                double m = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                if (r.status != 200)
                    throw std::runtime_error("gateway answered " + std::to_string(r.status) + ": " + r.body);
                if (i > 0 || rounds == 0) ms.push_back(m);
            }
            return median(ms);
        };
        // Every proforma once, so that the first figures are not those of a cold cache.
        const double all = timed(listSql("", kDefaultOrder), 1);
        const double base = timed(listSql("TOP(1000)", kDefaultOrder), reps);
        std::string line = "list_limits proformas=" + std::to_string(scale) + " base_1000_ms=" + std::to_string(base);
        for (int limit : {100, 200, 300, 400, 500, 1000}) {
            double ratio = timed(listSql("TOP(" + std::to_string(limit) + ")", kDefaultOrder), reps) / base;
            line += " top" + std::to_string(limit) + "=" + std::to_string(ratio).substr(0, 5);
            if (ratio > worstLimit)
                worstLimit = ratio, worstLimitAt = std::to_string(scale) + "/top" + std::to_string(limit);
        }
        line += " all=" + std::to_string(all / base).substr(0, 6);
        // The same 1000 rows read from a table holding the list's columns, flattened once.
        {
            sqlite3* db = gwserver::openDatabase(gw.databaseFile(), false);
            char* err = nullptr;
            int rc = sqlite3_exec(
                db,
                "create table bench_flat as select sh_vwProformas0.*, ifnull((select count(*) from sh_PrintProformas"
                " where pp_prKey=pr_Key),0) Printed, ifnull((select sum(case when payflags=0 then payamount else"
                " (-1)*payamount end) from sh_CustomerPay where prkey=pr_key and payflags in (0,1)),0) as sh_payamount,"
                " (select count(*) from _ProformaTranses where prtr_ProformaKey = pr_key) counts,"
                " ifnull(net_Price,0)-ifnull(cust_pay,0) rem_fee from sh_vwProformas0 where pr_Key>0"
                " and sdate between '1300/01/01' and '1500/12/29' and flags <> 4 and dpt_num in (2,3);"
                " create index bench_flat_num on bench_flat(pr_Series, pr_Num)",
                nullptr, nullptr, &err);
            std::string message = err ? err : "";
            sqlite3_free(err);
            sqlite3_close(db);
            if (rc != SQLITE_OK) throw std::runtime_error("cannot flatten the list: " + message);
        }
        // Each sort against the 1000-row list read just before it, round by round, so that a change of
        // the machine's load during the run moves both sides.
        auto paired = [&](const std::string& sql, int rounds) {
            std::vector<double> ratios;
            timed(sql, 0);  // translated and cached once, not counted
            for (int i = 0; i < rounds; ++i) {
                const double b = timed(listSql("TOP(1000)", kDefaultOrder), 0);
                ratios.push_back(timed(sql, 0) / b);
            }
            return median(ratios);
        };
        // The flattened read paired the same way (the list over it: the inverse of its ratio).
        line += " list_vs_flattened=" +
                std::to_string(
                    1 / paired("select top(1000) * from bench_flat order by pr_Series desc, pr_Num desc", reps * 3))
                    .substr(0, 5);
        std::string sorts;
        for (const char* column : kSortColumns)
            for (const char* dir : {"", " desc"}) {
                double ratio = paired(listSql("TOP(100)", std::string("ORDER BY ") + column + dir), 3);
                sorts += (*dir ? "/" : std::string(" ") + column + "=") + std::to_string(ratio).substr(0, 5);
                if (ratio > worstSort) worstSort = ratio, worstSortAt = std::to_string(scale) + "/" + column + dir;
            }
        line += sorts;
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
    std::printf("list_limits worst_limit_ratio=%.3f at=%s goal_ratio=1.5 met=%s worst_sort_ratio=%.3f at=%s\n",
                worstLimit, worstLimitAt.c_str(), worstLimit <= 1.5 ? "yes" : "no", worstSort, worstSortAt.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "limits") {
        int reps = argc > 2 ? std::atoi(argv[2]) : 5;
        std::vector<int> scales;
        std::string list = argc > 3 ? argv[3] : "10000,100000,300000";
        for (std::size_t at = 0; at < list.size();) {
            std::size_t comma = list.find(',', at);
            scales.push_back(std::atoi(list.substr(at, comma - at).c_str()));
            at = comma == std::string::npos ? list.size() : comma + 1;
        }
        return limitsAtScales(std::max(1, reps), scales);
    }
    int reps = argc > 1 ? std::atoi(argv[1]) : 30;
    int proformas = argc > 2 ? std::atoi(argv[2]) : 100000;
    std::fprintf(stderr, "preparing the %d-proforma database (first run builds it once)...\n", proformas);
    gwtest::GatewayOptions options;
    options.scale = proformas;
    gwtest::GatewayProcess gw(options);
    gwtest::GatewayClient client(gw.port());

    std::string sql = kProformaList;
    std::string source = "proforma-list";
    auto probe = client.execute(sql);
    if (probe.status != 200 || probe.json()["results"].empty() || probe.json()["results"][0]["rows"].size() != 1000) {
        source = "synthetic-table";
        sql = kSyntheticList;
        client.query(kSyntheticSetup);
    }
    const std::string body = json{{"sql", sql}, {"params", json::object()}}.dump();

    tsql::Engine engine;
    objects::registerProcedures(engine);
    sqlite3* db = gwserver::openDatabase(gw.databaseFile(), false);
    tsql::prepareSqliteConnection(db);
    objects::installFunctions(db);
    auto conn = std::make_unique<tsql::SqliteConnection>(db, true);

    std::vector<double> viaGateway, inProcess;
    std::size_t bytes = 0, rows = 0;
    for (int i = 0; i < reps + 2; ++i) {  // the first two rounds warm caches and are not counted
        auto t0 = Clock::now();
        auto r = client.post("/Ravok/execute", body);
        double g = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (r.status != 200) throw std::runtime_error("gateway answered " + std::to_string(r.status) + ": " + r.body);

        t0 = Clock::now();
        conn->begin(false);
        tsql::ExecResult result = engine.execute(*conn, sql, {});
        conn->commit();
        std::string json;
        gwserver::appendExecResult(json, result);
        double p = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        if (i < 2) continue;
        viaGateway.push_back(g);
        inProcess.push_back(p);
        bytes = json.size();
        rows = gwserver::rowCount(result);
        if (json.size() != r.body.size()) throw std::runtime_error("the two answers differ in size");
    }
    conn.reset();
    // The gateway's own handling time per request, from its log: the rest is HTTP and the client.
    std::vector<double> serverMs;
    {
        std::ifstream log(gw.dataDir() / "sqlgate.log");
        std::string line;
        while (std::getline(log, line))
            if (auto p = line.find(" ms="); p != std::string::npos && line.find("rows=1000") != std::string::npos)
                serverMs.push_back(std::atof(line.c_str() + p + 4));
    }
    double ms = serverMs.empty() ? 0 : median(serverMs);
    double mg = median(viaGateway), mp = median(inProcess);
    std::printf(
        "gateway_list source=%s proformas=%d rows=%zu bytes=%zu reps=%d gateway_ms=%.2f inprocess_ms=%.2f "
        "gateway_handler_ms=%.2f ratio=%.3f goal_ratio=1.25 met=%s\n",
        source.c_str(), proformas, rows, bytes, reps, mg, mp, ms, mg / mp, mg / mp <= 1.25 ? "yes" : "no");
    return 0;
}
