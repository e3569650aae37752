// The demo data: reproducible, logon-ready, and kept inside the working year whatever the day.
#include "TestDb.h"

#include "vezured_version.h"

#include <fstream>
#include <sstream>

using objects::test::TestDb;

TEST(DemoData, SameDayGivesTheSameDatabase) {
    TestDb a, b;
    EXPECT_EQ(a.dump(), b.dump());
    TestDb other(true, "2025-09-01");
    EXPECT_NE(a.dump(), other.dump());
}

TEST(DemoData, UsersCanLogOnWithTheDocumentedPasswords) {
    TestDb t;
    EXPECT_EQ(t.value("SELECT AppVersion FROM sh_constant"), VEZURED_VERSION);
    struct Case {
        int code;
        const char* password;
    } cases[] = {{1, "admin1234"}, {2, "vanak1234"}, {3, "tajrish123"}, {4, "report1234"}};
    for (const auto& c : cases)
        EXPECT_EQ(t.value("SELECT sh_pass FROM sh_users WHERE sh_userid = " + std::to_string(c.code)),
                  objects::passwordDigest(c.code, c.password))
            << c.code;
    // MD5 over UTF-16LE of code + salt + password, lower-case hex (reference values computed apart).
    EXPECT_EQ(objects::passwordDigest(1, "admin1234"), "6b00efba2186f68eb68b19248a1a2c61");
    EXPECT_EQ(objects::passwordDigest(7, "رمز"), "0a62ab9ada462b2d10c3b05aad6a3214");
    // Logon by name compares without spaces, in the Arabic letters the client converts to.
    EXPECT_EQ(t.value("SELECT sh_userid FROM sh_users WHERE replace(sh_name, ' ', '') = 'مديرسامانه'"), "1");
    // Each shop is exactly one shop row.
    EXPECT_EQ(t.value("SELECT group_concat(sh_dept) FROM sh_users WHERE sh_flags = 1"), "2,3");
}

TEST(DemoData, DatesStayInsideTheYearRightAfterNewYear) {
    // Two days after 1404/01/01: rows dated up to 20 days back are kept in the new year.
    TestDb t(true, "2025-03-22");
    EXPECT_EQ(t.value("SELECT min(sdate) FROM sh_vwProformas0"), "1404/01/01");
    EXPECT_EQ(t.value("SELECT max(sdate) FROM sh_vwProformas0"), "1404/01/02");
    EXPECT_EQ(t.integer("SELECT count(*) FROM sh_vwProformas0 WHERE sdate IS NULL"), 0);
    EXPECT_EQ(t.value("SELECT sh_bdate || ' ' || sh_edate || ' ' || sh_years FROM sh_users WHERE sh_userid = 2"),
              "1404/01/01 1404/12/29 1404");
}

TEST(ScaleData, ProportionalAndConsistent) {
    TestDb t(false);
    objects::generateScaleData(t.db(), 3000);
    EXPECT_EQ(t.integer("SELECT count(*) FROM sh_vwProformas0"), 3000);
    EXPECT_EQ(t.integer("SELECT count(*) FROM sh_vwcustomer"), 1000);
    EXPECT_EQ(t.integer("SELECT count(*) FROM _ProformaTranses"), 9000);
    EXPECT_EQ(t.integer("SELECT count(*) FROM _Mats"), 3007);
    EXPECT_EQ(t.integer("SELECT count(*) FROM sh_vwTariffs WHERE tar_Key = 1"), 3005);
    EXPECT_EQ(t.integer("SELECT count(*) FROM sh_vwSend"), 60);
    EXPECT_EQ(t.integer("SELECT count(*) FROM sh_vwReceive WHERE art_RefNum IS NOT NULL"), 30);
    // Receipts for detection: six matching one transfer, three pairs matching the same one.
    EXPECT_EQ(
        t.integer("SELECT count(*) FROM sh_vwReceive r WHERE art_RefNum IS NULL AND EXISTS (SELECT 1 FROM sh_vwSend s"
                  " WHERE s.art_RefNum IS NULL AND s.matSum = r.matSum AND s.cnt = r.cnt AND s.targetSTKey = r.stKey)"),
        12);
    // Proformas past editing are paid in full, except those waiting for vouchers and those with
    // cancelled goods; invoices carry the same sums, VAT except on the notes left without it.
    EXPECT_EQ(t.integer("SELECT count(*) FROM sh_vwProformas0 WHERE flags IN (2, 3) AND net_Price <> cust_pay"
                        " AND pr_Key % 20 <> 2 AND pr_Key % 40 <> 4"),
              0);
    EXPECT_EQ(t.integer("SELECT count(*) FROM sh_vwProformas0 WHERE flags IN (2, 3) AND net_Price <> cust_pay"), 225);
    EXPECT_EQ(t.integer("SELECT count(*) FROM sh_vwProformas0 WHERE flags IN (2, 3) AND net_Price > 0"), 2100);
    EXPECT_EQ(t.integer("SELECT count(*) FROM _Proformas WHERE pr_ImpID > 0"), 120);
    EXPECT_EQ(t.integer("SELECT count(*) FROM _Proformas WHERE pr_OCNationalId > 0"), 75);
    EXPECT_EQ(t.value("SELECT sum(amounts) FROM sh_vwSaleArts"),
              t.value("SELECT sum(prtr_Price - prtr_DirectDiscount) FROM sh_vwProformas0 WHERE flags = 3"));
    EXPECT_EQ(t.value("SELECT sum(tax_amount) FROM sh_vwSaleArts"),
              t.value("SELECT sum(prtr_DirectTax) FROM sh_vwProformas0 WHERE flags = 3 AND pr_Key % 20 <> 6"));
    EXPECT_EQ(t.integer("SELECT count(*) FROM sh_vwSaleArts WHERE art_state = 0 AND tax_amount = 0"), 150);
    // Settled proformas are delivered: none of their request lines is still waiting.
    EXPECT_EQ(t.integer("SELECT count(*) FROM _InvPreTranses p JOIN _Proformas pr ON pr.pr_key = p.iptr_InvPreArtKey"
                        " WHERE pr.pr_OCNationalId2 = '3' AND NOT EXISTS (SELECT 1 FROM _InvTranses t"
                        " WHERE t.itr_InvPreTransKey = p.iptr_Key)"),
              0);
    // Every voucher balances.
    EXPECT_EQ(
        t.integer(
            "SELECT count(*) FROM (SELECT art_key FROM sh_vwArts GROUP BY art_key HAVING sum(debit) <> sum(credit))"),
        0);
    // Codes follow the same pattern as those the triggers form.
    EXPECT_EQ(t.value("SELECT ic_Code || '/' || det_Code FROM sh_vwcustomer WHERE ic_key = 1001"), "30001/10030001");
}

TEST(DemoData, StoresThePrintTemplates) {
    TestDb t;
    for (const char* name : {"PROFORMAS.FR3", "SENDPROFORMAS.FR3"}) {
        // The client looks templates up by upper-cased name.
        std::string stored = t.value(
            std::string("SELECT CAST(fileprn AS TEXT) FROM sh_fastreport WHERE upper(filename) = '") + name + "'");
        EXPECT_FALSE(stored.empty()) << name;
        std::ifstream file(std::string(VEZURED_TEMPLATE_DIR) + "/" + name, std::ios::binary);
        if (file) {
            std::stringstream text;
            text << file.rdbuf();
            EXPECT_EQ(stored, text.str()) << name;
        }
    }
}
