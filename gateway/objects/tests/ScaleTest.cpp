// Speed structures at scale keep the figures: the proforma totals and the list kept by triggers
// against their computation from the lines, discounts, payments, prints and names, over a scale
// database and the demo after writes of every kind that moves a figure of the list.
#include "TestDb.h"

#include <algorithm>
#include <string>
#include <vector>

using objects::test::TestDb;

namespace {

// The list views as they computed every total per row from the lines, discounts and payments.
const char* const kComputedViews = R"sql(
CREATE VIEW old_vwPrAmounts AS
SELECT p.*,
       CAST(round(ifnull((SELECT sum(t.prtr_Price) FROM _ProformaTranses t
                           WHERE t.prtr_ProformaKey = p.pr_key AND t.prtr_TransKind >= 0), 0) * 100) AS bigint) AS gross,
       CAST(round(ifnull((SELECT sum(t.prtr_DirectDiscount) FROM _ProformaTranses t
                           WHERE t.prtr_ProformaKey = p.pr_key AND t.prtr_TransKind >= 0), 0) * 100) AS bigint) AS disc,
       CAST(round(ifnull((SELECT sum(t.prtr_DirectTax) FROM _ProformaTranses t
                           WHERE t.prtr_ProformaKey = p.pr_key AND t.prtr_TransKind >= 0), 0) * 100) AS bigint) AS tax,
       CAST(round(ifnull((SELECT sum(b.bdi_amount) FROM sh_BossDiscountItems b
                           WHERE b.bdi_prkey = p.pr_key), 0) * 100) AS bigint) AS boss,
       p.pr_OCNationalId AS cancelled,
       CAST(ifnull((SELECT sum(CASE b.payflags WHEN 0 THEN b.payamount WHEN 1 THEN -b.payamount ELSE 0 END)
                      FROM sh_vwBookedPay b WHERE b.prkey = p.pr_key), 0) AS bigint) AS cust_pay,
       (SELECT u.u_name FROM _ProformaTranses t JOIN _users u ON u.u_num = t.prtr_Inserter
         WHERE t.prtr_ProformaKey = p.pr_key ORDER BY t.prtr_Order LIMIT 1) AS u_name
FROM _Proformas p;
CREATE VIEW old_vwProformas0 AS
SELECT a.pr_key                 AS pr_Key,
       a.pr_OCNationalId2       AS flags,
       dp.dpt_Name,
       a.pr_Dept                AS dpt_num,
       a.pr_Series, a.pr_Num,
       cal.sdate,
       ic.ic_Name, ic.ic_code, a.pr_CustKey,
       pm.pm_Name,
       a.pr_PaymentMethodKey    AS pm_code,
       a.gross                  AS prtr_Price,
       a.disc                   AS prtr_DirectDiscount,
       a.boss                   AS bossdiscount,
       a.tax                    AS prtr_DirectTax,
       a.pr_OCNationalId,
       CAST(a.gross - a.disc - a.boss + a.tax - a.cancelled AS bigint) AS net_Price,
       a.pr_ImpID,
       a.cust_pay,
       a.pr_DeliveryAddr        AS sh_note,
       a.pr_Desc,
       a.u_name
FROM old_vwPrAmounts a
LEFT JOIN _depts          dp  ON dp.dpt_Num = a.pr_Dept
LEFT JOIN _InvCenters     ic  ON ic.ic_Key  = a.pr_CustKey
LEFT JOIN _PaymentMethods pm  ON pm.pm_Key  = a.pr_PaymentMethodKey
LEFT JOIN sh_Calendar     cal ON cal.gdate  = substr(a.pr_Date, 1, 10);
)sql";

