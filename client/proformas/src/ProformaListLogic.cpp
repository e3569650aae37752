/*
 * Turns the list screen's filters into the proforma list query and decides which commands each
 * user may see and which the current row allows. buildSql returns the query as a list of
 * fragments: one select, then a base where clause, then one "and" clause per filter that is set,
 * with the order clause last; refresh runs it on the list dataset. ProformaRow::current copies the
 * fields of the list's current record, and isEnabled judges commands from that snapshot.
 * Visibility depends only on the session's rights, while enablement depends on the row's state
 * flag, print count, payments and remaining amount.
 */
#include "proformas/ProformaListLogic.h"

#include "core/Text.h"
#include "grid/ListFilters.h"
#include "grid/RowValues.h"

#include <QRegularExpression>

#include <cmath>

namespace {

const QString kView = QStringLiteral("sh_sale.dbo.sh_vwProformas0");
// The remaining amount is net price minus what the customer paid, with a missing value counted as
// zero; it is used both as the rem_fee column and in the remaining-amount filter.
const QString kRemaining = QStringLiteral("isNull(net_Price,0)-isNull(cust_pay,0)");
// Appended in place of a number filter that does not parse, so the query returns no rows and does
// not fail.
const QString kNoRows = QStringLiteral("and 1=0");

// The 'g' format with 15 significant digits prints ordinary amounts in plain form, for example
// 1500000 as "1500000" and 2.5 as "2.5", so the SQL text gets a literal the server can read.
QString Number(double v) { return QString::number(v, 'g', 15); }

}  // namespace

const std::array<ProformaCommandInfo, kProformaCommandCount>& ProformaCommands() {
    // Built once, on the first call; each entry pairs a command with an object name, a caption and
    // a shortcut text.
    static const std::array<ProformaCommandInfo, kProformaCommandCount> commands = {{
        {ProformaCommand::Conditions, "N6", "شرایط", "Ctrl+L"},
        {ProformaCommand::Defaults, "N9", "پیش فرض", "Ctrl+Z"},
        {ProformaCommand::FilterByCustomer, "N8", "فیلتر برحسب مشتری", "Ctrl+K"},
        {ProformaCommand::Refresh, "RefreshBtn", "تازه کردن", "Ctrl+R"},
        {ProformaCommand::BackToEdit, "BackToEditBtn", "برگرداندن به قابل ویرایش", ""},
        {ProformaCommand::CustomerNote, "N5", "ویرایش یادداشت مشتری", "Alt+E"},
        {ProformaCommand::New, "NewBtn", "جدید", "Ctrl+N"},
        {ProformaCommand::Edit, "EditBtn", "ویرایش", "Ctrl+E"},
        {ProformaCommand::Delete, "DelBtn", "حذف", "Ctrl+Del"},
        {ProformaCommand::View, "ViewBtn", "جزئیات", "Ctrl+D"},
        {ProformaCommand::Final, "FinalBtn", "تائید و ثبت تسویه کامل مشتری", "Ctrl+A"},
        {ProformaCommand::UnFinal, "UnFinalBtn", "لغو تسویه کامل مشتری", ""},
        {ProformaCommand::Clearing, "ClearingBtn", "روند کردن پیش فاکتور", ""},
        {ProformaCommand::BossDiscount, "BossDiscountBtn", "تخفیف مدیریتی", ""},
        {ProformaCommand::Reject, "RejectBtn", "ثبت کنسلی پیش فاکتور", ""},
        {ProformaCommand::UnReject, "UnRejectBtn", "لغو کنسلی پیش فاکتور", ""},
        {ProformaCommand::GeneratePreInv, "GeneratePreInvBtn", "ایجاد درخواست انبار", "Ctrl+M"},
        {ProformaCommand::Payments, "N4", "ثبت و ویرایش پرداختی های مشتری", "Ctrl+W"},
        {ProformaCommand::CustomerInfo, "EditCustomerInfo", "مشاهده و ویرایش مشخصات مشتری", "Ctrl+Q"},
        {ProformaCommand::Excel, "ExcelBtn", "انتقال به اکسل", ""},
        {ProformaCommand::Print, "PrintBtn", "چاپ پیش فاکتور", "Ctrl+P"},
        {ProformaCommand::CancelPrint, "CancelPrintBtn", "لغو چاپ پیش فاکتور", ""},
        {ProformaCommand::SendPrint, "SendPrintBtn", "چاپ حواله ارسال", "Alt+P"},
        {ProformaCommand::EditPrintForm, "EditPrintFormBtn", "محیط چاپ پیش فاکتور", ""},
        {ProformaCommand::Exit, "ExitBtn", "بستن", "Alt+X"},
    }};
    return commands;
}

