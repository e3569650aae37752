/*
 * Tests the record picker SearchAny and its window SearchAnyForm against the demo database,
 * reached through a gateway process that is started once per suite, and also tests the wait
 * message and single-text prompt dialogs. PickerTest creates the shared QApplication and the
 * gateway before any test runs, then opens a fresh Connection for each test. Its Dets helper
 * points a query at the detail accounts table, ordered by code, with an optional raw condition.
 * The tests compare the generated SQL lines, then run the query and check the rows, the marked
 * row, the accepted result and the chosen key and code.
 */
#include "dbtest/GatewayFixture.h"
#include "dialogs/GetSingleTextForm.h"
#include "dialogs/SearchAnyForm.h"
#include "dialogs/ShowMessageForm.h"

#include "db/Connection.h"

#include <gwtest/GatewayProcess.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Creates the application on the first call and returns that same object on every later call,
// since Qt widgets need a QApplication before any is built.
QApplication& App() {
    // Static because QApplication keeps a reference to argc and uses argv for its whole life.
    static int argc = 1;
    static char name[] = "vdialogs-test";
    static char* argv[] = {name, nullptr};
    // Never destroyed: tearing the application down after the tests' static objects crashes at exit.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// The detail accounts of the demo: three groups, the shops' bank accounts under 32, cheque owners under 211.
class PickerTest : public ::testing::Test {
protected:
    // App() runs before the gateway starts, so every widget built later has an application; the
    // one gateway process serves all tests of the suite.
    static void SetUpTestSuite() {
        App();
        gateway = new gwtest::GatewayProcess();
    }
    static void TearDownTestSuite() {
        delete gateway;
        gateway = nullptr;
    }
    // Each test opens its own connection against the shared gateway.
    void SetUp() override { dbtest::openDemoConnection(conn, *gateway); }
    // SetInformation must come before start(); the filter is pasted verbatim after the typed
    // conditions, as the expected SQL below shows.
    static void Dets(SearchAny& q, const QString& filter = QString()) {
        q.SetInformation(QStringLiteral("فرم جستجوی تفصیلی"), QStringLiteral("dbo._dets"), QStringLiteral("det_key"),
                         QStringLiteral("det_code"), QStringLiteral("det_name"), QStringLiteral("det_code"), filter);
        q.start();
    }
    // Codes in the order the query returned them.
    static QStringList Codes(const SearchAny& q) {
        QStringList codes;
        for (const SearchAny::Row& r : q.rows()) codes << r.code;
        return codes;
    }

    Connection conn;
    static inline gwtest::GatewayProcess* gateway = nullptr;
};

TEST_F(PickerTest, TypedTextGoesInAsLiteralsAndTheFilterCanBeDropped) {
    SearchAny q;
    Dets(q, QStringLiteral("and det_code like '32%'"));
    // The code "3'2" becomes a prefix match '3''2%' with its quote doubled, while the name is
    // matched anywhere ('%…%'), its letters folded to the stored forms and its quote doubled; the
    // caller's filter comes last.
    EXPECT_EQ(q.buildSql(QStringLiteral("3'2"), QStringLiteral("کی'"), false),
              (QStringList{
                  QStringLiteral("select top(300) det_key as keys, det_code as code, det_name as name from dbo._dets"),
                  QStringLiteral("where 1=1"), QStringLiteral("and det_code like '3''2%'"),
                  QStringLiteral("and det_name like '%كي''%'"), QStringLiteral("and det_code like '32%'"),
                  QStringLiteral("order by det_code")}));
    // With empty texts no condition lines are added, and passing true drops the filter line.
    EXPECT_EQ(q.buildSql(QString(), QString(), true),
              (QStringList{
                  QStringLiteral("select top(300) det_key as keys, det_code as code, det_name as name from dbo._dets"),
                  QStringLiteral("where 1=1"), QStringLiteral("order by det_code")}));

    // With the filter, every code starts with 32; dropping it must give more rows.
    q.run(conn, QString(), QString(), false);
    ASSERT_FALSE(q.rows().isEmpty());
    for (const QString& c : Codes(q)) EXPECT_TRUE(c.startsWith(QStringLiteral("32"))) << c.toStdString();
    const qsizetype filtered = q.rows().size();
    q.run(conn, QString(), QString(), true);
    EXPECT_GT(q.rows().size(), filtered);

    // Persian keheh typed, Arabic kaf stored; a quote stays inside the literal and simply matches nothing.
    q.run(conn, QString(), QStringLiteral("کارتخوان"), true);
    EXPECT_EQ(q.rows().size(), 2);
    // The injected text stays inside a literal, so the row count falls to zero instead of rising.
    q.run(conn, QStringLiteral("32"), QStringLiteral("x' or '1'='1"), true);
    EXPECT_TRUE(q.rows().isEmpty());
}

// The table joined with itself three times gives far more than 300 rows; the key a*10000+b*100+c
// is 1*10000+1*100+1 = 10101 for the first row when the lowest det_key is 1.
TEST_F(PickerTest, AtMostThreeHundredRowsInTheCurrentOrder) {
    SearchAny q;
    q.SetInformation(QStringLiteral("t"), QStringLiteral("dbo._dets a, dbo._dets b, dbo._dets c"),
                     QStringLiteral("a.det_key*10000+b.det_key*100+c.det_key"), QStringLiteral("a.det_code"),
                     QStringLiteral("b.det_name"), QStringLiteral("keys"), QString());
    q.start();
    q.run(conn, QString(), QString(), false);
    ASSERT_EQ(q.rows().size(), SearchAny::RowLimit);
    EXPECT_EQ(q.rows().first().keys.toLongLong(), 10101);
    const QString lowestCode = q.rows().first().code;
    // sortBy writes OrderStr; the next run uses it, so the codes come back in non-increasing order
    // and the top one is higher than the first code of the key-ordered run.
    q.sortBy(QStringLiteral("code"), true);
    EXPECT_EQ(q.OrderStr, QStringLiteral("ORDER BY code DESC"));
    q.run(conn, QString(), QString(), false);
    ASSERT_EQ(q.rows().size(), SearchAny::RowLimit);
    for (int i = 1; i < q.rows().size(); ++i) ASSERT_GE(q.rows()[i - 1].code, q.rows()[i].code);
    EXPECT_GT(q.rows().first().code, lowestCode);
}

TEST_F(PickerTest, WindowMarksTheGivenKeyAndReturnsTheChosenRow) {
    SearchAnyForm form(conn);
    Dets(form.query());
    form.SetInformation(QStringLiteral("فرم جستجوی تفصیلی"), QStringLiteral("dbo._dets"), QStringLiteral("det_key"),
                        QStringLiteral("det_code"), QStringLiteral("det_name"), QStringLiteral("det_code"),
                        QStringLiteral("and det_code like '32%'"));
    // Set before show, so show makes the row with key 7 current and paints its text in
    // MarkedRowColour; a different row (row 1 when the marked row is 0) must keep another colour.
    form.query().csKey = 7;
    form.show();
    const int marked = form.query().markedRow();
    ASSERT_GE(marked, 0);
    EXPECT_EQ(form.MainGrid->currentRow(), marked);
    EXPECT_EQ(form.MainGrid->item(marked, 1)->foreground().color(), SearchAnyForm::MarkedRowColour);
    EXPECT_NE(form.MainGrid->item(marked == 0 ? 1 : 0, 1)->foreground().color(), SearchAnyForm::MarkedRowColour);
    EXPECT_EQ(form.footer->text(), QString::number(form.MainGrid->rowCount()));

    // Return on row 0 accepts the dialog and copies that row's code and key into csCode and csKey.
    form.MainGrid->setFocus();
    form.MainGrid->setCurrentCell(0, 0);
    QTest::keyClick(form.MainGrid, Qt::Key_Return);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.query().csCode, form.query().rows().first().code);
    EXPECT_EQ(form.query().csKey, form.query().rows().first().keys.toLongLong());

    // An empty list: choosing does nothing and the window stays.
    SearchAnyForm empty(conn);
    empty.SetInformation(QStringLiteral("t"), QStringLiteral("dbo._dets"), QStringLiteral("det_key"),
                         QStringLiteral("det_code"), QStringLiteral("det_name"), QStringLiteral("det_code"),
                         QStringLiteral("and 1=0"));
    empty.show();
    EXPECT_EQ(empty.MainGrid->rowCount(), 0);
    QTest::keyClick(empty.MainGrid, Qt::Key_Return);
    EXPECT_TRUE(empty.isVisible());
    EXPECT_EQ(empty.query().csKey, -1);
    // The code box and Enter run the search again; "همه موارد" drops the caller's filter.
    empty.cbSearch->setChecked(true);
    // Typing "32" and pressing Return reruns the search with the code prefix, and rows appear once
    // the filter is dropped.
    QTest::keyClicks(empty.eCode, QStringLiteral("32"));
    QTest::keyClick(empty.eCode, Qt::Key_Return);
    EXPECT_GT(empty.MainGrid->rowCount(), 0);
}

