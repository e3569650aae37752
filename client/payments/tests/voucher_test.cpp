/*
 * Logic-level tests of payment vouchers, surplus transfers, the new-payment day limit and the
 * payment list SQL, run against the demo database without showing windows. VoucherStore makes,
 * removes, links and re-dates vouchers from a PaymentRow. ProformaPaymentsLogic and
 * PaymentListLogic wrap it for the dialog and the list, reporting a result with a message and
 * setting csEdited when a change was written. stored() reads a payment straight from
 * sh_CustomerPay, so each test compares what the logic reports with what was actually written.
 * Rows copied and altered by hand play the part of out-of-date screens.
 */
#include "PaySession.h"
#include "gridtest/WidgetFixture.h"

#include "core/SolarDate.h"
#include "payments/PaymentListLogic.h"
#include "payments/ProformaPaymentsLogic.h"
#include "payments/Vouchers.h"

#include <QDate>

namespace {

// The Solar date `days` before the workstation's today (the demo data is dated relative to it).
QString DaysAgo(int days) {
    // The Gregorian date is formatted as yyyy/MM/dd and then converted. For example, days = 3
    // gives the Solar form of the date three days back.
    return GregorianToSolar(QDate::currentDate().addDays(-days).toString(QStringLiteral("yyyy/MM/dd")), true);
}

class VoucherTest : public gridtest::WidgetTest {
protected:
    // Runs before each test. The rights test turns unrestrictedUser off again itself.
    void SetUp() override {
        FillShopSession(session);
        session.userForOwner().unrestrictedUser = true;
    }

    // The proforma payments dialog's logic over one proforma, positioned on a payment.
    std::unique_ptr<ProformaPaymentsLogic> dialog(qint64 prKey, qint64 payNum = 0) {
        // The cs fields are set before open(), so the payments opened are this proforma's.
        auto l = std::make_unique<ProformaPaymentsLogic>(*conn, session);
        l->csprKey = prKey;
        l->csCustKey =
            rawRows("select pr_CustKey from _Proformas where pr_key = " + std::to_string(prKey))[0][0].get<qint64>();
        l->csAmount =
            rawRows("select net_Price - cust_pay from sh_vwProformas where pr_key = " + std::to_string(prKey))[0][0]
                .get<double>();
        l->csCanEdit = true;
        l->csDept = 2;
        l->open();
        // A payNum of 0 leaves the cursor where open() put it. A failed locate is recorded, and
        // the logic is still returned.
        if (payNum > 0) EXPECT_TRUE(l->mainQ().locate(QStringLiteral("paynum"), payNum));
        return l;
    }
    // Builds a PaymentRow from what is stored now, as a freshly read screen row would hold it.
    // paydate is taken as the stored text.
    static PaymentRow stored(qint64 prKey, qint64 payNum) {
        const auto r = rawRows(
            "select paytype, payflags, payartkey, payamount, paydate from sh_CustomerPay where "
            "prkey = " +
            std::to_string(prKey) + " and paynum = " + std::to_string(payNum))[0];
        PaymentRow row;
        row.prKey = prKey;
        row.payNum = payNum;
        row.payType = r[0].get<int>();
        row.payFlags = r[1].get<int>();
        row.artKey = r[2].get<qint64>();
        row.amount = r[3].get<double>();
        row.payDate = QString::fromStdString(r[4].get<std::string>());
        return row;
    }
    // Returns the first column of the first row, for count(*) and max() queries.
    static qint64 count(const std::string& sql) { return rawRows(sql)[0][0].get<qint64>(); }
    // The voucher's lines as "account:debit:credit", in order.
    static std::string lines(qint64 art) {
        std::string out;
        // Amounts are truncated to whole numbers, so two vouchers can be compared line by line.
        // For example, a line for account 10 debiting 500 reads 10:500:0,.
        for (const auto& r : rawRows("select tr_AccKey, tr_Deb, tr_Cre from _Transes where tr_ArtKey = " +
                                     std::to_string(art) + " order by tr_Order"))
            out += std::to_string(r[0].get<qint64>()) + ":" + std::to_string(qint64(r[1].get<double>())) + ":" +
                   std::to_string(qint64(r[2].get<double>())) + ",";
        return out;
    }

