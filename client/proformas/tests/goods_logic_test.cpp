/*
 * Checks the goods logic classes without their dialogs. The first group is pure calculation that
 * needs no server: line discount and tax rounding, rule-key packing, the line amount scale and
 * search column visibility. The rest runs queries and writes against the demo database through the
 * gateway fixture. GoodsLogicTest seeds the database once per suite with extra goods so the
 * 200-row search limit can be reached. SaleLineTest adds helpers that build dialog arguments and
 * read a line back the way the invoice view shows it. Tests of writes check both the returned
 * result code and the rows actually stored.
 */
#include "GoodsSession.h"
#include "dbtest/GatewayFixture.h"

#include "core/Text.h"
#include "db/Dataset.h"
#include "db/DbError.h"
#include "db/UnitOfWork.h"
#include "proformas/BossDiscountLogic.h"
#include "proformas/DiscountLogic.h"
#include "proformas/ProformaGuard.h"
#include "proformas/SaleLineLogic.h"
#include "proformas/SearchLogic.h"

namespace {

// ---- Without a server -----------------------------------------------------------------------------------

TEST(LineDiscount, DiscountsFirstThenTaxOnThePriceAfterDiscountsEachRoundedHalfToEven) {
    // Each rule is key, name, percentage and kind. In the cases below, kind 0 acts as a discount
    // on the price, kind 2 as a tax on the price after discounts, and kind 1 computes nothing.
    const QList<TariffRule> rules = {
        {1, QStringLiteral("نقدی"), 5, 0},       {2, QStringLiteral("جشنواره"), 3, 0},
        {3, QStringLiteral("بی اثر"), 1, 1},     {4, QStringLiteral("مالیات"), 9, 2},
        {5, QStringLiteral("مالیات دوم"), 1, 2},
    };
    struct Case {
        QList<bool> ticks;
        qint64 price;
        DiscountTotals expected;
    } cases[] = {
        {{true, true, false, true, false}, 1000000, {80000, 82800}},       // 50,000 + 30,000; 9 % of 920,000
        {{true, false, false, false, false}, 50, {2, 0}},                  // 2.5 -> 2
        {{true, false, false, false, false}, 70, {4, 0}},                  // 3.5 -> 4
        {{false, false, true, false, false}, 1000000, {0, 0}},             // a kind-1 rule computes nothing
        {{false, false, false, true, true}, 1000050, {0, 90004 + 10000}},  // taxes rounded one by one
        {{}, 1000000, {0, 0}},
    };
    for (const Case& c : cases) {
        QList<bool> ticks = c.ticks;
        // The tick list is padded with false up to the rule count, so the empty case means no rule
        // ticked.
        ticks.resize(rules.size());
        EXPECT_EQ(LineDiscountLogic::compute(rules, ticks, c.price), c.expected) << c.price;
    }
}

TEST(LineDiscount, TicksKeysAndTheTenRuleLimit) {
    QList<TariffRule> rules;
    // Twelve rules with keys 10 to 120, two more than the ten rule slots a line has.
    for (int i = 1; i <= 12; ++i) rules.append({i * 10, QString::number(i), 1, 0});
    // Stored keys: unknown ones (7, 999) are ignored; the ticks come back in list order from the first slot.
    const LineRuleKeys stored = {90, 7, 20, 0, 999, 50, 0, 0, 0, 0};
    QList<bool> ticks = LineDiscountLogic::ticksFor(rules, stored);
    // Only 20, 50 and 90 match rule keys, and they return in the rules' list order, not the stored
    // order.
    EXPECT_EQ(LineDiscountLogic::tickedKeys(rules, ticks), (LineRuleKeys{20, 50, 90, 0, 0, 0, 0, 0, 0, 0}));

    for (int i = 0; i < 10; ++i) ticks[i] = true;
    // With ten ticks mayTick refuses another one; unticking any one of the ten makes room again.
    EXPECT_FALSE(LineDiscountLogic::mayTick(ticks));  // an eleventh is refused, never dropped
    ticks[3] = false;
    EXPECT_TRUE(LineDiscountLogic::mayTick(ticks));

    // Rules chosen at positions 2, 5 and 9 go into the rule columns 1 to 3.
    EXPECT_EQ(PackRuleKeys({0, 20, 0, 0, 50, 0, 0, 0, 90, 0}), (LineRuleKeys{20, 50, 90, 0, 0, 0, 0, 0, 0, 0}));
    // The index is zero-based; the column names are numbered 1 to 10.
    EXPECT_EQ(RuleColumn(0), QStringLiteral("prtr_TariffChangeRuleKey1"));
    EXPECT_EQ(RuleColumn(9), QStringLiteral("prtr_TariffChangeRuleKey10"));
}

TEST(SaleLine, AmountsKeepTheirValueThroughTheLineScale) {
    const struct {
        qint64 shown;
        double stored;
    } cases[] = {{12500000, 125000}, {3750000, 37500}, {62500, 625}, {2, 0.02}, {1234567, 12345.67}, {-90, -0.9}};
    // ToLineScale divides by 100, for example 12,500,000 to 125,000 and -90 to -0.9; FromLineScale
    // must bring every case back exactly, fractions and negatives included.
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(ToLineScale(c.shown), c.stored);
        EXPECT_EQ(FromLineScale(ToLineScale(c.shown)), c.shown);
    }
    // The arguments are kind, then pay: the same order the item dialog test loops over.
    EXPECT_TRUE(SaleLineLogic::discountEnabled(2, 2));   // promotion
    EXPECT_TRUE(SaleLineLogic::discountEnabled(1, 1));   // cash
    EXPECT_FALSE(SaleLineLogic::discountEnabled(1, 2));  // normal sale paid by cheque
}

