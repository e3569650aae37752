// Views, triggers, calendar and scalar functions on the demo data.
#include "TestDb.h"

#include <algorithm>
#include <cctype>
#include <set>

using objects::test::TestDb;

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

struct ViewColumns {
    const char* view;
    std::vector<const char*> columns;
};

// The columns the client reads from each view (looked up case-insensitively, as the client does).
const ViewColumns kViews[] = {
    {"sh_vwmenuitems", {"userscode", "Menu_Name", "FORM_NAME", "CS_SHOW", "CS_ADD", "CS_EDIT", "CS_DELETE"}},
    {"sh_vwcustomer",
     {"ic_key", "ic_Code", "ic_Name", "ic_detkey", "ic_ParentKey", "ic_SalesCalcGroupKey", "det_AddressBookKey",
      "det_Code", "dpt_num", "dpt_Name", "mobile", "address"}},
    {"sh_vwProformas0", {"pr_Key",          "flags",
                         "dpt_Name",        "dpt_num",
                         "pr_Series",       "pr_Num",
                         "sdate",           "ic_Name",
                         "ic_code",         "pr_CustKey",
                         "pm_Name",         "pm_code",
                         "prtr_Price",      "prtr_DirectDiscount",
                         "bossdiscount",    "prtr_DirectTax",
                         "pr_OCNationalId", "net_Price",
                         "pr_ImpID",        "cust_pay",
                         "sh_note",         "pr_Desc",
                         "u_name"}},
    {"sh_vwCustomerProformas", {"pr_Key", "flags", "ic_code", "ic_Name", "pr_Num", "net_Price", "cust_pay", "sdate"}},
    {"sh_vwProformas",
     {"pr_Key",
      "dpt_Num",
      "dpt_Name",
      "dpt_Code",
      "pr_Series",
      "pr_Num",
      "pr_Date",
      "pr_CustKey",
      "pr_SalesKindKey",
      "sk_Code",
      "sk_Name",
      "pr_PaymentMethodKey",
      "pm_Code",
      "pm_Name",
      "pr_SalesCenterKey",
      "pr_DeliveryCondKey",
      "pr_DeliveryAddr",
      "pr_Desc",
      "cust_pay",
      "prtr_Price",
      "prtr_DirectDiscount",
      "prtr_DirectTax",
      "net_Price",
      "u_name",
      "sdate",
      "yy",
      "mm",
      "dd",
      "mt",
      "ic_Num",
      "ic_Code",
      "ic_Name",
      "flags",
      "sh_note",
      "pr_ImpID",
      "pr_OCNationalId",
      "pr_OCNationalId2",
      "bossdiscount",
      "ic_DetKey",
      "sc_address",
      "det_OtherName",
      "det_GovCode",
      "ipart_num",
      "det_AddressBookKey",
      "ic_Key",
      "pr_num"}},
    {"sh_vwInvoice",
     {"mat_Key",
      "ut_Num",
      "ut_Name",
      "prtr_Key",
      "Orders",
      "prtr_Amount",
      "prtr_UnitPrice",
      "prtr_Price",
      "prtr_DirectDiscount",
      "prtr_Desc",
      "prtr_ODesc",
      "prtr_State",
      "prtr_Inserter",
      "mat_Name",
      "pr_Num",
      "mdate",
      "sdate",
      "pr_Date",
      "pr_Key",
      "pr_Series",
      "cust_pay",
      "mat_Code",
      "stocksKey",
      "stocksName",
      "tar_Key",
      "tar_Code",
      "tar_Name",
      "prtr_Order",
      "prtr_DirectFare",
      "prtr_DirectTax",
      "net_Price",
      "pr_PaymentMethodKey",
      "Reserved",
      "sh_note",
      "flags",
      "pr_ImpID",
      "pr_OCNationalId",
      "pr_OCNationalId2",
      "pr_Dept",
      "prtr_TransKind",
      "sh_fee",
      "sh_discount"}},
    {"sh_vwTariffs",
     {"tarl_Key", "tar_Code", "tarl_UnitPrice", "tar_StDate", "tar_EndDate", "mat_key", "tar_CustCalcGroupKey",
      "tarl_Disabled"}},
    {"sh_vwArts",
     {"art_key", "srow", "acc_Code", "acc_Name", "tr_DueNum", "s_DueDate", "tr_Desc", "debit", "credit", "det1code",
      "det1name", "det2code", "det2name", "det3code", "det3name"}},
    {"sh_vwCustomerPay",
     {"prkey",     "paynum",  "paytype",     "payflags",  "payamount",       "paydate",       "payfishno",  "paydesc",
      "payartkey", "ChOwner", "insert_date", "edit_date", "insert_username", "edit_username", "pr_Series",  "pr_Num",
      "dpt_num",   "sc_Name", "ic_Name",     "det_Name",  "NetPrice",        "CustomerPays",  "RemindPrice"}},
    {"sh_vwSaleArts",
     {"sart_Key", "sart_ArtKey", "sart_Num", "sart_Series", "sdate", "dpt_num", "dpt_Name", "flags", "art_state",
      "items_count", "ic_Name", "ic_key", "ic_detkey", "det_AddressBookKey", "amounts", "tax_amount",
      "ReferenceNumber"}},
    {"sh_vwSaleTranses", {"str_ArtKey", "mat_partnum", "mat_name", "counts", "str_UnitPrice", "str_DirectTax"}},
    {"sh_vwAllSales",
     {"sart_artkey", "str_key", "srow", "itr_matkey", "iptr_amount", "str_unitprice", "str_price", "str_directdiscount",
      "str_directtax", "mat_key", "mat_PartNum", "mat_OName", "mat_Code", "mat_Name", "prtr_UnitPrice", "prtr_Price",
      "prtr_DirectDiscount", "prtr_DirectTax"}},
    {"sh_vwSend",
     {"iartKey", "artKey", "artDate", "sdate", "stKey", "stCode", "stName", "stCenter", "targetSTKey", "icKey",
      "icCode", "icName", "iakKey", "iakCode", "iakName", "cnt", "matSum", "art_RefNum"}},
    {"sh_vwReceive",
     {"iartKey", "artKey", "artDate", "sdate", "stKey", "stCode", "stName", "stCenter", "targetSTKey", "icKey",
      "icCode", "icName", "iakKey", "iakCode", "iakName", "cnt", "matSum", "art_RefNum"}},
    {"sh_vwInvTranses", {"itr_ArtKey", "itr_Order", "mat_Code", "mat_Name", "ut_Name", "itr_Amount"}},
};

}  // namespace

