// A proforma's life through the statements the client sends, on the backend of the test run (see
// BackendDb.h): entry, lines, warehouse request, payments with vouchers, settlement and its undo,
// cancellation and its undo, voucher removal, back to editing, and deletion.
#include "BackendDb.h"

using objects::test::args;
using TestDb = objects::test::BackendDb;

namespace {

struct ProformaRow {
    std::string flags, gross, discount, tax, net, paid, remaining;
    bool operator==(const ProformaRow&) const = default;
};

ProformaRow listRow(const TestDb& t, const std::string& key) {
    auto r = t.query(
                  "SELECT flags, prtr_Price, prtr_DirectDiscount, prtr_DirectTax, net_Price, cust_pay,"
                  " isnull(net_Price, 0) - isnull(cust_pay, 0) FROM sh_vwProformas0 WHERE pr_Key = " +
                  key)
                 .at(0);
    return {r[0], r[1], r[2], r[3], r[4], r[5], r[6]};
}

void setState(const TestDb& t, const std::string& key, const char* state) {
    t.exec(std::string("UPDATE _Proformas SET pr_OCNationalId2 = '") + state + "' WHERE pr_key = " + key);
}

// The header dialog's insert: the columns it writes, the rest left to the defaults; its key read
// back in the same request.
std::string newProforma(const TestDb& t) {
    std::string key = t.value(
        "INSERT INTO _Proformas (pr_DocKind, pr_Dept, pr_CalcState, pr_Series, pr_Num, pr_Date, pr_CustKey,"
        " pr_SalesRepKey, pr_SalesAgentKey, pr_DebSide, pr_SalesKindKey, pr_SalesCenterKey, pr_DeliveryCondKey,"
        " pr_PaymentMethodKey, pr_DeliveryAddr, pr_SimulateDirectInfAsAD, pr_ComboMatDisplay, pr_MatSumDisplay,"
        " pr_NoCurrInFF, pr_KeepDescInFF, pr_Desc, pr_OtherNum, pr_OCNationalId2) VALUES (0, 2, 0, 1404,"
        " (SELECT isnull(max(pr_Num), 0) + 1 FROM _Proformas WHERE pr_Series = 1404), '2025-06-15 00:00:00.000',"
        " 302, NULL, NULL, 0, 1, 2, 1, 1, '', 0, 0, 0, 0, 1, '', 0, '1'); SELECT SCOPE_IDENTITY()");
    t.exec("INSERT INTO sh_relations (prkey) VALUES (" + key + ")");
    return key;
}

// The item dialog's insert: shown amounts divided by 100, order = largest + 1024.
void addLine(const TestDb& t, const std::string& pr, int mat, double amount, int tariffLine, double unit, double price,
             double discount, double tax, int stock) {
    t.exec(
        "INSERT INTO _ProformaTranses (prtr_ProformaKey, prtr_Order, prtr_TransKind, prtr_MatKey, prtr_Amount,"
        " prtr_UseMinorUnit, prtr_PriceOrg, prtr_PriceKind, prtr_HideUnitPrice, prtr_TariffLineKey, prtr_UnitPrice,"
        " prtr_Price, prtr_DirectDiscount, prtr_DirectTax, prtr_DirectFare, prtr_PaymentMethodKey, prtr_MatSpec,"
        " prtr_ComboMatState, prtr_State, prtr_Inserter, prtr_Confirmed, prtr_OtherNum) VALUES (" +
        pr + ", (SELECT isnull(max(prtr_Order), 0) + 1024 FROM _ProformaTranses WHERE prtr_ProformaKey = " + pr +
        "), 0, " + std::to_string(mat) + ", " + std::to_string(amount) + ", 0, 1, 0, 0, " + std::to_string(tariffLine) +
        ", " + std::to_string(unit / 100) + ", " + std::to_string(price / 100) + ", " + std::to_string(discount / 100) +
        ", " + std::to_string(tax / 100) + ", 0, 1, '', 0, 0, 101, 0, " + std::to_string(stock) + ")");
}

std::string available(const TestDb& t, int mat, int stock) {
    return t.value("SELECT sh_getAdvMatBalance(" + std::to_string(mat) + "," + std::to_string(stock) + ",0,0,0)");
}

}  // namespace

