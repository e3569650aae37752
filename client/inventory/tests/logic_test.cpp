/*
 * Tests the inventory transfer list logic and the stock balance report logic against the demo data
 * of a live connection. TransferLogicTest opens a store's list the way the window does, then
 * checks the list query, the store list, command visibility and enabling, receipt generation and
 * the automatic detection of pairings. PairingLogicTest reuses the same fixture for tests that add
 * rows and write pairings. BalanceLogicTest builds and opens the report query for a set of filters
 * and reads back (store, code) rows. BalanceErrors checks which open errors turn into the "choose
 * a store or goods" message.
 */
#include "InventorySession.h"
#include "gridtest/WidgetFixture.h"

#include "db/DbError.h"
#include "inventory/BalanceMatLogic.h"
#include "inventory/InventoryListLogic.h"

#include <set>

namespace {

// Demo vouchers: transfers from the central store and the receipts booked in Vanak's store.
constexpr qint64 TR1 = 8, TR2 = 6, RC2 = 7, TR3 = 4, RC3 = 5, TR4 = 9, TR5 = 7001;

class TransferLogicTest : public gridtest::WidgetTest {
protected:
    // Each test starts from the same session contents, so the user and rights edits made inside a
    // test do not carry over.
    void SetUp() override { FillInventorySession(session); }

    // The list of a store, read the way the window reads it.
    void open(qint64 store = kVanakStore) {
        // The dataset is closed before its SQL is replaced, so calling open() again re-reads the
        // list after writes.
        list.close();
        list.setSql(logic.buildSql(store));
        list.open();
    }
    std::set<qint64> keys() {
        std::set<qint64> out;
        // Every list row is expected to carry an artKey: the optional is dereferenced without a
        // check.
        for (int r = 0; r < list.recordCount(); ++r) out.insert(*TransferRow::at(list, r).artKey);
        return out;
    }
    TransferRow row(qint64 key) {
        // A failed locate is recorded with the key but not stopped, so the row returned is then
        // whatever row is current.
        EXPECT_TRUE(list.locate(QStringLiteral("artKey"), key)) << key;
        return TransferRow::current(list);
    }
    // The pairing as stored, read past the list.
    static std::optional<qint64> refNum(qint64 art) {
        const auto r = rawRows("select art_RefNum from _Arts where art_key = " + std::to_string(art));
        if (r.empty() || r[0][0].is_null()) return std::nullopt;
        return r[0][0].get<qint64>();
    }
    // Counts the rows of sh_vwReceive, so a test can show that a refused call inserted nothing.
    static qint64 receipts() { return rawRows("select count(*) from sh_vwReceive")[0][0].get<qint64>(); }