// Every write that moves a total: lines added, repriced, moved, hidden and removed; management
// discounts; payments unbooked by their voucher's removal or by unlinking, booked later when the
// voucher appears, changed, turned into cancellations and removed; the first line and its user
// changed, a user renamed and removed; a proforma removed and renumbered.
const std::vector<std::string> kWrites = {
    "INSERT INTO _ProformaTranses (prtr_ProformaKey, prtr_Order, prtr_MatKey, prtr_Amount, prtr_UnitPrice, prtr_Price,"
    " prtr_DirectDiscount, prtr_DirectTax) VALUES (11, 9999, 1, 2, 1234.5, 2469, 12.34, 0.07)",
    "UPDATE _ProformaTranses SET prtr_Price = prtr_Price * 1.5 + 0.01 WHERE prtr_ProformaKey = 12",
    "UPDATE _ProformaTranses SET prtr_ProformaKey = 14 WHERE prtr_ProformaKey = 13 AND prtr_Order = 1024",
    "UPDATE _ProformaTranses SET prtr_TransKind = -1 WHERE prtr_ProformaKey = 15",
    "DELETE FROM _ProformaTranses WHERE prtr_ProformaKey = 16 AND prtr_Order = 2048",
    "INSERT INTO sh_BossDiscountItems (bdi_prkey, bdi_kind, bdi_amount) VALUES (17, 12, 50000), (17, 11, -0.5),"
    " (18, 12, 1000)",
    "UPDATE sh_BossDiscountItems SET bdi_amount = 70000 WHERE bdi_prkey = 17 AND bdi_kind = 12",
    "UPDATE sh_BossDiscountItems SET bdi_prkey = 19 WHERE bdi_prkey = 18",
    "DELETE FROM sh_BossDiscountItems WHERE bdi_prkey = 17 AND bdi_kind = 11",
    "DELETE FROM _Arts WHERE art_key IN (SELECT payartkey FROM sh_CustomerPay WHERE prkey = 22)",
    "UPDATE sh_CustomerPay SET payartkey = 0 WHERE prkey = 24",
    "UPDATE sh_CustomerPay SET payamount = payamount + 100 WHERE prkey = 25",
    "INSERT INTO sh_CustomerPay (prkey, paynum, paytype, payflags, payamount, payartkey) VALUES (28, 9, 1, 1, 5000, 4999999)",
    "INSERT INTO _Arts (art_key, art_Num, art_date, art_Kind) VALUES (4999999, 1, '2025-06-01 00:00:00.000', 1)",
    "UPDATE sh_CustomerPay SET payflags = 2 WHERE prkey = 33 AND paynum = 1",
    "UPDATE sh_CustomerPay SET prkey = 35, paynum = paynum + 10 WHERE prkey = 34",
    "DELETE FROM sh_CustomerPay WHERE prkey = 36",
    "UPDATE _Arts SET art_key = 4999998 WHERE art_key = (SELECT min(payartkey) FROM sh_CustomerPay WHERE prkey = 37)",
    "UPDATE _ProformaTranses SET prtr_Order = 1 WHERE prtr_ProformaKey = 20 AND prtr_Order = 3072",
    "UPDATE _ProformaTranses SET prtr_Inserter = 1 WHERE prtr_ProformaKey = 21",
    "UPDATE _users SET u_name = 'کاربر تازه' WHERE u_num = 101",
    "DELETE FROM _users WHERE u_num = 102",
    "DELETE FROM _Proformas WHERE pr_key = 31",
    "UPDATE _Proformas SET pr_key = 999999 WHERE pr_key = 32",
    // What the list shows beside the totals: print records, the header's own columns, the names of
    // the shop, customer and payment method, and the calendar day.
    "INSERT INTO sh_PrintProformas (pp_prKey, pp_date, pp_userid) VALUES (40, '1404/01/01', 1), (40, '1404/01/02', 1),"
    " (41, '1404/01/01', 1)",
    "UPDATE sh_PrintProformas SET pp_prKey = 42 WHERE pp_prKey = 41",
    "DELETE FROM sh_PrintProformas WHERE pp_key = (SELECT min(pp_key) FROM sh_PrintProformas WHERE pp_prKey = 40)",
    "UPDATE _Proformas SET pr_OCNationalId2 = '3', pr_Desc = 'شرح تازه', pr_DeliveryAddr = 'نشانی' WHERE pr_key = 44",
    "UPDATE _Proformas SET pr_Date = '2020-01-01 10:00:00.000', pr_Num = pr_Num + 100000 WHERE pr_key = 45",
    "UPDATE _Proformas SET pr_CustKey = (SELECT max(ic_Key) FROM _InvCenters), pr_PaymentMethodKey = 2, pr_Dept = 78,"
    " pr_OCNationalId = 1500, pr_ImpID = 2500 WHERE pr_key = 46",
    "INSERT INTO _depts (dpt_Num, dpt_code, dpt_Name) VALUES (78, '78', 'فروشگاه تازه')",
    "UPDATE _depts SET dpt_Name = 'ونک ۲' WHERE dpt_Num = 2",
    "UPDATE _InvCenters SET ic_Name = 'مشتری تازه', ic_code = '99999' WHERE ic_Key = (SELECT pr_CustKey FROM _Proformas"
    " WHERE pr_key = 43)",
    "UPDATE _InvCenters SET ic_Key = 888888 WHERE ic_Key = (SELECT pr_CustKey FROM _Proformas WHERE pr_key = 47)",
    "UPDATE _PaymentMethods SET pm_Name = 'کارت به کارت' WHERE pm_Key = 2",
    "DELETE FROM sh_Calendar WHERE gdate = (SELECT substr(pr_Date, 1, 10) FROM _Proformas WHERE pr_key = 48)",
    "DELETE FROM _depts WHERE dpt_Num = 78",
};

