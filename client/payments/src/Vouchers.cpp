/*
 * VoucherStore creates, links, unlinks, deletes and re-dates the accounting vouchers (_arts rows)
 * that customer payments point to through payartkey. Each method first checks the row's voucher
 * state, then sends its statements as one UnitOfWork. RAISERROR guards follow the updates, so a
 * row changed since it was read makes the unit fail. Payments keep Solar date text while _arts
 * keeps Gregorian dates, and the conversions between them happen here. Results come back as a
 * success flag with a message.
 */
#include "payments/Vouchers.h"

#include "core/SolarDate.h"
#include "db/QueryRoutines.h"
#include "db/UnitOfWork.h"

namespace {

const QString kPay = QStringLiteral("sh_sale.dbo.sh_CustomerPay");

// RAISERROR text: program text only.
QString RaiseUnless(const QString& condition, const QString& message) {
    // Severity 16 makes the batch return an error, which reaches the caller as DbError from commit
    // or as false from tryCommit.
    return QStringLiteral("if %1 RAISERROR(N'%2', 16, 1)").arg(condition, message);
}

Params KeyOf(const PaymentRow& row) { return {{QStringLiteral("p"), row.prKey}, {QStringLiteral("n"), row.payNum}}; }

// The window's text, then the gateway's reason on its own line.
QString WithReason(const QString& text, const DbError& e) {
    return e.message().isEmpty() ? text : text + QLatin1Char('\n') + e.message();
}

// Date conversions; an unreadable date gives the empty text.
QString ToSolar(const QString& gregorian) {
    try {
        return GregorianToSolar(gregorian, true);
    } catch (const std::exception&) {
        return {};
    }
}
QString ToGregorian(const QString& solar) {
    try {
        return SolarToGregorian(solar);
    } catch (const std::exception&) {
        return {};
    }
}

VoucherOutcome Done(const QString& message) { return {true, message}; }
VoucherOutcome NotDone(const QString& message) { return {false, message}; }

}  // namespace

QString VoucherStore::procedureFor(int payFlags, int payType, RefundNames names) {
    // For example, payFlags 1, payType 2 and New give sh_GenerateNewRefundChequePayArts, while
    // payFlags 0 gives sh_GenerateCashPayArts or sh_GenerateChequePayArts whatever names is.
    QString r;
    if (payFlags != 0) r = names == RefundNames::New ? QStringLiteral("NewRefund") : QStringLiteral("Refund");
    const QString k = payType == 2 ? QStringLiteral("ChequePayArts") : QStringLiteral("CashPayArts");
    return QStringLiteral("sh_sale.dbo.sh_Generate") + r + k;
}

VoucherOutcome VoucherStore::make(const PaymentRow& row, qint64 userCode, RefundNames names) {
    if (!row.withoutVoucher()) return NotDone(makeFailedMessage());
    UnitOfWork unit(m_conn);
    unit.add(QStringLiteral("EXEC %1 :p, :n, :u;").arg(procedureFor(row.payFlags, row.payType, names)),
             {{QStringLiteral("p"), row.prKey}, {QStringLiteral("n"), row.payNum}, {QStringLiteral("u"), userCode}});
    // Success is judged by reading payartkey back within the same unit, not by anything the
    // procedure returns. A missing row or a key of 0 or less counts as failure.
    unit.add(QStringLiteral("select payartkey from %1 where prkey = :p and paynum = :n").arg(kPay), KeyOf(row));
    try {
        const ExecResult r = unit.commit();
        const ResultSet* rs = r.lastRows();
        const qint64 art = rs && !rs->rows.isEmpty() ? rs->rows.first().value(0).toLongLong() : 0;
        if (art > 0) return Done(madeMessage());
        return NotDone(makeFailedMessage());
    } catch (const DbError& e) {
        return NotDone(WithReason(makeFailedMessage(), e));
    }
}

VoucherOutcome VoucherStore::remove(const PaymentRow& row) {
    if (!row.withVoucher()) return NotDone(saveFailedMessage());
    const Params a{{QStringLiteral("a"), row.artKey}};
    Params keyed = KeyOf(row);
    keyed.insert(QStringLiteral("a"), row.artKey);
    UnitOfWork unit(m_conn);
    // This guard comes first and fails the unit if the payment no longer names this voucher, so a
    // stale row deletes nothing.
    unit.add(RaiseUnless(QStringLiteral("not exists (select 1 from %1 where prkey = :p and paynum = :n and "
                                        "payartkey = :a)")
                             .arg(kPay),
                         saveFailedMessage()),
             keyed);
    // The cheque document hangs on the voucher's debit line; it is read before the lines go.
    unit.add(QStringLiteral("declare @c int"));
    unit.add(QStringLiteral("select @c = tr_CFCDocKey from _transes where tr_deb > 0 and tr_CFCDocKey is not null "
                            "and tr_artkey = :a"),
             a);
    unit.add(QStringLiteral("delete from _arts where art_key = :a"), a);
    // Every payment that names the voucher (a surplus transfer copies the key) loses the link.
    unit.add(QStringLiteral("update %1 set payartkey = 0 where payartkey = :a").arg(kPay), a);
    // With no matching debit line @c stays null, and this delete matches nothing.
    unit.add(QStringLiteral("delete from _CFCDocs where cfcd_key = @c"));
    try {
        unit.commit();
        return Done(QString());
    } catch (const DbError& e) {
        return NotDone(WithReason(saveFailedMessage(), e));
    }
}

