// Renders the proforma entry dialog over the demo data into PNGs in the folder given (default: the current
// one): a new proforma with its customer chosen, a proforma with lines to edit, and the view mode. Run under
// xvfb-run.
#include "GoodsSession.h"
#include "dbtest/GatewayFixture.h"

#include "common/Translation.h"
#include "gwtest/GatewayProcess.h"
#include "grid/ButtonEdit.h"
#include "proformas/EnterProformaForm.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace {

bool Shot(QWidget& w, const QDir& dir, const char* name) {
    QApplication::processEvents();
    return w.grab().save(dir.filePath(QLatin1String(name)));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    InstallQtPersian();
    app.setFont(QFont(QStringLiteral("Noto Sans Arabic"), 9));
    app.setLayoutDirection(Qt::RightToLeft);
    const QDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    gwtest::GatewayProcess gateway;
    Connection conn;
    dbtest::openDemoConnection(conn, gateway);
    Session session;
    FillTajrishSession(session);
    session.userForOwner().defaultDept = 3;
    session.userForOwner().defaultCenter = 3;
    bool ok = true;

    TEnterProformaForm form(conn, session);
    form.csID = 0;
    form.csMode = 2;
    form.show();
    const auto code = conn.execute(
        QStringLiteral("select det_code from _dets, _InvCenters where ic_DetKey = det_key and ic_key = 305"));
    form.eCustCode->setText(code.lastRows()->rows.value(0).value(0).toString());
    form.findCustomerByCode();
    form.eNote->setPlainText(QStringLiteral("تحویل بعد از ساعت 17"));
    ok &= Shot(form, dir, "entry_new.png");
    form.closeDialog();

    form.csID = 3001;
    form.csMode = 4;
    form.show();
    ok &= Shot(form, dir, "entry_lines.png");
    // The command menu as "عملیات" drops it down.
    QTimer::singleShot(200, [&] {
        ok &= form.PopupMenu1->grab().save(dir.filePath(QStringLiteral("entry_menu.png")));
        form.PopupMenu1->close();
    });
    form.PopupMenu1->exec(form.ActionBtn->mapToGlobal(QPoint(0, form.ActionBtn->height())));
    form.closeDialog();

    form.csID = 3001;
    form.csMode = 1;
    form.show();
    ok &= Shot(form, dir, "entry_view.png");
    form.closeDialog();
    return ok ? 0 : 1;
}
