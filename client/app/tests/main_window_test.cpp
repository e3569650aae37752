/*
 * Exercises MainMenuForm and its logic against the fixture's running gateway: menu visibility per
 * user, child windows in the MDI area, the version check and publishing, logon text messages,
 * shortcuts inside a list, and the server-address dialog with reconnect. The fixture replaces the
 * logon dialog with a scripted Logon that reads nextCode and nextPassword, so triggering the N1002
 * action performs a real logon without any UI. Constants are changed with raw SQL and then
 * reloaded with dm->GetConstant(), so the data module sees them before the form is refreshed or a
 * logon runs.
 */
#include "AppFixture.h"
#include "Logon.h"
#include "MainMenuForm.h"
#include "commissions/CommissionForms.h"
#include "customers/InputCustomerForm.h"
#include "reports/SalesGlanceForm.h"
#include "customers/SearchCustomerForm.h"
#include "SetregistryForm.h"

#include <smstest/SoapTestServer.h>

#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>
#include <QTabBar>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

class MainWindowTest : public apptest::AppTest {
protected:
    // The form is built only after AppTest::SetUp has connected the data module, and the scripted
    // dialog is in place before it is shown.
    void SetUp() override {
        AppTest::SetUp();
        form = std::make_unique<MainMenuForm>(*session, *dm, *settings, prompter);
        scriptLogon();
        form->show();
    }

    // The logon dialog answered by the logon itself, with nextCode and nextPassword.
    void scriptLogon() {
        // Each call is counted, so a test can prove that the dialog was never opened.
        form->setLogonDialog([this] {
            ++logonDialogs;
            Logon logon(*dm, *session, *settings, prompter);
            return logon.logOn(Logon::ByCode, nextCode, nextPassword) == Logon::Outcome::LoggedOn;
        });
    }

    // N1002 is the logon command; success is read from the session, not from the dialog's return
    // value.
    bool logOnAs(const QString& code, const QString& password) {
        nextCode = code;
        nextPassword = password;
        form->action(QStringLiteral("N1002"))->trigger();
        return session->user().loggedOn;
    }
    // Logs on under the running version, then has the server require another one.
    bool logOnThenRequireOtherVersion(const QString& code, const QString& password) {
        // The version macro is joined to the SQL literal at compile time; the reload lets this
        // logon pass the version check.
        raw("update sh_constant set AppVersion='" VEZURED_VERSION "'");
        dm->GetConstant();
        const bool ok = logOnAs(code, password);
        // The session stays logged on after the server changes its required version, which is the
        // state the publishing checks need.
        raw("update sh_constant set AppVersion='1.0.0.0'");
        return ok;
    }

    // Lists visible top menus and their visible items in menu order; the items under a hidden top
    // menu are skipped whatever their own state.
    QStringList visibleItems() const {
        QStringList names;
        for (const MenuItem& top : form->logic().menu().topItems) {
            if (!form->action(top.name)->isVisible()) continue;
            names << top.name;
            for (const MenuItem& item : top.items)
                if (form->action(item.name)->isVisible()) names << item.name;
        }
        return names;
    }

    std::unique_ptr<MainMenuForm> form;
    QString nextCode, nextPassword;
    int logonDialogs = 0;
};

