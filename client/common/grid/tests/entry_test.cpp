/*
 * Tests EntryDialog through ItemEntry, a dialog over t_entry whose amount column refuses negatives
 * so that a save can really fail. The dialog loads one record by id through loadRecord, appends a
 * record with newRecord's defaults in New mode, and writes through its FieldBinding. The tests
 * cover saving, a failed save, cancelling by key and view mode, with message boxes answered by a
 * timer. A last test checks where ButtonEdit puts its clear and search buttons in both layout
 * directions.
 */
#include "gridtest/WidgetFixture.h"

#include "db/Dataset.h"
#include "grid/ButtonEdit.h"
#include "grid/EntryDialog.h"
#include "grid/NumericEdit.h"

#include <QAction>
#include <QFormLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// A small entry dialog over t_entry: a name and a non-negative amount (the table refuses negatives, which
// gives a real failing save).
class ItemEntry : public EntryDialog {
public:
    // Ties the dialog's dataset to t_entry by id, with id as the identity field, and binds the two
    // editors; 20 caps the name length.
    explicit ItemEntry(Connection& c) : EntryDialog(c) {
        setWindowTitle(QStringLiteral("فرم ثبت و ویرایش کالا"));
        auto* form = new QFormLayout(panel());
        form->addRow(QStringLiteral("نام:"), name);
        form->addRow(QStringLiteral("مبلغ:"), amount);
        mainQ().setUpdateTable(QStringLiteral("t_entry"));
        mainQ().setKeyFields({QStringLiteral("id")});
        mainQ().setIdentityField(QStringLiteral("id"));
        binding().bind(name, QStringLiteral("name"), 20);
        binding().bind(amount, QStringLiteral("amount"));
    }
    // Read by loadRecord; -1 matches no row, which the New-mode test uses.
    qint64 id = 0;
    QLineEdit* name = new QLineEdit;
    NumericEdit* amount = new NumericEdit;

protected:
    // Reopens the dataset for the current id each time it is called, so the same dialog can be
    // shown again.
    void loadRecord() override {
        mainQ().sql() = {QStringLiteral("select * from t_entry where id = :p1")};
        mainQ().setParam(QStringLiteral("p1"), id);
        mainQ().open();
    }
    // Defaults for a new row: the amount of 7 shows in the editor and is saved unless changed.
    void newRecord() override { mainQ().setValue(QStringLiteral("amount"), 7); }
};

class EntryDialogTest : public gridtest::WidgetTest {
protected:
    static void SetUpTestSuite() {
        WidgetTest::SetUpTestSuite();
        // The check on amount makes a negative amount fail on post.
        sqlite(
            "create table t_entry (id integer primary key, name nvarchar(20) not null, "
            "amount int check (amount >= 0))");
        sqlite("insert into t_entry values (1, 'تشک طبی', 1500)");
    }

    nlohmann::json row(qint64 id) {
        // Reads the stored row directly, bypassing the dialog's dataset.
        return rawRows("select name, amount from t_entry where id = " + std::to_string(id));
    }

    // Answers every message box with OK, keeping the texts.
    std::unique_ptr<QTimer> answerBoxes(QStringList& texts) {
        // A modal message box blocks the test inside its own event loop, but a timer still fires
        // there, so it can click OK.
        auto timer = std::make_unique<QTimer>();
        timer->setInterval(10);
        QObject::connect(timer.get(), &QTimer::timeout, [&texts] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Skips ticks where no message box is up yet, or where one is closing.
            if (!box || !box->isVisible()) return;
            texts << box->text();
            box->button(QMessageBox::Ok)->click();
        });
        timer->start();
        // The timer stops when the returned pointer is destroyed; texts is captured by reference
        // and must outlive it.
        return timer;
    }

    void showActive(QWidget& w) {
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }

    std::unique_ptr<Connection> conn = connect();
};

TEST_F(EntryDialogTest, FailedSaveKeepsTheTypedValuesAndASecondTrySaves) {
    ItemEntry dlg(*conn);
    dlg.id = 1;
    dlg.setMode(EntryDialog::Edit);
    showActive(dlg);
    EXPECT_EQ(dlg.name->text(), QStringLiteral("تشک طبی"));
    // Edit mode loads the record without starting an edit, so save and cancel stay disabled until
    // a change.
    EXPECT_FALSE(dlg.saveButton()->isEnabled());
    EXPECT_FALSE(dlg.cancelButton()->isEnabled());

    dlg.name->setFocus();
    dlg.name->selectAll();
    gridtest::typeText(dlg.name, QStringLiteral("تشک o'neil"));
    EXPECT_TRUE(dlg.saveButton()->isEnabled());
    EXPECT_TRUE(dlg.cancelButton()->isEnabled());
    dlg.amount->setFocus();
    dlg.amount->selectAll();
    gridtest::typeText(dlg.amount, QStringLiteral("-5"));

    // Ctrl+Enter from inside the number being typed: the number is taken, the post fails on the table's check.
    QStringList messages;
    auto timer = answerBoxes(messages);
    QTest::keyClick(dlg.amount, Qt::Key_Return, Qt::ControlModifier);
    // Exactly one message comes up, from the failed post.
    EXPECT_EQ(messages, QStringList{QStringLiteral("ایراد در ذخیره اطلاعات، با راهبر سامانه تماس بگیرید.")});
    EXPECT_TRUE(dlg.isVisible());
    // The failed post leaves the dataset in Edit with the typed values, and the table still holds
    // 1500.
    EXPECT_EQ(dlg.mainQ().state(), Dataset::State::Edit);
    EXPECT_EQ(dlg.name->text(), QStringLiteral("تشک o'neil"));
    EXPECT_EQ(dlg.amount->value(), -5);
    EXPECT_TRUE(dlg.saveButton()->isEnabled());
    EXPECT_EQ(row(1)[0][1].get<double>(), 1500);

    dlg.amount->setFocus();
    dlg.amount->selectAll();
    gridtest::typeText(dlg.amount, QStringLiteral("2000"));
    QTest::mouseClick(dlg.saveButton(), Qt::LeftButton);
    // No new message appeared, so the second post succeeded.
    EXPECT_EQ(messages.size(), 1);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(row(1)[0][0].get<std::string>(), QStringLiteral("تشک o'neil").toStdString());
    EXPECT_EQ(row(1)[0][1].get<double>(), 2000);
    EXPECT_FALSE(dlg.mainQ().isOpen());  // closed with the dialog
}

