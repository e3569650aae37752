/*
 * Drives the user administration windows the way a user would, all over the fixture's database
 * with a logged-on administrator: the users list form, the entry dialog, the user picker and the
 * access-level window. A message box shown from inside a triggered command runs its own modal loop
 * and would block the test. Boxes therefore answers such boxes from a polling timer and records
 * their texts. Each test reads its results both from the widgets and from the database, through
 * one, logOn and menuOf. A trigger created with sqlite refuses a single write, so the failure path
 * of a save can be seen.
 */
#include "UsersFixture.h"

#include "db/QueryRoutines.h"
#include "grid/Combos.h"
#include "grid/DataGrid.h"
#include "grid/GridSearchPanel.h"
#include "grid/TreeGrid.h"
#include "users/UsersForms.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {

// Answers every message box that comes up while it lives (Yes or No as asked, else OK) and keeps the texts.
class Boxes {
public:
    // The timer ticks inside whatever event loop is running, including the one a modal box's exec
    // starts, so a box opened synchronously by trigger or trySave is still answered before that
    // call returns.
    explicit Boxes(bool yes = true) {
        m_timer.setInterval(10);
        // Only the active modal widget is looked at. A box already answered is skipped, because a
        // clicked box can stay visible for another tick. When the box has no Yes or No button, as
        // with a plain message, OK is clicked instead.
        QObject::connect(&m_timer, &QTimer::timeout, [this, yes] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || m_done.contains(box)) return;
            m_done.append(box);
            texts.append(box->text());
            QAbstractButton* b = box->button(yes ? QMessageBox::Yes : QMessageBox::No);
            (b ? b : box->button(QMessageBox::Ok))->click();
        });
        m_timer.start();
    }
    // Texts in the order the boxes appeared; tests use its size to count how many questions were
    // asked.
    QStringList texts;

private:
    QTimer m_timer;
    // QPointer entries turn null when their box is deleted, so a later box created at the same
    // address is not mistaken for one already answered.
    QList<QPointer<QMessageBox>> m_done;
};

// Runs `act` on the next visible modal dialog of type W.
template <class W>
void WhenModal(std::function<void(W*)> act) {
    // Heap-allocated so it outlives this call and keeps polling until a dialog of type W is
    // visible. It stops and schedules its own deletion before act runs, so a dialog opened inside
    // act is not handled again.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (W* w = qobject_cast<W*>(QApplication::activeModalWidget()); w && w->isVisible()) {
            timer->stop();
            timer->deleteLater();
            act(w);
        }
    });
    timer->start();
}

// Adds nothing to the fixture; it only gives the widget tests their own suite name.
class UsersFormTest : public userstest::UsersTest {};

