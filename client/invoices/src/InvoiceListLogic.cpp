/*
 * Holds the list logic that needs no widgets: the command table, a snapshot of the current row
 * with its VAT predicates, the default filters, the list query, the override key rule, the command
 * enable rules and the condition for the taxpayer rows. The form calls InvoiceRow::current before
 * each command and isEnabled for each action, so both read the dataset as it stands.
 */
#include "invoices/InvoiceListLogic.h"

#include "core/Text.h"
#include "db/Objects.h"
#include "grid/ListFilters.h"
#include "grid/RowValues.h"

#include <QRegularExpression>

namespace {

const QString kView = QStringLiteral("sh_Sale.dbo.sh_vwSaleArts");
// A condition that is never true, so a bad entry yields an empty list rather than every invoice.
const QString kNoRows = QStringLiteral("and 1=0");

// "and <column> in (<numbers>)" for a typed list of numbers; blanks are dropped, anything but digits and
// commas empties the list.
QString TypedNumbers(const QString& column, QString text) {
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    if (text.isEmpty()) return {};
    return IsNumberList(text) ? QStringLiteral("and ") + column + QStringLiteral(" in (") + text + u')' : kNoRows;
}

// Returns the field's number as qint64, or nullopt when the current row has no value.
std::optional<qint64> Key(const Dataset& ds, const char* field) {
    if (const auto v = CurrentNumber(ds, QLatin1String(field))) return qint64(*v);
    return std::nullopt;
}

}  // namespace

// Table order is the order the actions are added in. Names become the actions' object names, and
// separatorAfter adds a separator after that entry.
const std::array<InvoiceCommandInfo, kInvoiceCommandCount>& InvoiceCommands() {
    static const std::array<InvoiceCommandInfo, kInvoiceCommandCount> commands = {{
        {InvoiceCommand::Conditions, "CoditionBtn", "شرایط", "Ctrl+L", false},
        {InvoiceCommand::Defaults, "mDefaultBtn", "پیش فرض", "Ctrl+Z", false},
        {InvoiceCommand::Refresh, "RefreshBtn", "تازه کردن", "Ctrl+R", true},
        {InvoiceCommand::Customer, "CustomerBtn", "مشخصات مشتری", "", false},
        {InvoiceCommand::ViewArticle, "ViewArticleBtn", "مشاهده اقلام فاکتور", "Ctrl+O", true},
        {InvoiceCommand::Taxpayer, "TaxpayerBtn", "تهیه فرمت فایل ارسالی به سامانه مودیان", "", false},
        {InvoiceCommand::Moadian, "MoadianBtn", "بروزآوری شماره رهگیری سامانه مودیان", "", false},
        {InvoiceCommand::EditMoadian, "EditMoadianBtn", "ویرایش شماره رهگیری سامانه مودیان", "", true},
        {InvoiceCommand::CalcTax, "CalcTaxBtn", "محاسبه و ایجاد مالیات برارش افزوده", "Ctrl+A", false},
        {InvoiceCommand::AcceptTax, "AcceptTax", "تائید مالیات برارزش افزوده سیستمی", "", true},
        {InvoiceCommand::Excel, "ExcelBtn", "انتقال به اکسل", "", true},
        {InvoiceCommand::Exit, "ExitBtn", "بستن", "Alt+X", false},
    }};
    return commands;
}

// A closed list or no current record returns a row with every value empty, so every predicate and
// enable rule fails.
InvoiceRow InvoiceRow::current(const Dataset& list) {
    InvoiceRow row;
    if (!list.isOpen() || list.recNo() < 0) return row;
    row.flags = CurrentNumber(list, QStringLiteral("flags"));
    row.artState = CurrentNumber(list, QStringLiteral("art_state"));
    row.taxAmount = CurrentNumber(list, QStringLiteral("tax_amount"));
    row.itemsCount = CurrentNumber(list, QStringLiteral("items_count"));
    row.number = CurrentNumber(list, QStringLiteral("sart_Num"));
    row.icDetKey = CurrentNumber(list, QStringLiteral("ic_detkey"));
    row.key = Key(list, "sart_Key");
    row.artKey = Key(list, "sart_ArtKey");
    row.icKey = Key(list, "ic_key");
    row.addressBookKey = Key(list, "det_AddressBookKey");
    row.numberText = CurrentText(list, QStringLiteral("sart_Num")).value_or(QString());
    row.sdate = CurrentText(list, QStringLiteral("sdate")).value_or(QString());
    return row;
}

// Due when the tax amount, the flags and the state all compare equal to 0 through ValueIs.
bool InvoiceRow::vatDue() const { return ValueIs(taxAmount, 0) && ValueIs(flags, 0) && ValueIs(artState, 0); }

// Acceptable only with a present, positive tax amount, flags 0 and state 1.
bool InvoiceRow::vatAcceptable() const {
    return taxAmount && *taxAmount > 0 && ValueIs(flags, 0) && ValueIs(artState, 1);
}

