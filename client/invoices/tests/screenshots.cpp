// Renders the invoice list (marks and footers), the lines window and the taxpayer window over the demo data to
// PNG files in the folder given (run under xvfb-run).
#include "DemoSession.h"
#include "gridtest/WidgetFixture.h"

#include "invoices/InputInvoicesForm.h"
#include "invoices/InvoiceItemsForm.h"
#include "invoices/TaxpayerForm.h"
#include "invoices/TaxpayerLogic.h"

#include "common/Translation.h"
#include "core/Settings.h"
#include "grid/Combos.h"
#include "grid/DataGrid.h"

#include <QDir>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication& app = gridtest::guiApp();
    InstallQtPersian();
    QApplication::setLayoutDirection(Qt::RightToLeft);
    // The output folder defaults to /tmp; mkpath also creates missing parent folders and accepts a
    // folder that already exists.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp");
    QDir().mkpath(out);
    gwtest::GatewayProcess gateway;
    Connection conn;
    dbtest::openDemoConnection(conn, gateway);
    Session session;
    FillDemoSession(session);
    // The year is set before any form is constructed.
    session.userForOwner().userYear = 1402;
    Settings settings;

    TInputInvoicesForm list(conn, session, settings);
    list.resize(1400, 600);
    list.show();
    // Every flag entry is unchecked before the list is read, then rows 1 and 3 are marked so the
    // shot shows marks.
    list.cbFlags()->uncheckAll();
    list.refreshList();
    list.mainGrid()->gridModel()->setMarked(1, true);
    list.mainGrid()->gridModel()->setMarked(3, true);
    // Lets layout and painting run before grab(), which otherwise could capture an unpainted
    // widget.
    app.processEvents();
    list.grab().save(out + QStringLiteral("/invoice_list.png"));

    TInvoiceItemsForm items(conn);
    // The invoice key is set before show().
    items.csArtKey = 6001;
    items.show();
    app.processEvents();
    items.grab().save(out + QStringLiteral("/invoice_items.png"));
    items.close();

    TTaxpayerForm tp(conn, session);
    tp.openRows(TaxpayerLogic::buildSql(QStringLiteral("and s.sart_key in (2,6001,6002,6003)"),
                                        TaxpayerLogic::templateSeller()));
    tp.show();
    app.processEvents();
    tp.grab().save(out + QStringLiteral("/taxpayer.png"));
    // Returns without app.exec(): the windows only ever get the processEvents() calls above.
    return 0;
}
