#pragma once
// The program's fixture with the two passwords of the user administration provisioned, a logged-on
// administrator in the session, and the logon and the audit log at hand.

#include "AppFixture.h"
#include "Logon.h"
#include "appsvc/MenuModel.h"

#include <sqlite3.h>

#include <fstream>
#include <iterator>

namespace userstest {

inline const QString kDefault = QStringLiteral("94726");
inline const QString kMaintenance = QStringLiteral("27182818");

class UsersTest : public apptest::AppTest {
protected:
    void SetUp() override {
        apptest::AppTest::SetUp();
        settings->writeString(QStringLiteral("security"), QStringLiteral("NewUserPassword"), kDefault);
        settings->writeString(QStringLiteral("security"), QStringLiteral("MaintenancePassword"), kMaintenance);
        LoggedOnUser& u = session->userForOwner();
        u.loggedOn = true;
        u.userCode = 1;
        u.userType = 2;
        session->connectionForOwner().developerMode = true;
    }

    Connection& conn() { return dm->connection(); }

    // A logon through the real dialog logic; the session's user is then that user.
    Logon::Outcome logOn(qint64 code, const QString& password, const QString& machine = QStringLiteral("5555")) {
        Session s;
        DataModule other(s, *settings);
        other.DataModuleCreate({{}, [] { return false; }});
        Logon logon(other, s, *settings, prompter);
        logon.setMachineIdSource([machine] { return machine; });
        return logon.logOn(Logon::ByCode, QString::number(code), password);
    }

    // The main menu a user sees after logging on (rights as the logon loads them).
    QStringList menuOf(qint64 code) {
        Session s;
        s.userForOwner().userDept = 1;
        AccessControl access(conn(), s);
        access.GetOtherAccess(code);
        MenuModel menu = DefaultMainMenu();
        SetUsersLevels(
            menu, [&access](const QString& n) { return access.CheckAccessItems(n, QStringLiteral("Menu_Name")); },
            false, false);
        QStringList shown;
        for (const MenuItem& t : menu.topItems)
            for (const MenuItem& c : t.items)
                if (c.visible) shown << c.name;
        return shown;
    }

    // Straight into the gateway's database file: test-only objects such as a refusing trigger.
    static void sqlite(const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(gateway->databaseFile().string().c_str(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 10000);
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    static std::string auditLog() {
        std::ifstream in(gateway->dataDir() / "sqlgate.log");
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static std::string lastLogLine() {
        const std::string log = auditLog();
        const auto end = log.find_last_not_of('\n');
        const auto start = log.rfind('\n', end);
        return log.substr(start == std::string::npos ? 0 : start + 1,
                          end - (start == std::string::npos ? 0 : start + 1) + 1);
    }
    static std::string one(const std::string& sql) {
        const auto rows = rawRows(sql);
        if (rows.empty() || rows[0][0].is_null()) return {};
        return rows[0][0].is_string() ? rows[0][0].get<std::string>() : rows[0][0].dump();
    }
};

}  // namespace userstest
