// Renders the print preview of proforma 2 over the demo data into a PNG in the folder given (default: the
// current one), the way the list's print command shows it. Run under xvfb-run.
#include "DemoSession.h"
#include "dbtest/GatewayFixture.h"

#include "gwtest/GatewayProcess.h"
#include "proformas/ProformaPrint.h"
#include "report/ReportPreview.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setFont(QFont(QStringLiteral("Noto Sans Arabic"), 9));
    const QDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    gwtest::GatewayProcess gateway;
    Connection conn;
    dbtest::openDemoConnection(conn, gateway);
    Session session;
    FillDemoSession(session);

    bool saved = false;
    QTimer timer;
    timer.setInterval(50);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* preview = qobject_cast<report::ReportPreviewDialog*>(QApplication::activeModalWidget());
        if (!preview || !preview->isVisible()) return;
        timer.stop();
        preview->resize(1000, 800);
        QApplication::processEvents();
        saved = preview->grab().save(dir.filePath(QStringLiteral("proforma_print_preview.png")));
        preview->close();  // closed without printing: nothing is recorded
    });
    timer.start();
    // P2 was printed once: no question before the preview.
    PrintProformaCommand(conn, session, SmsAccount(), 2, 1, nullptr);
    return saved ? 0 : 1;
}
