// The procedures' effects, and that a failing call leaves the database as it was; on the backend of
// the test run (see BackendDb.h), with the checks written as the client's T-SQL.
#include "BackendDb.h"

using objects::test::args;
using TestDb = objects::test::BackendDb;

namespace {

// Calls a procedure that must fail; checks the message and that nothing changed.
void expectFailureLeavesNothing(const TestDb& t, const std::string& proc, const std::vector<tsql::Value>& a,
                                const std::string& what) {
    // Takes the whole database as text before the call, so any row the failing procedure wrote and
    // did not roll back, including rows written by triggers, shows up as a difference.
    std::string before = t.dump();
    // The call returns the error message, or an empty string when the procedure succeeded.
    std::string error = t.call(proc, a);
    EXPECT_NE(error, "") << proc << " should fail: " << what;
    EXPECT_EQ(t.dump(), before) << proc << " left rows behind: " << what;
}

}  // namespace

// Generating the request for proforma 1 adds the request, links it, fills its lines and closes
// editing on the proforma.
TEST(GenerateInvArts, CreatesTheRequestLinksItAndClosesEditing) {
    TestDb t;
    // ASSERT rather than EXPECT, because every later query reads the request key this call
    // creates.
    ASSERT_EQ(t.call("sh_GenerateInvArts", args({1})), "");
    // The new request's key is read from the proforma's link row and spliced as text into the
    // later queries.
    std::string request = t.value("SELECT prinvkey FROM sh_relations WHERE prkey = 1");
    // After generation the proforma's flags value is expected to read 2.
    EXPECT_EQ(t.value("SELECT flags FROM sh_vwProformas0 WHERE pr_Key = 1"), "2");
    // Next number of the series, the proforma's shop and customer.
    EXPECT_EQ(t.joined("SELECT ipart_num, ipart_Dept, ipart_CustKey FROM _InvPreArts WHERE ipart_key = " + request),
              "9/2/301");  // eight requests were made, one since removed
    // The request number 9 is also visible through the proforma list view.
    EXPECT_EQ(t.value("SELECT ipart_num FROM sh_vwProformas WHERE pr_Key = 1"), "9");
    // One line per goods line, in order, with the issuing store; not reserved until the client marks it.
    EXPECT_EQ(t.query("SELECT iptr_Order, iptr_MatKey, iptr_Amount, iptr_StockKey, iptr_Reserved FROM _InvPreTranses"
                      " WHERE iptr_InvPreArtKey = " +
                      request + " ORDER BY iptr_Order"),
              (std::vector<std::vector<std::string>>{{"1024", "1", "1", "10", "0"}, {"2048", "4", "2", "21", "0"}}));
    // Marking the reservation lowers the available stock.
    t.exec("UPDATE _InvPreTranses SET iptr_Reserved = 1 WHERE iptr_InvPreArtKey = " + request +
           " AND iptr_MatKey NOT IN (SELECT sh_matkey FROM sh_mats)");
    // From the balance definition in ScaleTest, mode 0 is the total minus the reserved amount,
    // with both cut-off keys at 0. So item 1 in store 10 shows 40 once the one-unit line is marked
    // reserved.
    EXPECT_EQ(t.value("SELECT sh_getAdvMatBalance(1,10,0,0,0)"), "40");
}

