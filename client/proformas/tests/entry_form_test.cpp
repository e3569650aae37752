/*
 * GUI tests for the proforma entry dialog and the proforma list, run against the demo database as
 * the Tajrish shop user. Each test drives the widgets with QTest. ModalHandler answers message
 * boxes and records nested modal dialogs, or lets a callback act on them, and the tests check both
 * widget state and rows read back with rawRows. EntryListTest shows a TInputProformasForm in
 * SetUp, triggers its command actions, and deletes it in TearDown.
 */
#include "GoodsSession.h"
#include "ModalHandler.h"
#include "gridtest/WidgetFixture.h"

#include "core/Settings.h"
#include "core/Text.h"
#include "grid/ButtonEdit.h"
#include "grid/Combos.h"
#include "grid/DataGrid.h"
#include "proformas/EnterProformaForm.h"
#include "proformas/EnterSaleForm.h"
#include "proformas/InputProformasForm.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>

namespace {

class EntryFormTest : public gridtest::WidgetTest {
protected:
    static void SetUpTestSuite() {
        WidgetTest::SetUpTestSuite();
        // The static directory lives for the whole process, and the variable is set before any
        // test builds a Settings object, so no test writes the workstation's real settings.
        static QTemporaryDir settings;
        qputenv("VEZURED_SETTINGS_DIR", settings.path().toLocal8Bit());
    }
    void SetUp() override {
        FillTajrishSession(session);
        // Working hours from 00:00 to 24:00 make "New" allowed at any time of day, unless a test
        // narrows them.
        session.userForOwner().userYear = 1393;
        session.userForOwner().defaultDept = 3;
        session.userForOwner().defaultCenter = 3;
        session.userForOwner().userDept = 3;
        session.userForOwner().workStartTime = QStringLiteral("00:00");
        session.userForOwner().workEndTime = QStringLiteral("24:00");
    }

    // The customer's det_code comes through ic_DetKey; indexing [0][0] requires the customer to
    // exist in the demo data.
    static QString codeOf(qint64 customer) {
        return QString::fromStdString(rawRows("select det_code from _dets, _InvCenters where ic_DetKey = det_key and"
                                              " ic_key = " +
                                              std::to_string(customer))[0][0]
                                          .get<std::string>());
    }

    std::unique_ptr<Connection> conn = connect();
    Session session;
};

TEST_F(EntryFormTest, ViewModeExposesNoCommandAndEditModeOpensTheItemDialogWithTheContract) {
    TEnterProformaForm form(*conn, session);
    // Mode 1 opens proforma 3001 for viewing only.
    form.csID = 3001;
    form.csMode = 1;
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("فرم ثبت و ویرایش پیش فاکتور"));
    EXPECT_EQ(form.eCustCode->text(), codeOf(301));
    EXPECT_EQ(form.DBEdit1->text(), QStringLiteral("3001"));
    EXPECT_EQ(form.cdPay->currentText(), QStringLiteral("چکی (غیرنقدی)"));
    EXPECT_EQ(form.cbDept->currentText(), ToArabicLetters(QStringLiteral("فروشگاه ونک")));
    EXPECT_EQ(form.DtlGrid->gridModel()->rowCount(), 2);
    EXPECT_FALSE(form.headerPanel()->isEnabled());
    EXPECT_TRUE(form.ActionBtn->isHidden());
    EXPECT_TRUE(form.saveButton()->isHidden());
    EXPECT_TRUE(form.cancelButton()->isHidden());
    {
        // The handler is scoped to this block, so it stops watching before the edit-mode part
        // begins.
        ModalHandler modal;
        for (QAction* a : {form.N1, form.N2, form.N3, form.N5})
            EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
        // Ctrl+N, Ctrl+Delete and the context menu must all do nothing in view mode; the 50 ms
        // wait lets the handler's 10 ms timer look for any window they open.
        QTest::keyClick(&form, Qt::Key_N, Qt::ControlModifier);
        QTest::keyClick(&form, Qt::Key_Delete, Qt::ControlModifier);
        emit form.DtlGrid->customContextMenuRequested(QPoint(5, 5));
        QTest::qWait(50);
        EXPECT_TRUE(modal.dialogs.isEmpty());
        EXPECT_TRUE(modal.texts.isEmpty());
        EXPECT_FALSE(form.PopupMenu1->isVisible());
    }
    form.closeDialog();
    // closeDialog on a viewed proforma leaves result() at 2, the same value the cancelled new
    // proforma gives below.
    EXPECT_EQ(form.result(), 2);

