#pragma once

#include "appsvc/Session.h"
#include "db/Dataset.h"
#include "db/FillTargets.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

// A list of titles with values, filled by FillValComboBox; the dialogs copy it into their drop-downs.
struct ValueList : ValComboTarget {
    QStringList titles;
    QVariantList values;
    void clearItems() override {
        titles.clear();
        values.clear();
    }
    void addItem(const QString& title, const QVariant& value) override {
        titles.append(title);
        values.append(value);
    }
    int itemCount() const override { return int(titles.size()); }
    void setDropDownCount(int) override {}
    void setCurrentIndex(int) override {}
    QVariant first() const { return values.isEmpty() ? QVariant() : values.first(); }
};

// What a payment row holds that the person enters.
struct PaymentInput {
    int payType = 1;    // 1 cash, 2 cheque, 3 card service
    int payFlags = 0;   // 0 payment, 1 refund, 2 goods cancellation
    qint64 amount = 0;  // rials
    QString date;       // Solar "yyyy/mm/dd"
    QString fishNo;     // receipt or cheque number, as typed
    QString desc;
    qint64 bpKey = 0;
    qint64 chOwner = 1;
};

struct PaymentSaveResult {
    enum Outcome {
        Saved,    // written (or found written by an earlier attempt of the same save)
        Refused,  // a rule refused it before or inside the write; `message` says why, nothing was written
        Failed,   // the gateway failed; errorClass/errorMessage hold its answer, nothing was written
    };
    Outcome outcome = Failed;
    QString message;
    QString errorClass;
    QString errorMessage;
    qint64 payNum = 0;           // the number the row was stored under
    bool numberChanged = false;  // another user had taken the entry's number
};

// The writes of the payment record, with their guards inside the writing statement: a refund never exceeds
// what the proforma's payments minus its other refunds leave; a change or removal of a payment never leaves
// the refunds above the payments; goods cancellations never exceed the proforma's net price; a payment with a
// voucher is neither changed nor removed. Each write is one request.
class PaymentStore {
public:
    explicit PaymentStore(Connection& connection) : m_conn(connection) {}

    static QString refundMessage() { return QStringLiteral("مبلغ استرداد بیشتر از مبلغ پرداختی مشتری است."); }
    static QString cancelMessage() { return QStringLiteral("مبلغ کنسلی بیشتر از مبلغ خالص پیش فاکتور است."); }
    static QString voucherMessage() { return QStringLiteral("این پرداخت سند حسابداری دارد و قابل ویرایش نیست."); }
    static QString amountMessage() { return QStringLiteral("مبلغ باید بیشتر از صفر باشد."); }

    // A new row under (prKey, payNum). The number is the entry's identity: when the insert fails, the stored
    // row under that number decides - the same values (an earlier attempt committed, its answer was lost) is
    // success; other values (another user took the number) take the next number and insert again.
    PaymentSaveResult insert(qint64 prKey, qint64 payNum, const PaymentInput& in, qint64 userCode,
                             const QString& today);
    // Changes the row (prKey, payNum) while it has no voucher.
    PaymentSaveResult update(qint64 prKey, qint64 payNum, const PaymentInput& in, qint64 userCode,
                             const QString& today);
    // Removes the row while it has no voucher and its removal leaves the refunds covered.
    PaymentSaveResult remove(qint64 prKey, qint64 payNum);

private:
    bool storedAs(qint64 prKey, qint64 payNum, const PaymentInput& in, qint64 userCode, bool& exists);
    Connection& m_conn;
};

// The payment entry dialogs without widgets: TEnterCustomerPayForm (a known proforma and number) and
// TEnterAdvCustomerPayForm (the proforma picked first). The record being entered is the buffer of payQ();
// the window's editors write into it and save() stores it.
class PaymentEntryLogic {
public:
    enum class Kind { Entry, Advance };

    PaymentEntryLogic(Kind kind, Connection& connection, const Session& session, std::function<QString()> todayReader);

    static QString caption() { return QStringLiteral("فرم ثبت و ویرایش پرداخت های مشتریان"); }
    static QString futureCashMessage() {
        return QStringLiteral("تاريخ سند واريز نقدي نمي توانند براي روزهاي آتي باشد، لطفا اصلاح فرماييد.");
    }
    static QStringList payTypeTitles() {
        return {QStringLiteral("نقدی"), QStringLiteral("چک"), QStringLiteral("کیپا")};
    }

    // Set by the opener.
    qint64 csprKey = 0;
    qint64 csNum = 0;
    int csPayType = 1;
    int csMode = 2;  // 1 view, 2 new, 4 edit
    qint64 csDept = 0;
    int csRefund = 0;

    Kind kind() const { return m_kind; }
    Dataset& payQ() { return m_payQ; }
    Dataset& proformaQ() { return m_pq; }
    const ValueList& owners() const { return m_owners; }
    const ValueList& accounts() const { return m_accounts; }
    QString today() const { return m_today; }
    // AllowDateEdit (DATEEDITABLE): the date may be changed.
    bool dateEditable() const;

    // Opening, one request: the server's date, the owner list (entry dialog), the proforma (advance dialog,
    // edit and view), the payment and the account list of its type; a new payment of the entry dialog is
    // appended. The day reader given at construction is asked only when the answer holds no date.
    void open();
    void close();

    static QString ownersSql();
    // The account list for a payment type; the value of its first entry (0 when empty).
    QString accountsSql(int payType) const;
    qint64 fillAccounts(int payType);
    // The payment-type rules: refills the accounts and, while the record is edited, sets paybpkey.
    void applyPayType(int payType);
    // Appends the new record with its defaults.
    void appendNew();
    bool isEditing() const;
    // A change from an editor: a browsing record goes into edit first. False when the record is closed.
    bool setField(const QString& field, const QVariant& value);

    // Advance dialog: the proforma by its number in the user's year; false (both queries closed) when the
    // text is no number or no such proforma exists.
    bool pickByNumber(const QString& typed);
    bool openProforma(qint64 prKey);
    void closeProforma();
    bool paymentPanelEnabled() const { return m_payQ.isOpen() && csMode != 1; }

    // The record's values as the person entered them.
    PaymentInput input() const;
    // Entry dialog: the date is later than today on a cash payment.
    bool isFutureCash(const PaymentInput& in) const;
    // Stores the record (new or edited). A record that is not being edited gives Saved without a write.
    PaymentSaveResult save();
    bool isSaving() const { return m_saving; }

private:
    void openPayment();
    Kind m_kind;
    Connection& m_conn;
    const Session& m_session;
    std::function<QString()> m_todayReader;
    QString m_today;
    Dataset m_payQ;
    Dataset m_pq;
    ValueList m_owners;
    ValueList m_accounts;
    bool m_saving = false;
};
