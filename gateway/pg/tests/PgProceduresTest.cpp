// The procedures over PostgreSQL: the same calls through a gateway over the demo data on each
// backend give the same rows and wire types.
#include "gwtest/GatewayProcess.h"
#include "SharedCluster.h"

#include <gtest/gtest.h>

#include <future>
#include <vector>

namespace {

using nlohmann::json;

using pgtest::cluster;

// A gateway that ran `sqlgate --demo` over a new database of the cluster.
gwtest::GatewayOptions demoOn(const std::string& database) {
    gwtest::GatewayOptions options;
    // Each test passes its own database name ("procedures", "numbering"), so the two tests never
    // see each other's rows.
    options.config = json{{"backend", cluster().createDatabase(database)}};
    options.demo = true;
    return options;
}

// One entry of the shared script; a null `sql` runs only the check, and a null `check` only the
// statement.
struct Step {
    const char* sql;    // a setup statement or an EXEC (empty: none)
    // Both gateways must return it; when it is not 200, their "error" fields must also match.
    int status;         // its expected HTTP status
    // Compared by rows and by columns, so a differing wire type fails too.
    const char* check;  // a query whose answer must be the same on both backends
};

// In order, on one database: later steps see earlier steps' rows.
const Step kSteps[] = {
    {"EXEC sh_GenerateInvArts 1", 200,
     "select r.ipart_num, r.ipart_Dept, r.ipart_CustKey, t.iptr_Order, t.iptr_MatKey, t.iptr_Amount, t.iptr_StockKey"
     " from _InvPreArts r join _InvPreTranses t on t.iptr_InvPreArtKey = r.ipart_key"
     " where r.ipart_key = (select prinvkey from sh_relations where prkey = 1) order by t.iptr_Order"},
    {"EXEC sh_GenerateInvArts 2", 400, "select count(*) as n from _InvPreArts"},
    {"EXEC sh_GenerateBossDiscount 1, 70000, 1, 12", 200,
     "select bossdiscount, net_Price from sh_vwProformas0 where pr_Key = 1"},
    {"EXEC sh_GenerateBossDiscount 8, -2.5, 1, 11", 200,
     "select prtr_Price from sh_vwBossDiscount where pr_key = 8 order by prtr_Price"},
    {"INSERT INTO sh_CustomerPay (prkey, paynum, paytype, payflags, payamount, paydate, payfishno, paybpkey,"
     " ChOwner, payartkey, insert_user, insert_date) VALUES"
     " (7, 1, 1, 0, 20000000, '1404/03/24', '11', 8, 1, 0, 3, '1404/03/24'),"
     " (7, 2, 2, 0, 9700000,  '1404/03/24', '12', 0, 2, 0, 3, '1404/03/24'),"
     " (7, 3, 1, 1, 1000000,  '1404/03/25', '13', 9, 1, 0, 3, '1404/03/25'),"
     " (7, 4, 2, 1, 500000,   '1404/03/25', '14', 0, 1, 0, 3, '1404/03/25'),"
     " (7, 5, 1, 2, 2700000,  '1404/03/25', '15', 8, 1, 0, 3, '1404/03/25')",
     200, nullptr},
    {"EXEC sh_GenerateCashPayArts 7, 1, 3", 200, nullptr},
    {"EXEC sh_GenerateChequePayArts 7, 2, 3", 200, nullptr},
    {"EXEC sh_GenerateRefundCashPayArts 7, 3, 3", 200, nullptr},
    {"EXEC sh_GenerateNewRefundChequePayArts 7, 4, 3", 200, nullptr},
    {"EXEC sh_GenerateNewRefundCashPayArts 7, 5, 3", 200,
     "select p.paynum, a.art_Num, a.art_date, v.acc_Code, v.det1code, v.debit, v.credit from sh_CustomerPay p"
     " join _Arts a on a.art_key = p.payartkey join sh_vwArts v on v.art_key = a.art_key"
     " where p.prkey = 7 order by p.paynum, v.srow"},
    {"EXEC sh_GenerateCashPayArts 7, 1, 3", 400, "select count(*) as n from _Arts"},
    {nullptr, 0, "select cust_pay, pr_ImpID, pr_OCNationalId, net_Price from sh_vwProformas0 where pr_Key = 7"},
    {"EXEC sh_GenerateReceiveArt 8, 101, 4, 21", 200,
     "select r.iartKey, r.stKey, r.icKey, r.art_RefNum, r.cnt, r.matSum, a.art_Num, a.art_Dept, a.art_Creator"
     " from sh_vwReceive r join _Arts a on a.art_key = r.artKey where r.artKey = (select art_RefNum from _Arts where art_key = 8)"},
    {"EXEC sh_GenerateReceiveArt 8, 101, 4, 21", 400, "select count(*) as n from _InvArts"},
    {"EXEC sh_CalculateTax 1", 200, nullptr},
    {"EXEC sh_CalculateTax 5", 200,
     "select str_key, str_DirectTax from sh_vwSaleTranses where str_key in (1, 5) order by str_key"},
    {"EXEC sh_CalculateTax 9999", 400, nullptr},
    {"INSERT INTO sh_moadianImport (ShomareFactor, FactorDate, ReferenceNumber) VALUES"
     " ('1003', (SELECT sdate FROM sh_vwSaleArts WHERE sart_Num = 1003), 'NEW1003'), ('1002', '1404/01/01', ' ')",
     200, nullptr},
    {"EXEC sh_updatemoadian", 200,
     "select sart_Num, ReferenceNumber from sh_vwSaleArts where sart_Num in (1003, 1004) order by sart_Num"},
};

// Runs kSteps in order against two gateways, one over PostgreSQL and one with default options, and
// checks that each statement and each check query behave the same on both.
TEST(PgProcedures, SameEffectsAsOverTheEmbeddedDatabase) {
    // Skips rather than fails when no cluster could be started, reporting the reason.
    if (!cluster().available()) GTEST_SKIP() << cluster().whyNot();
    gwtest::GatewayProcess pg(demoOn("procedures"));
    gwtest::GatewayProcess lite;
    gwtest::GatewayClient onPg(pg.port()), onLite(lite.port());

    for (const Step& s : kSteps) {
        if (s.sql) {
            // Both sides run every statement in the same order, so each database holds the same
            // rows when a later step reads them.
            auto a = onLite.execute(s.sql), b = onPg.execute(s.sql);
            // ASSERT on the reference side stops the run, since later comparisons mean nothing
            // once it strays from the script; the PostgreSQL side only EXPECTs, so every mismatch
            // is reported.
            ASSERT_EQ(a.status, s.status) << s.sql << "\n" << a.body;
            EXPECT_EQ(b.status, s.status) << s.sql << "\n" << b.body;
            if (s.status != 200) {
                // For example, the second "EXEC sh_GenerateInvArts 1"-style repeat expecting 400
                // must fail with the same message on both.
                EXPECT_EQ(b.json()["error"], a.json()["error"]) << s.sql;
            }
        }
        if (s.check) {
            // Only the first result set of each check is compared.
            const json a = onLite.query(s.check)["results"][0], b = onPg.query(s.check)["results"][0];
            // An empty answer on both sides would pass trivially, so the reference must return
            // rows.
            EXPECT_FALSE(a["rows"].empty()) << s.check;
            EXPECT_EQ(b["rows"], a["rows"]) << s.check;
            EXPECT_EQ(b["columns"], a["columns"]) << s.check;
        }
    }
}

// Vouchers booked at the same moment by several gateways' workers draw distinct numbers.
TEST(PgProcedures, ConcurrentVouchersDrawDistinctNumbers) {
    if (!cluster().available()) GTEST_SKIP() << cluster().whyNot();
    gwtest::GatewayProcess gw(demoOn("numbering"));
    // Both the number of payments and the number of overlapping calls; the final check expects
    // exactly this many vouchers and distinct numbers.
    constexpr int kWriters = 12;
    std::string payments;
    // Builds the VALUES list for paynum 100 to 111: i=0 gives "(7, 100, ...)", i=1 appends ",(7,
    // 101, ...)".
    for (int i = 0; i < kWriters; ++i)
        payments += std::string(i ? "," : "") + "(7, " + std::to_string(100 + i) +
                    ", 1, 0, 100000, '1404/03/25', 'n', 8, 1, 0, 3, '1404/03/25')";
    // Inserted in one statement before any thread starts, so every EXEC finds its payment.
    gwtest::GatewayClient(gw.port()).query(
        "INSERT INTO sh_CustomerPay (prkey, paynum, paytype, payflags, payamount, paydate, payfishno, paybpkey,"
        " ChOwner, payartkey, insert_user, insert_date) VALUES " +
        payments);

    std::vector<std::future<gwtest::Reply>> calls;
    for (int i = 0; i < kWriters; ++i)
        calls.push_back(std::async(std::launch::async, [port = gw.port(), i] {
            return gwtest::GatewayClient(port).execute("EXEC sh_GenerateCashPayArts 7, " + std::to_string(100 + i) +
                                                       ", 3");
        }));
    for (auto& c : calls) {
        // get() waits for that call and rethrows anything its thread threw.
        auto r = c.get();
        EXPECT_EQ(r.status, 200) << r.body;
    }
    // count(*) = 12 shows each payment got a voucher through payartkey; count(distinct art_Num) =
    // 12 shows no two share a number; paynum >= 100 limits this to the rows inserted here.
    EXPECT_EQ(
        gwtest::GatewayClient(gw.port()).rows(
            "select count(*), count(distinct a.art_Num) from sh_CustomerPay p join _Arts a on a.art_key = p.payartkey"
            " where p.prkey = 7 and p.paynum >= 100"),
        json::array({json::array({kWriters, kWriters})}));
}

}  // namespace