    // The same proforma to edit: "عملیات" is there, Ctrl+N opens the item dialog for a new line.
    form.csMode = 4;
    // The same form object is shown again, now in mode 4, on the same proforma.
    form.show();
    EXPECT_FALSE(form.ActionBtn->isHidden());
    EXPECT_FALSE(form.saveButton()->isEnabled());
    SaleLineArgs seen;
    // The callback copies the item dialog's inputs into seen before closing it, so the checks
    // below see what the entry form passed in.
    ModalHandler modal([&](QWidget* w) {
        if (auto* line = qobject_cast<TEnterSaleForm*>(w))
            seen = {line->csProformaKey, line->csID,       line->csOrder, line->csMode,
                    line->csKind,        line->csDelivery, line->csPay,   line->csCustCalcGroupKey};
        w->close();
    });
    QTest::keyClick(form.DtlGrid, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(modal.dialogs, QStringList{QStringLiteral("TEnterSaleForm")});
    EXPECT_EQ(seen.proformaKey, 3001);
    EXPECT_EQ(seen.mode, 2);
    EXPECT_EQ(seen.order, 3072);
    EXPECT_EQ(seen.kind, 2);
    EXPECT_EQ(seen.delivery, 2);
    EXPECT_EQ(seen.pay, 2);

    // A change of the header hides the commands until it is saved or cancelled.
    QTest::keyClicks(form.eNote, "x");
    // Typing into the note makes the header dirty: save becomes enabled, and the commands are
    // hidden and disabled.
    EXPECT_TRUE(form.saveButton()->isEnabled());
    EXPECT_TRUE(form.ActionBtn->isHidden());
    EXPECT_FALSE(form.N1->isEnabled());
    // Cancelling on a saved proforma restores the stored note and keeps the dialog open, unlike
    // cancelling a new one.
    form.cancelButton()->click();
    EXPECT_TRUE(form.isVisible());  // a saved proforma: the dialog stays
    EXPECT_FALSE(form.ActionBtn->isHidden());
    EXPECT_EQ(form.eNote->toPlainText(), QStringLiteral("تحویل درب منزل"));

    // Payments without the payments dialog say so.
    form.payments();
    // With no payments dialog set, the command only shows a message box, which the handler
    // records.
    QTest::qWait(50);
    EXPECT_EQ(modal.texts, QStringList{QStringLiteral("این عملیات هنوز در دسترس نیست.")});
    form.closeDialog();
}

TEST_F(EntryFormTest, EnterInTheCodeBoxChoosesTheCustomerOrOpensTheSearch) {
    TEnterProformaForm form(*conn, session);
    int searches = 0;
    // The stub counts its calls and always picks customer 304, so the test can tell a direct code
    // match from a fallback to the search.
    form.setCustomerSearch([&](QWidget*) -> std::optional<ProformaCustomerChoice> {
        ++searches;
        return ProformaCustomerChoice{304, codeOf(304), {}, {}, {}, 0};
    });
    std::tuple<qint64, int, qint64, qint64, int> paid{};
    // The stub records its arguments and returns true, so Ctrl+W can be checked without a real
    // payments window.
    form.setPaymentsDialog([&](qint64 prKey, int mode, qint64 dept, qint64 artDept, int payType, QWidget*) {
        paid = {prKey, mode, dept, artDept, payType};
        return true;
    });
    form.csID = 0;
    form.csMode = 2;
    form.show();
    EXPECT_EQ(form.focusWidget(), form.eCustCode);
    EXPECT_TRUE(form.eCustCode->text().isEmpty());
    EXPECT_EQ(form.eDate->text(), session.constants().serverToday);
    EXPECT_EQ(form.cbDept->currentText(), ToArabicLetters(QStringLiteral("فروشگاه تجریش")));
    EXPECT_TRUE(form.ActionBtn->isHidden());

    // A code that exists resolves directly: the key goes into the Tag property, the phone into
    // DBEdit3, and focus moves on to the note.
    form.eCustCode->setText(codeOf(305));
    QTest::keyClick(form.eCustCode, Qt::Key_Return);
    EXPECT_EQ(form.eCustCode->property("Tag").toLongLong(), 305);
    EXPECT_EQ(form.DBEdit3->text(), QStringLiteral("09165678901"));
    EXPECT_EQ(form.focusWidget(), form.eNote);
    EXPECT_EQ(searches, 0);

    // An unknown code opens the search once, and the search's choice replaces both the key and the
    // text.
    form.eCustCode->setText(QStringLiteral("99999999"));
    QTest::keyClick(form.eCustCode, Qt::Key_Return);
    EXPECT_EQ(searches, 1);
    EXPECT_EQ(form.eCustCode->property("Tag").toLongLong(), 304);
    EXPECT_EQ(form.eCustCode->text(), codeOf(304));

    // The clear button empties the box and the customer's data; the chosen key stays.
    form.eCustCode->clearAction()->trigger();
    // After clearing, the text and the customer's fields are empty, but Tag keeps 304, which the
    // save below writes.
    EXPECT_TRUE(form.eCustCode->text().isEmpty());
    EXPECT_TRUE(form.DBEdit2->text().isEmpty());

    // Saving a new proforma keeps the dialog open, gives it a key and shows the commands; the
    // database row is checked for customer 304.
    form.saveButton()->click();
    EXPECT_TRUE(form.isVisible());
    ASSERT_GT(form.csID, 0);
    EXPECT_FALSE(form.ActionBtn->isHidden());
    EXPECT_EQ(form.DBEdit1->text(), QStringLiteral("1"));
    EXPECT_EQ(form.eCustCode->text(), codeOf(304));
    EXPECT_EQ(rawRows("select pr_CustKey from _Proformas where pr_key = " + std::to_string(form.csID))[0][0], 304);

    // Ctrl+W on the grid reaches the stub with the new key, mode 4, dept and art dept 3, and pay
    // type 1.
    QTest::keyClick(form.DtlGrid, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(paid, std::make_tuple(form.csID, 4, qint64(3), qint64(3), 1));
    form.closeDialog();
}

TEST_F(EntryFormTest, SavingWithoutACustomerWritesNothingAndCancellingANewProformaCloses) {
    TEnterProformaForm form(*conn, session);
    form.csID = 0;
    form.csMode = 2;
    // The row count before the attempt lets the test prove that the failed save and the cancel
    // wrote nothing.
    const qint64 before = rawRows("select count(*) from _Proformas")[0][0].get<qint64>();
    ModalHandler modal;
    form.show();
    QTest::keyClicks(form.eNote, "a");
    // Without a customer the save stops with one message, moves focus to the code box and keeps
    // the typed note.
    form.saveButton()->click();
    EXPECT_EQ(modal.texts, QStringList{QStringLiteral("لطفا مشتري را انتخاب کنيد.")});
    EXPECT_EQ(form.focusWidget(), form.eCustCode);
    EXPECT_EQ(form.eNote->toPlainText(), QStringLiteral("a"));
    EXPECT_TRUE(form.isVisible());
    // Cancelling a new proforma closes the dialog with result 2.
    form.cancelButton()->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), 2);
    EXPECT_EQ(rawRows("select count(*) from _Proformas")[0][0].get<qint64>(), before);
}

