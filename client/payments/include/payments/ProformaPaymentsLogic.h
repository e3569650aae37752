#pragma once

#include "appsvc/Session.h"
#include "db/Dataset.h"
#include "payments/PaymentEntryLogic.h"
#include "payments/Vouchers.h"

#include <QString>
#include <QStringList>

#include <functional>

// The current row of a payments dataset as the voucher commands read it (no row: an invalid PaymentRow).
PaymentRow CurrentPayment(const Dataset& dataset);

// What a payment command needs to tell the window.
struct PaymentCommandResult {
    bool ok = false;           // something was written
    QString message;           // shown when not empty
    bool focusAmount = false;  // the transfer's amount edit takes the focus (its panel stays open)
};

// TEnterPayForm without widgets: the payments of one proforma, their vouchers and the surplus transfer.
class ProformaPaymentsLogic {
public:
    enum class Command {
        CancelItems,
        Refund,
        New,
        Edit,
        Delete,
        SelectArtkey,
        GenerateArt,
        ShowArt,
        DelArts,
        EraseArts,
        SendPay,
        Close,
    };

    ProformaPaymentsLogic(Connection& connection, const Session& session);

    static QString caption() { return QStringLiteral("فرم ثبت و ویرایش پرداختی های مشتریان"); }
    static QString dayLimitMessage(int paymentLength);
    static QString overRemainderMessage() { return QStringLiteral("مبلغ وارده بيشتر از مانده پيش فاکتور است."); }
    static QString settledMessage() { return QStringLiteral("اين پيش فاکتور تسويه شده است."); }

    // Set by the opener.
    qint64 csprKey = 0;
    qint64 csCustKey = 0;
    int csPayType = 1;
    qint64 csDept = 0;
    double csAmount = 0;  // the proforma's remainder when the dialog opened; negative = paid more than due
    bool csCanEdit = false;
    QString csDate;  // the proforma's Solar date
    int csMode = 4;
    qint64 csArtDept = 0;
    // Set by the dialog: true after every successful write, so the opener re-reads its rows.
    bool csEdited = false;

    // Whole days from a Solar date to the server's today; by default counted from the session's ServerToday.
    // The window hands over the data module's getPaymentLength.
    std::function<int(const QString&)> paymentLength;

    Dataset& mainQ() { return m_q; }
    const Dataset& mainQ() const { return m_q; }
    const ValueList& sendPayList() const { return m_sendPay; }
    // The titles of the payments' account column (paybpkey), read at opening.
    const ValueList& pickList() const { return m_pickList; }
    QString pickListSql() const;

    // Opening, in one request: the customer's other proformas, the account titles, the payments; csEdited false.
    void open();
    void close() { m_q.close(); }
    // Reads the payments again and returns to the payment that was current.
    void reread();
    PaymentRow current() const { return CurrentPayment(m_q); }

    bool isShown(Command command) const;
    bool isEnabled(Command command) const;

    // "جدید" for a shop user: the day-limit message when the proforma is too old, else empty.
    QString newPaymentRefusal() const;
    // The number a new payment of this proforma starts with (raises DbError when it cannot be read).
    qint64 nextPayNum() const;

    // Deletes the current payment while it has no voucher; a rule's refusal is the message.
    PaymentCommandResult removePayment();
    PaymentCommandResult makeVoucher();
    PaymentCommandResult removeVoucher();
    PaymentCommandResult unlinkVoucher();
    PaymentCommandResult selectVoucher(qint64 artKey);
    // Moves `amount` rials of the current payment to proforma `target`.
    PaymentCommandResult transfer(qint64 target, qint64 amount);

    // Marks a successful write done elsewhere (a payment saved through the entry dialog).
    void edited() { csEdited = true; }

private:
    PaymentCommandResult finish(const VoucherOutcome& outcome);
    Connection& m_conn;
    const Session& m_session;
    Dataset m_q;
    ValueList m_sendPay;
    ValueList m_pickList;
};
