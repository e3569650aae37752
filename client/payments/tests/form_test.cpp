/*
 * Drives the payment entry dialogs and the two account-list forms through their widgets against a
 * live connection, and checks the visible controls, the number of requests sent and the rows left
 * in sh_CustomerPay, sh_branchpos and sh_ChequeOwners. Each fixture opens its own connection, and
 * PaymentFormTest fills the session with the shop user before every test. entry() sets the cs
 * fields before show(), because show() is what sends the opening request. MessageCatcher answers
 * modal boxes so a save that warns cannot block the test. TypeText lets Persian text and digits
 * reach editors that QTest::keyClicks cannot feed.
 */
#include "MessageCatcher.h"
#include "PaySession.h"
#include "gridtest/WidgetFixture.h"

#include "grid/Combos.h"
#include "grid/DataGrid.h"
#include "grid/GridEditing.h"
#include "grid/NumericEdit.h"
#include "grid/RecordNavigator.h"
#include "grid/SolarDateEdit.h"
#include "payments/AccountListForms.h"
#include "payments/PaymentEntryForms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// Types text of any script, a key event per character (QTest::keyClicks takes ASCII only).
void TypeText(QWidget* w, const QString& text) {
    // Key_unknown with the character as the event text makes the widget insert that character
    // itself; Click sends both the press and the release.
    for (const QChar ch : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

class PaymentFormTest : public gridtest::WidgetTest {
protected:
    // Member initializers have already run, so conn is connected by the time the session is
    // filled.
    void SetUp() override { FillShopSession(session); }

    // Mode 2 is used for new payments and mode 4 for edited ones, as in the OpeningIsOneRequest
    // cases; department 2 matches the shop set in the session.
    std::unique_ptr<PaymentEntryForm> entry(qint64 prKey, qint64 num, int mode = 2, int type = 1) {
        std::unique_ptr<PaymentEntryForm> f(CreateEnterCustomerPayForm(*conn, session, DemoToday, nullptr));
        f->logic().csprKey = prKey;
        f->logic().csNum = num;
        f->logic().csMode = mode;
        f->logic().csPayType = type;
        f->logic().csDept = 2;
        return f;
    }
    // setCurrentIndex alone does not emit activated, which Qt emits only for user picks, so it is
    // emitted by hand to run the form's reaction to a choice.
    static void choose(QComboBox* box, int index) {
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    // [0][0] is the single count cell of the single result row.
    static qint64 rows(const std::string& where) {
        return rawRows("select count(*) from sh_CustomerPay where " + where)[0][0].get<qint64>();
    }

    std::unique_ptr<Connection> conn = connect();
    Session session;
};

TEST_F(PaymentFormTest, PayTypeSwitchesOwnerAndAccountControls) {
    auto f = entry(2, 3);
    f->show();
    EXPECT_TRUE(f->cbAcc->isVisible());
    EXPECT_FALSE(f->cbChOwner->isVisible());
    EXPECT_EQ(f->cbAcc->count(), 2);
    EXPECT_TRUE(f->SaveBtn->isEnabled());
    // A null focus widget is also accepted, for when the test window never becomes active.
    EXPECT_TRUE(f->eAmount->hasFocus() || QApplication::focusWidget() == nullptr);

    choose(f->cbPayType, 1);  // cheque
    EXPECT_FALSE(f->cbAcc->isVisible());
    EXPECT_TRUE(f->cbChOwner->isVisible());
    EXPECT_EQ(f->cbChOwner->count(), 2);
    // The combo index is not the stored type: index 2 yields payType 3 and the single account 10.
    choose(f->cbPayType, 2);  // card service: its one account
    EXPECT_TRUE(f->cbAcc->isVisible());
    EXPECT_EQ(f->cbAcc->count(), 1);
    EXPECT_EQ(f->logic().input().bpKey, 10);
    EXPECT_EQ(f->logic().input().payType, 3);
}

// Opening sends one request in either dialog and mode; the account list follows the type of the payment read
// in that same request (payment 3/1 is a card-service payment, whatever type the opener passed).
TEST_F(PaymentFormTest, OpeningIsOneRequest) {
    // type 0 marks a dialog with no payment read yet; only the account count is then checked.
    struct Case {
        const char* name;
        bool advance;
        int mode;
        qint64 prKey, num;
        int type;        // the type shown
        int accounts;    // entries of the account list
        qint64 account;  // the account shown (0: none chosen yet)
    };
    const Case cases[] = {
        {"new payment", false, 2, 2, 3, 1, 2, 6},
        {"edited card-service payment", false, 4, 3, 1, 3, 1, 10},
        {"advance dialog, new", true, 2, 0, 0, 0, 2, 0},
        {"advance dialog, edited card-service payment", true, 4, 3, 1, 3, 1, 10},
    };
    int requests = 0;
    // Each request raises busy once, so counting only the true transitions counts requests.
    QObject::connect(conn.get(), &Connection::busyChanged, [&requests](bool busy) { requests += busy ? 1 : 0; });
    int dayReads = 0;
    // Counts calls to the day source; the last check expects none, because the opening request
    // already returns the day.
    const auto today = [&dayReads] {
        ++dayReads;
        return DemoToday();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<PaymentEntryForm> f(c.advance
                                                ? CreateEnterAdvCustomerPayForm(*conn, session, today, {}, nullptr)
                                                : CreateEnterCustomerPayForm(*conn, session, today, nullptr));
        f->logic().csprKey = c.prKey;
        f->logic().csNum = c.num;
        f->logic().csMode = c.mode;
        // Type 1 is passed in every case; the edited card-service case must still show type 3,
        // read from the payment itself.
        f->logic().csPayType = 1;
        f->logic().csDept = 2;
        // Reset after construction, so that only what show() sends is counted.
        requests = 0;
        f->show();
        EXPECT_EQ(requests, 1);
        EXPECT_EQ(f->logic().today(), DemoToday());
        EXPECT_EQ(f->cbAcc->count(), c.accounts);
        if (c.type == 0) continue;
        EXPECT_EQ(f->cbPayType->value().toInt(), c.type);
        EXPECT_EQ(f->cbAcc->value().toLongLong(), c.account);
        EXPECT_EQ(f->CTDate->text().isEmpty(), false);
    }
    EXPECT_EQ(dayReads, 0) << "the day comes with the opening request";
}

TEST_F(PaymentFormTest, DateNeedsTheRightInBothDialogs) {
    // Rights are indexed by the Right enum; both dialogs are built after the flag is cleared.
    session.rightsForOwner().flags[int(Right::DateEdit)] = false;
    auto f = entry(2, 3);
    f->show();
    EXPECT_FALSE(f->CTDate->isEnabled());
    std::unique_ptr<PaymentEntryForm> adv(CreateEnterAdvCustomerPayForm(*conn, session, DemoToday, {}, nullptr));
    adv->show();
    EXPECT_FALSE(adv->CTDate->isEnabled());
    session.rightsForOwner().flags[int(Right::DateEdit)] = true;
    auto g = entry(2, 3);
    g->show();
    EXPECT_TRUE(g->CTDate->isEnabled());
}

TEST_F(PaymentFormTest, FutureCashIsRefusedFutureChequeTaken) {
    // Same month and day one solar year later, e.g. 1403/05/10 gives 1404/05/10.
    const QString future = QString::number(DemoToday().left(4).toInt() + 1) + DemoToday().mid(4);
    auto cash = entry(8, 2);
    cash->show();
    cash->eAmount->setValue(1000000);
    // Clearing the editor's range keeps the widget from rejecting the future date, so the date
    // reaches the save rule.
    cash->CTDate->setRange({}, {});
    cash->CTDate->setText(future);
    {
        // The catcher is scoped to the cash save; the cheque save below runs without it and must
        // raise no box.
        MessageCatcher boxes;
        cash->save();
        EXPECT_EQ(boxes.texts, QStringList{PaymentEntryLogic::futureCashMessage()});
    }
    // A refused save keeps the dialog open and writes no row.
    EXPECT_TRUE(cash->isVisible());
    EXPECT_EQ(rows("prkey = 8 and paynum = 2"), 0);

    // Same proforma and number, type 2: the cheque with the same future date is stored.
    auto cheque = entry(8, 2, 2, 2);
    cheque->show();
    cheque->eAmount->setValue(1000000);
    cheque->CTDate->setRange({}, {});
    cheque->CTDate->setText(future);
    cheque->save();
    EXPECT_EQ(cheque->result(), QDialog::Accepted);
    EXPECT_EQ(rows("prkey = 8 and paynum = 2 and paytype = 2 and paydate = '" + future.toStdString() + "'"), 1);
}

TEST_F(PaymentFormTest, SaveClicksQueuedDuringTheRequestGiveOneRow) {
    auto f = entry(6, 2);
    f->show();
    f->eAmount->setValue(2500000);
    // The quotes check that the description is stored exactly as typed.
    TypeText(f->eDesc, QStringLiteral("واریز 'دوم'"));
    // The clicks are delivered while the first save waits for its answer, and after it.
    for (int i = 0; i < 3; ++i) QMetaObject::invokeMethod(f->SaveBtn, &QPushButton::click, Qt::QueuedConnection);
    // The first click starts the save; the three queued clicks arrive while it waits and
    // afterwards, and processEvents delivers the rest.
    QTest::mouseClick(f->SaveBtn, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    // Payment number 2 means one payment already existed, so a count of 2 means exactly one new
    // row.
    EXPECT_EQ(rows("prkey = 6"), 2);
    EXPECT_EQ(rawRows("select paydesc from sh_CustomerPay where prkey = 6 and paynum = 2")[0][0], "واریز 'دوم'");
}

TEST_F(PaymentFormTest, AdvanceDialogPicksByNumberAndWaitsForTheProformaSearch) {
    MessageCatcher boxes;
    std::unique_ptr<PaymentEntryForm> f(CreateEnterAdvCustomerPayForm(*conn, session, DemoToday, {}, nullptr));
    f->logic().csMode = 2;
    f->show();
    // With no proforma picked yet, the panel and Save stay disabled.
    EXPECT_FALSE(f->paymentPanel->isEnabled());
    EXPECT_FALSE(f->SaveBtn->isEnabled());
    // With no search factory set, the search only shows the not-available message.
    f->searchProforma();
    EXPECT_EQ(boxes.texts, QStringList{PaymentEntryForm::notAvailableMessage()});
    // A Persian digit is accepted as proforma number 9.
    TypeText(f->eNum, QStringLiteral("۹"));
    QTest::keyClick(f->eNum, Qt::Key_Return);
    EXPECT_TRUE(f->paymentPanel->isEnabled());
    EXPECT_EQ(f->logic().csprKey, 9);
    EXPECT_FALSE(f->lbCustomer->text().isEmpty());
    EXPECT_TRUE(f->SaveBtn->isEnabled());
    // An unknown number disables the panel and Save again.
    f->eNum->setText(QStringLiteral("999"));
    QTest::keyClick(f->eNum, Qt::Key_Return);
    EXPECT_FALSE(f->paymentPanel->isEnabled());
    EXPECT_FALSE(f->SaveBtn->isEnabled());

    // The factory the main window hands over.
    f->setProformaSearch([](QWidget*) { return std::optional<qint64>(11); });
    // The factory's result is written into the number box and picked as if it had been typed.
    QTest::mouseClick(f->SearchBtn, Qt::LeftButton);
    EXPECT_EQ(f->eNum->text(), QStringLiteral("11"));
    EXPECT_TRUE(f->paymentPanel->isEnabled());
    // A cheque to the company unless the box is cleared.
    choose(f->cbPayType, 1);
    EXPECT_TRUE(f->cbCompanyOwner->isVisible());
    EXPECT_TRUE(f->cbCompanyOwner->isChecked());
    // Clearing the box sets the cheque owner to 0.
    f->cbCompanyOwner->click();
    EXPECT_EQ(f->logic().input().chOwner, 0);
    // Still only the first box, so no later step raised a message.
    EXPECT_EQ(boxes.texts.size(), 1);
}

class AccountFormTest : public gridtest::WidgetTest {
protected:
    std::unique_ptr<Connection> conn = connect();
};

TEST_F(AccountFormTest, ShopAccountsIgnoreTypingAndCommandsFollowTheRow) {
    // The demo data gives this form three accounts.
    std::unique_ptr<EnterBranchPosForm> f(CreateEnterBranchPosForm(*conn, 3, nullptr));
    f->show();
    DataGrid* grid = f->mainGrid();
    ASSERT_EQ(f->logic().mainQ().recordCount(), 3);
    const auto before = rawRows("select * from sh_branchpos order by bp_userid, bp_key");
    // Typing and Return in each of the first four columns must not start an edit: the state stays
    // Browse and New stays enabled.
    for (int c = 0; c < 4; ++c) {
        grid->setCurrentIndex(grid->gridModel()->index(0, c));
        QTest::keyClicks(grid, QStringLiteral("12ab"));
        QTest::keyClick(grid, Qt::Key_Return);
    }
    EXPECT_EQ(f->logic().mainQ().state(), Dataset::State::Browse);
    EXPECT_TRUE(f->command(QStringLiteral("NewBtn"))->isEnabled());
    EXPECT_FALSE(f->command(QStringLiteral("SaveBtn"))->isEnabled());

    // The ellipsis picker writes the chosen account: the row goes into edit, Save and Cancel light up.
    f->setSearchRunner([](const AccountSearch& s) -> std::optional<AccountChoice> {
        EXPECT_EQ(s.filter, QStringLiteral("and det_code like '32%'"));
        return AccountChoice{2301, QStringLiteral("3205"), QString()};
    });
    ASSERT_TRUE(f->editing()->runPicker(0));
    EXPECT_EQ(f->logic().mainQ().state(), Dataset::State::Edit);
    EXPECT_TRUE(f->command(QStringLiteral("SaveBtn"))->isEnabled());
    EXPECT_FALSE(f->command(QStringLiteral("NewBtn"))->isEnabled());
    EXPECT_EQ(grid->gridModel()->data(grid->gridModel()->index(0, 0)).toString(), QStringLiteral("3205"));
    // Cancel must leave the table byte-for-byte as it was before any typing or picking.
    f->command(QStringLiteral("CancelBtn"))->trigger();
    EXPECT_EQ(rawRows("select * from sh_branchpos order by bp_userid, bp_key"), before);
}

TEST_F(AccountFormTest, ChequeOwnersEditInPlaceUnderTheNavigator) {
    std::unique_ptr<InputChequeOwnerForm> f(CreateInputChequeOwnerForm(*conn, false, nullptr));
    f->show();
    RecordNavigator* nav = f->navigator();
    // Editing happens in place, so the navigator hides Edit and shows the other six buttons.
    EXPECT_FALSE(nav->button(RecordNavigator::Edit)->isVisible());
    for (auto b : {RecordNavigator::Exit, RecordNavigator::Insert, RecordNavigator::Delete, RecordNavigator::Post,
                   RecordNavigator::Cancel, RecordNavigator::Refresh})
        EXPECT_TRUE(nav->button(b)->isVisible()) << b;
    DataGrid* grid = f->mainGrid();
    const int rows = f->logic().mainQ().recordCount();

    // Ctrl+Delete does nothing.
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(f->logic().mainQ().recordCount(), rows);

    // Insert appends at the end and moves the current row there, so the new row's index equals the
    // old count.
    nav->click(RecordNavigator::Insert);
    EXPECT_EQ(grid->gridModel()->rowCount(), rows + 1);
    EXPECT_EQ(grid->currentIndex().row(), rows);
    f->setSearchRunner([](const AccountSearch& s) -> std::optional<AccountChoice> {
        // The filter must contain det_ChildrenDigitCount=0.
        EXPECT_TRUE(s.filter.contains(QStringLiteral("det_ChildrenDigitCount=0")));
        return AccountChoice{2304, QStringLiteral("2110401"), QString()};
    });
    // The picker fills the empty title from the chosen detail account's name.
    ASSERT_TRUE(f->editing()->runPicker(4));
    EXPECT_EQ(f->logic().mainQ().field(QStringLiteral("co_name")).asString(), QStringLiteral("پخش آرام"));
    // Typing into the title.
    grid->setCurrentIndex(grid->gridModel()->index(rows, 1));
    // F2 opens the cell editor, which takes the focus, so focusWidget is the editor.
    QTest::keyClick(grid, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    TypeText(editor, QStringLiteral("پخش آرام یک"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the editor commits on the next turn of the event loop
    EXPECT_EQ(f->logic().mainQ().field(QStringLiteral("co_name")).asString(), QStringLiteral("پخش آرام یک"));
    nav->click(RecordNavigator::Post);
    EXPECT_EQ(f->logic().mainQ().state(), Dataset::State::Browse);
    // The new key is rows + 1 when the existing keys are 1 to rows; the name comes back with
    // Arabic letter forms in place of the Persian ones typed.
    EXPECT_EQ(rawRows("select co_name, co_DetKey from sh_ChequeOwners where co_key = " + std::to_string(rows + 1))[0],
              nlohmann::json::parse(R"(["پخش آرام يك", 2304])"));
}

}  // namespace