TEST(Views, ReturnTheColumnsTheClientReadsWithRowsOnTheDemoData) {
    TestDb t;
    for (const auto& v : kViews) {
        auto r = t.query(std::string("SELECT * FROM ") + v.view);
        std::set<std::string> have;
        for (const auto& c : r.columns) EXPECT_TRUE(have.insert(lower(c)).second) << v.view << " repeats " << c;
        for (const char* c : v.columns) EXPECT_TRUE(have.count(lower(c))) << v.view << " lacks " << c;
        EXPECT_FALSE(r.rows.empty()) << v.view << " is empty on the demo data";
    }
    // The print unions the goods lines with the management-discount lines column by column.
    EXPECT_EQ(t.query("SELECT * FROM sh_vwInvoice LIMIT 0").columns,
              t.query("SELECT * FROM sh_vwBossDiscount LIMIT 0").columns);
}

TEST(Views, ProformaAmountsOfTheWorkedExample) {
    TestDb t;
    // P2: 2 x 125,000,000 with 5 % cash discount and 10 % VAT, paid by card and cheque.
    auto r = t.query(
        "SELECT prtr_Price, prtr_DirectDiscount, bossdiscount, prtr_DirectTax, pr_OCNationalId, net_Price,"
        " pr_ImpID, cust_pay, ifnull(net_Price, 0) - ifnull(cust_pay, 0), flags"
        " FROM sh_vwProformas0 WHERE pr_Key = 2");
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0], (std::vector<std::string>{"250000000", "12500000", "0", "23750000", "0", "261250000", "0",
                                                   "261250000", "0", "2"}));
    // Line view in rials, with the net line price and the reservation made by the request.
    EXPECT_EQ(
        t.query("SELECT Orders, prtr_UnitPrice, prtr_Price, prtr_DirectDiscount, prtr_DirectTax, net_Price, Reserved"
                " FROM sh_vwInvoice WHERE pr_key = 2")
            .rows[0],
        (std::vector<std::string>{"1", "125000000", "250000000", "12500000", "23750000", "261250000", "1"}));
    // The payment list shows the same figures.
    EXPECT_EQ(t.query("SELECT DISTINCT NetPrice, CustomerPays, RemindPrice FROM sh_vwCustomerPay WHERE prkey = 2").rows,
              (std::vector<std::vector<std::string>>{{"261250000", "261250000", "0"}}));
}