TEST(GoodsSearch, CentralStockColumnsFollowTheStockAndTheRight) {
    struct Case {
        qint64 stock2;
        bool right;
        bool balance2, caption;
    } cases[] = {{10, false, false, true}, {10, true, true, true}, {21, false, true, false}, {21, true, true, true}};
    for (const Case& c : cases) {
        // A fresh Session per case, so no right or stock value carries over between cases.
        Session s;
        s.userForOwner().userStock2 = c.stock2;
        s.rightsForOwner().flags[int(Right::CentralStock)] = c.right;
        const GoodsSearchLogic logic(s);
        EXPECT_EQ(logic.balance2Visible(), c.balance2) << c.stock2 << c.right;
        EXPECT_EQ(logic.stockCaptionVisible(), c.caption) << c.stock2 << c.right;
    }
}

// ---- Against the demo database --------------------------------------------------------------------------

class GoodsLogicTest : public dbtest::GatewayTest {
protected:
    static void SetUpTestSuite() {
        GatewayTest::SetUpTestSuite();
        // SetUpTestSuite runs once for all tests of the suite, so the seeded goods are shared by
        // every test below.
        sqlite(kOnlyBaseDemoProformas);
        // 205 more sellable goods whose names sort before the demo's, for the 200-row limit.
        // Their codes use the digits 2 to 9 only, so code searches for "01" do not find them.
        std::string values;
        for (int i = 0; i < 205; ++i) {
            // The index is written in base 8 with digits '2' to '9': i = 0 gives "T222" and i =
            // 204 gives "T536". No code contains 0 or 1, so a search for "01" never matches one.
            const std::string code = {'T', char('2' + i / 64), char('2' + i / 8 % 8), char('2' + i % 8)};
            // Keys run from 1000 to 1204 and names end in 100 to 304; the comma is left out only
            // before the first tuple.
            values += (i ? "," : "") + std::string("(") + std::to_string(1000 + i) + ", '" + code + "', 'آزمون " +
                      std::to_string(100 + i) + "', 1, 1, 1, 0)";
        }
        sqlite(
            "INSERT INTO _Mats (mat_key, mat_code, mat_name, mat_unit, mat_IsSellable, mat_IsService, mat_cdc) VALUES " +
            values);
    }
    void SetUp() override { FillTajrishSession(session); }

