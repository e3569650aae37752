#include "proformas/ProformaListLogic.h"

#include "core/Text.h"

#include <QRegularExpression>

#include <cmath>

namespace {

const QString kView = QStringLiteral("sh_sale.dbo.sh_vwProformas0");
const QString kRemaining = QStringLiteral("isNull(net_Price,0)-isNull(cust_pay,0)");
const QString kNoRows = QStringLiteral("and 1=0");

QString Number(double v) {
    return QString::number(v, 'g', 15);
}

// "(2,3)" made of whole numbers only.
bool IsNumberSet(const QString& text) {
    return text.size() > 2 && text.startsWith(u'(') && text.endsWith(u')') && IsNumberList(text.mid(1, text.size() - 2));
}

std::optional<QString> TextOf(const Dataset& ds, const char* field) {
    if (!ds.hasField(QLatin1String(field)))
        return std::nullopt;
    const Field f = ds.field(QLatin1String(field));
    return f.isNull() ? std::nullopt : std::optional<QString>(f.asString());
}

std::optional<double> NumberOf(const Dataset& ds, const char* field) {
    if (!ds.hasField(QLatin1String(field)))
        return std::nullopt;
    const Field f = ds.field(QLatin1String(field));
    return f.isNull() ? std::nullopt : std::optional<double>(f.asFloat());
}

bool Is(const std::optional<QString>& v, const char* code) {
    return v && *v == QLatin1String(code);
}

bool Equals(const std::optional<double>& v, double x) {
    return v && *v == x;
}

}  // namespace

const std::array<ProformaCommandInfo, kProformaCommandCount>& ProformaCommands() {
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
    if (!list.isOpen() || list.recNo() < 0)
        return row;
    row.flags = TextOf(list, "flags");
    row.printed = NumberOf(list, "Printed");
    row.custPay = NumberOf(list, "cust_pay");
    row.remFee = NumberOf(list, "rem_fee");
    row.customerCode = TextOf(list, "ic_code");
    if (const auto key = NumberOf(list, "pr_Key"))
        row.key = qint64(*key);
    return row;
}

QStringList ProformaListLogic::stateCaptions() {
    return {QStringLiteral("ثبت های راوک"), QStringLiteral("فاقد درخواست"), QStringLiteral("دارای درخواست"),
            QStringLiteral("تسویه شده"), QStringLiteral("کنسل شده"), QStringLiteral("همه موارد")};
}

QStringList ProformaListLogic::payTypeCaptions() {
    return {QStringLiteral("همه موارد"), QStringLiteral("نقدی"), QStringLiteral("چکی (غیر نقدی)")};
}

ProformaFilters ProformaListLogic::defaults(const ProformaFilters& current) const {
    ProformaFilters f;
    f.rowLimit = current.rowLimit;
    f.showCancelled = current.showCancelled;
    f.fromDate = m_session.user().userBeginDate;
    f.toDate = m_session.constants().serverToday;
    return f;
}

QStringList ProformaListLogic::buildSql(const ProformaFilters& f, const QString& orderStr) const {
    const QString columns =
        (f.rowLimit > 0 ? QStringLiteral(" TOP(") + QString::number(f.rowLimit) + QStringLiteral(") ") : QStringLiteral(" ")) +
        kView + QStringLiteral(".*,") +
        QStringLiteral("isnull((select count(*) from sh_Sale.dbo.sh_PrintProformas where pp_prKey=pr_Key),0) Printed, ") +
        QStringLiteral("isnull((select sum(case when payflags=0 then payamount else (-1)*payamount end) from "
                       "sh_sale.dbo.sh_CustomerPay where prkey=pr_key and payflags in (0,1)),0) as sh_payamount, ") +
        QStringLiteral("(select count(*) from _ProformaTranses where prtr_ProformaKey = pr_key) counts,") + kRemaining +
        QStringLiteral(" rem_fee ");
    QStringList sql;
    sql << QStringLiteral("select ") + columns + QStringLiteral("from ") + kView;
    sql << QStringLiteral("where pr_Key>0");
    sql << QStringLiteral("and sdate between ") + SqlText(f.fromDate) + QStringLiteral(" and ") + SqlText(f.toDate);

    if (f.state > 4) {
        if (!f.showCancelled)
            sql << QStringLiteral("and flags <> 4");
    } else {
        sql << QStringLiteral("and flags = ") + QString::number(std::max(0, f.state));
    }
    if (f.payType > 0)
        sql << QStringLiteral("and pm_code = ") + QString::number(f.payType);

    if (f.shops.isEmpty()) {
        const QString depts = m_session.rights().userDeptList;
        sql << (IsNumberSet(depts) ? QStringLiteral("and dpt_num in ") + depts : kNoRows);
    } else {
        QStringList numbers;
        bool ok = true;
        for (const QVariant& v : f.shops) {
            bool isInt = false;
            const qint64 n = v.toLongLong(&isInt);
            ok = ok && isInt;
            numbers << QString::number(n);
        }
        sql << (ok ? QStringLiteral("and dpt_num in (") + numbers.join(u',') + u')' : kNoRows);
    }

    // Blanks between the numbers are harmless; anything else but digits and commas empties the list.
    QString numbers = f.numbers;
    numbers.remove(QRegularExpression(QStringLiteral("\\s")));
    if (!numbers.isEmpty())
        sql << (IsNumberList(numbers) ? QStringLiteral("and pr_Num in (") + numbers + u')' : kNoRows);
    if (!f.code.isEmpty())
        sql << QStringLiteral("and ic_code = ") + SqlText(f.code);
    if (!f.title.isEmpty()) {
        const QString like = BuildLikeCondition(QStringLiteral("ic_Name"), f.title, QStringLiteral("And"));
        if (!like.isEmpty())
            sql << like;
    }
    if (f.remaining) {
        const double b = f.remFrom, e = f.remTo;
        if (b != 0 && e != 0)
            sql << QStringLiteral("and ") + kRemaining + QStringLiteral(" between ") + Number(b) + QStringLiteral(" and ") + Number(e);
        else if (b != 0)
            sql << QStringLiteral("and ") + kRemaining + QStringLiteral(" >= ") + Number(b);
        else if (e != 0)
            sql << QStringLiteral("and ") + kRemaining + QStringLiteral(" <= ") + Number(e);
        else
            sql << QStringLiteral("and ") + kRemaining + QStringLiteral(" = 0");
    }
    sql << orderStr;
    return sql;
}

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

