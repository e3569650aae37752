// Renders the proforma list over the demo data into a PNG (argument 1, default proforma_list.png), with the
// filter panel open when a second argument "panel" is given.
#include "dbtest/GatewayFixture.h"
#include "DemoSession.h"

#include "gwtest/GatewayProcess.h"
#include "grid/DataGrid.h"
#include "proformas/InputProformasForm.h"

#include <QAction>
#include <QApplication>
#include <QFont>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setFont(QFont(QStringLiteral("Noto Sans Arabic"), 9));
    gwtest::GatewayProcess gateway;
    Connection conn;
    dbtest::openDemoConnection(conn, gateway);
    Session session;
    FillDemoSession(session);
    TInputProformasForm form(conn, session);
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    form.resize(1500, 560);
    form.show();
    form.mainQ().locate(QStringLiteral("pr_Key"), 8);
    if (argc > 2 && QLatin1String(argv[2]) == QLatin1String("panel")) {
        form.command(QStringLiteral("N6"))->trigger();
        form.mainGrid()->setMarksEnabled(true);
    }
    app.processEvents();
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("proforma_list.png");
    return form.grab().save(path) ? 0 : 1;
}
