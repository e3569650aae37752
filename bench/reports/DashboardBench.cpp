// The sales dashboard on a scale database, measured in one run:
//   dashboard_ratio  the window made, shown (its shop list and its one request) and painted, over the bare
//                    gateway round trip of its request on the same connection (goal <= 1.5)
//   dashboard_bench [scale=30000] [repetitions=11]      (run under xvfb-run or offscreen)
#include "dbtest/GatewayFixture.h"

#include "appsvc/Session.h"
#include "core/Settings.h"
#include "grid/DataGrid.h"
#include "gwtest/GatewayProcess.h"
#include "reports/SalesGlanceForm.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int scale = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 30000;
    const int reps = argc > 2 ? std::max(3, std::atoi(argv[2])) : 11;

    gwtest::GatewayOptions options;
    options.scale = scale;
    QElapsedTimer started;
    started.start();
    gwtest::GatewayProcess gateway(options);
    std::printf("gateway_ready_s=%.1f scale=%d\n", started.elapsed() / 1000.0, scale);

    Connection conn;
    dbtest::openDemoConnection(conn, gateway);
    Session session;
    session.rightsForOwner().userDeptList = QStringLiteral("(2,3)");
    session.rightsForOwner().flags.fill(true);
    // The scale data's proformas run from the start of the year to its creation day: the server's day is read
    // from the database, so the month shown has sales.
    session.constantsForOwner().serverToday =
        conn.execute(QStringLiteral("select max(sdate) d from sh_sale.dbo.sh_vwProformas0"))
            .takeLastRows()
            .rows.value(0)
            .value(0)
            .toString();
    Settings settings;

    std::vector<double> client, raw, ratios;
    int rows = 0;
    for (int i = 0; i < reps; ++i) {
        QElapsedTimer t;
        t.start();
        auto* form = new TSalesGlanceForm(conn, session, settings);
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->resize(1300, 700);
        form->show();
        form->repaint();
        client.push_back(t.nsecsElapsed() / 1e6);
        rows = form->mainQ().recordCount();
        const QString sql = form->mainQ().sqlText();
        const Params params = form->mainQ().params();
        delete form;
        app.processEvents();
        t.restart();
        conn.executeRaw(sql, params);
        raw.push_back(t.nsecsElapsed() / 1e6);
        ratios.push_back(client.back() / raw.back());
    }
    std::printf("dashboard_rows=%d dashboard_ms=%.2f raw_ms=%.2f dashboard_ratio=%.3f\n", rows, Median(client),
                Median(raw), Median(ratios));
    return 0;
}
