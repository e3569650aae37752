/*
 * Tests InvoiceListLogic against the fixture's connection. Covered are the typed key, number and
 * title filters, the row limit, the shop, state and date filters, the default filters, per-row
 * command enabling, the override key sequence and the taxpayer condition text. The fixture sets
 * userYear 1405, and all() builds filters wide enough to list every invoice, which each test then
 * narrows.
 */
#include "DemoSession.h"
#include "gridtest/WidgetFixture.h"

#include "invoices/InvoiceListLogic.h"

#include <gtest/gtest.h>

namespace {

class InvoiceListTest : public gridtest::WidgetTest {
protected:
    void SetUp() override {
        FillDemoSession(session);
        session.userForOwner().userYear = 1405;
    }

    // A range from 1300/01/01 to 1499/12/29 with rowLimit 0, which adds no TOP, so no invoice is
    // cut by date or count.
    InvoiceFilters all() const {
        InvoiceFilters f;
        f.fromDate = QStringLiteral("1300/01/01");
        f.toDate = QStringLiteral("1499/12/29");
        f.rowLimit = 0;
        return f;
    }

    // The keys (sart_Key) the list shows for the filters, in list order.
    QList<qint64> keys(const InvoiceFilters& f) {
        Dataset list(conn.get());
        // Ordering by sart_key lets the expected lists be written in key order.
        list.setSql(logic.buildSql(f, QStringLiteral("order by sart_key")));
        QList<qint64> out;
        // SQL that fails to open is reported together with its text and gives an empty list, so
        // the test records a failure instead of throwing.
        try {
            list.open();
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what() << "\n" << list.sqlText().toStdString();
            return out;
        }
        for (int r = 0; r < list.recordCount(); ++r) {
            list.moveTo(r);
            out << list.field(QStringLiteral("sart_Key")).asInt();
        }
        return out;
    }