class EntryListTest : public EntryFormTest {
protected:
    void SetUp() override {
        EntryFormTest::SetUp();
        // The setting is written before the list is constructed, so the list reads it when it is
        // created.
        Settings().setShowProformasCount(0);
        list = new TInputProformasForm(*conn, session);
        list->resize(1200, 500);
        list->show();
    }
    // data() is null if the list has already been destroyed, and deleting null does nothing.
    void TearDown() override { delete list.data(); }

    // This is the pr_Key of the list's current row.
    qint64 currentKey() { return list->mainQ().field(QStringLiteral("pr_Key")).asInt(); }

    QPointer<TInputProformasForm> list;
};

TEST_F(EntryListTest, NewEditAndViewOpenTheEntryDialogAndReturnToItsProforma) {
    // New: a proforma saved in the dialog is the list's current row afterwards.
    TEnterProformaForm* entry = list->entryForm();
    std::pair<qint64, int> opened;
    // The callback plays the entry dialog: it records csID and csMode, fills and saves customer
    // 305 only in new mode (2), then closes.
    ModalHandler modal([&](QWidget* w) {
        auto* form = qobject_cast<TEnterProformaForm*>(w);
        opened = {form->csID, form->csMode};
        if (form->csMode == 2) {
            form->eCustCode->setText(codeOf(305));
            QTest::keyClick(form->eCustCode, Qt::Key_Return);
            form->saveButton()->click();
        }
        form->closeDialog();
    });
    // After New the list's current row must be the key that the entry dialog saved.
    list->commandAction(ProformaCommand::New)->trigger();
    EXPECT_EQ(opened, std::make_pair(qint64(0), 2));
    ASSERT_GT(entry->csID, 0);
    EXPECT_EQ(currentKey(), entry->csID);

    // Edit opens 3002 in mode 4 and View opens the first row in mode 1, and the list stays on the
    // row it was on.
    ASSERT_TRUE(list->mainQ().locate(QStringLiteral("pr_Key"), 3002));
    list->commandAction(ProformaCommand::Edit)->trigger();
    EXPECT_EQ(opened, std::make_pair(qint64(3002), 4));
    EXPECT_EQ(currentKey(), 3002);
    list->mainQ().first();
    const qint64 first = currentKey();
    list->commandAction(ProformaCommand::View)->trigger();
    EXPECT_EQ(opened, std::make_pair(first, 1));
    EXPECT_EQ(modal.dialogs.size(), 3);

    // Outside the shop's hours New says so and opens nothing.
    session.userForOwner().workStartTime = QStringLiteral("00:00");
    // With start and end both 00:00, New must refuse. The check is skipped during the minute
    // 00:00, when the clock string equals both bounds.
    session.userForOwner().workEndTime = QStringLiteral("00:00");
    if (QTime::currentTime().toString(QStringLiteral("HH:mm")) != QStringLiteral("00:00")) {
        list->commandAction(ProformaCommand::New)->trigger();
        QTest::qWait(50);
        EXPECT_EQ(modal.dialogs.size(), 3);
        EXPECT_EQ(modal.texts, QStringList{QStringLiteral("ساعت کار فروشگاه از 00:00 تا 00:00 است.")});
    }
}