    std::unique_ptr<Connection> conn = connect();
    Session session;
};

// Each behaviour on a fresh demo database of its own: they change the same proformas.
class VoucherMakeTest : public VoucherTest {};
class VoucherRightsTest : public VoucherTest {};
class VoucherRemovalTest : public VoucherTest {};
class VoucherLinkTest : public VoucherTest {};
class VoucherDateTest : public VoucherTest {};
class SurplusTransferTest : public VoucherTest {};
class DayLimitTest : public VoucherTest {};
class PaymentListSqlTest : public VoucherTest {};

// Proforma 9: a cash payment, a cheque to owner 2 and a cheque refund, none booked yet.
TEST_F(VoucherMakeTest, MakingVouchersBooksOnceAndNeverUndoesAnotherRun) {
    // Each case makes a voucher for one payment of proforma 9 with department 2. Only the cheque
    // cases attach a cheque document to the debit line.
    VoucherStore store(*conn);
    struct Case {
        const char* what;
        qint64 payNum;
        VoucherStore::RefundNames names;
        bool chequeDocument;
    };
    const Case cases[] = {
        {"cash payment", 1, VoucherStore::RefundNames::New, false},
        {"cheque payment", 2, VoucherStore::RefundNames::New, true},
        {"cheque refund, new names", 3, VoucherStore::RefundNames::New, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const VoucherOutcome o = store.make(stored(9, c.payNum), 2, c.names);
        EXPECT_TRUE(o.ok);
        EXPECT_EQ(o.message, VoucherStore::madeMessage());
        const qint64 art = stored(9, c.payNum).artKey;
        ASSERT_GT(art, 0);
        // Every voucher made here has exactly two lines.
        EXPECT_EQ(count("select count(*) from _Transes where tr_ArtKey = " + std::to_string(art)), 2);
        EXPECT_EQ(count("select count(*) from _Transes where tr_CFCDocKey is not null and tr_Deb > 0 and tr_ArtKey = " +
                        std::to_string(art)),
                  c.chequeDocument ? 1 : 0);
    }

    // The other name of the refund family books the same lines for the same refund.
    raw("insert into sh_sale.dbo.sh_CustomerPay (prkey, paynum, paytype, payflags, payamount, paydate, payfishno, "
        "paybpkey, ChOwner, payartkey, insert_user, insert_date) select prkey, 4, paytype, payflags, payamount, "
        "paydate, payfishno, paybpkey, ChOwner, 0, insert_user, insert_date from sh_sale.dbo.sh_CustomerPay "
        "where prkey = 9 and paynum = 3");
    // Payment 4 is a copy of refund 3 with no voucher. Made under the Plain names, it must give
    // the same account, debit and credit lines as the New names gave.
    ASSERT_TRUE(store.make(stored(9, 4), 2, VoucherStore::RefundNames::Plain).ok);
    EXPECT_EQ(lines(stored(9, 4).artKey), lines(stored(9, 3).artKey));
    // procedureFor picks the stored procedure from two numbers and the name family. These two
    // calls pin one name from each family.
    EXPECT_EQ(VoucherStore::procedureFor(1, 2, VoucherStore::RefundNames::New),
              QStringLiteral("sh_sale.dbo.sh_GenerateNewRefundChequePayArts"));
    EXPECT_EQ(VoucherStore::procedureFor(2, 1, VoucherStore::RefundNames::Plain),
              QStringLiteral("sh_sale.dbo.sh_GenerateRefundCashPayArts"));

    // A second run from a stale row is refused with the procedure's reason; the first voucher stays.
    PaymentRow stale = stored(9, 1);
    const qint64 first = stale.artKey;
    // The copy claims no voucher while the database holds one, like a screen read before the first
    // run.
    stale.artKey = 0;
    const VoucherOutcome again = store.make(stale, 2, VoucherStore::RefundNames::New);
    EXPECT_FALSE(again.ok);
    // The refusal message is the fixed text, a newline, and then the procedure's own text.
    EXPECT_TRUE(again.message.startsWith(VoucherStore::makeFailedMessage() + QLatin1Char('\n')));
    EXPECT_TRUE(again.message.contains(QStringLiteral("قبلا سند حسابداری صادر شده است")))
        << again.message.toStdString();
    EXPECT_EQ(stored(9, 1).artKey, first);
    // The first voucher is neither replaced nor deleted.
    EXPECT_EQ(count("select count(*) from _Arts where art_key = " + std::to_string(first)), 1);
}

// The refusal comes before any write: the link stays 0 and csEdited stays false. Once
// unrestrictedUser is set, the same dialog makes the voucher and re-reads its current row.
TEST_F(VoucherRightsTest, ShopUsersAreRefusedRefundVouchersInBothWindows) {
    session.userForOwner().unrestrictedUser = false;
    auto d = dialog(11, 3);  // a cash refund without voucher
    PaymentListLogic list(*conn, session);
    // Each entry point is called once while the initializer list is built.
    for (const PaymentCommandResult& r : {d->makeVoucher(), list.makeVoucher(stored(11, 3))}) {
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, VoucherStore::refundRefusedMessage());
    }
    EXPECT_EQ(stored(11, 3).artKey, 0);
    EXPECT_FALSE(d->csEdited);

    session.userForOwner().unrestrictedUser = true;
    const PaymentCommandResult r = d->makeVoucher();
    EXPECT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_TRUE(d->csEdited);
    EXPECT_GT(d->current().artKey, 0) << "re-read on the same row";
}

TEST_F(VoucherRemovalTest, RemovalTakesTheChequeDocumentAndEveryLink) {
    VoucherStore store(*conn);
    // A cheque payment is booked first, so that its debit line carries a cheque document key.
    ASSERT_TRUE(store.make(stored(9, 2), 2, VoucherStore::RefundNames::New).ok);  // cheque: document made
    const PaymentRow cheque = stored(9, 2);
    const std::string art = std::to_string(cheque.artKey);
    const qint64 doc =
        rawRows("select tr_CFCDocKey from _Transes where tr_Deb > 0 and tr_ArtKey = " + art)[0][0].get<qint64>();
    // A payment moved from it shares the voucher.
    raw("update sh_sale.dbo.sh_CustomerPay set payartkey = " + art + " where prkey = 9 and paynum = 1");

    // A stale row (another voucher number) changes nothing.
    PaymentRow stale = cheque;
    // Moved by 1000 so the row names a voucher other than the one stored.
    stale.artKey += 1000;
    const VoucherOutcome refused = store.remove(stale);
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.message.startsWith(VoucherStore::saveFailedMessage()));
    EXPECT_EQ(count("select count(*) from _Arts where art_key = " + art), 1);
    // Both links survive the refused removal.
    EXPECT_EQ(count("select count(*) from sh_CustomerPay where payartkey = " + art), 2);

