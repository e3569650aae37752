// The proforma entry dialog shown for a proforma with five lines, measured in one run:
//   entry_open_ratio  the dialog shown and painted (header, customer, lines with footers) over the sum of its
//                     bare requests (header, customer, lines) on the same connection (goal <= 1.5)
//   entry_open_bench [scale=2000] [repetitions=15]
#include "dbtest/GatewayFixture.h"
#include "GoodsSession.h"

#include "gwtest/GatewayProcess.h"
#include "proformas/EnterProformaForm.h"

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
    const int scale = argc > 1 ? std::max(0, std::atoi(argv[1])) : 2000;
    const int reps = argc > 2 ? std::max(3, std::atoi(argv[2])) : 15;

    gwtest::GatewayOptions options;
    options.scale = scale;
    QElapsedTimer started;
    started.start();
    gwtest::GatewayProcess gateway(options);
    Connection conn;
    dbtest::openDemoConnection(conn, gateway);
    const ExecResult found = conn.execute(QStringLiteral(
        "select top(1) prtr_ProformaKey, count(*) from _ProformaTranses group by prtr_ProformaKey having count(*) = 5"
        " order by prtr_ProformaKey desc"));
    const qint64 proforma = found.lastRows()->rows.value(0).value(0).toLongLong();
    if (proforma <= 0) {
        std::printf("no proforma with five lines at scale %d\n", scale);
        return 1;
    }
    std::printf("gateway_ready_s=%.1f scale=%d proforma=%lld\n", started.elapsed() / 1000.0, scale, proforma);

    Session session;
    FillTajrishSession(session);
    TEnterProformaForm form(conn, session);
    form.resize(1160, 580);
    form.csID = proforma;
    form.csMode = 4;
    // The first show also fills the shop and centre lists, once for the dialog's life.
    form.show();
    ProformaEntryLogic& logic = form.logic();
    const int lines = logic.dtlQ().recordCount();
    const QString headerSql = logic.mainQ().sqlText(), customerSql = logic.custQ().sqlText(),
                  linesSql = logic.dtlQ().sqlText();
    form.closeDialog();
    app.processEvents();

    const Params key{{QStringLiteral("p1"), proforma}};
    std::vector<double> open, parts, ratios;
    for (int i = 0; i < reps; ++i) {
        QElapsedTimer t;
        t.start();
        conn.executeRaw(headerSql, key);
        conn.executeRaw(customerSql);
        conn.executeRaw(linesSql, key);
        parts.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        form.show();
        form.repaint();
        open.push_back(t.nsecsElapsed() / 1e6);
        form.closeDialog();
        app.processEvents();
        ratios.push_back(open.back() / parts.back());
    }
    std::printf("lines=%d entry_open_ms=%.2f entry_requests_ms=%.2f entry_open_ratio=%.3f\n", lines, Median(open),
                Median(parts), Median(ratios));
    return 0;
}
