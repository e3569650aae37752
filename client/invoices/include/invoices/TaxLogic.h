#pragma once

#include "db/Connection.h"
#include "db/UnitOfWork.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The tax side of the invoice list without a screen: VAT calculation (one request per invoice), acceptance of
// the accounting side's VAT, and the taxpayer-system tracking numbers. The VAT figures come from the server
// procedure only; nothing here computes or writes an amount.
class TaxLogic {
public:
    explicit TaxLogic(Connection& connection) : m_conn(connection) {}

    // Whether the lines of the invoice were saved to sh_Sales before. Throws DbError when the look-up fails
    // (the caller then writes nothing for that invoice).
    bool snapshotSaved(qint64 artKey);
    // The keys of the invoice's lines in str_Order order (SaleQ). Throws DbError.
    QList<qint64> lineKeys(qint64 artKey);

    // The whole calculation of one invoice as one unit of work, in this order: the guard that the invoice is
    // still a note without VAT (left out under the override), the snapshot of its lines when `snapshot`, the
    // reset of the lines' price rules, one sh_CalculateTax per line with a guard that the voucher still has
    // exactly these lines, the VAT state 1, and the VAT line (account 408) unless the voucher has one already.
    void buildCalculation(UnitOfWork& unit, qint64 artKey, bool override, bool snapshot,
                          const QList<qint64>& lines) const;
    // Reads the lines and sends the unit; false (nothing written) on any failure.
    bool calculate(qint64 artKey, bool override, bool snapshot);
    // Sends the unit for lines read before; false (nothing written) on any failure.
    bool calculate(qint64 artKey, bool override, bool snapshot, const QList<qint64>& lines);

    // What a run needs to know of its invoices before it writes, read in one request: whether their lines
    // were saved before, and their line keys in str_Order order. Throws DbError.
    struct Prepared {
        bool saved = false;
        QList<qint64> lines;
    };
    QHash<qint64, Prepared> prepare(const QList<qint64>& artKeys);

    // One invoice of a VAT run: its key and whether its row allowed the calculation.
    struct Item {
        qint64 artKey = 0;
        bool allowed = false;
    };
    struct RunResult {
        int count = 0;      // invoices in the run
        int committed = 0;  // invoices whose unit was committed
        bool succeeded() const { return count > 0 && committed == count; }
    };
    // The calculation over the marked invoices in marking order: one read request for all of them (a failed
    // read fails every invoice and writes nothing), then one unit per invoice. `askResave` is asked for every
    // invoice whose lines were saved before ("No" keeps the saved lines and still computes); `between` runs
    // after each one.
    RunResult calculateAll(const QList<Item>& items, bool override, const std::function<bool()>& askResave,
                           const std::function<void()>& between = {});
    // The message of a run: the success text only when every invoice was committed.
    static QString runMessage(const RunResult& result);
    static QString successText() { return QStringLiteral("محاسبه و ایجاد مالیات برارش افزود با موفقیت انجام شد."); }
    static QString failureText() { return QStringLiteral("ایراد در محاسبه و ایجاد مالیات برارزش افزوده"); }
    static QString resaveQuestion() {
        return QStringLiteral("قبلا اطلاعات اولیه ذخیره شده است، دوباره ایجاد می کنید؟");
    }

    // Accepts the accounting side's VAT: state 2, only from state 0 on an operational voucher with VAT. The
    // number of invoices changed (0 or 1); -1 on failure.
    int accept(qint64 artKey);
    static QString acceptText() { return QStringLiteral("تائید مالیات برارزش افزوده سیستمی با موفقیت انجام شد."); }

    // Moves the tracking numbers fetched from the taxpayer system into place.
    bool fetchTrackingNumbers();
    static QString fetchText() { return QStringLiteral("بروز آوری با موفقیت انجام شد."); }

    // Records a tracking number by hand for an invoice number and date: replaces the one stored or inserts
    // one, in one request. The text is trimmed; an empty text writes nothing (Empty); more than 50 characters
    // are refused (TooLong).
    enum class TrackingResult { Saved, Empty, TooLong, Failed };
    TrackingResult setTrackingNumber(const QString& invoiceNumber, const QString& invoiceDate, const QString& text);
    static constexpr int kTrackingMaxLength = 50;

private:
    Connection& m_conn;
};