    auto d = dialog(9, 2);
    // Through the dialog, the voucher, its lines, the cheque document and both payment links are
    // all removed, and csEdited is set.
    const PaymentCommandResult removed = d->removeVoucher();
    EXPECT_TRUE(removed.ok) << removed.message.toStdString();
    EXPECT_TRUE(d->csEdited);
    EXPECT_EQ(count("select count(*) from _Arts where art_key = " + art), 0);
    EXPECT_EQ(count("select count(*) from _Transes where tr_ArtKey = " + art), 0);
    EXPECT_EQ(count("select count(*) from _CFCDocs where cfcd_key = " + std::to_string(doc)), 0);
    EXPECT_EQ(count("select count(*) from sh_CustomerPay where prkey = 9 and paynum in (1, 2) and payartkey = 0"), 2);

    // A repeat finds no link and changes nothing.
    EXPECT_FALSE(store.remove(cheque).ok);
}

TEST_F(VoucherLinkTest, UnlinkAndSelectAreGuardedByTheStoredLink) {
    VoucherStore store(*conn);
    // Payment 6/1 is already booked in the demo data.
    const PaymentRow booked = stored(6, 1);
    ASSERT_GT(booked.artKey, 0);
    PaymentRow stale = booked;
    // Unlinking needs the row's artKey to match the stored one. With a key off by one, nothing
    // changes.
    stale.artKey = booked.artKey + 1;
    EXPECT_FALSE(store.unlink(stale).ok);
    EXPECT_EQ(stored(6, 1).artKey, booked.artKey);
    ASSERT_TRUE(store.unlink(booked).ok);
    EXPECT_EQ(stored(6, 1).artKey, 0);
    // Unlinking leaves the voucher itself in _Arts.
    EXPECT_EQ(count("select count(*) from _Arts where art_key = " + std::to_string(booked.artKey)), 1);

    // Selecting it again: a missing number is refused, the existing one links and takes its date.
    const qint64 missing = count("select max(art_key) from _Arts") + 50;
    auto d = dialog(6, 1);
    EXPECT_EQ(d->selectVoucher(missing).message, VoucherStore::notCreatedMessage(missing));
    EXPECT_EQ(stored(6, 1).artKey, 0);
    // Linking also copies the voucher's date into paydate, converted from Gregorian (style 111,
    // yyyy/mm/dd) to Solar.
    const PaymentCommandResult r = d->selectVoucher(booked.artKey);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message, VoucherStore::selectedMessage(booked.artKey));
    const std::string gdate = rawRows("select convert(varchar(10), art_date, 111) from _Arts where art_key = " +
                                      std::to_string(booked.artKey))[0][0]
                                  .get<std::string>();
    EXPECT_EQ(stored(6, 1).payDate, GregorianToSolar(QString::fromStdString(gdate), true));
    // A row that got a voucher meanwhile is not overwritten.
    PaymentRow shown = stored(6, 1);
    // The row claims no link while 6/1 is linked again, so selecting 8/1's voucher for it is
    // refused.
    shown.artKey = 0;
    EXPECT_FALSE(store.select(shown, stored(8, 1).artKey).ok);
    EXPECT_EQ(stored(6, 1).artKey, booked.artKey);
}

