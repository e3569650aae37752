// Builds the scale database (default 100,000 proformas) in a temporary file and prints how long it
// took, how that grows against a tenth of the size, what the proforma list then costs against a
// bare read of the same headers and against the same rows read from a flattened table (goal 1.5),
// and what the stock balances of the central store cost against reading its goods without them
// (goal 2), with the same figures asked per item as before for comparison.
//   objects_scale_bench [proformas=100000]
#include "objects/Objects.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

struct TempDb {
    std::filesystem::path path;
    sqlite3* db = nullptr;
    explicit TempDb(const std::string& name) : path(std::filesystem::temp_directory_path() / name) {
        std::filesystem::remove(path);
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot open " + path.string());
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    }
    ~TempDb() {
        sqlite3_close(db);
        std::filesystem::remove(path);
        std::filesystem::remove(path.string() + "-wal");
        std::filesystem::remove(path.string() + "-shm");
    }
};

double build(TempDb& t, int proformas) {
    auto start = Clock::now();
    objects::createSchema(t.db);
    objects::generateScaleData(t.db, proformas);
    return seconds(start);
}

long long count(sqlite3* db, const char* sql) {
    sqlite3_stmt* s = nullptr;
    long long n = 0;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        n = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return n;
}

// The statement is read to the end a few times; totals are compared.
double timeQuery(sqlite3* db, const char* sql, int reps) {
    auto start = Clock::now();
    for (int i = 0; i < reps; ++i) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
        while (sqlite3_step(s) == SQLITE_ROW) {
        }
        sqlite3_finalize(s);
    }
    return seconds(start);
}

const char* const kList =
    "select sh_vwProformas0.*, ifnull((select count(*) from sh_PrintProformas where pp_prKey=pr_Key),0) Printed,"
    " ifnull((select sum(case when payflags=0 then payamount else (-1)*payamount end) from sh_CustomerPay"
    " where prkey=pr_key and payflags in (0,1)),0) as sh_payamount, (select count(*) from _ProformaTranses"
    " where prtr_ProformaKey = pr_key) counts, ifnull(net_Price,0)-ifnull(cust_pay,0) rem_fee from sh_vwProformas0"
    " where pr_Key>0 and sdate between '1300/01/01' and '1500/12/29' and flags <> 4"
    " order by pr_Series desc, pr_Num desc limit 1000";
const char* const kFlatten =
    "create table bench_flat as select sh_vwProformas0.*, ifnull((select count(*) from sh_PrintProformas where"
    " pp_prKey=pr_Key),0) Printed, ifnull((select sum(case when payflags=0 then payamount else (-1)*payamount end)"
    " from sh_CustomerPay where prkey=pr_key and payflags in (0,1)),0) as sh_payamount, (select count(*) from"
    " _ProformaTranses where prtr_ProformaKey = pr_key) counts, ifnull(net_Price,0)-ifnull(cust_pay,0) rem_fee"
    " from sh_vwProformas0; create index bench_flat_num on bench_flat(pr_Series, pr_Num)";
const char* const kFlat =
    "select * from bench_flat where pr_Key>0 and sdate between '1300/01/01' and '1500/12/29' and flags <> 4"
    " order by pr_Series desc, pr_Num desc limit 1000";
// The central store's goods with their three balances, without them, and with them asked per item
// (a store that is no constant of the statement, as before the store was summed in one pass).
const char* const kStock =
    "select mat_key, mat_code, mat_name, sh_getMatBalance(mat_key, 10, 0) firm, sh_getMatBalance(mat_key, 10, 1) total,"
    " sh_getMatBalance(mat_key, 10, 2) reserved from _Mats order by mat_code";
const char* const kStockBare = "select mat_key, mat_code, mat_name from _Mats order by mat_code";
const char* const kStockPerItem =
    "select mat_key, mat_code, mat_name, sh_getMatBalance(mat_key, 10 + 0 * mat_key, 0) firm,"
    " sh_getMatBalance(mat_key, 10 + 0 * mat_key, 1) total, sh_getMatBalance(mat_key, 10 + 0 * mat_key, 2) reserved"
    " from _Mats order by mat_code";
const char* const kBare =
    "select * from _Proformas where pr_key>0 and pr_OCNationalId2 <> '4' order by pr_Series desc, pr_Num desc limit 1000";

}  // namespace

int main(int argc, char** argv) {
    int proformas = argc > 1 ? std::atoi(argv[1]) : 100000;
    try {
        TempDb small("objects_scale_bench_small.db");
        double tSmall = build(small, proformas / 10);
        TempDb full("objects_scale_bench.db");
        double tFull = build(full, proformas);
        std::printf("scale_data proformas=%d seconds=%.2f per_second=%.0f within_minute=%s\n", proformas, tFull,
                    proformas / tFull, tFull < 60 ? "yes" : "no");
        std::printf("scale_data growth_ratio_%d_vs_%d=%.2f (10.00 = linear)\n", proformas, proformas / 10,
                    tFull / tSmall);
        objects::installFunctions(full.db);
        const int reps = 5;
        double list = timeQuery(full.db, kList, reps), bare = timeQuery(full.db, kBare, reps);
        std::printf("proforma_list rows=1000 list_vs_bare_headers_ratio=%.1f list_ms=%.1f\n", list / bare,
                    1000 * list / reps);
        sqlite3_exec(full.db, kFlatten, nullptr, nullptr, nullptr);
        double flat = timeQuery(full.db, kFlat, reps);
        list = timeQuery(full.db, kList, reps);
        std::printf("proforma_list rows=1000 list_vs_flattened_ratio=%.2f goal_ratio=1.5 met=%s\n", list / flat,
                    list / flat <= 1.5 ? "yes" : "no");
        double stock = timeQuery(full.db, kStock, 3), stockBare = timeQuery(full.db, kStockBare, 3);
        double perItem = timeQuery(full.db, kStockPerItem, 1) * 3;
        std::printf(
            "stock_balance goods=%lld balance_vs_bare_ratio=%.2f goal_ratio=2 met=%s per_item_vs_bare_ratio=%.2f"
            " balance_ms=%.1f\n",
            count(full.db, "select count(*) from _Mats"), stock / stockBare, stock / stockBare <= 2 ? "yes" : "no",
            perItem / stockBare, 1000 * stock / 3);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "objects_scale_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
