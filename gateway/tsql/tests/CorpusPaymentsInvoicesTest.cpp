// Payments, cheque owners, invoices and VAT, transfers, stock and commission statements.
#include "Fixture.h"
#ifdef TSQL_POSTGRES_CORPUS
#include "PgFixture.h"
#endif

#include <gtest/gtest.h>

using tsqltest::Case;

namespace {
// Column header shared by every result read from the customer-pay table or its view, written as
// the name:type pairs that resultText in Fixture.h produces, so expected texts can be built by
// appending view-only columns and rows.
const char* kPayCols =
    "prkey:int,paynum:int,payamount:float,payflags:int,paytype:int,paydate:ansitext,payartkey:int,ChOwner:int,insert_user:int,edit_user:int";
// Appends the extra text straight after the last column name, so it must begin with ',' to widen
// the header or with '\n' to start the rows. For example, payCols("\n1|2|...") gives the bare
// ten-column header and one row, while payCols(",payamount_f:float\n...") first adds a column.
std::string payCols(const char* extra) { return std::string(kPayCols) + extra; }
}  // namespace

// runCorpus gives each case a new engine and a new in-memory database, so writes such as the
// delete in S5.1-03 or the date updates never reach a later case. Every expected row therefore
// comes from the test schema's seed data alone.
static std::vector<Case> paymentsCases() {
    // Worked example for payamount_f: a row with payflags 1 and payamount 20000 becomes -20000,
    // and a row with payflags 0 keeps 100000. A case with a fifth member is a write, and it is
    // judged by that check query's text instead of the "rows=N" count.
    return {
        {"S5.1-01",
         "select  TOP(100) sh_sale.dbo.sh_vwCustomerPay.*,case when payflags=0 then payamount else (-1)*payamount end payamount_f  from sh_sale.dbo.sh_vwCustomerPay\r\n"
         "where prkey>0\r\nand paydate between '1403/01/01' and '1403/12/29'\r\nand dpt_num in (12)\r\nand payflags in (0,1)\r\nORDER BY paynum DESC",
         {},
         payCols(",pr_Series:int,pr_Num:int,dpt_num:int,ic_Name:text,payamount_f:float\n"
                 "1|2|20000|1|2|1403/01/05|0|2|NULL|NULL|1403|1|12|علی رضایی|-20000\n"
                 "1|1|100000|0|1|1403/01/02|11|NULL|5|NULL|1403|1|12|علی رضایی|100000")},
        {"S5.1-03", "delete from sh_sale.dbo.sh_CustomerPay where prkey=1 and paynum=2", {}, "rows=1"},
        // The voucher date is written as a literal and read back through style 111.
        {"S5.1-06/07",
         "update _arts set art_date='2024-03-21 00:00:00.000' where art_key = 2",
         {},
         "val:ansitext\n2024/03/21",
         "select convert(varchar(10),art_date,111) val from dbo._arts\r\nwhere art_key=2"},
        {"S5.1-07 null",
         "update _arts set art_date=null where art_key = 2",
         {},
         "val:ansitext\nNULL",
         "select convert(varchar(10),art_date,111) val from dbo._arts\r\nwhere art_key=2"},
        {"S5.2-01",
         "select * from sh_sale.dbo.sh_CustomerPay\r\nwhere prKey = :p1\r\nand paynum = :p2",
         {{"p1", std::int64_t(1)}, {"p2", std::int64_t(2)}},
         payCols("\n1|2|20000|1|2|1403/01/05|0|2|NULL|NULL")},
        {"S5.2-03",
         "SELECT co_key vid,co_name vtitle FROM sh_Sale.dbo.sh_ChequeOwners order by co_key",
         {},
         "vid:int,vtitle:text\n1|بانک ملی\n2|بانک ملت"},
        {"S5.2-06", "select max(paynum) as val from sh_sale.dbo.sh_CustomerPay\r\nwhere prkey=1", {}, "val:int\n2"},
        // Three qualification styles of one table, and TOP 1 inside a subquery inside a nested CASE.
        {"S5.3-01",
         "select sh_sale.dbo.sh_CustomerPay.*, case when payflags=0 then payamount else (-1)*payamount end payamount_f,\r\n"
         "case when sh_sale.dbo.sh_CustomerPay.insert_user is null then '' else (select sh_name from sh_sale.dbo.sh_users where sh_CustomerPay.insert_user=sh_userid) end insert_username,\r\n"
         "case when sh_sale.dbo.sh_CustomerPay.edit_user is null then '' else (select sh_name from sh_sale.dbo.sh_users where sh_CustomerPay.edit_user=sh_userid) end edit_username,\r\n"
         "case when paytype = 2 then (select top 1 co_name from sh_sale.dbo.sh_ChequeOwners where co_key=ChOwner) else \r\n"
         "case when paytype=3 then 'کیپا' else 'نقدی' end end ChOwner_Name\r\nfrom sh_sale.dbo.sh_CustomerPay\r\nwhere prKey = :p1",
         {{"p1", std::int64_t(1)}},
         payCols(",payamount_f:float,insert_username:text,edit_username:text,ChOwner_Name:text\n"
                 "1|1|100000|0|1|1403/01/02|11|NULL|5|NULL|100000|شعبه یک||نقدی\n"
                 "1|2|20000|1|2|1403/01/05|0|2|NULL|NULL|-20000|||بانک ملت")},
        {"S5.3-11",
         "select isNull(net_Price,0)-isNull(cust_pay,0) val from sh_sale.dbo.sh_vwProformas\r\nwhere pr_key=1",
         {},
         "val:float\n40000"},
        {"S5.3-12", "select flags val from sh_sale.dbo.sh_vwProformas\r\nwhere pr_key=1", {}, "val:ansitext\n2"},
        {"S5.4-04",
         "select top(300) det_key as keys, det_code as code, cast(det_name as nvarchar(250)) as name from dbo._dets\r\nwhere 1=1\r\n"
         "and det_code like '0032%'\r\norder by det_code",
         {},
         "keys:int,code:text,name:text\n1|0032|مشتریان\n2|00320001|علی رضایی"},
        {"S5.4-06", "select max(co_key) as val from sh_Sale.dbo.sh_ChequeOwners", {}, "val:int\n2"},
    };
}