// Each refusal runs on the same database, so every case also relies on the earlier ones having
// left it unchanged.
TEST(GenerateInvArts, RefusesWhatCannotBeRequested) {
    TestDb t;
    // Proforma 50 gets no goods lines, 51 has customer 0, and 52 is given a line below whose store
    // number is 99.
    t.exec(
        "INSERT INTO _Proformas (pr_key, pr_Dept, pr_Series, pr_Num, pr_Date, pr_CustKey, pr_OCNationalId2)"
        " VALUES (50, 2, 1404, 50, '2025-06-15 00:00:00.000', 301, '1'), (51, 2, 1404, 51, '2025-06-15 00:00:00.000', 0, '1'),"
        " (52, 2, 1404, 52, '2025-06-15 00:00:00.000', 301, '1')");
    // Only 51 and 52 get a goods line. For 52, prtr_OtherNum 99 is the store the case expects to
    // be refused as unknown.
    t.exec(
        "INSERT INTO _ProformaTranses (prtr_ProformaKey, prtr_Order, prtr_MatKey, prtr_Amount, prtr_OtherNum)"
        " VALUES (51, 1024, 1, 1, 10), (52, 1024, 1, 1, 99)");
    struct Case {
        std::int64_t pr;
        const char* what;
    } cases[] = {{999, "missing proforma"}, {2, "request already made"}, {3, "settled"},
                 {50, "no goods lines"},    {51, "no customer"},         {52, "unknown issuing store"}};
    // Keys 2 and 3 come from the demo data, where the case names say a request already exists for
    // 2 and 3 is settled.
    for (const auto& c : cases) expectFailureLeavesNothing(t, "sh_GenerateInvArts", args({c.pr}), c.what);
}

// The arguments are proforma, amount, a third value and kind. From the comments, 12 is the
// management discount and 11 a write-off. The view figures are the amount times 100, so 70000.0 is
// shown as 7000000.
TEST(GenerateBossDiscount, ManagementDiscountReplacesWriteOffsAccumulate) {
    TestDb t;
    // P1 holds a management discount of 5,000,000; saving 7,000,000 replaces it.
    ASSERT_EQ(t.call("sh_GenerateBossDiscount", {std::int64_t{1}, 70000.0, std::int64_t{1}, std::int64_t{12}}), "");
    // joined puts "/" between columns and "," between rows. After the replacement the proforma's
    // net price is expected to be 127000000.
    EXPECT_EQ(t.joined("SELECT bossdiscount, net_Price FROM sh_vwProformas0 WHERE pr_Key = 1"), "7000000/127000000");
    // The stored discount row holds the new figure in place of the old one, not the sum of both.
    EXPECT_EQ(t.value("SELECT bd_bossdiscount FROM sh_BossDiscount WHERE bd_prkey = 1"), "7000000");
    // P8: a write-off of the 50,000 remainder brings it to zero; a negative one (overpayment) is kept too.
    ASSERT_EQ(t.call("sh_GenerateBossDiscount", {std::int64_t{8}, 500.0, std::int64_t{1}, std::int64_t{11}}), "");
    // A write-off of 500.0 is 50000 in view units. It leaves nothing owed on P8.
    EXPECT_EQ(t.value("SELECT net_Price - cust_pay FROM sh_vwProformas0 WHERE pr_Key = 8"), "0");
    ASSERT_EQ(t.call("sh_GenerateBossDiscount", {std::int64_t{8}, -2.5, std::int64_t{1}, std::int64_t{11}}), "");
    // Write-offs add up: 50000 plus the -250 from -2.5 gives 49750.
    EXPECT_EQ(t.value("SELECT bossdiscount FROM sh_vwProformas0 WHERE pr_Key = 8"), "49750");
    // Each write-off is kept as its own line in the discount view, listed from largest to
    // smallest.
    EXPECT_EQ(t.joined("SELECT prtr_Price FROM sh_vwBossDiscount WHERE pr_key = 8 ORDER BY prtr_Price DESC"),
              "50000,-250");
    // Zero removes the management discount.
    ASSERT_EQ(t.call("sh_GenerateBossDiscount", {std::int64_t{1}, 0.0, std::int64_t{1}, std::int64_t{12}}), "");
    // Saving an amount of 0 clears the management discount instead of storing a zero.
    EXPECT_EQ(t.value("SELECT bossdiscount FROM sh_vwProformas0 WHERE pr_Key = 1"), "0");

    // Kind 13 is neither 11 nor 12, so the call is refused and nothing is written.
    expectFailureLeavesNothing(t, "sh_GenerateBossDiscount", args({1, 100, 1, 13}), "unknown kind");
    expectFailureLeavesNothing(t, "sh_GenerateBossDiscount", args({999, 100, 1, 12}), "missing proforma");
}