std::vector<std::vector<std::string>> rows(const TestDb& t, const std::string& view) {
    return t.query("SELECT * FROM " + view + " ORDER BY pr_Key").rows;
}

// Row by row and column by column, as text: a value of another type (5 against 5.0) differs too.
void expectSameRows(const TestDb& t, const std::string& kept, const std::string& computed, const std::string& when) {
    auto a = rows(t, kept), b = rows(t, computed);
    ASSERT_EQ(a.size(), b.size()) << kept << " " << when;
    for (std::size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << kept << " row " << i << " " << when;
}

void expectTotalsKept(TestDb& t, const std::string& data) {
    t.exec(kComputedViews);
    for (const char* list : {"Proformas0", "PrAmounts"})
        expectSameRows(t, std::string("sh_vw") + list, std::string("old_vw") + list, data + ", as created");
    for (const std::string& write : kWrites) {
        t.exec(write);
        for (const char* list : {"Proformas0", "PrAmounts"})
            expectSameRows(t, std::string("sh_vw") + list, std::string("old_vw") + list, data + ", after " + write);
    }
    EXPECT_EQ(t.integer("SELECT count(*) FROM sh_ProformaTotals"), t.integer("SELECT count(*) FROM _Proformas"));
    // The list's kept figures equal the subqueries the list window adds to every row.
    EXPECT_EQ(
        t.query(
             "SELECT pr_Key, print_count, printf('%.4f', pay_total), line_count FROM sh_ProformaList ORDER BY pr_Key")
            .rows,
        t.query("SELECT pr_key, (select count(*) from sh_PrintProformas where pp_prKey=pr_Key),"
                " printf('%.4f', ifnull((select sum(case when payflags=0 then payamount else (-1)*payamount end)"
                " from sh_CustomerPay where prkey=pr_key and payflags in (0,1)),0)),"
                " (select count(*) from _ProformaTranses where prtr_ProformaKey = pr_key) FROM _Proformas"
                " ORDER BY pr_key")
            .rows)
        << data;
}

}  // namespace

TEST(ProformaTotals, EqualTheirComputationOnScaleData) {
    TestDb t(false);
    objects::generateScaleData(t.db(), 600);
    expectTotalsKept(t, "scale data");
}

TEST(ProformaTotals, EqualTheirComputationOnTheDemo) {
    TestDb t;
    // The demo's procedures booked payments, refunds, cancellations and management discounts.
    expectTotalsKept(t, "demo");
}

