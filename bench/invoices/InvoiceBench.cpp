// The invoice list and its tax commands on a scale database, measured in one run:
//   list_ratio      RefreshList of 1000 invoices up to a painted window over the raw request of the same SQL
//                   (goal <= 1.3)
//   vat_ratio       the VAT command over 100 due invoices (look-ups, lines, one unit each) over the sum of the
//                   raw unit requests of 100 other due invoices (goal <= 1.5)
//   taxpayer_ratio  1000 taxpayer rows queried into the window and written to .xlsx over the raw request plus
//                   ExportToXlsx of the same rows (goal <= 1.3)
//   invoice_bench [scale=100000] [repetitions=7]
#include "dbtest/GatewayFixture.h"
#include "DemoSession.h"

#include "core/Settings.h"
#include "db/UnitOfWork.h"
#include "grid/Combos.h"
#include "grid/DataGrid.h"
#include "invoices/InputInvoicesForm.h"
#include "invoices/TaxLogic.h"
#include "invoices/TaxpayerForm.h"
#include "invoices/TaxpayerLogic.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

QList<qint64> Keys(Connection& conn, const QString& sql) {
    QList<qint64> out;
    const ExecResult r = conn.execute(sql);
    if (const ResultSet* rs = r.lastRows())
        for (const QVariantList& row : rs->rows) out << row.value(0).toLongLong();
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int scale = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 100000;
    const int reps = argc > 2 ? std::max(3, std::atoi(argv[2])) : 7;

    gwtest::GatewayOptions options;
    options.scale = scale;
    QElapsedTimer started;
    started.start();
    gwtest::GatewayProcess gateway(options);
    std::printf("gateway_ready_s=%.1f scale=%d\n", started.elapsed() / 1000.0, scale);

    Connection conn;
    dbtest::openDemoConnection(conn, gateway);
    Session session;
    FillDemoSession(session);
    session.userForOwner().userYear = 1390;
    QStringList shops;
    for (qint64 s : Keys(conn, QStringLiteral("select sh_dept from sh_sale.dbo.sh_users where sh_flags=1")))
        shops << QString::number(s);
    session.rightsForOwner().userDeptList = u'(' + shops.join(u',') + u')';
    Settings settings;

    // 1. The list of 1000 invoices, every VAT state, up to the painted window.
    TInputInvoicesForm form(conn, session, settings);
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    form.resize(1400, 800);
    form.show();
    app.processEvents();
    form.rowLimitBox()->setCurrentIndex(ListWindow::rowLimitValues().indexOf(1000));
    form.cbFlags()->uncheckAll();
    const QStringList sql = form.logic().buildSql(form.filters(), form.orderStr());
    std::vector<double> listMs, rawMs;
    for (int i = 0; i < reps; ++i) {
        QElapsedTimer t;
        t.start();
        conn.execute(sql.join(QStringLiteral("\r\n")));
        rawMs.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        form.refreshList();
        form.repaint();
        app.processEvents();
        listMs.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("list_rows=%d list_ms=%.1f raw_ms=%.1f list_ratio=%.2f\n", form.mainQ().recordCount(), Median(listMs),
                Median(rawMs), Median(listMs) / Median(rawMs));

    // 2. VAT over 100 due invoices, against the bare units of 100 others.
    const QList<qint64> due =
        Keys(conn, QStringLiteral("select top 200 sart_ArtKey from sh_sale.dbo.sh_vwSaleArts "
                                  "where art_state=0 and flags=0 and tax_amount=0 order by sart_ArtKey"));
    TaxLogic tax(conn);
    // 100 and 100 at full scale; half and half of what a small scale has.
    const int half = int(std::min<qsizetype>(100, due.size() / 2));
    if (half > 0) {
        std::vector<UnitOfWork> units;
        units.reserve(half);
        for (int i = 0; i < half; ++i) {
            units.emplace_back(conn);
            tax.buildCalculation(units.back(), due[i], false, true, tax.lineKeys(due[i]));
        }
        QElapsedTimer t;
        t.start();
        int rawOk = 0;
        for (UnitOfWork& u : units) rawOk += u.tryCommit() ? 1 : 0;
        const double raw = t.nsecsElapsed() / 1e6;
        QList<TaxLogic::Item> items;
        for (int i = half; i < 2 * half; ++i) items.append({due[i], true});
        QList<qint64> itemKeys;
        for (const TaxLogic::Item& it : items) itemKeys << it.artKey;
        t.restart();
        tax.prepare(itemKeys);  // what the run reads first, alone (for reading the figures)
        const double prepareMs = t.nsecsElapsed() / 1e6;
        t.restart();
        const TaxLogic::RunResult r = tax.calculateAll(items, false, [] { return true; });
        const double run = t.nsecsElapsed() / 1e6;
        std::printf("vat_read_ms=%.1f\n", prepareMs);
        std::printf("vat_invoices=%d vat_committed=%d raw_committed=%d vat_ms=%.1f raw_units_ms=%.1f vat_ratio=%.2f\n",
                    r.count, r.committed, rawOk, run, raw, run / raw);
    } else {
        std::printf("vat_ratio=skipped due_invoices=%d\n", int(due.size()));
    }

    // 3. 1000 taxpayer rows into the window and a file, against the raw request plus the export of the rows.
    QStringList keys;
    int rows = 0;
    const ExecResult counts = conn.execute(QStringLiteral(
        "select sart_Key, items_count from sh_sale.dbo.sh_vwSaleArts where det_AddressBookKey is not null order by sart_Key"));
    for (const QVariantList& row : counts.lastRows()->rows) {
        const int n = row.value(1).toInt();
        if (n == 0) continue;
        if (rows + n > 1000) break;
        rows += n;
        keys << row.value(0).toString();
    }
    const QString condition = QStringLiteral("and s.sart_key in (") + keys.join(u',') + u')';
    const QStringList tpSql = TaxpayerLogic::buildSql(condition, TaxpayerLogic::templateSeller());
    TTaxpayerForm tp(conn, session);
    QTemporaryDir dir;
    std::vector<double> tpMs, tpRawMs;
    for (int i = 0; i < reps; ++i) {
        QElapsedTimer t;
        t.start();
        tp.openRows(tpSql);
        tp.exportTo(dir.filePath(QStringLiteral("window.xlsx")));
        tpMs.push_back(t.nsecsElapsed() / 1e6);
        const DatasetModel& model = *tp.mainGrid()->gridModel();
        const QList<report::ExportColumn> cols = TaxpayerLogic::exportColumns(model);
        t.restart();
        conn.execute(tpSql.join(QStringLiteral("\r\n")));
        report::ExportOptions o;
        o.footers = false;
        report::ExportToXlsx(model, cols, dir.filePath(QStringLiteral("raw.xlsx")), o);
        tpRawMs.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("taxpayer_rows=%d taxpayer_ms=%.1f raw_ms=%.1f taxpayer_ratio=%.2f\n", tp.taxpayerQ().recordCount(),
                Median(tpMs), Median(tpRawMs), Median(tpMs) / Median(tpRawMs));
    return 0;
}
