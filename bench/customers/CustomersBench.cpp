// The customer windows on a scale database, measured in one run:
//   search_ratio  the customer search from Enter to the painted grid, over the bare gateway round trip of the
//                 same SQL on the same connection (goal <= 1.5)
//   list_ratio    the customer list's 100-row refresh up to the painted window, over its bare round trip
//                 (goal <= 1.5)
//   customers_bench [scale=150000] [repetitions=15]      (scale/3 customers; run under xvfb-run or offscreen)
#include "dbtest/GatewayFixture.h"
#include "Sessions.h"

#include "customers/InputCustomerForm.h"
#include "customers/SearchCustomerForm.h"
#include "grid/DataGrid.h"
#include "gwtest/GatewayProcess.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double Ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int scale = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 150000;
    const int reps = argc > 2 ? std::max(5, std::atoi(argv[2])) : 15;

    gwtest::GatewayOptions options;
    options.scale = scale;
    QElapsedTimer started;
    started.start();
    gwtest::GatewayProcess gateway(options);
    std::printf("gateway_ready_s=%.1f scale=%d\n", started.elapsed() / 1000.0, scale);

    Connection conn;
    dbtest::openDemoConnection(conn, gateway);
    Session session;
    FillCustomerSession(session, DemoUser::Vanak);

    // 1. The search: a name typed, Enter, the grid painted.
    TSearchCustomerForm search(conn, session);
    search.resize(780, 480);
    search.show();
    search.eTitle()->setText(QStringLiteral("شماره 1"));
    QTest::keyClick(search.eTitle(), Qt::Key_Return);
    app.processEvents();
    const QString searchSql = search.mainQ().sqlText();
    std::vector<double> client, raw, ratios;
    for (int i = 0; i < reps; ++i) {
        QElapsedTimer t;
        t.start();
        conn.executeRaw(searchSql);
        raw.push_back(Ms(t));
        t.restart();
        QTest::keyClick(search.eTitle(), Qt::Key_Return);
        search.repaint();
        client.push_back(Ms(t));
        ratios.push_back(client.back() / raw.back());
    }
    std::printf("search_rows=%d search_ms=%.2f raw_ms=%.2f search_ratio=%.3f\n", search.mainQ().recordCount(),
                Median(client), Median(raw), Median(ratios));
    search.hide();

    // 2. The list with its first hundred by name.
    TInputCustomerForm list(conn, session);
    list.setAttribute(Qt::WA_DeleteOnClose, false);
    list.resize(1300, 700);
    list.show();
    app.processEvents();
    const QString listSql = list.mainQ().sqlText();
    client.clear();
    raw.clear();
    ratios.clear();
    for (int i = 0; i < reps; ++i) {
        QElapsedTimer t;
        t.start();
        conn.executeRaw(listSql);
        raw.push_back(Ms(t));
        t.restart();
        list.refreshList();
        list.repaint();
        client.push_back(Ms(t));
        ratios.push_back(client.back() / raw.back());
    }
    std::printf("list_rows=%d list_ms=%.2f raw_ms=%.2f list_ratio=%.3f\n", list.mainQ().recordCount(), Median(client),
                Median(raw), Median(ratios));
    return 0;
}