    QStringList column(Dataset& ds, const char* field) {
        QStringList out;
        // Walks every row from the first and leaves the cursor at eof; callers that need a row
        // afterwards must locate it again.
        for (ds.first(); !ds.eof(); ds.next()) out << ds.field(QLatin1String(field)).asString();
        return out;
    }

    std::unique_ptr<Connection> conn = connect();
    Session session;
    // One dataset on the fixture connection, reopened by every OpenQuietly call in a test.
    Dataset ds{conn.get()};
};

TEST_F(GoodsLogicTest, GoodsSearchListsSellableGoodsWithFirmStockOrWhetherThereIsAny) {
    GoodsSearchLogic logic(session);
    ASSERT_TRUE(OpenQuietly(ds, logic.buildSql(QStringLiteral("01"), QString())));
    // A substring of the code; 1901 cannot be sold and 1902 is disabled.
    EXPECT_EQ(column(ds, "mat_code"), (QStringList{"1301", "1501", "1101", "1201"}));  // by name
    ASSERT_TRUE(ds.locate(QStringLiteral("mat_code"), QStringLiteral("1301")));
    // A negative balance is kept as it is rather than clamped to zero.
    EXPECT_EQ(ds.field(QStringLiteral("matbalance1")).asFloat(), -10);  // P6's request reserves 10 in store 31
    EXPECT_EQ(ds.field(QStringLiteral("matbalance2")).asFloat(), 190);  // 200 - 10 sent to Vanak
    EXPECT_EQ(ds.field(QStringLiteral("matStockCaption")).asString(), QStringLiteral("دارد"));

    // Without the right, matbalance1 holds one of two captions instead of a quantity, as the list
    // below checks.
    session.rightsForOwner().flags[int(Right::ShowShoppingBalance)] = false;
    ASSERT_TRUE(OpenQuietly(ds, logic.buildSql(QStringLiteral("01"), QString())));
    QStringList has;
    for (ds.first(); !ds.eof(); ds.next())
        has << ds.field(QStringLiteral("mat_code")).asString() + u':' +
                   ds.field(QStringLiteral("matbalance1")).asString();
    EXPECT_EQ(has, (QStringList{"1301:ندارد", "1501:ندارد", "1101:دارد", "1201:ندارد"}));

    // Title words, Persian letters typed; more than 200 matches gives the first 200 by name.
    ASSERT_TRUE(OpenQuietly(ds, logic.buildSql(QString(), QStringLiteral("طبی"))));
    EXPECT_EQ(column(ds, "mat_code"), (QStringList{"1301", "1101", "1102"}));
    ASSERT_TRUE(OpenQuietly(ds, logic.buildSql(QString(), QString())));
    // An empty search matches all goods, and the 205 seeded ones alone pass the 200-row limit.
    EXPECT_EQ(ds.recordCount(), 200);
    ds.first();
    // The first row by name is the first seeded goods, whose name sorts before every demo name.
    EXPECT_EQ(ds.field(QStringLiteral("mat_name")).asString(), QStringLiteral("آزمون 100"));
}

