/*
 * Tests the sales-at-a-glance logic and window over the demo data. The first two tests are pure:
 * solar month lengths, the period a month is compared over, and the SQL text built for a shop
 * filter. The fixture tests then open a connection to the demo database, to which the suite adds
 * sales in the month before today. They check that the dataset and chart match the commission
 * report and the month that is shown.
 */
#include "gridtest/WidgetFixture.h"
#include "PreviousMonthSales.h"

#include "appsvc/Session.h"
#include "commissions/CommissionLogic.h"
#include "core/Settings.h"
#include "core/SolarDate.h"
#include "grid/Combos.h"
#include "grid/DailyChart.h"
#include "grid/DataGrid.h"
#include "grid/DisplayFormat.h"
#include "reports/SalesGlanceForm.h"
#include "reports/SalesGlanceLogic.h"

#include <QComboBox>
#include <QDate>
#include <QSpinBox>
#include <QTemporaryDir>

namespace {

// The current Gregorian date is formatted as yyyy/MM/dd before conversion, so every expected date
// here is a solar string in that same form.
QString Today() { return GregorianToSolar(QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")), true); }

TEST(SalesGlanceMonths, LengthsPreviousMonthsAndTheDaysCompared) {
    // 1403 is a leap year (Esfand 30), 1404 is not.
    struct Length {
        SolarMonth month;
        int days;
    };
    for (const Length& c : {Length{{1405, 1}, 31}, Length{{1405, 6}, 31}, Length{{1405, 7}, 30}, Length{{1405, 11}, 30},
                            Length{{1403, 12}, 30}, Length{{1404, 12}, 29}})
        EXPECT_EQ(SolarMonthLength(c.month), c.days) << c.month.year << "/" << c.month.month;

    struct Case {
        SolarMonth month;
        QString today;
        SolarMonth previous;
        int cut, previousDays, previousCut;
    };
    // Each case gives cutDay, the last day of the chosen month that counts, and previousCut, that
    // day capped by the previous month's length. For example, Mehr 30 against a 31-day Shahrivar
    // gives cut 30 and previousCut 30, while Farvardin 31 against a 29-day Esfand gives
    // previousCut 29.
    const Case cases[] = {
        // Farvardin compares with Esfand of the year before; day 31 against its 29 days.
        {{1405, 1}, "1405/01/31", {1404, 12}, 31, 29, 29},
        // ... and against a leap Esfand of 30 days.
        {{1404, 1}, "1404/01/31", {1403, 12}, 31, 30, 30},
        {{1405, 9}, "1405/09/22", {1405, 8}, 22, 30, 22},
        // Day 31 of Shahrivar against a 31-day Mordad; Mehr's day 30 against Shahrivar's 31.
        {{1405, 6}, "1405/06/31", {1405, 5}, 31, 31, 31},
        {{1405, 7}, "1405/07/30", {1405, 6}, 30, 31, 30},
        // A past month counts whole; a month still to come counts nothing.
        {{1405, 8}, "1405/09/22", {1405, 7}, 30, 30, 30},
        {{1405, 10}, "1405/09/22", {1405, 9}, 0, 30, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.today.toStdString());
        const GlancePeriod p = GlancePeriodOf(c.month, c.today);
        EXPECT_EQ(p.previous, c.previous);
        EXPECT_EQ(p.cutDay, c.cut);
        EXPECT_EQ(p.previousDays, c.previousDays);
        EXPECT_EQ(p.previousCut, c.previousCut);
    }
    // For Farvardin 1405 seen on its day 31, P1 is the first day of the previous month and PE is
    // its last counted day, 29. CE is the cut day of the chosen month.
    const Params params = SalesGlanceLogic::params(GlancePeriodOf({1405, 1}, "1405/01/31"));
    EXPECT_EQ(params.value(QStringLiteral("P1")), QStringLiteral("1404/12/01"));
    EXPECT_EQ(params.value(QStringLiteral("PE")), QStringLiteral("1404/12/29"));
    EXPECT_EQ(params.value(QStringLiteral("CE")), QStringLiteral("1405/01/31"));
}

TEST(SalesGlanceSql, ShopsGoInOnlyAsWholeNumbers) {
    Session s;
    s.rightsForOwner().userDeptList = QStringLiteral("(2,3)");
    const SalesGlanceLogic logic(s);
    const GlancePeriod p = GlancePeriodOf({1405, 9}, "1405/09/22");
    // With no shops ticked, the session's department list is used as it stands. A ticked list
    // replaces it.
    EXPECT_TRUE(logic.buildSql(p, {}).contains(QStringLiteral("and dpt_num in (2,3)")));
    EXPECT_TRUE(logic.buildSql(p, {3}).contains(QStringLiteral("and dpt_num in (3)")));
    // A shop value that is not a whole number turns the filter into "and 1=0", so no rows match. A
    // malformed session list does the same.
    EXPECT_TRUE(logic.buildSql(p, {QStringLiteral("3) or (1=1")}).contains(QStringLiteral("and 1=0")));
    s.rightsForOwner().userDeptList = QStringLiteral("(2) or 1=1");
    EXPECT_TRUE(logic.buildSql(p, {}).contains(QStringLiteral("and 1=0")));
    // Dates travel as parameters.
    EXPECT_FALSE(logic.buildSql(p, {}).join(u'\n').contains(QStringLiteral("1405/")));
}

class SalesGlanceDemoTest : public gridtest::WidgetTest {
protected:
    static void SetUpTestSuite() {
        WidgetTest::SetUpTestSuite();
        // The directory is static so that it outlives SetUpTestSuite, and the settings variable
        // keeps pointing at an existing folder for the whole run.
        static QTemporaryDir settings;
        qputenv("VEZURED_SETTINGS_DIR", settings.path().toLocal8Bit());
        // This suite's copy of the demo gets sales in the month before.
        AddPreviousMonthSales(*connect(), Today());
    }
    // Each test gets a fresh session: both shops, every right flag set, logged on, and the
    // server's today set to the same solar date the demo sales were added around.
    void SetUp() override {
        session.rightsForOwner().userDeptList = QStringLiteral("(2,3)");
        session.rightsForOwner().flags.fill(true);
        session.userForOwner().loggedOn = true;
        session.constantsForOwner().serverToday = Today();
        conn = connect();
    }
    Session session;
    std::unique_ptr<Connection> conn;
};

TEST_F(SalesGlanceDemoTest, MonthTotalEqualsTheCommissionReportsNetSales) {
    const SalesGlanceLogic logic(session);
    const GlancePeriod p = logic.period(logic.defaultMonth());
    Dataset glance(conn.get());
    logic.open(glance, p, {});
    // One row per shop in the session's department list.
    ASSERT_EQ(glance.recordCount(), 2);
    double month = 0;
    for (int r = 0; r < glance.recordCount(); ++r) {
        month += glance.valueAt(r, glance.fieldIndex(QStringLiteral("this_month"))).toDouble();
        // Both shops sold in the month before.
        EXPECT_GT(glance.valueAt(r, glance.fieldIndex(QStringLiteral("prev_whole"))).toDouble(), 0);
        // The days add up to the month so far.
        double days = 0;
        for (int d = 1; d <= p.days; ++d)
            days += glance.valueAt(r, glance.fieldIndex(SalesGlanceLogic::dayAmountField(d))).toDouble();
        // The check is exact: the day columns and this_month must come from the same amounts for
        // the sums to agree.
        EXPECT_EQ(days, glance.valueAt(r, glance.fieldIndex(QStringLiteral("this_month"))).toDouble());
    }

    // All sales without returns is the filter whose sale_price total matches the glance's month.
    CommissionFilters f = CommissionReportLogic(session).defaults();
    f.sales = CommissionSales::All;
    f.returns = CommissionReturns::Without;
    Dataset report(conn.get());
    CommissionReportLogic::open(report, f);
    double sales = 0;
    for (int r = 0; r < report.recordCount(); ++r)
        sales += report.valueAt(r, report.fieldIndex(QStringLiteral("sale_price"))).toDouble();
    EXPECT_GT(sales, 0);
    EXPECT_EQ(month, sales);
}

TEST_F(SalesGlanceDemoTest, WindowDrawsAShopPerSeriesAndAnEmptyMonth) {
    Settings settings;
    TSalesGlanceForm form(*conn, session, settings);
    form.resize(1200, 700);
    form.show();
    EXPECT_EQ(form.month(), MonthOfDate(Today()));
    // The shop picker is shown only because the session holds more than one shop.
    EXPECT_TRUE(form.cbDept()->isVisible());  // two shops
    ASSERT_EQ(form.chart()->series().size(), 2);
    EXPECT_FALSE(form.chart()->isEmpty());
    EXPECT_EQ(form.mainGrid()->gridModel()->rowCount(), 2);
    EXPECT_EQ(form.chart()->dayCount(), SolarMonthLength(form.month()));
    // A bar's tool tip: date, shop, amount and number of proformas of the day.
    const Dataset& q = form.mainQ();
    // Only the first day with a nonzero amount for the first shop is checked; the loop then
    // breaks.
    for (int d = 1; d <= form.chart()->dayCount(); ++d) {
        const double amount = q.valueAt(0, q.fieldIndex(SalesGlanceLogic::dayAmountField(d))).toDouble();
        if (amount == 0) continue;
        const QString tip = form.chart()->toolTipText(0, d - 1);
        EXPECT_TRUE(tip.startsWith(SolarDay(form.month(), d))) << tip.toStdString();
        EXPECT_TRUE(tip.contains(form.chart()->series()[0].name));
        EXPECT_TRUE(tip.contains(FormatNumber(amount, QStringLiteral(",0."))));
        EXPECT_TRUE(
            tip.endsWith(QString::number(q.valueAt(0, q.fieldIndex(SalesGlanceLogic::dayCountField(d))).toLongLong())));
        break;
    }

    // A month still to come: an empty axis.
    const SolarMonth next = form.month().month == 12 ? SolarMonth{form.month().year + 1, 1}
                                                     : SolarMonth{form.month().year, form.month().month + 1};
    form.setMonth(next);
    form.refreshList();
    EXPECT_TRUE(form.chart()->isEmpty());

    // One shop ticked: one series.
    form.setMonth(MonthOfDate(Today()));
    // Ticking the first shop narrows the dataset and chart to that shop alone.
    form.cbDept()->setChecked(0, true);
    form.refreshList();
    EXPECT_EQ(form.chart()->series().size(), 1);
}

}  // namespace