QString ProformaListLogic::shopListSql() const {
    const QString depts = m_session.rights().userDeptList;
    return QStringLiteral("SELECT sh_dept vid,sh_name vtitle FROM sh_sale.dbo.sh_users where sh_flags=1 and sh_dept in ") +
           (IsNumberSet(depts) ? depts : QStringLiteral("(0) and 1=0")) + QStringLiteral(" order by sh_center");
}

bool ProformaListLogic::isVisible(ProformaCommand command) const {
    const Rights& r = m_session.rights();
    switch (command) {
    case ProformaCommand::Final: return r.allow(Right::CustomerFinal);
    case ProformaCommand::UnFinal: return r.allow(Right::CustomerUnfinal);
    case ProformaCommand::Clearing: return r.allow(Right::ClearingAmount);
    case ProformaCommand::BossDiscount: return r.allow(Right::BossDiscount);
    case ProformaCommand::Reject: return r.allow(Right::CustomerReject);
    case ProformaCommand::UnReject: return r.allow(Right::CustomerUnreject);
    case ProformaCommand::CancelPrint: return r.allow(Right::CancelPrint);
    case ProformaCommand::EditPrintForm: return r.allow(Right::Designer);
    default: return true;
    }
}

bool ProformaListLogic::finalSeparatorVisible() const {
    return isVisible(ProformaCommand::Final) || isVisible(ProformaCommand::UnFinal) || isVisible(ProformaCommand::Clearing);
}

bool ProformaListLogic::rejectSeparatorVisible() const {
    return isVisible(ProformaCommand::Reject) || isVisible(ProformaCommand::UnReject);
}

bool ProformaListLogic::isEnabled(ProformaCommand command, const ProformaRow& row) const {
    const double tolerance = m_session.constants().maxRemAmount;
    switch (command) {
    case ProformaCommand::BackToEdit: return Is(row.flags, "2");
    case ProformaCommand::Edit: return Is(row.flags, "1") && Equals(row.printed, 0);
    case ProformaCommand::Delete: return Is(row.flags, "1") && Equals(row.custPay, 0) && Equals(row.printed, 0);
    case ProformaCommand::Final:
        return (Is(row.flags, "0") || Is(row.flags, "2")) && row.remFee && std::fabs(*row.remFee) <= tolerance;
    case ProformaCommand::UnFinal: return Is(row.flags, "3");
    case ProformaCommand::Clearing: return isEnabled(ProformaCommand::Final, row) && row.remFee && *row.remFee != 0;
    case ProformaCommand::Reject: return Is(row.flags, "2");
    case ProformaCommand::UnReject: return Is(row.flags, "4");
    case ProformaCommand::GeneratePreInv: return Is(row.flags, "1");
    case ProformaCommand::Print:
    case ProformaCommand::SendPrint: return row.flags.has_value();
    case ProformaCommand::CancelPrint: return Equals(row.printed, 1);
    default: return true;
    }
}

bool ProformaListLogic::multiSelect(double remFrom, double remTo) const {
    const double tolerance = m_session.constants().maxRemAmount;
    return std::fabs(remFrom) <= tolerance && std::fabs(remTo) <= tolerance && std::fabs(remFrom) + std::fabs(remTo) > 0;
}
