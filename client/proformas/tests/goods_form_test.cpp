/*
 * Drives the goods dialogs through real key presses against the demo database: the goods search
 * form, the sale-line item dialog, the per-line discount dialog and the management discount
 * dialog. Each test shows a form, waits until it is exposed, then types or presses keys. It then
 * checks focus, enabled buttons and computed values, and for dialogs that write, it reads the
 * stored rows back with rawRows. Before each test the fixture fills the session with
 * FillTajrishSession. It owns one connection, which every form in a test is built on. lineKey
 * finds a proforma line from its proforma key and its order value, so tests never hardcode line
 * keys.
 */
#include "GoodsSession.h"
#include "gridtest/WidgetFixture.h"

#include "grid/ButtonEdit.h"
#include "grid/Combos.h"
#include "grid/DataGrid.h"
#include "grid/NumericEdit.h"
#include "proformas/BossDiscountForm.h"
#include "proformas/EnterDiscountForm.h"
#include "proformas/EnterSaleForm.h"
#include "proformas/SearchMatForm.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

class GoodsFormTest : public gridtest::WidgetTest {
protected:
    void SetUp() override { FillTajrishSession(session); }

    // Expects a matching line to exist and takes the first column of the first row returned;
    // proforma key and order are integers joined into the statement text.
    qint64 lineKey(qint64 proforma, int order) {
        return rawRows("select prtr_Key from _ProformaTranses where prtr_ProformaKey = " + std::to_string(proforma) +
                       " and prtr_Order = " + std::to_string(order))[0][0];
    }

    // Members are built in declaration order, so the connection exists before the session; the
    // session is filled later, in SetUp.
    std::unique_ptr<Connection> conn = connect();
    Session session;
};

TEST_F(GoodsFormTest, GoodsSearchKeysSearchEnterTheGridAndChoose) {
    TSearchMatForm form(*conn, session);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.focusWidget(), form.eTitle);
    EXPECT_FALSE(form.mainQ().isOpen());
    form.eTitle->setText(QStringLiteral("طبی"));
    QTest::keyClick(form.eTitle, Qt::Key_Return);
    // ASSERT rather than EXPECT because the key presses below walk into these three rows.
    ASSERT_EQ(form.mainQ().recordCount(), 3);
    EXPECT_EQ(form.mainGrid()->gridModel()->footerText(0), QStringLiteral("3"));
    // Down in the title edit hands focus to the grid instead of moving the text cursor.
    QTest::keyClick(form.eTitle, Qt::Key_Down);
    EXPECT_EQ(form.focusWidget(), form.mainGrid());
    // One Down moves from the first to the second of the three rows; Return on the grid accepts
    // the dialog and hands back that row's code and key.
    QTest::keyClick(form.mainGrid(), Qt::Key_Down);
    QTest::keyClick(form.mainGrid(), Qt::Key_Return);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.csMatCode, QStringLiteral("1101"));
    EXPECT_EQ(form.csKey, 1);

    // The next show starts again: empty edits and grid.
    form.show();
    // A second show clears the typed title and closes the query, so nothing from the previous
    // search is left behind.
    EXPECT_TRUE(form.eTitle->text().isEmpty());
    EXPECT_FALSE(form.mainQ().isOpen());
    // Central stock 10 without the right: whether there is any, not how many.
    session.rightsForOwner().flags[int(Right::CentralStock)] = false;
    form.hide();
    form.show();
    EXPECT_TRUE(form.mainGrid()->isColumnHidden(4));
    EXPECT_FALSE(form.mainGrid()->isColumnHidden(5));
}