TEST(Views, ManagementDiscountsCancellationsAndRefundsEnterTheAmounts) {
    TestDb t;
    struct Case {
        int pr;
        const char* net;
        const char* paid;
        const char* cancelled;
        const char* refunded;
    } cases[] = {
        {1, "129000000", "0", "0", "0"},                  // 125M + 9M - 5M management discount
        {6, "49500000", "59500000", "0", "0"},            // overpaid by 10M
        {8, "81000000", "80950000", "0", "0"},            // 50,000 left, within the tolerance
        {9, "18000000", "0", "0", "0"},                   // payment without voucher does not count
        {10, "125000000", "125000000", "0", "10000000"},  // 135M paid, 10M refunded
        {11, "4500000", "9000000", "4500000", "0"},       // half cancelled, refund not yet booked
    };
    for (const auto& c : cases) {
        auto row =
            t.query("SELECT net_Price, cust_pay, pr_OCNationalId, pr_ImpID FROM sh_vwProformas0 WHERE pr_Key = " +
                    std::to_string(c.pr))
                .rows.at(0);
        EXPECT_EQ(row, (std::vector<std::string>{c.net, c.paid, c.cancelled, c.refunded})) << "P" << c.pr;
    }
    // The print shows the management discount as a line of its own, not on the dispatch note.
    EXPECT_EQ(t.value("SELECT count(*) FROM sh_vwBossDiscount WHERE pr_key = 1 AND prtr_Price = 5000000"
                      " AND prtr_TransKind >= 0"),
              "1");
    EXPECT_EQ(t.value("SELECT count(*) FROM sh_vwBossDiscount WHERE pr_key = 1 AND prtr_TransKind = 0"), "0");
}

TEST(Views, FlagsCompareAsNumberAndAsText) {
    TestDb t;
    // The base demo's proformas only (demo files of other windows add theirs from key 3000).
    t.exec(
        "DELETE FROM _ProformaTranses WHERE prtr_ProformaKey >= 3000; DELETE FROM sh_relations WHERE prkey >= 3000;"
        " DELETE FROM _Proformas WHERE pr_key >= 3000;");
    EXPECT_EQ(t.value("SELECT group_concat(pr_Key) FROM sh_vwProformas0 WHERE flags = 2"), "2,6,8,9,10,11");
    EXPECT_EQ(t.value("SELECT group_concat(pr_Key) FROM sh_vwProformas0 WHERE flags = '3'"), "3");
    EXPECT_EQ(t.integer("SELECT count(*) FROM sh_vwProformas0 WHERE flags <> 4"), 11);
    EXPECT_EQ(t.integer("SELECT count(*) FROM sh_vwCustomerProformas WHERE flags in (0,2,3)"), 8);
    EXPECT_EQ(t.value("SELECT group_concat(pr_Key) FROM sh_vwProformas WHERE pr_OCNationalId2 = 0"), "5");
}

TEST(Views, KeepDeclaredTypesOfPlainColumns) {
    TestDb t;
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(t.db(), "SELECT flags, pr_Date, sdate, ic_Name FROM sh_vwProformas", -1, &s, nullptr),
              SQLITE_OK);
    EXPECT_STREQ(sqlite3_column_decltype(s, 0), "char(1)");
    EXPECT_STREQ(sqlite3_column_decltype(s, 1), "datetime");
    EXPECT_STREQ(sqlite3_column_decltype(s, 2), "char(10)");
    EXPECT_STREQ(sqlite3_column_decltype(s, 3), "nvarchar(255)");
    sqlite3_finalize(s);
    ASSERT_EQ(sqlite3_prepare_v2(t.db(), "SELECT fileprn, filename FROM sh_fastreport", -1, &s, nullptr), SQLITE_OK);
    EXPECT_STREQ(sqlite3_column_decltype(s, 0), "varbinary(max)");
    EXPECT_STREQ(sqlite3_column_decltype(s, 1), "varchar(50)");
    sqlite3_finalize(s);
}