TEST_F(EntryListTest, PaymentsGoThroughTheFactoryAndAnEmptyListOpensNothing) {
    ModalHandler modal;
    // Before a payments dialog is set, the command only shows the not-available message.
    ASSERT_TRUE(list->mainQ().locate(QStringLiteral("pr_Key"), 3001));
    list->commandAction(ProformaCommand::Payments)->trigger();
    QTest::qWait(50);
    EXPECT_EQ(modal.texts, QStringList{QStringLiteral("این عملیات هنوز در دسترس نیست.")});

    std::tuple<qint64, int, qint64, qint64, int> paid{};
    list->setPaymentsDialog([&](qint64 prKey, int mode, qint64 dept, qint64 artDept, int payType, QWidget*) {
        paid = {prKey, mode, dept, artDept, payType};
        return true;
    });
    list->commandAction(ProformaCommand::Payments)->trigger();
    // The stub receives proforma 3001, mode 4, dept 3, art dept 2 and pay type 2, and afterwards
    // the list is back on 3001.
    EXPECT_EQ(paid, std::make_tuple(qint64(3001), 4, qint64(3), qint64(2), 2));
    EXPECT_EQ(currentKey(), 3001);  // refreshed and back on it

    // A number box holding "x" leaves the list without rows; View, Edit and Payments then open
    // nothing, add no message and leave paid empty.
    list->eNum()->setText(QStringLiteral("x"));
    QTest::keyClick(list->eNum(), Qt::Key_Return);
    ASSERT_EQ(list->mainQ().recordCount(), 0);
    paid = {};
    for (ProformaCommand c : {ProformaCommand::View, ProformaCommand::Edit, ProformaCommand::Payments})
        list->commandAction(c)->trigger();
    QTest::qWait(50);
    EXPECT_TRUE(modal.dialogs.isEmpty());
    EXPECT_EQ(modal.texts.size(), 1);
    EXPECT_EQ(std::get<0>(paid), 0);
}

}  // namespace