namespace {

// The balances as the single-item queries define them, for every goods item and one store.
std::string referenceBalances(const std::string& stock, const std::string& itrKey, const std::string& iptrKey) {
    const std::string total =
        "(SELECT ifnull(sum(k.iak_Sign * t.itr_Amount), 0) FROM _InvTranses t JOIN _InvArts ia ON ia.iart_ArtKey = t.itr_ArtKey"
        " JOIN _InvArtKinds k ON k.iak_Key = ia.iart_KindKey WHERE t.itr_MatKey = m.mat_key AND ia.iart_StockKey = " +
        stock + " AND t.itr_Key > " + itrKey + ")";
    const std::string reserved =
        "(SELECT ifnull(sum(p.iptr_Amount), 0) FROM _InvPreTranses p JOIN _InvPreArts a ON a.ipart_key = p.iptr_InvPreArtKey"
        " LEFT JOIN _Proformas pr ON pr.pr_key = a.ipart_PrKey WHERE p.iptr_MatKey = m.mat_key AND p.iptr_StockKey = " +
        stock + " AND p.iptr_Reserved = 1 AND p.iptr_Key > " + iptrKey +
        " AND NOT EXISTS (SELECT 1 FROM _InvTranses t WHERE t.itr_InvPreTransKey = p.iptr_Key)"
        " AND ifnull(pr.pr_OCNationalId2, '') <> '4')";
    return "SELECT m.mat_key, printf('%.4f', " + total + " - " + reserved + "), printf('%.4f', " + total +
           "), printf('%.4f', " + reserved + ") FROM _Mats m ORDER BY m.mat_key";
}

std::string functionBalances(const std::string& call, const std::string& tail) {
    return "SELECT mat_key, printf('%.4f', " + call + "0" + tail + "), printf('%.4f', " + call + "1" + tail +
           "), printf('%.4f', " + call + "2" + tail + ") FROM _Mats ORDER BY mat_key";
}

// Writes that move a balance: inventory lines added, changed, moved and removed; a voucher moved to
// another store and one removed with its lines; request lines added, unreserved and removed; a
// delivery undone; a proforma cancelled, restored, and removed while cancelled.
const std::vector<std::string> kStockWrites = {
    "INSERT INTO _InvTranses (itr_ArtKey, itr_Order, itr_MatKey, itr_Amount) VALUES (50000001, 99999, 1013, 7)",
    "UPDATE _InvTranses SET itr_Amount = itr_Amount + 2 WHERE itr_ArtKey = 50000001 AND itr_MatKey = 1021",
    "UPDATE _InvTranses SET itr_MatKey = 1022 WHERE itr_ArtKey = 50000001 AND itr_MatKey = 1023",
    "DELETE FROM _InvTranses WHERE itr_ArtKey = 50000001 AND itr_MatKey = 1024",
    "UPDATE _InvArts SET iart_StockKey = 21 WHERE iart_ArtKey = (SELECT min(iart_ArtKey) FROM _InvArts WHERE iart_KindKey = 2)",
    "DELETE FROM _Arts WHERE art_key = (SELECT min(iart_ArtKey) FROM _InvArts WHERE iart_KindKey = 13)",
    "INSERT INTO _InvPreTranses (iptr_InvPreArtKey, iptr_MatKey, iptr_Reserved, iptr_Amount, iptr_StockKey)"
    " VALUES (12, 1013, 1, 3, 10)",
    "UPDATE _InvPreTranses SET iptr_Reserved = 0 WHERE iptr_InvPreArtKey = 13",
    "DELETE FROM _InvPreTranses WHERE iptr_InvPreArtKey = 14",
    "DELETE FROM _InvTranses WHERE itr_InvPreTransKey IN (SELECT iptr_Key FROM _InvPreTranses WHERE iptr_InvPreArtKey = 16)",
    "UPDATE _Proformas SET pr_OCNationalId2 = '4' WHERE pr_key = 15",
    "UPDATE _Proformas SET pr_OCNationalId2 = '2' WHERE pr_key = 19",
    "DELETE FROM _Proformas WHERE pr_key = 29",
    "DELETE FROM _InvPreArts WHERE ipart_key = 22",
};

void expectBalancesAsDefined(const TestDb& t, const std::string& when) {
    for (const char* stock : {"10", "21", "31"}) {
        EXPECT_EQ(t.query(functionBalances("sh_getMatBalance(mat_key, " + std::string(stock) + ", ", ")")).rows,
                  t.query(referenceBalances(stock, "0", "0")).rows)
            << stock << " " << when;
        EXPECT_EQ(
            t.query(functionBalances("sh_getAdvMatBalance(mat_key, " + std::string(stock) + ", ", ", 300, 500)")).rows,
            t.query(referenceBalances(stock, "300", "500")).rows)
            << stock << " " << when;
    }
    // The stock report's shape: the stores joined, so the store is a column, whole stores one after another.
    for (const char* cutoffs : {"0, 0", "300, 500"}) {
        const auto report =
            t.query("SELECT mat_key, printf('%.4f', sh_getAdvMatBalance(mat_key, st_key, 0, " + std::string(cutoffs) +
                    ")), printf('%.4f', sh_getAdvMatBalance(mat_key, st_key, 1, " + cutoffs +
                    ")), printf('%.4f', sh_getAdvMatBalance(mat_key, st_key, 2, " + cutoffs +
                    ")) FROM _Mats, _Stocks WHERE st_key IN (10, 21, 31) ORDER BY st_key, mat_key")
                .rows;
        std::vector<std::vector<std::string>> expected;
        for (const char* stock : {"10", "21", "31"}) {
            const std::string c = cutoffs;
            for (const auto& row :
                 t.query(referenceBalances(stock, c.substr(0, c.find(',')), c.substr(c.find(',') + 2))).rows)
                expected.push_back(row);
        }
        EXPECT_EQ(report, expected) << cutoffs << " " << when;
    }
}

}  // namespace