TEST_F(GoodsLogicTest, TypedTextReachesTheSearchesOnlyAsLiterals) {
    GoodsSearchLogic goods(session);
    // Each text has quotes, wildcards or statement fragments; every search must still open and
    // find only what the literal text matches.
    for (const char* text : {"'", "%", "--", "o'neil", "1' or '1'='1", "x'; delete from _Mats; --"}) {
        const QString t = QString::fromUtf8(text);
        EXPECT_TRUE(OpenQuietly(ds, goods.buildSql(t, QString()))) << text;
        // Only "%" matches anything: inside the LIKE literal it matches every code, so the 200-row
        // limit applies again.
        EXPECT_EQ(ds.recordCount(), t == u"%" ? 200 : 0) << text;  // "%" is a wildcard inside the literal
        EXPECT_TRUE(OpenQuietly(ds, goods.buildSql(QString(), t))) << text;
        EXPECT_TRUE(OpenQuietly(ds, ProformaSearchLogic::buildSql(QString(), t))) << text;
        // "%" as a proforma title matches all 12 demo proformas.
        EXPECT_EQ(ds.recordCount(), t == u"%" ? 12 : 0) << text;
        // A proforma number that is not a number sends nothing: an empty grid.
        EXPECT_TRUE(ProformaSearchLogic::buildSql(t, QString()).isEmpty()) << text;
    }
    // The row count proves no entry deleted anything: 7 demo goods, the 205 seeded ones and goods
    // 6001.
    EXPECT_EQ(rawRows("select count(*) from _Mats")[0][0], 7 + 205 + 1);  // + good 6001 of the invoice demo rows
}

TEST_F(GoodsLogicTest, ProformaSearchAndVoucherViewer) {
    ASSERT_TRUE(OpenQuietly(ds, ProformaSearchLogic::buildSql(QString(), QStringLiteral("رضایی"))));
    EXPECT_EQ(column(ds, "pr_key"), (QStringList{"8", "2", "1"}));               // every shop and state, newest first
    for (const QString& typed : {QStringLiteral(" 4 "), QStringLiteral("۴")}) {  // Persian digits as typed
        // The number is trimmed of blanks and Persian digits are read as digits, so both entries
        // find proforma 4.
        ASSERT_TRUE(OpenQuietly(ds, ProformaSearchLogic::buildSql(typed, QString())));
        EXPECT_EQ(column(ds, "pr_key"), (QStringList{"4"}));
    }

    // The voucher key comes from the first payment of proforma 2.
    const qint64 art = rawRows("select payartkey from sh_CustomerPay where prkey = 2 and paynum = 1")[0][0];
    ASSERT_TRUE(VoucherViewLogic::open(ds, art));
    EXPECT_EQ(column(ds, "srow"), (QStringList{"1", "2"}));
    EXPECT_EQ(column(ds, "debit"), (QStringList{"200000000", "0"}));
    // A voucher key that matches nothing still opens, with zero rows, rather than failing.
    EXPECT_TRUE(VoucherViewLogic::open(ds, 987654));
    EXPECT_EQ(ds.recordCount(), 0);
    EXPECT_EQ(VoucherViewLogic::caption(17), QStringLiteral("اقلام سند شماره توالی 17"));
}

TEST_F(GoodsLogicTest, RuleQueryOffersTaxRulesOnlyWithTheRight) {
    LineDiscountLogic logic(session);
    QStringList names;
    for (const TariffRule& r : logic.loadRules(*conn)) names << QString::number(r.key);
    // With the DirectTax right every rule is offered, in key order.
    EXPECT_EQ(names, (QStringList{"1", "2", "3", "4", "5"}));
    session.rightsForOwner().flags[int(Right::DirectTax)] = false;
    names.clear();
    for (const TariffRule& r : logic.loadRules(*conn)) names << QString::number(r.key);
    // Without the right only rule 4 is dropped; tax rule 5 is still offered.
    EXPECT_EQ(names, (QStringList{"1", "2", "3", "5"}));
}

// ---- The item dialog's writes --------------------------------------------------------------------------

