#include "gridtest/WidgetFixture.h"

#include "invoices/TaxLogic.h"

#include "db/UnitOfWork.h"

#include <gtest/gtest.h>

namespace {

// The VAT commands against a fresh demo gateway per test (every test writes).
class TaxTest : public gridtest::WidgetTest {
protected:
    static void SetUpTestSuite() { gridtest::guiApp(); }
    void SetUp() override {
        gateway = new gwtest::GatewayProcess();
        conn = connect();
        tax = std::make_unique<TaxLogic>(*conn);
    }
    void TearDown() override {
        tax.reset();
        conn.reset();
        delete gateway;
        gateway = nullptr;
    }

    QVariant one(const QString& sql) {
        const ExecResult r = conn->execute(sql);
        const ResultSet* rs = r.lastRows();
        return rs && !rs->rows.isEmpty() ? rs->rows.first().value(0) : QVariant();
    }
    // VAT, state, number of 408 lines, their order, number of snapshot rows.
    QVariantList invoice(qint64 artKey) {
        const QString k = QString::number(artKey);
        return {
            one(QStringLiteral("select tax_amount from sh_vwSaleArts where sart_ArtKey=") + k),
            one(QStringLiteral("select flags from sh_vwSaleArts where sart_ArtKey=") + k),
            one(QStringLiteral("select count(*) from _Transes where tr_AccKey=408 and tr_SalesKind=4 and tr_ArtKey=") +
                k),
            one(QStringLiteral("select max(tr_Order) from _Transes where tr_AccKey=408 and tr_ArtKey=") + k),
            one(QStringLiteral("select count(*) from sh_Sales where sale_artkey=") + k)};
    }

