/*
 * Tests ProformaListLogic, which turns the proforma list's filters into SQL and decides which
 * commands are enabled for the current row and visible under the session's rights. The suite loads
 * the base demo proformas into SQLite once. Each test refills the demo session, starts from the
 * all() filters and opens the list through keys(), which returns the proforma keys in list order.
 * Command checks place the cursor with at() and read the row with ProformaRow::current. Some tests
 * build a ProformaRow by hand instead, to probe the thresholds without data.
 */
#include "DemoSession.h"
#include "gridtest/WidgetFixture.h"

#include "proformas/ProformaListLogic.h"

#include <set>

namespace {

class ProformaLogicTest : public gridtest::WidgetTest {
protected:
    static void SetUpTestSuite() {
        WidgetTest::SetUpTestSuite();
        // Loaded once for the whole suite; a test that adds rows must remove them again.
        sqlite(kOnlyBaseDemoProformas);
    }
    void SetUp() override { FillDemoSession(session); }

    // Every proforma of the demo, whatever its date.
    ProformaFilters all() const {
        ProformaFilters f;
        f.fromDate = QStringLiteral("1300/01/01");
        f.toDate = QStringLiteral("1499/12/29");
        // A row limit of 0 leaves TOP out of the statement, so the whole demo comes back.
        f.rowLimit = 0;
        return f;
    }

    // Opens the list and returns its keys in order; fails the test when the open fails.
    QList<qint64> keys(const ProformaFilters& f, const QString& order = QStringLiteral("order by pr_Key")) {
        // A failed open prints the built statement, one line per SQL part; the function then
        // returns whatever keys the list can still give.
        EXPECT_TRUE(logic.refresh(list, f, order)) << logic.buildSql(f, order).join(u'\n').toStdString();
        QList<qint64> out;
        if (!list.isOpen()) return out;
        for (int r = 0; r < list.recordCount(); ++r) {
            list.moveTo(r);
            out.append(list.field(QStringLiteral("pr_Key")).asInt());
        }
        return out;
    }

    // Moves the list cursor onto the proforma with that key, so ProformaRow::current reads that
    // row.
    bool at(qint64 key) { return list.locate(QStringLiteral("pr_Key"), key); }