#ifdef TSQL_POSTGRES_CORPUS
// Built only when the Postgres corpus is enabled. It hands the same case list to
// runCorpusOnPostgres instead of the SQLite runner.
TEST(CorpusPaymentsOnPostgres, SameRowsAsSqlite) {
    REQUIRE_POSTGRES();
    tsqltest::runCorpusOnPostgres(paymentsCases());
}
#else
// In the SQLite build, a thrown tsql::Error inside a case is turned into a test failure that
// carries the statement text. The remaining cases still run.
TEST(CorpusPayments, StatementsAnswerAsSqlServer) { tsqltest::runCorpus(paymentsCases()); }
#endif

// Invoice, tax-record, stock-transfer and commission statements. S6.3-10 expects a count of 0 even
// though S6.3-12 inserts that same row, because each case starts from the seed again. S6.3-02
// expects exactly the two rows the insert-select copies for artkey 900 after its delete.
static std::vector<Case> invoicesCases() {
    // Worked example for S8.1-01: sh_getCommission from installTestObjects returns 0.01 for kind 0
    // and net*0.01 otherwise. With net_Price 135000 (140000 sale minus 5000 back), Commission is
    // 0.01*100 = 1 and CommissionAmount is 1350. Each placeholder has its own entry, even when p1
    // and p2 hold the same 900.
    return {
        // Two statements, parameters spread over them, an empty line and TABs.
        {"S6.3-02",
         "delete FROM sh_Sale.dbo.sh_Sales\r\nwhere sale_artkey=:p1;\r\n\r\ninsert into sh_Sale.dbo.sh_Sales (sale_artkey,sale_trkey,sale_order,sale_counts,sale_fee)\r\n"
         "SELECT  \r\n\tsart_artkey sale_artkey,str_key sale_trkey,srow sale_order,\r\n\tiptr_amount sale_counts,str_unitprice sale_fee\r\n"
         "FROM sh_Sale.dbo.sh_vwAllSales\r\nwhere sart_artkey=:p2;",
         {{"p1", std::int64_t(900)}, {"p2", std::int64_t(900)}},
         "sale_artkey:int,sale_trkey:int,sale_order:int,sale_counts:float,sale_fee:float\n900|1|1|2|2500\n900|2|2|1|1000",
         "select * from sh_Sale.dbo.sh_Sales order by sale_order"},
        {"S6.3-10",
         "select count(*) val from sh_Sale.dbo.sh_moadian\r\n where ShomareFactor='77' and FactorDate = '1403/01/05'",
         {},
         "val:int\n0"},
        {"S6.3-12",
         "insert into sh_Sale.dbo.sh_moadian(ShomareFactor,FactorDate,ReferenceNumber) values('77','1403/01/05','A1B2');",
         {},
         "rows=1"},
        // A union of two views inside a derived table, lines that start with a TAB.
        {"S7.1-01",
         "select * from (\r\nSELECT \r\n\tiartKey,artKey,artDate,sdate,stKey,stCode,stName,stCenter,targetSTKey,\r\n"
         "\ticKey,icCode,icName,iakKey,iakCode,iakName,cnt,matSum,art_RefNum\r\nFROM sh_Sale.dbo.sh_vwSend\r\n"
         "where  sdate between '1403/01/01' and '1403/01/31' and  icKey = 3\r\nunion all\r\nSELECT \r\n"
         "\tiartKey,artKey,artDate,sdate,stKey,stCode,stName,stCenter,targetSTKey,\r\n"
         "\ticKey,icCode,icName,iakKey,iakCode,iakName,cnt,matSum,art_RefNum\r\nFROM sh_Sale.dbo.sh_vwReceive\r\n"
         "where  sdate between '1403/01/01' and '1403/01/31' and  stCenter = 3\r\n) Q\r\norder by sdate,iartKey",
         {},
         "iartKey:int,artKey:int,artDate:datetime,sdate:ansitext,stKey:int,stCode:int,stName:text,stCenter:int,targetSTKey:int,"
         "icKey:int,icCode:text,icName:text,iakKey:int,iakCode:text,iakName:text,cnt:float,matSum:float,art_RefNum:int\n"
         "501|9001|2024-03-20 00:00:00.000|1403/01/01|21|21|شعبه|3|10|3|310-1|مرکز|7|K7|حواله|2|15000.5|NULL\n"
         "502|9002|2024-03-21 00:00:00.000|1403/01/02|10|10|مرکزی|3|21|3|310-1|مرکز|8|K8|رسید|2|15000.5|NULL"},
        {"S7.1-03",
         "select artKey val from sh_Sale.dbo.sh_vwReceive\r\nwhere cnt=2 and matSum=15000.5 and stCenter=3",
         {},
         "val:int\n9002"},
        {"S7.1-04",
         "update _VavIR_4rarur.dbo._Arts set art_refnum=2 where art_key=1",
         {},
         "art_RefNum:int\n2",
         "select art_RefNum from _Arts where art_key = 1"},
        {"S7.2-02",
         "select st_key vid,st_name vtitle from _Stocks order by st_key",
         {},
         "vid:int,vtitle:text\n10|مرکزی\n21|شعبه"},
        // Two levels of derived tables, a union whose second member alone is grouped, a date-time
        // join to the calendar, qualified functions inside casts, text parameters as date bounds.
        {"S8.1-01",
         "select dpt_num,dpt_name,cast(sale_price as float) sale_price,cast(back_price as float) back_price,cast(net_Price as float) net_Price, \r\n"
         "  cast(sh_sale.dbo.sh_getCommission(0,dpt_num, net_Price) as float)*100 Commission,\r\n"
         "  cast(sh_sale.dbo.sh_getCommission(1,dpt_num, net_Price) as float) CommissionAmount from (\r\n"
         "select dpt_num,sh_name dpt_name,sum(sale_price) sale_price,sum(back_price) back_price, sum(sale_price-back_price) net_Price from sh_sale.dbo.sh_users, (\r\n"
         "select  dpt_num,net_Price sale_price, 0 back_price from sh_sale.dbo.sh_vwProformas0\r\nwhere pr_Key>0\r\nand sdate between :D1 and :D2\r\n"
         "and dpt_num in (SELECT sh_dept FROM sh_sale.dbo.sh_users where sh_flags=1)\r\n\r\nand flags in (0,2,3)\r\nunion all\r\n"
         "select art_Dept dpt_num,0 sale_price, sum(isnull(str_price,0)-isnull(str_directdiscount,0))*100 back_price from _SalesTranses,_SalesArts,_arts,sh_sale.dbo.sh_Calendar\r\n"
         "where sart_ArtKey=str_ArtKey\r\nand sart_ArtKey=Art_Key\r\nand art_date=mdate\r\nand sart_DocKind=1\r\nand art_dept > 1\r\nand sdate between :D3 and :D4\r\n"
         "group by art_Dept ) Q\r\nwhere dpt_num=sh_dept\r\ngroup by dpt_num,sh_name) QQ\r\n"
         "where dpt_num in (SELECT distinct dptkey FROM sh_Sale.dbo.sh_Commission)\r\norder by 1",
         {{"D1", std::string("1403/01/01")},
          {"D2", std::string("1403/12/29")},
          {"D3", std::string("1403/01/01")},
          {"D4", std::string("1403/12/29")}},
         "dpt_num:int,dpt_name:text,sale_price:float,back_price:float,net_Price:float,Commission:float,CommissionAmount:float\n"
         "12|شعبه یک|140000|5000|135000|1|1350"},
    };
}

