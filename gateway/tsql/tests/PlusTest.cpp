// SQL Server decides `+` by operand types. SQLite's `+` is always arithmetic and turns 'a' + 'b'
// into 0 without an error, which would corrupt every concatenated text.
#include "Fixture.h"

#include <gtest/gtest.h>

#include <regex>

using tsqltest::Db;

TEST(Plus, ConcatenatesTextsAndAddsNumbersAsSqlServerDoes) {
    tsql::Engine engine;
    Db db(engine);
    struct C {
        const char* sql;
        tsql::Params params;
        const char* want;
    };
    const C cases[] = {
        // S5.3-03: four-operand string chain inside casts.
        {"select pr_Key vid, cast('پيش فاکتور شماره '+cast(pr_Series as varchar(10))+'/'+Cast(pr_num as varchar(10)) as nvarchar(50)) vtitle "
         "from _Proformas where pr_CustKey=1 and pr_key <> 1",
         {},
         "vid:int,vtitle:text\n2|پيش فاکتور شماره 1403/2\n3|پيش فاکتور شماره 1403/3"},
        // S6.2-01: string + and numeric + in one statement.
        {"select top 1000\n trim(IsNull(ab.ab_Name,'')+' '+IsNull(ab_SurnameFirm,'')) cust_name,\n t.prtr_Price+t.prtr_DirectDiscount total,\n"
         " t.prtr_Order*t.prtr_Price+t.prtr_DirectDiscount fee\nfrom _VavIR_4rarur.dbo._AddressBook ab, _ProformaTranses t\nwhere t.prtr_Key = 1\norder by ab_key",
         {},
         "cust_name:text,total:float,fee:float\nعلی رضایی|1100|1024100"},
        {"select sh_name + ' - ' + cast(sh_userid as varchar(5)) n from sh_sale.dbo.sh_users where sh_userid = 5",
         {},
         "n:text\nشعبه یک - 5"},
        // A text column holding digits plus a number is arithmetic in SQL Server.
        {"select USERSCODE + 1 n from sh_sale.dbo.sh_usersmenu where MENUID = '10'", {}, "n:int\n6"},
        {"select sh_mobile + 'x' n from sh_sale.dbo.sh_users where sh_userid = 7", {}, "n:ansitext\nNULL"},
        // Parameters are typed by the value the client binds.
        {"select :a + :b n", {{"a", std::string("x")}, {"b", std::string("y")}}, "n:text\nxy"},
        {"select :a + :b n", {{"a", std::int64_t(1)}, {"b", std::int64_t(2)}}, "n:int\n3"},
        {"select :a + :b n", {{"a", std::string("1")}, {"b", std::int64_t(2)}}, "n:int\n3"},
        {"select :a + :b n", {{"a", 1.5}, {"b", std::string("2")}}, "n:float\n3.5"},
        {"select 'a' + null n", {}, "n:ansitext\nNULL"},
    };
    for (const C& c : cases) {
        try {
            EXPECT_EQ(db.text(c.sql, c.params), c.want) << c.sql;
        } catch (const tsql::Error& e) {
            ADD_FAILURE() << e.what() << "\n" << c.sql;
        }
    }
    // With the schema known the decision is made once, in the text; unknown operands decide at run time.
    EXPECT_EQ(
        engine.translate(
            "select sh_name + ' ' + sh_pass, prtr_Price + prtr_Order, :p + sh_name from sh_users, _ProformaTranses"),
        "select ((sh_name) || (' ')) || (sh_pass), prtr_Price + prtr_Order, tsql_add(:p, sh_name) from sh_users, _ProformaTranses");
}

TEST(Plus, TextThatIsNoNumberFailsInsteadOfBecomingZero) {
    tsql::Engine engine;
    Db db(engine);
    for (const char* sql : {"select sh_name + 1 from sh_sale.dbo.sh_users where sh_userid = 5", "select 'a' + 1",
                            "select cast('12a' as int)"})
        EXPECT_EQ(db.error(sql).substr(0, 22), "sql: Conversion failed") << sql;
}

TEST(ResultTypes, ComputedColumnsAreTypedLikeSqlServer) {
    tsql::Engine engine;
    Db db(engine);
    EXPECT_EQ(
        db.text(
            "select count(*) c, convert(varchar(10),pr_Date,111) d, cast(pr_Num as nvarchar(10)) n, pr_OCNationalId2 f, "
            "1.5 x, 'p' a, N'u' u, null z, isnull(pr_Desc, 'x') s from _Proformas where pr_key = 1 group by pr_key"),
        "c:int,d:ansitext,n:text,f:ansitext,x:float,a:ansitext,u:text,z:null,s:text\n1|2024/03/20|1|2|1.5|p|u|NULL|");
    tsql::ExecResult now = db.run("select getdate() AS dat");
    EXPECT_EQ(now.results[0].columns[0].type, tsql::ColType::DateTime);
    EXPECT_TRUE(std::regex_match(std::get<std::string>(now.results[0].rows[0][0]),
                                 std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})")));
    tsql::ExecResult ids = db.run("select NEWID() AS VAL union all select newid()");
    const std::string a = std::get<std::string>(ids.results[0].rows[0][0]),
                      b = std::get<std::string>(ids.results[0].rows[1][0]);
    EXPECT_TRUE(std::regex_match(a, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
        << a;
    EXPECT_NE(a, b);
    // A whole money value keeps its fraction when divided, as money does in SQL Server.
    EXPECT_EQ(db.text("select prtr_Price / 3 * 3 x, prtr_Order / 1000 o from _ProformaTranses where prtr_Key = 1"),
              "x:float,o:int\n1000|1");
    // Date texts written against date-time columns mean the date-time, as in SQL Server.
    EXPECT_EQ(
        db.text(
            "update _arts set art_date='2024-03-21' where art_key = 2; "
            "insert into _Arts (art_date, art_Dept) values ('20240322', 12); "
            "select art_key, art_date from _Arts where art_date between '2024-03-21' and '2024-03-22' order by art_key"),
        "art_key:int,art_date:datetime\n2|2024-03-21 00:00:00.000\n901|2024-03-22 00:00:00.000");
    EXPECT_EQ(
        db.text(
            "select count(*) n from _Arts a, sh_sale.dbo.sh_Calendar where a.art_date = mdate and mdate <= '2024-03-21'"),
        "n:int\n3");
    EXPECT_EQ(db.text("select count(*) n from _Arts where art_date = :d", {{"d", std::string("2024/03/20")}}),
              "n:int\n2");
    // Stored date-times compare with getdate() as text of one form.
    EXPECT_EQ(
        db.text(
            "select count(*) n from _Proformas where pr_Date <= GETDATE() and pr_Date >= cast('2024-03-20' as datetime)"),
        "n:int\n3");
}
