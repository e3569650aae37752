#pragma once
// One real sqlgate over a fresh demo database per suite, the program's settings in a folder of the suite's own,
// and a data module connected the way the program connects.

#include "Prompter.h"
#include "appsvc/DataModule.h"
#include "appsvc/Session.h"
#include "core/Settings.h"
#include "vezured_version.h"

#include <gwtest/GatewayProcess.h>
#include <smstest/SoapTestServer.h>

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace apptest {

inline QApplication& qtApp() {
    static int argc = 1;
    static char name[] = "vezured";
    static char* argv[] = {name, nullptr};
    // Never destroyed: tearing the application down after the tests' static objects crashes at exit.
    static QApplication* app = new QApplication(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(VEZURED_VERSION));
    return *app;
}

inline const QString kMaster = QStringLiteral("test-master-9137");

// Records what the person would have been told, and answers questions with `answer`.
class RecordingPrompter : public Prompter {
public:
    void info(const QString& text) override { infos << text; }
    bool confirm(const QString& text) override {
        questions << text;
        return answer;
    }
    QStringList infos;
    QStringList questions;
    bool answer = true;
};

class AppTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        qtApp();
        settingsDir = new QTemporaryDir;
        qputenv("VEZURED_SETTINGS_DIR", settingsDir->path().toUtf8());
        gateway = new gwtest::GatewayProcess();
        Settings s;
        s.provisionGatewayAccount(731942658, QString::fromLatin1(gwtest::kDemoUser),
                                  QString::fromLatin1(gwtest::kDemoPassword));
        s.setMasterPassword(kMaster);
        s.setServerAddress(QString::fromStdString(gateway->url()).toUpper());
    }
    static void TearDownTestSuite() {
        delete gateway;
        gateway = nullptr;
        delete settingsDir;
        settingsDir = nullptr;
    }

    void SetUp() override {
        settings = std::make_unique<Settings>();
        session = std::make_unique<Session>();
        dm = std::make_unique<DataModule>(*session, *settings);
        dm->DataModuleCreate({{}, [this] { return developerMode; }});
        ASSERT_TRUE(dm->connection().isConnected());
    }

    // The SMS account, pointed at a loopback provider.
    void provisionSms(const QString& address) {
        settings->writeString(QStringLiteral("sms"), QStringLiteral("ServiceAddress"), address);
        settings->writeString(QStringLiteral("sms"), QStringLiteral("Namespace"), QLatin1String(smstest::kNamespace));
        settings->writeString(QStringLiteral("sms"), QStringLiteral("SenderLine"), QStringLiteral("1000123456"));
        settings->writeString(QStringLiteral("sms"), QStringLiteral("AccessToken"), QStringLiteral("TOKEN-1"));
    }

    static nlohmann::json raw(const std::string& sql) {
        gwtest::GatewayClient client(gateway->port());
        return client.query(sql);
    }
    static nlohmann::json rawRows(const std::string& sql) {
        gwtest::GatewayClient client(gateway->port());
        return client.rows(sql);
    }

    bool developerMode = false;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<Session> session;
    std::unique_ptr<DataModule> dm;
    RecordingPrompter prompter;

    static inline QTemporaryDir* settingsDir = nullptr;
    static inline gwtest::GatewayProcess* gateway = nullptr;
};

}  // namespace apptest
