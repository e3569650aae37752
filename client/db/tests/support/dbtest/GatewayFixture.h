#pragma once
// One real sqlgate per test suite (started on first use, on a fresh copy of the demo database) and
// connections to it through the client's own Connection. Tests that need Qt's event loop get a
// QCoreApplication from qtApp().

#include <gwtest/GatewayProcess.h>

#include "db/Connection.h"

#include <QCoreApplication>
#include <QString>

#include <gtest/gtest.h>

#include <memory>

namespace dbtest {

inline QCoreApplication& qtApp() {
    static int argc = 1;
    static char name[] = "vezured-test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

inline QString toQ(const std::string& s) { return QString::fromStdString(s); }

class GatewayTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        qtApp();
        gateway = new gwtest::GatewayProcess();
    }
    static void TearDownTestSuite() {
        delete gateway;
        gateway = nullptr;
    }

    static QString serverUri() { return toQ(gateway->url()) + QStringLiteral("/Ravok"); }

    // An open connection as the demo account.
    static std::unique_ptr<Connection> connect() {
        auto c = std::make_unique<Connection>();
        c->setServerUri(serverUri());
        c->setUserName(QString::fromLatin1(gwtest::kDemoUser));
        c->setPassword(QString::fromLatin1(gwtest::kDemoPassword));
        c->open();
        return c;
    }

    // Runs SQL outside the client layer, for setting up and checking tables.
    static nlohmann::json raw(const std::string& sql, const nlohmann::json& params = nlohmann::json::object()) {
        gwtest::GatewayClient client(gateway->port());
        return client.query(sql, params);
    }
    static nlohmann::json rawRows(const std::string& sql) {
        gwtest::GatewayClient client(gateway->port());
        return client.rows(sql);
    }

    // Identity read-back needs the gateway's T-SQL translation (SCOPE_IDENTITY); without it the test is
    // skipped rather than failed.
    static bool hasScopeIdentity() {
        gwtest::GatewayClient client(gateway->port());
        return client.execute("select SCOPE_IDENTITY() as id").status == 200;
    }

    static inline gwtest::GatewayProcess* gateway = nullptr;
};

}  // namespace dbtest