TEST(Views, TariffsCustomersRightsAndInvoices) {
    TestDb t;
    // Valid tariffs of goods 1101 for the general group on the demo day: T1 and the festival T2.
    EXPECT_EQ(t.value("SELECT group_concat(tar_Code || ':' || tarl_UnitPrice) FROM sh_vwTariffs"
                      " WHERE ((tar_EndDate is null) or (tar_StDate <= '2025-06-15 10:00:00.000'"
                      " and tar_EndDate >= '2025-06-15 10:00:00.000')) and mat_key = 1"
                      " and tar_CustCalcGroupKey = '0' and tarl_Disabled = 0"),
              "101:125000000,102:115000000");
    // Customers only, with codes formed by the database; store parties are not listed.
    EXPECT_EQ(t.value("SELECT group_concat(ic_Code || '/' || det_Code) FROM sh_vwcustomer WHERE dpt_num = 3"),
              "30001/10030001,30002/10030002,30003/10030003");
    // C1-C5, the hundred customers of the Vanak shop that show the list limits, the customer without a mobile.
    EXPECT_EQ(t.integer("SELECT count(*) FROM sh_vwcustomer"), 106);
    // Rights by presence of a row, the integer user code compared with the text column.
    EXPECT_EQ(
        t.value("SELECT group_concat(FORM_NAME) FROM sh_vwmenuitems WHERE userscode = 2 AND FORM_NAME IS NOT NULL"),
        "CSEXPORT2EXCEL,CSPRINT,CSEDITCUSTOMERINFO,CSDIRECTTAX,CSCUSTOMERREPAY,CSSHOWSHOPINGBALANCE,CSENTERARTKEY");
    EXPECT_EQ(t.value("SELECT group_concat(TAGS) FROM sh_menu m JOIN sh_usersmenu u ON u.MENUID = m.id"
                      " WHERE u.USERSCODE = '4' AND u.PARENTID = 97"),
              "2,3");
    // Invoices: before-VAT amount, VAT never NULL, tracking number of S3, returns not listed.
    // (The invoices of 20_demo.sql; later demo files add their own from key 6001.)
    EXPECT_EQ(
        t.query("SELECT sart_Num, amounts, tax_amount, flags, ReferenceNumber FROM sh_vwSaleArts WHERE sart_Key < 6000"
                " ORDER BY sart_Key")
            .rows,
        (std::vector<std::vector<std::string>>{{"1001", "130000000", "0", "0", "NULL"},
                                               {"1002", "145000000", "14500000", "0", "NULL"},
                                               {"1003", "125000000", "12500000", "1", "A1B2C3D4E5F6G7H8"},
                                               {"1004", "90000000", "9000000", "2", "NULL"},
                                               {"901", "9000000", "810000", "0", "NULL"}}));
    // Values before the VAT calculation come from the source proforma line until a snapshot exists.
    EXPECT_EQ(t.value("SELECT prtr_Price || '/' || srow FROM sh_vwAllSales WHERE sart_artkey = 11"), "130000000/1");
}

TEST(Views, TransfersAndReceiptsShareCountAndChecksum) {
    TestDb t;
    // TR2 and its unpaired receipt RC2 can be matched by count, checksum and the store's centre.
    EXPECT_EQ(t.value("SELECT r.artKey FROM sh_vwSend s JOIN sh_vwReceive r ON r.cnt = s.cnt AND r.matSum = s.matSum"
                      " AND r.stCenter = s.icKey WHERE s.artKey = 6 AND r.art_RefNum IS NULL"),
              "7");
    EXPECT_EQ(t.value("SELECT art_RefNum FROM sh_vwSend WHERE artKey = 4"), "5");
    EXPECT_EQ(t.value("SELECT group_concat(mat_Code || 'x' || itr_Amount) FROM sh_vwInvTranses WHERE itr_ArtKey = 8"),
              "1101x4.0,1301x10.0");
}