VoucherOutcome VoucherStore::unlink(const PaymentRow& row) {
    // Only this payment's link is cleared; the voucher itself stays.
    if (!row.withVoucher()) return NotDone(saveFailedMessage());
    Params p = KeyOf(row);
    p.insert(QStringLiteral("a"), row.artKey);
    UnitOfWork unit(m_conn);
    unit.add(
        QStringLiteral("update %1 set payartkey = 0 where prkey = :p and paynum = :n and payartkey = :a").arg(kPay), p);
    unit.add(RaiseUnless(QStringLiteral("@@ROWCOUNT <> 1"), saveFailedMessage()));
    try {
        unit.commit();
        return Done(QString());
    } catch (const DbError& e) {
        return NotDone(WithReason(saveFailedMessage(), e));
    }
}

VoucherOutcome VoucherStore::select(const PaymentRow& row, qint64 artKey) {
    if (artKey <= 0 || !row.withoutVoucher()) return NotDone(saveFailedMessage());
    const Params a{{QStringLiteral("a"), artKey}};
    try {
        // The key is checked on its own first, so a missing voucher gets the specific not-created
        // message that selectVoucher recognises.
        const qint64 found = GetFieldValueChecked(QStringLiteral("dbo._arts"), QStringLiteral("art_key"), m_conn,
                                                  QStringLiteral("where art_key = :a"), a)
                                 .toLongLong();
        if (found != artKey) return NotDone(notCreatedMessage(artKey));
        const QString gregorian =
            GetFieldValueChecked(QStringLiteral("dbo._arts"), QStringLiteral("convert(varchar(10),art_date,111)"),
                                 m_conn, QStringLiteral("where art_key = :a"), a)
                .toString();
        const QString solar = ToSolar(gregorian);
        if (solar.isEmpty()) return NotDone(saveFailedMessage());
        Params p = KeyOf(row);
        p.insert(QStringLiteral("a"), artKey);
        p.insert(QStringLiteral("d"), solar);
        UnitOfWork unit(m_conn);
        // A voucher made or linked meanwhile is not overwritten.
        unit.add(QStringLiteral("update %1 set payartkey = :a, paydate = :d where prkey = :p and paynum = :n and "
                                "payartkey = 0 and exists (select 1 from _arts where art_key = :a)")
                     .arg(kPay),
                 p);
        unit.add(RaiseUnless(QStringLiteral("@@ROWCOUNT <> 1"), saveFailedMessage()));
        unit.commit();
        return Done(selectedMessage(artKey));
    } catch (const DbError& e) {
        return NotDone(WithReason(saveFailedMessage(), e));
    }
}

VoucherOutcome VoucherStore::editDate(const PaymentRow& row, const QString& solarDate) {
    const QString gregorian = ToGregorian(solarDate);
    if (!row.withVoucher() || gregorian.isEmpty()) return NotDone(dateFailedMessage());
    Params p = KeyOf(row);
    p.insert(QStringLiteral("a"), row.artKey);
    p.insert(QStringLiteral("d"), solarDate);
    // The Gregorian text has its slashes turned into dashes and a midnight time added for
    // art_date. Only this payment's date changes here, and each of the two updates must hit
    // exactly one row.
    const Params art{{QStringLiteral("a"), row.artKey},
                     {QStringLiteral("g"), QString(gregorian).replace(QLatin1Char('/'), QLatin1Char('-')) +
                                               QStringLiteral(" 00:00:00.000")}};
    UnitOfWork unit(m_conn);
    unit.add(QStringLiteral("update %1 set paydate = :d where prkey = :p and paynum = :n and payartkey = :a").arg(kPay),
             p);
    unit.add(RaiseUnless(QStringLiteral("@@ROWCOUNT <> 1"), dateFailedMessage()));
    unit.add(QStringLiteral("update _arts set art_date = :g where art_key = :a"), art);
    unit.add(RaiseUnless(QStringLiteral("@@ROWCOUNT <> 1"), dateFailedMessage()));
    if (!unit.tryCommit()) return NotDone(dateFailedMessage());
    return Done(dateEditedMessage());
}

VoucherOutcome VoucherStore::dateFromAccounting(const PaymentRow& row) {
    if (!row.withVoucher()) return NotDone(syncMissingMessage());
    const Params a{{QStringLiteral("a"), row.artKey}};
    QString gregorian;
    try {
        gregorian =
            GetFieldValueChecked(QStringLiteral("dbo._arts"), QStringLiteral("convert(varchar(10),art_date,111)"),
                                 m_conn, QStringLiteral("where art_key = :a"), a)
                .toString();
    } catch (const DbError&) {
        return NotDone(dateFailedMessage());
    }
    // An empty value or "0" means the voucher has no readable date.
    if (gregorian.isEmpty() || gregorian == QLatin1String("0")) return NotDone(syncMissingMessage());
    const QString solar = ToSolar(gregorian);
    if (solar.isEmpty()) return NotDone(dateFailedMessage());
    UnitOfWork unit(m_conn);
    // Every payment naming the voucher is re-dated, so the guard allows one or more rows rather
    // than exactly one.
    unit.add(QStringLiteral("update %1 set paydate = :d where payartkey = :a").arg(kPay),
             {{QStringLiteral("a"), row.artKey}, {QStringLiteral("d"), solar}});
    unit.add(RaiseUnless(QStringLiteral("@@ROWCOUNT < 1"), dateFailedMessage()));
    if (!unit.tryCommit()) return NotDone(dateFailedMessage());
    return Done(syncDoneMessage());
}
