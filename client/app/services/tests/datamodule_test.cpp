#include "dbtest/GatewayFixture.h"

#include "appsvc/DataModule.h"
#include "core/Settings.h"
#include "core/SolarDate.h"
#include "db/QueryRoutines.h"

#include <QDate>
#include <QTcpServer>
#include <QTemporaryDir>

using dbtest::GatewayTest;
using dbtest::toQ;

namespace {

QString solarOf(const QDate& d) {
    const DateParts s = GregorianToSolar(DateParts{d.year(), d.month(), d.day()});
    return JoinDateText(s.year, s.month, s.day, true);
}

// Each test gets its own settings file, so nothing touches a real user's settings or another test's.
class DataModuleTest : public GatewayTest {
protected:
    DataModuleTest() {
        qputenv("VEZURED_SETTINGS_DIR", dir.path().toLocal8Bit());
        settings = std::make_unique<Settings>();
    }
    void provision() { settings->provisionGatewayAccount(318273645, QLatin1String(gwtest::kDemoUser), QLatin1String(gwtest::kDemoPassword)); }

    QTemporaryDir dir;
    std::unique_ptr<Settings> settings;
    Session session;
};

TEST_F(DataModuleTest, ConnectsWithTheStoredAddressAndAccount) {
    provision();
    settings->setServerAddress(toQ(gateway->url()));
    DataModule dm(session, *settings);
    bool asked = false;
    dm.DataModuleCreate({[&] { asked = true; }, [] { return false; }});
    EXPECT_FALSE(asked);
    EXPECT_TRUE(dm.connection().isConnected());
    EXPECT_EQ(dm.connection().serverUri(), toQ(gateway->url()) + QStringLiteral("/Ravok"));
    EXPECT_EQ(dm.connection().clientId(), QStringLiteral("UserID=0"));
    EXPECT_EQ(session.connection().serverAddress, toQ(gateway->url()));
    EXPECT_FALSE(session.constants().serverToday.isEmpty());  // GetConstant ran after connecting

    // Reconnecting rebuilds the connection from the settings again.
    settings->writeString(QStringLiteral("samlogin"), QStringLiteral("UserXSamCode"), QStringLiteral("31"));
    dm.DataModuleCreate({{}, [] { return true; }});
    EXPECT_TRUE(dm.connection().isConnected());
    EXPECT_EQ(dm.connection().clientId(), QStringLiteral("UserID=31"));
    EXPECT_TRUE(session.connection().developerMode);
}

TEST_F(DataModuleTest, FailedStartIsSilentAndKeepsTheInitialConstants) {
    provision();
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    settings->setServerAddress(QStringLiteral("HTTP://127.0.0.1:%1").arg(probe.serverPort()));
    probe.close();
    DataModule dm(session, *settings);
    EXPECT_NO_THROW(dm.DataModuleCreate({{}, [] { return false; }}));
    EXPECT_FALSE(dm.connection().isConnected());
    const Constants& c = session.constants();
    EXPECT_EQ(c.paymentLength, 1);
    EXPECT_TRUE(c.serverToday.isEmpty());
    EXPECT_TRUE(c.updatePath.isEmpty());
    EXPECT_TRUE(c.latestVersion.isEmpty());
    EXPECT_TRUE(c.versionType.isEmpty());
    EXPECT_FALSE(c.sendSmsToUser);
    EXPECT_EQ(c.maxRemAmount, 0);
    EXPECT_EQ(c.itrKey, 0);
    EXPECT_EQ(c.iptrKey, 0);
    EXPECT_EQ(c.managerMobileCount, 0);
    EXPECT_THROW(dm.connection().execute(QStringLiteral("select 1")), DbError);
}

TEST_F(DataModuleTest, MissingAddressAsksOnceThenFallsBackToTheDefault) {
    // No account either: the module must stay unconnected without trying anything.
    DataModule dm(session, *settings);
    int asked = 0;
    dm.DataModuleCreate({[&] { ++asked; }, [] { return false; }});
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(settings->serverAddress(), DataModule::defaultServerAddress());
    EXPECT_EQ(session.connection().serverAddress, DataModule::defaultServerAddress());
    EXPECT_FALSE(dm.connection().isConnected());

    // The dialog's address is taken as is, a trailing slash included.
    settings->setServerAddress(QString());
    dm.DataModuleCreate({[&] { settings->setServerAddress(QStringLiteral("HTTP://SHOP:8184/")); }, [] { return false; }});
    EXPECT_EQ(dm.connection().serverUri(), QStringLiteral("HTTP://SHOP:8184//Ravok"));
}

TEST(WorkTimes, BoundsAreIncluded) {
    struct Case {
        const char *start, *end, *now;
        bool inside;
    } cases[] = {
        {"09:00", "23:00", "09:00", true},  {"09:00", "23:00", "23:00", true}, {"09:00", "23:00", "08:59", false},
        {"09:00", "23:00", "23:01", false}, {"09:00", "24:00", "23:59", true}, {"22:00", "06:00", "23:00", false},
        {"22:00", "06:00", "05:00", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DataModule::CheckWorkTimes(QLatin1String(c.start), QLatin1String(c.end),
                                             QTime::fromString(QLatin1String(c.now), QStringLiteral("HH:mm"))),
                  c.inside)
            << c.start << "-" << c.end << " at " << c.now;
}

class ServicesTest : public DataModuleTest {
protected:
    void SetUp() override {
        provision();
        settings->setServerAddress(toQ(gateway->url()));
        dm = std::make_unique<DataModule>(session, *settings);
        dm->DataModuleCreate({{}, [] { return false; }});
        ASSERT_TRUE(dm->connection().isConnected());
    }
    std::unique_ptr<DataModule> dm;
};

TEST_F(ServicesTest, PaymentLengthCountsDaysToServerToday) {
    const QDate today = QDate::currentDate();
    session.constantsForOwner().serverToday = solarOf(today);
    EXPECT_EQ(dm->getPaymentLength(solarOf(today)), 0);
    EXPECT_EQ(dm->getPaymentLength(solarOf(today.addDays(-1))), 1);
    EXPECT_EQ(dm->getPaymentLength(solarOf(today.addDays(-40))), 40);
}

}  // namespace
