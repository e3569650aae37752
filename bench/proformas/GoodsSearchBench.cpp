// The goods search and the item dialog, measured in one run:
//   search_ratio     RefreshList of the goods search up to the painted grid, over the bare gateway request of the
//                    same SQL on the same connection (goal <= 1.3); the rest of the dialog does not change
//   balance_ratio    the search request over a request computing the same columns for just the listed keys
//                    (where mat_key in (...)) (goal <= 1.5): how much the search pays for goods it does not list
//   item_open_ratio  the item dialog shown for an existing line over the sum of its bare requests (goal <= 1.5)
//   Each ratio is the median of per-round ratios (bench/common/PairedRounds.h); search_ratio with its quartiles.
//   goods_search_bench [scale=0 (demo data)] [extra_goods=0] [repetitions=31]
// extra_goods adds synthetic sellable goods (one tariff line each) straight into the database file.
#include "dbtest/GatewayFixture.h"
#include "GoodsSession.h"
#include "../common/PairedRounds.h"

#include "gwtest/GatewayProcess.h"
#include "grid/DataGrid.h"
#include "proformas/EnterSaleForm.h"
#include "proformas/SearchMatForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using bench::Median;

void AddGoods(const gwtest::GatewayProcess& gateway, int count) {
    if (count <= 0) return;
    sqlite3* db = nullptr;
    sqlite3_open(gateway.databaseFile().string().c_str(), &db);
    sqlite3_busy_timeout(db, 30000);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* mat = nullptr;
    sqlite3_stmt* line = nullptr;
    sqlite3_prepare_v2(
        db,
        "INSERT INTO _Mats (mat_key, mat_code, mat_name, mat_unit, mat_IsSellable, mat_IsService, mat_cdc)"
        " VALUES (?, ?, ?, 1, 1, 1, 0)",
        -1, &mat, nullptr);
    sqlite3_prepare_v2(
        db, "INSERT INTO _TariffLines (tarl_TariffKey, tarl_MatKey, tarl_UnitPrice, tarl_Disabled) VALUES (1, ?, ?, 0)",
        -1, &line, nullptr);
    const char* words[] = {"تشک", "بالش", "روکش", "لحاف", "ملحفه", "کوسن", "تخت", "پتو"};
    for (int i = 0; i < count; ++i) {
        const int key = 100000 + i;
        const std::string code = "G" + std::to_string(key);
        const std::string name = std::string(words[i % 8]) + " مدل " + std::to_string(i);
        sqlite3_bind_int(mat, 1, key);
        sqlite3_bind_text(mat, 2, code.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(mat, 3, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(mat);
        sqlite3_reset(mat);
        sqlite3_bind_int(line, 1, key);
        sqlite3_bind_int(line, 2, 10000 + i % 5000);
        sqlite3_step(line);
        sqlite3_reset(line);
    }
    sqlite3_finalize(mat);
    sqlite3_finalize(line);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int scale = argc > 1 ? std::max(0, std::atoi(argv[1])) : 0;
    const int extraGoods = argc > 2 ? std::max(0, std::atoi(argv[2])) : 0;
    const int reps = argc > 3 ? std::max(3, std::atoi(argv[3])) : 31;

    gwtest::GatewayOptions options;
    options.scale = scale;
    QElapsedTimer started;
    started.start();
    gwtest::GatewayProcess gateway(options);
    AddGoods(gateway, extraGoods);
    Connection conn;
    dbtest::openDemoConnection(conn, gateway);
    const qint64 goods =
        conn.execute(QStringLiteral("select count(*) from _Mats")).lastRows()->rows.value(0).value(0).toLongLong();
    std::printf("gateway_ready_s=%.1f scale=%d goods=%lld\n", started.elapsed() / 1000.0, scale, goods);

    Session session;
    FillTajrishSession(session);

    // 1. RefreshList up to the painted grid, against the bare request; an empty search (every goods, top 200).
    TSearchMatForm form(conn, session);
    form.resize(900, 700);
    form.show();
    app.processEvents();
    const QStringList sqlLines = form.logic().buildSql(QString(), QString());
    const QString sql = sqlLines.join(QStringLiteral("\r\n"));
    bench::PairedRounds search;
    for (int i = 0; i < reps; ++i)
        search.run(
            i,
            [&] {
                form.search();
                form.mainGrid()->repaint();
            },
            [&] { conn.executeRaw(sql); });
    std::printf("search_rows=%d search_ms=%.2f raw_ms=%.2f search_ratio=%.3f (quartiles %.3f-%.3f)\n",
                form.mainQ().recordCount(), search.measuredMs(), search.bareMs(), search.ratio(), search.ratioLow(),
                search.ratioHigh());

    // 2. The same columns for just the listed keys.
    QStringList keys;
    for (const QVariantList& row : form.mainQ().rows())
        keys << row.value(form.mainQ().fieldIndex(QStringLiteral("mat_key"))).toString();
    QStringList listed = sqlLines;
    listed.first().replace(QStringLiteral("select top(200) "), QStringLiteral("select "));
    listed = {listed.first(), QStringLiteral("where mat_Unit=ut_Num and mat_key in (") + keys.join(u',') + u')',
              QStringLiteral("order by mat_name")};
    const QString listedSql = listed.join(QStringLiteral("\r\n"));
    std::vector<double> full, few, balanceRatios;
    for (int i = 0; i < reps; ++i) {
        QElapsedTimer t;
        t.start();
        conn.executeRaw(sql);
        full.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        conn.executeRaw(listedSql);
        few.push_back(t.nsecsElapsed() / 1e6);
        balanceRatios.push_back(full.back() / few.back());
    }
    std::printf("search_request_ms=%.2f listed_keys_ms=%.2f balance_ratio=%.3f\n", Median(full), Median(few),
                Median(balanceRatios));

    // 3. The item dialog for an existing line, against the sum of its bare requests.
    const ExecResult lineRow = conn.execute(QStringLiteral(
        "select top(1) prtr_Key, prtr_ProformaKey, prtr_MatKey from _ProformaTranses where prtr_MatKey = 1 order by prtr_Key"));
    const qint64 lineKey = lineRow.lastRows()->rows.value(0).value(0).toLongLong();
    const qint64 proforma = lineRow.lastRows()->rows.value(0).value(1).toLongLong();
    TEnterSaleForm item(conn, session);
    item.csProformaKey = proforma;
    item.csID = lineKey;
    item.csMode = 4;
    item.csPay = 1;
    std::vector<double> open, parts, itemRatios;
    for (int i = 0; i < reps; ++i) {
        QElapsedTimer t;
        t.start();
        conn.executeRaw(item.logic().mainQ().sqlText(), {{QStringLiteral("p1"), lineKey}});
        conn.executeRaw(item.logic().matQ().sqlText(), {{QStringLiteral("p1"), 1}});
        conn.executeRaw(item.logic().tariffQ().sqlText(),
                        {{QStringLiteral("p1"), 1}, {QStringLiteral("p2"), QStringLiteral("0")}});
        parts.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        item.show();
        item.repaint();
        open.push_back(t.nsecsElapsed() / 1e6);
        item.reject();
        itemRatios.push_back(open.back() / parts.back());
    }
    std::printf("item_open_ms=%.2f item_requests_ms=%.2f item_open_ratio=%.3f\n", Median(open), Median(parts),
                Median(itemRatios));
    return 0;
}
