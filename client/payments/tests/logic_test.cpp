/*
 * Exercises PaymentEntryLogic, ChequeOwnersLogic and BranchPosLogic without widgets against the
 * demo database, checking each save's outcome, message and the rows stored. newPayment numbers an
 * entry as its opener does, taking the next paynum of the proforma over the given connection, and
 * only then calls open(). editPayment opens an existing payment in mode 4. Within a test the steps
 * share the database, so each step sees what the earlier ones stored. count and sumOf read
 * sh_CustomerPay directly to check what reached the table.
 */
#include "PaySession.h"
#include "gridtest/WidgetFixture.h"

#include "core/Text.h"
#include "db/QueryRoutines.h"
#include "payments/AccountListsLogic.h"
#include "payments/PaymentEntryLogic.h"

namespace {

using Outcome = PaymentSaveResult::Outcome;

class PaymentLogicTest : public gridtest::WidgetTest {
protected:
    void SetUp() override { FillShopSession(session); }

    // An entry dialog's logic for a new payment of the proforma, numbered as its opener numbers it.
    std::unique_ptr<PaymentEntryLogic> newPayment(Connection& c, qint64 prKey, int flags) {
        // The connection is a parameter so that a second client can be simulated with its own
        // connection.
        auto l = std::make_unique<PaymentEntryLogic>(PaymentEntryLogic::Kind::Entry, c, session, DemoToday);
        l->csprKey = prKey;
        // Counts over the given connection, so two clients opened before either saves get the same
        // number.
        l->csNum = GetNextNumberChecked(QStringLiteral("sh_sale.dbo.sh_CustomerPay"), QStringLiteral("paynum"), c,
                                        QStringLiteral("where prkey = :k"), 1, {{QStringLiteral("k"), prKey}});
        l->csPayType = 1;
        l->csMode = 2;
        l->csDept = 2;
        // The flags go to payflags: 0 is a payment, 1 a refund and 2 a cancellation, as the cases
        // name them.
        l->csRefund = flags;
        l->open();
        return l;
    }
    std::unique_ptr<PaymentEntryLogic> editPayment(qint64 prKey, qint64 num) {
        auto l = std::make_unique<PaymentEntryLogic>(PaymentEntryLogic::Kind::Entry, *conn, session, DemoToday);
        l->csprKey = prKey;
        l->csNum = num;
        // No pay type is set; an edited payment takes it from its stored row.
        l->csMode = 4;
        l->csDept = 2;
        l->open();
        return l;
    }
    static qint64 count(const std::string& where) {
        return rawRows("select count(*) as n from sh_CustomerPay where " + where)[0][0].get<qint64>();
    }
    // ifnull turns an empty sum into 0, so a proforma with no matching rows reads as 0.0.
    static double sumOf(qint64 prKey, int flags) {
        const auto v =
            rawRows("select ifnull(sum(payamount),0) from sh_CustomerPay where prkey = " + std::to_string(prKey) +
                    " and payflags = " + std::to_string(flags))[0][0];
        return v.get<double>();
    }

