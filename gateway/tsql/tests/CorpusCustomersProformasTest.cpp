// Customer list and entry, proforma list, actions, entry, items and goods search.
#include "Fixture.h"
#ifdef TSQL_POSTGRES_CORPUS
#include "PgFixture.h"
#endif

#include <gtest/gtest.h>

using tsqltest::Case;

namespace {

// The header shared by the proforma views' rows, before the columns each statement adds.
const char* kProformaCols =
    "pr_Key:int,flags:ansitext,pr_Series:int,pr_Num:int,dpt_num:int,sdate:ansitext,pr_CustKey:int,ic_Name:text,ic_code:text,"
    "net_Price:float,cust_pay:float";

// Appends the statement's extra header columns and its rows to the shared part.
std::string cols(const char* extra) { return std::string(kProformaCols) + extra; }

}  // namespace

static std::vector<Case> customersCases() {
    // Each Case holds an id, the statement, its parameters and the expected text; for a write it
    // also holds a query whose result is compared instead. S3.1-01 counts customer 1's proformas
    // through a database-qualified table and gets 3. In S3.1-03, rem_fee is net_Price minus
    // cust_pay: 140000 - 100000 = 40000 and 30000 - 30000 = 0. S3.1-04 shows an empty pr_Desc as
    // nothing after the last |. S3.2-02 reads the last key of _AddressBook, which is 1.
    return {
        {"S3.1-01",
         "select top(100) v.*,(SELECT count(*) FROM _VavIR_4rarur.dbo._Proformas where pr_CustKey=ic_Key) counts from sh_sale.dbo.sh_vwcustomer v\r\n"
         "where ic_key>0\r\nand mobile like '%0912%'\r\n And upper(ic_Name) like '%رضایی%'\r\nORDER BY ic_name DESC",
         {},
         "ic_key:int,ic_code:text,ic_Name:text,ic_ParentKey:int,det_code:text,mobile:text,det_AddressBookKey:int,counts:int\n"
         "1|310-1|علی رضایی|310|00320001|09121234567|1|3"},
        {"S3.1-02",
         "select ic_name val from sh_sale.dbo.sh_vwcustomer\r\nwhere det_AddressBookKey=1",
         {},
         "val:text\nعلی رضایی"},
        {"S3.1-03",
         "select  TOP(100) sh_sale.dbo.sh_vwCustomerProformas.*,isnull((select count(*) from sh_Sale.dbo.sh_PrintProformas where pp_prKey=pr_Key),0) Printed, "
         "isnull((select sum(case when payflags=0 then payamount else (-1)*payamount end) from sh_sale.dbo.sh_CustomerPay where prkey=pr_key and payflags in (0,1)),0) as sh_payamount, "
         "(select count(*) from _VavIR_4rarur.dbo._ProformaTranses where prtr_ProformaKey = pr_key) counts,isNull(net_Price,0)-isNull(cust_pay,0) rem_fee "
         "from sh_sale.dbo.sh_vwCustomerProformas\r\nwhere pr_Key>0\r\nand ic_code = '310-1'\r\nand pr_Num in (1,3)\r\norder by pr_Series desc, pr_Num desc",
         {},
         cols(",Printed:int,sh_payamount:float,counts:int,rem_fee:float\n"
              "3|1|1403|3|14|1403/02/12|1|علی رضایی|310-1|30000|30000|0|30000|1|0\n"
              "1|2|1403|1|12|1403/01/01|1|علی رضایی|310-1|140000|100000|2|80000|2|40000")},
        {"S3.1-04",
         "select * from dbo._Proformas\r\nwhere pr_key =:p1",
         {{"p1", std::int64_t(2)}},
         "pr_key:int,pr_Series:int,pr_Num:int,pr_Date:datetime,pr_sdate:ansitext,pr_Dept:int,pr_CustKey:int,pr_OCNationalId2:ansitext,pr_Desc:text\n"
         "2|1403|2|2024-04-01 00:00:00.000|1403/01/13|12|1|4|"},
        {"S3.2-01",
         "select * from _AddressBook\r\nwhere ab_key = :p1",
         {{"p1", std::int64_t(1)}},
         "ab_key:int,ab_Name:text,ab_SurnameFirm:text,ab_isfirm:int,ab_NationalId:ansitext,ab_PostalCode:ansitext,ab_GUID:ansitext\n"
         "1|علی|رضایی|0|0012345678|NULL|NULL"},
        {"S3.2-02", "SELECT IDENT_CURRENT('_AddressBook') as LastKey", {}, "LastKey:int\n1"},
        {"S3.2-03",
         "update _dets set det_name='علی رضایی',det_OtherName='تهران',det_GovCode='0912' where det_key=2;",
         {},
         "det_Name:text,det_OtherName:text,det_GovCode:text\nعلی رضایی|تهران|0912",
         "select det_Name, det_OtherName, det_GovCode from _Dets where det_Key=2"},
        {"S3.2-07",
         "SELECT top(50) * from sh_sale.dbo.sh_vwcustomer\r\nwhere ic_key>0\r\nand ic_ParentKey = 310\r\nand det_code like '%0001%'\r\norder by ic_name",
         {},
         "ic_key:int,ic_code:text,ic_Name:text,ic_ParentKey:int,det_code:text,mobile:text,det_AddressBookKey:int\n1|310-1|علی رضایی|310|00320001|09121234567|1"},
    };
}