class SaleLineTest : public GoodsLogicTest {
protected:
    SaleLineArgs argsFor(qint64 proforma, qint64 id = 0) {
        SaleLineArgs a;
        a.proformaKey = proforma;
        a.id = id;
        // An id of 0 means a new line in mode 2; any other id edits that line in mode 4. The order
        // 9 * 1024 = 9216 is checked after a save, and pay 1 with kind 1 enables discounts.
        a.mode = id ? 4 : 2;
        a.order = 9 * 1024;
        a.pay = 1;
        a.kind = 1;
        return a;
    }
    qint64 lineKey(qint64 proforma, int order) {
        return rawRows("select prtr_Key from _ProformaTranses where prtr_ProformaKey = " + std::to_string(proforma) +
                       " and prtr_Order = " + std::to_string(order))[0][0];
    }
    // The line as the proforma views show it.
    QString viewed(qint64 key) {
        // The columns are amount, unit price, price, direct discount, direct tax, tar_Key and
        // stocksKey; each value's dump() is joined with '/'.
        const auto r = rawRows(
            "select prtr_Amount, prtr_UnitPrice, prtr_Price, prtr_DirectDiscount, prtr_DirectTax,"
            " tar_Key, stocksKey from sh_vwInvoice where prtr_Key = " +
            std::to_string(key))[0];
        QStringList parts;
        for (const auto& v : r) parts << QString::fromStdString(v.dump());
        return parts.join(u'/');
    }
    int lineCount(qint64 proforma) {
        return rawRows("select count(*) from _ProformaTranses where prtr_ProformaKey = " +
                       std::to_string(proforma))[0][0];
    }

    // Built after the base fixture's connection, so the connection it is given already exists.
    SaleLineLogic line{*conn, session};
};

TEST_F(SaleLineTest, NewLineIsWrittenWithTheAmountsTheDialogShowed) {
    line.start(argsFor(12));
    // A new line is in editing at once; the defaults below come from the session, before any goods
    // is chosen.
    EXPECT_TRUE(line.isEditing());
    EXPECT_EQ(line.mainQ().field(QStringLiteral("prtr_Amount")).asInt(), 1);
    EXPECT_EQ(line.mainQ().field(QStringLiteral("prtr_OtherNum")).asInt(), 10);
    EXPECT_EQ(line.mainQ().field(QStringLiteral("prtr_Inserter")).asInt(), 102);
    EXPECT_EQ(line.linePrice(), 0);
    // Saving before any goods is chosen is refused with NoGoods.
    EXPECT_EQ(line.save(), SaleLineLogic::SaveResult::NoGoods);

    EXPECT_FALSE(line.findGoodsByCode(QStringLiteral("1901")));  // exists, but not for sale
    EXPECT_FALSE(line.findGoodsByCode(QStringLiteral("1902")));  // disabled
    // The code is typed in Persian digits and still finds goods 1101.
    ASSERT_TRUE(line.findGoodsByCode(QStringLiteral("۱۱۰۱")));
    // The stored name uses Arabic letter forms, so the expected text goes through ToArabicLetters
    // too.
    EXPECT_EQ(line.goodsName(), ToArabicLetters(QStringLiteral("تشک طبی آرامش 160×200")));
    ASSERT_EQ(line.tariffCount(), 2);  // general and festival; last year's has ended
    EXPECT_TRUE(line.tariffSelectable());
    EXPECT_EQ(line.unitPrice(), 125000000);

    // Setting the field directly bypasses quantityChanged, so the line price is not recomputed;
    // the quantity check at save happens anyway.
    line.mainQ().setValue(QStringLiteral("prtr_Amount"), 0);
    EXPECT_EQ(line.save(), SaleLineLogic::SaveResult::BadQuantity);
    line.mainQ().setValue(QStringLiteral("prtr_Amount"), 1.5);
    // A fractional quantity is refused just like zero; only whole quantities pass.
    EXPECT_EQ(line.save(), SaleLineLogic::SaveResult::BadQuantity);
    line.mainQ().setValue(QStringLiteral("prtr_Amount"), 3);
    line.quantityChanged();
    // After quantityChanged the line price is 3 * 125,000,000 = 375,000,000.
    EXPECT_EQ(line.linePrice(), 375000000);
    // Tariff rows come in no fixed order, so the festival row is picked by its key, 6.
    const int festival = line.tariffKey(0) == 6 ? 0 : 1;
    line.selectTariff(festival);
    EXPECT_EQ(line.unitPrice(), 115000000);
    // 3 * 115,000,000 = 345,000,000 with the festival price.
    EXPECT_EQ(line.linePrice(), 345000000);
    // The discount is 5 % of 345,000,000 = 17,250,000. The tax is 10 % of the remaining
    // 327,750,000 = 32,775,000. The keys sit in slots 2 and 5 and are packed when stored.
    line.applyDiscount({0, 1, 0, 0, 4, 0, 0, 0, 0, 0}, 17250000, 32775000);
    ASSERT_EQ(line.save(), SaleLineLogic::SaveResult::Saved);

    const qint64 key = line.mainQ().field(QStringLiteral("prtr_Key")).asInt();
    EXPECT_GT(key, 0);
    EXPECT_EQ(viewed(key), QStringLiteral("3.0/115000000/345000000/17250000/32775000/2/10"));
    const auto rules = rawRows(
        "select prtr_TariffChangeRuleKey1, prtr_TariffChangeRuleKey2, prtr_TariffChangeRuleKey3,"
        " prtr_Order, prtr_PriceOrg from _ProformaTranses where prtr_Key = " +
        std::to_string(key))[0];
    // Rule keys 1 and 4 fill the first two rule columns, the third stays null, and the order is 9
    // * 1024.
    EXPECT_EQ(rules.dump(), "[1,4,null,9216,1]");
    line.finish();
}