// The balances kept by triggers and the sums with cut-off keys, for a whole store (read in one pass
// after a thousand calls), a few rows and a store taken from a column, equal the definition, after
// writes of every kind too.
TEST(StockBalances, EqualTheirDefinitionPerItemAndForAWholeStore) {
    TestDb t(false);
    objects::generateScaleData(t.db(), 600);
    ASSERT_GT(t.integer("SELECT count(*) FROM _Mats"), 600);
    // Reserved lines that a cancelled proforma no longer holds, and lines below the cut-offs.
    ASSERT_GT(t.integer("SELECT count(*) FROM _InvPreTranses p JOIN _Proformas pr ON pr.pr_key = p.iptr_InvPreArtKey"
                        " WHERE pr.pr_OCNationalId2 = '4' AND p.iptr_Reserved = 1"),
              0);
    expectBalancesAsDefined(t, "as created");
    for (const std::string& write : kStockWrites) {
        t.exec(write);
        expectBalancesAsDefined(t, "after " + write);
    }
    const auto all = t.query(referenceBalances("10", "0", "0")).rows;
    const auto few = t.query(
                          "SELECT mat_key, printf('%.4f', sh_getMatBalance(mat_key, 10, 0)), printf('%.4f',"
                          " sh_getMatBalance(mat_key, 10, 1)), printf('%.4f', sh_getMatBalance(mat_key, 10, 2))"
                          " FROM _Mats WHERE mat_key IN (1001, 1013) ORDER BY mat_key")
                         .rows;
    ASSERT_EQ(few.size(), 2u);
    for (const auto& row : few) EXPECT_NE(std::find(all.begin(), all.end(), row), all.end()) << row[0];
    // The store from a column: not a constant of the statement.
    EXPECT_EQ(t.value("SELECT group_concat(printf('%.4f', sh_getMatBalance(1013, st_key, 0)), '/') FROM _Stocks"),
              t.value("SELECT group_concat(v, '/') FROM (SELECT printf('%.4f', sh_getMatBalance(1013, 10, 0)) v"
                      " UNION ALL SELECT printf('%.4f', sh_getMatBalance(1013, 21, 0))"
                      " UNION ALL SELECT printf('%.4f', sh_getMatBalance(1013, 31, 0)))"));
}