// User 900 is a role: its name column is drawn green and column 10 shows the role text.
// ClearAllAccessBtn is enabled there, but not on the row of the logged-on administrator, code 1.
TEST_F(UsersFormTest, ListShowsRolesGreenAndEnablesCommandsByRow) {
    TDefineUsersForm form(conn(), *session, *settings);
    form.show();
    ASSERT_TRUE(form.mainQ().isOpen());
    EXPECT_EQ(form.pages()->currentIndex(), 0);
    EXPECT_EQ(form.pages()->tabText(0), QStringLiteral("لیست کاربران"));
    const DatasetModel* model = form.grid()->gridModel();
    // locate moves the dataset's current record; viewRow maps that record to the grid's row, since
    // the two orders need not match.
    ASSERT_TRUE(form.mainQ().locate(QStringLiteral("sh_userid"), 900));
    const int role = model->viewRow(form.mainQ().recNo());
    EXPECT_EQ(model->data(model->index(role, 1), Qt::ForegroundRole).value<QColor>(), QColor(0, 128, 0));
    EXPECT_EQ(model->data(model->index(role, 10), Qt::DisplayRole).toString(), QStringLiteral("نقش"));
    EXPECT_TRUE(form.command(QStringLiteral("ClearAllAccessBtn"))->isEnabled());
    ASSERT_TRUE(form.mainQ().locate(QStringLiteral("sh_userid"), 1));  // the logged-on administrator's own row
    EXPECT_FALSE(form.command(QStringLiteral("ClearAllAccessBtn"))->isEnabled());
    EXPECT_TRUE(form.button(QStringLiteral("EditBtn"))->isEnabled());

    // The filter page: kinds ticked, then "پیش فرض" clears them.
    form.cbTypes()->setChecked(3, true);
    // With kind 3 ticked the search is expected to return exactly two users.
    form.search();
    EXPECT_EQ(form.mainQ().recordCount(), 2);
    form.defaults();
    EXPECT_TRUE(form.cbTypes()->checkedList().isEmpty());
    form.search();
    // After defaults clears the ticks, a fresh search lists all kinds, yet user 9004 with no name
    // stays out.
    EXPECT_FALSE(form.mainQ().locate(QStringLiteral("sh_userid"), 9004));  // no name: never listed

    // The payments dialogs come from the main window; until then the command says so.
    {
        // With no bank accounts dialog set, N4 must show exactly one box, the NotYet text,
        // answered inside trigger.
        Boxes boxes;
        form.command(QStringLiteral("N4"))->trigger();
        EXPECT_EQ(boxes.texts, QStringList{UsersText::NotYet});
    }
    qint64 dept = -1;
    // Once the callback is set, N4 passes the current row's code as its first argument, here 2.
    form.setBankAccountsDialog([&dept](qint64 d, QWidget*) { dept = d; });
    ASSERT_TRUE(form.mainQ().locate(QStringLiteral("sh_userid"), 2));
    form.command(QStringLiteral("N4"))->trigger();
    EXPECT_EQ(dept, 2);

    // Copy from a role through the picker: the role's rows replace the user's.
    form.setPicker([](const QString& filter) -> std::optional<qint64> {
        // The picker is asked with the role filter built for the current user, 2; answering 9001
        // selects that role as the source.
        EXPECT_EQ(filter, RolePickerFilter(2));
        return 9001;
    });
    form.command(QStringLiteral("ImportAccessRolsBtn"))->trigger();
    // Comparing the menus each user would see checks the copied rights the way the logon loads
    // them, not just the number of rows.
    EXPECT_EQ(menuOf(2), menuOf(9001));
}