// editDate writes the payment date and the voucher date together. When the voucher is missing,
// neither date changes.
TEST_F(VoucherDateTest, DateRepairsChangeBothOrNothing) {
    VoucherStore store(*conn);
    PaymentListLogic list(*conn, session);
    const PaymentRow row = stored(5, 1);
    const std::string art = std::to_string(row.artKey);
    const QString day = DaysAgo(3);
    const VoucherOutcome ok = list.editDate(row, day);
    EXPECT_TRUE(ok.ok);
    EXPECT_EQ(ok.message, VoucherStore::dateEditedMessage());
    EXPECT_EQ(stored(5, 1).payDate, day);
    // Only the first 19 characters of art_date are compared: the date with a midnight time.
    EXPECT_EQ(rawRows("select art_date from _Arts where art_key = " + art)[0][0].get<std::string>().substr(0, 19),
              QDate::currentDate().addDays(-3).toString(QStringLiteral("yyyy-MM-dd")).toStdString() + " 00:00:00");

    // Voucher gone from accounting: nothing changes.
    raw("delete from _Arts where art_key = " + art);
    // With the voucher deleted, the edit fails and the payment keeps the date set before.
    const VoucherOutcome gone = list.editDate(row, DaysAgo(1));
    EXPECT_FALSE(gone.ok);
    EXPECT_EQ(gone.message, VoucherStore::dateFailedMessage());
    EXPECT_EQ(stored(5, 1).payDate, day);
    // Taking the date from accounting also reports that the voucher is missing.
    EXPECT_EQ(list.dateFromAccounting(row).message, VoucherStore::syncMissingMessage());

    // Date from accounting on a shared voucher: every payment of it.
    const PaymentRow shared = stored(8, 1);
    // Links 9/1 to 8/1's voucher, so the voucher is shared by two payments.
    raw("update sh_sale.dbo.sh_CustomerPay set payartkey = " + std::to_string(shared.artKey) +
        " where prkey = 9 and paynum = 1");
    // dateFromAccounting copies the voucher's date to every payment linked to it, here 8/1 and
    // 9/1.
    const VoucherOutcome sync = list.dateFromAccounting(shared);
    EXPECT_TRUE(sync.ok);
    EXPECT_EQ(sync.message, VoucherStore::syncDoneMessage());
    const std::string gdate = rawRows("select convert(varchar(10), art_date, 111) from _Arts where art_key = " +
                                      std::to_string(shared.artKey))[0][0]
                                  .get<std::string>();
    const QString solar = GregorianToSolar(QString::fromStdString(gdate), true);
    EXPECT_EQ(stored(8, 1).payDate, solar);
    EXPECT_EQ(stored(9, 1).payDate, solar);
}

