/*
 * Tests the proforma entry logic in two groups. The first checks the pure rules without a server:
 * which change of sale kind or payment method asks a question, and which saved pair of terms
 * clears the line discounts. The second runs a ProformaEntryLogic over one header Dataset against
 * the demo database, through start, append or edit, value changes and save. It checks the logic's
 * own state and also the rows written, read back with raw SQL. The fixture fixes the series and
 * department 3 for every test, and saveNew and count keep each test short.
 */
#include "GoodsSession.h"
#include "dbtest/GatewayFixture.h"

#include "db/DbError.h"
#include "proformas/ProformaEntryLogic.h"
#include "proformas/ProformaGuard.h"
#include "proformas/SaleLineLogic.h"

#include <QDate>
#include <QThread>

#include <set>

namespace {

// ---- Without a server -----------------------------------------------------------------------------------

TEST(ProformaTerms, WhichChangesAskAndWhichSavesClearTheDiscounts) {
    using Q = TermsQuestion;
    // Each row holds the stored sale kind and payment method, the newly chosen pair, the question
    // each single change should ask, and whether saving the chosen pair clears the discounts.
    struct Case {
        int storedKind, storedPay, kind, pay;  // stored -> chosen
        Q kindQuestion, payQuestion;
        bool clears;
    } cases[] = {
        {2, 2, 1, 2, Q::PromotionToNormal, Q::None, true},  // promotion -> normal on a cheque proforma
        {2, 2, 4, 2, Q::PromotionToNormal, Q::None, true},
        {2, 1, 1, 1, Q::None, Q::None, false},         // on a cash proforma nothing is asked
        {1, 2, 2, 2, Q::None, Q::None, false},         // normal -> promotion keeps the discounts
        {1, 1, 1, 2, Q::None, Q::CashToCheque, true},  // cash -> cheque on a normal sale
        {4, 1, 4, 2, Q::None, Q::CashToCheque, true},
        {2, 1, 2, 2, Q::None, Q::None, false},                      // cash -> cheque on a promotion asks nothing
        {1, 2, 1, 1, Q::None, Q::None, false},                      // cheque -> cash
        {2, 1, 1, 2, Q::PromotionToNormal, Q::CashToCheque, true},  // both at once
        {2, 2, 2, 2, Q::None, Q::None, false},                      // changed and changed back before the save
    };
    // Every case goes through all three functions, and `at` labels a failure with its terms, for
    // example "2/2 -> 1/2".
    for (const Case& c : cases) {
        const std::string at = std::to_string(c.storedKind) + "/" + std::to_string(c.storedPay) + " -> " +
                               std::to_string(c.kind) + "/" + std::to_string(c.pay);
        // The chosen payment method is passed along, so the same promotion-to-normal change asks
        // only on a cheque proforma (pay 2), as the first and third rows show.
        EXPECT_EQ(ProformaEntryLogic::KindChangeQuestion(c.storedKind, c.kind, c.pay), c.kindQuestion) << at;
        // The chosen kind is passed along: cash to cheque asks on kinds 1 and 4 but not on kind 2
        // (promotion).
        EXPECT_EQ(ProformaEntryLogic::PayChangeQuestion(c.storedPay, c.pay, c.kind), c.payQuestion) << at;
        // Only the stored and chosen pairs are compared, so the last row, changed and changed back
        // to 2/2, clears nothing.
        EXPECT_EQ(ProformaEntryLogic::ClearsDiscounts({c.storedKind, c.storedPay}, {c.kind, c.pay}), c.clears) << at;
    }
    // Clearing zeroes the direct discount and nulls all ten rule keys on every line of the
    // proforma bound to :prKey.
    EXPECT_EQ(ProformaEntryLogic::clearDiscountsSql(),
              QStringLiteral("update _ProformaTranses set prtr_DirectDiscount=0, prtr_TariffChangeRuleKey1=null, "
                             "prtr_TariffChangeRuleKey2=null, prtr_TariffChangeRuleKey3=null, "
                             "prtr_TariffChangeRuleKey4=null, prtr_TariffChangeRuleKey5=null, "
                             "prtr_TariffChangeRuleKey6=null, prtr_TariffChangeRuleKey7=null, "
                             "prtr_TariffChangeRuleKey8=null, prtr_TariffChangeRuleKey9=null, "
                             "prtr_TariffChangeRuleKey10=null where prtr_ProformaKey=:prKey"));
}

// ---- Against the demo database --------------------------------------------------------------------------

class ProformaEntryTest : public dbtest::GatewayTest {
protected:
    // userYear is the series that new headers are numbered in. Department and center 3 are the
    // values the tests later read back from pr_Dept, pr_SalesCenterKey and the payment arguments.
    void SetUp() override {
        FillTajrishSession(session);
        session.userForOwner().userYear = kSeries;
        session.userForOwner().defaultDept = 3;
        session.userForOwner().defaultCenter = 3;
        session.userForOwner().userDept = 3;
    }