    std::unique_ptr<Connection> conn = connect();
    Session session;
    ProformaListLogic logic{session};
    Dataset list{conn.get()};
};

TEST_F(ProformaLogicTest, CancelledProformasShowOnlyWhenAskedForUnderAllStates) {
    struct Case {
        int state;
        bool reject;
        QList<qint64> keys;
    };
    // State 5 lists every state; proforma 4, the cancelled one, is added only when cancelled
    // proformas are asked for.
    const Case cases[] = {
        {5, false, {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12}},
        {5, true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {4, false, {4}},
        {3, true, {3}},  // another state: cbReject changes nothing
        {3, false, {3}},
        {0, false, {5}},
    };
    for (const Case& c : cases) {
        ProformaFilters f = all();
        f.state = c.state;
        f.showCancelled = c.reject;
        EXPECT_EQ(keys(f), c.keys) << c.state << " " << c.reject;
    }
}

TEST_F(ProformaLogicTest, NumbersCodesAndNamesFilterAndNeverReachTheSqlUnchecked) {
    ProformaFilters f = all();
    f.numbers = QStringLiteral("9,3");
    // The numbers come back in key order, whatever order they were typed in.
    EXPECT_EQ(keys(f), (QList<qint64>{3, 9}));
    f.numbers = QStringLiteral("3, 9");  // blanks between the numbers are fine
    EXPECT_EQ(keys(f), (QList<qint64>{3, 9}));
    f.numbers = QStringLiteral("13,15");  // none of that number: an empty list, not an error
    EXPECT_TRUE(keys(f).isEmpty());
    // A filter that matches nothing still opens the list; only the row set is empty.
    EXPECT_TRUE(list.isOpen());

    f = all();
    f.code = QStringLiteral("20001");
    EXPECT_EQ(keys(f), (QList<qint64>{1, 2, 8}));
    f = all();
    // The stored text uses Arabic yeh while the typed text uses Persian yeh, and the filter still
    // matches.
    f.title = QStringLiteral("رضایی");  // Persian yeh typed, Arabic yeh stored
    EXPECT_EQ(keys(f), (QList<qint64>{1, 2, 8}));
    f.title = QStringLiteral("/احمدي رضايي");
    EXPECT_EQ(keys(f), (QList<qint64>{1, 2, 3, 8, 9, 11}));

    // Entries that would change the statement give the empty list; nothing they hold reaches the server.
    const char* numbers[] = {"1) or (1=1", "1;delete from _Proformas", "1,,2", "2-1", "0x1"};
    for (const char* n : numbers) {
        f = all();
        f.numbers = QString::fromUtf8(n);
        const QStringList sql = logic.buildSql(f, logic.defaultOrder());
        // Each of these entries makes the statement end its conditions with "and 1=0", and none of
        // the entered text appears in it.
        EXPECT_TRUE(sql.contains(QStringLiteral("and 1=0"))) << n;
        EXPECT_FALSE(sql.join(u'\n').contains(QString::fromUtf8(n))) << n;
        EXPECT_TRUE(keys(f).isEmpty()) << n;
    }
    for (const char* text : {"20001' or '1'='1", "x'; delete from _Proformas; --"}) {
        f = all();
        f.code = QString::fromUtf8(text);
        EXPECT_TRUE(keys(f).isEmpty()) << text;
        f = all();
        f.title = QString::fromUtf8(text);
        EXPECT_TRUE(keys(f).isEmpty()) << text;
    }
    // All 12 proformas are still there after every entry above.
    EXPECT_EQ(rawRows("select count(*) n from _Proformas")[0][0], 12);
}

TEST_F(ProformaLogicTest, ShopsComeFromTheTickedListOrTheUsersShops) {
    ProformaFilters f = all();
    f.shops = {3};
    // A ticked shop list picks that shop's proformas directly.
    EXPECT_EQ(keys(f), (QList<qint64>{6, 7, 10}));
    f.shops = {QStringLiteral("3) or (1=1")};
    EXPECT_TRUE(keys(f).isEmpty());

    f = all();
    session.rightsForOwner().userDeptList = QStringLiteral("(2)");
    // With no shop ticked, the user's shop list is used instead.
    EXPECT_EQ(keys(f), (QList<qint64>{1, 2, 3, 5, 8, 9, 11, 12}));
    session.rightsForOwner().userDeptList = QString();  // no logon yet: nothing, rather than everything
    // An empty user shop list gives no rows instead of dropping the shop condition.
    EXPECT_TRUE(keys(f).isEmpty());
    EXPECT_TRUE(logic.shopListSql().contains(QStringLiteral("1=0")));
}

TEST_F(ProformaLogicTest, RemainingAmountFilterHasFourCases) {
    struct Case {
        double from, to;
        QList<qint64> keys;
    };
    // Remaining amounts of the demo: 1: 129,000,000  6: -10,000,000  7: 29,700,000  8: 50,000  9: 18,000,000
    // 12: 418,050,000
    // 11: -4,500,000; the others 0.
    const Case cases[] = {
        {0, 0, {2, 3, 5, 10}},
        {50000, 0, {1, 7, 8, 9, 12}},
        {0, -1, {6, 11}},
        {-5000000, 50000, {2, 3, 5, 8, 10, 11}},
    };
    for (const Case& c : cases) {
        ProformaFilters f = all();
        f.remaining = true;
        f.remFrom = c.from;
        f.remTo = c.to;
        EXPECT_EQ(keys(f), c.keys) << c.from << " " << c.to;
    }
    ProformaFilters f = all();
    f.remFrom = 1;  // not ticked: no effect
    // Unticked, the bounds are ignored and the list is the same eleven as state 5 without
    // cancelled proformas.
    EXPECT_EQ(keys(f).size(), 11);
}

TEST_F(ProformaLogicTest, RowLimitTakesTheFirstRowsOfTheCurrentOrder) {
    ProformaFilters f = all();
    f.rowLimit = 3;
    const QStringList sql = logic.buildSql(f, QStringLiteral("ORDER BY pr_Num DESC"));
    // The limit goes into the first statement line as TOP(3), and the order passed in becomes the
    // last line.
    EXPECT_TRUE(sql.first().startsWith(QStringLiteral("select  TOP(3) sh_sale.dbo.sh_vwProformas0.*,")));
    EXPECT_EQ(sql.last(), QStringLiteral("ORDER BY pr_Num DESC"));
    // TOP takes the first rows of the given order, so the descending and ascending orders give
    // opposite ends of the list.
    EXPECT_EQ(keys(f, QStringLiteral("ORDER BY pr_Num DESC")), (QList<qint64>{12, 11, 10}));
    EXPECT_EQ(keys(f, QStringLiteral("ORDER BY pr_Num")), (QList<qint64>{1, 2, 3}));
    f.rowLimit = 0;
    EXPECT_TRUE(logic.buildSql(f, logic.defaultOrder()).first().startsWith(QStringLiteral("select  sh_sale.dbo.")));
}

TEST_F(ProformaLogicTest, PrintCountDecidesEditingAndCancellingThePrint) {
    // A second print row for proforma 2, so its print count reads 2.
    sqlite("insert into sh_PrintProformas (pp_prKey, pp_date, pp_userid) values (2, '1405/01/01', 2)");
    keys(all());
    ASSERT_TRUE(at(2));
    ProformaRow row = ProformaRow::current(list);
    EXPECT_EQ(row.printed, 2.0);
    // A proforma printed twice cannot have its print cancelled.
    EXPECT_FALSE(logic.isEnabled(ProformaCommand::CancelPrint, row));  // printed twice
    ASSERT_TRUE(at(3));
    EXPECT_TRUE(logic.isEnabled(ProformaCommand::CancelPrint, ProformaRow::current(list)));
    ASSERT_TRUE(at(7));  // state 1, never printed, nothing paid
    row = ProformaRow::current(list);
    EXPECT_TRUE(logic.isEnabled(ProformaCommand::Edit, row));
    EXPECT_TRUE(logic.isEnabled(ProformaCommand::Delete, row));
    EXPECT_TRUE(logic.isEnabled(ProformaCommand::GeneratePreInv, row));
    EXPECT_FALSE(logic.isEnabled(ProformaCommand::CancelPrint, row));
    // A hand-set print count of 1 on the same row disables Edit and Delete.
    row.printed = 1;
    EXPECT_FALSE(logic.isEnabled(ProformaCommand::Edit, row));
    EXPECT_FALSE(logic.isEnabled(ProformaCommand::Delete, row));
    // The added print row is removed because the suite's data is shared by every later test.
    sqlite("delete from sh_PrintProformas where pp_date = '1405/01/01' and pp_prKey = 2");
}

TEST_F(ProformaLogicTest, FinalSettlementNeedsTheRemainderWithinTheToleranceEitherWay) {
    keys(all());
    ASSERT_TRUE(at(8));  // state 2, 50,000 left
    EXPECT_TRUE(logic.isEnabled(ProformaCommand::Final, ProformaRow::current(list)));
    EXPECT_TRUE(logic.isEnabled(ProformaCommand::Clearing, ProformaRow::current(list)));
    ASSERT_TRUE(at(11));  // state 2, overpaid by 4,500,000
    // An overpayment of 4,500,000 is beyond the session's tolerance, so Final stays off.
    EXPECT_FALSE(logic.isEnabled(ProformaCommand::Final, ProformaRow::current(list)));

    struct Case {
        const char* flags;
        double rem, tolerance;
        bool final, clearing;
    };
    // In these cases Final needs flags 0 or 2 and a remainder within the tolerance either way.
    // Clearing also needs flags 2 and a remainder that is not zero. With a tolerance of 0, only a
    // remainder of exactly 0 allows Final.
    const Case cases[] = {
        {"2", 100000, 100000, true, true},    {"2", -100000, 100000, true, true}, {"2", 100001, 100000, false, false},
        {"2", -100001, 100000, false, false}, {"0", 0, 100000, true, false},      {"1", 0, 100000, false, false},
        {"3", 0, 100000, false, false},       {"2", 0, 0, true, false},           {"2", 1, 0, false, false},
        {"2", -1, 0, false, false},
    };
    for (const Case& c : cases) {
        session.constantsForOwner().maxRemAmount = c.tolerance;
        ProformaRow row;
        row.flags = QString::fromLatin1(c.flags);
        row.remFee = c.rem;
        EXPECT_EQ(logic.isEnabled(ProformaCommand::Final, row), c.final) << c.flags << " " << c.rem;
        EXPECT_EQ(logic.isEnabled(ProformaCommand::Clearing, row), c.clearing) << c.flags << " " << c.rem;
    }
}

TEST_F(ProformaLogicTest, MultiSelectNeedsBothBoundsWithinTheTolerance) {
    struct Case {
        double from, to, tolerance;
        bool on;
    };
    // In these cases both bounds must lie within the tolerance and they may not both be zero; with
    // a tolerance of 0 nothing passes.
    const Case cases[] = {
        {0, 0, 100000, false},      {0, 50000, 100000, true},
        {-50000, 0, 100000, true},  {-100000, 100000, 100000, true},
        {0, 100001, 100000, false}, {-100001, 1, 100000, false},
        {0, 0, 0, false},           {0, 1, 0, false},
    };
    for (const Case& c : cases) {
        session.constantsForOwner().maxRemAmount = c.tolerance;
        EXPECT_EQ(logic.multiSelect(c.from, c.to), c.on) << c.from << " " << c.to << " " << c.tolerance;
    }
}

TEST_F(ProformaLogicTest, AnEmptyListDisablesEveryStateCommand) {
    ProformaFilters f = all();
    f.numbers = QStringLiteral("999");
    EXPECT_TRUE(keys(f).isEmpty());
    // With no rows, ProformaRow::current gives a row that every row-bound command refuses; the
    // commands not tied to a row stay enabled.
    const ProformaRow row = ProformaRow::current(list);
    const std::set<ProformaCommand> rowBound = {
        ProformaCommand::BackToEdit, ProformaCommand::Edit,        ProformaCommand::Delete,
        ProformaCommand::Final,      ProformaCommand::UnFinal,     ProformaCommand::Clearing,
        ProformaCommand::Reject,     ProformaCommand::UnReject,    ProformaCommand::GeneratePreInv,
        ProformaCommand::Print,      ProformaCommand::CancelPrint, ProformaCommand::SendPrint};
    for (const ProformaCommandInfo& c : ProformaCommands())
        EXPECT_EQ(logic.isEnabled(c.id, row), !rowBound.count(c.id)) << c.name;
    list.close();
    // A closed list disables Print too.
    EXPECT_FALSE(logic.isEnabled(ProformaCommand::Print, ProformaRow::current(list)));
}

TEST_F(ProformaLogicTest, RightsDecideWhichCommandsAndSeparatorsShow) {
    session.rightsForOwner().flags.fill(false);
    for (const ProformaCommandInfo& c : ProformaCommands()) {
        // These eight commands depend on a right; with every right off, every other command still
        // shows.
        const bool rightBound = c.id == ProformaCommand::Final || c.id == ProformaCommand::UnFinal ||
                                c.id == ProformaCommand::Clearing || c.id == ProformaCommand::BossDiscount ||
                                c.id == ProformaCommand::Reject || c.id == ProformaCommand::UnReject ||
                                c.id == ProformaCommand::CancelPrint || c.id == ProformaCommand::EditPrintForm;
        EXPECT_EQ(logic.isVisible(c.id), !rightBound) << c.name;
    }
    EXPECT_FALSE(logic.finalSeparatorVisible());
    EXPECT_FALSE(logic.rejectSeparatorVisible());
    // One right from each group is enough to show that group's separator, even though Reject
    // itself stays hidden.
    session.rightsForOwner().flags[int(Right::CustomerUnreject)] = true;
    session.rightsForOwner().flags[int(Right::ClearingAmount)] = true;
    EXPECT_TRUE(logic.isVisible(ProformaCommand::UnReject));
    EXPECT_FALSE(logic.isVisible(ProformaCommand::Reject));
    EXPECT_TRUE(logic.rejectSeparatorVisible());
    EXPECT_TRUE(logic.finalSeparatorVisible());
}

}  // namespace
