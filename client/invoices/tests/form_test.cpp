#include "DemoSession.h"
#include "gridtest/WidgetFixture.h"

#include "invoices/InputInvoicesForm.h"
#include "invoices/InvoiceItemsForm.h"

#include "core/Settings.h"
#include "db/DbError.h"
#include "grid/Combos.h"
#include "grid/DataGrid.h"
#include "grid/GridEditing.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>

#include <gtest/gtest.h>

namespace {

class InvoiceFormTest : public gridtest::WidgetTest {
protected:
    void SetUp() override {
        FillDemoSession(session);
        session.userForOwner().userYear = 1390;  // every demo invoice of the shops lies in the default range
    }
    std::unique_ptr<Connection> conn = connect();
    Session session;
    Settings settings;
};

TEST_F(InvoiceFormTest, MenuFiltersAndFirstList) {
    auto* form = new TInputInvoicesForm(*conn, session, settings);
    form->show();
    QStringList menu;
    for (QAction* a : form->commandMenu()->actions()) menu << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(menu, (QStringList{"شرایط", "پیش فرض", "تازه کردن", "-", "مشخصات مشتری", "مشاهده اقلام فاکتور", "-",
                                 "تهیه فرمت فایل ارسالی به سامانه مودیان", "بروزآوری شماره رهگیری سامانه مودیان",
                                 "ویرایش شماره رهگیری سامانه مودیان", "-", "محاسبه و ایجاد مالیات برارش افزوده",
                                 "تائید مالیات برارزش افزوده سیستمی", "-", "انتقال به اکسل", "-", "بستن"}));
    EXPECT_EQ(form->cbFlags()->lineCaption(CheckedComboBox::SelectAllLine), QStringLiteral("انتخاب همه گزینه ها"));
    EXPECT_EQ(form->cbFlags()->checkedList(), QStringLiteral("(0)"));
    EXPECT_TRUE(form->cbDept()->isVisibleTo(form) || form->cbDept()->itemCount() > 1);

    // Default list: the notes without VAT; the first row (by key, descending) can get VAT.
    ASSERT_TRUE(form->mainQ().isOpen());
    EXPECT_GE(form->mainQ().recordCount(), 3);
    EXPECT_TRUE(form->commandAction(InvoiceCommand::CalcTax)->isEnabled());
    EXPECT_FALSE(form->commandAction(InvoiceCommand::AcceptTax)->isEnabled());

    // Two keys typed in eArtkey, Enter re-reads.
    form->eArtkey()->setText(QStringLiteral("6004,6005"));
    form->cbFlags()->uncheckAll();
    emit form->eArtkey()->returnPressed();
    EXPECT_EQ(form->mainQ().recordCount(), 2);

    // Marks in ticking order choose the taxpayer rows; without marks the current row.
    DatasetModel* model = form->mainGrid()->gridModel();
    form->mainQ().moveTo(1);
    EXPECT_EQ(form->taxpayerCondition(),
              QStringLiteral("and s.sart_key=") + form->mainQ().value(QStringLiteral("sart_Key")).toString());
    model->setMarked(1, true);
    model->setMarked(0, true);
    EXPECT_EQ(form->taxpayerCondition(), QStringLiteral("and s.sart_key in (6004,6005)"));
    delete form;
}

// One user with one shop: no shop selector, the list still limited to that shop.
TEST_F(InvoiceFormTest, OneShopUser) {
    session.rightsForOwner().userDeptList = QStringLiteral("(3)");
    auto* form = new TInputInvoicesForm(*conn, session, settings);
    form->show();
    EXPECT_FALSE(form->cbDept()->isVisibleTo(form));
    EXPECT_EQ(form->cbDept()->checkedList(), QStringLiteral("(3)"));
    for (int r = 0; r < form->mainQ().recordCount(); ++r) {
        form->mainQ().moveTo(r);
        EXPECT_EQ(form->mainQ().value(QStringLiteral("dpt_num")).toInt(), 3);
    }
    delete form;
}

// The lines window: the first 100 lines, the two taxpayer fields written at once by goods key and shown on
// every line of the same good.
TEST_F(InvoiceFormTest, ItemsWindowWritesTheGoodAtOnce) {
    TInvoiceItemsForm items(*conn);
    items.csArtKey = 6007;
    items.show();
    ASSERT_TRUE(items.mainQ().isOpen());
    EXPECT_EQ(items.mainQ().recordCount(), 100);
    items.mainQ().moveTo(0);
    items.editing()->writeValues({{QStringLiteral("mat_PartNum"), QStringLiteral("  1234567890123 ")}});
    EXPECT_TRUE(items.saveNow());
    for (int r : {0, 50, 99}) {
        items.mainQ().moveTo(r);
        EXPECT_EQ(items.mainQ().value(QStringLiteral("mat_PartNum")).toString(), QStringLiteral("1234567890123"));
    }
    items.close();
    EXPECT_FALSE(items.mainQ().isOpen());
}

// A write that fails keeps what was typed, in edit on the same row, and nothing reaches the goods table.
TEST_F(InvoiceFormTest, FailedWriteKeepsTheTypedValue) {
    Dataset lines(conn.get());
    InvoiceItemsLogic::open(lines, 6001);
    lines.setWriteGuard(QStringLiteral("raiserror('busy',16,1)"));
    lines.moveTo(1);
    lines.edit();
    lines.setValue(QStringLiteral("mat_OName"), QStringLiteral("عنوان تازه"));
    EXPECT_THROW(InvoiceItemsLogic::save(lines), DbError);
    EXPECT_EQ(lines.state(), Dataset::State::Edit);
    EXPECT_EQ(lines.recNo(), 1);
    EXPECT_EQ(lines.value(QStringLiteral("mat_OName")).toString(), QStringLiteral("عنوان تازه"));
    const ExecResult r = conn->execute(QStringLiteral("select mat_OName from _Mats where mat_key=1"));
    EXPECT_NE(r.lastRows()->rows.first().value(0).toString(), QStringLiteral("عنوان تازه"));
}

}  // namespace
