// Renders the user administration and the query executor over the demo data into PNGs in a folder
// (argument 1, default "."): the user list, the user dialog, the picker, the access window with both trees
// expanded, and the executor with a result and with the column grid. Run under xvfb-run.
#include "common/Translation.h"
#include "core/Settings.h"
#include "grid/DataGrid.h"
#include "grid/GridSearchPanel.h"
#include "grid/TreeGrid.h"
#include "tools/QueryExecute.h"
#include "users/UsersForms.h"

#include <gwtest/GatewayProcess.h>

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {

// Shows the widget and lets pending events run so its layout and painting are done. It then grabs
// the widget into a PNG named name inside dir and returns false when the file cannot be written.
bool Shot(QWidget& w, const QString& dir, const char* name) {
    w.show();
    QApplication::processEvents();
    return w.grab().save(QDir(dir).filePath(QLatin1String(name)));
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir settingsDir;
    // Points VEZURED_SETTINGS_DIR at a temporary directory before the application is built; the
    // directory is removed when settingsDir goes out of scope at the end of main.
    qputenv("VEZURED_SETTINGS_DIR", settingsDir.path().toUtf8());
    QApplication app(argc, argv);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    InstallQtPersian();
    app.setFont(QFont(QStringLiteral("Noto Sans Arabic"), 9));
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    // The gateway process serves the demo data; the connection opens its URL plus /Ravok with the
    // demo user and password.
    gwtest::GatewayProcess gateway;
    Connection conn;
    conn.setServerUri(QString::fromStdString(gateway.url()) + QStringLiteral("/Ravok"));
    conn.setUserName(QString::fromLatin1(gwtest::kDemoUser));
    conn.setPassword(QString::fromLatin1(gwtest::kDemoPassword));
    conn.open();
    // The session is filled by hand as a logged-on user (code 1, type 2) with developer mode and a
    // fixed server date, so each form renders the same without a logon step.
    Session session;
    session.userForOwner().loggedOn = true;
    session.userForOwner().userCode = 1;
    session.userForOwner().userType = 2;
    session.connectionForOwner().developerMode = true;
    session.constantsForOwner().serverToday = QStringLiteral("1405/03/10");
    Settings settings;
    // Each Shot is folded into ok, so one failed save makes main return 1 while the other shots
    // are still taken.
    bool ok = true;

    TDefineUsersForm list(conn, session, settings);
    list.resize(1250, 520);
    list.show();
    // Moves to the row whose sh_userid is 900 before the list is captured.
    list.mainQ().locate(QStringLiteral("sh_userid"), 900);
    ok &= Shot(list, dir, "users_list.png");
    // The second tab holds the filter page.
    list.pages()->setCurrentIndex(1);
    ok &= Shot(list, dir, "users_filter.png");

    TEnterUsersForm entry(conn, session, settings);
    // The user code is set before show so the dialog opens on user 3.
    entry.csUserCode = QStringLiteral("3");
    entry.show();
    ok &= Shot(entry, dir, "users_entry.png");

    TUserListForm picker(conn, session, settings);
    picker.csFilter = UserPickerFilter(2);
    picker.show();
    picker.searchPanel()->open();
    // Text typed into the opened search panel shows the picker with a search in progress.
    picker.searchPanel()->edit()->setText(QStringLiteral("فروشگاه"));
    ok &= Shot(picker, dir, "users_picker.png");

    TDefineUsersAccessLevelForm access(conn, QStringLiteral("2"));
    access.show();
    access.treeGrid()->expandAll();
    access.subGrid()->expandAll();
    ok &= Shot(access, dir, "users_access.png");

    TQueryExecuteForm tool(conn, session);
    tool.resize(1100, 650);
    tool.show();
    tool.scripts()->setPlainText(
        QStringLiteral("select pr_Num, flags, sdate, ic_Name, cast(net_Price as float) price, cust_pay\n"
                       "from sh_sale.dbo.sh_vwProformas0 order by pr_Num"));
    // The query runs before the shot so the result grid is filled.
    tool.runQuery();
    ok &= Shot(tool, dir, "tools_result.png");
    tool.generateTree();
    tool.tree()->expandAll();
    // Selects each child of the first top-level item whose first column reads sh_users and shows
    // its details. With no such child, nothing is selected and no details are shown.
    for (int i = 0; i < tool.tree()->topLevelItem(0)->childCount(); ++i)
        if (tool.tree()->topLevelItem(0)->child(i)->text(0) == QStringLiteral("sh_users")) {
            tool.tree()->setCurrentItem(tool.tree()->topLevelItem(0)->child(i));
            tool.showDetails(tool.tree()->currentItem());
        }
    // Page 0 is brought forward for the columns shot.
    tool.pages()->setCurrentIndex(0);
    ok &= Shot(tool, dir, "tools_columns.png");
    return ok ? 0 : 1;
}
