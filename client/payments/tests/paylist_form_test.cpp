/*
 * Widget-level tests of the proforma payments dialog (TEnterPayForm) and the payment list window
 * (TInputPayCustomerForm) over the demo database. The fixture fills a shop session with an
 * unrestricted user. dialog() points a dialog's logic at one proforma, reading its customer key
 * and remaining amount from the database before the test shows it. Tests move the dataset cursor
 * with locate(), check which commands are visible or enabled, and run commands while
 * MessageCatcher collects the message texts shown. artOf() then reads sh_CustomerPay back to see
 * whether a voucher link changed, and the export test writes an xlsx file and reads it back with
 * python3 and openpyxl.
 */
#include "MessageCatcher.h"
#include "PaySession.h"
#include "gridtest/WidgetFixture.h"

#include "core/Settings.h"
#include "grid/Combos.h"
#include "grid/DataGrid.h"
#include "payments/ProformaPaymentsForms.h"

#include "grid/SolarDateEdit.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QCheckBox>
#include <QMenu>

namespace {

class PayListFormTest : public gridtest::WidgetTest {
protected:
    // Runs before each test. Tests that need a restricted shop user turn unrestrictedUser off
    // again after this.
    void SetUp() override {
        FillShopSession(session);
        session.userForOwner().unrestrictedUser = true;
    }

    // The logic fields are filled before the caller calls show(). csAmount is net price minus
    // customer payments, so an overpaid proforma gives a negative value. Both rawRows results are
    // indexed at [0][0], so the proforma must have a row in both sources.
    std::unique_ptr<TEnterPayForm> dialog(qint64 prKey) {
        auto f = std::make_unique<TEnterPayForm>(*conn, session);
        ProformaPaymentsLogic& l = f->logic();
        l.csprKey = prKey;
        l.csCustKey =
            rawRows("select pr_CustKey from _Proformas where pr_key = " + std::to_string(prKey))[0][0].get<qint64>();
        l.csAmount =
            rawRows("select net_Price - cust_pay from sh_vwProformas where pr_key = " + std::to_string(prKey))[0][0]
                .get<double>();
        l.csCanEdit = true;
        l.csDept = 2;
        return f;
    }
    // Returns the voucher key stored for one payment. The tests treat 0 as no voucher linked.
    static qint64 artOf(qint64 prKey, qint64 payNum) {
        return rawRows("select payartkey from sh_CustomerPay where prkey = " + std::to_string(prKey) +
                       " and paynum = " + std::to_string(payNum))[0][0]
            .get<qint64>();
    }

