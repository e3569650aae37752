// The customer payment list and the proforma payments dialog on a scale database, measured in one run:
//   list_ratio      RefreshList of the 1000-row payment list up to a painted window, over the bare gateway round
//                   trip of the same SQL on the same connection (goal <= 1.5)
//   query_ratio     that round trip over the bare round trip of the 1000-row proforma list query (goal <= 2)
//   dialog_ratio    TEnterPayForm opened and painted over the summed bare round trips of its three reads
//                   (the customer's other proformas, the account pick list, the payments) (goal <= 1.5)
//   where the time goes, medians: list_decode_ms (decoding the list's answer), list_refresh_ms (RefreshList: the
//   request, decoding, the dataset and the grid's rows), list_paint_ms; dialog_create_ms (widgets),
//   dialog_open_ms (showing: the one request and filling), dialog_paint_ms
//   Each ratio is the median of per-round ratios (bench/common/PairedRounds.h), with its quartiles.
//   paylist_bench [scale=20000] [repetitions=31]
#include "PaySession.h"
#include "../common/PairedRounds.h"
#include "dbtest/GatewayFixture.h"

#include "core/Settings.h"
#include "gwtest/GatewayProcess.h"
#include "grid/DataGrid.h"
#include "grid/SolarDateEdit.h"
#include "payments/ProformaPaymentsForms.h"
#include "proformas/ProformaListLogic.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using bench::Median;
using bench::Ms;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int scale = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 20000;
    const int reps = argc > 2 ? std::max(5, std::atoi(argv[2])) : 31;

    gwtest::GatewayOptions options;
    options.scale = scale;
    gwtest::GatewayProcess gateway(options);
    Connection conn;
    dbtest::openDemoConnection(conn, gateway);
    Session session;
    FillShopSession(session);
    QStringList shops;
    const ExecResult r = conn.execute(QStringLiteral("select sh_dept from sh_sale.dbo.sh_users where sh_flags=1"));
    for (const QVariantList& row : r.lastRows()->rows) shops << row.value(0).toString();
    session.rightsForOwner().userDeptList = u'(' + shops.join(u',') + u')';

    // 1. The payment list, 1000 rows from the start of the year.
    Settings settings;
    std::unique_ptr<TInputPayCustomerForm> form(CreateInputPayCustomerForm(conn, session, settings));
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->resize(1400, 800);
    form->show();
    form->rowLimitBox()->setCurrentIndex(6);  // 1000
    form->BDate->setText(QStringLiteral("1300/01/01"));
    form->refreshList();
    app.processEvents();
    const QString sql = form->mainQ().sqlText();

    ProformaListLogic proformas(session);
    ProformaFilters pf;
    pf.rowLimit = 1000;
    pf.fromDate = QStringLiteral("1300/01/01");
    pf.toDate = DemoToday();
    const QString proformaSql = proformas.buildSql(pf, ProformaListLogic::defaultOrder()).join(u'\n');

    bench::PairedRounds list;
    std::vector<double> rawProformas, decode, refresh, paint, queryRatio;
    QByteArray body;
    for (int i = 0; i < reps; ++i) {
        double refreshed = 0;
        list.run(
            i,
            [&] {
                refreshed = Ms([&] { form->refreshList(); });
                form->repaint();
            },
            [&] { body = conn.executeRaw(sql); });
        refresh.push_back(refreshed);
        paint.push_back(list.measured.back() - refreshed);
        decode.push_back(Ms([&] { DecodeExecResult(body); }));
        rawProformas.push_back(Ms([&] { conn.executeRaw(proformaSql); }));
        queryRatio.push_back(list.bare.back() / rawProformas.back());
    }
    std::printf("scale=%d repetitions=%d list_rows=%d\n", scale, reps, form->mainQ().recordCount());
    std::printf(
        "list_ms=%.2f raw_ms=%.2f proforma_raw_ms=%.2f list_ratio=%.2f (quartiles %.2f-%.2f) query_ratio=%.2f\n",
        list.measuredMs(), list.bareMs(), Median(rawProformas), list.ratio(), list.ratioLow(), list.ratioHigh(),
        Median(queryRatio));
    std::printf("list_decode_ms=%.2f list_refresh_ms=%.2f list_paint_ms=%.2f\n", Median(decode), Median(refresh),
                Median(paint));

    // 2. The payments dialog of the proforma with the most payments.
    const ExecResult top = conn.execute(QStringLiteral(
        "select top 1 prkey, count(*) n from sh_sale.dbo.sh_CustomerPay group by prkey order by count(*) desc"));
    const qint64 prKey = top.lastRows()->rows.value(0).value(0).toLongLong();
    const qint64 custKey = conn.execute(QStringLiteral("select pr_CustKey from _Proformas where pr_key = :p"),
                                        {{QStringLiteral("p"), prKey}})
                               .lastRows()
                               ->rows.value(0)
                               .value(0)
                               .toLongLong();
    ProformaPaymentsLogic probe(conn, session);
    probe.csDept = 2;
    const QString sendPaySql = QStringLiteral(
        "select pr_Key vid, cast('پيش فاکتور شماره '+cast(pr_Series as varchar(10))+'/'+Cast(pr_num as varchar(10)) "
        "as nvarchar(50)) vtitle from _Proformas where pr_CustKey = :c and pr_key <> :p");
    bench::PairedRounds dialog;
    std::vector<double> oneRequest, dialogCreate, dialogOpen, dialogPaint;
    for (int i = 0; i < reps; ++i) {
        dialog.run(
            i,
            [&] {
                QElapsedTimer t;
                t.start();
                TEnterPayForm f(conn, session);
                dialogCreate.push_back(t.nsecsElapsed() / 1e6);
                f.logic().csprKey = prKey;
                f.logic().csCustKey = custKey;
                f.logic().csCanEdit = true;
                f.logic().csDept = 2;
                f.show();
                dialogOpen.push_back(t.nsecsElapsed() / 1e6 - dialogCreate.back());
                f.repaint();
                app.processEvents();
                dialogPaint.push_back(t.nsecsElapsed() / 1e6 - dialogCreate.back() - dialogOpen.back());
            },
            [&] {
                conn.executeRaw(sendPaySql, {{QStringLiteral("c"), custKey}, {QStringLiteral("p"), prKey}});
                conn.executeRaw(probe.pickListSql());
                conn.executeRaw(probe.mainQ().sqlText(), {{QStringLiteral("p1"), prKey}});
            });
        oneRequest.push_back(Ms([&] {
            conn.executeRaw(sendPaySql + QStringLiteral(";\n") + probe.pickListSql() + QStringLiteral(";\n") +
                                probe.mainQ().sqlText().replace(QStringLiteral(":p1"), QStringLiteral(":p")),
                            {{QStringLiteral("c"), custKey}, {QStringLiteral("p"), prKey}});
        }));
    }
    std::printf("dialog_ms=%.2f dialog_raw_ms=%.2f one_request_raw_ms=%.2f dialog_ratio=%.2f (quartiles %.2f-%.2f)\n",
                dialog.measuredMs(), dialog.bareMs(), Median(oneRequest), dialog.ratio(), dialog.ratioLow(),
                dialog.ratioHigh());
    std::printf("dialog_create_ms=%.2f dialog_open_ms=%.2f dialog_paint_ms=%.2f\n", Median(dialogCreate),
                Median(dialogOpen), Median(dialogPaint));
    return 0;
}
