/*
 * Drives Logon, LogonForm, ChangePassword and ChangePasswordForm against the fixture's running
 * gateway and demo database. Each test checks four things: the outcome, the session's user and
 * rights, what the recording prompter was told, and what reached the users table. Every attempt
 * goes through the logOn helper, which builds a fresh Logon with a fixed machine id, so the
 * workstation value written on success is predictable. Raw gateway queries read the database back,
 * to show that refused or malformed input changed nothing and that password writes went only where
 * intended.
 */
#include "AppFixture.h"
#include "Logon.h"
#include "LogonForm.h"
#include "core/Text.h"

#include <smstest/SoapTestServer.h>

#include <QLineEdit>

#include <QThread>

#include <fstream>
#include <iterator>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using apptest::kMaster;

namespace {

// Adds a one-call logon and a shortcut to the session's current user; everything else comes from
// AppTest.
class LogonTest : public apptest::AppTest {
protected:
    // A new Logon is built on each call, so only the session, the settings and the database carry
    // anything from one attempt to the next. The machine id is `machine`, "5555" by default, and a
    // successful logon stores it in the user's sh_macaddress.
    Logon::Outcome logOn(int method, const QString& name, const QString& password, const QString& machine = "5555") {
        Logon logon(*dm, *session, *settings, prompter);
        logon.setMachineIdSource([machine] { return machine; });
        return logon.logOn(method, name, password);
    }
    const LoggedOnUser& user() const { return session->user(); }
};

// The cases run in sequence over one session, so each successful logon replaces the user left by
// the one before it.
TEST_F(LogonTest, ByCodeOrNameWithSpacesAndPersianLetters) {
    struct Case {
        int method;
        QString name, password;
        qint64 code;
    };
    // The padded " 2 " shows that a code is trimmed before it is used; the doubled and trailing
    // spaces in the names still find users 2 and 3.
    const QList<Case> cases = {
        {Logon::ByCode, QStringLiteral("1"), QStringLiteral("admin1234"), 1},
        {Logon::ByCode, QStringLiteral(" 2 "), QStringLiteral("vanak1234"), 2},
        // Stored names use Arabic kaf and yeh; typed with Persian keheh and yeh, and with extra spaces.
        {Logon::ByName, QStringLiteral("فروشگاه ونک"), QStringLiteral("vanak1234"), 2},
        {Logon::ByName, QStringLiteral("فروشگاه  تجریش "), QStringLiteral("tajrish123"), 3},
        {Logon::ByName, QStringLiteral("حسابدار"), QStringLiteral("report1234"), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Cleared per case, so a message from an earlier case can neither hide nor fake one here;
        // a successful logon tells the person nothing.
        prompter.infos.clear();
        EXPECT_EQ(logOn(c.method, c.name, c.password), Logon::Outcome::LoggedOn);
        EXPECT_TRUE(prompter.infos.isEmpty());
        EXPECT_TRUE(user().loggedOn);
        EXPECT_EQ(user().userCode, c.code);
        // The connection carries the same code as the session, wrapped in an optional.
        EXPECT_EQ(dm->connection().userCode(), std::optional<qint64>(c.code));
        // The name field's text as typed, not the looked-up code.
        EXPECT_EQ(settings->lastLogin(), c.name);
        // The method is saved with the name, which is what lets the dialog reopen on the same
        // choice in the keyboard test below.
        EXPECT_EQ(settings->lastLoginType(), c.method);
    }
    // The last one's values: the reporter at head office with both shops.
    EXPECT_EQ(user().userName, QStringLiteral("حسابدار"));
    // User 4 belongs to department 1 yet is unrestricted; its department list spans all three
    // departments.
    EXPECT_EQ(user().userDept, 1);
    EXPECT_TRUE(user().unrestrictedUser);
    // The list is kept as parenthesised text; the restricted shop user below gets only its own
    // "(3)".
    EXPECT_EQ(session->rights().userDeptList, QStringLiteral("(1,2,3)"));
    EXPECT_TRUE(session->rights().allow(Right::Export2Excel));
    EXPECT_FALSE(session->rights().allow(Right::BossDiscount));
    // The default machine id "5555" reached user 4's row during the logon.
    EXPECT_EQ(rawRows("select sh_macaddress from sh_users where sh_userid=4")[0][0], "5555");

    // User 3 logs on with its own hours, 09:00 to 21:00, and is limited to its own department.
    EXPECT_EQ(logOn(Logon::ByCode, QStringLiteral("3"), QStringLiteral("tajrish123")), Logon::Outcome::LoggedOn);
    EXPECT_EQ(user().workStartTime, QStringLiteral("09:00"));
    EXPECT_EQ(user().workEndTime, QStringLiteral("21:00"));
    EXPECT_FALSE(user().unrestrictedUser);
    EXPECT_EQ(session->rights().userDeptList, QStringLiteral("(3)"));
}

// Each case first logs on as user 2, so a refusal must actively clear that user rather than simply
// find nobody logged on.
TEST_F(LogonTest, RefusalsAndTypedSqlThatNeverReachesTheServer) {
    const QString refused = LogonText::Refused;
    struct Case {
        int method;
        QString name, password;
        Logon::Outcome outcome;
    };
    // Wrong password, another user's password, unknown code 77, a name with the wrong password,
    // and quote-laden SQL as both name and password all end in a plain refusal.
    const QList<Case> cases = {
        {Logon::ByCode, QStringLiteral("2"), QStringLiteral("wrong"), Logon::Outcome::Refused},
        {Logon::ByCode, QStringLiteral("3"), QStringLiteral("vanak1234"), Logon::Outcome::Refused},
        {Logon::ByCode, QStringLiteral("77"), QStringLiteral("vanak1234"), Logon::Outcome::Refused},
        {Logon::ByName, QStringLiteral("فروشگاه ونک"), QStringLiteral("tajrish123"), Logon::Outcome::Refused},
        {Logon::ByName, QStringLiteral("x' or '1'='1"), QStringLiteral("x' or '1'='1"), Logon::Outcome::Refused},
        // Suspended accounts (roles are always suspended) are refused with their right password.
        {Logon::ByCode, QStringLiteral("900"), QStringLiteral("94726"), Logon::Outcome::Refused},
        // A code must be a number: nothing is sent, the dialog stays open.
        {Logon::ByCode, QStringLiteral("2 or 1=1"), QStringLiteral("x"), Logon::Outcome::StayOpen},
        {Logon::ByCode, QStringLiteral("2;delete from sh_users"), QStringLiteral("x"), Logon::Outcome::StayOpen},
        {Logon::ByCode, QString(), QStringLiteral("x"), Logon::Outcome::StayOpen},
    };
    // Counted before the loop and compared after it, to show that none of the typed SQL added or
    // removed rows.
    const auto users = rawRows("select count(*) from sh_users")[0][0];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // An ASSERT, so that a broken baseline logon stops the case instead of producing
        // misleading refusals.
        ASSERT_EQ(logOn(Logon::ByCode, QStringLiteral("2"), QStringLiteral("vanak1234")), Logon::Outcome::LoggedOn);
        prompter.infos.clear();
        EXPECT_EQ(logOn(c.method, c.name, c.password), c.outcome);
        // Refused and StayOpen alike show exactly one message, the refusal text.
        EXPECT_EQ(prompter.infos, QStringList{refused});
        // Only a refusal is checked for the reset user: NoUser, code 0 and key 0.
        if (c.outcome == Logon::Outcome::Refused) {
            EXPECT_FALSE(user().loggedOn);
            EXPECT_EQ(user().userName, LogonText::NoUser);
            EXPECT_EQ(user().userCode, 0);
            EXPECT_EQ(user().userRavokKey, 0);
        }
    }
    EXPECT_EQ(rawRows("select count(*) from sh_users")[0][0], users);
}

// kMaster is the master password the fixture stored in the suite's settings.
TEST_F(LogonTest, MasterPasswordOverridesButOnlyForAnExistingUser) {
    EXPECT_EQ(logOn(Logon::ByCode, QStringLiteral("3"), kMaster), Logon::Outcome::LoggedOn);
    EXPECT_EQ(user().userCode, 3);
    // The master password gives a full day, 00:00 to 24:00, where user 3's own password gave 09:00
    // to 21:00.
    EXPECT_EQ(user().workStartTime, QStringLiteral("00:00"));
    EXPECT_EQ(user().workEndTime, QStringLiteral("24:00"));
    // User 900 is the suspended role refused with its own password in the previous test, so the
    // master password also gets past suspension.
    EXPECT_EQ(logOn(Logon::ByName, QStringLiteral("نقش فروشگاه"), kMaster), Logon::Outcome::LoggedOn);
    EXPECT_EQ(user().userCode, 900);

    // An unknown code (999) and an unknown name are still refused: the master password never
    // invents a user.
    for (const auto& [method, name] : {std::pair{int(Logon::ByCode), QStringLiteral("999")},
                                       std::pair{int(Logon::ByName), QStringLiteral("کسی نیست")}}) {
        prompter.infos.clear();
        EXPECT_EQ(logOn(method, name, kMaster), Logon::Outcome::Refused);
        EXPECT_EQ(prompter.infos, QStringList{LogonText::Refused});
        EXPECT_FALSE(user().loggedOn);
        EXPECT_EQ(user().userCode, 0);
    }
    // The gateway password is no master password.
    EXPECT_EQ(logOn(Logon::ByCode, QStringLiteral("3"), QString::fromLatin1(gwtest::kDemoPassword)),
              Logon::Outcome::Refused);
}

// SH_ACTIVEMAC=1 binds user 3 to workstation "1111"; the helper's machine argument plays the
// workstation's id.
TEST_F(LogonTest, WorkstationBoundAccountLogsOnOnlyFromItsWorkstation) {
    raw("update sh_users set SH_ACTIVEMAC=1, sh_macaddress='1111' where sh_userid=3");
    EXPECT_EQ(logOn(Logon::ByCode, QStringLiteral("3"), QStringLiteral("tajrish123"), QStringLiteral("2222")),
              Logon::Outcome::Refused);
    EXPECT_EQ(logOn(Logon::ByCode, QStringLiteral("3"), QStringLiteral("tajrish123"), QStringLiteral("1111")),
              Logon::Outcome::LoggedOn);
    // The master password passes anywhere, and the account then follows the new workstation.
    EXPECT_EQ(logOn(Logon::ByCode, QStringLiteral("3"), kMaster, QStringLiteral("2222")), Logon::Outcome::LoggedOn);
    // The master logon from "2222" rewrote the binding, so the account's own password now fails
    // from "1111".
    EXPECT_EQ(rawRows("select sh_macaddress from sh_users where sh_userid=3")[0][0], "2222");
    EXPECT_EQ(logOn(Logon::ByCode, QStringLiteral("3"), QStringLiteral("tajrish123"), QStringLiteral("1111")),
              Logon::Outcome::Refused);
    // Undone because the other tests of this suite run on the same database.
    raw("update sh_users set SH_ACTIVEMAC=0 where sh_userid=3");
}

// The saved name and method are written before the dialog is built, so it opens with them.
TEST_F(LogonTest, DialogLogsOnWithTheKeyboard) {
    settings->setLastLogin(QStringLiteral("فروشگاه ونک"));
    settings->setLastLoginType(Logon::ByName);
    LogonForm form(*dm, *session, *settings, prompter);
    form.show();
    EXPECT_TRUE(form.byName->isChecked());
    // Choosing by name makes the name field right-to-left; switching to code makes it
    // left-to-right.
    EXPECT_EQ(form.NameEdit->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(form.NameEdit->text(), QStringLiteral("فروشگاه ونک"));
    form.PassEdit->setFocus();
    QTest::keyClicks(form.PassEdit, QStringLiteral("vanak1234"));
    EXPECT_TRUE(form.OKBtn->isEnabled());
    // Return in the password field submits the dialog, just as the OK button does.
    QTest::keyClick(form.PassEdit, Qt::Key_Return);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(user().userCode, 2);

    // The second dialog starts from the settings that the successful logon above saved.
    LogonForm again(*dm, *session, *settings, prompter);
    again.show();
    again.byCode->click();
    EXPECT_EQ(again.NameEdit->layoutDirection(), Qt::LeftToRight);
    again.NameEdit->setText(QStringLiteral("2"));
    again.PassEdit->setText(QStringLiteral("nope"));
    again.OKBtn->click();
    // A refused logon closes the dialog as Rejected, after showing the refusal.
    EXPECT_EQ(again.result(), QDialog::Rejected);
    EXPECT_EQ(prompter.infos.last(), LogonText::Refused);
}

// Password changes and resets write to the users table: they get a database of their own.
class PasswordTest : public LogonTest {};

// The change is made for the logged-on user, user 2.
TEST_F(PasswordTest, ChangeChecksTheOldPasswordAndTheRepetition) {
    ASSERT_EQ(logOn(Logon::ByCode, QStringLiteral("2"), QStringLiteral("vanak1234")), Logon::Outcome::LoggedOn);
    ChangePassword change(dm->connection(), *session, prompter);
    // A repetition that does not match keeps the dialog open for another try; a wrong old password
    // with a matching repetition closes it.
    EXPECT_EQ(change.change(QStringLiteral("vanak1234"), QStringLiteral("a1"), QStringLiteral("a2")),
              ChangePassword::Outcome::StayOpen);
    EXPECT_EQ(prompter.infos.last(), QStringLiteral(".تكرار رمز را دوباره وارد كنيد"));
    EXPECT_EQ(change.change(QStringLiteral("wrong"), QStringLiteral("a1"), QStringLiteral("a1")),
              ChangePassword::Outcome::Close);
    EXPECT_EQ(prompter.infos.last(), QStringLiteral(".اطلاعات وارده نادرست است"));
    EXPECT_EQ(change.change(QStringLiteral("vanak1234"), QStringLiteral("new-2"), QStringLiteral("new-2")),
              ChangePassword::Outcome::Changed);
    // The expected stored value is computed by the same digest function the program uses, keyed by
    // user code 2.
    const std::string digest = UserPasswordDigest(2, QStringLiteral("new-2")).toStdString();
    EXPECT_EQ(rawRows("select sh_pass from sh_users where sh_userid=2")[0][0], digest);
    // The digests travel as parameters: the gateway's audit log, which holds the text of writes, has neither.
    // The gateway writes a request's line after its answer has gone out, so wait for it a little.
    std::string logText;
    // Up to 100 reads, 50 ms apart after the first (about five seconds), until the write's line
    // appears.
    for (int i = 0; i < 100 && logText.find("sh_pass") == std::string::npos; ++i) {
        if (i > 0) QThread::msleep(50);
        std::ifstream log(gateway->dataDir() / "sqlgate.log");
        logText.assign(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
    }
    // The write was logged, since sh_pass appears, but neither the new digest nor the old one is
    // in the text.
    EXPECT_NE(logText.find("sh_pass"), std::string::npos);
    EXPECT_EQ(logText.find(digest), std::string::npos);
    EXPECT_EQ(logText.find(UserPasswordDigest(2, QStringLiteral("vanak1234")).toStdString()), std::string::npos);
    // The old password no longer works, and the new one does.
    EXPECT_EQ(logOn(Logon::ByCode, QStringLiteral("2"), QStringLiteral("vanak1234")), Logon::Outcome::Refused);
    EXPECT_EQ(logOn(Logon::ByCode, QStringLiteral("2"), QStringLiteral("new-2")), Logon::Outcome::LoggedOn);
}

TEST_F(PasswordTest, ForgottenPasswordGoesByTextMessageAndIsStoredOnlyWhenSent) {
    smstest::SoapTestServer provider;
    provisionSms(provider.address());
    // Read after provisionSms has written the sms settings it depends on.
    const SmsAccount account = SmsAccount::fromSettings(*settings);
    Logon logon(*dm, *session, *settings, prompter);
    // User 4's digest before the attempts, so the failed sends can be shown to leave it untouched.
    const std::string before = rawRows("select sh_pass from sh_users where sh_userid=4")[0][0];

    // Not sent (the provider answers 0, then a fault): nothing changes.
    provider.result = 0;
    // A provider result of 0 counts as not sent. The question shows the mobile number masked.
    logon.forgotPassword(Logon::ByCode, QStringLiteral("4"), account);
    EXPECT_EQ(prompter.questions.last(), QStringLiteral("رمز جديد به ****0912444 ارسال خواهد شد. ادامه مي دهيد؟"));
    EXPECT_EQ(prompter.infos.last(), LogonText::TryAgain);
    // A SOAP fault also counts as not sent.
    provider.answerFault = true;
    logon.forgotPassword(Logon::ByCode, QStringLiteral("4"), account);
    EXPECT_EQ(prompter.infos.last(), LogonText::TryAgain);
    EXPECT_EQ(rawRows("select sh_pass from sh_users where sh_userid=4")[0][0], before);

    // Sent: the code typed with a space still reaches user 4, and the new password works.
    provider.answerFault = false;
    provider.result = 1;
    // The code with a leading space is trimmed, as in the logon tests, and still reaches user 4.
    logon.forgotPassword(Logon::ByCode, QStringLiteral(" 4"), account);
    EXPECT_EQ(prompter.infos.last(), LogonText::NewPasswordSent);
    const smstest::SmsRequest& sms = provider.requests.last();
    EXPECT_EQ(sms.envelopeProblem, QString());
    EXPECT_EQ(sms.to, QStringList{QStringLiteral("09124444444")});
    ASSERT_TRUE(sms.text.startsWith(QStringLiteral("سلام رمز جديد شما ")));
    // The new password is whatever follows the fixed greeting in the message text.
    const QString newPassword = sms.text.mid(QStringLiteral("سلام رمز جديد شما ").size());
    // It is all digits, no greater than 999998.
    EXPECT_TRUE(IsNumberText(newPassword) && newPassword.toInt() <= 999998) << newPassword.toStdString();
    EXPECT_EQ(logOn(Logon::ByCode, QStringLiteral("4"), newPassword), Logon::Outcome::LoggedOn);

    // By name, declined at the question: nothing sent.
    const qsizetype sent = provider.requests.size();
    // Answering no to the question stops before any request is made.
    prompter.answer = false;
    logon.forgotPassword(Logon::ByName, QStringLiteral("حسابدار"), account);
    EXPECT_EQ(provider.requests.size(), sent);
    prompter.answer = true;

    // No 11-digit mobile, and typed SQL: a message, no request.
    logon.forgotPassword(Logon::ByCode, QStringLiteral("900"), account);
    EXPECT_EQ(prompter.infos.last(), LogonText::ProfileIncomplete);
    // A code that is not a number is refused without touching the provider.
    logon.forgotPassword(Logon::ByCode, QStringLiteral("4 or 1=1"), account);
    EXPECT_EQ(prompter.infos.last(), LogonText::Refused);
    EXPECT_EQ(provider.requests.size(), sent);
    // Every user still has a password of its own (no update reached more than user 4).
    EXPECT_EQ(rawRows("select count(distinct sh_pass) from sh_users")[0][0],
              rawRows("select count(*) from sh_users")[0][0]);
}

}  // namespace

namespace {

// Password changes write to the table, so this test stays in the PasswordTest suite, here as the
// administrator.
TEST_F(PasswordTest, ChangeDialogMovesWithTheArrowsAndEnter) {
    ASSERT_EQ(logOn(Logon::ByCode, QStringLiteral("1"), QStringLiteral("admin1234")), Logon::Outcome::LoggedOn);
    ChangePasswordForm form(dm->connection(), *session, prompter);
    form.show();
    // OK stays disabled until the old password has text.
    EXPECT_FALSE(form.OKBtn->isEnabled());
    EXPECT_EQ(form.focusWidget(), form.OldPass);
    // The fields take ten characters at most.
    QTest::keyClicks(form.OldPass, QStringLiteral("admin1234"));
    EXPECT_TRUE(form.OKBtn->isEnabled());
    // Return moves focus forward instead of submitting the form.
    QTest::keyClick(form.OldPass, Qt::Key_Return);
    EXPECT_EQ(form.focusWidget(), form.NewPass);
    // Up moves back a field; Shift+Up from the first field lands on the new password field.
    QTest::keyClick(form.NewPass, Qt::Key_Up);
    EXPECT_EQ(form.focusWidget(), form.OldPass);
    QTest::keyClick(form.OldPass, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(form.focusWidget(), form.NewPass);
    QTest::keyClicks(form.NewPass, QStringLiteral("t-3"));
    // Down moves on to the repetition field.
    QTest::keyClick(form.NewPass, Qt::Key_Down);
    QTest::keyClicks(form.ConfirmPass, QStringLiteral("t-3"));
    form.OKBtn->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // The dialog stored the change: the administrator now logs on with "t-3".
    EXPECT_EQ(logOn(Logon::ByCode, QStringLiteral("1"), QStringLiteral("t-3")), Logon::Outcome::LoggedOn);
}

}  // namespace
