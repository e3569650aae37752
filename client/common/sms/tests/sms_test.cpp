/*
 * Tests the SMS client against a local SOAP test server that records each request it receives.
 * Each test points a fresh account at that server and then checks trimming, result passing,
 * faults, an unreachable host and the silent no-send cases.
 */
#include "sms/Sms.h"

#include <smstest/SoapTestServer.h>

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

// A single application object serves every test. It is created on first use and kept alive until
// the process exits.
QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "vsms-test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// The application object must exist before the fixture's server starts listening.
struct WithApp {
    WithApp() { App(); }
};

// Base classes are constructed before members, so the application exists before the server member
// is built.
class SmsTest : public ::testing::Test, WithApp {
protected:
    void SetUp() override {
        account.serviceAddress = server.address();
        account.serviceNamespace = QLatin1String(smstest::kNamespace);
        // The blanks around the token check that the envelope trims it before sending.
        account.token = QStringLiteral("  0A1B2C3D-TEST-TOKEN  ");
        account.senderLine = QStringLiteral("1000123456");
    }
    smstest::SoapTestServer server;
    SmsAccount account;
};

TEST_F(SmsTest, RequestCarriesTrimmedValuesInTheProvidersEnvelope) {
    // Blanks, a tab, markup characters and a line break check trimming and XML escaping together.
    const int result = SendGroupSmsSimple(account, {QStringLiteral(" 09121111111 "), QStringLiteral("09122222222\t")},
                                          QStringLiteral("  سلام <&> \"x\"\nخط دوم  "));
    EXPECT_EQ(result, 1);
    // One request is expected no matter how many recipients there are.
    ASSERT_EQ(server.requests.size(), 1);
    const smstest::SmsRequest& r = server.requests.first();
    EXPECT_EQ(r.envelopeProblem, QString());
    EXPECT_EQ(r.signature, QStringLiteral("0A1B2C3D-TEST-TOKEN"));
    EXPECT_EQ(r.from, QStringLiteral("1000123456"));
    EXPECT_EQ(r.to, (QStringList{QStringLiteral("09121111111"), QStringLiteral("09122222222")}));
    // Inner line breaks and markup characters survive; only the ends are trimmed.
    EXPECT_EQ(r.text, QStringLiteral("سلام <&> \"x\"\nخط دوم"));
    EXPECT_EQ(r.isFlash, QStringLiteral("false"));
    EXPECT_EQ(r.udh, QString());
}

TEST_F(SmsTest, EmptyRecipientListStillSendsOneRequest) {
    SendMultiSMS(account, QStringLiteral("پیام"), {});
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_EQ(server.requests.first().envelopeProblem, QString());
    EXPECT_TRUE(server.requests.first().to.isEmpty());
}

TEST_F(SmsTest, ResultIsReadAsTheProviderSentIt) {
    // The server is set to answer each value in turn, and the function has to return it unchanged,
    // including 0 and negative results.
    for (int value : {1, 0, -3, 27}) {
        server.result = value;
        EXPECT_EQ(SendGroupSmsSimple(account, {QStringLiteral("09121111111")}, QStringLiteral("x")), value);
    }
    // The blanks around the number must be gone by the time the server reads it.
    SendLocalSMS(account, QStringLiteral("x"), QStringLiteral(" 09123333333 "));
    EXPECT_EQ(server.requests.last().to, QStringList{QStringLiteral("09123333333")});
}

TEST_F(SmsTest, FaultsAndUnreachableServiceAreErrors) {
    server.answerFault = true;
    EXPECT_THROW(SendGroupSmsSimple(account, {QStringLiteral("09121111111")}, QStringLiteral("x")), SmsError);

    SmsAccount nowhere = account;
    // Port 1 on the local host is expected to refuse the connection, which produces a network
    // error with an empty body.
    nowhere.serviceAddress = QStringLiteral("http://127.0.0.1:1/Api/SendSMS.asmx");
    try {
        SendGroupSmsSimple(nowhere, {QStringLiteral("09121111111")}, QStringLiteral("x"));
        FAIL() << "no error";
    } catch (const SmsError& e) {
        // The error text is searched for part of the token, so the token must not appear in it.
        EXPECT_EQ(QString::fromStdString(e.what()).indexOf(QStringLiteral("TEST-TOKEN")), -1);
    }
}

// Without a token the account is unprovisioned, and the guard functions return before any request
// is made.
TEST_F(SmsTest, UnprovisionedAccountOrEmptyNumberSendsNothing) {
    SmsAccount none = account;
    none.token.clear();
    SendLocalSMS(none, QStringLiteral("x"), QStringLiteral("09121111111"));
    SendMultiSMS(none, QStringLiteral("x"), {QStringLiteral("09121111111")});
    // A user without a mobile: no request to nobody.
    SendLocalSMS(account, QStringLiteral("x"), QString());
    SendLocalSMS(account, QStringLiteral("x"), QStringLiteral("  "));
    EXPECT_TRUE(server.requests.isEmpty());
    // Calling the sending function directly has no guard, so an unprovisioned account throws
    // there.
    EXPECT_THROW(SendGroupSmsSimple(none, {QStringLiteral("09121111111")}, QStringLiteral("x")), SmsError);
}

}  // namespace