TEST_F(MainWindowTest, MenusFollowTheRightsOfEachUser) {
    // Before anyone logs on only the user menu shows (its hidden items stay hidden).
    EXPECT_EQ(visibleItems(), (QStringList{"N1000", "N1001", "N1002", "N10031", "N1004", "N1005"}));
    // Panel 4 names the user and panel 2 shows the running version.
    EXPECT_EQ(form->statusPanel(4)->text(), LogonText::NoUser);
    EXPECT_EQ(form->statusPanel(2)->text(), QStringLiteral(VEZURED_VERSION));
    // The version indicator shows once the server requires another version (see the version test);
    // at start it is hidden.
    EXPECT_FALSE(form->lastVersionImage()->isVisible());

    ASSERT_TRUE(logOnAs("2", "vanak1234"));
    EXPECT_EQ(visibleItems(), (QStringList{"N1000", "N1001", "N1002", "N1003", "N1004", "N1005", "N2000", "N2001",
                                           "N2002", "N2003", "N2004", "N2005", "N4000", "N4001", "N4004"}));
    // A shop user's panel gives the shop's name and its working hours.
    EXPECT_EQ(form->statusPanel(4)->text(), QStringLiteral("فروشگاه ونك - ساعت کار فروشگاه از 00:00 تا 24:00 است."));

    ASSERT_TRUE(logOnAs("4", "report1234"));
    EXPECT_EQ(visibleItems(), (QStringList{"N1000", "N1001", "N1002", "N1003", "N1004", "N1005", "N2000", "N2004",
                                           "N4000", "N4001", "N4002"}));

    // The administrator holds everything; the query executor needs developer mode as well.
    ASSERT_TRUE(logOnAs("1", "admin1234"));
    // Only the administrator also gets the N3000 menu and its items.
    EXPECT_EQ(visibleItems(), (QStringList{"N1000", "N1001", "N1002", "N1003", "N1006", "N10031", "N1004", "N1005",
                                           "N2000", "N2001", "N2002", "N2003", "N2004", "N2005",  "N4000", "N4001",
                                           "N4002", "N4003", "N4004", "N3000", "N3002", "N3001",  "N3003"}));
    // Developer mode is set on the connection, and stays set for the rest of this test.
    session->connectionForOwner().developerMode = true;
    ASSERT_TRUE(logOnAs("1", "admin1234"));
    EXPECT_TRUE(form->action(QStringLiteral("QueryexecuteBtn"))->isVisible());
    ASSERT_TRUE(logOnAs("2", "vanak1234"));
    // The query executor needs both administrator rights and developer mode; a shop user never
    // gets it.
    EXPECT_FALSE(form->action(QStringLiteral("QueryexecuteBtn"))->isVisible());

    // A refused logon locks the menus again.
    EXPECT_FALSE(logOnAs("2", "wrong"));
    EXPECT_EQ(visibleItems(), (QStringList{"N1000", "N1001", "N1002", "N1003", "N1004", "N1005"}));
    EXPECT_EQ(form->statusPanel(4)->text(), LogonText::NoUser);
}

// N2002 is opened twice around N2001, yet only two windows exist.
TEST_F(MainWindowTest, EachListOpensOnceAndLogonClosesThem) {
    ASSERT_TRUE(logOnAs("2", "vanak1234"));
    form->action(QStringLiteral("N2002"))->trigger();
    form->action(QStringLiteral("N2001"))->trigger();
    form->action(QStringLiteral("N2002"))->trigger();
    // Windows are listed in the order they were created, so the proforma list comes first.
    const QList<QMdiSubWindow*> windows = form->mdi()->subWindowList();
    ASSERT_EQ(windows.size(), 2);
    EXPECT_EQ(windows[0]->windowTitle(), QStringLiteral("ليست پيش فاکتور"));
    EXPECT_EQ(windows[1]->windowTitle(), QStringLiteral("ليست مشتريان"));
    EXPECT_TRUE(qobject_cast<TInputCustomerForm*>(windows[1]->widget()));
    // The customer search is made once, at start-up, for the proforma entry.
    EXPECT_EQ(TSearchCustomerForm::instance().parentWidget(), form.get());
    // Triggering N2002 again activated its existing window instead of opening a second one.
    EXPECT_EQ(form->mdi()->activeSubWindow(), windows[0]);

    int made = 0;
    // The factory replaces the built-in child for N2004; the count shows that the second trigger
    // reuses the first window.
    form->setChildFactory(QStringLiteral("N2004"), [&made] {
        ++made;
        return new QLabel(QStringLiteral("list"));
    });
    form->action(QStringLiteral("N2004"))->trigger();
    form->action(QStringLiteral("N2004"))->trigger();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(form->mdi()->subWindowList().size(), 3);
    // The dashboard and the commission report are child windows under their tab captions.
    form->action(QStringLiteral("N4004"))->trigger();
    form->action(QStringLiteral("N4002"))->trigger();
    ASSERT_EQ(form->mdi()->subWindowList().size(), 5);
    EXPECT_EQ(form->mdi()->subWindowList()[3]->windowTitle(), QStringLiteral("گزارش پویا"));
    EXPECT_TRUE(qobject_cast<TSalesGlanceForm*>(form->mdi()->subWindowList()[3]->widget()));
    EXPECT_TRUE(qobject_cast<TCommissionReportForm*>(form->mdi()->subWindowList()[4]->widget()));

    // Logging on again closes every child window.
    ASSERT_TRUE(logOnAs("2", "vanak1234"));
    EXPECT_TRUE(form->mdi()->subWindowList().isEmpty());
}

