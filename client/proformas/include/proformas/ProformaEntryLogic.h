#pragma once

#include "appsvc/Session.h"
#include "db/Dataset.h"
#include "db/UnitOfWork.h"
#include "proformas/SaleLineLogic.h"

#include <QList>
#include <QString>
#include <QStringList>

// A value and its caption, for the header's drop-down lists.
struct ProformaChoice {
    int value = 0;
    QString title;
};

// The two header values whose change can cost the lines their discounts.
struct ProformaTerms {
    int kind = 1;  // pr_SalesKindKey
    int pay = 1;   // pr_PaymentMethodKey
};

// The question a change of terms asks before the lines lose their discounts.
enum class TermsQuestion { None, PromotionToNormal, CashToCheque };

// What the payments dialog of a proforma is opened with.
struct ProformaPaymentArgs {
    qint64 prKey = 0;
    int mode = 4;
    qint64 dept = 0;     // the user's shop
    qint64 artDept = 0;  // the proforma's shop
    int payType = 1;     // the proforma's payment method
};

// The proforma entry dialog without its widgets: the header (MainQ over _Proformas), its customer (CustQ) and
// its goods lines (DtlQ over sh_vwInvoice).
//
// Writes:
// - a new proforma is one request: its number (largest of the series + 1, or 1) taken under an update lock,
//   the header, its sh_relations row, and the new key and number read back from that same request;
// - a header edit is one request: the proforma edit guard (state "1", never printed), the update of the
//   changed columns, and - when the user agreed to it after a change of terms that still holds - the
//   clearing of the lines' discounts;
// - a line delete is one request with the same guard.
// A failed save keeps the typed values and the header in its editing state.
class ProformaEntryLogic {
public:
    ProformaEntryLogic(Connection& connection, const Session& session, Dataset& mainQ);

    static QString caption() { return QStringLiteral("فرم ثبت و ویرایش پیش فاکتور"); }
    static QString noCustomerMessage() { return QStringLiteral("لطفا مشتري را انتخاب کنيد."); }
    static QString saveFailedMessage() {
        return QStringLiteral("ايراد در ذخيره کردن اطلاعات، با راهبر سامانه تماس بگيريد.");
    }
    static QString questionText(TermsQuestion question);

    // cbDept / cbCenter: the shops and sales centres of the shop users.
    static QString deptListSql();
    static QString centerListSql();
    static QList<ProformaChoice> kindChoices();
    static QList<ProformaChoice> deliveryChoices();
    static QList<ProformaChoice> payChoices();

    // The statement that clears the discounts and the ten rule keys of a proforma's lines (parameter :prKey).
    static QString clearDiscountsSql();

    // A change of the sales kind from promotion to normal (or 4) on a proforma not paid in cash, or of the
    // payment method from cash to cheque on one that is not a promotion, clears the lines' discounts.
    static TermsQuestion KindChangeQuestion(int storedKind, int newKind, int pay);
    static TermsQuestion PayChangeQuestion(int storedPay, int newPay, int kind);
    // Whether saving `saved` over `stored` still is such a change.
    static bool ClearsDiscounts(const ProformaTerms& stored, const ProformaTerms& saved);

    Dataset& mainQ() { return m_main; }
    const Dataset& mainQ() const { return m_main; }
    Dataset& custQ() { return m_cust; }
    Dataset& dtlQ() { return m_dtl; }
    const Dataset& dtlQ() const { return m_dtl; }

    // csID and csMode.
    qint64 id() const { return m_id; }
    int mode() const { return m_mode; }

    // Show: opens the header for `id` (0 = none), its customer and its lines. The customer key is reset first.
    // Throws DbError when the header cannot be read.
    void start(qint64 id, int mode);
    // Defaults of a new header (MainQ in insert).
    void newRecordDefaults();
    // Closes the three datasets; unsaved changes are dropped.
    void finish();

    bool isInserting() const { return m_main.state() == Dataset::State::Insert; }
    bool isEditing() const;
    // "عملیات" (lines and payments): not in view mode, and only for a saved header that is not being edited.
    bool actionsVisible() const;

    // The chosen customer (the code box's tag; 0 = none).
    qint64 customerKey() const { return m_custKey; }
    // Shows customer `key`: its code (empty and tag 0 when it has none) and its name, mobile and address.
    void loadCustomer(qint64 key);
    QString customerCode() const;
    QString customerName() const;
    QString customerMobile() const;
    QString customerAddress() const;
    qint64 customerCalcGroup() const;
    // eDate: the header's date as a Solar text; ServerToday while it has none.
    QString dateText() const;
    // The typed code: true when it names a customer, who becomes the header's (the header enters editing);
    // false when the customer search has to be opened. Throws DbError when the look-up fails.
    bool findCustomerByCode(const QString& code);
    // A customer chosen in the search (or found by code): into the header, which enters editing.
    void chooseCustomer(qint64 key);
    // The code box's clear button: the customer's data go, the chosen key stays.
    void clearCustomerCode();

    // After cbKind / cdPay changed the buffer: the question to ask, if any (never while inserting).
    TermsQuestion kindChanged() const;
    TermsQuestion payChanged() const;
    // Yes: the discounts are cleared with the next save, if the saved terms still call for it. No: every pending
    // header change is cancelled.
    void answerTermsQuestion(bool yes);
    bool clearingPending() const { return m_clearPending; }

    enum class SaveResult { NothingToSave, Saved, NoCustomer, Changed, Failed };
    // "تائید". A new header: numbered, written with its relation row, csID := its key. An edit: guarded. Both
    // re-read the header afterwards; on failure nothing is written and the typed values stay.
    SaveResult save();
    static QString messageFor(SaveResult result);
    // The two write requests as they are sent (for the save and for tests).
    UnitOfWork newProformaUnit() const;
    UnitOfWork editUnit() const;
    // "صرفنظر": pending changes and a pending clearing are dropped. True when no header is left (a new
    // proforma never saved): the dialog then closes.
    bool cancel();

    // A new line's order: the largest order of the proforma's lines + 1024 (1024 for the first). Throws
    // DbError when the look-up fails, so no line is ever given a wrong order.
    int nextLineOrder();
    // The item dialog's contract for a new line or the current line of DtlQ. Throws DbError as nextLineOrder.
    SaleLineArgs lineArgs(bool newLine);
    bool hasCurrentLine() const;

    enum class DeleteResult { Deleted, NoLine, Changed, Failed };
    // Deletes the current line behind the edit guard and re-reads the lines.
    DeleteResult deleteCurrentLine();
    // Re-reads DtlQ (the grid recomputes its footers).
    void refreshLines();

    ProformaPaymentArgs paymentArgs() const;

private:
    ProformaTerms storedTerms() const;
    ProformaTerms bufferTerms() const;
    void openHeader(qint64 id);

    Connection& m_conn;
    const Session& m_session;
    Dataset& m_main;
    Dataset m_cust;
    Dataset m_dtl;
    qint64 m_id = 0;
    int m_mode = 4;
    qint64 m_custKey = 0;
    bool m_clearPending = false;
};
