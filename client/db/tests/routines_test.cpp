/*
 * Google Test cases for the query helper routines: next-number lookups, single-value reads with
 * neutral defaults, ExecSql's error reporting, and fillers that load list controls from a query.
 * The fill targets are small test doubles that record what each routine asked of them. This lets
 * the tests check rows, drop-down line counts and the current selection without real widgets. Seed
 * tables are made once per suite.
 */
#include "dbtest/GatewayFixture.h"

#include "db/QueryRoutines.h"
#include "db/UnitOfWork.h"

using dbtest::GatewayTest;

namespace {

// Plain implementations of the fill targets, recording what the routines did.
struct Grid : PickListGrid {
    // Field names in column order; columnIndexOfField gives -1 for a name not listed.
    QStringList fields{QStringLiteral("a"), QStringLiteral("kind")};
    QStringList titles;
    QVariantList keys;
    // The value -1 marks that setColumnPickList was never called.
    int rows = -1;
    int column = -1;
    int columnIndexOfField(const QString& f) const override { return int(fields.indexOf(f)); }
    void setColumnPickList(int c, const QStringList& t, const QVariantList& k, int r) override {
        column = c, titles = t, keys = k, rows = r;
    }
};

struct Checked : CheckedComboTarget {
    QStringList items;
    QVariantList numbers;
    // unchecks counts uncheckAll calls, and lines stays -1 until a drop-down count is set.
    int unchecks = 0, lines = -1;
    QString hint;
    int itemCount() const override { return int(items.size()); }
    void uncheckAll() override { ++unchecks; }
    void clearItems() override { items.clear(), numbers.clear(); }
    void addItem(const QString& t, const QVariant& n) override { items.append(t), numbers.append(n); }
    void setDropDownCount(int n) override { lines = n; }
    void setPlaceholderText(const QString& h) override { hint = h; }
};

struct ValCombo : ValComboTarget {
    QStringList items;
    QVariantList values;
    // clearItems resets current to -1, so a selection survives only if the filler sets it again.
    int lines = -1, current = -1;
    void clearItems() override { items.clear(), values.clear(), current = -1; }
    void addItem(const QString& t, const QVariant& v) override { items.append(t), values.append(v); }
    int itemCount() const override { return int(items.size()); }
    void setDropDownCount(int n) override { lines = n; }
    void setCurrentIndex(int i) override { current = i; }
};

class RoutinesTest : public GatewayTest {
protected:
    static void SetUpTestSuite() {
        GatewayTest::SetUpTestSuite();
        sqlite("create table t_num (grp int, n int)");
        sqlite("insert into t_num values (1, 0), (2, 41), (2, 7)");
        sqlite("create table t_vals (k int, plain varchar(10), uni nvarchar(10), num int, d datetime)");
        sqlite("insert into t_vals values (1, null, null, null, null), (2, 'x', 'ی', 5, '2024-03-20 00:00:00.000')");
        sqlite("create table t_list (vid int, vtitle nvarchar(20))");
        QStringList values;
        // Inserts 25 rows, more than the 20 drop-down lines the filler tests expect at most.
        for (int i = 1; i <= 25; ++i) values.append(QStringLiteral("(%1, 'مورد %1')").arg(i));
        sqlite("insert into t_list values " + values.join(QLatin1Char(',')).toStdString());
    }
    std::unique_ptr<Connection> conn = connect();
};

TEST_F(RoutinesTest, GetNextNumberFollowsTheDefaultRules) {
    struct Case {
        const char* table;
        const char* where;
        qint64 def;
        qint64 expected;
    } cases[] = {
        {"t_num", "where grp = 9", 1, 1},   // no row: NULL -> default
        {"t_num", "where grp = 1", 1, 1},   // max 0 -> default
        {"t_num", "where grp = 2", 1, 42},  // max 41 -> 42
        {"t_num", "", 5, 42},               // no where line
        {"no_such_table", "", 1, 0},        // failure -> 0
    };
    // GetNextNumber swallows failures and gives 0, while the Checked form throws DbError and takes
    // bound parameters.
    for (const Case& c : cases) {
        const QVariant v =
            GetNextNumber(QLatin1String(c.table), QStringLiteral("n"), *conn, QLatin1String(c.where), c.def);
        EXPECT_EQ(v.toLongLong(), c.expected) << c.table << " " << c.where;
    }
    EXPECT_EQ(GetNextNumberChecked(QStringLiteral("t_num"), QStringLiteral("n"), *conn,
                                   QStringLiteral("where grp = :g"), 1, {{"g", 2}}),
              42);
    EXPECT_THROW(GetNextNumberChecked(QStringLiteral("no_such_table"), QStringLiteral("n"), *conn, {}, 1), DbError);
}

TEST_F(RoutinesTest, RunningNumbersComputedInsideTheUnitThatStoresThem) {
    sqlite("create table t_pay (prkey int, paynum int, primary key (prkey, paynum))");
    sqlite("insert into t_pay values (7, 41)");
    // NextNumberSql gives an SQL fragment rather than a value, so the database computes the number
    // at insert time. Each insert sees the rows inserted before it in the unit: prkey 7 gets 42
    // and then 43, while prkey 8 has no rows and gets the default 1.
    const QString next =
        NextNumberSql(QStringLiteral("t_pay"), QStringLiteral("paynum"), QStringLiteral("where prkey=:pr"), 1);
    UnitOfWork unit(*conn);
    for (int pr : {7, 7, 8})
        unit.add(QStringLiteral("insert into t_pay (prkey, paynum) select :pr, ") + next, {{"pr", pr}});
    unit.commit();
    const auto rows = rawRows("select prkey, paynum from t_pay order by prkey, paynum");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1][1], 42);
    EXPECT_EQ(rows[2][1], 43);  // sees the first insert of the same unit
    EXPECT_EQ(rows[3][1], 1);   // none yet: the default
}

