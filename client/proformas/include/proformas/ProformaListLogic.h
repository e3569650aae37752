#pragma once

#include "appsvc/Session.h"
#include "db/Dataset.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <array>
#include <optional>

// The proforma list's filters, as the window's controls hold them.
struct ProformaFilters {
    QString numbers;     // eNum: proforma numbers, comma-separated
    QString title;       // eTitle: words of the customer name
    QString code;        // eCode: exact customer code
    int rowLimit = 100;  // 0 = no limit
    QVariantList shops;  // ticked shop numbers; none = every shop of UserDeptList
    int state = 5;       // cbFlags index: 0..4 a state code, 5 "همه موارد"
    int payType = 0;     // cbPayType index: 0 all, 1 cash, 2 cheque
    QString fromDate, toDate;
    bool remaining = false;  // cbRemAmount
    double remFrom = 0, remTo = 0;
    bool showCancelled = false;  // cbReject
};

// The commands of the list's menu, in menu order.
enum class ProformaCommand {
    Conditions,
    Defaults,
    FilterByCustomer,
    Refresh,
    BackToEdit,
    CustomerNote,
    New,
    Edit,
    Delete,
    View,
    Final,
    UnFinal,
    Clearing,
    BossDiscount,
    Reject,
    UnReject,
    GeneratePreInv,
    Payments,
    CustomerInfo,
    Excel,
    Print,
    CancelPrint,
    SendPrint,
    EditPrintForm,
    Exit,
};
inline constexpr int kProformaCommandCount = 25;

struct ProformaCommandInfo {
    ProformaCommand id;
    const char* name;  // object name of the menu item
    const char* caption;
    const char* shortcut;  // QKeySequence text, empty for none
};
const std::array<ProformaCommandInfo, kProformaCommandCount>& ProformaCommands();

// The values of the current row the command rules read; nullopt = NULL (or no row at all).
struct ProformaRow {
    std::optional<QString> flags;
    std::optional<double> printed;
    std::optional<double> custPay;
    std::optional<double> remFee;
    std::optional<QString> customerCode;
    std::optional<qint64> key;

    // The current row of the list dataset; all nullopt when it is closed or empty.
    static ProformaRow current(const Dataset& list);
};

// What the proforma list decides without a screen: the list query, the shop list, command visibility and
// enabling, and the multi-select rule.
class ProformaListLogic {
public:
    explicit ProformaListLogic(const Session& session) : m_session(session) {}

    static QString defaultOrder() { return QStringLiteral("order by pr_Series desc, pr_Num desc"); }
    static QStringList stateCaptions();    // cbFlags: the five states, then "همه موارد"
    static QStringList payTypeCaptions();  // cbPayType

    // The filters SetDefaultFilters puts back (the row limit and cbReject keep their values).
    ProformaFilters defaults(const ProformaFilters& current) const;

    // The list query, line by line. Typed numbers must be digits and commas, texts go in as literals; an
    // entry that cannot be used safely turns the whole list empty ("and 1=0") instead of reaching the SQL.
    QStringList buildSql(const ProformaFilters& filters, const QString& orderStr) const;
    // Builds and opens the list. Failures are swallowed: false, with the dataset closed.
    bool refresh(Dataset& list, const ProformaFilters& filters, const QString& orderStr) const;

    QString shopListSql() const;

    bool isVisible(ProformaCommand command) const;
    bool isEnabled(ProformaCommand command, const ProformaRow& row) const;
    // The separators above FinalBtn (N10) and RejectBtn (RejectDash).
    bool finalSeparatorVisible() const;
    bool rejectSeparatorVisible() const;

    // Multiple-row selection is on when both bounds lie within the settlement tolerance and one is not 0.
    bool multiSelect(double remFrom, double remTo) const;

private:
    const Session& m_session;
};