// Going by the case table, paytype 1 is cash and 2 is cheque. Going by the list's computation in
// ScaleTest, payflags 0 adds to what was paid, 1 subtracts it, and 2 is counted as a cancellation.
// ChOwner selects the account and is 0 on the last row.
TEST(PaymentVouchers, BookEachNatureOnItsAccounts) {
    TestDb t;
    // New payments on P7 (customer detail 10030002) of each nature.
    t.exec(
        "INSERT INTO sh_CustomerPay (prkey, paynum, paytype, payflags, payamount, paydate, payfishno, paybpkey,"
        " ChOwner, payartkey, insert_user, insert_date) VALUES"
        " (7, 1, 1, 0, 20000000, '1404/03/24', '11', 8, 1, 0, 3, '1404/03/24'),"
        " (7, 2, 2, 0, 9700000,  '1404/03/24', '12', 0, 2, 0, 3, '1404/03/24'),"
        " (7, 3, 1, 1, 1000000,  '1404/03/25', '13', 9, 1, 0, 3, '1404/03/25'),"
        " (7, 4, 2, 1, 500000,   '1404/03/25', '14', 0, 1, 0, 3, '1404/03/25'),"
        " (7, 5, 1, 2, 2700000,  '1404/03/25', '15', 8, 1, 0, 3, '1404/03/25'),"
        " (7, 6, 2, 0, 100000,   '1404/03/25', '16', 0, 0, 0, 3, '1404/03/25')");
    // Each expected line is account:detail:debit:credit, with lines separated by commas. An empty
    // detail appears as two colons in a row.
    struct Case {
        const char* proc;
        int paynum;
        const char* lines;  // account:det:debit:credit per line
        bool chequeDoc;
    } cases[] = {
        {"sh_GenerateCashPayArts", 1, "1101:3203:20000000:0,1103:10030002:0:20000000", false},
        {"sh_GenerateChequePayArts", 2, "2110:21102:9700000:0,1103:10030002:0:9700000", true},
        {"sh_GenerateRefundCashPayArts", 3, "1103:10030002:1000000:0,1101:3204:0:1000000", false},
        {"sh_GenerateNewRefundChequePayArts", 4, "1103:10030002:500000:0,2104::0:500000", true},
        {"sh_GenerateNewRefundCashPayArts", 5, "4102::2700000:0,1103:10030002:0:2700000", false},
        {"sh_GenerateChequePayArts", 6, "1104::100000:0,1103:10030002:0:100000", true},  // owner 0: general account
    };
    // Every procedure takes the proforma, the payment number and the user, which is 3 here.
    for (const auto& c : cases) {
        ASSERT_EQ(t.call(c.proc, args({7, c.paynum, 3})), "") << c.proc;
        // The procedure writes the new voucher's key back into the payment row, and the checks
        // that follow read it from there.
        std::string art =
            t.value("SELECT payartkey FROM sh_CustomerPay WHERE prkey = 7 AND paynum = " + std::to_string(c.paynum));
        // ":" replaces the default column separator so the result can be compared with the table's
        // line strings.
        EXPECT_EQ(t.joined("SELECT acc_Code, det1code, debit, credit FROM sh_vwArts WHERE art_key = " + art +
                               " ORDER BY srow",
                           ":"),
                  c.lines)
            << c.proc;
        // The payments window finds the cheque document on a debit line.
        EXPECT_EQ(
            t.integer("SELECT count(*) FROM _Transes WHERE tr_deb > 0 AND tr_CFCDocKey IS NOT NULL AND tr_artkey = " +
                      art),
            c.chequeDoc ? 1 : 0)
            << c.proc;
        // The voucher date is the calendar's mdate for the row whose sdate equals the payment's
        // date text.
        EXPECT_EQ(t.value("SELECT art_date FROM _Arts WHERE art_key = " + art),
                  t.value("SELECT mdate FROM sh_Calendar WHERE sdate = (SELECT paydate FROM sh_CustomerPay"
                          " WHERE prkey = 7 AND paynum = " +
                          std::to_string(c.paynum) + ")"));
    }
    // Booked: 20,000,000 + 9,700,000 + 100,000 paid, 1,500,000 refunded, 2,700,000 cancelled.
    EXPECT_EQ(t.joined("SELECT cust_pay, pr_ImpID, pr_OCNationalId, net_Price FROM sh_vwProformas0 WHERE pr_Key = 7"),
              "28300000/1500000/2700000/27000000");
}