TEST_F(SaleLineTest, EditingALineKeepsItsTariffAndAQuantityChangeClearsDiscountAndTax) {
    const qint64 festivalLine = lineKey(12, 1024);
    line.start(argsFor(12, festivalLine));
    // An existing line opens read-only; saving without beginEdit or any change returns
    // NothingToSave.
    EXPECT_FALSE(line.isEditing());
    EXPECT_EQ(line.goodsCode(), QStringLiteral("1101"));
    EXPECT_EQ(line.tariffKey(line.tariffRow()), 6);
    EXPECT_EQ(line.unitPrice(), 115000000);
    EXPECT_EQ(line.save(), SaleLineLogic::SaveResult::NothingToSave);

    const qint64 discounted = lineKey(12, 2048);
    line.start(argsFor(12, discounted));
    // Two at 145,000,000: a 5 % discount of 14,500,000, then a 10 % tax on the 275,500,000 left.
    EXPECT_EQ(line.linePrice(), 290000000);
    EXPECT_EQ(line.discount(), 14500000);
    EXPECT_EQ(line.tax(), 27550000);
    EXPECT_EQ(line.ruleKeys(), (LineRuleKeys{1, 4, 0, 0, 0, 0, 0, 0, 0, 0}));
    line.beginEdit();
    line.mainQ().setValue(QStringLiteral("prtr_Amount"), 1);
    line.quantityChanged();
    EXPECT_EQ(line.linePrice(), 145000000);
    // Changing the quantity drops the discount and tax instead of rescaling them, so they must be
    // entered again.
    EXPECT_EQ(line.discount(), 0);
    EXPECT_EQ(line.tax(), 0);
    // cancel() discards the buffered change, so the stored line keeps its quantity for later
    // tests.
    line.mainQ().cancel();
    line.finish();
}

