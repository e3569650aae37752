// The proforma list on a scale database, measured in one run:
//   refresh_ratio   RefreshList up to a painted window, for the 1000-row list, over the bare gateway round trip
//                   of the same SQL on the same connection (goal <= 1.5)
//   paint_ms        painting one screenful of a 10,000-row list at random scroll positions (median and worst)
//   footer_reloads  footer recomputations while painting and scrolling (goal 0: once per open)
//   rss_mb          resident memory with 10 list windows open (goal <= 250)
//   grid_bench [scale=100000] [repetitions=15]
#include "dbtest/GatewayFixture.h"
#include "DemoSession.h"

#include "gwtest/GatewayProcess.h"
#include "grid/DataGrid.h"
#include "proformas/InputProformasForm.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QScrollBar>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <vector>

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// CPU time of this thread: what painting costs, apart from waiting for a busy machine.
double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double ResidentMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int scale = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 100000;
    const int reps = argc > 2 ? std::max(5, std::atoi(argv[2])) : 15;

    gwtest::GatewayOptions options;
    options.scale = scale;
    QElapsedTimer started;
    started.start();
    gwtest::GatewayProcess gateway(options);
    std::printf("gateway_ready_s=%.1f scale=%d\n", started.elapsed() / 1000.0, scale);

    Connection conn;
    dbtest::openDemoConnection(conn, gateway);

    // A user of every shop of the scale data.
    Session session;
    FillDemoSession(session);
    QStringList shops;
    const ExecResult r = conn.execute(QStringLiteral("select sh_dept from sh_sale.dbo.sh_users where sh_flags=1"));
    for (const QVariantList& row : r.lastRows()->rows) shops << row.value(0).toString();
    session.rightsForOwner().userDeptList = u'(' + shops.join(u',') + u')';

    // 1. RefreshList of the 1000-row list up to the painted window, against the raw round trip.
    TInputProformasForm form(conn, session);
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    form.resize(1400, 800);
    form.show();
    form.rowLimitBox()->setCurrentIndex(6);  // 1000
    form.refreshList();
    app.processEvents();
    const QString sql = form.mainQ().sqlText();
    std::vector<double> list, raw, ratios, painted;
    for (int i = 0; i < reps; ++i) {
        QElapsedTimer t;
        t.start();
        conn.executeRaw(sql);
        raw.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        form.refreshList();
        const double opened = t.nsecsElapsed() / 1e6;
        form.repaint();
        list.push_back(t.nsecsElapsed() / 1e6);
        painted.push_back(list.back() - opened);
        ratios.push_back(list.back() / raw.back());
    }
    std::printf("list_rows=%d refresh_ms=%.2f (window paint %.2f) raw_ms=%.2f refresh_ratio=%.3f\n",
                form.mainQ().recordCount(), Median(list), Median(painted), Median(raw), Median(ratios));

    // 2. A screenful of a 10,000-row list at random scroll positions; the footers must not be recomputed.
    Dataset big(&conn);
    ProformaFilters filters = form.filters();
    filters.rowLimit = 10000;
    big.setSql(form.logic().buildSql(filters, ProformaListLogic::defaultOrder()));
    DataGrid grid;
    grid.setColumns(form.mainGrid()->gridModel()->columns());
    grid.setDataset(&big);
    grid.resize(1400, 800);
    grid.show();
    big.open();
    app.processEvents();
    int reloads = 0;
    QObject::connect(grid.gridModel(), &DatasetModel::reloaded, [&] { ++reloads; });
    std::vector<double> paints, cpu;
    QScrollBar* bar = grid.verticalScrollBar();
    for (int i = 0; i < 200; ++i) {
        bar->setValue(QRandomGenerator::global()->bounded(bar->maximum() + 1));
        QElapsedTimer t;
        t.start();
        const double c0 = ThreadCpuMs();
        grid.viewport()->repaint();
        cpu.push_back(ThreadCpuMs() - c0);
        paints.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf(
        "big_rows=%d visible_rows=%d paint_ms_median=%.2f paint_ms_worst=%.2f paint_cpu_ms_median=%.2f "
        "footer_reloads=%d\n",
        big.recordCount(), grid.viewport()->height() / std::max(1, grid.rowHeight(0)), Median(paints),
        *std::max_element(paints.begin(), paints.end()), Median(cpu), reloads);

    // 3. Ten list windows open, each with its default 100-row list.
    grid.setDataset(nullptr);
    big.close();
    std::vector<std::unique_ptr<TInputProformasForm>> windows;
    for (int i = 0; i < 10; ++i) {
        windows.push_back(std::make_unique<TInputProformasForm>(conn, session));
        windows.back()->setAttribute(Qt::WA_DeleteOnClose, false);
        windows.back()->resize(1400, 800);
        windows.back()->show();
        windows.back()->rowLimitBox()->setCurrentIndex(1);
        windows.back()->refreshList();
    }
    app.processEvents();
    std::printf("windows=10 rss_mb=%.1f\n", ResidentMb());
    return 0;
}
