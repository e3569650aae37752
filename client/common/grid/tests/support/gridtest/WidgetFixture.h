#pragma once
// Widget tests over a real gateway: a QApplication (made before anything asks for a QCoreApplication) and the
// db layer's per-suite gateway.

#include "dbtest/GatewayFixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace gridtest {

inline QApplication& guiApp() {
    static int argc = 1;
    static char name[] = "vezured-widget-test";
    static char* argv[] = {name, nullptr};
    // Never destroyed: torn down at exit after Qt Test's own statics it would crash on the way out.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Types text into a widget key by key, any script (QTest::keyClicks takes Latin-1 only).
inline void typeText(QWidget* widget, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

class WidgetTest : public dbtest::GatewayTest {
protected:
    static void SetUpTestSuite() {
        guiApp();
        gateway = new gwtest::GatewayProcess();
    }
};

}  // namespace gridtest