// A refused call must leave the database unchanged, whether it fails on a check or part-way
// through its writes.
TEST(PaymentVouchers, RefuseMismatchesAndLeaveNothingBehind) {
    TestDb t;
    struct Case {
        const char* proc;
        std::int64_t pr, num;
        const char* what;
    } cases[] = {
        {"sh_GenerateCashPayArts", 2, 1, "already booked"},
        {"sh_GenerateCashPayArts", 9, 7, "missing payment"},
        {"sh_GenerateChequePayArts", 9, 1, "cash payment through the cheque procedure"},
        {"sh_GenerateRefundCashPayArts", 9, 1, "payment through a refund procedure"},
        {"sh_GenerateCashPayArts", 11, 3, "refund through the payment procedure"},
    };
    // The last argument is the user, 2 here. Each mismatch must be refused before anything is
    // booked.
    for (const auto& c : cases) expectFailureLeavesNothing(t, c.proc, args({c.pr, c.num, 2}), c.what);

    // Setting the shop reference to 0 on P9's payments is what the next case treats as having no
    // shop account.
    t.exec("UPDATE sh_CustomerPay SET paybpkey = 0 WHERE prkey = 9");
    expectFailureLeavesNothing(t, "sh_GenerateCashPayArts", args({9, 1, 2}), "no shop account");
    // A failure after the voucher was written still undoes it.
    t.exec("UPDATE sh_CustomerPay SET paybpkey = 7 WHERE prkey = 9");
    // The same trigger in two dialects, first SQLite and then PostgreSQL. It raises when the
    // procedure links the voucher to the payment, which comes after the voucher and its lines are
    // written, so the dump shows whether those were undone.
    t.native(
        "CREATE TEMP TRIGGER refuse_link BEFORE UPDATE OF payartkey ON sh_CustomerPay"
        " BEGIN SELECT RAISE(ABORT, 'refused'); END",
        "CREATE FUNCTION refuse_link() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$;"
        " CREATE TRIGGER refuse_link BEFORE UPDATE OF payartkey ON sh_CustomerPay"
        " FOR EACH ROW EXECUTE FUNCTION refuse_link()");
    expectFailureLeavesNothing(t, "sh_GenerateCashPayArts", args({9, 1, 2}), "failure after the voucher insert");
}