    // Members are built in declaration order: the connection first, then the session, which the
    // logic and the dataset both depend on.
    std::unique_ptr<Connection> conn = connect();
    Session session;
    InventoryListLogic logic{*conn, session};
    Dataset list{conn.get()};
};

TEST_F(TransferLogicTest, ListQueryFillsTheTemplateForOneStoreAndReadsItsVouchers) {
    const QStringList sql = logic.buildSql(kVanakStore);
    ASSERT_EQ(sql.size(), 14);
    EXPECT_EQ(sql[5], QStringLiteral("where  sdate between '1390/01/01' and '1420/12/29' and  icKey = 92"));
    EXPECT_EQ(sql[11], QStringLiteral("where  sdate between '1390/01/01' and '1420/12/29' and  stCenter = 92"));
    for (int line : {2, 3, 8, 9}) EXPECT_TRUE(sql[line].startsWith(u'\t')) << line;
    EXPECT_EQ(sql.last(), QStringLiteral("order by sdate,iartKey"));

    open(kVanakStore);
    EXPECT_EQ(keys(), (std::set<qint64>{TR3, RC3, TR2, RC2, TR1, TR5}));
    QString previous;
    for (int r = 0; r < list.recordCount(); ++r) {
        const QString date = list.valueAt(r, list.fieldIndex(QStringLiteral("sdate"))).toString();
        // Dates are compared as strings, which orders these zero-padded yyyy/mm/dd dates
        // correctly; the empty string starts below all of them.
        EXPECT_LE(previous, date);
        previous = date;
    }
    open(kTajrishStore);
    EXPECT_EQ(keys(), (std::set<qint64>{TR4}));

    // The working period comes from the user's record: a quote in it stays inside the literal.
    session.userForOwner().userBeginDate = QStringLiteral("1390/01/01' or '1'='1");
    EXPECT_TRUE(
        logic.buildSql(kVanakStore)[5].startsWith(QStringLiteral("where  sdate between '1390/01/01'' or ''1''=''1'")));
}

TEST_F(TransferLogicTest, StoreListHoldsTheStoresOfTheUsersShopsOnly) {
    Dataset stores(conn.get());
    const auto read = [&](const QString& shops) {
        session.rightsForOwner().userDeptList = shops;
        stores.setSql({logic.storeListSql()});
        stores.open();
        QList<qint64> out;
        for (int r = 0; r < stores.recordCount(); ++r) out << stores.valueAt(r, 0).toLongLong();
        return out;
    };
    EXPECT_EQ(read(QStringLiteral("(2,3)")), (QList<qint64>{kVanakStore, kTajrishStore}));
    EXPECT_EQ(read(QStringLiteral("(3)")), (QList<qint64>{kTajrishStore}));
    // Anything other than a parenthesised list of numbers gives no stores, and so does an empty
    // list.
    EXPECT_TRUE(read(QStringLiteral("(2) or 1=1")).isEmpty());
    EXPECT_TRUE(read(QString()).isEmpty());
}

TEST_F(TransferLogicTest, CommandsFollowRightsTheRowAndTheAccountingKey) {
    using C = InventoryCommand;
    struct Visible {
        bool rights;
        qint64 ravok;
        bool unlocked;
        bool del, direct, enter, receipt;
    } visible[] = {
        {true, 101, false, true, true, true, true}, {false, 101, false, false, false, false, true},
        {true, 0, false, true, true, true, false},  {true, 0, true, true, true, true, true},  // Ctrl+F7
        {true, -3, false, true, true, true, false},
    };
    for (const Visible& v : visible) {
        session.rightsForOwner().flags.fill(v.rights);
        session.userForOwner().userRavokKey = v.ravok;
        EXPECT_EQ(logic.isVisible(C::DeleteArtKey, v.unlocked), v.del);
        EXPECT_EQ(logic.isVisible(C::EnterDirectArtKey, v.unlocked), v.direct);
        EXPECT_EQ(logic.isVisible(C::EnterArtKey, v.unlocked), v.enter);
        EXPECT_EQ(logic.isVisible(C::GenerateReceive, v.unlocked), v.receipt) << v.ravok << v.unlocked;
        EXPECT_TRUE(logic.isVisible(C::Detect, false));
    }

    struct Enabled {
        std::optional<qint64> key, kind, ref;
        bool del, pair, receipt;
    } enabled[] = {
        {TR1, 13, std::nullopt, false, true, true},
        {TR3, 13, RC3, true, false, false},
        {RC2, 14, std::nullopt, false, true, false},
        {RC3, 14, TR3, true, false, false},
        {std::nullopt, std::nullopt, std::nullopt, false, false, false},  // closed or empty list
    };
    for (const Enabled& e : enabled) {
        TransferRow r;
        r.artKey = e.key;
        r.iakKey = e.kind;
        r.refNum = e.ref;
        EXPECT_EQ(logic.isEnabled(C::DeleteArtKey, r), e.del);
        EXPECT_EQ(logic.isEnabled(C::EnterArtKey, r), e.pair);
        EXPECT_EQ(logic.isEnabled(C::EnterDirectArtKey, r), e.pair);
        EXPECT_EQ(logic.isEnabled(C::GenerateReceive, r), e.receipt) << e.key.value_or(0);
        for (C always : {C::Refresh, C::Items, C::Detect, C::Excel, C::Exit}) EXPECT_TRUE(logic.isEnabled(always, r));
    }

    // An empty text and a single "0" are refused, while "00" and "7" are accepted.
    for (const auto& [text, ok] : {std::pair{"", false}, {"0", false}, {"00", true}, {"7", true}})
        EXPECT_EQ(InventoryListLogic::canSaveKey(QString::fromLatin1(text)), ok) << text;
}

TEST_F(TransferLogicTest, ReceiptsAreMadeOncePerTransferAndDetectionPairsOnlyTheSureMatches) {
    open();
    // TR1 has no receipt: the server makes it, paired both ways.
    EXPECT_EQ(logic.existingReceipt(row(TR1), kVanakStore), 0);
    EXPECT_EQ(logic.generateReceiptSql(row(TR1)),
              QStringLiteral("EXEC\tsh_Sale.dbo.sh_GenerateReceiveArt 8 , 101 , 4 , 21;"));
    ASSERT_TRUE(logic.generateReceipt(row(TR1)));
    open();
    const std::optional<qint64> receipt = row(TR1).refNum;
    ASSERT_TRUE(receipt);
    EXPECT_EQ(row(*receipt).refNum, TR1);
    EXPECT_EQ(logic.existingReceipt(row(TR1), kVanakStore), *receipt);
    // The refusal comes from the server, because TR1 is now paired.
    EXPECT_FALSE(logic.generateReceipt(row(TR1)));  // the server refuses a second one

    // Without a key in the accounting system nothing is sent.
    session.userForOwner().userRavokKey = 0;
    const qint64 before = receipts();
    EXPECT_FALSE(logic.generateReceipt(row(TR5)));
    EXPECT_EQ(receipts(), before);
    session.userForOwner().userRavokKey = 101;

    // RC2 waits unpaired: it is TR2's receipt, and TR5 (same goods) seems to have one too.
    EXPECT_EQ(logic.existingReceipt(row(TR5), kVanakStore), RC2);
    EXPECT_EQ(logic.detectRelatedVouchers(list, kVanakStore), 1);
    EXPECT_EQ(refNum(TR2), RC2);
    EXPECT_EQ(refNum(RC2), TR2);
    EXPECT_EQ(refNum(TR3), RC3);
    EXPECT_EQ(refNum(TR4), std::nullopt);
    EXPECT_EQ(refNum(TR5), std::nullopt);
    EXPECT_EQ(refNum(TR1), receipt);

    // With RC2 paired to TR2, TR5 gets its own receipt.
    open();
    // Once RC2 is paired, it is no longer a candidate for TR5, so a new receipt is generated and
    // paired both ways.
    EXPECT_EQ(logic.existingReceipt(row(TR5), kVanakStore), 0);
    ASSERT_TRUE(logic.generateReceipt(row(TR5)));
    ASSERT_TRUE(refNum(TR5));
    EXPECT_NE(refNum(TR5), RC2);
    EXPECT_EQ(refNum(*refNum(TR5)), TR5);
}

// Writes of its own on a gateway of its own.
class PairingLogicTest : public TransferLogicTest {};

TEST_F(PairingLogicTest, AmbiguousReceiptsAreLeftAndPairingsAreNeverOverwritten) {
    // A second unpaired receipt of TR2's goods in Vanak's store: TR2 (and TR5) now have two candidates.
    sqlite(
        "INSERT INTO _Arts (art_key, art_Num, art_Year, art_date, art_state, art_Kind, art_Dept, art_Desc)"
        " SELECT 7901, 7901, art_Year, art_date, 1, 2, 2, 'رسید دوم' FROM _Arts WHERE art_key = 7;"
        "INSERT INTO _InvArts (iart_ArtKey, iart_Num, iart_KindKey, iart_StockKey, iart_InvCenterKey)"
        " VALUES (7901, 7901, 14, 21, 91);"
        "INSERT INTO _InvTranses (itr_ArtKey, itr_Order, itr_MatKey, itr_Amount) VALUES (7901, 1024, 2, 2);");
    open();
    EXPECT_EQ(logic.detectRelatedVouchers(list, kVanakStore), 0);
    EXPECT_EQ(refNum(TR2), std::nullopt);
    EXPECT_EQ(refNum(TR5), std::nullopt);

    struct Case {
        const char* typed;
        PairOutcome outcome;
    } twoWay[] = {
        {"6", PairOutcome::OwnKey},
        {"999", PairOutcome::NotInList},
        {"4", PairOutcome::TargetPaired},  // TR3 already has RC3
        {"۷", PairOutcome::Paired},        // RC2, typed with a Persian digit
    };
    // Each case reopens the list and makes TR2 current. Every outcome other than Paired must write
    // nothing, and TR3's existing pairing with RC3 must survive. The last case pairs TR2 with RC2,
    // which the lines after the loop check.
    for (const Case& c : twoWay) {
        open();
        row(TR2);
        EXPECT_EQ(logic.pairTwoWay(list, QString::fromUtf8(c.typed)), c.outcome) << c.typed;
        if (c.outcome != PairOutcome::Paired) {
            EXPECT_EQ(refNum(TR2), std::nullopt) << c.typed;
            EXPECT_EQ(refNum(TR3), RC3);
        }
    }
    EXPECT_EQ(refNum(TR2), RC2);
    EXPECT_EQ(refNum(RC2), TR2);
    EXPECT_EQ(InventoryListLogic::messageOf(PairOutcome::TargetPaired),
              QStringLiteral("این شماره توالی قبلا به سند دیگری مرتبط شده است."));

    // Another workstation paired RC2 meanwhile: the unit writes neither side.
    EXPECT_FALSE(logic.pairBoth(TR5, RC2));
    EXPECT_EQ(refNum(TR5), std::nullopt);
    EXPECT_EQ(refNum(RC2), TR2);

    // One way: only the current voucher gets the key, and never one of its own kind.
    open();
    row(TR5);
    // 8 is TR1, a transfer like TR5, so the pairing is refused as SameKind.
    EXPECT_EQ(logic.pairOneWay(list, QStringLiteral("8")), PairOutcome::SameKind);
    row(TR5);
    // A one-way pairing writes only TR5's reference, so 7901 still reads NULL afterwards.
    EXPECT_EQ(logic.pairOneWay(list, QStringLiteral("7901")), PairOutcome::Paired);
    EXPECT_EQ(refNum(TR5), 7901);
    EXPECT_EQ(refNum(7901), std::nullopt);

    // Clearing: one side only.
    open();
    // Clearing TR2 leaves RC2 still pointing to TR2.
    EXPECT_TRUE(logic.clearPairing(row(TR2)));
    EXPECT_EQ(refNum(TR2), std::nullopt);
    EXPECT_EQ(refNum(RC2), TR2);
}

// ---- Stock balance report ------------------------------------------------------------------------------------

class BalanceLogicTest : public gridtest::WidgetTest {
protected:
    void SetUp() override { FillInventorySession(session); }

