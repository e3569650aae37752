/*
 * Checks the Settings store against a real zavavi.ini. Each test points VEZURED_SETTINGS_DIR at
 * its own temporary folder in SetUp and puts the previous value back in TearDown. The tests cover
 * the defaults of an empty store, values read back by a second Settings object, the section and
 * key names in the file and its permissions, a folder change made through the environment, the
 * demo block of docs/settings.md, and secrets that are kept out of the file in clear.
 */
#include "core/Crypto.h"
#include "core/Settings.h"
#include "core/Text.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test gets its own empty settings folder.
class SettingsTest : public ::testing::Test {
protected:
    // A failed ASSERT here stops SetUp, so the test body does not run against a real settings
    // folder.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // Saved before it is overwritten, so that TearDown can restore it for later tests.
        previous_ = qgetenv("VEZURED_SETTINGS_DIR");
        qputenv("VEZURED_SETTINGS_DIR", dir_.path().toLocal8Bit());
    }
    void TearDown() override { qputenv("VEZURED_SETTINGS_DIR", previous_); }

    // Raw text of the settings file; an empty string when the file cannot be opened, so any
    // contains check then fails.
    QString iniText() {
        QFile file(dir_.filePath(u"zavavi.ini"_qs));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // By default QTemporaryDir deletes the folder and its files when the fixture is destroyed.
    QTemporaryDir dir_;
    QByteArray previous_;
};

TEST_F(SettingsTest, DefaultsOfAnEmptyStore) {
    Settings s;
    EXPECT_EQ(Settings::location(), dir_.filePath(u"zavavi.ini"_qs));
    EXPECT_EQ(s.serverAddress(), QString());
    EXPECT_EQ(s.lastLogin(), QString());
    EXPECT_EQ(s.lastLoginType(), 0);
    EXPECT_EQ(s.showProformasCount(), 1);
    EXPECT_EQ(s.userXSamCode(), u"0"_qs);
    EXPECT_EQ(s.readString(u"x"_qs, u"y"_qs, u"d"_qs), u"d"_qs);
    EXPECT_EQ(s.readInteger(u"x"_qs, u"y"_qs, -7), -7);
    EXPECT_FALSE(s.gatewayAccount());
    // With no stored digest, even an empty password does not match.
    EXPECT_FALSE(s.masterPasswordMatches(QString()));
    EXPECT_FALSE(s.smsAccessToken());
    EXPECT_FALSE(s.newUserPassword());
    EXPECT_FALSE(s.maintenancePassword());
}

