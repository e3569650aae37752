/*
 * Tests DataModule against a gateway fixture. The tests cover connecting from stored settings,
 * https with a trusted certificate, silent failure, the address fallback, work-time bounds,
 * payment length, reading constants, reserving lines, and the GUID, key and refresh helpers. Each
 * fixture points Settings at a temporary folder, so the tests write no shared settings file.
 */
#include "dbtest/GatewayFixture.h"

#include "appsvc/DataModule.h"
#include "core/Settings.h"
#include "core/SolarDate.h"
#include "db/QueryRoutines.h"
#include "vezured_version.h"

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
        // The variable is set before Settings is created.
        qputenv("VEZURED_SETTINGS_DIR", dir.path().toLocal8Bit());
        settings = std::make_unique<Settings>();
    }
    // Stores a gateway account; without one, DataModuleCreate returns before trying to open.
    void provision() {
        settings->provisionGatewayAccount(318273645, QLatin1String(gwtest::kDemoUser),
                                          QLatin1String(gwtest::kDemoPassword));
    }

    QTemporaryDir dir;
    std::unique_ptr<Settings> settings;
    Session session;
};

TEST_F(DataModuleTest, ConnectsWithTheStoredAddressAndAccount) {
    provision();
    // The address dialog stores what it shows in upper case; the scheme and host still work.
    const QString address = toQ(gateway->url()).toUpper();
    settings->setServerAddress(address);
    DataModule dm(session, *settings);
    bool asked = false;
    // The first hook is the address dialog and must not run while an address is stored; the second
    // is the developer-mode probe.
    dm.DataModuleCreate({[&] { asked = true; }, [] { return false; }});
    EXPECT_FALSE(asked);
    EXPECT_TRUE(dm.connection().isConnected());
    EXPECT_EQ(dm.connection().serverUri(), address + QStringLiteral("/Ravok"));
    EXPECT_EQ(dm.connection().clientId(), QStringLiteral("UserID=0"));
    EXPECT_EQ(session.connection().serverAddress, address);
    // A filled date shows that afterConnect ran GetConstant.
    EXPECT_FALSE(session.constants().serverToday.isEmpty());  // GetConstant ran after connecting

    // Reconnecting rebuilds the connection from the settings again.
    settings->writeString(QStringLiteral("samlogin"), QStringLiteral("UserXSamCode"), QStringLiteral("31"));
    dm.DataModuleCreate({{}, [] { return true; }});
    EXPECT_TRUE(dm.connection().isConnected());
    EXPECT_EQ(dm.connection().clientId(), QStringLiteral("UserID=31"));
    EXPECT_TRUE(session.connection().developerMode);
}

TEST_F(DataModuleTest, HttpsGatewayWithTheShopsOwnCertificate) {
    provision();
    const auto files = dbtest::makeSelfSignedCertificate(dir.path(), QStringLiteral("gateway"));
    gwtest::GatewayProcess tls(dbtest::tlsConfig(files));
    settings->setServerAddress(QStringLiteral("HTTPS://127.0.0.1:%1").arg(tls.port()));
    DataModule dm(session, *settings);
    dm.DataModuleCreate({{}, [] { return false; }});
    // The self-signed certificate is not trusted yet, so the open fails and DataModuleCreate
    // swallows the error.
    EXPECT_FALSE(dm.connection().isConnected());  // unknown certificate: refused, silently

    settings->writeString(QStringLiteral("gateway"), QStringLiteral("TrustedCertificate"), files.cert);
    dm.DataModuleCreate({{}, [] { return false; }});
    EXPECT_TRUE(dm.connection().isConnected());
}

TEST_F(DataModuleTest, FailedStartIsSilentAndKeepsTheInitialConstants) {
    provision();
    // Listening and then closing gives a local port with nothing behind it, so the open fails.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    settings->setServerAddress(QStringLiteral("HTTP://127.0.0.1:%1").arg(probe.serverPort()));
    probe.close();
    DataModule dm(session, *settings);
    EXPECT_NO_THROW(dm.DataModuleCreate({{}, [] { return false; }}));
    EXPECT_FALSE(dm.connection().isConnected());
    const Constants& c = session.constants();
    // These are the Constants member defaults, since GetConstant never ran.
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
    // The connection stays closed, so a direct query throws.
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
    dm.DataModuleCreate(
        {[&] { settings->setServerAddress(QStringLiteral("HTTP://SHOP:8184/")); }, [] { return false; }});
    // The stored address ends in a slash, and the join adds another.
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
    // serverToday is set directly, so the count does not depend on the server's clock.
    session.constantsForOwner().serverToday = solarOf(today);
    EXPECT_EQ(dm->getPaymentLength(solarOf(today)), 0);
    EXPECT_EQ(dm->getPaymentLength(solarOf(today.addDays(-1))), 1);
    EXPECT_EQ(dm->getPaymentLength(solarOf(today.addDays(-40))), 40);
    // A date that cannot be read answers 0 instead of failing the caller.
    for (const char* bad : {"", "1402-1-", "abcd/ef/gh", "1402/13/40", "1402/01/011"})
        EXPECT_EQ(dm->getPaymentLength(QLatin1String(bad)), 0) << bad;
    session.constantsForOwner().serverToday = QStringLiteral("garbage");
    EXPECT_EQ(dm->getPaymentLength(solarOf(today)), 0);
}

// The services below read the demo database through the gateway's T-SQL translation.
class DemoServicesTest : public ServicesTest {
protected:
    // Reads the newest row id through a raw query, to compare with what the module reports.
    qint64 lastId(const std::string& table) { return rawRows("select max(rowid) from " + table)[0][0].get<qint64>(); }
};

