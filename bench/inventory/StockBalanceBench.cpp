// The stock report and the transfer list on a scale database, measured in one run (medians of the repetitions):
//   report_ratio    BuildBalanceList of the central store up to the painted grid, over the raw request of the
//                   same SQL on the same connection (goal <= 1.3); the rest of the window does not change
//   balance_ratio   the report's request (firm, reserved and total) over the same rows with only the total and
//                   the reserved balance (goal <= 1.3: the firm column costs nothing of its own)
//   function_ratio  the report's request over the same rows without balances (goal <= 6)
//   transfer_ratio  RefreshList of the transfer list of Vanak's store up to the painted grid, over the raw
//                   request (goal <= 1.3); at least 31 rounds, the median of per-round ratios with its quartiles
//                   (bench/common/PairedRounds.h); with a few hundred transfers the painting is a fixed cost
//   stock_balance_bench [scale=20000] [repetitions=3]
// With the default scale the central store lists about 20,000 goods. Run it under xvfb-run or offscreen.
#include "InventorySession.h"
#include "../common/PairedRounds.h"
#include "dbtest/GatewayFixture.h"

#include "core/Settings.h"
#include "grid/Combos.h"
#include "grid/DataGrid.h"
#include "gwtest/GatewayProcess.h"
#include "inventory/BalanceMatForm.h"
#include "inventory/InventoryListForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double Ms(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e6;
}

// The report's lines with the three balance lines replaced.
QStringList WithBalances(const QStringList& report, const QStringList& balances) {
    QStringList sql = report;
    sql.removeAt(1);
    sql.removeAt(1);
    sql.removeAt(1);
    if (balances.isEmpty()) sql[0].chop(1);  // the trailing comma of the first line
    for (int i = 0; i < balances.size(); ++i) sql.insert(1 + i, balances.at(i));
    return sql;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir settingsDir;
    qputenv("VEZURED_SETTINGS_DIR", settingsDir.path().toLocal8Bit());
    const int scale = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 20000;
    const int reps = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

    gwtest::GatewayOptions options;
    options.scale = scale;
    QElapsedTimer started;
    started.start();
    gwtest::GatewayProcess gateway(options);
    std::printf("gateway_ready_s=%.1f scale=%d\n", started.elapsed() / 1000.0, scale);

    Connection conn;
    dbtest::openDemoConnection(conn, gateway);
    conn.setTimeout(120000);
    Session session;
    FillInventorySession(session);
    Settings settings;

    // 1. The stock report of the central store.
    TBalanceMatForm report(conn, session, settings);
    report.setAttribute(Qt::WA_DeleteOnClose, false);
    report.resize(1400, 800);
    report.show();
    report.cbStocks()->setChecked(0, true);  // store 10
    const QStringList sql = report.logic().buildSql(report.filters());
    const QStringList two = WithBalances(
        sql, {QStringLiteral("sh_sale.dbo.sh_getAdvMatBalance(mat_key, st_key, 1, 0, 0) as matbalance11,"),
              QStringLiteral("sh_sale.dbo.sh_getAdvMatBalance(mat_key, st_key, 2, 0, 0) as matbalance12 ")});
    const QStringList bare = WithBalances(sql, {});
    const QString text = sql.join(u'\n'), twoText = two.join(u'\n'), bareText = bare.join(u'\n');
    report.refreshList();  // warms the gateway's statement cache and the page cache
    app.processEvents();
    std::vector<double> raw, built, withTwo, without, reportRatio, balanceRatio, functionRatio;
    for (int i = 0; i < reps; ++i) {
        raw.push_back(Ms([&] { conn.executeRaw(text); }));
        withTwo.push_back(Ms([&] { conn.executeRaw(twoText); }));
        without.push_back(Ms([&] { conn.executeRaw(bareText); }));
        built.push_back(Ms([&] {
            report.refreshList();
            report.mainGrid()->repaint();
        }));
        reportRatio.push_back(built.back() / raw.back());
        balanceRatio.push_back(raw.back() / withTwo.back());
        functionRatio.push_back(raw.back() / without.back());
    }
    std::printf("report_rows=%d report_ms=%.1f raw_ms=%.1f total_reserved_ms=%.1f bare_ms=%.1f\n",
                report.mainQ().recordCount(), Median(built), Median(raw), Median(withTwo), Median(without));
    std::printf("report_ratio=%.3f (goal 1.3) balance_ratio=%.3f (goal 1.3) function_ratio=%.3f (goal 6)\n",
                Median(reportRatio), Median(balanceRatio), Median(functionRatio));
    report.close();

    // 2. The transfer list of Vanak's store.
    TInventoryListForm list(conn, session, settings);
    list.setAttribute(Qt::WA_DeleteOnClose, false);
    list.resize(1400, 800);
    list.show();
    app.processEvents();
    const QString listText = list.mainQ().sqlText();
    bench::PairedRounds transfer;
    std::vector<double> listPaint;
    for (int i = 0; i < std::max(reps, 31); ++i) {
        double painted = 0;
        transfer.run(
            i,
            [&] {
                list.refreshList();
                painted = Ms([&] { list.mainGrid()->repaint(); });
            },
            [&] { conn.executeRaw(listText); });
        listPaint.push_back(painted);
    }
    std::printf(
        "transfer_rows=%d transfer_ms=%.1f (grid paint %.1f) transfer_raw_ms=%.1f transfer_ratio=%.3f (quartiles "
        "%.3f-%.3f, goal 1.3)\n",
        list.mainQ().recordCount(), transfer.measuredMs(), Median(listPaint), transfer.bareMs(), transfer.ratio(),
        transfer.ratioLow(), transfer.ratioHigh());
    return 0;
}