ProformaRow ProformaRow::current(const Dataset& list) {
    ProformaRow row;
    // A closed list or one with no current record gives a row whose fields are all empty, so every
    // check on a field's value fails for it.
    if (!list.isOpen() || list.recNo() < 0) return row;
    row.flags = CurrentText(list, QStringLiteral("flags"));
    row.printed = CurrentNumber(list, QStringLiteral("Printed"));
    row.custPay = CurrentNumber(list, QStringLiteral("cust_pay"));
    row.remFee = CurrentNumber(list, QStringLiteral("rem_fee"));
    row.customerCode = CurrentText(list, QStringLiteral("ic_code"));
    // The key is set only when pr_Key has a value; otherwise it stays at its default.
    if (const auto key = CurrentNumber(list, QStringLiteral("pr_Key"))) row.key = qint64(*key);
    return row;
}

QStringList ProformaListLogic::stateCaptions() {
    return {QStringLiteral("ثبت های راوک"), QStringLiteral("فاقد درخواست"), QStringLiteral("دارای درخواست"),
            QStringLiteral("تسویه شده"),    QStringLiteral("کنسل شده"),     QStringLiteral("همه موارد")};
}

QStringList ProformaListLogic::payTypeCaptions() {
    return {QStringLiteral("همه موارد"), QStringLiteral("نقدی"), QStringLiteral("چکی (غیر نقدی)")};
}

// Only the row limit and the show-cancelled choice carry over; every other filter goes back to its
// default, and the dates run from the user's begin date to the server's today.
ProformaFilters ProformaListLogic::defaults(const ProformaFilters& current) const {
    ProformaFilters f;
    f.rowLimit = current.rowLimit;
    f.showCancelled = current.showCancelled;
    f.fromDate = m_session.user().userBeginDate;
    f.toDate = m_session.constants().serverToday;
    return f;
}

QStringList ProformaListLogic::buildSql(const ProformaFilters& f, const QString& orderStr) const {
    // TOP(n) is added only for a positive row limit. The extra columns are the print count, the
    // sum of payments minus paybacks (payflags 0 and 1), the number of lines and rem_fee.
    const QString columns =
        (f.rowLimit > 0 ? QStringLiteral(" TOP(") + QString::number(f.rowLimit) + QStringLiteral(") ")
                        : QStringLiteral(" ")) +
        kView + QStringLiteral(".*,") +
        QStringLiteral(
            "isnull((select count(*) from sh_Sale.dbo.sh_PrintProformas where pp_prKey=pr_Key),0) Printed, ") +
        QStringLiteral(
            "isnull((select sum(case when payflags=0 then payamount else (-1)*payamount end) from "
            "sh_sale.dbo.sh_CustomerPay where prkey=pr_key and payflags in (0,1)),0) as sh_payamount, ") +
        QStringLiteral("(select count(*) from _ProformaTranses where prtr_ProformaKey = pr_key) counts,") + kRemaining +
        QStringLiteral(" rem_fee ");
    QStringList sql;
    sql << QStringLiteral("select ") + columns + QStringLiteral("from ") + kView;
    sql << QStringLiteral("where pr_Key>0");
    sql << DateRangeCondition(QStringLiteral("sdate"), f.fromDate, f.toDate);

    // State indexes follow stateCaptions: 0 to 4 are flag values, and anything above 4 means all
    // states. With "all", cancelled rows (flag 4) are hidden unless showCancelled is set; a
    // negative index is clamped to 0.
    if (f.state > 4) {
        if (!f.showCancelled) sql << QStringLiteral("and flags <> 4");
    } else {
        sql << QStringLiteral("and flags = ") + QString::number(std::max(0, f.state));
    }
    // Pay type 0 means every pay type; 1 and 2 filter on pm_code directly.
    if (f.payType > 0) sql << QStringLiteral("and pm_code = ") + QString::number(f.payType);

    sql << ShopCondition(QStringLiteral("dpt_num"), f.shops, m_session.rights().userDeptList);

    // Blanks between the numbers are harmless; anything else but digits and commas empties the list.
    QString numbers = f.numbers;
    numbers.remove(QRegularExpression(QStringLiteral("\\s")));
    // For example "12, 15" becomes "12,15" and adds "and pr_Num in (12,15)", while "12;15" adds
    // the no-rows clause.
    if (!numbers.isEmpty())
        sql << (IsNumberList(numbers) ? QStringLiteral("and pr_Num in (") + numbers + u')' : kNoRows);
    if (!f.code.isEmpty()) sql << QStringLiteral("and ic_code = ") + SqlText(f.code);
    if (!f.title.isEmpty()) {
        const QString like = BuildLikeCondition(QStringLiteral("ic_Name"), f.title, QStringLiteral("And"));
        // The like builder may return nothing for a title it cannot use, and then no clause is
        // added.
        if (!like.isEmpty()) sql << like;
    }
    // A zero bound means "not set", so zero cannot be a real bound. For example from 0 and to 5000
    // gives "<= 5000", from 1000 and to 0 gives ">= 1000", and both zero ask for a remaining
    // amount of exactly 0.
    if (f.remaining) {
        const double b = f.remFrom, e = f.remTo;
        if (b != 0 && e != 0)
            sql << QStringLiteral("and ") + kRemaining + QStringLiteral(" between ") + Number(b) +
                       QStringLiteral(" and ") + Number(e);
        else if (b != 0)
            sql << QStringLiteral("and ") + kRemaining + QStringLiteral(" >= ") + Number(b);
        else if (e != 0)
            sql << QStringLiteral("and ") + kRemaining + QStringLiteral(" <= ") + Number(e);
        else
            sql << QStringLiteral("and ") + kRemaining + QStringLiteral(" = 0");
    }
    // The order text is appended as given, as the last fragment.
    sql << orderStr;
    return sql;
}

