// The proforma list sorted by a column title with a row limit: read in two steps (the sort columns
// of every proforma of the filter, then the rows shown; a figure the list table keeps read from its
// column), or in one step where an index answers the sort, it answers exactly what the plain read
// answers with the key deciding ties (ascending, or descending after a descending last term): rows,
// order and column types, over scale data.
#include "BackendDb.h"
#include "TestDb.h"

#include "tsql/Engine.h"

#include <string>
#include <vector>

using objects::test::TestDb;

namespace {

std::string listSql(const std::string& top, const std::string& from, const std::string& filter,
                    const std::string& order) {
    return "select  " + top +
           " sh_sale.dbo.sh_vwProformas0.*,isnull((select count(*) from sh_Sale.dbo.sh_PrintProformas where "
           "pp_prKey=pr_Key),0) Printed, isnull((select sum(case when payflags=0 then payamount else (-1)*payamount "
           "end) "
           "from sh_sale.dbo.sh_CustomerPay where prkey=pr_key and payflags in (0,1)),0) as sh_payamount, (select "
           "count(*) "
           "from _ProformaTranses where prtr_ProformaKey = pr_key) counts,isNull(net_Price,0)-isNull(cust_pay,0) "
           "rem_fee "
           "from " +
           from + "\r\nwhere pr_Key>0\r\nand sdate between '1300/01/01' and '1500/12/29'\r\n" + filter + order;
}

void expectSame(const tsql::ExecResult& a, const tsql::ExecResult& b, const std::string& sql) {
    ASSERT_EQ(a.results.size(), 1u) << sql;
    ASSERT_EQ(b.results.size(), 1u) << sql;
    const tsql::ResultSet& x = a.results[0];
    const tsql::ResultSet& y = b.results[0];
    ASSERT_EQ(x.columns.size(), y.columns.size()) << sql;
    for (std::size_t c = 0; c < x.columns.size(); ++c) {
        EXPECT_EQ(x.columns[c].name, y.columns[c].name) << sql;
        EXPECT_EQ(x.columns[c].type, y.columns[c].type) << x.columns[c].name << " " << sql;
    }
    ASSERT_EQ(x.rows.size(), y.rows.size()) << sql;
    for (std::size_t r = 0; r < x.rows.size(); ++r) ASSERT_EQ(x.rows[r], y.rows[r]) << "row " << r << " " << sql;
}

const char* const kDefaultOrder = "order by pr_Series desc, pr_Num desc";

}  // namespace

TEST(SortedList, EveryColumnTitleSortAnswersWhatTheOneStepReadAnswers) {
    TestDb t(false);
    objects::generateScaleData(t.db(), 600);
    tsql::Engine keyed, plain;  // the list's view has a declared key only in the first
    objects::registerProcedures(keyed);
    tsql::prepareSqliteConnection(t.db());

    // clang-format off
    const char* const columns[] = {"flags", "Printed", "dpt_Name", "pr_Series", "pr_Num", "sdate", "counts", "ic_Name",
                                   "pm_Name", "prtr_Price", "prtr_DirectDiscount", "bossdiscount", "prtr_DirectTax",
                                   "pr_OCNationalId", "net_Price", "pr_ImpID", "cust_pay", "sh_payamount", "rem_fee",
                                   "sh_note", "pr_Desc", "u_name"};
    // clang-format on
    // Each statement with the same statement whose ORDER BY names the key last.
    std::vector<std::pair<std::string, std::string>> sqls;
    for (const char* column : columns)
        for (const char* dir : {"", " DESC"}) {
            auto sql = [&](const std::string& tie) {
                return listSql("TOP(100)", "sh_sale.dbo.sh_vwProformas0", "and flags <> 4\r\nand dpt_num in (2,3)\r\n",
                               std::string("ORDER BY ") + column + dir + tie);
            };
            sqls.emplace_back(sql(""), sql(std::string(", pr_Key") + dir));
        }
    // More rows asked than the filter has, several sort columns, a qualified one over an alias, and the
    // customers' view of the same rows.
    sqls.emplace_back(
        listSql("TOP(1000)", "sh_vwProformas0", "and pr_Num < 40\r\n", "ORDER BY flags, u_name DESC"),
        listSql("TOP(1000)", "sh_vwProformas0", "and pr_Num < 40\r\n", "ORDER BY flags, u_name DESC, pr_Key DESC"));
    const std::string aliased =
        "select top 7 v.*, (select count(*) from sh_PrintProformas where pp_prKey = v.pr_Key) Printed"
        " from sh_vwProformas0 v where v.pr_Key > 0 order by v.ic_Name desc, Printed";
    sqls.emplace_back(aliased, aliased + ", v.pr_Key");
    const std::string customers =
        "select top(30) * from sh_vwCustomerProformas where pr_CustKey > 0 order by net_Price desc, pr_Key desc";
    sqls.emplace_back(customers, customers);
    // The default order, whose rows shown read the window's figures from the list table: the first
    // proforma's payments are fractions whose sum is whole, which the table's money column would
    // store as an integer (the window's sum is a float).
    t.exec(
        "insert into sh_CustomerPay (prkey, paynum, payflags, payamount) select pr_Key, 9000 + n, 0, 12.5"
        " from (select pr_Key from sh_ProformaList where flags <> 4 and dpt_num in (2,3)"
        " order by pr_Series desc, pr_Num desc limit 1), (select 1 as n union all select 2)");
    sqls.emplace_back(
        listSql("TOP(100)", "sh_vwProformas0", "and flags <> 4\r\nand dpt_num in (2,3)\r\n", kDefaultOrder),
        listSql("TOP(100)", "sh_vwProformas0", "and flags <> 4\r\nand dpt_num in (2,3)\r\n",
                std::string(kDefaultOrder) + ", pr_Key desc"));
    for (const auto& [sql, reference] : sqls)
        expectSame(keyed.execute(t.conn(), sql, {}), plain.execute(t.conn(), reference, {}), sql);
    // A sort an index answers stays one step; a sort no index answers takes two.
    const std::string byNumber = keyed.translate(listSql("TOP(100)", "sh_vwProformas0", "", kDefaultOrder), t.conn());
    EXPECT_EQ(byNumber.find("__rowkey"), std::string::npos);
    EXPECT_NE(byNumber.find("__kept"), std::string::npos) << byNumber;
    EXPECT_NE(keyed.translate(listSql("TOP(100)", "sh_vwProformas0", "", "ORDER BY sdate"), t.conn()).find("__rowkey"),
              std::string::npos);
    // A sort by a figure the window computes per row reads it from the list table's column.
    EXPECT_NE(keyed.translate(listSql("TOP(100)", "sh_vwProformas0", "", "ORDER BY counts DESC"), t.conn())
                  .find("sh_ProformaList AS"),
              std::string::npos);
}

