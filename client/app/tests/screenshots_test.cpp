// Pictures of the main windows for looking at the layout and the Persian text by eye. Disabled in the test run;
// make them with
//   VEZURED_SCREENSHOTS=/tmp/shots xvfb-run -a vapp_test --gtest_also_run_disabled_tests --gtest_filter='*Screenshots*'
#include "AppFixture.h"
#include "Logon.h"
#include "LogonForm.h"
#include "MainMenuForm.h"
#include "SetregistryForm.h"
#include "dialogs/SearchAnyForm.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QMenuBar>
#include <QPixmap>
#include <QTest>

namespace {

class Screenshots : public apptest::AppTest {
protected:
    void save(QWidget& w, const QString& name) {
        QTest::qWait(200);
        const QString dir = qEnvironmentVariable("VEZURED_SCREENSHOTS", QStringLiteral("."));
        QDir().mkpath(dir);
        EXPECT_TRUE(w.grab().save(QDir(dir).filePath(name + QStringLiteral(".png"))));
    }
};

TEST_F(Screenshots, DISABLED_MainWindowLogonAndPicker) {
    MainMenuForm form(*session, *dm, *settings, prompter);
    form.setLogonDialog([this] {
        Logon logon(*dm, *session, *settings, prompter);
        return logon.logOn(Logon::ByName, QStringLiteral("فروشگاه ونک"), QStringLiteral("vanak1234")) ==
               Logon::Outcome::LoggedOn;
    });
    form.resize(1100, 700);
    form.show();
    save(form, QStringLiteral("main-before-logon"));

    settings->setLastLogin(QStringLiteral("فروشگاه ونک"));
    settings->setLastLoginType(Logon::ByName);
    LogonForm logon(*dm, *session, *settings, prompter);
    logon.show();
    logon.PassEdit->setText(QStringLiteral("vanak1234"));
    save(logon, QStringLiteral("logon-dialog"));
    logon.hide();

    form.action(QStringLiteral("N1002"))->trigger();
    save(form, QStringLiteral("main-after-logon"));
    form.action(QStringLiteral("N2001"))->trigger();
    form.action(QStringLiteral("N2002"))->trigger();
    save(form, QStringLiteral("main-with-lists"));

    SearchAnyForm picker(dm->connection());
    picker.SetInformation(QStringLiteral("فرم جستجوی تفصیلی"), QStringLiteral("dbo._dets"), QStringLiteral("det_key"),
                          QStringLiteral("det_code"), QStringLiteral("det_name"), QStringLiteral("det_code"),
                          QString());
    picker.query().csKey = 7;
    picker.show();
    save(picker, QStringLiteral("picker"));

    SetregistryForm address(*settings);
    address.show();
    save(address, QStringLiteral("address-dialog"));
    ChangePasswordForm change(dm->connection(), *session, prompter);
    change.show();
    save(change, QStringLiteral("password-dialog"));
}

}  // namespace