    // Series no demo proforma is in: one for the numbering test alone, one for the rest.
    static constexpr int kEmptySeries = 1391;
    static constexpr int kSeries = 1392;

    static std::string n(qint64 v) { return std::to_string(v); }
    // Reads the first column of the first row, so the query must return at least one row.
    static qint64 count(const std::string& sql) { return rawRows(sql)[0][0].get<qint64>(); }

    // A new header for customer `cust` (C5 of Tajrish by default), saved.
    qint64 saveNew(ProformaEntryLogic& logic, qint64 cust = 305) {
        // Id 0 with mode 2 opens an empty header for a new proforma, as the numbering test checks
        // with isEmpty.
        logic.start(0, 2);
        logic.mainQ().append();
        logic.newRecordDefaults();
        logic.chooseCustomer(cust);
        // A refused save only records a failure here, and logic.id() is still returned.
        EXPECT_EQ(logic.save(), ProformaEntryLogic::SaveResult::Saved);
        return logic.id();
    }

    // Members are built in declaration order, so the header and the logic are created after the
    // connection they use and destroyed before it.
    std::unique_ptr<Connection> conn = connect();
    Session session;
    Dataset header{conn.get()};
    ProformaEntryLogic logic{*conn, session, header};
};

TEST_F(ProformaEntryTest, NewProformaIsNumberedWrittenAndLinkedInOneRequest) {
    // The series no demo proforma uses, so the first saved number is 1.
    session.userForOwner().userYear = kEmptySeries;
    logic.start(0, 2);
    EXPECT_TRUE(logic.mainQ().isEmpty());
    logic.mainQ().append();
    logic.newRecordDefaults();
    EXPECT_EQ(logic.dateText(), session.constants().serverToday);
    // Without a customer the save is refused before anything is written, which the count below
    // confirms.
    EXPECT_EQ(logic.save(), ProformaEntryLogic::SaveResult::NoCustomer);
    EXPECT_EQ(count("select count(*) from _Proformas where pr_Series = " + n(kEmptySeries)), 0);

    // A code that matches nothing opens the search; a hostile one reaches the look-up only as a value.
    EXPECT_FALSE(logic.findCustomerByCode(QStringLiteral("0' or '1'='1")));
    // The customer's code is read from the tables, so the look-up does not depend on a fixed code.
    const auto c5 = rawRows("select det_code from _dets, _InvCenters where ic_DetKey = det_key and ic_key = 305")[0][0]
                        .get<std::string>();
    ASSERT_TRUE(logic.findCustomerByCode(QString::fromStdString(c5)));
    EXPECT_EQ(logic.customerKey(), 305);
    EXPECT_FALSE(logic.customerName().isEmpty());

    // The save request is built before save is called. It locks the series rows for numbering,
    // captures the new identity and inserts the relation row, all in one text.
    const UnitOfWork unit = logic.newProformaUnit();
    EXPECT_TRUE(
        unit.text().contains(QStringLiteral("from _Proformas with (updlock, holdlock) where pr_Series = :u1_series")));
    EXPECT_TRUE(unit.text().contains(QStringLiteral("set @key = SCOPE_IDENTITY()")));
    EXPECT_TRUE(unit.text().contains(QStringLiteral("insert into sh_sale.dbo.sh_relations(prkey) values (@key)")));
    EXPECT_EQ(unit.params().value(QStringLiteral("u1_series")).toInt(), kEmptySeries);
    EXPECT_EQ(unit.params().value(QStringLiteral("u2_pr_CustKey")).toLongLong(), 305);

    ASSERT_EQ(logic.save(), ProformaEntryLogic::SaveResult::Saved);
    const qint64 first = logic.id();
    // New keys come after the demo proformas 3001 and 3002 that the later tests use.
    EXPECT_GT(first, 3002);
    EXPECT_FALSE(logic.isEditing());
    EXPECT_TRUE(logic.actionsVisible());
    // The number is assigned on the server, and the logic reads it back after saving.
    EXPECT_EQ(logic.mainQ().field(QStringLiteral("pr_Num")).asInt(), 1);  // re-read from the table
    const auto row = rawRows(
        "select pr_Num, pr_Dept, pr_SalesCenterKey, pr_CustKey, pr_OCNationalId2, pr_SalesKindKey,"
        " pr_PaymentMethodKey, convert(varchar(10), pr_Date, 120), pr_KeepDescInFF from _Proformas where pr_key = " +
        n(first))[0];
    // pr_Date is stored as a Gregorian date. The session's solar today is converted and
    // reformatted to the yyyy-MM-dd form that convert style 120 yields.
    const QString today =
        QDate::fromString(SolarToGregorian(session.constants().serverToday), QStringLiteral("yyyy/MM/dd"))
            .toString(QStringLiteral("yyyy-MM-dd"));
    // Expected values in order: number 1, department 3, center 3, customer 305, national id "1",
    // kind 1, pay 1, today and the keep flag 1.
    EXPECT_EQ(row.dump(), "[1,3,3,305,\"1\",1,1,\"" + today.toStdString() + "\",1]");
    // Exactly one relation row is linked to the new key.
    EXPECT_EQ(count("select count(*) from sh_relations where prkey = " + n(first)), 1);
    EXPECT_EQ(logic.dateText(), session.constants().serverToday);

    // The next one in the series gets 2.
    const qint64 second = saveNew(logic);
    EXPECT_GT(second, first);
    EXPECT_EQ(count("select pr_Num from _Proformas where pr_key = " + n(second)), 2);
}

// Two threads each save kEach (6) headers through their own connection, Dataset and logic, sharing
// only the fixture's session. Every one of the 12 numbers must then differ.
TEST_F(ProformaEntryTest, TwoClientsSavingIntoOneSeriesGetDistinctNumbers) {
    constexpr int kEach = 6;
    QList<qint64> keys[2];
    const auto client = [this, &keys](int c) {
        return QThread::create([this, &keys, c] {
            Connection own;
            dbtest::openDemoConnection(own, *gateway);
            Dataset q(&own);
            ProformaEntryLogic mine(own, session, q);
            for (int i = 0; i < kEach; ++i) keys[c].append(saveNew(mine, 304));
        });
    };
    QThread* a = client(0);
    QThread* b = client(1);
    a->start();
    b->start();
    a->wait();
    b->wait();
    // The threads came from QThread::create and are deleted once they have finished.
    delete a;
    delete b;

    std::set<qint64> numbers;
    for (const QList<qint64>& list : keys) {
        ASSERT_EQ(list.size(), kEach);
        for (qint64 key : list) {
            const auto r = rawRows(
                "select pr_Num, (select count(*) from sh_relations where prkey = pr_key) from _Proformas"
                " where pr_key = " +
                n(key) + " and pr_CustKey = 304");
            // The key exists and belongs to customer 304, with exactly one relation row each.
            ASSERT_EQ(r.size(), 1u) << key;
            EXPECT_EQ(r[0][1], 1) << key;
            numbers.insert(r[0][0].get<qint64>());
        }
    }
    // The set drops repeats, so a size of 12 means no number was given twice.
    EXPECT_EQ(numbers.size(), size_t(2 * kEach));
    // The series holds no extra rows for customer 304 beyond the twelve saved.
    EXPECT_EQ(count("select count(*) from _Proformas where pr_CustKey = 304 and pr_Series = " + n(kSeries)), 2 * kEach);
}

TEST_F(ProformaEntryTest, NewLinesFollowTheLargestOrderAndCarryTheHeadersTerms) {
    const qint64 key = saveNew(logic);
    SaleLineArgs args = logic.lineArgs(true);
    // On a proforma without lines the first order is 1024. After a line at 2048 the next is 3072,
    // so a new line takes the largest order plus 1024.
    EXPECT_EQ(args.order, 1024);
    // Mode 2 is for a new line; an existing line gets mode 4 (below).
    EXPECT_EQ(args.mode, 2);
    EXPECT_EQ(args.proformaKey, key);
    EXPECT_EQ(args.kind, 1);
    EXPECT_EQ(args.pay, 1);

    // The first line through the item dialog's logic, read back in the lines.
    SaleLineLogic line(*conn, session);
    line.start(args);
    ASSERT_TRUE(line.findGoodsByCode(QStringLiteral("1301")));
    ASSERT_EQ(line.save(), SaleLineLogic::SaveResult::Saved);
    line.finish();
    logic.refreshLines();
    ASSERT_EQ(logic.dtlQ().recordCount(), 1);
    EXPECT_EQ(logic.dtlQ().field(QStringLiteral("prtr_Order")).asInt(), 1024);
    EXPECT_EQ(logic.dtlQ().field(QStringLiteral("mat_Code")).asString(), QStringLiteral("1301"));

    // The line is inserted directly, past the line logic, to set an order of 2048.
    raw("insert into _ProformaTranses (prtr_ProformaKey, prtr_Order, prtr_MatKey) values (" + n(key) + ", 2048, 4)");
    EXPECT_EQ(logic.lineArgs(true).order, 3072);

    // An existing line keeps its own order and key; the customer's price group goes along (C2's is 1).
    logic.refreshLines();
    // The last row is the line inserted at 2048.
    logic.dtlQ().last();
    args = logic.lineArgs(false);
    EXPECT_EQ(args.order, 2048);
    EXPECT_EQ(args.mode, 4);
    EXPECT_EQ(args.id, logic.dtlQ().field(QStringLiteral("prtr_Key")).asInt());
    // Reopened in edit mode, a customer chosen but not saved already sets the price group passed
    // to new lines.
    logic.start(key, 4);
    logic.chooseCustomer(302);
    EXPECT_EQ(logic.lineArgs(true).custCalcGroupKey, 1);
    // Cancel drops the chosen customer.
    logic.cancel();
    EXPECT_EQ(logic.customerKey(), 305);  // the stored customer again

    // A failing look-up gives no order at all, rather than 1024.
    conn->close();
    // With the connection closed the order look-up throws DbError instead of falling back to 1024.
    EXPECT_THROW(logic.lineArgs(true), DbError);
}

TEST_F(ProformaEntryTest, ChangeOfTermsClearsTheDiscountsOnlyWhenTheEditIsSaved) {
    // Stored discounts of P3001 (rials / 100) and how many rule keys its lines hold.
    const auto discounts = [] {
        // Sums over all lines of P3001; only the first two rule keys are counted.
        const auto r = rawRows(
            "select sum(prtr_DirectDiscount), count(prtr_TariffChangeRuleKey1) +"
            " count(prtr_TariffChangeRuleKey2) from _ProformaTranses where prtr_ProformaKey = 3001")[0];
        return std::make_pair(r[0].get<double>(), r[1].get<int>());
    };
    const auto before = discounts();
    // The demo proforma starts with 134000 of discounts and 4 rule keys.
    ASSERT_EQ(before, std::make_pair(134000.0, 4));

    // Promotion -> normal on a cheque proforma, agreed, then "صرفنظر": nothing is cleared.
    logic.start(3001, 4);
    logic.mainQ().edit();
    logic.mainQ().setValue(QStringLiteral("pr_SalesKindKey"), 1);
    ASSERT_EQ(logic.kindChanged(), TermsQuestion::PromotionToNormal);
    // Agreeing only marks the clearing as pending; nothing is written until the save.
    logic.answerTermsQuestion(true);
    EXPECT_EQ(discounts(), before);
    // Cancel returns false for a saved header, so the dialog stays open, and the pending clearing
    // is dropped along with the edit.
    EXPECT_FALSE(logic.cancel());
    EXPECT_FALSE(logic.clearingPending());
    EXPECT_EQ(logic.mainQ().field(QStringLiteral("pr_SalesKindKey")).asInt(), 2);

    // Answered no: the pending changes go (the note typed before as well).
    logic.mainQ().edit();
    logic.mainQ().setValue(QStringLiteral("pr_DeliveryAddr"), QStringLiteral("یادداشت"));
    logic.mainQ().setValue(QStringLiteral("pr_SalesKindKey"), 4);
    ASSERT_EQ(logic.kindChanged(), TermsQuestion::PromotionToNormal);
    // Answering no cancels the whole edit, so the stored delivery address comes back.
    logic.answerTermsQuestion(false);
    EXPECT_FALSE(logic.isEditing());
    EXPECT_EQ(logic.mainQ().field(QStringLiteral("pr_DeliveryAddr")).asString(), QStringLiteral("تحویل درب منزل"));

    // Agreed, then changed back before "تائید": the saved terms do not call for it.
    logic.mainQ().edit();
    logic.mainQ().setValue(QStringLiteral("pr_SalesKindKey"), 1);
    logic.answerTermsQuestion(true);
    // Setting the kind back to 2 makes the saved terms equal to the stored ones. The edit request
    // therefore leaves out the clearing, even though it was agreed to earlier.
    logic.mainQ().setValue(QStringLiteral("pr_SalesKindKey"), 2);
    logic.mainQ().setValue(QStringLiteral("pr_DeliveryCondKey"), 1);
    EXPECT_FALSE(logic.editUnit().text().contains(QStringLiteral("prtr_DirectDiscount")));
    ASSERT_EQ(logic.save(), ProformaEntryLogic::SaveResult::Saved);
    EXPECT_EQ(discounts(), before);
    EXPECT_EQ(count("select pr_DeliveryCondKey from _Proformas where pr_key = 3001"), 1);

    // Agreed and saved: header and clearing in one request, behind the edit guard.
    logic.mainQ().edit();
    logic.mainQ().setValue(QStringLiteral("pr_SalesKindKey"), 1);
    logic.answerTermsQuestion(true);
    const UnitOfWork unit = logic.editUnit();
    // The editable guard leads the request; only its first 30 characters are compared.
    EXPECT_TRUE(unit.text().startsWith(ProformaEditableGuardSql().left(30)));
    EXPECT_TRUE(
        unit.text().contains(QStringLiteral("update _Proformas set pr_CustKey=:u1_cust,pr_SalesKindKey=:u1_v")));
    // The clearing is the request's second statement, with its own prefixed parameter.
    EXPECT_TRUE(unit.text().contains(QStringLiteral("where prtr_ProformaKey=:u2_prKey")));
    ASSERT_EQ(logic.save(), ProformaEntryLogic::SaveResult::Saved);
    EXPECT_EQ(discounts(), std::make_pair(0.0, 0));
    EXPECT_EQ(count("select pr_SalesKindKey from _Proformas where pr_key = 3001"), 1);
    // The lines are read again after the save and show no discount.
    EXPECT_EQ(logic.dtlQ().field(QStringLiteral("prtr_DirectDiscount")).asInt(), 0);

    // Cash -> cheque on P3002 (a normal sale) asks the other question.
    logic.start(3002, 4);
    logic.mainQ().edit();
    logic.mainQ().setValue(QStringLiteral("pr_PaymentMethodKey"), 2);
    EXPECT_EQ(logic.payChanged(), TermsQuestion::CashToCheque);
    EXPECT_EQ(logic.kindChanged(), TermsQuestion::None);
    logic.cancel();
}

TEST_F(ProformaEntryTest, EditsAndLineDeletesOfAChangedProformaAreRefusedKeepingTheTypedValues) {
    const qint64 key = saveNew(logic);
    raw("insert into _ProformaTranses (prtr_ProformaKey, prtr_Order, prtr_MatKey) values (" + n(key) + ", 1024, 4)");
    logic.start(key, 4);
    ASSERT_EQ(logic.dtlQ().recordCount(), 1);
    logic.mainQ().edit();
    logic.mainQ().setValue(QStringLiteral("pr_DeliveryAddr"), QStringLiteral("بعد از ظهر"));

    // Another shop user issued the warehouse request meanwhile.
    auto other = connect();
    // New headers are saved with "1" in this field, as the numbering test reads back. Setting it
    // to "2" from another connection makes the guard refuse.
    other->execute(QStringLiteral("update _Proformas set pr_OCNationalId2 = '2' where pr_key = :k"),
                   {{QStringLiteral("k"), key}});
    // A refused save keeps the dialog editing with the typed value, while the table still holds
    // the empty address.
    EXPECT_EQ(logic.save(), ProformaEntryLogic::SaveResult::Changed);
    EXPECT_EQ(ProformaEntryLogic::messageFor(ProformaEntryLogic::SaveResult::Changed), ProformaChangedMessage());
    EXPECT_TRUE(logic.isEditing());
    EXPECT_EQ(logic.mainQ().field(QStringLiteral("pr_DeliveryAddr")).asString(), QStringLiteral("بعد از ظهر"));
    EXPECT_EQ(rawRows("select pr_DeliveryAddr from _Proformas where pr_key = " + n(key))[0][0], "");
    logic.cancel();
    // Deleting a line goes behind the same guard and is refused; the line stays.
    EXPECT_EQ(logic.deleteCurrentLine(), ProformaEntryLogic::DeleteResult::Changed);
    EXPECT_EQ(count("select count(*) from _ProformaTranses where prtr_ProformaKey = " + n(key)), 1);

    // Back to editing: the same values go through, and the line can go.
    other->execute(QStringLiteral("update _Proformas set pr_OCNationalId2 = '1' where pr_key = :k"),
                   {{QStringLiteral("k"), key}});
    logic.mainQ().edit();
    logic.mainQ().setValue(QStringLiteral("pr_DeliveryAddr"), QStringLiteral("بعد از ظهر"));
    EXPECT_EQ(logic.save(), ProformaEntryLogic::SaveResult::Saved);
    EXPECT_EQ(logic.mainQ().field(QStringLiteral("pr_DeliveryAddr")).asString(), QStringLiteral("بعد از ظهر"));
    EXPECT_EQ(logic.deleteCurrentLine(), ProformaEntryLogic::DeleteResult::Deleted);
    EXPECT_EQ(logic.dtlQ().recordCount(), 0);
    // With no line left, nothing is deleted and NoLine is returned.
    EXPECT_EQ(logic.deleteCurrentLine(), ProformaEntryLogic::DeleteResult::NoLine);

    // The payment arguments carry the key and mode, department 3 from SetUp, and payment type 1,
    // matching the header's saved payment method.
    const ProformaPaymentArgs pay = logic.paymentArgs();
    EXPECT_EQ(pay.prKey, key);
    EXPECT_EQ(pay.mode, 4);
    EXPECT_EQ(pay.dept, 3);
    EXPECT_EQ(pay.artDept, 3);
    EXPECT_EQ(pay.payType, 1);
}

TEST_F(ProformaEntryTest, ViewModeAndAnUnsavedHeaderOfferNoCommands) {
    // Mode 1 opens the proforma read-only, with no commands shown.
    logic.start(3002, 1);
    EXPECT_FALSE(logic.actionsVisible());
    EXPECT_EQ(logic.customerKey(), 305);
    EXPECT_EQ(logic.dtlQ().recordCount(), 1);
    logic.chooseCustomer(304);  // view mode changes nothing
    EXPECT_FALSE(logic.isEditing());

    logic.start(3002, 4);
    EXPECT_TRUE(logic.actionsVisible());
    logic.mainQ().edit();
    // While the header is being edited the commands are hidden.
    EXPECT_FALSE(logic.actionsVisible());
    EXPECT_FALSE(logic.cancel());  // a saved header stays

    logic.start(0, 2);
    logic.mainQ().append();
    logic.newRecordDefaults();
    EXPECT_FALSE(logic.actionsVisible());
    // Cancel returns true only for a header never saved, telling the caller to close the dialog.
    EXPECT_TRUE(logic.cancel());  // never saved: the dialog closes
}

}  // namespace
