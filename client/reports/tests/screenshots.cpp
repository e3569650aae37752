// Renders the commission report, the steps editor (with a step being typed) and the sales dashboard over the
// demo data into PNGs in the folder given as argument 1 (default: the current folder). Run under xvfb-run.
#include "dbtest/GatewayFixture.h"
#include "PreviousMonthSales.h"

#include "appsvc/Session.h"
#include "commissions/CommissionForms.h"
#include "common/Translation.h"
#include "core/Settings.h"
#include "core/SolarDate.h"
#include "grid/DataGrid.h"
#include "gwtest/GatewayProcess.h"
#include "reports/SalesGlanceForm.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFont>

// Builds a right-to-left Persian application and starts a gateway on the demo database. The
// session gets both shops and all rights, so every form shows full data. Each form then lives in
// its own block, which destroys it before the next one is built.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setLayoutDirection(Qt::RightToLeft);
    InstallQtPersian();
    app.setFont(QFont(QStringLiteral("Noto Sans Arabic"), 9));
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    gwtest::GatewayProcess gateway;
    Connection conn;
    dbtest::openDemoConnection(conn, gateway);
    Session session;
    session.rightsForOwner().userDeptList = QStringLiteral("(2,3)");
    session.rightsForOwner().flags.fill(true);
    session.userForOwner().loggedOn = true;
    session.constantsForOwner().serverToday =
        GregorianToSolar(QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")), true);
    session.constantsForOwner().maxRemAmount = 100000;
    // The previous month's sales are added relative to the same solar today the session uses.
    AddPreviousMonthSales(conn, session.constants().serverToday);
    Settings settings;
    bool ok = true;

    {
        TCommissionReportForm report(conn, session, settings);
        // The form lives on the stack, so closing it must not delete it.
        report.setAttribute(Qt::WA_DeleteOnClose, false);
        report.resize(1200, 420);
        report.show();
        report.cbCommision()->setCurrentIndex(0);
        report.refreshList();
        app.processEvents();
        // The save is written before "&& ok", so every picture is still saved after an earlier one
        // fails; ok only records whether any save failed.
        ok = report.grab().save(out.filePath(QStringLiteral("commission_report.png"))) && ok;
        report.cbCommision()->setCurrentIndex(2);
        app.processEvents();
        ok = report.grab().save(out.filePath(QStringLiteral("commission_report_remainder.png"))) && ok;
    }
    {
        TEnterCommissionItemsForm steps(conn, session);
        steps.show();
        app.processEvents();
        ok = steps.grab().save(out.filePath(QStringLiteral("commission_items.png"))) && ok;
        // A new step with a large sale amount is captured mid-edit, then cancelled so nothing is
        // kept.
        steps.newStep();
        steps.mainQ().setValue(QStringLiteral("sale_amount"), QStringLiteral("3000000000"));
        app.processEvents();
        ok = steps.grab().save(out.filePath(QStringLiteral("commission_items_new.png"))) && ok;
        steps.cancelStep();
    }
    {
        TSalesGlanceForm glance(conn, session, settings);
        glance.setAttribute(Qt::WA_DeleteOnClose, false);
        glance.resize(1300, 700);
        glance.show();
        app.processEvents();
        ok = glance.grab().save(out.filePath(QStringLiteral("sales_glance.png"))) && ok;
        SolarMonth m = glance.month();
        // Month 1 steps back to month 12 of the year before.
        m = m.month == 1 ? SolarMonth{m.year - 1, 12} : SolarMonth{m.year, m.month - 1};
        glance.setMonth(m);
        glance.refreshList();
        app.processEvents();
        ok = glance.grab().save(out.filePath(QStringLiteral("sales_glance_previous.png"))) && ok;
        // A second step back reaches a month before the one the added sales fill.
        m = m.month == 1 ? SolarMonth{m.year - 1, 12} : SolarMonth{m.year, m.month - 1};
        glance.setMonth(m);
        glance.refreshList();
        app.processEvents();
        ok = glance.grab().save(out.filePath(QStringLiteral("sales_glance_empty.png"))) && ok;
    }
    // The exit code is 1 if any picture failed to save.
    return ok ? 0 : 1;
}