TEST_F(UsersFormTest, DialogSavesTypedValuesAndKeepsThemWhenTheSaveFails) {
    // A free code for a new user; mode 2 opens the dialog on a new record with that code.
    const qint64 code = GetNextNumberChecked(QStringLiteral("sh_users"), QStringLiteral("sh_userid"), conn(), {}, 1);
    TEnterUsersForm dialog(conn(), *session, *settings);
    dialog.csUserCode = QString::number(code);
    dialog.csMode = 2;
    dialog.show();
    // A new record starts with the first four characters of the server's date as the year and 0 as
    // the department code.
    EXPECT_EQ(dialog.editOf(QStringLiteral("sh_years"))->text(), session->constants().serverToday.left(4));
    EXPECT_EQ(dialog.editOf(QStringLiteral("shc_dept"))->text(), QStringLiteral("0"));
    EXPECT_TRUE(dialog.saveButton()->isEnabled());
    QTest::keyClicks(dialog.editOf(QStringLiteral("sh_name")), QStringLiteral("form user"));
    QTest::keyClicks(dialog.passwordEdit(), QStringLiteral("form-pass"));

    // The server refuses the insert: the message, and every typed value stays for another try.
    sqlite("create trigger no_user before insert on sh_users when new.sh_userid = " + std::to_string(code) +
           " begin select raise(abort, 'refused by test'); end");
    {
        // The trigger aborts only the insert of this code. One box must appear, starting with
        // SaveFailed and carrying the server's message, while the dialog stays open with the typed
        // name and password.
        Boxes boxes;
        dialog.trySave();
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_TRUE(boxes.texts[0].startsWith(UsersText::SaveFailed));
        EXPECT_TRUE(boxes.texts[0].contains(QStringLiteral("refused by test")));
    }
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.editOf(QStringLiteral("sh_name"))->text(), QStringLiteral("form user"));
    EXPECT_EQ(dialog.passwordEdit()->text(), QStringLiteral("form-pass"));
    // With the trigger dropped, the same dialog is saved again and accepted; logging on with the
    // typed password proves that the digest was stored.
    sqlite("drop trigger no_user");
    dialog.trySave();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(logOn(code, QStringLiteral("form-pass")), Logon::Outcome::LoggedOn);

    // View mode: nothing can be typed or saved; Ctrl+F7 unlocks nothing.
    TEnterUsersForm view(conn(), *session, *settings);
    view.csUserCode = QString::number(code);
    // Mode 4 with csActive false is the view mode: fields read-only and save disabled.
    view.csMode = 4;
    view.csActive = false;
    view.show();
    EXPECT_EQ(view.editOf(QStringLiteral("sh_name"))->text(), QStringLiteral("form user"));
    EXPECT_TRUE(view.editOf(QStringLiteral("sh_name"))->isReadOnly());
    EXPECT_FALSE(view.saveButton()->isEnabled());
    // Ctrl+F7 leaves the code field read-only in view mode.
    QTest::keyClick(&view, Qt::Key_F7, Qt::ControlModifier);
    EXPECT_TRUE(view.editOf(QStringLiteral("sh_userid"))->isReadOnly());

    // Without a mode set, an existing code opens with code and name read-only; Ctrl+F7 then makes
    // both editable, the code included.
    TEnterUsersForm edit(conn(), *session, *settings);
    edit.csUserCode = QString::number(code);
    edit.show();
    EXPECT_TRUE(edit.editOf(QStringLiteral("sh_userid"))->isReadOnly());
    EXPECT_TRUE(edit.editOf(QStringLiteral("sh_name"))->isReadOnly());
    QTest::keyClick(&edit, Qt::Key_F7, Qt::ControlModifier);
    EXPECT_FALSE(edit.editOf(QStringLiteral("sh_userid"))->isReadOnly());
    EXPECT_FALSE(edit.editOf(QStringLiteral("sh_name"))->isReadOnly());
}