TEST_F(MainWindowTest, OtherVersionRefusesLogonAndOnlyAnAdministratorPublishes) {
    raw("update sh_constant set AppVersion='1.0.0.0'");
    dm->GetConstant();
    form->refresh();
    EXPECT_TRUE(form->lastVersionImage()->isVisible());
    // The logon is refused before the dialog is even shown: no dialog calls, and the download
    // message.
    EXPECT_FALSE(logOnAs("1", "admin1234"));
    EXPECT_EQ(logonDialogs, 0);
    EXPECT_EQ(prompter.infos.last(), MainText::DownloadLatest);

    // Nobody logged on, a shop, or an administrator whose next logon was cancelled: a double-click does
    // nothing, not even ask.
    EXPECT_FALSE(form->logic().publishVersion());
    ASSERT_TRUE(logOnThenRequireOtherVersion("2", "vanak1234"));
    EXPECT_FALSE(form->logic().publishVersion());
    ASSERT_TRUE(logOnThenRequireOtherVersion("1", "admin1234"));
    // The cancelled dialog follows a successful administrator logon, so the cancelled logon has to
    // be what blocks publishing.
    form->setLogonDialog([] { return false; });
    form->action(QStringLiteral("N1002"))->trigger();
    EXPECT_FALSE(form->logic().publishVersion());
    EXPECT_TRUE(prompter.questions.isEmpty());

    // An administrator is asked; No changes nothing.
    scriptLogon();
    ASSERT_TRUE(logOnThenRequireOtherVersion("1", "admin1234"));
    prompter.answer = false;
    EXPECT_FALSE(form->logic().publishVersion());
    EXPECT_EQ(rawRows("select AppVersion from sh_constant")[0][0], "1.0.0.0");
    prompter.answer = true;
    EXPECT_TRUE(form->logic().publishVersion());
    // An empty question text means the prompter was given its default question.
    EXPECT_EQ(prompter.questions.last(), QString());  // the default question
    // Publishing writes the running version into AppVersion, and the refresh then hides the
    // indicator.
    EXPECT_EQ(rawRows("select AppVersion from sh_constant")[0][0], VEZURED_VERSION);
    form->refresh();
    EXPECT_FALSE(form->lastVersionImage()->isVisible());
}