TEST_F(GoodsFormTest, ItemDialogButtonsFollowTheEditAndTheTariffListItsSize) {
    TEnterSaleForm form(*conn, session);
    form.csProformaKey = 12;
    // Mode 4 with a csID edits an existing line, the same pairing SaleLineTest::argsFor uses; 1024
    // is the order value of the line's row.
    form.csID = lineKey(12, 1024);
    form.csMode = 4;
    form.csKind = 1;
    form.csPay = 2;  // normal sale by cheque: no discount rules
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_FALSE(form.DiscountBtn->isEnabled());
    EXPECT_FALSE(form.saveButton()->isEnabled());
    EXPECT_TRUE(form.cbTariff->isEnabled());                         // general and festival
    // Two tariffs are on offer, so the list stays enabled and starts on the tariff already stored
    // with the line.
    EXPECT_EQ(form.cbTariff->currentText(), QStringLiteral("102"));  // the line's own tariff
    EXPECT_EQ(form.e1->value(), 115000000);
    // The line is not being edited yet, so Ctrl+X does not close the dialog.
    QTest::keyClick(form.DBEdit1, Qt::Key_X, Qt::ControlModifier);
    EXPECT_TRUE(form.isVisible());  // Ctrl+X only while editing

    // Another goods by its code: one tariff only, the list is disabled; the line is now being edited.
    form.eMatCode->setText(QStringLiteral("1201"));
    QTest::keyClick(form.eMatCode, Qt::Key_Return);
    EXPECT_EQ(form.DBEdit2->text(), form.logic().goodsName());
    // With a single tariff the list is disabled; loading another goods also puts the line into
    // editing, which enables save.
    EXPECT_FALSE(form.cbTariff->isEnabled());
    EXPECT_TRUE(form.saveButton()->isEnabled());
    form.eAmount->setFocus();
    form.eAmount->selectAll();
    QTest::keyClicks(form.eAmount, QStringLiteral("2"));
    QTest::keyClick(form.eAmount, Qt::Key_Return);  // Enter moves on; the new quantity prices the line
    EXPECT_NE(form.focusWidget(), form.eAmount);
    // The quantity is 2, so this line price is twice the unit price of goods 1201.
    EXPECT_EQ(form.e2->value(), 180000000);
    // Now that the line is being edited, Ctrl+X closes the dialog as Rejected; the query below
    // finds goods key 1 still stored, so the switch to 1201 was never written.
    QTest::keyClick(form.DBEdit1, Qt::Key_X, Qt::ControlModifier);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(rawRows("select prtr_MatKey from _ProformaTranses where prtr_Key = " + std::to_string(form.csID))[0][0],
              1);

    // Each tuple is kind, pay and the expected discount-button state: the same three cases that
    // SaleLineLogic::discountEnabled checks. reject() closes the dialog before the next show.
    for (const auto& [kind, pay, enabled] : {std::tuple{2, 2, true}, std::tuple{1, 1, true}, std::tuple{1, 2, false}}) {
        form.csKind = kind;
        form.csPay = pay;
        form.show();
        EXPECT_EQ(form.DiscountBtn->isEnabled(), enabled) << kind << pay;
        form.reject();
    }
}

TEST_F(GoodsFormTest, ItemDialogSavesANewLineWithCtrlEnter) {
    TEnterSaleForm form(*conn, session);
    form.csProformaKey = 12;
    form.csMode = 2;
    // 5 * 1024 = 5120, the order value the view is queried with below.
    form.csOrder = 5 * 1024;
    form.csPay = 1;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // A new line is in editing from the start, so save is enabled before anything is typed.
    EXPECT_TRUE(form.saveButton()->isEnabled());
    EXPECT_EQ(form.cbStock->value().toLongLong(), 10);
    EXPECT_EQ(form.eAmount->value(), 1);
    form.eMatCode->setText(QStringLiteral("1301"));
    QTest::keyClick(form.eMatCode, Qt::Key_Return);
    EXPECT_EQ(form.e2->value(), 4500000);
    // Ctrl+Return saves the line and accepts the dialog in one step.
    QTest::keyClick(form.DBEdit1, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // dump() renders the row as an array, so both the goods key and the price are checked in one
    // comparison.
    EXPECT_EQ(rawRows("select mat_Key, prtr_Price from sh_vwInvoice where pr_Key = 12 and prtr_Order = 5120")[0].dump(),
              "[4,4500000]");
}

TEST_F(GoodsFormTest, LineDiscountDialogRecomputesOnEveryTickAndHandsBackTheKeys) {
    TEnterDiscountForm form(*conn, session);
    form.csAmount = 1000000;
    // Stored rule keys 4 and 1 arrive unordered; the dialog ticks them in its own list order.
    form.csCheck = {4, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.cbList->count(), 5);
    // e3 is the discount and e4 the tax. The tax is taken on the price after discounts, so it is a
    // tenth of 1,000,000 - 50,000 = 950,000.
    EXPECT_EQ(form.e3->value(), 50000);
    EXPECT_EQ(form.e4->value(), 95000);
    form.cbList->item(1)->setCheckState(Qt::Checked);  // 3 % more
    // The extra 3 % adds 30,000 of discount. The tax base drops to 920,000, so the tax falls by
    // 3,000.
    EXPECT_EQ(form.e3->value(), 80000);
    EXPECT_EQ(form.e4->value(), 92000);
    QTest::keyClick(form.cbList, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // The ticked keys come back packed from the first slot, in list order: 1, 2, 4.
    EXPECT_EQ(form.csCheck, (LineRuleKeys{1, 2, 4, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(form.discount(), 80000);
}

TEST_F(GoodsFormTest, ManagementDiscountSaveIsEnabledOnlyWhileEdited) {
    TBossDiscountForm form(*conn, session);
    form.csprKey = 7;
    form.csprDiscount = 0;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Save stays disabled until the amount is edited.
    EXPECT_FALSE(form.saveButton()->isEnabled());
    EXPECT_EQ(form.DBEditEh1->text(), session.constants().serverToday);
    form.DBNumberEditEh1->setFocus();
    QTest::keyClicks(form.DBNumberEditEh1, QStringLiteral("250000"));
    EXPECT_TRUE(form.saveButton()->isEnabled());
    // Ctrl+Return in the number edit saves and accepts; the proforma view then reports the typed
    // amount.
    QTest::keyClick(form.DBNumberEditEh1, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(rawRows("select bossdiscount from sh_vwProformas0 where pr_Key = 7")[0][0], 250000);
}

}  // namespace