// The arguments are the transfer voucher, the creator, the store serial and the destination store.
TEST(GenerateReceiveArt, MakesThePairedReceiptOfATransfer) {
    TestDb t;
    // TR1 (voucher 8, store serial 4) into the Vanak store 21.
    ASSERT_EQ(t.call("sh_GenerateReceiveArt", args({8, 101, 4, 21})), "");
    // The transfer stores the receipt's key in art_RefNum, and the receipt points back to voucher
    // 8 the same way.
    std::string receipt = t.value("SELECT art_RefNum FROM _Arts WHERE art_key = 8");
    EXPECT_EQ(
        t.joined("SELECT iartKey, stKey, icKey, art_RefNum, cnt, matSum FROM sh_vwReceive WHERE artKey = " + receipt),
        "4/21/91/8/2/44");
    // The receipt takes shop 2 and uses the passed user 101 as its creator.
    EXPECT_EQ(t.joined("SELECT art_Dept, art_Creator FROM _Arts WHERE art_key = " + receipt), "2/101");
    // Mode 1 is the total without reservations, so the received 10 appear at once.
    EXPECT_EQ(t.value("SELECT sh_getMatBalance(4,21,1)"), "30");  // 20 + the 10 received

    // Calling again for the same transfer is refused because its receipt already exists.
    expectFailureLeavesNothing(t, "sh_GenerateReceiveArt", args({8, 101, 4, 21}), "already received");
    expectFailureLeavesNothing(t, "sh_GenerateReceiveArt", args({9, 101, 5, 21}), "other destination store");
    expectFailureLeavesNothing(t, "sh_GenerateReceiveArt", args({7, 101, 3, 21}), "not a transfer");
    expectFailureLeavesNothing(t, "sh_GenerateReceiveArt", args({6, 101, 3, 77}), "unknown store");
}

TEST(CalculateTax, RateByInvoiceDateWithHalvesToEven) {
    TestDb t;
    // Lines of S1 (1404, 10 %) and S5 (1402, 9 %); the last two end in exactly half a rial.
    t.exec(
        "INSERT INTO _SalesTranses (str_key, str_ArtKey, str_Order, str_price, str_directdiscount) VALUES"
        " (900, 11, 2048, 12345.65, 0), (901, 11, 3072, 12345.75, 0)");
    struct Case {
        std::int64_t line;
        const char* tax;
    } cases[] = {{1, "13000000"}, {5, "810000"}, {900, "123456"}, {901, "123458"}};
    // Each line is taxed separately and read back through the sales view.
    for (const auto& c : cases) {
        ASSERT_EQ(t.call("sh_CalculateTax", args({c.line})), "");
        EXPECT_EQ(t.value("SELECT str_DirectTax FROM sh_vwSaleTranses WHERE str_key = " + std::to_string(c.line)),
                  c.tax)
            << c.line;
    }
    // An unknown line key is refused, not ignored.
    expectFailureLeavesNothing(t, "sh_CalculateTax", args({9999}), "missing line");
}

TEST(UpdateMoadian, MergesWaitingTrackingNumbers) {
    TestDb t;
    // Import 1003 carries the sale's own date and a number. Import 1002 has only a blank in place
    // of a number.
    t.exec(
        "INSERT INTO sh_moadianImport (ShomareFactor, FactorDate, ReferenceNumber) VALUES"
        " ('1003', (SELECT sdate FROM sh_vwSaleArts WHERE sart_Num = 1003), 'NEW1003'), ('1002', '1404/01/01', ' ')");
    // The procedure takes no arguments and works through all waiting import rows.
    ASSERT_EQ(t.call("sh_updatemoadian", {}), "");
    // isnull shows a missing number as '-'. Here 1003 takes the imported number and 1004 keeps its
    // existing one.
    EXPECT_EQ(t.joined("SELECT isnull(ReferenceNumber, '-') FROM sh_vwSaleArts WHERE sart_Num IN (1003, 1004)"
                       " ORDER BY sart_Num"),
              "NEW1003,R9S8T7U6V5W4X3Y2");
    // A row without a number waits for the next import.
    EXPECT_EQ(t.joined("SELECT ShomareFactor FROM sh_moadianImport"), "1002");
}

// Every bad call must return an error rather than run or do nothing silently.
TEST(Procedures, UnknownNameOrBadArgumentsAreErrors) {
    TestDb t;
    EXPECT_NE(t.call("sh_NoSuchProcedure", {}), "");
    expectFailureLeavesNothing(t, "sh_GenerateInvArts", {}, "no argument");
    // A text value holding SQL must be refused as a key and never run.
    expectFailureLeavesNothing(t, "sh_GenerateInvArts", {std::string("1; DROP TABLE sh_users")}, "text argument");
    // A key of 1.5 is refused rather than truncated to 1.
    expectFailureLeavesNothing(t, "sh_GenerateInvArts", {1.5}, "fractional key");
}