    std::unique_ptr<Connection> conn = connect();
    Session session;
};

// One proforma walked through the save rules in order: each case sees what the earlier ones stored.
TEST_F(PaymentLogicTest, SaveRulesGuardRefundsCancellationsAmountsAndVouchers) {
    // Having no payments, the proforma starts every balance at zero.
    const qint64 pr = 7;  // no payments in the demo data
    const double net = rawRows("select net_Price from sh_vwProformas where pr_key = 7")[0][0].get<double>();
    // The net price must exceed 10,000,000 so that the first payments fit under it.
    ASSERT_GT(net, 10000000);
    struct Case {
        const char* what;
        int flags;
        qint64 amount;
        Outcome outcome;
        QString message;
    };
    // Trace: paying 5,000,000 and refunding 3,000,000 leaves 2,000,000, so 2,000,001 is refused
    // and exactly 2,000,000 is taken. Zero and negative amounts fail on the amount rule.
    // Cancelling net - 1000 fits, and a further 1001 would bring the cancellations to net + 1.
    const Case cases[] = {
        {"payment", 0, 5000000, Outcome::Saved, {}},
        {"refund within the paid balance", 1, 3000000, Outcome::Saved, {}},
        {"refund beyond what is left", 1, 2000001, Outcome::Refused, PaymentStore::refundMessage()},
        {"refund of exactly what is left", 1, 2000000, Outcome::Saved, {}},
        {"amount 0", 0, 0, Outcome::Refused, PaymentStore::amountMessage()},
        {"negative amount", 1, -5000, Outcome::Refused, PaymentStore::amountMessage()},
        {"cancellation up to the net price", 2, qint64(net) - 1000, Outcome::Saved, {}},
        {"cancellations together beyond the net price", 2, 1001, Outcome::Refused, PaymentStore::cancelMessage()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh logic per case, numbered after the rows stored so far.
        auto logic = newPayment(*conn, pr, c.flags);
        const qint64 before = count("prkey = 7");
        logic->payQ().setValue(QStringLiteral("payamount"), c.amount);
        const PaymentSaveResult r = logic->save();
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.message, c.message);
        // A row is added only when the outcome is Saved.
        EXPECT_EQ(count("prkey = 7"), before + (c.outcome == Outcome::Saved ? 1 : 0));
    }
    // The two saved refunds, 3,000,000 + 2,000,000, equal the single payment.
    EXPECT_EQ(sumOf(pr, 1), 5000000.0);
    // Both refunds are unvouchered, unedited and inserted by the session's user 2.
    EXPECT_EQ(count("prkey = 7 and payartkey = 0 and edit_user is null and insert_user = 2 and payflags = 1"), 2);

    // Edits: lowering the payment under the refunds is refused; a refund within the balance is taken and
    // stamped with the editor; a payment that got a voucher meanwhile is not touched.
    auto lower = editPayment(pr, 1);
    // Payment 1 is the 5,000,000 payment; lowering it to 4,000,000 would put it under the
    // 5,000,000 already refunded.
    lower->payQ().edit();
    lower->payQ().setValue(QStringLiteral("payamount"), 4000000);
    EXPECT_EQ(lower->save().message, PaymentStore::refundMessage());
    EXPECT_EQ(sumOf(pr, 0), 5000000.0);

    // Refund 2 was 3,000,000; at 2,500,000 refunds total 4,500,000, within the 5,000,000 paid.
    auto refund = editPayment(pr, 2);
    refund->payQ().edit();
    refund->payQ().setValue(QStringLiteral("payamount"), 2500000);
    refund->payQ().setValue(QStringLiteral("paydesc"), QStringLiteral("استرداد 'نقدی' مشتری"));
    EXPECT_EQ(refund->save().outcome, Outcome::Saved);
    // edit_user is the session's user 2; the quoted text comes back unchanged.
    EXPECT_EQ(rawRows("select paydesc, edit_user, edit_date is not null from sh_CustomerPay where prkey = 7 and "
                      "paynum = 2")[0],
              nlohmann::json::parse(R"(["استرداد 'نقدی' مشتری", 2, 1])"));

    auto booked = editPayment(pr, 1);
    // The voucher is set after the payment was opened, so the save itself has to check for it.
    raw("update sh_sale.dbo.sh_CustomerPay set payartkey = 999 where prkey = 7 and paynum = 1");
    booked->payQ().edit();
    booked->payQ().setValue(QStringLiteral("payamount"), 9000000);
    const PaymentSaveResult r = booked->save();
    EXPECT_EQ(r.outcome, Outcome::Refused);
    EXPECT_EQ(r.message, PaymentStore::voucherMessage());
    EXPECT_EQ(sumOf(pr, 0), 5000000.0);
    // The refused edit stays in edit mode with its values.
    EXPECT_TRUE(booked->isEditing()) << "the typed values stay";
}

TEST_F(PaymentLogicTest, TheEntrysNumberIsItsIdentity) {
    // Two clients opened a new payment of the same proforma with the same next number.
    auto other = connect();
    auto a = newPayment(*conn, 1, 0);
    auto b = newPayment(*other, 1, 0);
    ASSERT_EQ(a->csNum, b->csNum);
    const qint64 num = a->csNum;
    a->payQ().setValue(QStringLiteral("payamount"), 1000000);
    b->payQ().setValue(QStringLiteral("payamount"), 2000000);
    // a saves first and keeps its number; b is renumbered to num + 1 and reports the change, and
    // its row carries its own amount.
    const PaymentSaveResult ra = a->save();
    const PaymentSaveResult rb = b->save();
    EXPECT_EQ(ra.outcome, Outcome::Saved);
    EXPECT_EQ(ra.payNum, num);
    EXPECT_FALSE(ra.numberChanged);
    EXPECT_EQ(rb.outcome, Outcome::Saved);
    EXPECT_EQ(rb.payNum, num + 1);
    EXPECT_TRUE(rb.numberChanged);
    EXPECT_EQ(count("prkey = 1 and payamount = 2000000 and paynum = " + std::to_string(num + 1)), 1);

    // A save whose first attempt was committed but whose answer was lost: the retry finds its own row.
    auto c = newPayment(*conn, 1, 0);
    c->payQ().setValue(QStringLiteral("payamount"), 3000000);
    c->payQ().setValue(QStringLiteral("payfishno"), QStringLiteral("007"));
    // The date of the sent input is used so the row inserted below matches what c would write.
    const PaymentInput sent = c->input();
    // A row at c's number with c's values, as if c's first attempt had been committed.
    raw("insert into sh_sale.dbo.sh_CustomerPay (prkey, paynum, paytype, payflags, payamount, paydate, payfishno, "
        "paybpkey, ChOwner, payartkey, insert_user, insert_date) values (1, :n, 1, 0, 3000000, :d, '007', 0, 1, 0, 2, :d)",
        {{"n", c->csNum}, {"d", sent.date.toStdString()}});
    // The retry recognises the row as its own: Saved, number unchanged, and still only one row for
    // the amount.
    const PaymentSaveResult rc = c->save();
    EXPECT_EQ(rc.outcome, Outcome::Saved);
    EXPECT_FALSE(rc.numberChanged);
    EXPECT_EQ(count("prkey = 1 and payamount = 3000000"), 1);
    EXPECT_EQ(rawRows("select payfishno from sh_CustomerPay where prkey = 1 and payamount = 3000000")[0][0], "007");
}

TEST_F(PaymentLogicTest, EntryDefaultsListsAndDates) {
    // Flags 1 opens a refund.
    auto l = newPayment(*conn, 2, 1);
    EXPECT_TRUE(l->payQ().state() == Dataset::State::Insert);
    const PaymentInput in = l->input();
    EXPECT_EQ(in.payFlags, 1);
    EXPECT_EQ(in.fishNo, QStringLiteral("0"));
    EXPECT_EQ(in.chOwner, 1);
    EXPECT_EQ(in.date, DemoToday());
    // The first account of the list is the default account.
    EXPECT_EQ(in.bpKey, l->accounts().first().toLongLong());
    EXPECT_EQ(l->accounts().values, (QVariantList{6, 7}));  // shop 2's ordinary accounts
    EXPECT_EQ(l->owners().values.size(), 2);

    // The card service is listed once, although every shop has it.
    l->applyPayType(3);
    // The card service account appears once even though each shop has a row for it.
    EXPECT_EQ(l->accounts().values.size(), 1);
    EXPECT_EQ(l->input().bpKey, 10);

    PaymentInput future = l->input();
    // Far beyond the demo's current solar year, so the date is in the future.
    future.date = QStringLiteral("1499/01/01");
    future.payType = 1;
    // Only cash (type 1) is refused for a future date; a cheque (type 2) is not.
    EXPECT_TRUE(l->isFutureCash(future));
    future.payType = 2;
    EXPECT_FALSE(l->isFutureCash(future));
}

TEST_F(PaymentLogicTest, AdvanceDialogPicksTheProformaOfTheUsersYear) {
    // The advance dialog opens with no proforma chosen, so the payment panel starts disabled.
    PaymentEntryLogic l(PaymentEntryLogic::Kind::Advance, *conn, session, DemoToday);
    l.csMode = 2;
    l.open();
    EXPECT_FALSE(l.paymentPanelEnabled());
    // A pick sets the proforma key, the next payment number, type 1 and the session's department
    // 2, and starts an insert.
    ASSERT_TRUE(l.pickByNumber(QStringLiteral("9")));
    EXPECT_EQ(l.csprKey, 9);
    EXPECT_EQ(l.csNum, 1 + rawRows("select max(paynum) from sh_CustomerPay where prkey = 9")[0][0].get<qint64>());
    EXPECT_EQ(l.csPayType, 1);
    EXPECT_EQ(l.csDept, 2);
    EXPECT_TRUE(l.paymentPanelEnabled());
    EXPECT_EQ(l.payQ().state(), Dataset::State::Insert);
    EXPECT_EQ(l.proformaQ().field(QStringLiteral("ic_Name")).asString().isEmpty(), false);

    // Each bad input (unknown, with statement text, empty, negative) follows a good pick, so a
    // failed pick must close both queries and disable the panel.
    for (const char* typed : {"999", "9;delete from sh_CustomerPay", "", "-1"}) {
        SCOPED_TRACE(typed);
        ASSERT_TRUE(l.pickByNumber(QStringLiteral("9")));
        EXPECT_FALSE(l.pickByNumber(QString::fromUtf8(typed)));
        EXPECT_FALSE(l.proformaQ().isOpen());
        EXPECT_FALSE(l.payQ().isOpen());
        EXPECT_FALSE(l.paymentPanelEnabled());
    }
    // The table still holds its rows, so the typed statement text deleted nothing.
    EXPECT_GT(count("1=1"), 10);

    // A new advance payment, by the accounts of the user's own shop.
    ASSERT_TRUE(l.pickByNumber(QStringLiteral("9")));
    // The number picked above is the one the saved row must carry.
    const qint64 num = l.csNum;
    l.payQ().setValue(QStringLiteral("payamount"), 750000);
    EXPECT_EQ(l.save().outcome, Outcome::Saved);
    EXPECT_EQ(count("prkey = 9 and payamount = 750000 and paynum = " + std::to_string(num)), 1);
}

class AccountListsTest : public gridtest::WidgetTest {
protected:
    std::unique_ptr<Connection> conn = connect();
};

TEST_F(AccountListsTest, ChequeOwnersNumberRetryTitleAndFailedPost) {
    ChequeOwnersLogic l(*conn);
    l.open();
    // The demo data has two owners, so the first insert proposes key 3.
    ASSERT_EQ(l.mainQ().recordCount(), 2);
    ASSERT_TRUE(l.insert());
    EXPECT_EQ(l.mainQ().field(QStringLiteral("co_key")).asInt(), 3);

    // The title takes the detail account's name only while it is empty.
    const QVariantMap free = l.detailValues(2302, QStringLiteral("21103"));
    EXPECT_EQ(free.value(QStringLiteral("co_name")).toString(), QStringLiteral("صندوق ضمانت نامه ها"));
    l.mainQ().setValue(QStringLiteral("co_name"), QStringLiteral("ضامن یک"));
    EXPECT_FALSE(l.detailValues(2302, QStringLiteral("21103")).contains(QStringLiteral("co_name")));
    // Copies the other detail values and skips co_name so the typed title stays.
    for (auto [k, v] : free.asKeyValueRange())
        if (k != QStringLiteral("co_name")) l.mainQ().setValue(k, v);

    // Another administrator takes number 3 meanwhile: this one is stored as 4, in Arabic letters.
    raw("insert into sh_Sale.dbo.sh_ChequeOwners (co_key, co_name) values (3, N'دیگری')");
    // Key 3 is taken by then, so the post stores the owner under 4, with Arabic letter forms.
    ASSERT_TRUE(l.post());
    EXPECT_EQ(rawRows("select co_name, co_DetKey from sh_ChequeOwners where co_key = 4")[0],
              nlohmann::json::parse(R"(["ضامن يك", 2302])"));

    // An insert that committed but whose answer was lost: the retry finds this very owner under its number
    // and stores nothing more.
    ASSERT_TRUE(l.insert());
    const qint64 next = l.mainQ().field(QStringLiteral("co_key")).asInt();
    l.mainQ().setValue(QStringLiteral("co_name"), QStringLiteral("رضا"));
    // Inserts the same key and name, as if this insert had already been committed.
    raw("insert into sh_Sale.dbo.sh_ChequeOwners (co_key, co_name) values (" + std::to_string(next) + ", N'رضا')");
    // The retry finds that row: only one owner of that name, and the key is not moved.
    ASSERT_TRUE(l.post());
    EXPECT_EQ(rawRows("select count(*) from sh_ChequeOwners where co_name = 'رضا'")[0][0].get<qint64>(), 1);
    EXPECT_EQ(l.mainQ().field(QStringLiteral("co_key")).asInt(), next);

    // A post that cannot reach the gateway keeps the typed row.
    ASSERT_TRUE(l.insert());
    l.mainQ().setValue(QStringLiteral("co_name"), QStringLiteral("نگه داشته"));
    // With the connection closed the post fails, and the row stays in Insert with its typed name.
    conn->close();
    EXPECT_FALSE(l.post());
    EXPECT_EQ(l.mainQ().state(), Dataset::State::Insert);
    EXPECT_EQ(l.mainQ().field(QStringLiteral("co_name")).asString(), QStringLiteral("نگه داشته"));

    // Pick mode copies the row.
    l.mainQ().cancel();
    l.mainQ().first();
    // In pick mode, pick() copies the current first row's key and account code into the logic's
    // fields.
    l.csGetData = true;
    EXPECT_TRUE(l.pick());
    EXPECT_EQ(l.coKey, 1);
    EXPECT_EQ(l.accCode, QStringLiteral("1104"));
}

TEST_F(AccountListsTest, ShopAccountsSaveInOneRequestAndKeepKindsPerShop) {
    BranchPosLogic l(*conn);
    l.csDept = 2;
    l.open();
    // Account 10 is the card service, which has a row for each of users 1, 2 and 3.
    ASSERT_TRUE(l.mainQ().locate(QStringLiteral("bp_key"), 10));
    l.edit();
    l.mainQ().setValue(QStringLiteral("bp_type"), 0);
    l.mainQ().setValue(QStringLiteral("bp_name"), QStringLiteral("کارت 'ملت'"));
    // An empty string means the save succeeded. The name changes on all three rows, but the type
    // changes only on shop 2's row.
    EXPECT_EQ(l.save(), QString());
    EXPECT_EQ(rawRows("select bp_userid, bp_type, bp_name from sh_branchpos where bp_key = 10 order by bp_userid"),
              nlohmann::json::parse(R"([[1, 1, "کارت 'ملت'"], [2, 0, "کارت 'ملت'"], [3, 1, "کارت 'ملت'"]])"));

    // A new account starts ordinary without ledger account, and is written only with both accounts.
    const qint64 rows = l.mainQ().recordCount();
    l.append();
    EXPECT_EQ(l.mainQ().field(QStringLiteral("bp_type")).asInt(), 0);
    EXPECT_EQ(l.mainQ().field(QStringLiteral("bp_acckey")).asInt(), 0);
    for (auto [k, v] : l.detailValues(2301, QStringLiteral("3205")).asKeyValueRange()) l.mainQ().setValue(k, v);
    // With only the detail account chosen, the save asks for both accounts.
    EXPECT_EQ(l.save(), BranchPosLogic::accountsMissingMessage());
    // An account the shop already has: the save message, the row stays as typed.
    for (auto [k, v] : l.detailValues(7, QStringLiteral("3202")).asKeyValueRange()) l.mainQ().setValue(k, v);
    for (auto [k, v] : l.ledgerValues(101, QStringLiteral("1101")).asKeyValueRange()) l.mainQ().setValue(k, v);
    EXPECT_EQ(l.save(), AccountSaveMessage());
    EXPECT_TRUE(l.isEditing());
    // Switching to the unused detail account 2301 lets the same row save, adding one record.
    for (auto [k, v] : l.detailValues(2301, QStringLiteral("3205")).asKeyValueRange()) l.mainQ().setValue(k, v);
    EXPECT_EQ(l.save(), QString());
    EXPECT_EQ(l.mainQ().recordCount(), rows + 1);
    // The stored name is the detail account's name converted to Arabic letters.
    EXPECT_EQ(l.mainQ().field(QStringLiteral("bp_name")).asString(),
              ToArabicLetters(QStringLiteral("حساب ملت دفتر مرکزی")));
}

}  // namespace
