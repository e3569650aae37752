#include "vezured_version.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setLayoutDirection(Qt::RightToLeft);
    QApplication::setApplicationVersion(QStringLiteral(VEZURED_VERSION));
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("فروشگاه"));
    w.setCentralWidget(new QLabel(QStringLiteral("نسخه ") + QStringLiteral(VEZURED_VERSION)));
    w.showMaximized();
    return app.exec();
}