TEST_F(MainWindowTest, LogonMessagesGoToTheUserAndTheManagers) {
    smstest::SoapTestServer provider;
    provisionSms(provider.address());
    // The form is rebuilt once the SMS settings are in place, and its dialog always logs on as
    // user 3.
    form = std::make_unique<MainMenuForm>(*session, *dm, *settings, prompter);
    form->setLogonDialog([this] {
        Logon logon(*dm, *session, *settings, prompter);
        return logon.logOn(Logon::ByCode, QStringLiteral("3"), QStringLiteral("tajrish123")) ==
               Logon::Outcome::LoggedOn;
    });
    form->show();

    form->action(QStringLiteral("N1002"))->trigger();
    EXPECT_TRUE(provider.requests.isEmpty());  // SendSMStoUser is 0 in the demo

    raw("update sh_constant set SendSMStoUser=1");
    dm->GetConstant();
    form->action(QStringLiteral("N1002"))->trigger();
    // One message goes to the user who logged on, then one to a manager.
    ASSERT_EQ(provider.requests.size(), 2);
    EXPECT_EQ(provider.requests[0].to, QStringList{QStringLiteral("09123333333")});
    EXPECT_TRUE(provider.requests[0].text.startsWith(QStringLiteral("شما ساعت ")));
    EXPECT_TRUE(provider.requests[0].text.endsWith(QStringLiteral(" وارد سامانه فروشگاهي تشک تالو شديد.")));
    EXPECT_EQ(provider.requests[1].to, QStringList{QStringLiteral("09120000001")});
    EXPECT_TRUE(provider.requests[1].text.startsWith(QStringLiteral("فروشگاه تجريش در ساعت ")));

    // With the provider unreachable the logon completes and says so in Persian; the technical words follow.
    provisionSms(QStringLiteral("http://127.0.0.1:1/Api/SendSMS.asmx"));
    form = std::make_unique<MainMenuForm>(*session, *dm, *settings, prompter);
    form->setLogonDialog([this] {
        Logon logon(*dm, *session, *settings, prompter);
        return logon.logOn(Logon::ByCode, QStringLiteral("3"), QStringLiteral("tajrish123")) ==
               Logon::Outcome::LoggedOn;
    });
    form->show();
    prompter.infos.clear();
    form->action(QStringLiteral("N1002"))->trigger();
    EXPECT_TRUE(session->user().loggedOn);
    ASSERT_EQ(prompter.infos.size(), 1);
    // The first line is the fixed failure message; the lines after it carry the technical detail.
    EXPECT_EQ(prompter.infos[0].section(u'\n', 0, 0), MainText::LogonSmsFailed);
    EXPECT_FALSE(prompter.infos[0].section(u'\n', 1).isEmpty());

    // Not in developer mode.
    session->connectionForOwner().developerMode = true;
    form->action(QStringLiteral("N1002"))->trigger();
    EXPECT_EQ(provider.requests.size(), 2);
    // Restored for the tests that follow in this suite.
    raw("update sh_constant set SendSMStoUser=0");
}

TEST_F(MainWindowTest, MenuRepaintsWhileTheRightsAreApplied) {
    // Paintings of the menu bar that happen inside the logon command, and whether they showed a user's menu.
    struct PaintSpy : QObject {
        QAction* daily = nullptr;
        int paints = 0, withDaily = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) {
                ++paints;
                // Counts every paint, and separately those painted while the N2000 action was
                // already visible.
                withDaily += daily->isVisible();
            }
            return false;
        }
    } spy;
    spy.daily = form->action(QStringLiteral("N2000"));
    // Lets pending paints finish first, so the spy sees only those made during the logon.
    QTest::qWait(50);
    ASSERT_FALSE(spy.daily->isVisible());
    form->menuBar()->installEventFilter(&spy);
    ASSERT_TRUE(logOnAs("2", "vanak1234"));
    form->menuBar()->removeEventFilter(&spy);
    // At least one paint inside the logon command already showed the user's menu, so the bar did
    // not wait until the command returned to repaint.
    EXPECT_GT(spy.withDaily, 0);
}

// The proforma list's keys from its grid, with the list maximised in its tab: Alt+P and Ctrl+W (the latter is
// also the tab's own "close") run their commands, which say for now that they are not available yet.
TEST_F(MainWindowTest, ListShortcutsWorkInsideTheMainWindow) {
    ASSERT_TRUE(logOnAs("2", "vanak1234"));
    form->action(QStringLiteral("N2002"))->trigger();
    QMdiSubWindow* sub = form->mdi()->activeSubWindow();
    ASSERT_NE(sub, nullptr);
    // The main window must be active for the list's shortcuts to reach it.
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QWidget* grid = sub->widget()->findChild<QWidget*>(QStringLiteral("MainGrid"));
    ASSERT_NE(grid, nullptr);
    // Alt+P prints the dispatch note of the current proforma, Ctrl+W opens its payments: each shortcut reaches
    // its command, which shows one modal window; it is closed unanswered.
    for (const char* keys : {"Alt+P", "Ctrl+W"}) {
        SCOPED_TRACE(keys);
        grid->setFocus();
        QStringList seen;
        QTimer closer;
        // Every 10 ms, any visible modal window is recorded by class and closed unanswered
        // (done(0) for a dialog).
        QObject::connect(&closer, &QTimer::timeout, [&seen] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible()) return;
            seen << QString::fromLatin1(modal->metaObject()->className());
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->done(0);
            else
                modal->close();
        });
        closer.start(10);
        QTest::keySequence(grid, QKeySequence(QString::fromLatin1(keys)));
        // Long enough for the closer to fire at least once.
        QTest::qWait(30);
        EXPECT_EQ(seen.size(), 1) << seen.join(QLatin1Char(',')).toStdString();
        // Ctrl+W did not close the list's tab: it is still the only child.
        EXPECT_EQ(form->mdi()->subWindowList().size(), 1);
    }
}

