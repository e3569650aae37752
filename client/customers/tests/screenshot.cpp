// Renders the customer windows over the demo data into PNGs in a folder (argument 1, default "."):
// the list, the purchases of customer 30001, the entry dialog new and in view mode, the search with results
// and the note dialog.
#include "Sessions.h"
#include "dbtest/GatewayFixture.h"

#include "customers/CustomersInvoiceListForm.h"
#include "customers/EditCustomerNoteForm.h"
#include "customers/EnterCustomerForm.h"
#include "customers/InputCustomerForm.h"
#include "customers/SearchCustomerForm.h"
#include "grid/DataGrid.h"
#include "gwtest/GatewayProcess.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QLineEdit>

namespace {

// Shows the widget and lets pending events run once, so layout and painting are done before its
// pixels are grabbed. Returns false when the PNG cannot be written to the folder.
bool Shot(QWidget& w, const QString& dir, const char* name) {
    w.show();
    QApplication::processEvents();
    return w.grab().save(QDir(dir).filePath(QLatin1String(name)));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Set before any window is built, so every shot is laid out right to left.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    app.setFont(QFont(QStringLiteral("Noto Sans Arabic"), 9));
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    gwtest::GatewayProcess gateway;
    Connection conn;
    // Starts a gateway process and connects to the demo data as Vanak's shop user.
    dbtest::openDemoConnection(conn, gateway);
    Session session;
    FillCustomerSession(session, DemoUser::Vanak);
    bool ok = true;

    TInputCustomerForm list(conn, session);
    // The window is a stack object, so it must not delete itself when closed.
    list.setAttribute(Qt::WA_DeleteOnClose, false);
    list.resize(1300, 560);
    list.show();
    // Makes customer 302 current so the shot shows a selected row.
    list.mainQ().locate(QStringLiteral("ic_key"), 302);
    ok &= Shot(list, dir, "customer_list.png");

    TcustomersInvoiceListForm purchases(conn, session);
    purchases.customerCode = QStringLiteral("30001");
    ok &= Shot(purchases, dir, "customer_purchases.png");

    TEnterCustomerForm entryNew(conn, session);
    // Mode 2 with both parent keys gives the empty new-customer dialog; mode 1 with an
    // address-book key below gives the view.
    entryNew.csMode = 2;
    entryNew.csParentKey = 3;
    entryNew.csICParentKey = 200;
    ok &= Shot(entryNew, dir, "customer_entry_new.png");

    TEnterCustomerForm entryView(conn, session);
    entryView.csMode = 1;
    entryView.csABKey = 1;
    ok &= Shot(entryView, dir, "customer_entry_view.png");

    TSearchCustomerForm search(conn, session);
    search.show();
    // The title is typed first and the search run, so the shot shows result rows.
    search.eTitle()->setText(QStringLiteral("کاظمی"));
    search.search();
    ok &= Shot(search, dir, "customer_search.png");

    TEditCustomerNoteForm note(conn);
    note.csprKey = 1;
    ok &= Shot(note, dir, "customer_note.png");
    // Any failed save turns ok false, because &= keeps a single false, and the exit code becomes
    // 1.
    return ok ? 0 : 1;
}
