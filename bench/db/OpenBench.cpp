// Opening a 1000-row proforma list through the client's data layer (request, JSON decoding, rows in a
// Dataset) versus the bare gateway request over the same keep-alive connection (the answer's bytes only).
// Goal: layer / raw <= 1.20.
//   db_open_bench [repetitions=60]
// It uses a scale database's sh_vwProformas0 when the gateway can serve one; otherwise a synthetic
// 1000-row table with the list's column mix, and says so in its output.
#include "gwtest/GatewayProcess.h"

#include "db/Dataset.h"

#include <QCoreApplication>

#include <sqlite3.h>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Builds a 23-column table in the list's column mix and fills it with 1000 rows from a recursive
// count 1..1000. For example, x=13 gives flags '3', dpt_num 13 and sdate '1403/02/14' (month
// 1+13%12, day 1+13%28).
const char* kSyntheticSetup =
    "create table bench_list(pr_Key integer primary key, flags char(1), dpt_Name nvarchar(50), dpt_num int,"
    " pr_Series int, pr_Num int, sdate varchar(10), ic_Name nvarchar(100), ic_code varchar(20), pr_CustKey int,"
    " pm_Name nvarchar(30), pm_code int, prtr_Price float, prtr_DirectDiscount float, bossdiscount float,"
    " prtr_DirectTax float, pr_OCNationalId float, net_Price float, pr_ImpID float, cust_pay float,"
    " sh_note nvarchar(200), pr_Desc nvarchar(200), u_name nvarchar(50));"
    "insert into bench_list select x, cast(x % 5 as text), 'فروشگاه ' || (x % 20), x % 20, 1403, x,"
    " '1403/' || printf('%02d', 1 + x % 12) || '/' || printf('%02d', 1 + x % 28), 'مشتری شماره ' || x, 'C' || x,"
    " x % 5000, 'نقدی', 1, x * 1234.5, x * 10.0, 0, x * 9.0, 0, x * 1200.0, 0, x * 1000.0,"
    " 'یادداشت ' || x, 'توضیحات پیش فاکتور ' || x, 'کاربر ' || (x % 30)"
    " from (with recursive c(x) as (select 1 union all select x + 1 from c limit 1000) select x from c)";

// Takes the element at size/2, the upper middle for an even count: of 60 samples it is the 31st
// smallest.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // A missing argument gives 60 repetitions; anything below 5, including text that atoi reads as
    // 0, is raised to 5.
    const int reps = argc > 1 ? std::max(5, std::atoi(argv[1])) : 60;

    std::unique_ptr<gwtest::GatewayProcess> gw;
    QString sql = QStringLiteral("select top(1000) * from sh_sale.dbo.sh_vwProformas0 order by pr_Key");
    bool synthetic = false;
    try {
        gwtest::GatewayOptions options;
        options.scale = 2000;
        gw = std::make_unique<gwtest::GatewayProcess>(options);
        gwtest::GatewayClient probe(gw->port());
        const auto rows = probe.rows("select count(*) from sh_sale.dbo.sh_vwProformas0");
        // The measured request asks for 1000 rows, so a view with fewer would fail the later
        // row-count check; such a database falls back to the synthetic table.
        synthetic = rows.empty() || rows[0][0].get<long long>() < 1000;
        if (synthetic) std::fprintf(stderr, "db_open_bench: scale database has %s proformas\n", rows.dump().c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "db_open_bench: no scale database (%s)\n", e.what());
        synthetic = true;
    }
    if (synthetic) {
        // The gateway may already be running when only the proforma count was short; it is started
        // with default options only when the scale start threw.
        if (!gw) gw = std::make_unique<gwtest::GatewayProcess>();
        // Straight into the database file: the gateway takes no DDL.
        sqlite3* db = nullptr;
        char* err = nullptr;
        // One sqlite3_exec runs both the create and the insert. err is set only when that call
        // fails, so a failed open prints the generic message.
        if (sqlite3_open(gw->databaseFile().string().c_str(), &db) != SQLITE_OK ||
            sqlite3_exec(db, kSyntheticSetup, nullptr, nullptr, &err) != SQLITE_OK) {
            std::fprintf(stderr, "db_open_bench: %s\n", err ? err : "cannot open the database");
            return 1;
        }
        sqlite3_close(db);
        // Ordering by the key gives the raw request and the dataset the same rows in the same
        // order.
        sql = QStringLiteral("select * from bench_list order by pr_Key");
    }

    Connection conn;
    conn.setServerUri(QString::fromStdString(gw->url()) + QStringLiteral("/Ravok"));
    conn.setUserName(QString::fromLatin1(gwtest::kDemoUser));
    conn.setPassword(QString::fromLatin1(gwtest::kDemoPassword));
    conn.open();

    Dataset ds(&conn);
    ds.sql() = {sql};
    // Warm both paths (translation cache, page cache, the kept-alive socket).
    for (int i = 0; i < 3; ++i) {
        conn.executeRaw(sql);
        ds.open();
    }
    // Both timed paths must carry a full 1000-row answer, or the ratio would compare different
    // amounts of work.
    if (ds.recordCount() != 1000) {
        std::fprintf(stderr, "db_open_bench: expected 1000 rows, got %d\n", ds.recordCount());
        return 1;
    }

    std::vector<double> raw, layer;
    QElapsedTimer t;
    for (int i = 0; i < reps; ++i) {
        // Each repetition times the raw request and then the dataset open, so a slow stretch on
        // the machine lands on both samples of that repetition.
        t.start();
        const QByteArray body = conn.executeRaw(sql);
        raw.push_back(t.nsecsElapsed() / 1e6);
        // An empty raw body counts as a failed request and ends the run with status 1.
        if (body.isEmpty()) return 1;
        t.start();
        ds.open();
        layer.push_back(t.nsecsElapsed() / 1e6);
    }
    std::vector<double> decode;
    // Decoding one fixed answer again and again times the JSON decoding alone, without the
    // network.
    const QByteArray sample = conn.executeRaw(sql);
    for (int i = 0; i < reps; ++i) {
        t.start();
        const ExecResult er = DecodeExecResult(sample);
        decode.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("decode_only_ms=%.3f bytes=%lld\n", median(decode), (long long)sample.size());
    // The ratio is taken from the two medians. For example, raw 4.0 ms and layer 4.6 ms give 1.15,
    // which meets the 1.20 goal.
    const double r = median(raw), l = median(layer);
    std::printf("db_open_bench source=%s rows=%d columns=%d reps=%d\n", synthetic ? "synthetic" : "sh_vwProformas0",
                ds.recordCount(), ds.fieldCount(), reps);
    std::printf("raw_request_ms=%.3f layer_open_ms=%.3f ratio=%.3f goal=1.20 %s\n", r, l, l / r,
                l / r <= 1.20 ? "met" : "missed");
    return 0;
}