    std::unique_ptr<Connection> conn = connect();
    Session session;
    InvoiceListLogic logic{session};
};

// Typed keys and numbers: lists of digits work, anything else empties the list without reaching the SQL.
TEST_F(InvoiceListTest, TypedFiltersAreUsedOnlyWhenSafe) {
    struct Case {
        QString artKeys, numbers, title;
        QList<qint64> expected;
    };
    const qint64 before = keys(all()).size();
    // An empty expected list for an injected text means the filter empties the result rather than
    // being ignored.
    const QList<Case> cases = {
        {QStringLiteral("6001,6004"), {}, {}, {6001, 6004}},
        {QStringLiteral(" 6001 , 6005 "), {}, {}, {6001, 6005}},
        {{}, QStringLiteral("6002"), {}, {6002}},
        {QStringLiteral("1 or 1=1"), {}, {}, {}},
        {QStringLiteral("5;delete from _SalesArts"), {}, {}, {}},
        {{}, QStringLiteral("6001)"), {}, {}},
        {{}, {}, QStringLiteral("o'neil"), {}},
    };
    for (const Case& c : cases) {
        InvoiceFilters f = all();
        f.artKeys = c.artKeys;
        f.numbers = c.numbers;
        f.title = c.title;
        // The SQL text is checked separately, so a filter that returned no rows but still placed
        // the typed text in the SQL also fails.
        const QString sql = logic.buildSql(f, QString()).join(u'\n');
        EXPECT_EQ(keys(f), c.expected) << sql.toStdString();
        EXPECT_FALSE(sql.contains(QStringLiteral("delete")) || sql.contains(QStringLiteral("or 1=1")) ||
                     sql.contains(QStringLiteral("'neil")))
            << sql.toStdString();
    }
    // Nothing of the hostile texts ran: every invoice is still there.
    EXPECT_EQ(keys(all()).size(), before);
}

TEST_F(InvoiceListTest, RowLimitShopsStatesAndDates) {
    InvoiceFilters f = all();
    // rowLimit 0 puts no TOP in the first SQL line, while 100 puts TOP(100) there.
    EXPECT_FALSE(logic.buildSql(f, QString()).first().contains(QStringLiteral("TOP")));
    f.rowLimit = 100;
    EXPECT_EQ(logic.buildSql(f, QString()).first(),
              QStringLiteral("select  TOP(100) sh_Sale.dbo.sh_vwSaleArts.*from sh_sale.dbo.sh_vwSaleArts"));

    f = all();
    f.flags = {0};
    f.states = {0};
    EXPECT_EQ(keys(f), (QList<qint64>{1, 6004, 6005}));  // the notes without VAT: S1 and the two new ones
    f.shops = {3};
    EXPECT_EQ(keys(f), (QList<qint64>{6004}));
    // A shop value that is not a plain number empties the list.
    f.shops = {QStringLiteral("3) or (1=1")};
    EXPECT_TRUE(keys(f).isEmpty());

    f = all();
    // A range across the year boundary picks the two invoices dated inside it.
    f.fromDate = QStringLiteral("1402/12/29");
    f.toDate = QStringLiteral("1403/01/01");
    EXPECT_EQ(keys(f), (QList<qint64>{6002, 6003}));

    // A shop list that is not "(n,...)" never reaches the SQL.
    session.rightsForOwner().userDeptList = QStringLiteral("(2) or 1=1");
    EXPECT_TRUE(keys(all()).isEmpty());
}

TEST_F(InvoiceListTest, DefaultsAreThisYearUpToTodayWithoutVat) {
    // defaults sets the range from the first day of userYear to the server's today and flags to
    // {0}, clears the typed filters and the states, and keeps rowLimit from its input.
    const InvoiceFilters d = logic.defaults(all());
    EXPECT_EQ(d.fromDate, QStringLiteral("1405/01/01"));
    EXPECT_EQ(d.toDate, session.constants().serverToday);
    EXPECT_EQ(d.flags, (QVariantList{0}));
    EXPECT_TRUE(d.artKeys.isEmpty() && d.numbers.isEmpty() && d.title.isEmpty() && d.states.isEmpty());
    EXPECT_EQ(d.rowLimit, 0);  // kept
}

// The five commands that depend on the row: flags x state x VAT x override x user kind.
TEST_F(InvoiceListTest, CommandEnabling) {
    // Items count, number and detail key are nonzero, so only flags, state and tax vary between
    // cases.
    auto row = [](double flags, double state, double tax) {
        InvoiceRow r;
        r.flags = flags;
        r.artState = state;
        r.taxAmount = tax;
        r.itemsCount = 1;
        r.number = 1001;
        r.icDetKey = 14;
        return r;
    };
    struct Case {
        InvoiceRow row;
        bool accessAll;
        bool headOffice;
        bool calc, accept;
    };
    // Calculation needs flags, state and tax all 0 unless accessAll is set for a head-office user;
    // accept needs flags 0, state 1 and positive tax.
    const QList<Case> cases = {
        {row(0, 0, 0), false, false, true, false},  {row(0, 0, 5), false, false, false, false},
        {row(1, 0, 0), false, false, false, false}, {row(0, 1, 0), false, false, false, false},
        {row(0, 1, 5), false, false, false, true},  {row(2, 1, 5), false, false, false, false},
        {row(0, 1, 5), true, true, true, true},    // the override enables the calculation for head office
        {row(0, 1, 5), true, false, false, true},  // and never for a shop user
        {InvoiceRow(), false, false, false, false},
    };
    for (const Case& c : cases) {
        session.userForOwner().unrestrictedUser = c.headOffice;
        EXPECT_EQ(logic.isEnabled(InvoiceCommand::CalcTax, c.row, true, c.accessAll), c.calc);
        EXPECT_EQ(logic.isEnabled(InvoiceCommand::AcceptTax, c.row, true, c.accessAll), c.accept);
    }
    const InvoiceRow ok = row(0, 0, 0);
    InvoiceRow empty;
    empty.itemsCount = 0;
    empty.number = 0;
    empty.icDetKey = 0;
    // These three need the third argument true and a row with items, a number and a detail key; a
    // zeroed or default row disables them.
    for (InvoiceCommand cmd : {InvoiceCommand::Taxpayer, InvoiceCommand::Customer, InvoiceCommand::ViewArticle}) {
        EXPECT_TRUE(logic.isEnabled(cmd, ok, true, false));
        EXPECT_FALSE(logic.isEnabled(cmd, ok, false, false));
        EXPECT_FALSE(logic.isEnabled(cmd, empty, true, false));
        EXPECT_FALSE(logic.isEnabled(cmd, InvoiceRow(), true, false));
    }
}

// Ctrl+Shift+F3 sets the flag; modifiers alone keep it; any other key clears it; only head office or an
// administrator gets it.
TEST_F(InvoiceListTest, OverrideKeySequence) {
    const auto cs = Qt::ControlModifier | Qt::ShiftModifier;
    struct Step {
        int key;
        Qt::KeyboardModifiers mods;
        bool expected;
    };
    // Each step feeds the previous flag back in: plain modifier presses keep it, and any other key
    // or a different modifier set clears it.
    const QList<Step> steps = {
        {Qt::Key_F3, cs, true},
        {Qt::Key_Control, Qt::ControlModifier, true},
        {Qt::Key_Shift, cs, true},
        {Qt::Key_A, Qt::ControlModifier, false},
        {Qt::Key_F3, cs, true},
        {Qt::Key_Down, Qt::NoModifier, false},
        {Qt::Key_F3, Qt::ControlModifier, false},
        {Qt::Key_F3, cs | Qt::AltModifier, false},
    };
    session.userForOwner().unrestrictedUser = true;
    bool flag = false;
    for (const Step& s : steps) {
        flag = logic.overrideAfterKey(flag, s.key, s.mods);
        EXPECT_EQ(flag, s.expected) << s.key;
    }
    session.userForOwner().unrestrictedUser = false;
    EXPECT_FALSE(logic.overrideAfterKey(false, Qt::Key_F3, cs));
    // userType 2 grants the override even without unrestrictedUser.
    session.userForOwner().userType = 2;  // administrator
    EXPECT_TRUE(logic.overrideAfterKey(false, Qt::Key_F3, cs));
}

// Marked keys keep their given order; with no marks the current key is used, and with neither the
// condition matches nothing.
TEST(InvoiceTaxpayerCondition, MarksOrCurrentRow) {
    EXPECT_EQ(InvoiceListLogic::taxpayerCondition({6001, 2}, 7), QStringLiteral("and s.sart_key in (6001,2)"));
    EXPECT_EQ(InvoiceListLogic::taxpayerCondition({}, 7), QStringLiteral("and s.sart_key=7"));
    EXPECT_EQ(InvoiceListLogic::taxpayerCondition({}, std::nullopt), QStringLiteral("and 1=0"));
}

}  // namespace