#ifdef TSQL_POSTGRES_CORPUS
TEST(CorpusCustomersOnPostgres, SameRowsAsSqlite) {
    REQUIRE_POSTGRES();
    // The same cases, run through the PostgreSQL fixture.
    tsqltest::runCorpusOnPostgres(customersCases());
}
#else
TEST(CorpusCustomers, StatementsAnswerAsSqlServer) { tsqltest::runCorpus(customersCases()); }
#endif

static std::vector<Case> proformasCases() {
    // S4.1-01 keeps both proformas, because their rem_fee values of 40000 and 0 lie between -50000
    // and 50000, and net_Price DESC puts 140000 first. S4.2-03 sums two union parts: no payment
    // row has payartkey 0 with payflags below 1, so counts is 0, while payamount is 100000.
    // S4.2-04 deletes the two lines of proforma 1. S4.2-07 writes '1' to pr_OCNationalId2 and
    // reads flags '1' back through the view. S4.4-03 compares the text '2' with an integer key and
    // keeps a tariff whose end date is NULL.
    return {
        // The list: TOP moves behind the clicked ORDER BY, flags is a text code compared with a number.
        {"S4.1-01",
         "select  TOP(100) sh_sale.dbo.sh_vwProformas0.*,isnull((select count(*) from sh_Sale.dbo.sh_PrintProformas where pp_prKey=pr_Key),0) Printed, "
         "isnull((select sum(case when payflags=0 then payamount else (-1)*payamount end) from sh_sale.dbo.sh_CustomerPay where prkey=pr_key and payflags in (0,1)),0) as sh_payamount, "
         "(select count(*) from _ProformaTranses where prtr_ProformaKey = pr_key) counts,isNull(net_Price,0)-isNull(cust_pay,0) rem_fee from sh_sale.dbo.sh_vwProformas0\r\n"
         "where pr_Key>0\r\nand sdate between '1403/01/01' and '1403/12/19'\r\nand flags <> 4\r\nand dpt_num in (12,14)\r\n"
         " And(upper(ic_Name) like '%علی%'  or  upper(ic_Name) like '%رضا%')\r\nand isNull(net_Price,0)-isNull(cust_pay,0) between -50000 and 50000\r\n"
         "ORDER BY net_Price DESC",
         {},
         cols(",Printed:int,sh_payamount:float,counts:int,rem_fee:float\n"
              "1|2|1403|1|12|1403/01/01|1|علی رضایی|310-1|140000|100000|2|80000|2|40000\n"
              "3|1|1403|3|14|1403/02/12|1|علی رضایی|310-1|30000|30000|0|30000|1|0")},
        {"S4.1-02",
         "SELECT sh_dept vid,sh_name vtitle FROM sh_sale.dbo.sh_users where sh_flags=1 and sh_dept in (12,14) order by sh_center",
         {},
         "vid:int,vtitle:text\n12|شعبه یک\n14|شعبه دو"},
        {"S4.2-03",
         "select sum(counts) counts, sum(payamount) payamount from (\r\nselect count(*) counts,0 payamount from sh_sale.dbo.sh_CustomerPay\r\n"
         "where prkey=:p1\r\nand payartkey=0\r\nand payflags < 1\r\nunion all\r\nselect 0 counts,sum(payamount) payamount from sh_sale.dbo.sh_CustomerPay\r\n"
         "where prkey=:p2\r\nand payartkey>0) Q",
         {{"p1", std::int64_t(1)}, {"p2", std::int64_t(1)}},
         "counts:int,payamount:float\n0|100000"},
        {"S4.2-04", "delete from _ProformaTranses where prtr_ProformaKey=1;", {}, "rows=2"},
        {"S4.2-07",
         "update _Proformas set pr_OCNationalId2='1' where pr_key=2",
         {},
         "flags:ansitext\n1",
         "select flags from sh_sale.dbo.sh_vwProformas0 where pr_Key = 2"},
        {"S4.2-10",
         "insert into sh_sale.dbo.sh_PrintProformas(pp_prKey,pp_date,pp_userid) values(3,'1403/02/13',5);",
         {},
         "n:int\n1",
         "select count(*) n from sh_sale.dbo.sh_PrintProformas where pp_prKey = 3"},
        // Two qualified stars of different views in a union inside a derived table.
        {"S4.2-02",
         "select * from (\r\nselect 1 val,sh_sale.dbo.sh_vwInvoice.* from sh_sale.dbo.sh_vwInvoice\r\nwhere pr_key=:pr_key\r\nunion all\r\n"
         "select 2 val, sh_sale.dbo.sh_vwBossDiscount.* from sh_sale.dbo.sh_vwBossDiscount \r\nwhere pr_key=:pr_key2) Q\r\n"
         "where q.prtr_price <> 0\r\nand prtr_TransKind >= 0\r\norder by val,orders",
         {{"pr_key", std::int64_t(1)}, {"pr_key2", std::int64_t(3)}},
         "val:int,pr_key:int,prtr_price:float,prtr_TransKind:int,orders:int\n1|1|100000|0|1024\n1|1|50000|0|2048\n2|3|-2000|1|0"},
        {"S4.3-02",
         "SELECT ic_Key,ic_DetKey,ic_Num,ic_Code,ic_Name, det_code,det_GovCode mobile,det_OtherName address,isNull(ic_SalesCalcGroupKey,0) as ic_SalesCalcGroupKey "
         "FROM _InvCenters,_dets\r\nwhere ic_DetKey=det_key\r\nand ic_key = 1",
         {},
         "ic_Key:int,ic_DetKey:int,ic_Num:int,ic_Code:text,ic_Name:text,det_code:text,mobile:text,address:text,ic_SalesCalcGroupKey:int\n"
         "1|2|1|310-1|علی رضایی|00320001|09121234567|NULL|0"},
        {"S4.3-04",
         "select max(prtr_Order) val from _ProformaTranses\r\nwhere prtr_ProformaKey=1",
         {},
         "val:int\n2048"},
        {"S4.3-06", "select max(pr_Num) as val from _Proformas\r\nwhere pr_Series=1403", {}, "val:int\n3"},
        {"S4.3-07", "SELECT IDENT_CURRENT('_proformas') as LastKey", {}, "LastKey:int\n3"},
        {"S4.4-02",
         "select mat_key,mat_code,mat_unit,mat_name,ut_name from _Mats,_Units\r\nwhere mat_Unit=ut_Num\r\nand mat_IsSellable = 1\r\n"
         "and mat_cdc = 0\r\nand mat_key = :p1",
         {{"p1", std::int64_t(100)}},
         "mat_key:int,mat_code:ansitext,mat_unit:int,mat_name:text,ut_name:text\n100|M-100|1|تشک طبی|عدد"},
        // Current tariffs: date-times against GETDATE(), a text parameter against an integer key.
        {"S4.4-03",
         "SELECT * FROM sh_sale.dbo.sh_vwTariffs \r\nwhere ((tar_EndDate is null) or (tar_StDate <= GETDATE() and tar_EndDate >= GETDATE())) \r\n"
         "and mat_key= :p1\r\nand tar_CustCalcGroupKey = :p2\r\nand tarl_Disabled = 0",
         {{"p1", std::int64_t(100)}, {"p2", std::string("2")}},
         "tarl_Key:int,tar_StDate:datetime,tar_EndDate:datetime,mat_key:int,tar_CustCalcGroupKey:int,tarl_Disabled:int,tarl_UnitPrice:float\n"
         "1|2024-01-01 00:00:00.000|2099-01-01 00:00:00.000|100|2|0|5000\n3|NULL|NULL|100|2|0|4500"},
        {"S4.4-04", "select mat_key val from _mats\r\nwhere mat_code = 'M-101'", {}, "val:int\n101"},
        {"S4.5-03",
         "insert into sh_sale.dbo.sh_BossDiscount(bd_prkey,bd_prdiscount,bd_bossdiscount,bd_date,bd_insertuserid,bd_edituserid) "
         "values(1,2.5,0,'1403/01/05',5,5);",
         {},
         "bd_prkey:int,bd_prdiscount:float,bd_bossdiscount:float,bd_date:ansitext,bd_insertuserid:int,bd_edituserid:int\n1|2.5|0|1403/01/05|5|5",
         "select * from sh_sale.dbo.sh_BossDiscount where bd_prkey = 1"},
        // A schema-qualified function inside CASE, and 'دارد'as without a blank.
        {"S4.6-01",
         "select top(200) mat_key,mat_code,mat_unit,mat_name,ut_name ,sh_sale.dbo.sh_getAdvMatBalance(mat_key, 21, 0, 5000,7000) as matbalance1, "
         "case when sh_sale.dbo.sh_getAdvMatBalance(mat_key, 10, 0, 5000,7000) <= 0 then cast('ندارد' as nvarchar(10)) else cast('دارد'as nvarchar(10)) end as matStockCaption  "
         "from _Mats,_Units\r\nwhere mat_Unit=ut_Num\r\nand mat_IsSellable = 1\r\nand mat_cdc = 0\r\norder by mat_name",
         {},
         "mat_key:int,mat_code:ansitext,mat_unit:int,mat_name:text,ut_name:text,matbalance1:float,matStockCaption:text\n"
         "101|M-101|1|بالش|عدد|1|دارد\n100|M-100|1|تشک طبی|عدد|0|ندارد"},
    };
}

#ifdef TSQL_POSTGRES_CORPUS
TEST(CorpusProformasOnPostgres, SameRowsAsSqlite) {
    REQUIRE_POSTGRES();
    tsqltest::runCorpusOnPostgres(proformasCases());
}
#else
TEST(CorpusProformas, StatementsAnswerAsSqlServer) { tsqltest::runCorpus(proformasCases()); }

// Both rows already exist in the test data: sh_relations key 1, and user 5's menu '10'. The first
// 30 characters are "sql: " followed by SQLite's UNIQUE constraint message.
TEST(CorpusProformas, DuplicateKeyInsertFails) {
    tsql::Engine engine;
    tsqltest::Db db(engine);
    for (const char* sql : {"insert into sh_sale.dbo.sh_relations(prkey) values(1);",
                            "insert into sh_sale.dbo.sh_usersmenu (USERSCODE, MENUID) values (5, '10')"})
        EXPECT_EQ(db.error(sql).substr(0, 30), "sql: UNIQUE constraint failed:") << sql;
}
#endif
