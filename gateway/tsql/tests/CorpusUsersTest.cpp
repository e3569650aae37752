// Start-up, logon, access rights and user administration statements.
#include "Fixture.h"
#ifdef TSQL_POSTGRES_CORPUS
#include "PgFixture.h"
#endif
#include "vezured_version.h"

#include <gtest/gtest.h>

using tsqltest::Case;

// The version statement is kept in a function-local static so that the c_str() pointer stored in
// Case::sql stays valid after this function returns. A temporary string would leave that pointer
// dangling.
static std::vector<Case> usersCases() {
    // The client stores its own version at start-up.
    static const std::string storeVersion =
        std::string("update sh_sale.dbo.sh_constant set appversion='") + VEZURED_VERSION + "';";
    // S2.1-10 expects rows=3 although S2.1-09 copies user 5's three menu rows to code 9, because
    // every case starts from the seed. In S2.2-01, checks is 1 only for a row with a nonzero
    // parent and has_parent 0, as with 1002 under 10. The order 10, 1002, 97 is text order, since
    // id is a text column.
    return {
        {"S1.1-01",
         storeVersion.c_str(),
         {},
         std::string("appversion:text\n") + VEZURED_VERSION,
         "select appversion from sh_sale.dbo.sh_constant"},
        {"S1.4-06",
         "select count(*) val from _InvPreArts,sh_sale.dbo.sh_relations where ipart_key=prinvkey and prkey=1",
         {},
         "val:int\n1"},
        {"S1.4-08",
         "select * from sh_sale.dbo.sh_ManagerMobile\r\nwhere mm_flags=0",
         {},
         "mm_no:ansitext,mm_flags:int\n09120000009|0"},
        {"S1.5-01",
         "select * from sh_sale.dbo.sh_vwmenuitems\r\nwhere userscode=:p1\r\norder by menu_name",
         {{"p1", std::int64_t(5)}},
         "userscode:text,Menu_Name:text,FORM_NAME:text,CS_SHOW:int\n5|mnuPro|frmPro|1\n5|mnuSale|NULL|1\n5|mnuShops|NULL|1"},
        {"S1.5-02",
         "select TAGS from sh_sale.dbo.sh_usersmenu,sh_sale.dbo.sh_menu\r\nwhere id=menuid\r\nand userscode=5\r\nand parentid=97",
         {},
         "TAGS:text\n12"},
        {"S1.7-01",
         "select * from sh_Sale.dbo.sh_users\r\nwhere sh_userid=:p1",
         {{"p1", std::int64_t(5)}},
         "sh_userid:int,sh_name:text,sh_pass:text,sh_usertype:int,sh_flags:int,sh_dept:int,sh_center:int,sh_mobile:ansitext,sh_macaddress:text,centerKey:int\n"
         "5|شعبه یک|BB|0|1|12|3|09120000001|NULL|NULL"},
        {"S1.7-05",
         "select sh_userid val from sh_sale.dbo.sh_users\r\nwhere replace(sh_name,' ','')='شعبهیک'",
         {},
         "val:int\n5"},
        {"S1.7-06",
         "update sh_sale.dbo.sh_users set sh_macaddress='AB-CD' where sh_userid=5;",
         {},
         "sh_macaddress:text\nAB-CD",
         "select sh_macaddress from sh_sale.dbo.sh_users where sh_userid=5"},
        // A NULL plain string: the client turns it into '' only because the column is reported ansitext.
        {"S1.7-07", "select sh_mobile val from sh_sale.dbo.sh_users\r\nwhere sh_userid=7", {}, "val:ansitext\nNULL"},
        {"S1.9-01",
         "select  upper(filename) filename, fileprn from sh_sale.dbo.sh_fastreport\r\nwhere upper(filename)='REP1.FR3'",
         {},
         "filename:text,fileprn:blob\nREP1.FR3|<blob 2>"},
        {"S2.1-03", "select max(sh_userid) as val from sh_sale.dbo.sh_users", {}, "val:int\n9"},
        {"S2.1-05", "select det_key val from _dets\r\nwhere det_code='0032'", {}, "val:int\n1"},
        {"S2.1-06",
         "select top(300) u_num as keys, u_num as code, cast(u_name as nvarchar(250)) as name from dbo._users\r\nwhere 1=1\r\n"
         "and cast(u_name as nvarchar(250)) like '%rav%'\r\nORDER BY name DESC",
         {},
         "keys:int,code:int,name:text\n2|2|ravok2\n1|1|ravok1"},
        {"S2.1-07",
         "select sh_userid, sh_name from sh_sale.dbo.sh_users\r\nwhere sh_usertype <> 3 and sh_userid not in (0,5)\r\norder by sh_userid",
         {},
         "sh_userid:int,sh_name:text\n7|شعبه دو"},
        // LF CR inside the statement; an integer literal lands in the text key column as '9'.
        {"S2.1-09",
         "INSERT INTO sh_sale.dbo.SH_USERSMENU(USERSCODE,MENUID,PARENTID,CS_SHOW,CS_ADD,CS_EDIT,CS_DELETE,FLAGS,HAS_PARENT)\n\r"
         " SELECT 9 USERSCODE,MENUID,PARENTID,CS_SHOW,CS_ADD,CS_EDIT,CS_DELETE,FLAGS,HAS_PARENT FROM sh_sale.dbo.SH_USERSMENU\n\r"
         " where userscode=5;",
         {},
         "userscode:text,n:int\n9|3",
         "select userscode, count(*) n from sh_sale.dbo.sh_usersmenu where userscode='9' group by userscode"},
        {"S2.1-10", "delete from sh_sale.dbo.SH_USERSMENU where userscode='5';", {}, "rows=3"},
        {"S2.2-01",
         "select distinct id,parent_id,title,has_parent,iif(PARENT_ID<>0 and HAS_PARENT = 0,1,0) checks from (\r\n"
         "select id,parent_id,title,has_parent from sh_sale.dbo.sh_menu\r\nwhere (parent_id='0' or has_parent=1)\r\nunion all\r\n"
         "select id,parent_id,title,has_parent from sh_sale.dbo.sh_menu\r\nwhere ID not in \r\n(select MENUID from sh_sale.dbo.sh_usersmenu \r\n"
         "where userscode=:P1)\r\nand not (parent_id='0' or has_parent=1)) Q\r\norder by ID",
         {{"p1", std::int64_t(5)}},
         "id:text,parent_id:text,title:text,has_parent:int,checks:int\n10|0|فروش|1|0\n1002|10|ورود|0|1\n97|0|شعب|1|0"},
        {"S2.2-02",
         "select sh_sale.dbo.sh_usersmenu.*, (select title from sh_sale.dbo.sh_menu where sh_sale.dbo.sh_menu.id=menuid) Title,"
         "iif(PARENTID<>0 and FLAGS<>0  and HAS_PARENT = 0,1,0) checks from sh_sale.dbo.sh_usersmenu\r\nwhere userscode=:p1\r\norder by menuid",
         {{"p1", std::string("5")}},
         "USERSCODE:text,MENUID:text,PARENTID:text,CS_SHOW:int,CS_ADD:int,CS_EDIT:int,CS_DELETE:int,FLAGS:int,HAS_PARENT:int,Title:text,checks:int\n"
         "5|10|0|1|0|0|0|1|1|فروش|0\n5|1001|10|1|0|0|0|1|0|پیش فاکتور|1\n5|9701|97|1|0|0|0|1|0|شعبه ۱۲|1"},
        {"S2.2-05", "delete from sh_sale.dbo.sh_usersmenu where menuid like '10%' and USERSCODE=5", {}, "rows=2"},
    };
}

#ifdef TSQL_POSTGRES_CORPUS
// Postgres counterpart of the users corpus.
TEST(CorpusUsersOnPostgres, SameRowsAsSqlite) {
    REQUIRE_POSTGRES();
    tsqltest::runCorpusOnPostgres(usersCases());
}
#else
// Each user case runs on its own fresh SQLite database.
TEST(CorpusUsers, StatementsAnswerAsSqlServer) { tsqltest::runCorpus(usersCases()); }

// An unquoted abc is read as a column name, so the logon statement fails outright instead of
// simply matching no user.
TEST(CorpusUsers, NonNumericLogonCodeIsAnSqlError) {
    tsql::Engine engine;
    tsqltest::Db db(engine);
    // error() returns "class: message", so this expectation pins both the error class and the
    // backend's wording.
    EXPECT_EQ(db.error("select * from sh_sale.dbo.sh_Users\r\nwhere sh_userid = abc\r\nand sh_pass = 'x'"),
              "sql: no such column: abc");
}
#endif
