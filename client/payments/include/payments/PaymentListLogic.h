#pragma once

#include "appsvc/Session.h"
#include "db/Dataset.h"
#include "payments/ProformaPaymentsLogic.h"
#include "payments/Vouchers.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

// The filters of the customer payment list as the window's controls hold them.
struct PaymentListFilters {
    int rowLimit = 0;      // 0: no limit
    bool noArts = false;   // only payments without voucher
    QString bDate, eDate;  // Solar "yyyy/mm/dd"
    int payType = 0;       // 0 all, else paytype
    QVariantList shops;    // ticked shop numbers; none = every shop of the user
    QVariantList flags;    // ticked natures; none = all
    QString num;           // proforma number as typed
    QString title;         // customer name as typed
};

// TInputPayCustomerForm without widgets: the list's SQL, its commands' rules and its writes.
class PaymentListLogic {
public:
    enum class Command {
        Filters,
        Refresh,
        CancelItems,
        Refund,
        New,
        Edit,
        Show,
        Delete,
        DateActions,
        DateChange,
        DateSync,
        GenerateArt,
        ShowArt,
        DelArts,
        ShowProforma,
        PrintProforma,
        Excel,
        Exit,
    };

    PaymentListLogic(Connection& connection, const Session& session);

    static QString caption() { return QStringLiteral("لیست واریزی های مشتریان"); }
    static QString waitText() { return QStringLiteral("در حال بارگذاري اطلاعات مشتريان مي باشد."); }
    static QString defaultOrder() { return QStringLiteral("order by prkey desc"); }
    static QStringList payTypeItems() {
        return {QStringLiteral("همه موارد"), QStringLiteral("نقدی"), QStringLiteral("چکی (غیر نقدی)"),
                QStringLiteral("کیپا")};
    }

    // The list's statement, line by line. Typed texts reach it only as literals (names) or as digits (the
    // proforma number); anything else turns the list empty.
    QStringList buildSql(const PaymentListFilters& filters, const QString& orderStr) const;
    // First day of the user's year and the server's today.
    QString defaultBeginDate() const;
    QString defaultEndDate() const { return m_session.constants().serverToday; }

    bool isShown(Command command) const;
    bool isEnabled(Command command, const Dataset& list) const;

    // The writes on the current row of `list`; the window re-reads afterwards.
    PaymentCommandResult removePayment(const PaymentRow& row);
    PaymentCommandResult makeVoucher(const PaymentRow& row);
    PaymentCommandResult removeVoucher(const PaymentRow& row);
    VoucherOutcome editDate(const PaymentRow& row, const QString& solarDate);
    VoucherOutcome dateFromAccounting(const PaymentRow& row);

private:
    Connection& m_conn;
    const Session& m_session;
};