TEST(LifeCycle, FromEntryToSettlementAndBack) {
    TestDb t;
    // The base demo's proformas only (demo files of other windows add theirs from key 3000).
    t.exec(
        "DELETE FROM _ProformaTranses WHERE prtr_ProformaKey >= 3000; DELETE FROM sh_relations WHERE prkey >= 3000;"
        " DELETE FROM _Proformas WHERE pr_key >= 3000;");
    std::string pr = newProforma(t);
    EXPECT_EQ(t.value("SELECT pr_Num FROM _Proformas WHERE pr_key = " + pr), "13");
    // 1102 at the dealer price with 5 % cash discount and 10 % VAT; two pillows with VAT.
    addLine(t, pr, 2, 1, 9, 130000000, 130000000, 6500000, 12350000, 10);
    addLine(t, pr, 4, 2, 4, 4500000, 9000000, 0, 900000, 21);
    EXPECT_EQ(
        t.joined("SELECT prtr_Order FROM _ProformaTranses WHERE prtr_ProformaKey = " + pr + " ORDER BY prtr_Order"),
        "1024,2048");
    EXPECT_EQ(listRow(t, pr), (ProformaRow{"1", "139000000", "6500000", "13250000", "145750000", "0", "145750000"}));

    // Warehouse request: state 2, link filled, then the client's reservation marking.
    std::string before = available(t, 2, 10);
    ASSERT_EQ(t.call("sh_GenerateInvArts", args({std::stoll(pr)})), "");
    std::string request = t.value("SELECT prinvkey FROM sh_relations WHERE prkey = " + pr);
    EXPECT_NE(request, "NULL");
    EXPECT_EQ(t.integer("SELECT count(*) FROM _InvPreArts WHERE ipart_key = " + request), 1);  // AlloweToBackToEdit
    t.exec("UPDATE _InvPreTranses SET iptr_Reserved = 1 WHERE iptr_InvPreArtKey = " + request +
           " AND iptr_MatKey NOT IN (SELECT sh_matkey FROM sh_mats)");
    EXPECT_EQ(listRow(t, pr).flags, "2");
    EXPECT_DOUBLE_EQ(std::stod(available(t, 2, 10)), std::stod(before) - 1);

    // Payments by card and cheque; they count only once their vouchers exist.
    t.exec(
        "INSERT INTO sh_CustomerPay (prkey, paynum, paytype, payflags, payamount, paydate, payfishno, paydesc, paybpkey,"
        " ChOwner, payartkey, insert_user, insert_date, edit_user, edit_date) VALUES"
        " (" +
        pr +
        ", 1, 1, 0, 100000000, '1404/03/25', '5001', '', 6, 1, 0, 2, '1404/03/25', NULL, NULL),"
        " (" +
        pr + ", 2, 2, 0, 45750000, '1404/03/25', '5002', '', 0, 1, 0, 2, '1404/03/25', NULL, NULL)");
    EXPECT_EQ(listRow(t, pr).paid, "0");
    ASSERT_EQ(t.call("sh_GenerateCashPayArts", args({std::stoll(pr), 1, 2})), "");
    ASSERT_EQ(t.call("sh_GenerateChequePayArts", args({std::stoll(pr), 2, 2})), "");
    EXPECT_EQ(listRow(t, pr), (ProformaRow{"2", "139000000", "6500000", "13250000", "145750000", "145750000", "0"}));
    EXPECT_EQ(
        t.value("SELECT count(*) FROM sh_CustomerPay WHERE prkey = " + pr + " AND payartkey = 0 AND payflags < 1"),
        "0");

    // Settlement, its undo, cancellation (the reservation lapses) and its undo.
    setState(t, pr, "3");
    EXPECT_EQ(t.integer("SELECT count(*) FROM sh_vwProformas0 WHERE flags = '3' AND pr_Key = " + pr), 1);
    setState(t, pr, "2");
    setState(t, pr, "4");
    EXPECT_EQ(available(t, 2, 10), before);
    EXPECT_EQ(t.integer("SELECT count(*) FROM sh_vwProformas0 WHERE flags <> 4 AND pr_Key = " + pr), 0);
    setState(t, pr, "2");
    EXPECT_DOUBLE_EQ(std::stod(available(t, 2, 10)), std::stod(before) - 1);

    // Removing the cheque's voucher as the payments window does: voucher, link, then the document.
    std::string art = t.value("SELECT payartkey FROM sh_CustomerPay WHERE prkey = " + pr + " AND paynum = 2");
    std::string doc = t.value(
        "SELECT tr_CFCDocKey FROM _Transes WHERE tr_deb > 0 AND tr_CFCDocKey IS NOT NULL"
        " AND tr_artkey = " +
        art);
    t.exec("DELETE FROM _arts WHERE art_key = " + art);
    t.exec("UPDATE sh_CustomerPay SET payartkey = 0 WHERE prkey = " + pr + " AND paynum = 2");
    t.exec("DELETE FROM _CFCDocs WHERE cfcd_key = " + doc);
    EXPECT_EQ(listRow(t, pr).remaining, "45750000");

    // Back to editing once the accounting side has removed the request.
    t.exec("DELETE FROM _InvPreArts WHERE ipart_key = " + request);
    EXPECT_EQ(t.integer("SELECT count(*) FROM _InvPreArts WHERE ipart_key = " + request), 0);
    setState(t, pr, "1");
    EXPECT_EQ(available(t, 2, 10), before);
    ASSERT_EQ(t.call("sh_GenerateInvArts", args({std::stoll(pr)})), "");  // a new request replaces the stale link
    EXPECT_NE(t.value("SELECT prinvkey FROM sh_relations WHERE prkey = " + pr), request);
}

