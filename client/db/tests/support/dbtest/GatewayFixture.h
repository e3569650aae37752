#pragma once
// One real sqlgate per test suite (started on first use, on a fresh copy of the demo database) and
// connections to it through the client's own Connection. Tests that need Qt's event loop get a
// QCoreApplication from qtApp().

#include <gwtest/GatewayProcess.h>

#include "db/Connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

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

struct CertificateFiles {
    QString cert;
    QString key;
};

// A self-signed certificate for 127.0.0.1, made with the openssl tool, as PEM files in `dir`.
inline CertificateFiles makeSelfSignedCertificate(const QString& dir, const QString& name) {
    const CertificateFiles files{QDir(dir).filePath(name + QStringLiteral(".pem")),
                                 QDir(dir).filePath(name + QStringLiteral(".key"))};
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
                   "subjectAltName=IP:127.0.0.1", "-keyout", files.key, "-out", files.cert});
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
        throw std::runtime_error("openssl: " + openssl.readAllStandardError().toStdString());
    return files;
}

// Gateway configuration that serves https with the given certificate.
inline nlohmann::json tlsConfig(const CertificateFiles& files) {
    return {{"tls", {{"cert", files.cert.toStdString()}, {"key", files.key.toStdString()}}}};
}

// Opens `conn` on the gateway as the demo account.
inline void openDemoConnection(Connection& conn, const gwtest::GatewayProcess& gateway) {
    conn.setServerUri(toQ(gateway.url()) + QStringLiteral("/Ravok"));
    conn.setUserName(QString::fromLatin1(gwtest::kDemoUser));
    conn.setPassword(QString::fromLatin1(gwtest::kDemoPassword));
    conn.open();
}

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
        openDemoConnection(*c, *gateway);
        return c;
    }

    // Runs SQL outside the client layer, for setting up and checking tables.
    static nlohmann::json raw(const std::string& sql, const nlohmann::json& params = nlohmann::json::object()) {
        gwtest::GatewayClient client(gateway->port());
        return client.query(sql, params);
    }
    // Tables of a test's own are made straight in the gateway's database: the gateway itself runs only
    // the statements a client may send, and DDL is not among them. Works over either backend (see
    // GatewayProcess::runOnDatabase); the name stays from when there was only the SQLite file.
    static void sqlite(const std::string& sql) { gateway->runOnDatabase(sql); }
    static nlohmann::json rawRows(const std::string& sql) {
        gwtest::GatewayClient client(gateway->port());
        return client.rows(sql);
    }

    static inline gwtest::GatewayProcess* gateway = nullptr;
};

}  // namespace dbtest
