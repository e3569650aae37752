/*
 * Tests the commission logic in three layers. The first builds SQL and parameters and checks steps
 * without a server. The second runs the report and the step table against a demo database through
 * a connection from the widget fixture. The third drives both windows with QTest. The fixture
 * fills a Session with shops 2 and 3, every right flag, today's solar date and a tolerance before
 * it connects. Demo expectations rest on the step rates seeded for shops 2, 3 and 8001, and on a
 * sales return for shop 2. One test deletes steps only on its own copy of the demo, opened through
 * a separate gateway process.
 */
#include "gridtest/WidgetFixture.h"

#include "appsvc/Session.h"
#include "commissions/CommissionForms.h"
#include "commissions/CommissionLogic.h"
#include "core/SolarDate.h"
#include "grid/Combos.h"
#include "grid/DataGrid.h"
#include "grid/NumericEdit.h"
#include "grid/SolarDateEdit.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QPushButton>
#include <QTest>

namespace {

// Client-side today in solar form. FillSession stores it as serverToday, so the window's from-date
// can be checked against it.
QString Today() { return GregorianToSolar(QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")), true); }

void FillSession(Session& s) {
    // The shop list "(2,3)" is the rights list the step dialog's shops come from. The dialog test
    // expects shop 2 first.
    s.rightsForOwner().userDeptList = QStringLiteral("(2,3)");
    s.rightsForOwner().flags.fill(true);
    s.userForOwner().loggedOn = true;
    s.constantsForOwner().serverToday = Today();
    s.constantsForOwner().maxRemAmount = 100000;
}

// --- the query, without a server ------------------------------------------------------------------------------

TEST(CommissionSql, LinesThreeAndEightFollowTheChoicesAndTheToleranceIsANumberParameter) {
    struct Case {
        CommissionSales sales;
        CommissionReturns returns;
        QString line3Net;  // the net expression of line 3
        QString line8;
    };
    const QString settled = QStringLiteral("and (flags = '3' or isNull(net_Price,0)-isNull(cust_pay,0)<0)");
    const QString byRemainder = QStringLiteral(
        "and (isNull(net_Price,0)-isNull(cust_pay,0) between -:M and :M or isNull(net_Price,0)-isNull(cust_pay,0)<0)");
    // All six combinations of the sales and returns choices.
    const Case cases[] = {
        {CommissionSales::All, CommissionReturns::Without, "sum(sale_price) net_Price", ""},
        {CommissionSales::All, CommissionReturns::With, "sum(sale_price-back_price) net_Price", ""},
        {CommissionSales::Settled, CommissionReturns::Without, "sum(sale_price) net_Price", settled},
        {CommissionSales::Settled, CommissionReturns::With, "sum(sale_price-back_price) net_Price", settled},
        {CommissionSales::ByMinRemainder, CommissionReturns::Without, "sum(sale_price) net_Price", byRemainder},
        {CommissionSales::ByMinRemainder, CommissionReturns::With, "sum(sale_price-back_price) net_Price", byRemainder},
    };
    for (const Case& c : cases) {
        CommissionFilters f;
        f.fromDate = QStringLiteral("1405/09/01");
        f.toDate = QStringLiteral("1405/09/22");
        f.sales = c.sales;
        f.returns = c.returns;
        f.maxRemAmount = 1500000;
        const QStringList sql = CommissionReportLogic::buildSql(f);
        // Labels a failure with the two enum values, packed as sales times 10 plus returns.
        SCOPED_TRACE(int(c.sales) * 10 + int(c.returns));
        // A count of 23 shows that only slots 3 and 8 changed and no lines were added or dropped.
        ASSERT_EQ(sql.size(), 23);
        EXPECT_TRUE(sql[3].endsWith(c.line3Net + QStringLiteral(" from sh_sale.dbo.sh_users, (")));
        EXPECT_EQ(sql[8], c.line8);
        EXPECT_EQ(sql[22], QStringLiteral("order by 1"));
        // Dates and the tolerance travel as parameters; the text holds neither.
        EXPECT_FALSE(sql.join(u'\n').contains(QStringLiteral("1405/")));
        EXPECT_FALSE(sql.join(u'\n').contains(QStringLiteral("1500000")));
        const Params p = CommissionReportLogic::params(f);
        EXPECT_EQ(p.value(QStringLiteral("D1")), f.fromDate);
        EXPECT_EQ(p.value(QStringLiteral("D3")), f.fromDate);
        EXPECT_EQ(p.value(QStringLiteral("D2")), f.toDate);
        EXPECT_EQ(p.value(QStringLiteral("D4")), f.toDate);
        // M exists only for ByMinRemainder, matching the only text that contains :M.
        EXPECT_EQ(p.contains(QStringLiteral("M")), c.sales == CommissionSales::ByMinRemainder);
    }
}

TEST(CommissionSql, DefaultsComeFromTheServersDayAndTolerance) {
    Session s;
    s.constantsForOwner().serverToday = QStringLiteral("1405/09/22");
    s.constantsForOwner().maxRemAmount = 250000;
    const CommissionFilters d = CommissionReportLogic(s).defaults();
    // "1405/09/22" keeps its first 8 characters and gets "01" appended.
    EXPECT_EQ(d.fromDate, QStringLiteral("1405/09/01"));
    EXPECT_EQ(d.toDate, QStringLiteral("1405/09/22"));
    EXPECT_EQ(d.sales, CommissionSales::ByMinRemainder);
    EXPECT_EQ(d.returns, CommissionReturns::Without);
    EXPECT_EQ(d.maxRemAmount, 250000);
}

TEST(CommissionSteps, ChecksBeforeAStepIsWritten) {
    const QString range = QStringLiteral("درصد پورسانت باید بین 0 و 100 باشد.");
    const QString negative = QStringLiteral("مبلغ فروش نمی تواند منفی باشد.");
    const QString twice = QStringLiteral("برای این مبلغ فروش قبلا پله ای ثبت شده است.");
    struct Case {
        QVariant percent;
        QVariant amount;
        QList<double> others;
        std::optional<QString> message;
    };
    // The fourth case passes only because NumberOf turns Persian digits Latin and reads U+066B as
    // the decimal point. Percents "abc" and null both give the range message, because the percent
    // is checked before the amount. The last case is a duplicate because commas are removed before
    // the exact comparison.
    const Case cases[] = {
        {0, 0, {}, std::nullopt},
        {100, 500000000.0, {0}, std::nullopt},
        {QStringLiteral("2.5"), QStringLiteral("1,000,000"), {0, 500000}, std::nullopt},
        {QStringLiteral("۲٫۵"), QStringLiteral("۱۰۰۰"), {}, std::nullopt},  // Persian digits and separator
        {-0.01, 0, {}, range},
        {100.5, 0, {}, range},
        {QStringLiteral("abc"), 0, {}, range},
        {QVariant(), 0, {}, range},
        {1, -1, {}, negative},
        {1, 500000000.0, {0, 500000000.0}, twice},
        {1, QStringLiteral("500,000,000"), {500000000.0}, twice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent.toString().toStdString() + " / " + c.amount.toString().toStdString());
        EXPECT_EQ(CommissionItemsLogic::checkStep(c.percent, c.amount, c.others), c.message);
    }
}

TEST(CommissionSteps, CommandsFollowTheDatasetsState) {
    // A default-constructed dataset is not open, so only Exit is enabled.
    Dataset closed;
    using C = CommissionItemsLogic::Command;
    EXPECT_FALSE(CommissionItemsLogic::isEnabled(C::New, closed));
    EXPECT_FALSE(CommissionItemsLogic::isEnabled(C::Save, closed));
    EXPECT_FALSE(CommissionItemsLogic::isEnabled(C::Delete, closed));
    EXPECT_TRUE(CommissionItemsLogic::isEnabled(C::Exit, closed));
}

// --- against the demo database --------------------------------------------------------------------------------

class CommissionDemoTest : public gridtest::WidgetTest {
protected:
    void SetUp() override {
        // The session must be filled before connect, because defaults() and the windows read its
        // constants.
        FillSession(session);
        conn = connect();
    }

    // found stays false and the figures stay 0 when the report has no row for the shop.
    struct Figures {
        double sale = 0, back = 0, net = 0, rate = 0, amount = 0;
        bool found = false;
    };
    // The report's figures of one shop.
    Figures run(CommissionFilters f, qint64 shop) {
        Dataset q(conn.get());
        CommissionReportLogic::open(q, f);
        Figures out;
        if (q.locate(QStringLiteral("dpt_num"), shop)) {
            out.found = true;
            out.sale = q.value(QStringLiteral("sale_price")).toDouble();
            out.back = q.value(QStringLiteral("back_price")).toDouble();
            out.net = q.value(QStringLiteral("net_Price")).toDouble();
            out.rate = q.value(QStringLiteral("Commission")).toDouble();
            out.amount = q.value(QStringLiteral("CommissionAmount")).toDouble();
        }
        return out;
    }
    // Takes the current month's dates from defaults and overrides the two choices. m defaults to
    // 0, which only ByMinRemainder uses.
    CommissionFilters month(CommissionSales sales, CommissionReturns returns = CommissionReturns::Without,
                            qint64 m = 0) {
        CommissionFilters f = CommissionReportLogic(session).defaults();
        f.sales = sales;
        f.returns = returns;
        f.maxRemAmount = m;
        return f;
    }
    // An independent sum over the proforma view with the same date range and flags 0, 2 and 3,
    // used to check the report's sale_price. An empty result reads as 0.0 through value(0).
    double directSales(const CommissionFilters& f, qint64 shop) {
        const ResultSet rs =
            conn->execute(
                    QStringLiteral("select sum(net_Price) s from sh_sale.dbo.sh_vwProformas0 where dpt_num = :d"
                                   " and sdate between :a and :b and flags in ('0','2','3')"),
                    {{QStringLiteral("d"), shop}, {QStringLiteral("a"), f.fromDate}, {QStringLiteral("b"), f.toDate}})
                .takeLastRows();
        return rs.rows.value(0).value(0).toDouble();
    }

    Session session;
    std::unique_ptr<Connection> conn;
};

TEST_F(CommissionDemoTest, AllSalesOfTheMonthGiveTheStepsRateAndAmount) {
    const CommissionFilters f = month(CommissionSales::All);
    for (qint64 shop : {2, 3}) {
        SCOPED_TRACE(shop);
        const Figures all = run(f, shop);
        ASSERT_TRUE(all.found);
        EXPECT_EQ(all.sale, directSales(f, shop));
        EXPECT_EQ(all.net, all.sale);  // without returns
        // Vanak: 1 % from 0, 2 % from 500,000,000, 3 % from 2,000,000,000; Tajrish 1.5 % and 2.5 % from 1e9.
        const double rate = shop == 2 ? (all.net >= 2e9 ? 3 : all.net >= 5e8 ? 2 : 1) : (all.net >= 1e9 ? 2.5 : 1.5);
        EXPECT_DOUBLE_EQ(all.rate, rate);
        EXPECT_DOUBLE_EQ(all.amount, std::round(all.net * rate / 100));
    }
}

TEST_F(CommissionDemoTest, ReturnsLowerTheNetOnlyWhenChosen) {
    const Figures without = run(month(CommissionSales::All, CommissionReturns::Without), 2);
    const Figures with = run(month(CommissionSales::All, CommissionReturns::With), 2);
    ASSERT_TRUE(without.found && with.found);
    EXPECT_GT(with.back, 0);  // the demo's sales return R1 of Vanak
    // back_price is summed under both choices. Only With subtracts it from net.
    EXPECT_EQ(without.back, with.back);
    EXPECT_EQ(without.net, without.sale);
    EXPECT_EQ(with.net, with.sale - with.back);
}

TEST_F(CommissionDemoTest, TheToleranceRunsAsANumberOnTheGateway) {
    const Figures all = run(month(CommissionSales::All), 2);
    const Figures none = run(month(CommissionSales::ByMinRemainder, CommissionReturns::Without, 0), 2);
    // A tolerance of 1e10 lies above every remainder in the demo, so it must count the same sales
    // as All.
    const Figures wide = run(month(CommissionSales::ByMinRemainder, CommissionReturns::Without, 10000000000LL), 2);
    const Figures settled = run(month(CommissionSales::Settled), 2);
    ASSERT_TRUE(all.found && wide.found);
    // A tolerance above every remainder counts every sale; 0 only what is paid in full or overpaid.
    EXPECT_EQ(wide.sale, all.sale);
    // none.found is not asserted. A missing row reads as 0, which still satisfies the check when
    // shop 2 has sales.
    EXPECT_LT(none.sale, all.sale);
    EXPECT_LE(settled.sale, all.sale);
}

TEST_F(CommissionDemoTest, OnlyShopsWithStepsAndSalesAreListed) {
    Dataset q(conn.get());
    CommissionReportLogic::open(q, month(CommissionSales::All));
    QList<qint64> shops;
    for (int r = 0; r < q.recordCount(); ++r)
        shops << q.valueAt(r, q.fieldIndex(QStringLiteral("dpt_num"))).toLongLong();
    // A shop needs both a step row and sales to be listed. The outer join to sh_users and the
    // final dptkey filter remove the others.
    EXPECT_EQ(shops, (QList<qint64>{2, 3}));  // shop 8001 has steps but no sales

    // A shop without steps drops out (on this test's own copy of the demo).
    auto gw = std::make_unique<gwtest::GatewayProcess>();
    Connection own;
    dbtest::openDemoConnection(own, *gw);
    own.execute(QStringLiteral("delete from sh_Sale.dbo.sh_Commission where dptkey = 3"));
    Dataset q2(&own);
    CommissionReportLogic::open(q2, month(CommissionSales::All));
    ASSERT_EQ(q2.recordCount(), 1);
    EXPECT_EQ(q2.value(QStringLiteral("dpt_num")).toLongLong(), 2);
}

TEST_F(CommissionDemoTest, StepsAreWrittenByTheirKeyAndABadStepStaysInEdit) {
    Dataset steps(conn.get());
    CommissionItemsLogic::configure(steps);
    CommissionItemsLogic::open(steps, 8001);
    // Shop 8001 starts with two steps, {1 %, 0} and {2 %, 800,000,000}, as the final read-back
    // implies.
    ASSERT_EQ(steps.recordCount(), 2);

    // A new step starts at 0 % and 0 rials: the amount 0 is taken by the first step.
    CommissionItemsLogic::newStep(steps, 8001);
    // The new row's amount 0 matches the first step, so checkRow refuses it before any write, and
    // the row stays in Insert.
    EXPECT_EQ(CommissionItemsLogic::save(steps), QStringLiteral("برای این مبلغ فروش قبلا پله ای ثبت شده است."));
    EXPECT_EQ(steps.state(), Dataset::State::Insert);
    // A percent the shop already has fails on the key: the row and what was typed stay.
    steps.setValue(QStringLiteral("sale_amount"), QStringLiteral("1,200,000,000"));
    CommissionItemsLogic::takeTypedNumber(steps, QStringLiteral("sale_amount"));
    EXPECT_EQ(steps.value(QStringLiteral("sale_amount")), QVariant(1200000000.0));
    // 2 % is already a key of shop 8001, so post throws and save returns saveErrorText while the
    // row stays inserted.
    steps.setValue(QStringLiteral("sale_Commission"), 2);
    EXPECT_EQ(CommissionItemsLogic::save(steps), CommissionItemsLogic::saveErrorText());
    EXPECT_EQ(steps.state(), Dataset::State::Insert);
    // Text "3.5" passes checkStep and is turned into 3.5 inside save before the post.
    steps.setValue(QStringLiteral("sale_Commission"), QStringLiteral("3.5"));
    EXPECT_EQ(CommissionItemsLogic::save(steps), std::nullopt);

    // An edited percent is written by its old key.
    ASSERT_TRUE(steps.locate(QStringLiteral("sale_Commission"), 2));
    steps.edit();
    // The key is dptkey with sale_Commission, so the write finds its row by the old 2 % and
    // changes it to 2.25 %.
    steps.setValue(QStringLiteral("sale_Commission"), 2.25);
    EXPECT_EQ(CommissionItemsLogic::save(steps), std::nullopt);
    // A refused row is refused by the gateway too, whatever posts it.
    ASSERT_TRUE(steps.locate(QStringLiteral("sale_Commission"), 3.5));
    steps.edit();
    // 150 % is out of range. guardRow installs the raiserror, so a direct post, which bypasses
    // save, still fails.
    steps.setValue(QStringLiteral("sale_Commission"), 150);
    CommissionItemsLogic::guardRow(steps);
    EXPECT_THROW(steps.post(), DbError);
    steps.cancel();
    // After cancel the dataset is in Browse, so checkRow passes and the guard is cleared for later
    // writes.
    CommissionItemsLogic::guardRow(steps);

    CommissionItemsLogic::open(steps, 8001);
    QList<QPair<double, double>> stored;
    for (int r = 0; r < steps.recordCount(); ++r)
        stored.append({steps.valueAt(r, steps.fieldIndex(QStringLiteral("sale_Commission"))).toDouble(),
                       steps.valueAt(r, steps.fieldIndex(QStringLiteral("sale_amount"))).toDouble()});
    EXPECT_EQ(stored, (QList<QPair<double, double>>{{1, 0}, {2.25, 800000000}, {3.5, 1200000000}}));

    // Deleting the 3.5 % step leaves two rows again, the same count this test starts from.
    ASSERT_TRUE(steps.locate(QStringLiteral("sale_Commission"), 3.5));
    CommissionItemsLogic::deleteStep(steps);
    CommissionItemsLogic::open(steps, 8001);
    EXPECT_EQ(steps.recordCount(), 2);
}

// --- windows ------------------------------------------------------------------------------------------------

TEST_F(CommissionDemoTest, ReportWindowShowsTheToleranceOnlyForItsChoiceAndReadsItsValue) {
    TCommissionReportForm form(*conn, session);
    form.resize(1200, 500);
    form.show();
    // The sales combo starts at index 2 with the tolerance edit shown, which fits the default
    // ByMinRemainder choice.
    EXPECT_EQ(form.cbCommision()->currentIndex(), 2);
    EXPECT_TRUE(form.eMaxRemAmount()->isVisible());
    EXPECT_EQ(form.bDate()->text(), Today().left(8) + QStringLiteral("01"));
    EXPECT_FALSE(form.mainQ().isOpen());  // nothing read until asked
    form.cbCommision()->setCurrentIndex(0);
    EXPECT_FALSE(form.eMaxRemAmount()->isVisible());
    form.cbCommision()->setCurrentIndex(2);
    EXPECT_TRUE(form.eMaxRemAmount()->isVisible());

    // Thousands separators typed: the value, not the text, becomes M.
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.eMaxRemAmount()->setFocus();
    form.eMaxRemAmount()->selectAll();
    // The edit receives the text "1,500". The checks below require the parsed 1500, not the typed
    // text, to reach filters and M.
    QTest::keyClicks(form.eMaxRemAmount(), QStringLiteral("1,500"));
    // The list command by its key, with the edit still focused.
    QTest::keyClick(form.eMaxRemAmount(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(form.filters().maxRemAmount, 1500);
    EXPECT_EQ(form.mainQ().params().value(QStringLiteral("M")).toLongLong(), 1500);
    ASSERT_TRUE(form.mainQ().isOpen());
    EXPECT_EQ(form.mainGrid()->gridModel()->rowCount(), form.mainQ().recordCount());
    // "N3" is expected to be enabled once the report dataset is open.
    EXPECT_TRUE(form.command(QStringLiteral("N3"))->isEnabled());
}

TEST_F(CommissionDemoTest, StepsWindowDisablesTheShopWhileEditingAndKeepsARefusedRow) {
    TEnterCommissionItemsForm dialog(*conn, session);
    dialog.show();
    ASSERT_GT(dialog.cbDept()->itemCount(), 0);
    // The dialog opens with the first shop chosen and its steps already read.
    EXPECT_EQ(dialog.cbDept()->value().toLongLong(), 2);  // the first shop
    EXPECT_TRUE(dialog.mainQ().isOpen());
    using C = CommissionItemsLogic::Command;
    EXPECT_TRUE(dialog.command(C::New)->isEnabled());
    EXPECT_FALSE(dialog.command(C::Save)->isEnabled());
    dialog.command(C::New)->trigger();
    EXPECT_EQ(dialog.mainQ().state(), Dataset::State::Insert);
    // The shop combo is disabled while a row is inserted, so the shop cannot change under an
    // unsaved step. Save and Delete follow isEnabled.
    EXPECT_FALSE(dialog.cbDept()->isEnabled());
    EXPECT_TRUE(dialog.command(C::Save)->isEnabled());
    EXPECT_FALSE(dialog.command(C::Delete)->isEnabled());
    // Cancel returns the dataset to Browse and re-enables the shop combo.
    dialog.command(C::Cancel)->trigger();
    EXPECT_EQ(dialog.mainQ().state(), Dataset::State::Browse);
    EXPECT_TRUE(dialog.cbDept()->isEnabled());
}

}  // namespace