// On failure the list is left closed and false is returned. A second failure while closing is
// swallowed so that the caller still gets false and not an exception.
bool ProformaListLogic::refresh(Dataset& list, const ProformaFilters& filters, const QString& orderStr) const {
    try {
        list.close();
        list.setSql(buildSql(filters, orderStr));
        list.open();
        return true;
    } catch (const std::exception&) {
        try {
            list.close();
        } catch (const std::exception&) {
        }
        return false;
    }
}

QString ProformaListLogic::shopListSql() const { return ShopListSql(m_session.rights().userDeptList); }

// Only these eight commands depend on rights; every other command is always visible.
bool ProformaListLogic::isVisible(ProformaCommand command) const {
    const Rights& r = m_session.rights();
    switch (command) {
    case ProformaCommand::Final:
        return r.allow(Right::CustomerFinal);
    case ProformaCommand::UnFinal:
        return r.allow(Right::CustomerUnfinal);
    case ProformaCommand::Clearing:
        return r.allow(Right::ClearingAmount);
    case ProformaCommand::BossDiscount:
        return r.allow(Right::BossDiscount);
    case ProformaCommand::Reject:
        return r.allow(Right::CustomerReject);
    case ProformaCommand::UnReject:
        return r.allow(Right::CustomerUnreject);
    case ProformaCommand::CancelPrint:
        return r.allow(Right::CancelPrint);
    case ProformaCommand::EditPrintForm:
        return r.allow(Right::Designer);
    default:
        return true;
    }
}

// A separator is shown when at least one command in its group is visible.
bool ProformaListLogic::finalSeparatorVisible() const {
    return isVisible(ProformaCommand::Final) || isVisible(ProformaCommand::UnFinal) ||
           isVisible(ProformaCommand::Clearing);
}

bool ProformaListLogic::rejectSeparatorVisible() const {
    return isVisible(ProformaCommand::Reject) || isVisible(ProformaCommand::UnReject);
}

// Flags are compared as text values. For example, with a tolerance of 1000 and flag "2", a remFee
// of 300 enables both Final and Clearing, a remFee of 0 enables only Final, and a remFee of 1500
// enables neither.
bool ProformaListLogic::isEnabled(ProformaCommand command, const ProformaRow& row) const {
    const double tolerance = m_session.constants().maxRemAmount;
    switch (command) {
    case ProformaCommand::BackToEdit:
        return ValueIs(row.flags, "2");
    case ProformaCommand::Edit:
        return ValueIs(row.flags, "1") && ValueIs(row.printed, 0);
    case ProformaCommand::Delete:
        return ValueIs(row.flags, "1") && ValueIs(row.custPay, 0) && ValueIs(row.printed, 0);
    case ProformaCommand::Final:
        return (ValueIs(row.flags, "0") || ValueIs(row.flags, "2")) && row.remFee &&
               std::fabs(*row.remFee) <= tolerance;
    case ProformaCommand::UnFinal:
        return ValueIs(row.flags, "3");
    case ProformaCommand::Clearing:
        return isEnabled(ProformaCommand::Final, row) && row.remFee && *row.remFee != 0;
    case ProformaCommand::Reject:
        return ValueIs(row.flags, "2");
    case ProformaCommand::UnReject:
        return ValueIs(row.flags, "4");
    case ProformaCommand::GeneratePreInv:
        return ValueIs(row.flags, "1");
    case ProformaCommand::Print:
    case ProformaCommand::SendPrint:
        // Any row that has a state flag may be printed, so only an empty row disables printing.
        return row.flags.has_value();
    case ProformaCommand::CancelPrint:
        return ValueIs(row.printed, 1);
    default:
        return true;
    }
}

// True when both bounds are within the tolerance and not both zero. For example, with a tolerance
// of 1000, bounds of -500 and 500 give true, 0 and 0 give false, and 0 and 2000 give false.
bool ProformaListLogic::multiSelect(double remFrom, double remTo) const {
    const double tolerance = m_session.constants().maxRemAmount;
    return std::fabs(remFrom) <= tolerance && std::fabs(remTo) <= tolerance &&
           std::fabs(remFrom) + std::fabs(remTo) > 0;
}