    // One connection per test, handed to every form built in these tests.
    std::unique_ptr<Connection> conn = connect();
    Session session;
};

TEST_F(PayListFormTest, PaymentsDialogCommandsFollowRightsAndTheRow) {
    using C = TEnterPayForm::Command;
    // These are the commands whose visibility follows the session's rights flags. Filling every
    // flag with false and then with true checks both ends.
    const C byRight[] = {C::CancelItems, C::Refund, C::SelectArtkey, C::DelArts, C::EraseArts};
    for (bool allowed : {false, true}) {
        SCOPED_TRACE(allowed ? "every right" : "no right");
        // fill() sets every rights flag at once, so the loop does not depend on which flag guards
        // which command.
        session.rightsForOwner().flags.fill(allowed);
        auto f = dialog(11);
        f->show();
        for (C c : byRight) EXPECT_EQ(f->command(c)->isVisible(), allowed);
        // GenerateArt stays visible even with no rights at all.
        EXPECT_TRUE(f->command(C::GenerateArt)->isVisible());
        EXPECT_TRUE(f->command(C::SendPay)->isVisible()) << "proforma 11 is overpaid";
    }

    auto f = dialog(11);
    f->show();
    struct Row {
        qint64 payNum;
        bool withVoucher;
    };
    // Payment 1 of proforma 11 has a voucher and payment 3 has none. The two command lists flip
    // between the two rows.
    for (const Row& r : {Row{1, true}, Row{3, false}}) {
        SCOPED_TRACE(r.payNum);
        // ASSERT stops the case if the row is missing, so the checks below never run against some
        // other current row.
        ASSERT_TRUE(f->logic().mainQ().locate(QStringLiteral("paynum"), r.payNum));
        for (C c : {C::Edit, C::Delete, C::SelectArtkey, C::GenerateArt})
            EXPECT_EQ(f->command(c)->isEnabled(), !r.withVoucher);
        for (C c : {C::ShowArt, C::DelArts, C::EraseArts, C::SendPay})
            EXPECT_EQ(f->command(c)->isEnabled(), r.withVoucher);
        EXPECT_TRUE(f->command(C::New)->isEnabled());
    }

    // No row: every row command is off; "جدید" needs csCanEdit.
    auto empty = dialog(7);
    // Turned off after dialog() set it to true, and before show().
    empty->logic().csCanEdit = false;
    empty->show();
    for (C c : {C::Edit, C::Delete, C::SelectArtkey, C::GenerateArt, C::ShowArt, C::DelArts, C::EraseArts, C::New})
        EXPECT_FALSE(empty->command(c)->isEnabled());
    // Unlike proforma 11 above, the surplus transfer command is not shown here at all.
    EXPECT_FALSE(empty->command(C::SendPay)->isVisible());
}

// Both windows refuse the voucher for refund 11/3 with the same message. Neither window writes a
// link, and the dialog is not marked edited.
TEST_F(PayListFormTest, ShopUserIsRefusedRefundVouchersInBothWindows) {
    session.userForOwner().unrestrictedUser = false;
    Settings settings;
    auto f = dialog(11);
    f->show();
    ASSERT_TRUE(f->logic().mainQ().locate(QStringLiteral("paynum"), 3));
    {
        MessageCatcher catcher;
        f->run(TEnterPayForm::Command::GenerateArt);
        EXPECT_EQ(catcher.texts, QStringList{VoucherStore::refundRefusedMessage()});
    }
    // The factory's raw pointer goes straight into a unique_ptr. WA_DeleteOnClose is cleared so
    // that Qt does not delete the window while the unique_ptr owns it.
    std::unique_ptr<TInputPayCustomerForm> list(CreateInputPayCustomerForm(*conn, session, settings));
    list->setAttribute(Qt::WA_DeleteOnClose, false);
    list->show();
    // The list spans many proformas, so a row is found by the pair of proforma key and payment
    // number.
    ASSERT_TRUE(list->mainQ().locate({QStringLiteral("prkey"), QStringLiteral("paynum")}, {11, 3}));
    {
        MessageCatcher catcher;
        list->run(TInputPayCustomerForm::Command::GenerateArt);
        EXPECT_EQ(catcher.texts, QStringList{VoucherStore::refundRefusedMessage()});
    }
    // A stored key still at 0 shows that neither refused command wrote to the database.
    EXPECT_EQ(artOf(11, 3), 0);
    EXPECT_FALSE(f->logic().csEdited);
}

// The only message shown is the removal question, and the link is gone afterwards, so the removal
// went ahead past that question.
TEST_F(PayListFormTest, VoucherRemovalMarksTheDialogEdited) {
    auto f = dialog(6);
    f->show();
    ASSERT_TRUE(f->logic().mainQ().locate(QStringLiteral("paynum"), 1));
    // The payment must start with a voucher for the removal to mean anything.
    ASSERT_GT(artOf(6, 1), 0);
    MessageCatcher catcher;
    f->run(TEnterPayForm::Command::DelArts);
    EXPECT_EQ(catcher.texts, QStringList{VoucherStore::removeQuestion()});
    EXPECT_EQ(artOf(6, 1), 0);
    EXPECT_TRUE(f->logic().csEdited) << "the proforma list re-reads its remainder";
    // DelArts is enabled only on a row with a voucher, so its turning off shows the current row
    // was loaded again.
    EXPECT_FALSE(f->command(TEnterPayForm::Command::DelArts)->isEnabled()) << "the row was read again";
}

TEST_F(PayListFormTest, PaymentListFiltersAndCommands) {
    Settings settings;
    // With one shop in userDeptList, the department combo stays hidden and every row is from
    // department 2. With two shops, the combo is shown.
    for (const char* shops : {"(2)", "(2,3)"}) {
        SCOPED_TRACE(shops);
        session.rightsForOwner().userDeptList = QLatin1String(shops);
        std::unique_ptr<TInputPayCustomerForm> list(CreateInputPayCustomerForm(*conn, session, settings));
        list->setAttribute(Qt::WA_DeleteOnClose, false);
        list->show();
        EXPECT_EQ(!list->cbDept->isHidden(), QLatin1String(shops) == QLatin1String("(2,3)"));
        ASSERT_TRUE(list->mainQ().isOpen());
        EXPECT_GT(list->mainQ().recordCount(), 0);
        for (int i = 0; i < list->mainQ().recordCount(); ++i) {
            list->mainQ().moveTo(i);
            if (QLatin1String(shops) == QLatin1String("(2)"))
                EXPECT_EQ(list->mainQ().field(QStringLiteral("dpt_num")).asInt(), 2);
        }
        // The default range runs from the first day of the user's year to the demo today.
        EXPECT_EQ(list->BDate->text(), QStringLiteral("%1/01/01").arg(session.user().userYear));
        EXPECT_EQ(list->EDate->text(), DemoToday());
    }

    std::unique_ptr<TInputPayCustomerForm> list(CreateInputPayCustomerForm(*conn, session, settings));
    list->setAttribute(Qt::WA_DeleteOnClose, false);
    list->show();
    using C = TInputPayCustomerForm::Command;
    struct Row {
        qint64 prKey, payNum;
        bool withVoucher;
    };
    // Payment 8/1 has a voucher and 9/1 has none. The list's commands flip between them the same
    // way the dialog's do.
    for (const Row& r : {Row{8, 1, true}, Row{9, 1, false}}) {
        SCOPED_TRACE(r.prKey);
        ASSERT_TRUE(list->mainQ().locate({QStringLiteral("prkey"), QStringLiteral("paynum")}, {r.prKey, r.payNum}));
        for (C c : {C::Edit, C::Delete, C::GenerateArt}) EXPECT_EQ(list->commandAction(c)->isEnabled(), !r.withVoucher);
        for (C c : {C::DateActions, C::ShowArt, C::DelArts})
            EXPECT_EQ(list->commandAction(c)->isEnabled(), r.withVoucher);
    }
    // Both payment-type columns name every type, the card service included (payment 3/1 is 20 days old).
    list->BDate->setText(QStringLiteral("1300/01/01"));
    // BDate is widened first, so the older payment 3/1 falls in range when refreshList queries
    // again.
    list->refreshList();
    ASSERT_TRUE(list->mainQ().locate({QStringLiteral("prkey"), QStringLiteral("paynum")}, {3, 1}));
    const QAbstractItemModel* model = list->mainGrid()->model();
    const int row = list->mainGrid()->currentIndex().row();
    QStringList typeTexts;
    // Columns are found by header title rather than by index, so the check holds whatever the
    // column order.
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString title = model->headerData(c, Qt::Horizontal).toString();
        if (title == QStringLiteral("روش فروش") || title == QStringLiteral("نوع پرداخت"))
            typeTexts << model->index(row, c).data().toString();
    }
    EXPECT_EQ(typeTexts, (QStringList{QStringLiteral("کیپا"), QStringLiteral("کیپا")}));

