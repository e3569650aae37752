// Measured in one run on a scale database:
//   run_ratio    "Run query" of every proforma row (100,000 at the default scale) up to the painted result
//                grid, over the bare gateway request of the same text on the same connection (goal <= 1.5)
//   send_ratio   one send of folder 98 (29 rights with their ancestors) over one send of a single row (goal <= 2)
//   tools_bench [scale=100000] [repetitions=5]
#include "dbtest/GatewayFixture.h"

#include "gwtest/GatewayProcess.h"
#include "grid/DataGrid.h"
#include "tools/QueryExecute.h"
#include "users/UsersLogic.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>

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
    const int scale = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 100000;
    const int reps = argc > 2 ? std::max(3, std::atoi(argv[2])) : 5;
    gwtest::GatewayOptions options;
    options.scale = scale;
    gwtest::GatewayProcess gateway(options);
    Connection conn;
    dbtest::openDemoConnection(conn, gateway);
    conn.setTimeout(300000);

    Session session;
    session.userForOwner().loggedOn = true;
    session.userForOwner().userType = 2;
    session.connectionForOwner().developerMode = true;
    TQueryExecuteForm form(conn, session);
    form.confirm = [](const QString&) { return true; };
    form.inform = [](const QString& text) { std::fprintf(stderr, "%s\n", text.toUtf8().constData()); };
    form.resize(1400, 800);
    form.show();
    const QString sql = QStringLiteral("select * from sh_sale.dbo.sh_vwProformas0");
    form.scripts()->setPlainText(sql);
    std::vector<double> run, raw, ratios;
    for (int i = 0; i < reps; ++i) {
        QElapsedTimer t;
        t.start();
        conn.executeRaw(sql);
        raw.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        form.runQuery();
        form.repaint();
        run.push_back(t.nsecsElapsed() / 1e6);
        ratios.push_back(run.back() / raw.back());
    }
    std::printf("run_rows=%d run_ms=%.1f raw_ms=%.1f run_ratio=%.3f\n", form.logic().mainQ().recordCount(), Median(run),
                Median(raw), Median(ratios));

    AccessLevelLogic rights(conn, QStringLiteral("4"));
    std::vector<double> folder, single, sendRatios;
    for (int i = 0; i < reps * 4; ++i) {
        ClearUserAccess(conn, 4);
        rights.send({QStringLiteral("1005")});  // the folder is there: the timed send adds one row
        QElapsedTimer t;
        t.start();
        rights.send({QStringLiteral("1004")});
        single.push_back(t.nsecsElapsed() / 1e6);
        ClearUserAccess(conn, 4);
        t.restart();
        rights.send({QStringLiteral("98")});
        folder.push_back(t.nsecsElapsed() / 1e6);
        sendRatios.push_back(folder.back() / single.back());
    }
    std::printf("send_folder_ms=%.2f send_single_ms=%.2f send_ratio=%.3f\n", Median(folder), Median(single),
                Median(sendRatios));
    return 0;
}
