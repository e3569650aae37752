#pragma once
// Widget tests over a real gateway: a QApplication (made before anything asks for a QCoreApplication) and the
// db layer's per-suite gateway.

#include "dbtest/GatewayFixture.h"

#include <QApplication>

namespace gridtest {

inline QApplication& guiApp() {
    static int argc = 1;
    static char name[] = "vezured-widget-test";
    static char* argv[] = {name, nullptr};
    // Never destroyed: torn down at exit after Qt Test's own statics it would crash on the way out.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class WidgetTest : public dbtest::GatewayTest {
protected:
    static void SetUpTestSuite() {
        guiApp();
        gateway = new gwtest::GatewayProcess();
    }
};

}  // namespace gridtest