TEST(Procedures, CountTheRowsTheirStatementsChange) {
    TestDb t;
    // A cheque payment on P7 so that the cheque case has a row to book.
    t.exec(
        "INSERT INTO sh_CustomerPay (prkey, paynum, paytype, payflags, payamount, paydate, payfishno, paybpkey,"
        " ChOwner, payartkey, insert_user, insert_date) VALUES"
        " (7, 1, 2, 0, 9700000, '1404/03/24', '12', 0, 2, 0, 3, '1404/03/24')");
    // Waiting import rows so that the merge case has rows to change.
    t.exec(
        "INSERT INTO sh_moadianImport (ShomareFactor, FactorDate, ReferenceNumber) VALUES"
        " ('1003', (SELECT sdate FROM sh_vwSaleArts WHERE sart_Num = 1003), 'NEW1003'), ('1002', '1404/01/01', ' ')");
    struct Case {
        const char* proc;
        std::vector<tsql::Value> args;
        std::int64_t rows;  // rows of the procedure's own statements; its triggers' rows do not count
    } cases[] = {
        {"sh_GenerateInvArts", args({1}), 5},              // request, two lines, link, state
        {"sh_GenerateCashPayArts", args({9, 1, 2}), 4},    // voucher, two lines, payment link
        {"sh_GenerateChequePayArts", args({7, 1, 2}), 5},  // and the cheque document
        {"sh_GenerateReceiveArt", args({8, 101, 4, 21}), 5},
        {"sh_CalculateTax", args({1}), 1},
        {"sh_updatemoadian", {}, 4},  // S4's and S3's numbers merged, their import rows removed
        {"sh_GenerateBossDiscount", {std::int64_t{1}, 70000.0, std::int64_t{1}, std::int64_t{12}}, 3},
    };
    // The cases run in order on one database, and each must succeed where the earlier ones left
    // it.
    for (const auto& c : cases) {
        // Starts at -1 so that a call which never sets the count fails the comparison.
        std::int64_t rows = -1;
        // The third argument is where the call writes the number of rows changed.
        EXPECT_EQ(t.call(c.proc, c.args, &rows), "") << c.proc;
        EXPECT_EQ(rows, c.rows) << c.proc;
    }
}

