#pragma once

#include "appsvc/Session.h"
#include "db/Dataset.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <array>
#include <optional>

// The sales invoice list's filters, as the window's controls hold them.
struct InvoiceFilters {
    QString artKeys;      // eArtkey: voucher keys, comma-separated
    QString numbers;      // eNum: invoice numbers, comma-separated
    QString title;        // eTitle: words of the customer name
    int rowLimit = 100;   // 0 = no limit
    QVariantList shops;   // ticked shops; none = every shop of UserDeptList
    QVariantList flags;   // ticked VAT states (0, 1, 2); none = no condition
    QVariantList states;  // ticked operational states (0, 1); none = no condition
    QString fromDate, toDate;
};

// The commands of the list's menu, in menu order.
enum class InvoiceCommand {
    Conditions,
    Defaults,
    Refresh,
    Customer,
    ViewArticle,
    Taxpayer,
    Moadian,
    EditMoadian,
    CalcTax,
    AcceptTax,
    Excel,
    Exit,
};
inline constexpr int kInvoiceCommandCount = 12;

struct InvoiceCommandInfo {
    InvoiceCommand id;
    const char* name;  // object name of the menu item
    const char* caption;
    const char* shortcut;  // QKeySequence text, empty for none
    bool separatorAfter;
};
const std::array<InvoiceCommandInfo, kInvoiceCommandCount>& InvoiceCommands();

// The values of an invoice row that the rules and commands read; nullopt = NULL (or no row at all).
struct InvoiceRow {
    std::optional<double> flags;
    std::optional<double> artState;
    std::optional<double> taxAmount;
    std::optional<double> itemsCount;
    std::optional<double> number;  // sart_Num
    std::optional<double> icDetKey;
    std::optional<qint64> key;     // sart_Key
    std::optional<qint64> artKey;  // sart_ArtKey
    std::optional<qint64> icKey;
    std::optional<qint64> addressBookKey;
    QString numberText;  // sart_Num as text ("" for NULL)
    QString sdate;

    // The current row of the list dataset; all nullopt when it is closed or empty.
    static InvoiceRow current(const Dataset& list);
    // A note without VAT yet: the state in which VAT may be calculated.
    bool vatDue() const;
    // An operational voucher with VAT the accounting side computed, not yet accepted.
    bool vatAcceptable() const;
};

// What the invoice list decides without a screen: the list query, command enabling, the override key and the
// selection of the taxpayer rows.
class InvoiceListLogic {
public:
    explicit InvoiceListLogic(const Session& session) : m_session(session) {}

    static QString defaultOrder() { return QStringLiteral("order by sart_key desc"); }
    static QStringList flagCaptions();  // "انجام نشده", "ایجاد شده", "سیستمی ایجاد شده" (values 0, 1, 2)
    static QStringList stateCaptions();  // "یادداشت", "عملیاتی" (values 0, 1)

    // The filters SetDefaultFilters puts back: empty edits, no shop or state ticked, VAT state "انجام نشده",
    // UserYear/01/01 .. ServerToday. The row limit keeps its value.
    InvoiceFilters defaults(const InvoiceFilters& current) const;

    // The list query, line by line. Keys and numbers must be digits and commas (blanks dropped); texts and
    // dates go in as literals, ticked values as whole numbers. An entry that cannot be used safely turns the
    // list empty ("and 1=0") without reaching the SQL.
    QStringList buildSql(const InvoiceFilters& filters, const QString& orderStr) const;

    // Whether this user may use the Ctrl+Shift+F3 override at all (head office or an administrator).
    bool overrideAllowed() const;
    // The override flag after a key press: Ctrl+Shift+F3 sets it (for a user allowed to), a press of Ctrl,
    // Shift, Alt or Meta alone leaves it, every other key clears it.
    bool overrideAfterKey(bool current, int key, Qt::KeyboardModifiers modifiers) const;

    bool isEnabled(InvoiceCommand command, const InvoiceRow& row, bool listOpen, bool accessAll) const;

    // "[CONDITION]" of the taxpayer template: the marked invoices' keys, else the current one's. Keys are whole
    // numbers read from the data; with neither, a condition that selects nothing.
    static QString taxpayerCondition(const QList<qint64>& markedKeys, std::optional<qint64> currentKey);

private:
    const Session& m_session;
};