    // The dialogs of other subsystems are not handed over here.
    MessageCatcher catcher;
    // Each command reports the not-available message once and does nothing else.
    list->run(C::ShowProforma);
    list->run(C::PrintProforma);
    EXPECT_EQ(catcher.texts, QStringList(2, PaymentEntryForm::notAvailableMessage()));

    // "فقط بدون سند حسابداری" lists payments without voucher only.
    list->cbNoArts->setChecked(true);
    // The checkbox adds the payartkey = 0 condition, which the loop then checks on every row.
    list->refreshList();
    ASSERT_GT(list->mainQ().recordCount(), 0);
    for (int i = 0; i < list->mainQ().recordCount(); ++i) {
        list->mainQ().moveTo(i);
        EXPECT_EQ(list->mainQ().field(QStringLiteral("payartkey")).asInt(), 0);
    }
}

// The export must write amounts as numeric cells, keep their signs, and add a footer holding their
// total.
TEST_F(PayListFormTest, ExportKeepsAmountsAsNumbersWithTheirSum) {
    Settings settings;
    std::unique_ptr<TInputPayCustomerForm> list(CreateInputPayCustomerForm(*conn, session, settings));
    list->setAttribute(Qt::WA_DeleteOnClose, false);
    list->show();
    ASSERT_GT(list->mainQ().recordCount(), 0);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.xlsx"));
    // exportColumns() chooses the columns. The file lies in the temporary dir, which is removed
    // when dir goes out of scope.
    const report::ExportResult written =
        report::ExportToXlsx(*list->mainGrid()->gridModel(), list->exportColumns(), path);
    ASSERT_TRUE(written.ok) << written.error.toStdString();

    // Read back with an independent reader: the amount column's values and its footer.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    QProcess p;
    // The script prints, as a JSON array, the column whose header equals argv[2], from row 2 to
    // the last row. So the last value is the footer.
    p.start(python.isEmpty() ? QStringLiteral("python3") : python, {QStringLiteral("-c"), QStringLiteral(R"PY(
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
head = [c.value for c in ws[1]]
col = head.index(sys.argv[2]) + 1
print(json.dumps([ws.cell(r, col).value for r in range(2, ws.max_row + 1)]))
)PY"),
                                                                    path, QStringLiteral("مبلغ واریزی")});
    // Waits at most 60 s. A timeout or a non-zero exit fails the test before any output is parsed.
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString() << " (python3-openpyxl installed?)";
    const QJsonArray cells = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    // One cell per record plus the footer row.
    ASSERT_EQ(cells.size(), list->mainQ().recordCount() + 1) << "rows and the footer";
    double sum = 0;
    bool negative = false;
    // Every cell except the last must be a number, and their sum must equal the footer. For
    // example, cells 100 and -30 need a footer of 70.
    for (int i = 0; i + 1 < cells.size(); ++i) {
        ASSERT_TRUE(cells[i].isDouble()) << i;
        sum += cells[i].toDouble();
        negative = negative || cells[i].toDouble() < 0;
    }
    // At least one negative cell shows that refunds are exported with a minus sign.
    EXPECT_TRUE(negative) << "refunds go out negative";
    EXPECT_DOUBLE_EQ(cells.last().toDouble(), sum);
}

}  // namespace
