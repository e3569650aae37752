// Renders the inventory windows over the demo data into PNGs in a folder (argument 1, default "."): the
// transfer list with the pairing edit open, the lines of TR1, and the stock report of two stores sorted by name.
#include "InventorySession.h"
#include "dbtest/GatewayFixture.h"

#include "common/Translation.h"
#include "core/Settings.h"
#include "grid/Combos.h"
#include "grid/DataGrid.h"
#include "gwtest/GatewayProcess.h"
#include "inventory/BalanceMatForm.h"
#include "inventory/InventoryItemsForm.h"
#include "inventory/InventoryListForm.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFont>
#include <QLineEdit>

namespace {

bool Shot(QWidget& w, const QString& dir, const char* name) {
    w.show();
    // Pending events are processed before grab(), so the widget is laid out and painted; the
    // result is whether the PNG was saved.
    QApplication::processEvents();
    return w.grab().save(QDir(dir).filePath(QLatin1String(name)));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    InstallQtPersian();
    app.setFont(QFont(QStringLiteral("Noto Sans Arabic"), 9));
    // The folder is the first argument, decoded with the local 8-bit encoding, or the current
    // directory when none is given.
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    gwtest::GatewayProcess gateway;
    Connection conn;
    dbtest::openDemoConnection(conn, gateway);
    Session session;
    FillInventorySession(session);
    Settings settings;
    bool ok = true;

    TInventoryListForm list(conn, session, settings);
    // The forms live on the stack, so closing them must not delete them.
    list.setAttribute(Qt::WA_DeleteOnClose, false);
    list.resize(1200, 420);
    list.show();
    // Row 6 is TR2. Triggering the pairing command opens the edit, and "7" (RC2) is typed into it
    // so that the shot shows a pending pairing.
    list.mainQ().locate(QStringLiteral("artKey"), 6);
    list.commandAction(InventoryCommand::EnterArtKey)->trigger();
    list.eArtKey()->setText(QStringLiteral("7"));
    ok &= Shot(list, dir, "inventory_list.png");

    TInventoryItemsForm items(conn);
    // The voucher key is set before Shot shows the form.
    items.csArtKey = 8;
    ok &= Shot(items, dir, "inventory_items.png");

    TBalanceMatForm balance(conn, session, settings);
    balance.setAttribute(Qt::WA_DeleteOnClose, false);
    balance.resize(1200, 420);
    balance.show();
    // The first two entries of the stock combo are ticked, then the report is refreshed so the
    // shot shows both stores.
    balance.cbStocks()->setChecked(0, true);
    balance.cbStocks()->setChecked(1, true);
    balance.refreshList();
    ok &= Shot(balance, dir, "balance_report.png");
    // The exit code is 1 if any of the three images could not be saved.
    return ok ? 0 : 1;
}