TEST_F(MainWindowTest, OpenListFoundInTabOrderAfterTheTabsMoved) {
    ASSERT_TRUE(logOnAs("2", "vanak1234"));
    form->action(QStringLiteral("N2001"))->trigger();
    form->action(QStringLiteral("N2002"))->trigger();
    auto* tabs = form->mdi()->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    // The first tab is moved to second place, so the existing customer list must be found by its
    // window, not by its tab position.
    tabs->moveTab(0, 1);
    form->action(QStringLiteral("N2001"))->trigger();
    EXPECT_EQ(form->mdi()->subWindowList().size(), 2);
    // The existing list is activated and its tab made current; no duplicate is opened.
    EXPECT_EQ(form->mdi()->activeSubWindow()->windowTitle(), QStringLiteral("ليست مشتريان"));
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()), QStringLiteral("ليست مشتريان"));
}

TEST_F(MainWindowTest, AddressDialogAndReconnect) {
    const QString address = settings->serverAddress();
    {
        SetregistryForm dialog(*settings);
        dialog.show();
        EXPECT_EQ(dialog.DPName->text(), address);
        // Typing goes in upper case; cancelling stores nothing.
        dialog.DPName->clear();
        QTest::keyClicks(dialog.DPName, QStringLiteral("https://shop-server:8184"));
        EXPECT_EQ(dialog.DPName->text(), QStringLiteral("HTTPS://SHOP-SERVER:8184"));
        // RzBitBtn2 cancels without storing; RzBitBtn1 stores the field's text.
        dialog.RzBitBtn2->click();
        EXPECT_EQ(settings->serverAddress(), address);
        // The prompt's click stores the default at once.
        dialog.show();
        // restoreDefault stores the default address immediately, before any button is pressed.
        dialog.restoreDefault();
        EXPECT_EQ(settings->serverAddress(), DataModule::defaultServerAddress());
        dialog.DPName->setText(address);
        dialog.RzBitBtn1->click();
        EXPECT_EQ(settings->serverAddress(), address);
    }

    ASSERT_TRUE(logOnAs("2", "vanak1234"));
    form->action(QStringLiteral("N2001"))->trigger();
    bool confirm = false;
    // Hooks replace the dialogs: the first always returns false, the second answers from
    // `confirm`, and the third closes every child window.
    form->logic().setHooks(
        {[] { return false; }, [&confirm] { return confirm; }, [this] { form->closeAllChildren(); }});
    // Declined: no reconnect, the list stays open and the menus stay as they were.
    EXPECT_FALSE(form->logic().reconnectCommand());
    form->refresh();
    EXPECT_EQ(form->mdi()->subWindowList().size(), 1);
    EXPECT_TRUE(form->action(QStringLiteral("N2000"))->isVisible());

    // Confirmed with the same address: connected again, lists closed, menus locked.
    confirm = true;
    // Accepted: connected again, all lists closed, and only the user menu left visible.
    EXPECT_TRUE(form->logic().reconnectCommand());
    form->refresh();
    EXPECT_TRUE(dm->connection().isConnected());
    EXPECT_TRUE(form->mdi()->subWindowList().isEmpty());
    EXPECT_FALSE(form->action(QStringLiteral("N2000"))->isVisible());
    EXPECT_TRUE(form->action(QStringLiteral("N1000"))->isVisible());
}

}  // namespace
