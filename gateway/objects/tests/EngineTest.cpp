// The client's own T-SQL texts through the translator and the registered procedures, on the demo
// data: what the windows send for the life cycle, the print, the vouchers, transfers and reports.
#include "TestDb.h"

#include "tsql/Engine.h"

using objects::test::TestDb;

namespace {

// Test fixture that adds a tsql::Engine to the demo database, so the client's T-SQL texts can be
// run through the translator and the registered procedures instead of being sent as SQLite
// directly.
class EngineDb : public TestDb {
public:
    // The constructor registers the procedures on engine_ and prepares the connection before any
    // test calls run(), so the first EXEC in a test already resolves.
    EngineDb() {
        objects::registerProcedures(engine_);
        tsql::prepareSqliteConnection(db());
    }
    // Runs the whole text on the fixture's connection with named parameters such as :p1. A
    // tsql::Error from the engine is not caught here; it reaches the test, which
    // AFailingExecIsAnErrorAndTheRequestRollsBack relies on.
    tsql::ExecResult run(const std::string& sql, const tsql::Params& p = {}) const {
        return engine_.execute(conn(), sql, p);
    }
    // The first value of the last result set, as text.
    std::string scalar(const std::string& sql, const tsql::Params& p = {}) const {
        // The last result set is used, so a batch of declares, sets and inserts that ends in one
        // SELECT yields that SELECT. There must be at least one result set with at least one row:
        // rows.at(0) throws std::out_of_range on an empty result.
        auto r = run(sql, p);
        const tsql::Value& v = r.results.back().rows.at(0).at(0);
        if (auto i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
        // std::to_string prints six decimals, so a float 1 reads "1.000000", which is the text the
        // balance checks compare against.
        if (auto d = std::get_if<double>(&v)) return std::to_string(*d);
        if (auto s = std::get_if<std::string>(&v)) return *s;
        // Any value that is not an integer, double or string, such as a SQL null, is reported as
        // the text "NULL".
        return "NULL";
    }

private:
    // One engine per fixture, holding the procedures registered in the constructor.
    tsql::Engine engine_;
};

}  // namespace

TEST(ClientTexts, ProformaListWithTheClientsComputedColumns) {
    EngineDb t;
    // The base demo's proformas only (demo files of other windows add theirs from key 3000).
    t.exec(
        "DELETE FROM _ProformaTranses WHERE prtr_ProformaKey >= 3000; DELETE FROM sh_relations WHERE prkey >= 3000;"
        " DELETE FROM _Proformas WHERE pr_key >= 3000;");
    // Sent exactly as the client writes it, with CR LF line breaks, TOP(100), isnull and
    // three-part sh_sale.dbo names, so the translator has to accept all of these.
    auto r = t.run(
        "select  TOP(100) sh_sale.dbo.sh_vwProformas0.*,isnull((select count(*) from sh_Sale.dbo.sh_PrintProformas where "
        "pp_prKey=pr_Key),0) Printed, isnull((select sum(case when payflags=0 then payamount else (-1)*payamount end) from "
        "sh_sale.dbo.sh_CustomerPay where prkey=pr_key and payflags in (0,1)),0) as sh_payamount, (select count(*) from "
        "_ProformaTranses where prtr_ProformaKey = pr_key) counts,isNull(net_Price,0)-isNull(cust_pay,0) rem_fee from "
        "sh_sale.dbo.sh_vwProformas0\r\nwhere pr_Key>0\r\nand sdate between '1404/01/01' and '1404/12/29'\r\n"
        "and flags <> 4\r\norder by pr_Series desc, pr_Num desc");
    // One SELECT gives one result set; with keys from 3000 removed, 11 proformas pass the date
    // filter and flags <> 4.
    ASSERT_EQ(r.results.size(), 1u);
    EXPECT_EQ(r.results[0].rows.size(), 11u);
    // For proforma 8, the net price less the customer's payments leaves 50000.
    EXPECT_EQ(t.scalar("select rem_fee from (select isNull(net_Price,0)-isNull(cust_pay,0) rem_fee, pr_Key"
                       " from sh_sale.dbo.sh_vwProformas0) q where pr_Key = 8"),
              "50000");
}

TEST(ClientTexts, LifeCycleWithExec) {
    EngineDb t;
    // New proforma, its key read back, a line, the warehouse request and its reservation marking.
    t.run(
        "insert into dbo._Proformas (pr_DocKind, pr_Dept, pr_CalcState, pr_Series, pr_Num, pr_Date, pr_CustKey,"
        " pr_SalesKindKey, pr_SalesCenterKey, pr_DeliveryCondKey, pr_PaymentMethodKey, pr_DeliveryAddr, pr_Desc,"
        " pr_OCNationalId2) values (0, 2, 0, 1404, 12, '2025-06-15 00:00:00.000', 301, 1, 2, 1, 1, '', '', '1')");
    // IDENT_CURRENT reads back the key of the proforma just inserted; every later statement in the
    // test is built on that text.
    std::string pr = t.scalar("select IDENT_CURRENT('_Proformas')");
    t.run("insert into sh_sale.dbo.sh_relations (prkey) values (" + pr + ")");
    t.run(
        "insert into _ProformaTranses (prtr_ProformaKey, prtr_Order, prtr_MatKey, prtr_Amount, prtr_TariffLineKey,"
        " prtr_UnitPrice, prtr_Price, prtr_DirectDiscount, prtr_DirectTax, prtr_Inserter, prtr_OtherNum) values (" +
        pr + ", 1024, 3, 1, 3, 900000, 900000, 0, 90000, 101, 10)");
    // The EXEC carries a trailing semicolon, as the client sends it; afterwards the proforma's
    // flags read 2 and sh_relations holds the request key.
    t.run("EXEC sh_sale.dbo.sh_GenerateInvArts " + pr + ";");
    EXPECT_EQ(t.scalar("select flags from sh_sale.dbo.sh_vwProformas0 where pr_key = " + pr), "2");
    std::string request = t.scalar("select prinvkey from sh_sale.dbo.sh_relations where prkey = " + pr);
    // The client marks the request lines as reserved, skipping goods listed in sh_mats.
    t.run("update _InvPreTranses set iptr_Reserved = 1 where iptr_InvPreArtKey = " + request +
          " and iptr_MatKey not in (select sh_matkey from sh_sale.dbo.sh_mats)");
    EXPECT_EQ(t.scalar("select cast(sh_sale.dbo.sh_getAdvMatBalance(3,10,2,0,0) as float)"), "1.000000");

    // A card payment, its voucher, settlement and its undo.
    t.run(
        "insert into sh_sale.dbo.sh_CustomerPay (prkey, paynum, paytype, payflags, payamount, paydate, payfishno,"
        " paydesc, paybpkey, ChOwner, payartkey, insert_user, insert_date) values (" +
        pr + ", 1, 1, 0, 99000000, '1404/03/25', '7001', '', 6, 1, 0, 2, '1404/03/25')");
    t.run("EXEC sh_sale.dbo.sh_GenerateCashPayArts " + pr + ",1,2;");
    EXPECT_EQ(t.scalar("select convert(varchar(10),art_date,111) from _arts where art_key = (select payartkey"
                       " from sh_sale.dbo.sh_CustomerPay where prkey = " +
                       pr + " and paynum = 1)"),
              "2025/06/15");
    // Once the voucher exists, the payment covers the whole net price and nothing remains.
    EXPECT_EQ(
        t.scalar("select isNull(net_Price,0)-isNull(cust_pay,0) from sh_sale.dbo.sh_vwProformas0 where pr_key = " + pr),
        "0");
    // State 3 is settlement; the list view shows it as flags 3, and setting the state back to 2
    // undoes it.
    t.run("update _Proformas set pr_OCNationalId2='3' where pr_key=" + pr);
    EXPECT_EQ(t.scalar("select count(*) from sh_sale.dbo.sh_vwProformas0 where flags = '3' and pr_key = " + pr), "1");
    t.run("update _Proformas set pr_OCNationalId2='2' where pr_key=" + pr);
    // Cancellation releases the reservation; undoing it restores it.
    t.run("update _Proformas set pr_OCNationalId2='4' where pr_key=" + pr);
    EXPECT_EQ(t.scalar("select cast(sh_sale.dbo.sh_getAdvMatBalance(3,10,2,0,0) as float)"), "0.000000");
    t.run("update _Proformas set pr_OCNationalId2='2' where pr_key=" + pr);
    EXPECT_EQ(t.scalar("select cast(sh_sale.dbo.sh_getAdvMatBalance(3,10,2,0,0) as float)"), "1.000000");
}

// The EXEC texts use a tab after EXEC, mixed-case database names, spaces around commas and decimal
// and negative arguments; each form must reach its procedure.
TEST(ClientTexts, ExecSpellingsAndArguments) {
    EngineDb t;
    t.run("EXEC\tsh_Sale.dbo.sh_GenerateReceiveArt 8 , 101 , 4 , 21;");
    // The receipt procedure fills art_RefNum on voucher 8, which lives in the _VavIR_4rarur
    // database.
    EXPECT_NE(t.scalar("select art_RefNum from _VavIR_4rarur.dbo._Arts where art_key = 8"), "NULL");
    t.run("EXEC sh_sale.dbo.sh_CalculateTax 1");
    EXPECT_EQ(t.scalar("select str_DirectTax from sh_sale.dbo.sh_vwSaleTranses where str_key = 1"), "13000000");
    t.run("EXEC sh_sale.dbo.sh_GenerateBossDiscount 8,2.5,1,11;");
    // This second call, with -12.5, runs after the 2.5 call on the same proforma; the view is
    // checked after both.
    t.run("EXEC sh_sale.dbo.sh_GenerateBossDiscount 8,-12.5,1,11;");
    EXPECT_EQ(t.scalar("select bossdiscount from sh_sale.dbo.sh_vwProformas where pr_Key = 8"), "-1000");
    // A call with no arguments fills the ReferenceNumber of invoice 1004.
    t.run("EXEC sh_sale.dbo.sh_updatemoadian;");
    EXPECT_EQ(t.scalar("select ReferenceNumber from sh_sale.dbo.sh_vwSaleArts where sart_Num = 1004"),
              "R9S8T7U6V5W4X3Y2");
}

// The failing EXEC follows an update in the same text. The BEGIN and ROLLBACK here stand for the
// gateway's request transaction, and the dump comparison shows the update is undone along with
// everything else.
TEST(ClientTexts, AFailingExecIsAnErrorAndTheRequestRollsBack) {
    EngineDb t;
    // The full text dump taken before the request, to be compared after the rollback.
    std::string before = t.dump();
    t.exec("BEGIN");
    try {
        t.run("update _Proformas set pr_Desc = 'x' where pr_key = 2;\nEXEC sh_sale.dbo.sh_GenerateInvArts 2;");
        // Reached only if run() returned normally. Proforma 2 is already in state 2, so the
        // request procedure must refuse it.
        ADD_FAILURE() << "a request for a proforma in state 2 must fail";
    } catch (const tsql::Error& e) {
        // The error has to carry a message; it is not enough for it to be thrown.
        EXPECT_NE(std::string(e.what()), "");
    }
    t.exec("ROLLBACK");
    EXPECT_EQ(t.dump(), before);
}

TEST(ClientTexts, TariffsOfToday) {
    EngineDb t;
    // Today's date is the real one here, so only the open-ended tariffs are certain to be valid.
    auto r = t.run(
        "select * from sh_sale.dbo.sh_vwTariffs where ((tar_EndDate is null) or (tar_StDate <= GETDATE()"
        " and tar_EndDate >= GETDATE())) and mat_key = :p1 and tar_CustCalcGroupKey = :p2 and tarl_Disabled = 0",
        {{"p1", std::int64_t{1}}, {"p2", std::string("1")}});
    // Exactly one tariff row must match for good 1 in calculation group '1'.
    ASSERT_EQ(r.results.size(), 1u);
    ASSERT_EQ(r.results[0].rows.size(), 1u);
}

TEST(ClientTexts, VatCalculationOfAnInvoice) {
    EngineDb t;
    // S1 (voucher 11): snapshot of the lines, rules cleared, VAT per line, state 1, the 408 line.
    auto saved = t.run(
        "delete FROM sh_Sale.dbo.sh_Sales\nwhere sale_artkey=:p1;\n\n"
        "insert into sh_Sale.dbo.sh_Sales (sale_artkey,sale_trkey,sale_order,sale_matkey,sale_counts,"
        "sale_fee,sale_rowfee,sale_discount,sale_taxfee)\nSELECT  \n"
        "\tsart_artkey sale_artkey,str_key sale_trkey,srow sale_order,itr_matkey sale_matkey,\n"
        "\tiptr_amount sale_counts,str_unitprice sale_fee, str_price sale_rowfee, str_directdiscount "
        "sale_discount,str_directtax sale_taxfee\nFROM sh_Sale.dbo.sh_vwAllSales\nwhere sart_artkey=:p2;",
        {{"p1", std::int64_t{11}}, {"p2", std::int64_t{11}}});
    // Invoice 11 has a single line, so the snapshot copies one row into sh_Sales.
    EXPECT_EQ(saved.rowsAffected, 1);
    std::string clear = "update _SalesTranses set str_PriceOrg=0,str_TariffLineKey = null";
    // Adds str_TariffChangeRuleKey1 to str_TariffChangeRuleKey10 to the statement, clearing all
    // ten rule columns as the client does.
    for (int i = 1; i <= 10; ++i) clear += ",str_TariffChangeRuleKey" + std::to_string(i) + "=null";
    t.run(clear + " where str_artkey = 11");
    auto lines =
        t.run("select * from _SalesTranses where str_ArtKey=:p1 order by str_Order", {{"p1", std::int64_t{11}}});
    // Runs the VAT procedure once per line. Column 0 must hold an integer key; otherwise std::get
    // throws std::bad_variant_access.
    for (const auto& row : lines.results[0].rows)
        t.run("EXEC sh_sale.dbo.sh_CalculateTax " + std::to_string(std::get<std::int64_t>(row[0])));
    t.run("update _SalesArts set sart_OCEcoCode=1 where sart_artkey=11");
    // Same spacing rule as the item lines: the largest tr_Order plus 1024. With no lines yet,
    // ifnull gives 0, so the order is 1024.
    std::string order = std::to_string(
        std::stoll(t.value("SELECT ifnull(max(tr_Order), 0) FROM _Transes WHERE tr_ArtKey = 11")) + 1024);
    // The 408 line is inserted with zero debit and credit, kind 4 and its own voucher as
    // tr_OrgArtKey.
    t.run(
        "insert into _Transes(tr_ArtKey,tr_Order,tr_AccKey,tr_Deb,tr_Cre,tr_CheckMarks,tr_TotalState,tr_OwnerSW,"
        "tr_CFCDocRel,tr_SalesKind,tr_OrgArtKey) values(11," +
        order + ",408,0,0,0,0,3,0,4,11);");

    // State 1 after calculation; the tax of 13,000,000 is 10 % of the 130,000,000 amount.
    EXPECT_EQ(t.value("SELECT flags || '/' || amounts || '/' || tax_amount FROM sh_vwSaleArts WHERE sart_ArtKey = 11"),
              "1/130000000/13000000");
    // The items window shows the values before the calculation next to the new ones.
    EXPECT_EQ(t.value("SELECT prtr_DirectTax || '/' || str_directtax FROM sh_vwAllSales WHERE sart_artkey = 11"),
              "0/13000000");
    EXPECT_EQ(t.value("SELECT acc_Code || ':' || debit || ':' || credit FROM sh_vwArts WHERE art_key = 11"),
              "2108:0:0");
}

TEST(ClientTexts, NewCustomerBatchesReadBackTheCodesTheDatabaseForms) {
    EngineDb t;
    // NEWID() fills ab_GUID, so the translator has to provide it.
    t.run(
        "insert into _AddressBook (ab_Name, ab_SurnameFirm, ab_NationalId, ab_CellPhoneNum, ab_Address, ab_Gender,"
        " ab_IsFirm, ab_FirmKind, ab_GUID) values ('رضا', 'نوری', '0067890125', '09171234567', 'ونک', 1, 0, 0, NEWID())");
    std::string ab = t.scalar("select IDENT_CURRENT('_AddressBook')");
    // The client's batch, copied as it sends it: declares, the next det_Num under parent 3, the
    // insert, then @@IDENTITY and the code the database formed, both returned by a final SELECT.
    auto det = t.run(
        "declare @det_Key int;\ndeclare @det_ParentKey int;\ndeclare @det_code nvarchar(25);\ndeclare @det_Num int;\n"
        "declare @det_Name nvarchar(255);\ndeclare @det_OtherName nvarchar(255);\ndeclare @det_GovCode nvarchar(30);\n"
        "declare @det_DeptFree int;\ndeclare @det_Dept int;\ndeclare @abKey int;\nset @det_ParentKey = 3\n"
        "set @det_Name = 'رضا نوری'\nset @det_OtherName = 'ونک'\nset @det_GovCode = '09171234567'\nset @abKey = '" +
        ab +
        "'\n"
        "select @det_Num=(select IsNull(max(det_Num),0)+1 from _dets where det_ParentKey = @det_ParentKey);\n"
        "if (@det_Num is null) begin set @det_Num = 1; end;\n"
        "select @det_DeptFree=(select det_DeptFree from _dets where det_Key = @det_ParentKey);\n"
        "select @det_Dept=(select det_Dept from _dets where det_Key = @det_ParentKey);\n"
        "insert into _Dets (det_ParentKey, det_Num,det_Name, det_OtherName, det_DeptFree, det_Dept,det_GovCode,\n"
        "det_Kind,det_ChildrenDigitCount, det_DashChildrenCode, det_RC1, det_AddressBookKey)\n"
        "values (@det_ParentKey, @det_Num, @det_Name, @det_OtherName, @det_DeptFree, @det_Dept, @det_GovCode,0,0,0,1,@abKey);\n"
        "set @det_Key = @@IDENTITY;\nset @det_code = (select det_code from _dets where det_key=@det_Key);\n"
        "select @det_Key as detkey, @det_code as detcode;");
    // Only the final SELECT's result set is checked, and it must hold exactly one row.
    ASSERT_EQ(det.results.back().rows.size(), 1u);
    std::string detKey = std::to_string(std::get<std::int64_t>(det.results.back().rows[0][0]));
    // The code 10020104 is formed by the database on insert; the batch only supplies parent and
    // number.
    EXPECT_EQ(std::get<std::string>(det.results.back().rows[0][1]), "10020104");
    // The inventory centre goes under parent 200 with the next ic_Num there, and its name is
    // copied from the new detail row.
    auto ic = t.run(
        "declare @det_Key int;\ndeclare @ic_Key int;\ndeclare @ic_code nvarchar(25);\ndeclare @ic_ParentKey int;\n"
        "declare @ic_Num int;\nset @det_Key = " +
        detKey +
        "\nset @ic_ParentKey = 200\n"
        "set @ic_Num = (select IsNull(max(ic_Num),0)+1 from _InvCenters where ic_ParentKey = @ic_ParentKey);\n"
        "INSERT INTO _InvCenters(ic_DetKey,ic_ParentKey,ic_Num,\nic_CDC,ic_DCC,ic_Name,ic_OName,ic_Roles,ic_SalesDebSide,ic_Blocked)\n"
        "select det_key, @ic_ParentKey, @ic_Num,0, 0, det_name, det_othername,5,0,0\nfrom _dets\nwhere det_key = @det_Key;\n"
        "set @ic_Key = @@IDENTITY;\nset @ic_code = (select ic_code from _InvCenters where ic_key=@ic_Key);\n"
        "select @ic_Key as ickey, @ic_code as iccode;");
    EXPECT_EQ(std::get<std::string>(ic.results.back().rows[0][1]), "20104");
    // The new customer shows up in sh_vwcustomer through its address book key, with dpt_num 2.
    EXPECT_EQ(t.scalar("SELECT top(50) dpt_num from sh_sale.dbo.sh_vwcustomer where ic_key>0 and ic_ParentKey = 200"
                       " and det_AddressBookKey=" +
                       ab),
              "2");
}

TEST(ClientTexts, TaxpayerExportOfSelectedInvoices) {
    EngineDb t;
    auto r = t.run(
        "select top 1000\n cast('خواب خوش تالو' as nvarchar(150)) SELLER_NAME,\n"
        " trim(IsNull(ab.ab_Name,'')+' '+IsNull(ab_SurnameFirm,'')) cust_name,\n iif(ab.ab_isfirm = 0,1,2) cust_type,\n"
        " cast(iif(ab.ab_ecocode is null or ab.ab_ecocode='', iif(ab.ab_IsFirm = 0,ab.ab_NationalId, ab.ab_NationalId2),"
        " ab.ab_ecocode) as nvarchar(30)) cust_econo,\n s.sart_Num,\n s.amounts amount,\n s.tax_amount tax_amount,\n"
        " s.amounts+s.tax_amount total_amount,\n st.mat_partnum items_code,\n st.counts items_counts,\n"
        " st.str_UnitPrice fee,\n st.str_UnitPrice*st.counts fee_discount,\n st.str_DirectTax items_tax,\n"
        " iif(st.str_DirectTax > 0, iif( s.sdate<'1403/01/01',9,10), 0) taxfee\n"
        "from sh_Sale.dbo.sh_vwSaleArts s, _VavIR_4rarur.dbo._AddressBook ab, sh_Sale.dbo.sh_vwSaleTranses st\n"
        "where s.det_addressbookkey=ab.ab_Key\nand s.sart_ArtKey=st.str_ArtKey\nand s.sart_key in (2,3,5)\n"
        "order by sart_key,sart_Num");
    // Each row is flattened to pipe-separated text. Doubles are truncated to integers, and a null
    // adds only its "|", so field positions stay fixed.
    std::vector<std::string> rows;
    for (const auto& row : r.results.at(0).rows) {
        std::string line;
        for (const auto& v : row) {
            if (auto i = std::get_if<std::int64_t>(&v))
                line += std::to_string(*i);
            else if (auto d = std::get_if<double>(&v))
                line += std::to_string(static_cast<std::int64_t>(*d));
            else if (auto s = std::get_if<std::string>(&v))
                line += *s;
            line += "|";
        }
        rows.push_back(line);
    }
    // The firm without economic code gives its national id; line totals add up to the invoice amounts.
    EXPECT_EQ(rows,
              (std::vector<std::string>{
                  "خواب خوش تالو|شركت آرامش پارسيان|2|10320765432|1002|145000000|14500000|159500000|2710000138631|1|"
                  "145000000|145000000|14500000|10|",
                  "خواب خوش تالو|علي رضايي|1|0012345679|1003|125000000|12500000|137500000|2710000138624|1|"
                  "125000000|125000000|12500000|10|",
                  "خواب خوش تالو|زهرا موسوي|1|0056789014|901|9000000|810000|9810000|2710000138655|2|"
                  "4500000|9000000|810000|9|"}));
}

TEST(ClientTexts, GoodsSearchWithAvailableQuantities) {
    EngineDb t;
    auto r = t.run(
        "select top(200) mat_key,mat_code,mat_unit,mat_name,ut_name ,sh_sale.dbo.sh_getAdvMatBalance(mat_key, 21, 0,0,0)"
        " as matbalance1, sh_sale.dbo.sh_getAdvMatBalance(mat_key, 10, 0,0,0) as matbalance2, case when"
        " sh_sale.dbo.sh_getAdvMatBalance(mat_key, 10, 0,0,0) <= 0 then cast('ندارد' as nvarchar(10)) else"
        " cast('دارد'as nvarchar(10)) end as matStockCaption  from _Mats,_Units where mat_Unit=ut_Num"
        " and mat_IsSellable = 1 and mat_cdc = 0 and mat_code like '%1%' order by mat_code");
    const auto& rs = r.results.at(0);
    ASSERT_EQ(rs.rows.size(), 5u);  // the unsellable and the disabled goods are left out
    // The balance function's column is typed Float, which is why the values are read back as
    // double.
    EXPECT_EQ(rs.columns[5].type, tsql::ColType::Float);
    // 1101: store 21 has 5, none reserved there; the central store 41 available (44 less 3 reserved).
    EXPECT_EQ(std::get<double>(rs.rows[0][5]), 5.0);
    EXPECT_EQ(std::get<double>(rs.rows[0][6]), 41.0);
    EXPECT_EQ(std::get<std::string>(rs.rows[0][7]), "دارد");
    EXPECT_EQ(std::get<std::string>(rs.rows[4][7]), "ندارد");  // 1501 is made to order, never stocked
}

TEST(ClientTexts, GuardedDeletesAndUpdatesWithSubqueries) {
    EngineDb t;
    // Each case runs on the same database in order. The third depends on the second: once P1's
    // lines are deleted, P1 is the one proforma being edited with no lines, so exactly one row is
    // updated.
    struct Case {
        const char* sql;
        std::int64_t rows;
        // The first case's check subtracts 2 because two print records of other proformas are
        // expected to remain.
        const char* check;  // a count that is 0 afterwards
    } cases[] = {
        // The print records of proformas still being edited (P1, P7, P4001): P4001's two go.
        {"delete from sh_sale.dbo.sh_PrintProformas where pp_prKey in (select pr_key from _Proformas where"
         " pr_OCNationalId2 = '1')",
         2, "select count(*) - 2 from sh_PrintProformas"},
        // P1's lines only while it has no warehouse request.
        {"delete from dbo._ProformaTranses where prtr_ProformaKey = 1 and not exists (select 1 from"
         " sh_sale.dbo.sh_relations where prkey = 1 and prinvkey > 0)",
         2, "select count(*) from _ProformaTranses where prtr_ProformaKey = 1"},
        {"update _Proformas set pr_Desc = N'بدون ردیف' where pr_key in (select pr_key from _Proformas p where not"
         " exists (select 1 from _ProformaTranses t where t.prtr_ProformaKey = p.pr_key)) and pr_OCNationalId2 = '1'",
         1, "select count(*) from _Proformas where pr_key = 1 and pr_Desc <> N'بدون ردیف'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(t.run(c.sql).rowsAffected, c.rows) << c.sql;
        EXPECT_EQ(t.scalar(c.check), "0") << c.sql;
    }
}

TEST(ClientTexts, ColumnCatalogueReportsIdentityKeysAsIntNotNull) {
    EngineDb t;
    // ORDER BY 1 sorts on the concatenated text, so the view column sh_vwcustomer.ic_key comes
    // after the tables whose names start with an underscore.
    auto r = t.run(
        "select TABLE_NAME + '.' + COLUMN_NAME + ':' + DATA_TYPE + ':' + IS_NULLABLE from INFORMATION_SCHEMA.COLUMNS"
        " where TABLE_NAME + '.' + COLUMN_NAME in ('_AddressBook.ab_key', '_Dets.det_Key', '_InvCenters.ic_Key',"
        " 'sh_vwcustomer.ic_key', '_InvCenters.ic_Name', '_Proformas.pr_CustKey') order by 1");
    std::vector<std::string> got;
    for (const auto& row : r.results.at(0).rows) got.push_back(std::get<std::string>(row.at(0)));
    // Identity keys, including the one seen through the view, read as int NOT NULL, while ic_Name
    // stays nullable nvarchar.
    EXPECT_EQ(got, (std::vector<std::string>{"_AddressBook.ab_key:int:NO", "_Dets.det_Key:int:NO",
                                             "_InvCenters.ic_Key:int:NO", "_InvCenters.ic_Name:nvarchar:YES",
                                             "_Proformas.pr_CustKey:int:NO", "sh_vwcustomer.ic_key:int:NO"}));
}

TEST(ClientTexts, ExecReportsTheRowsTheProcedureChanged) {
    EngineDb t;
    // @@ROWCOUNT read right after the EXEC gives the procedure's changed rows.
    auto r = t.run("EXEC sh_sale.dbo.sh_GenerateCashPayArts 9, 1, 2;\nselect @@ROWCOUNT as n");
    // Both rowsAffected and @@ROWCOUNT report the 4 rows changed by the procedure, so the trailing
    // SELECT does not reset the count.
    EXPECT_EQ(r.rowsAffected, 4);
    EXPECT_EQ(std::get<std::int64_t>(r.results.at(0).rows.at(0).at(0)), 4);
}