// The inner block destroys the first store before the second one is built, so the reads prove that
// the values reached the file.
TEST_F(SettingsTest, WrittenValuesSurviveAndUseTheKnownNames) {
    {
        Settings s;
        s.setServerAddress(u"HTTP://SHOP:8184"_qs);
        s.setLastLogin(u"علی"_qs);
        s.setLastLoginType(1);
        s.setShowProformasCount(6);
        s.writeString(u"samlogin"_qs, u"UserXSamCode"_qs, u"17"_qs);
        s.writeString(u"misc"_qs, u"list"_qs, u"a,b"_qs);
    }
    Settings s;  // a new store object reads what the first one wrote
    EXPECT_EQ(s.serverAddress(), u"HTTP://SHOP:8184"_qs);
    EXPECT_EQ(s.lastLogin(), u"علی"_qs);
    EXPECT_EQ(s.lastLoginType(), 1);
    EXPECT_EQ(s.showProformasCount(), 6);
    EXPECT_EQ(s.userXSamCode(), u"17"_qs);
    EXPECT_EQ(s.readString(u"misc"_qs, u"list"_qs, {}), u"a,b"_qs);

    // The file is checked as text, so a renamed section or key fails here even when the round trip
    // above still works.
    const QString ini = iniText();
    for (const auto* line : {u"[vederazo]", u"http=", u"Login=", u"LoginType=1", u"ShowProformasCount=6", u"[samlogin]",
                             u"UserXSamCode=17"})
        EXPECT_TRUE(ini.contains(QString::fromUtf16(line))) << QString::fromUtf16(line).toStdString();
    // The file must not be readable by the group or by others.
    EXPECT_EQ(QFile::permissions(Settings::location()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);

    // lastLoginType reads vederazo/LoginType, so writing text there shows how it falls back.
    s.writeString(u"vederazo"_qs, u"LoginType"_qs, u"not a number"_qs);
    EXPECT_EQ(s.lastLoginType(), 0);  // unreadable integer: the default
}

// The folder is read from the environment each time, so a store built after qputenv uses the new
// folder.
TEST_F(SettingsTest, FolderFollowsTheEnvironment) {
    QTemporaryDir other;
    Settings(/*first folder*/).setLastLogin(u"first"_qs);
    qputenv("VEZURED_SETTINGS_DIR", other.path().toLocal8Bit());
    EXPECT_EQ(Settings::location(), other.filePath(u"zavavi.ini"_qs));
    // The second folder has no file yet, so lastLogin is empty.
    EXPECT_EQ(Settings().lastLogin(), QString());
    Settings().setLastLogin(u"second"_qs);
    qputenv("VEZURED_SETTINGS_DIR", dir_.path().toLocal8Bit());
    // Going back to the first folder shows that the second write left the first file unchanged.
    EXPECT_EQ(Settings().lastLogin(), u"first"_qs);
}

// The demo provisioning block of docs/settings.md, written as the demo's settings file, gives the demo
// gateway account and master password.
TEST_F(SettingsTest, DocumentedDemoProvisioning) {
    // VEZURED_DOCS_DIR must expand to a string literal so that it joins with the path.
    QFile doc(QStringLiteral(VEZURED_DOCS_DIR "/settings.md"));
    ASSERT_TRUE(doc.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(doc.readAll());
    const qsizetype begin = text.indexOf(u"```ini\n"_qs);
    ASSERT_GE(begin, 0);
    // The search starts after the seven characters of the opening fence, so it finds the closing
    // one. For example, begin 10 and end 50 copy the 33 characters from 17.
    const qsizetype end = text.indexOf(u"```"_qs, begin + 7);
    QFile ini(dir_.filePath(u"zavavi.ini"_qs));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(text.mid(begin + 7, end - begin - 7).toUtf8());
    ini.close();

    Settings s;
    const auto account = s.gatewayAccount();
    ASSERT_TRUE(account);
    EXPECT_EQ(account->userName, u"ravok"_qs);
    EXPECT_EQ(account->password, u"demo-only-ravok"_qs);
    // The digest was made with Python's hashlib.pbkdf2_hmac, so the format is not only ours.
    EXPECT_TRUE(s.masterPasswordMatches(u"demo-only-ravok"_qs));
    EXPECT_FALSE(s.masterPasswordMatches(u"ravok"_qs));
    EXPECT_EQ(s.newUserPassword(), u"94726"_qs);
    // Only the length of the maintenance password is checked.
    EXPECT_EQ(s.maintenancePassword()->size(), 8);

    // A KeyConstant that is not all digits is enough to lose the account.
    s.writeString(u"gateway"_qs, u"KeyConstant"_qs, u"73194265x"_qs);  // damaged settings: no account
    EXPECT_FALSE(s.gatewayAccount());
    s.writeString(u"gateway"_qs, u"KeyConstant"_qs, u"731942658"_qs);
    // With a valid KeyConstant again, a changed Password value still gives no account.
    s.writeString(u"gateway"_qs, u"Password"_qs, u"0F00000083F6CB"_qs);
    EXPECT_FALSE(s.gatewayAccount());
}

TEST_F(SettingsTest, SecretsAreProvisionedNotBuiltIn) {
    Settings s;
    // A negative constant and a password with a blank and '@' must read back unchanged.
    s.provisionGatewayAccount(-1234567, u"user"_qs, u"p@ss word"_qs);
    ASSERT_TRUE(s.gatewayAccount());
    EXPECT_EQ(s.gatewayAccount()->password, u"p@ss word"_qs);

    s.setMasterPassword(u"demo-only-ravok"_qs);
    EXPECT_TRUE(s.masterPasswordMatches(u"demo-only-ravok"_qs));
    // A trailing blank does not match, so the password is compared without trimming.
    EXPECT_FALSE(s.masterPasswordMatches(u"demo-only-ravok "_qs));
    // Neither the master password nor the gateway account is in the file in clear.
    const QString ini = iniText();
    EXPECT_FALSE(ini.contains(u"demo-only-ravok"_qs));
    EXPECT_FALSE(ini.contains(u"p@ss"_qs));

    // These three are written with writeString and read back exactly as written.
    s.writeString(u"security"_qs, u"NewUserPassword"_qs, u"94726"_qs);
    s.writeString(u"security"_qs, u"MaintenancePassword"_qs, u"31415926"_qs);
    s.writeString(u"sms"_qs, u"AccessToken"_qs, u"token"_qs);
    EXPECT_EQ(s.newUserPassword(), u"94726"_qs);
    EXPECT_EQ(s.maintenancePassword(), u"31415926"_qs);
    EXPECT_EQ(s.smsAccessToken(), u"token"_qs);
}

}  // namespace