    // Opens the report and returns its (store, code) rows.
    QList<QPair<qint64, QString>> rows(const BalanceFilters& f) {
        QList<QPair<qint64, QString>> out;
        // If the open fails, the test records the error together with the built SQL and returns no
        // rows, so the remaining cases still run.
        try {
            logic.open(report, f);
        } catch (const DbError& e) {
            ADD_FAILURE() << e.what() << "\n" << logic.buildSql(f).join(u'\n').toStdString();
            return out;
        }
        for (int r = 0; r < report.recordCount(); ++r)
            out.append({report.valueAt(r, report.fieldIndex(QStringLiteral("st_key"))).toLongLong(),
                        report.valueAt(r, report.fieldIndex(QStringLiteral("mat_code"))).toString()});
        return out;
    }
    static BalanceFilters store(qint64 key) {
        BalanceFilters f;
        f.stores = {key};
        return f;
    }

    std::unique_ptr<Connection> conn = connect();
    Session session;
    BalanceMatLogic logic{session};
    Dataset report{conn.get()};
};

TEST_F(BalanceLogicTest, TypedCodeAndNameStayInsideTheirLiterals) {
    struct Case {
        const char* code;
        const char* title;
        QStringList lines;
        QList<QString> codes;  // of store 10
    } cases[] = {
        {"'", "", {"and mat_code like '%''%'"}, {}},
        {"' or 1=1 --", "", {"and mat_code like '%'' or 1=1 --%'"}, {}},
        {"%", "", {"and mat_code like '%%%'"}, {"1101", "1102", "1201", "1301", "1501"}},
        {"02", "", {"and mat_code like '%02%'"}, {"1102"}},  // anywhere in the code
        {"",
         "تشک ' --",
         {"upper(mat_name) like '%تشك%'", "upper(mat_name) like '%''%'", "upper(mat_name) like '%--%'"},
         {}},
        {"", "تشک آرامش", {}, {"1101", "1102"}},
        {"11", "آرامش", {"and mat_code like '%11%'"}, {"1101", "1102"}},
    };
    for (const Case& c : cases) {
        BalanceFilters f = store(10);
        f.code = QString::fromUtf8(c.code);
        f.title = QString::fromUtf8(c.title);
        const QString sql = logic.buildSql(f).join(u'\n');
        for (const QString& piece : c.lines)
            EXPECT_TRUE(sql.contains(piece)) << c.code << c.title << "\n" << sql.toStdString();
        QList<QString> codes;
        for (const auto& r : rows(f)) codes << r.second;
        EXPECT_EQ(codes, c.codes) << c.code << c.title;
    }
}

TEST_F(BalanceLogicTest, StoresFiltersAndCutOffKeysShapeTheQuery) {
    BalanceFilters f;
    f.show = {true, false, true};
    const QStringList sql = logic.buildSql(f);
    ASSERT_EQ(sql.size(), 12);
    EXPECT_EQ(sql[1], QStringLiteral("sh_sale.dbo.sh_getAdvMatBalance(mat_key, st_key, 1, 0, 0) as matbalance11,"));
    EXPECT_EQ(sql[9], QStringLiteral("and sh_sale.dbo.sh_getMatBalance(mat_key, st_key, 0) > 0"));
    EXPECT_EQ(sql[10], QStringLiteral("and sh_sale.dbo.sh_getMatBalance(mat_key, st_key, 1) > 0"));
    EXPECT_EQ(sql[11], QStringLiteral("order by st_name,mat_code"));
    // Both filters hold on every row; the firm balance is the total less the reserved one.
    rows(f);
    ASSERT_GT(report.recordCount(), 0);
    for (int r = 0; r < report.recordCount(); ++r) {
        report.moveTo(r);
        const double firm = report.field(QStringLiteral("matbalance10")).asFloat();
        const double total = report.field(QStringLiteral("matbalance11")).asFloat();
        const double reserved = report.field(QStringLiteral("matbalance12")).asFloat();
        EXPECT_GT(firm, 0);
        EXPECT_GT(total, 0);
        // matbalance10 must equal matbalance11 minus matbalance12 on every row.
        EXPECT_DOUBLE_EQ(firm, total - reserved);
    }
    // Goods a store holds none of are left out (Tajrish's store has two goods only).
    const int filtered = report.recordCount();
    BalanceFilters all;
    // The unfiltered report has more rows than the filtered one, since rows with no stock are
    // dropped only by the filters.
    EXPECT_LT(filtered, int(rows(all).size()));

    // Ticked stores as whole numbers only.
    BalanceFilters two;
    two.stores = {21, 31};
    EXPECT_TRUE(logic.buildSql(two).contains(QStringLiteral("and st_key in (21,31)")));
    std::set<qint64> stores;
    for (const auto& r : rows(two)) stores.insert(r.first);
    EXPECT_EQ(stores, (std::set<qint64>{21, 31}));
    // One non-whole key makes the store condition "and 1=0", so the report opens empty without an
    // error.
    two.stores = {21, 31.5};
    EXPECT_TRUE(logic.buildSql(two).contains(QStringLiteral("and 1=0")));
    EXPECT_TRUE(rows(two).isEmpty());

    // The cut-off keys go in as digits; a marker left in the text fails on the gateway.
    session.constantsForOwner().itrKey = 5;
    session.constantsForOwner().iptrKey = 7;
    EXPECT_EQ(logic.buildSql(all)[3],
              QStringLiteral("sh_sale.dbo.sh_getAdvMatBalance(mat_key, st_key, 2, 5, 7) as matbalance12 "));
    report.close();
    // The raw template still holds its markers, which the server reads as undeclared variables, so
    // opening it must throw a DbError.
    report.setSql(BalanceMatLogic::sqlTemplate());
    try {
        report.open();
        ADD_FAILURE() << "a template with its markers was accepted";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Must declare the scalar variable"))) << e.what();
    }
    // The question is needed with no filters at all; a single ticked store is enough to skip it.
    EXPECT_TRUE(BalanceMatLogic::needsQuestion(all));
    EXPECT_FALSE(BalanceMatLogic::needsQuestion(store(10)));
}

TEST(BalanceErrors, ReportsOverTheLimitsAskForAStoreOrGoods) {
    // The three size and time limits and DbError::Timeout give the message asking for a store or
    // goods. Other errors, including DbError::Network, give an empty text, so the caller handles
    // them another way.
    for (const char* large : {"too_many_rows", "timeout", "result_too_large", DbError::Timeout})
        EXPECT_TRUE(BalanceMatLogic::openErrorText(DbError(QLatin1String(large), QStringLiteral("x")))
                        .contains(QStringLiteral("انبار یا کالای مورد نظر")))
            << large;
    for (const char* other : {"sql", "busy", DbError::Network})
        EXPECT_TRUE(BalanceMatLogic::openErrorText(DbError(QLatin1String(other), QStringLiteral("x"))).isEmpty())
            << other;
}

}  // namespace
