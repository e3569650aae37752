#pragma once

#include "db/Dataset.h"

#include <QString>
#include <QVariantMap>

// One configuration of the generic account search (SearchAnyForm::SetInformation) and the key it starts on.
struct AccountSearch {
    QString caption, table, keyField, codeField, desField, orderBy, filter;
    qint64 startKey = 0;
};

// The message of a failed save of both maintenance dialogs.
inline QString AccountSaveMessage() { return QStringLiteral("ایراد در ذخیره اطلاعات، با راهبر سامانه تماس بگیرید."); }

// Ledger-account search, shared by both dialogs.
AccountSearch LedgerAccountSearch(qint64 startKey);

// TInputChequeOwnerForm without widgets: the owner list, its new-row number, the account choices, the post
// with its retry on a number taken meanwhile, and pick mode.
class ChequeOwnersLogic {
public:
    explicit ChequeOwnersLogic(Connection& connection);

    static QString caption() { return QStringLiteral("تعریف صاحبان سهام"); }
    static QString deleteQuestion() { return QStringLiteral("آیا رکورد جاری را حذف می کنید؟"); }
    static QString numberMessage() { return QStringLiteral("شماره صاحب سهام جدید خوانده نشد؛ دوباره تلاش کنید."); }

    bool csGetData = false;
    int csFormVal = 7;
    QString OrderStr;
    // Pick results.
    qint64 coKey = 0, accKey = 0, detKey = 0;
    QString accCode, detCode;

    Dataset& mainQ() { return m_q; }
    void open();
    void close() { m_q.close(); }

    // A new row numbered 1 + the largest number; false (nothing appended) when the number cannot be read.
    bool insert();
    // Post with the titles in Arabic letters. A number another administrator took meanwhile is replaced by
    // the next one and the post tried once more. False: the row stays as typed.
    bool post();
    // Deletes the current row; a failure is silent (false).
    bool remove();

    AccountSearch ledgerSearch() const;
    AccountSearch detailSearch() const;
    // The values a chosen account writes into the current row. The detail account's name is read from the
    // accounting database (DbError when it cannot be); the title takes it only while empty.
    QVariantMap ledgerValues(qint64 key, const QString& code, const QString& name) const;
    QVariantMap detailValues(qint64 key, const QString& code) const;

    // Double click: copies the row into the pick results; true when the dialog closes (pick mode).
    bool pick();

private:
    Connection& m_conn;
    Dataset m_q;
};

// TEnterBranchPosForm without widgets: one shop's bank accounts and POS terminals.
class BranchPosLogic {
public:
    explicit BranchPosLogic(Connection& connection);

    static QString caption() { return QStringLiteral("فرم ثبت و ویرایش حساب های بانکی"); }
    static QString accountsMissingMessage() { return QStringLiteral("حساب تفصیلی و حساب معین را انتخاب کنید."); }

    qint64 csDept = 0;

    Dataset& mainQ() { return m_q; }
    void open();
    void close() { m_q.close(); }

    bool isBrowsing() const { return m_q.isOpen() && m_q.state() == Dataset::State::Browse; }
    bool isEditing() const;

    void append();
    void edit();
    void cancel() { m_q.cancel(); }
    // Writes the row and carries its name and code to every shop's row of that detail account, in one request;
    // on success the list is read again. The empty text on success, else the message (row kept in edit).
    QString save();
    // Deletes the current row; failures are ignored.
    void remove();

    AccountSearch ledgerSearch() const;
    AccountSearch detailSearch() const;
    QVariantMap ledgerValues(qint64 key, const QString& code) const;
    QVariantMap detailValues(qint64 key, const QString& code) const;

private:
    Connection& m_conn;
    Dataset m_q;
};