TEST_F(DemoServicesTest, ConstantsFollowTheTableAndItsNulls) {
    const Constants& c = session.constants();
    const QDate today = QDate::currentDate();
    // Any of three days is accepted, because the server's date can differ from the local one
    // around midnight.
    EXPECT_TRUE(
        QStringList({solarOf(today.addDays(-1)), solarOf(today), solarOf(today.addDays(1))}).contains(c.serverToday))
        << c.serverToday.toStdString();
    EXPECT_EQ(c.updatePath, QString());
    EXPECT_EQ(c.latestVersion, QStringLiteral(VEZURED_VERSION));
    EXPECT_EQ(c.versionType, QStringLiteral("نسخه نمایشی"));
    EXPECT_FALSE(c.sendSmsToUser);
    EXPECT_EQ(c.maxRemAmount, 100000);
    EXPECT_EQ(c.paymentLength, 3);
    EXPECT_EQ(c.managerMobiles, QStringList{QStringLiteral("09120000001")});  // only active managers
    EXPECT_EQ(c.managerMobileCount, 1);

    // Null VersionType and PaymentLength give the fixed caption and 0. The last raw statement puts
    // the demo values back afterwards.
    raw("update sh_constant set VersionType = null, PaymentLength = null, SendSMStoUser = 1, "
        "updatepath = 'http://updates.example/vezured.inf'");
    dm->GetConstant();
    EXPECT_EQ(c.versionType, QStringLiteral("نسخه تست"));
    EXPECT_EQ(c.paymentLength, 0);
    EXPECT_TRUE(c.sendSmsToUser);
    EXPECT_EQ(c.updatePath, QStringLiteral("http://updates.example/vezured.inf"));
    raw("update sh_constant set VersionType = 'نسخه نمایشی', PaymentLength = 3, SendSMStoUser = 0, updatepath = null");
}

TEST_F(DemoServicesTest, ReservesOnlyTheRequestLinesOfUnlistedGoods) {
    raw("insert into _InvPreArts (ipart_num) values (990001)");
    const qint64 voucher = lastId("_InvPreArts");
    raw("insert into _InvPreArts (ipart_num) values (990002)");
    const qint64 otherVoucher = lastId("_InvPreArts");
    raw("insert into sh_mats (sh_matkey) values (990101)");
    const std::string v = std::to_string(voucher), o = std::to_string(otherVoucher);
    // Voucher v has three lines, one of them for the listed material 990101; the other voucher has
    // one line for an unlisted material.
    raw("insert into _InvPreTranses (iptr_Order, iptr_InvPreArtKey, iptr_MatKey) values "
        "(1024, " +
        v + ", 990101), (2048, " + v + ", 990102), (3072, " + v + ", 990103), (1024, " + o + ", 990102)");
    // Proforma 990001 points at voucher v, 990003 points at 0, and 990002 has no relation row.
    raw("insert into sh_relations (prkey, prinvkey) values (990001, " + v + "), (990003, 0)");

    EXPECT_TRUE(dm->UpdateMatReserved(990001));
    const auto lines = rawRows("select iptr_MatKey, iptr_Reserved from _InvPreTranses where iptr_InvPreArtKey = " + v +
                               " order by iptr_Order");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0][1], 0);  // listed in sh_mats
    EXPECT_EQ(lines[1][1], 1);
    EXPECT_EQ(lines[2][1], 1);
    EXPECT_EQ(rawRows("select iptr_Reserved from _InvPreTranses where iptr_InvPreArtKey = " + o)[0][0], 0);

    // No request voucher behind the proforma: reported, nothing touched.
    EXPECT_FALSE(dm->UpdateMatReserved(990002));
    EXPECT_FALSE(dm->UpdateMatReserved(990003));

    // Back to editing only while no request voucher exists.
    EXPECT_FALSE(dm->AlloweToBackToEdit(990001));
    EXPECT_TRUE(dm->AlloweToBackToEdit(990002));
    EXPECT_TRUE(dm->AlloweToBackToEdit(990003));
}

TEST_F(DemoServicesTest, GuidsKeysAndRefresh) {
    const QString g1 = dm->Get_GUID().toString(), g2 = dm->Get_GUID().toString();
    // 36 characters is the text length of a GUID with hyphens.
    EXPECT_EQ(g1.size(), 36);
    EXPECT_NE(g1, g2);
    raw("insert into _InvPreArts (ipart_num) values (990009)");
    EXPECT_EQ(dm->GetLastkey(QStringLiteral("_InvPreArts")), lastId("_InvPreArts"));
    // A lower-case table name gives the same key.
    EXPECT_EQ(dm->GetLastkey(QStringLiteral("_invprearts")), lastId("_InvPreArts"));
    EXPECT_EQ(dm->GetLastkey(QStringLiteral("no_such_table")), 0);

    Dataset ds(&dm->connection());
    // Rows come newest first. The first next() moves to the second row, so the row inserted below
    // lands before it and the bookmark has to bring it back.
    ds.sql() = {QStringLiteral("select ipart_key, ipart_num from _InvPreArts"),
                QStringLiteral("order by ipart_key desc")};
    ds.setKeyFields({QStringLiteral("ipart_key")});
    ds.open();
    ds.next();
    const qint64 key = ds.field(QStringLiteral("ipart_key")).asInt();
    raw("insert into _InvPreArts (ipart_num) values (990010)");  // lands before the current row
    dm->DataSetRefresh(ds);
    EXPECT_EQ(ds.field(QStringLiteral("ipart_key")).asInt(), key);
    // A failing refresh is caught inside DataSetRefresh.
    ds.sql()[0] = QStringLiteral("select ipart_key from no_such_table");
    EXPECT_NO_THROW(dm->DataSetRefresh(ds));
}

}  // namespace
