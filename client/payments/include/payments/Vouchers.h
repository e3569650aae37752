#pragma once

#include "db/Connection.h"

#include <QString>

// The key of one payment row and what the voucher commands read of it.
struct PaymentRow {
    qint64 prKey = 0;
    qint64 payNum = 0;
    int payType = 0;
    int payFlags = 0;
    qint64 artKey = -1;  // payartkey; -1 when NULL (neither with nor without voucher)
    double amount = 0;   // payamount as stored
    QString payDate;

    bool isValid() const { return prKey > 0 && payNum > 0; }
    bool withoutVoucher() const { return isValid() && artKey == 0; }
    bool withVoucher() const { return isValid() && artKey > 0; }
};

// What a voucher command did: `ok` when it wrote; `message` is what the window shows (empty: nothing to say).
struct VoucherOutcome {
    bool ok = false;
    QString message;
};

// The accounting voucher of a payment: making it through the sales database's procedures, removing it from
// accounting, dropping the link, linking a voucher accounting made, and the two date repairs. Each write is one
// request with its guards inside it, so a stale row, a double click or a retry after a lost answer changes
// nothing that another run already did.
class VoucherStore {
public:
    explicit VoucherStore(Connection& connection) : m_conn(connection) {}

    // Which procedure names the refund family uses: the proforma payments dialog calls the "NewRefund…" pair,
    // the payment list the "Refund…" pair (both book the same lines).
    enum class RefundNames { New, Plain };

    static QString madeMessage() { return QStringLiteral("سند حسابداري صادر شد."); }
    static QString makeFailedMessage() {
        return QStringLiteral("ايراد در ايجاد سند حسابداري، با راهبر سامانه تماس بگيريد.");
    }
    static QString refundRefusedMessage() {
        return QStringLiteral("شما مجاز به ایجاد سند حسابداری برای استرداد وجه و کنسلی کالا نیستید.");
    }
    static QString removeQuestion() {
        return QStringLiteral("سند حسابداري در سيستم مالي حذف خواهد شد، ادامه مي دهيد؟");
    }
    static QString saveFailedMessage() {
        return QStringLiteral("ایراد در ذخیره اطلاعات، با راهبر سامانه تماس بگیرید.");
    }
    static QString dateEditedMessage() { return QStringLiteral("ویرایش تاریخ با موفقیت انجام شد."); }
    static QString dateFailedMessage() { return QStringLiteral("ایراد در بروز آوری تاریخ"); }
    static QString syncQuestion() { return QStringLiteral("تاریخ را مطابق حسابداری مالی می کنید؟"); }
    static QString syncMissingMessage() { return QStringLiteral("توالی در حسابداری مالی موجود نیست."); }
    static QString syncDoneMessage() { return QStringLiteral("تاریخ مطابق حسابداری مالی تغییر کرد."); }
    static QString notCreatedMessage(qint64 artKey) {
        return QStringLiteral("شماره سند %1 در مالی ایجاد نشده است.").arg(artKey);
    }
    static QString selectedMessage(qint64 artKey) {
        return QStringLiteral("شماره سند %1 با موفقیت انتخاب شد.").arg(artKey);
    }

    // "EXEC sh_sale.dbo.sh_Generate[New]Refund?{Cheque|Cash}PayArts": refund family for payFlags <> 0,
    // cheque for payType 2.
    static QString procedureFor(int payFlags, int payType, RefundNames names);
    // Shop users may not book refunds and goods cancellations.
    static bool refusedFor(const PaymentRow& row, bool unrestrictedUser) {
        return row.payFlags > 0 && !unrestrictedUser;
    }

    // Runs the procedure and reads payartkey back in the same request. Made only when the request succeeded
    // and the row now names a voucher; a failure leaves nothing (the procedure runs in the request's
    // transaction) and nothing is cleaned up after it: a voucher the row names then is another run's.
    VoucherOutcome make(const PaymentRow& row, qint64 userCode, RefundNames names);
    // Deletes voucher `row.artKey` from accounting with its lines and cheque document, and resets every
    // payment linked to it, in one request; refused when this row no longer names that voucher.
    VoucherOutcome remove(const PaymentRow& row);
    // Drops this row's link to its voucher; the voucher stays in accounting.
    VoucherOutcome unlink(const PaymentRow& row);
    // Links a voucher accounting made to this row (still without voucher), taking the voucher's date.
    VoucherOutcome select(const PaymentRow& row, qint64 artKey);
    // The payment's date and its voucher's date to `solarDate`, both or neither.
    VoucherOutcome editDate(const PaymentRow& row, const QString& solarDate);
    // Every payment of the row's voucher takes the voucher's date.
    VoucherOutcome dateFromAccounting(const PaymentRow& row);

private:
    Connection& m_conn;
};