// The neutral value depends on the column, as the cases show. A NULL or missing varchar value
// gives an empty string, while nvarchar and numeric NULLs give integer 0. typeId is checked as
// well as the value, so '' and 0 are not confused.
TEST_F(RoutinesTest, GetFieldValueGivesNeutralValuesByType) {
    struct Case {
        const char* expr;
        const char* where;
        QVariant expected;
    } cases[] = {
        {"plain", "where k = 1", QVariant(QString(""))},  // NULL plain string -> ''
        {"uni", "where k = 1", QVariant(qint64(0))},      // NULL Unicode string -> 0
        {"num", "where k = 1", QVariant(qint64(0))},
        {"plain", "where k = 99", QVariant(QString(""))},  // no row, plain string -> ''
        {"num", "where k = 99", QVariant(qint64(0))},
        {"plain", "where k = 2", QVariant(QStringLiteral("x"))},
        {"uni", "where k = 2", QVariant(QStringLiteral("ی"))},
        {"num", "where k = 2", QVariant(qint64(5))},
        {"no_such_column", "", QVariant(qint64(0))},  // failure -> 0
    };
    for (const Case& c : cases) {
        const QVariant v =
            GetFieldValue(QStringLiteral("t_vals"), QLatin1String(c.expr), *conn, QLatin1String(c.where));
        EXPECT_EQ(v.typeId(), c.expected.typeId()) << c.expr << " " << c.where;
        EXPECT_EQ(v, c.expected) << c.expr << " " << c.where;
    }
    EXPECT_EQ(GetFieldValueChecked(QStringLiteral("t_vals"), QStringLiteral("plain"), *conn,
                                   QStringLiteral("where k = :k"), {{"k", 1}}),
              QVariant(QString("")));
    EXPECT_THROW(GetFieldValueChecked(QStringLiteral("t_vals"), QStringLiteral("no_such_column"), *conn, {}), DbError);
}

TEST_F(RoutinesTest, ExecSqlReportsFailureWithoutThrowing) {
    // ExecSql returns false instead of throwing, and LastSqlError keeps the class and message of
    // the failure.
    EXPECT_TRUE(ExecSql(QStringLiteral("update t_vals set num = num where k = 2"), *conn));
    EXPECT_FALSE(ExecSql(QStringLiteral("update no_such_table set x = 1"), *conn));
    EXPECT_FALSE(LastSqlError().errorClass.isEmpty());
    EXPECT_TRUE(LastSqlError().message.contains(QStringLiteral("no_such_table")));
}

TEST_F(RoutinesTest, FillersFollowTheirDropDownRulesAndFailureContracts) {
    const QString five = QStringLiteral("select vid, vtitle from t_list where vid <= 5 order by vid");
    const QString all = QStringLiteral("select vid, vtitle from t_list order by vid");
    const QString none = QStringLiteral("select vid, vtitle from t_list where vid < 0");
    const QString broken = QStringLiteral("select vid, vtitle from no_such_table");

    // Five rows give 5 drop-down lines, while 25 rows are capped at 20. A failing query leaves the
    // earlier list of 25 in place, and an unknown field leaves column at -1.
    Grid grid;
    FillColumnPickList(grid, QStringLiteral("kind"), *conn, five);
    EXPECT_EQ(grid.column, 1);
    EXPECT_EQ(grid.titles.value(4), QStringLiteral("مورد 5"));
    EXPECT_EQ(grid.keys.value(4).toLongLong(), 5);
    EXPECT_EQ(grid.rows, 5);
    FillColumnPickList(grid, QStringLiteral("kind"), *conn, all);
    EXPECT_EQ(grid.rows, 20);
    FillColumnPickList(grid, QStringLiteral("kind"), *conn, broken);  // failure: list stays
    EXPECT_EQ(grid.titles.size(), 25);
    Grid other;
    FillColumnPickList(other, QStringLiteral("not_a_column"), *conn, all);
    EXPECT_EQ(other.column, -1);

    // Five rows give 6 lines. The first fill, on an empty box, unchecks nothing, while the refill
    // unchecks once. A failed query empties the box but still sets the hint.
    Checked box;
    FillCheckedComboBox(five, box, *conn, QStringLiteral("انتخاب"));
    EXPECT_EQ(box.items.size(), 5);
    EXPECT_EQ(box.lines, 6);
    EXPECT_EQ(box.unchecks, 0);
    FillCheckedComboBox(all, box, *conn, QStringLiteral("انتخاب"));
    EXPECT_EQ(box.unchecks, 1);
    EXPECT_EQ(box.lines, 20);
    FillCheckedComboBox(broken, box, *conn, QStringLiteral("hint"));  // failure: empty box, hint still set
    EXPECT_TRUE(box.items.isEmpty());
    EXPECT_EQ(box.hint, QStringLiteral("hint"));

    // With the flag true the last of 25 items is selected, index 24, and with false the first. An
    // empty result leaves no selection, and unlike the other fillers a failing query throws.
    ValCombo val;
    FillValComboBox(all, val, *conn, true);
    EXPECT_EQ(val.lines, 20);
    EXPECT_EQ(val.current, 24);
    FillValComboBox(five, val, *conn, false);
    EXPECT_EQ(val.current, 0);
    EXPECT_EQ(val.lines, 5);
    FillValComboBox(none, val, *conn, true);
    EXPECT_EQ(val.itemCount(), 0);
    EXPECT_EQ(val.current, -1);
    EXPECT_THROW(FillValComboBox(broken, val, *conn, false), DbError);
}

}  // namespace