TEST(LifeCycle, SurplusMovesToAnotherProformaOfTheCustomer) {
    TestDb t;
    // P6 is overpaid by 10,000,000; the payments window moves it to P7 with the same voucher.
    t.exec(
        "INSERT INTO sh_CustomerPay (prkey, paynum, paytype, payflags, payamount, paydate, payfishno, paydesc, paybpkey,"
        " ChOwner, payartkey, insert_user, insert_date)"
        " SELECT 7, 1, paytype, 0, 10000000, paydate, payfishno, paydesc, paybpkey, 1, payartkey, 3, '1404/03/25'"
        " FROM sh_CustomerPay WHERE prkey = 6 AND paynum = 1");
    t.exec("UPDATE sh_CustomerPay SET payamount = payamount - 10000000 WHERE prkey = 6 AND paynum = 1");
    EXPECT_EQ(listRow(t, "6").remaining, "0");
    EXPECT_EQ(listRow(t, "7").paid, "10000000");
    EXPECT_EQ(listRow(t, "7").remaining, "19700000");
}

TEST(LifeCycle, DeletingAProformaBeingEdited) {
    TestDb t;
    std::string pr = newProforma(t);
    addLine(t, pr, 4, 1, 4, 4500000, 4500000, 0, 0, 21);
    t.exec(
        "INSERT INTO sh_CustomerPay (prkey, paynum, paytype, payflags, payamount, paydate, payartkey)"
        " VALUES (" +
        pr + ", 1, 1, 0, 1000000, '1404/03/25', 0)");
    t.exec("INSERT INTO sh_PrintProformas (pp_prKey, pp_date, pp_userid) VALUES (" + pr + ", '1404/03/25', 2)");
    t.exec("DELETE FROM _ProformaTranses WHERE prtr_ProformaKey = " + pr +
           "; DELETE FROM _Proformas WHERE pr_key = " + pr);
    for (const std::string q :
         {"SELECT count(*) FROM sh_CustomerPay WHERE prkey = ", "SELECT count(*) FROM sh_relations WHERE prkey = ",
          "SELECT count(*) FROM sh_PrintProformas WHERE pp_prKey = "})
        EXPECT_EQ(t.integer(q + pr), 0) << q;
}
