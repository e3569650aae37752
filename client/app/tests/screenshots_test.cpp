// Pictures of the main windows for looking at the layout and the Persian text by eye. Disabled in the test run;
// make them with
//   VEZURED_SCREENSHOTS=/tmp/shots xvfb-run -a vapp_test --gtest_also_run_disabled_tests --gtest_filter='*Screenshots*'
#include "AppFixture.h"
#include "Logon.h"
#include "LogonForm.h"
#include "MainMenuForm.h"
#include "SetregistryForm.h"
#include "common/Translation.h"
#include "dialogs/GetSingleTextForm.h"
#include "dialogs/SearchAnyForm.h"
#include "dialogs/ShowMessageForm.h"
#include "grid/ListWindow.h"
#include "report/FilesManageForm.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QTest>

namespace {

// Adds to the app fixture a helper that writes a picture of one widget to disk.
class Screenshots : public apptest::AppTest {
protected:
    // The 200 ms wait lets pending layout and paint events run before the grab. The folder comes
    // from VEZURED_SCREENSHOTS, or the current folder when it is unset, and is created if missing.
    // A failed save fails the test without stopping it.
    void save(QWidget& w, const QString& name) {
        QTest::qWait(200);
        const QString dir = qEnvironmentVariable("VEZURED_SCREENSHOTS", QStringLiteral("."));
        QDir().mkpath(dir);
        EXPECT_TRUE(w.grab().save(QDir(dir).filePath(name + QStringLiteral(".png"))));
    }
};

// The DISABLED_ prefix keeps this test out of ordinary runs. Each save below writes one PNG named
// after the shot.
TEST_F(Screenshots, DISABLED_MainWindowLogonAndPicker) {
    InstallQtPersian();
    MainMenuForm form(*session, *dm, *settings, prompter);
    // The logon hook logs on by name with fixed credentials instead of asking the user, and
    // answers true only for LoggedOn.
    form.setLogonDialog([this] {
        Logon logon(*dm, *session, *settings, prompter);
        return logon.logOn(Logon::ByName, QStringLiteral("فروشگاه ونک"), QStringLiteral("vanak1234")) ==
               Logon::Outcome::LoggedOn;
    });
    form.resize(1100, 700);
    form.show();
    save(form, QStringLiteral("main-before-logon"));

    // The last login is written before LogonForm is made. Only the password is then typed into the
    // dialog.
    settings->setLastLogin(QStringLiteral("فروشگاه ونک"));
    settings->setLastLoginType(Logon::ByName);
    LogonForm logon(*dm, *session, *settings, prompter);
    logon.show();
    logon.PassEdit->setText(QStringLiteral("vanak1234"));
    save(logon, QStringLiteral("logon-dialog"));
    logon.hide();

    // The picture named "main-after-logon" is taken after N1002. The cast further down relies on
    // N2002 leaving a ListWindow as the active MDI sub-window.
    form.action(QStringLiteral("N1002"))->trigger();
    save(form, QStringLiteral("main-after-logon"));
    form.action(QStringLiteral("N2001"))->trigger();
    form.action(QStringLiteral("N2002"))->trigger();
    save(form, QStringLiteral("main-with-lists"));

    SearchAnyForm picker(dm->connection());
    picker.SetInformation(QStringLiteral("فرم جستجوی تفصیلی"), QStringLiteral("dbo._dets"), QStringLiteral("det_key"),
                          QStringLiteral("det_code"), QStringLiteral("det_name"), QStringLiteral("det_code"),
                          QString());
    // csKey is set on the picker's query after SetInformation and before the picker is shown.
    picker.query().csKey = 7;
    picker.show();
    save(picker, QStringLiteral("picker"));

    SetregistryForm address(*settings);
    address.show();
    save(address, QStringLiteral("address-dialog"));
    ChangePasswordForm change(dm->connection(), *session, prompter);
    change.show();
    save(change, QStringLiteral("password-dialog"));

    // The proforma list's floating filter panel and its command menu.
    auto* list = qobject_cast<ListWindow*>(form.mdi()->activeSubWindow()->widget());
    // ASSERT ends the test here, because every call that follows dereferences the list.
    ASSERT_NE(list, nullptr);
    list->showFilterPanel();
    save(form, QStringLiteral("list-filter-panel"));
    // A popup menu is its own top-level window, so it is grabbed on its own rather than as part of
    // the form.
    list->commandMenu()->popup(form.mapToGlobal(QPoint(600, 100)));
    save(*list->commandMenu(), QStringLiteral("list-command-menu"));
    list->commandMenu()->hide();

    QMessageBox box(QMessageBox::Warning, QString(), QStringLiteral("مطمئن هستيد؟"),
                    QMessageBox::Yes | QMessageBox::No);
    // Set explicitly so that the Persian text and the buttons are laid out right to left.
    box.setLayoutDirection(Qt::RightToLeft);
    box.show();
    save(box, QStringLiteral("confirm-box"));
    box.hide();

    GetSingleTextForm single;
    single.csCaptionStr = QStringLiteral("یادداشت مشتری");
    single.ML->setText(QStringLiteral("یادداشت :"));
    single.csText = QStringLiteral("تحویل بعد از ظهر");
    single.show();
    save(single, QStringLiteral("single-text-dialog"));

    ShowMessageForm wait;
    wait.csMesage = QStringLiteral("درحال بارگذاري اطلاعات پيش فاکتورها مي باشد.");
    // showWait is used instead of show, so the picture shows the window as the program shows it
    // while waiting.
    wait.showWait();
    save(wait, QStringLiteral("wait-window"));
    wait.hide();

    report::FilesManageForm files(dm->connection(), QDir::tempPath() + u'/', nullptr);
    files.show();
    save(files, QStringLiteral("files-dialog"));

    QLineEdit edit(QStringLiteral("متن"));
    // createStandardContextMenu hands the menu to the caller, so unique_ptr frees it when the test
    // ends.
    std::unique_ptr<QMenu> editMenu(edit.createStandardContextMenu());
    editMenu->popup(QPoint(300, 300));
    save(*editMenu, QStringLiteral("edit-context-menu"));
}

}  // namespace