TEST(DialogTextTest, WaitWindowAndTextPrompt) {
    App();
    // An empty argument gives the default loading line; any text is followed by "\n\r\n\r" and the
    // fixed second line.
    EXPECT_EQ(WaitMessageText(QString()), QStringLiteral("سامانه در حال بارگذاری است\n\r\n\rلطفا شکیبا باشید"));
    EXPECT_EQ(WaitMessageText(QStringLiteral("در حال خواندن")),
              QStringLiteral("در حال خواندن\n\r\n\rلطفا شکیبا باشید"));
    ShowMessageForm wait;
    wait.csMesage = QStringLiteral("پیام");
    // showWait shows csMesage through WaitMessageText and then clears it.
    wait.showWait();
    EXPECT_EQ(wait.lMessage->text(), WaitMessageText(QStringLiteral("پیام")));
    EXPECT_TRUE(wait.csMesage.isEmpty());
    wait.hide();

    GetSingleTextForm prompt;
    prompt.csCaptionStr = QStringLiteral("شماره رهگیری");
    prompt.csText = QStringLiteral("12");
    prompt.show();
    EXPECT_EQ(prompt.windowTitle(), QStringLiteral("شماره رهگیری"));
    EXPECT_EQ(prompt.eText->text(), QStringLiteral("12"));
    prompt.eText->setText(QStringLiteral("345"));
    // RzBitBtn2 closes without copying the edit, so csText keeps "12"; RzBitBtn1 accepts and
    // copies "345".
    prompt.RzBitBtn2->click();
    EXPECT_EQ(prompt.csText, QStringLiteral("12"));
    prompt.show();
    prompt.eText->setText(QStringLiteral("345"));
    prompt.RzBitBtn1->click();
    EXPECT_EQ(prompt.result(), QDialog::Accepted);
    EXPECT_EQ(prompt.csText, QStringLiteral("345"));
}

}  // namespace