TEST_F(UsersFormTest, PickerSearchPanelChoiceAndMaintenanceReset) {
    TUserListForm picker(conn(), *session, *settings);
    picker.csFilter = UserPickerFilter(1);
    picker.show();
    // Qt delivers window shortcuts only to the active window, so the picker is made active before
    // the Ctrl key clicks are sent to its grid.
    QApplication::setActiveWindow(&picker);
    ASSERT_TRUE(picker.mainQ().isOpen());
    EXPECT_FALSE(picker.searchPanel()->isVisible());
    QTest::keyClick(picker.grid(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(picker.searchPanel()->isVisible());
    // Typing the code into the search panel narrows the grid to the single row of user 9003.
    QTest::keyClicks(picker.searchPanel()->edit(), QStringLiteral("9003"));
    EXPECT_EQ(picker.searchPanel()->visibleRowCount(), 1);

    // Ctrl+F3 over the one row shown: asked first; No writes nothing.
    const std::string before = one("select sh_pass from sh_users where sh_userid=9003");
    {
        // The reset asks one question; answering No must leave the stored password column of 9003
        // unchanged.
        Boxes no(false);
        QTest::keyClick(picker.grid(), Qt::Key_F3, Qt::ControlModifier);
        EXPECT_EQ(no.texts.size(), 1);
    }
    EXPECT_EQ(one("select sh_pass from sh_users where sh_userid=9003"), before);
    {
        // Answering Yes resets the password of the row shown.
        Boxes yes;
        QTest::keyClick(picker.grid(), Qt::Key_F3, Qt::ControlModifier);
    }
    // User 9003 is bound to a workstation, so the maintenance password is tried with that machine
    // id. User 2 was filtered out of the panel and must still be refused.
    EXPECT_EQ(logOn(9003, userstest::kMaintenance, QStringLiteral("BFEBFBFF000906EA")), Logon::Outcome::LoggedOn);
    EXPECT_EQ(logOn(2, userstest::kMaintenance), Logon::Outcome::Refused);

    const int row = picker.grid()->gridModel()->viewRow(picker.mainQ().recNo());
    // Clearing the search text shows every row again before 9003 is located and chosen.
    picker.searchPanel()->edit()->clear();
    ASSERT_TRUE(picker.mainQ().locate(QStringLiteral("sh_userid"), 9003));
    (void)row;
    // choose copies the current row's code and name into csCode and csTitle for the caller.
    picker.choose();
    EXPECT_EQ(picker.csCode, 9003);
    EXPECT_EQ(picker.csTitle, QStringLiteral("كاربر ايستگاه ثابت"));
}

TEST_F(UsersFormTest, AccessWindowSendsMarkedRowsWritesBoxesAndRestoresOnClose) {
    // User 4 starts with no rights, so the right-hand tree is empty.
    ASSERT_TRUE(ClearUserAccess(conn(), 4));
    TDefineUsersAccessLevelForm window(conn(), QStringLiteral("4"));
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Define Users Access Level Form"));
    EXPECT_EQ(window.subGrid()->topLevelItemCount(), 0);
    // Sending two marked items also brings their ancestors, 20 and 98, and the descendants of
    // 9801, as the expected list shows.
    window.treeGrid()->setMarked(QStringLiteral("2004"), true);
    window.treeGrid()->setMarked(QStringLiteral("9801"), true);
    window.sendSelected();
    EXPECT_EQ(
        one("select group_concat(MENUID) from (select MENUID from sh_usersmenu where USERSCODE='4' order by MENUID)"),
        "20,2004,98,9801,980101,980102,980103");
    // Sending clears the marks. The right-hand tree nests 980101 under 9801, and leaf 2004, now
    // held by the user, leaves the left tree.
    EXPECT_TRUE(window.treeGrid()->markedKeys().isEmpty());
    ASSERT_TRUE(window.subGrid()->itemOf(QStringLiteral("980101")));
    EXPECT_EQ(window.subGrid()->itemOf(QStringLiteral("980101"))->parent(),
              window.subGrid()->itemOf(QStringLiteral("9801")));
    EXPECT_EQ(window.treeGrid()->itemOf(QStringLiteral("2004")), nullptr);  // a leaf the user has leaves the left tree

    // Toggling a check box writes the flag to the database; processEvents lets any queued handling
    // of the toggle finish before the row is read back.
    window.subGrid()->toggleCheck(QStringLiteral("2004"), QStringLiteral("CS_EDIT"));
    QCoreApplication::processEvents();
    EXPECT_EQ(one("select CS_EDIT from sh_usersmenu where USERSCODE='4' and MENUID='2004'"), "1");
    EXPECT_EQ(window.subGrid()->itemOf(QStringLiteral("2004"))->checkState(4), Qt::Checked);

    // Deleting folder 98 also removes its descendants, leaving only 20 and 2004.
    window.subGrid()->setCurrentItem(window.subGrid()->itemOf(QStringLiteral("98")));
    window.deleteSelected();
    EXPECT_EQ(one("select group_concat(MENUID) from sh_usersmenu where USERSCODE='4'"), "20,2004");
    // Closing the window restores the mandatory items 10, 1002 and 1004 next to what the user
    // kept.
    window.accept();
    EXPECT_EQ(
        one("select group_concat(MENUID) from (select MENUID from sh_usersmenu where USERSCODE='4' order by MENUID)"),
        "10,1002,1004,20,2004");
}

}  // namespace