#ifdef TSQL_POSTGRES_CORPUS
// Postgres counterpart of the invoices corpus, built only with the Postgres corpus enabled.
TEST(CorpusInvoicesOnPostgres, SameRowsAsSqlite) {
    REQUIRE_POSTGRES();
    tsqltest::runCorpusOnPostgres(invoicesCases());
}
#else
// Runs each invoice case on its own fresh SQLite database.
TEST(CorpusInvoices, StatementsAnswerAsSqlServer) { tsqltest::runCorpus(invoicesCases()); }

// The administrator's object tree and browser read SQL Server's catalogue.
TEST(CorpusTools, CatalogueQueriesAnswerFromSqlite) {
    // No installTestObjects call is made here, because none of the catalogue queries use the
    // scalar functions.
    tsql::Engine engine;
    // Db runs the test schema file on construction and throws if it fails, so the lists below are
    // exactly the views and columns that schema defines.
    tsqltest::Db db(engine);
    // xtype 'V' picks the views. The expected order ignores case: sh_vwcustomer comes before
    // sh_vwCustomerPay, and sh_vwmenuitems comes before sh_vwProformas. A plain byte order would
    // put every upper-case letter ahead of the lower-case ones.
    EXPECT_EQ(
        db.text("SELECT name tablename FROM SYSOBJECTS where xtype='V' order by name"),
        "tablename:text\nsh_vwAllSales\nsh_vwBossDiscount\nsh_vwcustomer\nsh_vwCustomerPay\nsh_vwCustomerProformas\nsh_vwInvoice\nsh_vwmenuitems\n"
        "sh_vwProformas\nsh_vwProformas0\nsh_vwReceive\nsh_vwSend\nsh_vwTariffs");
    // The table name is written in upper case yet matches the lower-case table. The '' column is
    // typed ansitext like any plain literal. field_length is NULL for int and 100 for nvarchar.
    EXPECT_EQ(
        db.text(
            "select\n\tCOLUMN_NAME field_name,'' View_script,\n\tDATA_TYPE field_type,\n\tCHARACTER_MAXIMUM_LENGTH  field_length,\n"
            "\tcase when IS_NULLABLE = 'NO' then '0' else '1' end field_not_null_constraint\nfrom INFORMATION_SCHEMA.COLUMNS\n"
            "where TABLE_NAME='SH_CHEQUEOWNERS'\norder by ORDINAL_POSITION"),
        "field_name:text,View_script:ansitext,field_type:text,field_length:int,field_not_null_constraint:ansitext\n"
        "co_key||int|NULL|1\nco_name||nvarchar|100|1");
    // The stored definition is the view's creation text. Only its start is compared below, since
    // the rest depends on the schema file.
    tsql::ExecResult def =
        db.run("SELECT definition View_script\nFROM sys.sql_modules\nWHERE object_id = OBJECT_ID('SH_VWMENUITEMS')");
    // ASSERT ends the test when no row comes back, so the indexing on the next line never touches
    // an empty result.
    ASSERT_EQ(def.results.at(0).rows.size(), 1u);
    // rfind with start position 0 returns 0 only when the text begins with the prefix, which makes
    // this a starts-with test.
    EXPECT_EQ(std::get<std::string>(def.results[0].rows[0][0]).rfind("CREATE VIEW sh_vwmenuitems AS", 0), 0u);
    EXPECT_EQ(db.text("select * from _Units"), "ut_num:int,ut_name:text\n1|عدد");
}
#endif