TEST(PaymentVouchers, RefundsAndCancellationsStayWithinWhatWasBooked) {
    TestDb t;
    // P7 has no payments yet: 6,000,000 paid and booked first.
    std::string net = t.value("SELECT net_Price FROM sh_vwProformas0 WHERE pr_Key = 7");
    t.exec(
        "INSERT INTO sh_CustomerPay (prkey, paynum, paytype, payflags, payamount, paydate, payfishno, paybpkey,"
        " ChOwner, payartkey, insert_user, insert_date) VALUES"
        " (7, 1, 1, 0, 6000000,   '1404/03/24', '1', 8, 1, 0, 3, '1404/03/24'),"
        " (7, 2, 1, 1, 100000000, '1404/03/25', '2', 8, 1, 0, 3, '1404/03/25'),"
        " (7, 3, 2, 1, 6000001,   '1404/03/25', '3', 0, 1, 0, 3, '1404/03/25'),"
        " (7, 4, 1, 2, 500000000, '1404/03/25', '4', 8, 1, 0, 3, '1404/03/25'),"
        " (7, 5, 1, 0, 1234.56,   '1404/03/25', '5', 8, 1, 0, 3, '1404/03/25'),"
        " (7, 6, 2, 0, 1234.56,   '1404/03/25', '6', 0, 1, 0, 3, '1404/03/25'),"
        " (7, 7, 1, 1, 1234.56,   '1404/03/25', '7', 8, 1, 0, 3, '1404/03/25'),"
        " (7, 8, 2, 1, 0.5,       '1404/03/25', '8', 0, 1, 0, 3, '1404/03/25'),"
        " (7, 9, 1, 1, 6000000,   '1404/03/25', '9', 8, 1, 0, 3, '1404/03/25'),"
        " (7, 10, 2, 1, 1,        '1404/03/25', '10', 0, 1, 0, 3, '1404/03/25'),"
        " (7, 11, 1, 2, " +
        net +
        ", '1404/03/25', '11', 8, 1, 0, 3, '1404/03/25'),"
        " (7, 12, 1, 2, 1,        '1404/03/25', '12', 8, 1, 0, 3, '1404/03/25')");
    // Booking payment 1 first makes 6,000,000 the amount that refunds are checked against.
    ASSERT_EQ(t.call("sh_GenerateCashPayArts", args({7, 1, 3})), "");
    // The messages are compared character for character, so their text must match the procedures'
    // messages exactly.
    const std::string overPaid = "مبلغ استرداد از مبلغ پرداخت شده پیش فاکتور (پس از کسر استردادهای قبلی) بیشتر است.";
    const std::string overNet = "مبلغ کنسلی کالا از مبلغ خالص پیش فاکتور بیشتر است.";
    const std::string fraction = "مبلغ پرداخت باید به ریال و بدون اعشار باشد.";
    struct Case {
        const char* proc;
        std::int64_t paynum;
        std::string error;  // "" = booked
    } cases[] = {
        {"sh_GenerateNewRefundCashPayArts", 2, overPaid},  // 100,000,000 back of 6,000,000 paid
        {"sh_GenerateRefundCashPayArts", 2, overPaid},
        {"sh_GenerateNewRefundChequePayArts", 3, overPaid},  // one rial more than was paid
        {"sh_GenerateRefundChequePayArts", 3, overPaid},
        {"sh_GenerateRefundCashPayArts", 4, overNet},  // 500,000,000 of goods off a smaller proforma
        {"sh_GenerateNewRefundCashPayArts", 4, overNet},
        {"sh_GenerateCashPayArts", 5, fraction},
        {"sh_GenerateChequePayArts", 6, fraction},
        {"sh_GenerateRefundCashPayArts", 7, fraction},
        {"sh_GenerateNewRefundCashPayArts", 7, fraction},
        {"sh_GenerateRefundChequePayArts", 8, fraction},
        {"sh_GenerateNewRefundChequePayArts", 8, fraction},
        {"sh_GenerateRefundCashPayArts", 9, ""},              // all that was paid comes back
        {"sh_GenerateNewRefundChequePayArts", 10, overPaid},  // then not one rial more
        {"sh_GenerateNewRefundCashPayArts", 11, ""},          // the whole net price cancelled
        {"sh_GenerateRefundCashPayArts", 12, overNet},        // and nothing beyond it
    };
    // Order matters: payment 9 refunds all 6,000,000, so refund 10 of one rial then exceeds what
    // is left. Cancellation 11 takes the whole net price, so 12 then exceeds it.
    for (const auto& c : cases) {
        // Tags each failure with its procedure and payment number.
        SCOPED_TRACE(std::string(c.proc) + " " + std::to_string(c.paynum));
        std::string before = t.dump();
        EXPECT_EQ(t.call(c.proc, args({7, c.paynum, 3})), c.error);
        // Only refused calls are checked for leaving the database unchanged, since booked ones
        // change it.
        if (!c.error.empty()) {
            EXPECT_EQ(t.dump(), before);
        }
    }
    // The net price is 0 after the full cancellation. What was paid is 6,000,000 less the
    // 6,000,000 refunded, which is also 0.
    EXPECT_EQ(t.joined("SELECT net_Price, cust_pay FROM sh_vwProformas0 WHERE pr_Key = 7"), "0/0");
}