QStringList InvoiceListLogic::flagCaptions() {
    return {QStringLiteral("انجام نشده"), QStringLiteral("ایجاد شده"), QStringLiteral("سیستمی ایجاد شده")};
}

QStringList InvoiceListLogic::stateCaptions() { return {QStringLiteral("یادداشت"), QStringLiteral("عملیاتی")}; }

// Keeps only the row limit. For userYear 1402 the range runs from "1402/01/01" to the server's
// today, with flag 0 ticked and everything else empty.
InvoiceFilters InvoiceListLogic::defaults(const InvoiceFilters& current) const {
    InvoiceFilters f;
    f.rowLimit = current.rowLimit;
    f.flags = {0};
    f.fromDate = QString::number(m_session.user().userYear) + QStringLiteral("/01/01");
    f.toDate = m_session.constants().serverToday;
    return f;
}

// With rowLimit 200 the select reads "TOP(200)" and the view's columns; with 0 or less there is no
// cap. The date range is always added, flags and states only when something is ticked, and the
// order text always goes last.
QStringList InvoiceListLogic::buildSql(const InvoiceFilters& f, const QString& orderStr) const {
    const QString columns = f.rowLimit > 0 ? QStringLiteral(" TOP(") + QString::number(f.rowLimit) +
                                                 QStringLiteral(") ") + kView + QStringLiteral(".*")
                                           : QStringLiteral(" ") + kView + QStringLiteral(".*");
    QStringList sql;
    sql << QStringLiteral("select ") + columns + QStringLiteral("from sh_sale.dbo.sh_vwSaleArts");
    sql << QStringLiteral("where sart_Key>0");
    sql << QStringLiteral("and sdate between ") + SqlText(f.fromDate) + QStringLiteral(" and ") + SqlText(f.toDate);
    // Ticked values are the boxes' own numbers; ShopCondition lets only whole numbers through.
    if (!f.flags.isEmpty()) sql << ShopCondition(QStringLiteral("flags"), f.flags, QString());
    if (!f.states.isEmpty()) sql << ShopCondition(QStringLiteral("art_state"), f.states, QString());
    // Added even when no shop is ticked; the user's department list goes along with the ticked
    // ones.
    sql << ShopCondition(QStringLiteral("dpt_num"), f.shops, m_session.rights().userDeptList);
    for (const QString& line :
         {TypedNumbers(QStringLiteral("sart_ArtKey"), f.artKeys), TypedNumbers(QStringLiteral("sart_Num"), f.numbers)})
        if (!line.isEmpty()) sql << line;
    if (!f.title.trimmed().isEmpty()) {
        const QString like = BuildLikeCondition(QStringLiteral("ic_Name"), f.title, QStringLiteral("And"));
        if (!like.isEmpty()) sql << like;
    }
    sql << orderStr;
    return sql;
}

// Only unrestricted users or administrators may use the override.
bool InvoiceListLogic::overrideAllowed() const {
    const LoggedOnUser& u = m_session.user();
    return u.unrestrictedUser || u.userType == int(UserKind::Administrator);
}

// Ctrl+Shift+F3 with Alt not held turns the override on for an allowed user; Meta is ignored. Any
// other key turns it off.
bool InvoiceListLogic::overrideAfterKey(bool current, int key, Qt::KeyboardModifiers modifiers) const {
    switch (key) {
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
        return current;  // a modifier pressed alone is not another key
    default:
        break;
    }
    const Qt::KeyboardModifiers relevant = modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    return key == Qt::Key_F3 && relevant == (Qt::ControlModifier | Qt::ShiftModifier) && overrideAllowed();
}

// CalcTax is enabled by the override even when the list is closed; every other listed command
// needs an open list and a suitable current row. Commands not listed are always enabled.
bool InvoiceListLogic::isEnabled(InvoiceCommand command, const InvoiceRow& row, bool listOpen, bool accessAll) const {
    switch (command) {
    case InvoiceCommand::Taxpayer:
        return listOpen && row.number && *row.number > 0;
    case InvoiceCommand::Customer:
        return listOpen && row.icDetKey && *row.icDetKey > 0;
    case InvoiceCommand::CalcTax:
        return (accessAll && overrideAllowed()) || (listOpen && row.vatDue());
    case InvoiceCommand::AcceptTax:
        return listOpen && row.vatAcceptable();
    case InvoiceCommand::ViewArticle:
        return listOpen && row.itemsCount && *row.itemsCount > 0;
    default:
        return true;
    }
}

// Marked keys take precedence over the current key.
QString InvoiceListLogic::taxpayerCondition(const QList<qint64>& markedKeys, std::optional<qint64> currentKey) {
    if (!markedKeys.isEmpty()) {
        QStringList keys;
        for (qint64 k : markedKeys) keys << QString::number(k);
        return QStringLiteral("and s.sart_key in (") + keys.join(u',') + u')';
    }
    if (currentKey) return QStringLiteral("and s.sart_key=") + QString::number(*currentKey);
    return kNoRows;
}
