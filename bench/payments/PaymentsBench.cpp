// The payment entry dialog on a scale database, measured in one run:
//   open_ratio   creating, opening and painting the dialog for an existing payment, over the sum of the bare
//                gateway round trips of the reads it needs (day, owners, accounts, payment) on the same
//                connection (goal <= 1.5); medians of the repetitions
//   create_ms    building the dialog's widgets alone (before it opens), reported apart
//   open_requests requests the dialog sent while opening (1: its reads travel in one text)
//   payments_bench [scale=2000] [repetitions=15]
#include "PaySession.h"
#include "dbtest/GatewayFixture.h"

#include "gwtest/GatewayProcess.h"
#include "payments/PaymentEntryForms.h"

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
    const int scale = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 2000;
    const int reps = argc > 2 ? std::max(5, std::atoi(argv[2])) : 15;

    gwtest::GatewayOptions options;
    options.scale = scale;
    gwtest::GatewayProcess gateway(options);
    Connection conn;
    dbtest::openDemoConnection(conn, gateway);
    Session session;
    FillShopSession(session);

    const ExecResult last = conn.execute(
        QStringLiteral("select top 1 prkey, paynum from sh_sale.dbo.sh_CustomerPay order by prkey desc, paynum desc"));
    const qint64 prKey = last.lastRows()->rows.value(0).value(0).toLongLong();
    const qint64 payNum = last.lastRows()->rows.value(0).value(1).toLongLong();
    const QString daySql = QStringLiteral("select getdate() AS dat");
    // The day comes with the dialog's opening request; this reader is its fallback only.
    auto today = [&conn, &daySql] {
        conn.execute(daySql);
        return DemoToday();
    };
    int requests = 0;
    QObject::connect(&conn, &Connection::busyChanged, [&requests](bool busy) { requests += busy ? 1 : 0; });

    // The reads, as the dialog sends them.
    PaymentEntryLogic probe(PaymentEntryLogic::Kind::Entry, conn, session, {});
    probe.csDept = 2;
    const QStringList reads = {
        daySql,
        QStringLiteral("SELECT co_key vid,co_name vtitle FROM sh_Sale.dbo.sh_ChequeOwners order by co_key"),
        probe.accountsSql(1),
        probe.payQ().sqlText(),
    };
    const Params payParams{{QStringLiteral("p1"), prKey}, {QStringLiteral("p2"), payNum}};

    std::vector<double> raw, dialog, create;
    int openRequests = 0;
    for (int i = 0; i < reps; ++i) {
        QElapsedTimer t;
        t.start();
        for (int r = 0; r < reads.size(); ++r) conn.executeRaw(reads[r], r == 3 ? payParams : Params{});
        raw.push_back(t.nsecsElapsed() / 1e6);

        t.restart();
        QElapsedTimer c;
        c.start();
        std::unique_ptr<PaymentEntryForm> f(CreateEnterCustomerPayForm(conn, session, today, nullptr));
        create.push_back(c.nsecsElapsed() / 1e6);
        f->logic().csprKey = prKey;
        f->logic().csNum = payNum;
        f->logic().csMode = 4;
        f->logic().csDept = 2;
        requests = 0;
        f->show();
        openRequests = std::max(openRequests, requests);
        f->repaint();
        app.processEvents();
        dialog.push_back(t.nsecsElapsed() / 1e6);
    }
    const double rawMs = Median(raw), dialogMs = Median(dialog);
    std::printf("scale=%d repetitions=%d\n", scale, reps);
    std::printf("raw_round_trips_ms=%.2f dialog_open_paint_ms=%.2f\n", rawMs, dialogMs);
    const double createMs = Median(create);
    std::printf("create_ms=%.2f open_requests=%d\n", createMs, openRequests);
    std::printf("open_ratio=%.2f open_ratio_without_create=%.2f\n", rawMs > 0 ? dialogMs / rawMs : 0.0,
                rawMs > 0 ? (dialogMs - createMs) / rawMs : 0.0);
    return 0;
}