TEST_F(EntryDialogTest, NewModeAppendsWithDefaultsAndCtrlXCancelsInsteadOfCutting) {
    ItemEntry dlg(*conn);
    dlg.id = -1;  // no such record
    // -1 matches no row, so New mode appends and newRecord sets its defaults.
    dlg.setMode(EntryDialog::New);
    showActive(dlg);
    EXPECT_EQ(dlg.mainQ().state(), Dataset::State::Insert);
    EXPECT_EQ(dlg.amount->value(), 7);
    // Save is enabled at once in Insert, before any typing.
    EXPECT_TRUE(dlg.saveButton()->isEnabled());
    dlg.name->setFocus();
    gridtest::typeText(dlg.name, QStringLiteral("بالش"));
    dlg.name->selectAll();
    // With text selected, Ctrl+X would normally cut; here it cancels the dialog and nothing is
    // inserted.
    QTest::keyClick(dlg.name, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(rawRows("select id from t_entry where name = 'بالش'").empty());

    // Shown again: a fresh new record; saved with the key read back.
    showActive(dlg);
    EXPECT_EQ(dlg.name->text(), QString());
    dlg.name->setFocus();
    gridtest::typeText(dlg.name, QStringLiteral("بالش"));
    // trySave posts and accepts the dialog; the new key comes back through the identity field.
    dlg.trySave();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    const auto rows = rawRows("select amount from t_entry where name = 'بالش'");
    ASSERT_EQ(rows.size(), 1u);
    // The default amount from newRecord was saved.
    EXPECT_EQ(rows[0][0].get<double>(), 7);
}

TEST_F(EntryDialogTest, ViewModeIsReadOnlyAndItsKeysDoNothing) {
    ItemEntry dlg(*conn);
    dlg.id = 1;
    dlg.setMode(EntryDialog::View);
    showActive(dlg);
    EXPECT_TRUE(dlg.name->isReadOnly());
    dlg.name->setFocus();
    gridtest::typeText(dlg.name, QStringLiteral("x"));
    dlg.mainQ().edit();  // even an edit started by code enables nothing in view mode
    EXPECT_FALSE(dlg.saveButton()->isEnabled());
    EXPECT_FALSE(dlg.cancelButton()->isEnabled());
    // Ctrl+Return and Ctrl+X do nothing in view mode, so the dialog stays open.
    QTest::keyClick(dlg.name, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(dlg.name, Qt::Key_X, Qt::ControlModifier);
    EXPECT_TRUE(dlg.isVisible());
    dlg.trySave();
    EXPECT_TRUE(dlg.isVisible());
    dlg.reject();
}

TEST_F(EntryDialogTest, ButtonEditButtonsSitLeftAndRight) {
    QWidget window;
    // The right-to-left window sets the direction the buttons are first placed for.
    window.setLayoutDirection(Qt::RightToLeft);
    auto* edit = new ButtonEdit(&window);
    edit->setGeometry(10, 10, 300, 28);
    showActive(window);
    QSignalSpy search(edit, &ButtonEdit::searchClicked);
    QSignalSpy clear(edit, &ButtonEdit::clearClicked);
    // Finds the visible tool button showing the given action, or nullptr.
    const auto button = [&](QAction* action) -> QToolButton* {
        for (QToolButton* b : edit->findChildren<QToolButton*>())
            if (b->defaultAction() == action && b->isVisible()) return b;
        return nullptr;
    };
    // Clear at the left edge, search at the right edge.
    const auto sidesHold = [&] {
        QToolButton* c = button(edit->clearAction());
        QToolButton* s = button(edit->searchAction());
        return c && s && c->geometry().center().x() < edit->width() / 2 &&
               s->geometry().center().x() > edit->width() / 2;
    };
    EXPECT_TRUE(sidesHold());
    QToolButton* clearButton = button(edit->clearAction());
    QToolButton* searchButton = button(edit->searchAction());
    ASSERT_TRUE(clearButton && searchButton);

    edit->setText(QStringLiteral("1001"));
    QTest::mouseClick(searchButton, Qt::LeftButton);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_F2);
    // One click and one F2 each emit searchClicked, and search leaves the text unchanged.
    EXPECT_EQ(search.size(), 2);
    EXPECT_EQ(edit->text(), QStringLiteral("1001"));
    QTest::mouseClick(clearButton, Qt::LeftButton);
    EXPECT_EQ(clear.size(), 1);
    EXPECT_EQ(edit->text(), QString());

    // A left-to-right edit (codes) keeps the same sides on screen.
    edit->setLayoutDirection(Qt::LeftToRight);
    // Lets the layout change reach the edit before the sides are checked again.
    QCoreApplication::processEvents();
    EXPECT_TRUE(sidesHold());
}

}  // namespace
