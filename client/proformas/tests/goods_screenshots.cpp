// Renders the goods search, proforma search, voucher viewer, line discount, management discount and item
// dialogs over the demo data into PNGs in the folder given (default: the current one). Run under xvfb-run.
#include "GoodsSession.h"
#include "dbtest/GatewayFixture.h"

#include "gwtest/GatewayProcess.h"
#include "grid/ButtonEdit.h"
#include "grid/DataGrid.h"
#include "grid/NumericEdit.h"
#include "proformas/BossDiscountForm.h"
#include "proformas/EnterDiscountForm.h"
#include "proformas/EnterSaleForm.h"
#include "proformas/SearchMatForm.h"
#include "proformas/ShowArtsForm.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QLineEdit>
#include <QListWidget>

namespace {

bool Shot(QWidget& w, const QDir& dir, const char* name) {
    // Pending events are processed first, so the widget has laid itself out and painted before
    // grab() copies it.
    QApplication::processEvents();
    const bool ok = w.grab().save(dir.filePath(QLatin1String(name)));
    // The widget is hidden after each capture and the result of save() is returned, so main can
    // fail the run.
    w.hide();
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    // The font is set on the application before any form is built, so every dialog renders with
    // it.
    QApplication app(argc, argv);
    app.setFont(QFont(QStringLiteral("Noto Sans Arabic"), 9));
    // The output folder is the first argument when one is given, otherwise the current directory.
    const QDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    gwtest::GatewayProcess gateway;
    Connection conn;
    dbtest::openDemoConnection(conn, gateway);
    Session session;
    FillTajrishSession(session);
    // Each shot is and-ed in, so one failed PNG makes the exit status 1.
    bool ok = true;

    TSearchMatForm goods(conn, session);
    goods.show();
    goods.eTitle->setText(QStringLiteral("تشک"));
    // search() is called directly instead of pressing Return, so the grid is filled before the
    // capture.
    goods.search();
    ok &= Shot(goods, dir, "goods_search.png");

    TSearchPreformaForm proformas(conn);
    proformas.show();
    proformas.search();
    ok &= Shot(proformas, dir, "proforma_search.png");

    TShowArtsForm arts(conn);
    const ExecResult r =
        conn.execute(QStringLiteral("select payartkey from sh_sale.dbo.sh_CustomerPay where prkey = 2 and paynum = 2"));
    // If the query returns no row, QList::value yields an invalid QVariant and the key becomes 0.
    arts.csArtkey = r.lastRows()->rows.value(0).value(0).toLongLong();
    arts.show();
    ok &= Shot(arts, dir, "voucher_viewer.png");

    TEnterDiscountForm discount(conn, session);
    discount.csAmount = 290000000;
    discount.csCheck = {1, 4, 0, 0, 0, 0, 0, 0, 0, 0};
    discount.show();
    ok &= Shot(discount, dir, "line_discount.png");

    TBossDiscountForm boss(conn, session);
    boss.csprKey = 12;
    boss.csprDiscount = 14500000;
    boss.show();
    boss.DBNumberEditEh1->setFocus();
    ok &= Shot(boss, dir, "management_discount.png");

    // P12 is a Vanak proforma: its lines are issued from Vanak's store 21 or the central store.
    session.userForOwner().userStock1 = 21;
    session.userForOwner().userRavokKey = 101;
    TEnterSaleForm sale(conn, session);
    const ExecResult line = conn.execute(
        QStringLiteral("select prtr_Key from _ProformaTranses where prtr_ProformaKey = 12 and prtr_Order = 2048"));
    sale.csProformaKey = 12;
    sale.csID = line.lastRows()->rows.value(0).value(0).toLongLong();
    sale.csMode = 4;
    sale.csPay = 1;
    sale.csKind = 1;
    sale.show();
    ok &= Shot(sale, dir, "item_dialog.png");

    TEnterSaleForm added(conn, session);
    added.csProformaKey = 12;
    added.csMode = 2;
    // A new line at order 3 * 1024 = 3072; the goods is looked up by its code through
    // findGoodsByCode, not by a key press.
    added.csOrder = 3 * 1024;
    added.csPay = 1;
    added.show();
    added.eMatCode->setText(QStringLiteral("1101"));
    added.findGoodsByCode();
    ok &= Shot(added, dir, "item_dialog_new.png");
    return ok ? 0 : 1;
}