// Proforma 11 (customer 302) is overpaid by 4,500,000 through its booked payment 11/1; proforma 9 of the same
// customer still owes 18,000,000; proforma 7 owes as well and is marked settled here.
TEST_F(SurplusTransferTest, SurplusTransferIsOneGuardedWrite) {
    raw("update _Proformas set pr_OCNationalId2 = '3' where pr_key = 7");
    auto d = dialog(11, 1);
    // A negative remainder means the proforma is overpaid, which is what shows and enables
    // SendPay.
    ASSERT_LT(d->csAmount, 0);
    EXPECT_TRUE(d->isShown(ProformaPaymentsLogic::Command::SendPay));
    EXPECT_TRUE(d->isEnabled(ProformaPaymentsLogic::Command::SendPay));
    // The new payment written by a transfer reuses this voucher, and the count check below looks
    // for it.
    const qint64 art = d->current().artKey;

    struct Case {
        const char* what;
        qint64 target, amount;
        bool ok;
        QString message;
    };
    // The cases run in order on one dialog. The first two refusals change nothing. The third moves
    // 3,000,000 out of the 4,500,000 surplus. The fourth asks for 3,000,000 again with only
    // 1,500,000 left, so the write is refused.
    const Case cases[] = {
        {"more than the target owes", 9, 20000000, false, ProformaPaymentsLogic::overRemainderMessage()},
        {"to a settled proforma that still owes", 7, 1000000, false, ProformaPaymentsLogic::settledMessage()},
        {"within the surplus", 9, 3000000, true, {}},
        {"again: above what is left of the surplus", 9, 3000000, false, VoucherStore::saveFailedMessage()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset before each case so that csEdited reflects only this transfer.
        d->csEdited = false;
        const PaymentCommandResult r = d->transfer(c.target, c.amount);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(d->csEdited, c.ok);
    }
    // The one successful transfer took the source payment from 9,000,000 down to 6,000,000.
    EXPECT_EQ(stored(11, 1).amount, 6000000.0);
    // The new payment on proforma 9 carries flags 0, ChOwner 1, insert user 2 and the source's
    // voucher.
    EXPECT_EQ(count("select count(*) from sh_CustomerPay where prkey = 9 and payamount = 3000000 and payflags = 0 "
                    "and ChOwner = 1 and insert_user = 2 and payartkey = " +
                    std::to_string(art)),
              1);

    // A retry of the first transfer whose answer was lost: the source no longer shows the amount seen then.
    const qint64 rows = count("select count(*) from sh_CustomerPay");
    // The dialog is opened while the source shows 9,000,000, then the amount is put back to
    // 6,000,000. The dialog's copy is now out of date, and the transfer must be refused without
    // adding a row.
    raw("update sh_sale.dbo.sh_CustomerPay set payamount = 9000000 where prkey = 11 and paynum = 1");
    auto seen = dialog(11, 1);
    raw("update sh_sale.dbo.sh_CustomerPay set payamount = 6000000 where prkey = 11 and paynum = 1");
    EXPECT_FALSE(seen->transfer(9, 1000000).ok);
    EXPECT_EQ(count("select count(*) from sh_CustomerPay"), rows);
    EXPECT_EQ(stored(11, 1).amount, 6000000.0);
}

TEST_F(DayLimitTest, DayLimitOfShopUsers) {
    struct Case {
        bool unrestricted;
        int limit, age;
        QString refusal;
    };
    // Shop users may add payments only to a proforma at most limit days old. With limit 2, age 2
    // passes and age 3 is refused. With limit 0, only age 0 passes. Unrestricted users ignore the
    // limit.
    const Case cases[] = {
        {false, 2, 2, {}}, {false, 2, 3, ProformaPaymentsLogic::dayLimitMessage(2)},
        {false, 0, 0, {}}, {false, 0, 1, ProformaPaymentsLogic::dayLimitMessage(0)},
        {true, 0, 30, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.limit << " days, proforma " << c.age << " days old");
        session.userForOwner().unrestrictedUser = c.unrestricted;
        session.constantsForOwner().paymentLength = c.limit;
        ProformaPaymentsLogic l(*conn, session);
        l.csDate = DaysAgo(c.age);
        EXPECT_EQ(l.newPaymentRefusal(), c.refusal);
    }
    // The refusal wording for limit 0 differs from that for a positive limit, which includes the
    // number of days.
    EXPECT_TRUE(ProformaPaymentsLogic::dayLimitMessage(0).startsWith(QStringLiteral("ثبت واریزی های مشتری فقط")));
    EXPECT_TRUE(ProformaPaymentsLogic::dayLimitMessage(2).startsWith(QStringLiteral("حداکثر 2 روز")));
}

// buildSql returns the statement as a list of clauses. The number and name typed into the filters
// must match values only and never change the statement's logic.
TEST_F(PaymentListSqlTest, ListSqlKeepsTypedTextOutOfTheStatement) {
    PaymentListLogic list(*conn, session);
    struct Case {
        const char* what;
        QString num, title;
        int rows;  // -1: some
    };
    // The Persian digit finds 3 rows. Text with SQL or a quote matches nothing, and the statement
    // still opens. No filter gives more than 3 rows.
    const Case cases[] = {
        {"Persian digits", QStringLiteral("۹"), {}, 3},
        {"number with SQL", QStringLiteral("9 or 1=1"), {}, 0},
        {"name with a quote", {}, QStringLiteral("x' or '1'='1"), 0},
        {"no filter", {}, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PaymentListFilters f;
        f.bDate = DaysAgo(400);
        f.eDate = DemoToday();
        f.num = c.num;
        f.title = c.title;
        // The clauses are handed to setSql as they are. If opening throws, the statement text is
        // printed.
        Dataset q(conn.get());
        q.setSql(list.buildSql(f, PaymentListLogic::defaultOrder()));
        ASSERT_NO_THROW(q.open()) << q.sqlText().toStdString();
        if (c.rows >= 0)
            EXPECT_EQ(q.recordCount(), c.rows);
        else
            EXPECT_GT(q.recordCount(), 3);
    }
    // The other filters as the list sends them.
    PaymentListFilters f;
    // Each filter adds one clause, in this order: no voucher, date range, type, shops, flags, then
    // the order. rowLimit becomes TOP(100), and payamount_f negates the amount when payflags is
    // not 0.
    f.rowLimit = 100;
    f.noArts = true;
    f.bDate = QStringLiteral("1403/01/01");
    f.eDate = QStringLiteral("1403/12/29");
    f.payType = 2;
    f.shops = {2, 3};
    f.flags = {0, 1};
    EXPECT_EQ(list.buildSql(f, QStringLiteral("ORDER BY paydate DESC")),
              QStringList({QStringLiteral("select  TOP(100) sh_sale.dbo.sh_vwCustomerPay.*,case when payflags=0 then "
                                          "payamount else (-1)*payamount end payamount_f,case when ChOwner=1 then 1 "
                                          "else 0 end ChOwner1  from sh_sale.dbo.sh_vwCustomerPay"),
                           QStringLiteral("where prkey>0"), QStringLiteral("and payartkey = 0"),
                           QStringLiteral("and paydate between '1403/01/01' and '1403/12/29'"),
                           QStringLiteral("and paytype = 2"), QStringLiteral("and dpt_num in (2,3)"),
                           QStringLiteral("and payflags in (0,1)"), QStringLiteral("ORDER BY paydate DESC")}));
}

}  // namespace