    std::unique_ptr<Connection> conn;
    std::unique_ptr<TaxLogic> tax;
};

TEST_F(TaxTest, CalculationIsOneGuardedUnitPerInvoice) {
    // S1: one line of 130,000,000; the voucher has no _Transes lines, so the VAT line gets order 1024.
    EXPECT_EQ(tax->calculateAll({{11, true}}, false, [] { return true; }).committed, 1);
    const QVariantList done = invoice(11);
    EXPECT_EQ(done[0].toLongLong(), 13000000);
    EXPECT_EQ(done[1].toInt(), 1);
    EXPECT_EQ(done[2].toInt(), 1);
    EXPECT_EQ(done[3].toInt(), 1024);
    EXPECT_EQ(done[4].toInt(), 1);

    // The same row again (a stale list, a second workstation): refused by the guard, nothing written.
    const TaxLogic::RunResult again = tax->calculateAll({{11, true}}, false, [] { return true; });
    EXPECT_EQ(again.committed, 0);
    EXPECT_EQ(TaxLogic::runMessage(again), TaxLogic::failureText());
    EXPECT_EQ(invoice(11), done);

    // Under the override: recomputed twice, still one VAT line.
    EXPECT_EQ(tax->calculateAll({{11, false}, {11, false}}, true, [] { return true; }).committed, 2);
    EXPECT_EQ(invoice(11), done);
}

TEST_F(TaxTest, SeveralInvoicesAndTheResaveQuestion) {
    // 6005: two lines (a multi-line invoice is computed, not skipped); 6004 in the other shop; S2 is not due.
    int asked = 0;
    const TaxLogic::RunResult r = tax->calculateAll({{6005, true}, {6004, true}, {12, false}}, false, [&] {
        ++asked;
        return false;
    });
    EXPECT_EQ(r.count, 3);
    EXPECT_EQ(r.committed, 2);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(TaxLogic::runMessage(r), TaxLogic::failureText() + QStringLiteral(" (1 از 3 فاکتور)"));
    // Line 1: (145,000,000 - 5,000,000) x 10 %; line 2: 450,000.
    EXPECT_EQ(invoice(6005)[0].toLongLong(), 14000000 + 450000);

    // Saved lines: "No" keeps the snapshot and still computes (under the override).
    one(QStringLiteral("update sh_Sales set sale_fee=1 where sale_artkey=6005"));
    EXPECT_EQ(tax->calculateAll({{6005, false}}, true,
                                [&] {
                                    ++asked;
                                    return false;
                                })
                  .committed,
              1);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(one(QStringLiteral("select min(sale_fee) from sh_Sales where sale_artkey=6005")).toInt(), 1);
    EXPECT_EQ(invoice(6005)[2].toInt(), 1);
}

// A unit that fails on its last statement leaves lines, snapshot, state and voucher lines as they were.
TEST_F(TaxTest, FailedUnitWritesNothing) {
    const QVariantList before = invoice(11);
    const QVariant rules = one(QStringLiteral("select sum(str_PriceOrg) from _SalesTranses where str_ArtKey=11"));
    UnitOfWork unit(*conn);
    tax->buildCalculation(unit, 11, false, true, tax->lineKeys(11));
    unit.add(QStringLiteral("raiserror('stop',16,1)"));
    EXPECT_FALSE(unit.tryCommit());
    EXPECT_EQ(invoice(11), before);
    EXPECT_EQ(one(QStringLiteral("select sum(str_PriceOrg) from _SalesTranses where str_ArtKey=11")), rules);

    // A line added since the keys were read: the line guard refuses the unit.
    UnitOfWork stale(*conn);
    tax->buildCalculation(stale, 11, false, true, {});
    EXPECT_FALSE(stale.tryCommit());
    EXPECT_EQ(invoice(11), before);
}

TEST_F(TaxTest, AcceptOnlyFromItsState) {
    EXPECT_EQ(tax->accept(12), 1);  // S2: operational, VAT, not accepted
    EXPECT_EQ(one(QStringLiteral("select flags from sh_vwSaleArts where sart_ArtKey=12")).toInt(), 2);
    EXPECT_EQ(tax->accept(12), 0);  // already accepted
    EXPECT_EQ(tax->accept(11), 0);  // a note without VAT
    EXPECT_EQ(one(QStringLiteral("select flags from sh_vwSaleArts where sart_ArtKey=11")).toInt(), 0);
    // The gateway reports the rows a procedure changed (the client never relies on it).
    EXPECT_GT(conn->execute(QStringLiteral("EXEC sh_sale.dbo.sh_CalculateTax 6001")).rowsAffected, 0);
}

TEST_F(TaxTest, TrackingNumbers) {
    const auto stored = [this](const QString& num) {
        return one(QStringLiteral("select ReferenceNumber from sh_vwSaleArts where sart_Num=") + num).toString();
    };
    const QString d1002 = one(QStringLiteral("select sdate from sh_vwSaleArts where sart_Num=1002")).toString();
    EXPECT_EQ(tax->setTrackingNumber(QStringLiteral("1002"), d1002, QStringLiteral("  T'1  ")),
              TaxLogic::TrackingResult::Saved);
    EXPECT_EQ(stored(QStringLiteral("1002")), QStringLiteral("T'1"));
    EXPECT_EQ(tax->setTrackingNumber(QStringLiteral("1002"), d1002, QStringLiteral("T2")),
              TaxLogic::TrackingResult::Saved);
    EXPECT_EQ(stored(QStringLiteral("1002")), QStringLiteral("T2"));
    EXPECT_EQ(tax->setTrackingNumber(QStringLiteral("1002"), d1002, QStringLiteral("   ")),
              TaxLogic::TrackingResult::Empty);
    EXPECT_EQ(tax->setTrackingNumber(QStringLiteral("1002"), d1002, QString(51, u'9')),
              TaxLogic::TrackingResult::TooLong);
    EXPECT_EQ(stored(QStringLiteral("1002")), QStringLiteral("T2"));
    EXPECT_EQ(one(QStringLiteral("select count(*) from sh_moadian where ShomareFactor='1002'")).toInt(), 1);

    // The waiting number of S4 moves into place.
    EXPECT_TRUE(stored(QStringLiteral("1004")).isEmpty());
    EXPECT_TRUE(tax->fetchTrackingNumbers());
    EXPECT_EQ(stored(QStringLiteral("1004")), QStringLiteral("R9S8T7U6V5W4X3Y2"));
}

}  // namespace