// The Solar date sorts through an index of its own, which the date range of every list cannot take
// for its filter: the first step walks it, and the rows and their order are those of the plain read,
// also where many proformas share a day and where some have no Solar date (a day the calendar lacks).
TEST(SortedList, SolarDateSortWalksItsOwnIndexWithTheSameRows) {
    TestDb t(false);
    objects::generateScaleData(t.db(), 300);
    tsql::Engine keyed, plain;
    objects::registerProcedures(keyed);
    tsql::prepareSqliteConnection(t.db());
    t.exec("update _Proformas set pr_Date = (select max(pr_Date) from _Proformas) where pr_key % 3 = 0");
    t.exec("delete from sh_Calendar where gdate = (select substr(min(pr_Date), 1, 10) from _Proformas)");
    ASSERT_GT(t.integer("select count(*) from sh_ProformaList where sdate is null"), 0);
    ASSERT_GT(t.integer("select count(*) from sh_ProformaList group by sdate order by 1 desc limit 1"), 50);

    struct Case {
        const char* order;
        const char* tie;  // the key in the direction of the last term
    };
    const Case cases[] = {
        {"ORDER BY sdate", ", pr_Key"},
        {"ORDER BY sdate DESC", ", pr_Key DESC"},
        {"ORDER BY sh_vwProformas0.sdate ASC, pr_Num DESC", ", pr_Key DESC"},
        {"ORDER BY flags, sdate DESC", ", pr_Key DESC"},
    };
    for (const Case& c : cases)
        for (const char* top : {"TOP(5)", "TOP(100)", "TOP(1000)"}) {
            auto sql = [&](const std::string& tie) {
                return std::make_pair(listSql(top, "sh_vwProformas0", "and flags <> 4\r\n", c.order + tie),
                                      std::string("select ") + top + " * from sh_vwProformas0 " + c.order + tie);
            };
            const auto [list, all] = sql("");
            const auto [listReference, allReference] = sql(c.tie);
            expectSame(keyed.execute(t.conn(), list, {}), plain.execute(t.conn(), listReference, {}), list);
            expectSame(keyed.execute(t.conn(), all, {}), plain.execute(t.conn(), allReference, {}), all);
        }
    for (const char* dir : {"", " DESC"}) {
        const std::string text =
            keyed.translate(listSql("TOP(100)", "sh_vwProformas0", "", std::string("ORDER BY sdate") + dir), t.conn());
        std::string plan;
        for (const auto& row : t.query("EXPLAIN QUERY PLAN " + text).rows) plan += row[3] + "\n";
        EXPECT_NE(plan.find("ix_ProformaList_sdate"), std::string::npos) << text << "\n" << plan;
    }
}

// On each backend (PostgreSQL on its run), over the demo data with half the proformas on one day:
// the sorted reads the server's declarations shape (the Solar date through its sort expression, the
// line count from the list table) answer the first rows of the plain read, ties in key order.
TEST(SortedListOnBackend, AnswersTheFirstRowsOfThePlainRead) {
    objects::test::BackendDb db;
    db.exec("update _Proformas set pr_Date = (select max(pr_Date) from _Proformas) where pr_key % 2 = 0");
    const std::string list =
        "v.*, (select count(*) from _ProformaTranses where prtr_ProformaKey = pr_key) counts"
        " from sh_vwProformas0 v where v.pr_Key > 0 order by ";
    const char* const orders[][2] = {
        {"sdate", "sdate, pr_Key"},
        {"v.sdate desc", "sdate desc, pr_Key desc"},
        {"pr_Series desc, pr_Num desc", "pr_Series desc, pr_Num desc, pr_Key desc"},
        {"counts desc", "counts desc, pr_Key desc"},
    };
    for (const auto& [order, reference] : orders) {
        auto all = db.query("select " + list + reference);
        ASSERT_GT(all.size(), 3u);
        all.resize(3);
        EXPECT_EQ(db.query("select top 3 " + list + order), all) << order;
    }
}