TEST(Calendar, ConvertsByTheThirtyThreeYearRule) {
    TestDb t(false);
    struct Case {
        const char* gregorian;
        const char* solar;
    } cases[] = {
        {"2020-03-20", "1399/01/01"}, {"2021-03-20", "1399/12/30"}, {"2024-03-20", "1403/01/01"},
        {"2025-03-20", "1403/12/30"}, {"2025-03-21", "1404/01/01"}, {"2025-06-15", "1404/03/25"},
        {"2026-12-13", "1405/09/22"}, {"2032-03-19", "1410/12/29"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(t.value(std::string("SELECT sdate FROM sh_Calendar WHERE gdate = '") + c.gregorian + "'"), c.solar)
            << c.gregorian;
    EXPECT_EQ(t.value("SELECT min(sdate) || ' ' || max(sdate) FROM sh_Calendar"), "1399/01/01 1430/12/29");
    EXPECT_EQ(t.value("SELECT mdate || ' ' || mt || ' ' || wd FROM sh_Calendar WHERE sdate = '1404/01/01'"),
              "2025-03-21 00:00:00.000 فروردین 6");
    // Leap years of the rule have 366 days; the days run without gap in both calendars.
    EXPECT_EQ(t.value("SELECT group_concat(yy) FROM (SELECT yy FROM sh_Calendar GROUP BY yy HAVING count(*) = 366)"),
              "1399,1403,1408,1412,1416,1420,1424,1428");
    EXPECT_EQ(t.integer("SELECT count(*) FROM (SELECT gdate, lag(gdate) OVER (ORDER BY sdate) AS prev FROM sh_Calendar)"
                        " WHERE prev IS NOT NULL AND julianday(gdate) - julianday(prev) <> 1"),
              0);
}

TEST(Triggers, FormCodesOfNewCustomersFromTheirParents) {
    TestDb t;
    // The customer entry's batch: number = largest under the parent + 1, code left to the database.
    t.exec(
        "INSERT INTO _Dets (det_ParentKey, det_Num, det_Name, det_DeptFree, det_Dept, det_AddressBookKey)"
        " VALUES (3, (SELECT max(det_Num) + 1 FROM _Dets WHERE det_ParentKey = 3), 'مشتری تازه', 0, 2, 1)");
    t.exec(
        "INSERT INTO _InvCenters (ic_DetKey, ic_ParentKey, ic_Num, ic_Name, ic_Roles)"
        " VALUES (last_insert_rowid(), 200, (SELECT max(ic_Num) + 1 FROM _InvCenters WHERE ic_ParentKey = 200), 'x', 5)");
    EXPECT_EQ(t.value("SELECT det_code FROM _Dets WHERE det_Name = 'مشتری تازه'"), "10020104");
    EXPECT_EQ(t.value("SELECT ic_code FROM _InvCenters WHERE ic_Name = 'x'"), "20104");
    // IDENT_CURRENT reads the sequence.
    EXPECT_EQ(t.value("SELECT seq FROM sqlite_sequence WHERE name = '_InvCenters'"),
              t.value("SELECT max(ic_Key) FROM _InvCenters"));
}

TEST(Triggers, DeletingAVoucherTakesItsLinesAndUnbooksItsPayment) {
    TestDb t;
    std::string art = t.value("SELECT payartkey FROM sh_CustomerPay WHERE prkey = 2 AND paynum = 2");
    std::string doc = t.value(
        "SELECT tr_CFCDocKey FROM _Transes WHERE tr_deb > 0 AND tr_CFCDocKey IS NOT NULL"
        " AND tr_artkey = " +
        art);
    ASSERT_NE(doc, "");
    t.exec("DELETE FROM _arts WHERE art_key = " + art);
    EXPECT_EQ(t.integer("SELECT count(*) FROM _Transes WHERE tr_ArtKey = " + art), 0);
    EXPECT_EQ(t.integer("SELECT count(*) FROM _CFCDocs WHERE cfcd_key = " + doc), 1);  // the client deletes it
    EXPECT_EQ(t.value("SELECT cust_pay FROM sh_vwProformas0 WHERE pr_Key = 2"), "200000000");
    // A deleted refund voucher no longer counts as refunded.
    std::string refund = t.value("SELECT payartkey FROM sh_CustomerPay WHERE prkey = 10 AND paynum = 2");
    t.exec("DELETE FROM _arts WHERE art_key = " + refund);
    EXPECT_EQ(t.value("SELECT pr_ImpID || '/' || cust_pay FROM sh_vwProformas0 WHERE pr_Key = 10"), "0/135000000");
    // Deleting the receipt of a paired transfer leaves the transfer unpaired.
    t.exec("DELETE FROM _Arts WHERE art_key = 5");
    EXPECT_EQ(t.value("SELECT art_RefNum FROM sh_vwSend WHERE artKey = 4"), "NULL");
}

TEST(Triggers, DeletingAProformaRemovesItsShopRows) {
    TestDb t;
    t.exec("DELETE FROM _Proformas WHERE pr_key = 1");
    for (const char* q : {"SELECT count(*) FROM _ProformaTranses WHERE prtr_ProformaKey = 1",
                          "SELECT count(*) FROM sh_relations WHERE prkey = 1",
                          "SELECT count(*) FROM sh_BossDiscount WHERE bd_prkey = 1",
                          "SELECT count(*) FROM sh_BossDiscountItems WHERE bdi_prkey = 1"})
        EXPECT_EQ(t.integer(q), 0) << q;
}

TEST(Functions, StockBalancesByKind) {
    TestDb t;
    struct Case {
        int mat, stock, kind;
        double expected;
    } cases[] = {
        {1, 10, 1, 44},                 // 50 opening - 4 (TR1) - 2 (TR4)
        {1, 10, 2, 3},                  // reserved by the requests of P2 (2) and P10 (1)
        {1, 10, 0, 41}, {2, 10, 2, 0},  // P3's request line was delivered by the sales issue
        {2, 10, 1, 27},                 // 30 - 2 (TR2) - 1 (issue)
        {3, 10, 2, 0},                  // P4 is cancelled, P8's request was removed
        {4, 21, 0, 14},                 // 20 - reserved 4 (P9) - 2 (P11)
        {2, 21, 1, 2},                  // the receipt RC2
        {1, 10, 7, 0},                  // unknown kind
    };
    for (const auto& c : cases) {
        std::string args = std::to_string(c.mat) + "," + std::to_string(c.stock) + "," + std::to_string(c.kind);
        EXPECT_DOUBLE_EQ(std::stod(t.value("SELECT sh_getAdvMatBalance(" + args + ",0,0)")), c.expected) << args;
        EXPECT_EQ(t.value("SELECT sh_getAdvMatBalance(" + args + ",0,0)"),
                  t.value("SELECT sh_getMatBalance(" + args + ")"));
    }
    // Lines at or below the cut-off key are left out: here the opening stock of goods 1 in store 10.
    std::string opening = t.value("SELECT itr_Key FROM _InvTranses WHERE itr_ArtKey = 1 AND itr_MatKey = 1");
    EXPECT_DOUBLE_EQ(std::stod(t.value("SELECT sh_getAdvMatBalance(1,10,1," + opening + ",0)")), -6);
}

TEST(Functions, CommissionStepReached) {
    TestDb t;
    struct Case {
        const char* args;
        const char* expected;
    } cases[] = {
        {"0,2,600000000", "0.02"},   {"1,2,600000000", "12000000.0"}, {"0,2,499999999", "0.01"},
        {"0,3,2000000000", "0.025"}, {"0,9,600000000", "0.0"},        {"0,2,NULL", "0.0"},
        {"5,2,600000000", "0.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(t.value(std::string("SELECT sh_getCommission(") + c.args + ")"), c.expected) << c.args;
}

TEST(Functions, CommissionReportOfTheMonth) {
    TestDb t;
    // The report's text with returns deducted, for 1404/03/01 to the demo day (1404/03/25).
    std::string period = "'1404/03/01' and '1404/03/25'";
    auto r = t.query(
        "select dpt_num,dpt_name,cast(sale_price as float) sale_price,cast(back_price as float) back_price,"
        " cast(net_Price as float) net_Price, cast(sh_getCommission(0,dpt_num, net_Price) as float)*100 Commission,"
        " cast(sh_getCommission(1,dpt_num, net_Price) as float) CommissionAmount from ("
        "select dpt_num,sh_name dpt_name,sum(sale_price) sale_price,sum(back_price) back_price,"
        " sum(sale_price-back_price) net_Price from sh_users, ("
        "select  dpt_num,net_Price sale_price, 0 back_price from sh_vwProformas0 where pr_Key>0"
        " and sdate between " +
        period +
        " and dpt_num in (SELECT sh_dept FROM sh_users where sh_flags=1)"
        " and flags in (0,2,3) union all"
        " select art_Dept dpt_num,0 sale_price, sum(ifnull(str_price,0)-ifnull(str_directdiscount,0))*100 back_price"
        " from _SalesTranses,_SalesArts,_arts,sh_Calendar where sart_ArtKey=str_ArtKey and sart_ArtKey=Art_Key"
        " and art_date=mdate and sart_DocKind=1 and art_dept > 1 and sdate between " +
        period +
        " group by art_Dept ) Q where dpt_num=sh_dept group by dpt_num,sh_name) QQ"
        " where dpt_num in (SELECT distinct dptkey FROM sh_Commission) order by 1");
    // Vanak: P2, P3, P5, P8, P9, P11 less the 4,500,000 return; Tajrish: P6 and P10.
    EXPECT_EQ(r.rows, (std::vector<std::vector<std::string>>{
                          {"2", "فروشگاه ونك", "654250000.0", "4500000.0", "649750000.0", "2.0", "12995000.0"},
                          {"3", "فروشگاه تجريش", "174500000.0", "0.0", "174500000.0", "1.5", "2617500.0"}}));
}