TEST_F(SaleLineTest, LinesOfARequestedOrPrintedProformaAreRefusedAndNothingIsWritten) {
    // P2 has its warehouse request (state 2).
    line.start(argsFor(2));
    ASSERT_TRUE(line.findGoodsByCode(QStringLiteral("1201")));
    // Saving is refused with Changed, but the dialog stays in editing with the typed goods.
    EXPECT_EQ(line.save(), SaleLineLogic::SaveResult::Changed);
    EXPECT_TRUE(line.isEditing());  // the typed values stay
    EXPECT_EQ(line.goodsKey(), 3);
    // The proforma still has its one line, so nothing was inserted.
    EXPECT_EQ(lineCount(2), 1);
    EXPECT_EQ(SaleLineLogic::messageFor(SaleLineLogic::SaveResult::Changed), ProformaChangedMessage());

    // P7 is being edited, but someone printed it meanwhile: neither an edit nor a new line goes through.
    const qint64 p7 = lineKey(7, 1024);
    line.start(argsFor(7, p7));
    // The print row is added after start and before save, so the refusal at the next save comes
    // from a check made at save time.
    raw("insert into sh_PrintProformas (pp_prKey, pp_date, pp_userid) values (7, '1404/01/01', 3)");
    line.beginEdit();
    line.mainQ().setValue(QStringLiteral("prtr_Amount"), 2);
    EXPECT_EQ(line.save(), SaleLineLogic::SaveResult::Changed);
    // The stored quantity is still 6, not the typed 2.
    EXPECT_EQ(rawRows("select prtr_Amount from _ProformaTranses where prtr_Key = " + std::to_string(p7))[0][0], 6);
    raw("delete from sh_PrintProformas where pp_prKey = 7");
    EXPECT_EQ(line.save(), SaleLineLogic::SaveResult::Saved);  // the same typed values, once it is allowed
    EXPECT_EQ(rawRows("select prtr_Amount from _ProformaTranses where prtr_Key = " + std::to_string(p7))[0][0], 2);
    line.finish();

    // The same guard in a unit of work.
    UnitOfWork unit(*conn);
    // The guard is added before the update, and tryCommit reports failure with the same message
    // the item dialog uses.
    AddProformaEditableGuard(unit, 3);
    unit.add(QStringLiteral("update _ProformaTranses set prtr_Desc = 'x' where prtr_ProformaKey = 3"));
    EXPECT_FALSE(unit.tryCommit());
    EXPECT_EQ(unit.lastErrorMessage(), ProformaChangedMessage());
}

TEST_F(SaleLineTest, ManagementDiscountIsStoredAndEnteredTogetherOrNotAtAll) {
    BossDiscountLogic logic(*conn, session);
    Dataset q;
    logic.open(q, 7, 2700000);
    // The shop discount 999 passed on the second open is ignored; the first one, 2,700,000, stays
    // in the row.
    logic.open(q, 7, 999);  // a second opening reuses the row with the first shop discount
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.field(QStringLiteral("bd_prdiscount")).asFloat(), 2700000);
    EXPECT_EQ(q.field(QStringLiteral("bd_date")).asString(), session.constants().serverToday);

    // A negative amount is refused before anything is written.
    EXPECT_EQ(logic.save(7, -1), BossDiscountLogic::SaveResult::Negative);
    ASSERT_EQ(logic.save(7, 500000), BossDiscountLogic::SaveResult::Saved);
    EXPECT_EQ(rawRows("select bd_bossdiscount from sh_BossDiscount where bd_prkey = 7")[0][0], 500000);
    // The item amount, 5,000, is 500,000 divided by 100, the same factor ToLineScale applies.
    EXPECT_EQ(rawRows("select bdi_amount from sh_BossDiscountItems where bdi_prkey = 7 and bdi_kind = 12")[0][0], 5000);
    EXPECT_EQ(rawRows("select bossdiscount from sh_vwProformas0 where pr_Key = 7")[0][0], 500000);
    ASSERT_EQ(logic.save(7, 0), BossDiscountLogic::SaveResult::Saved);  // 0 removes the entry
    // Saving 0 removes the item rows of the proforma instead of storing a zero amount.
    EXPECT_EQ(rawRows("select count(*) from sh_BossDiscountItems where bdi_prkey = 7")[0][0], 0);

    // No such proforma: the procedure fails and the stored amount stays as it was.
    logic.open(q, 98765, 0);
    EXPECT_EQ(logic.save(98765, 300000), BossDiscountLogic::SaveResult::Failed);
    // The row read here was made by the open() above with 0; the failed save leaves it at 0.
    EXPECT_EQ(rawRows("select bd_bossdiscount from sh_BossDiscount where bd_prkey = 98765")[0][0], 0);
}

}  // namespace
