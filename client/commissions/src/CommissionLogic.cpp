/*
 * Builds and opens the commission report query, and keeps each shop's commission steps in a
 * dataset on the step table. CommissionReportLogic takes its default filters from the session's
 * constants. It copies a 23-line SQL template and replaces the totals line and the sales-condition
 * line according to the filters. Dates and the tolerance are bound as named parameters before the
 * dataset opens. CommissionItemsLogic sets up the step dataset keyed by shop and percent, and
 * enables commands by the dataset's state. It checks a row against the shop's other steps, turns
 * typed text into numbers, and posts or refuses the row.
 */
#include "commissions/CommissionLogic.h"

#include "appsvc/Session.h"
#include "core/Text.h"
#include "db/DbError.h"
#include "grid/Columns.h"
#include "grid/ListFilters.h"

#include <cmath>

namespace {

// Lines 3 and 8 of the report are replaced before each run.
constexpr int kLineSums = 3;
constexpr int kLineSales = 8;

// A function-local static, so it is built once. buildSql copies it and fills only the two empty
// slots. Slot 3 opens the outer select that totals each shop from sh_users joined with the inner
// union. Slot 8 adds the sales condition to the proforma branch only. D1/D2 bind that branch and
// D3/D4 bind the returns branch, and params gives both pairs the same dates.
const QStringList& ReportTemplate() {
    static const QStringList lines = {
        QStringLiteral(
            "select dpt_num,dpt_name,cast(sale_price as float) sale_price,cast(back_price as float) back_price,cast(net_Price as float) net_Price, "),
        QStringLiteral("  cast(sh_sale.dbo.sh_getCommission(0,dpt_num, net_Price) as float)*100 Commission,"),
        QStringLiteral("  cast(sh_sale.dbo.sh_getCommission(1,dpt_num, net_Price) as float) CommissionAmount from ("),
        QString(),
        QStringLiteral("select  dpt_num,net_Price sale_price, 0 back_price from sh_sale.dbo.sh_vwProformas0"),
        QStringLiteral("where pr_Key>0"),
        QStringLiteral("and sdate between :D1 and :D2"),
        QStringLiteral("and dpt_num in (SELECT sh_dept FROM sh_sale.dbo.sh_users where sh_flags=1)"),
        QString(),
        QStringLiteral("and flags in (0,2,3)"),
        QStringLiteral("union all"),
        QStringLiteral(
            "select art_Dept dpt_num,0 sale_price, sum(isnull(str_price,0)-isnull(str_directdiscount,0))*100 back_price from _SalesTranses,_SalesArts,_arts,sh_sale.dbo.sh_Calendar"),
        QStringLiteral("where sart_ArtKey=str_ArtKey"),
        QStringLiteral("and sart_ArtKey=Art_Key"),
        QStringLiteral("and art_date=mdate"),
        QStringLiteral("and sart_DocKind=1"),
        QStringLiteral("and art_dept > 1"),
        QStringLiteral("and sdate between :D3 and :D4"),
        QStringLiteral("group by art_Dept ) Q"),
        QStringLiteral("where dpt_num=sh_dept"),
        QStringLiteral("group by dpt_num,sh_name) QQ"),
        QStringLiteral("where dpt_num in (SELECT distinct dptkey FROM sh_Sale.dbo.sh_Commission)"),
        QStringLiteral("order by 1"),
    };
    return lines;
}

// The step table's percent and amount fields. Together with dptkey the percent forms the key that
// configure sets. takeTypedNumber matches both names case-insensitively.
const QString kSaleCommission = QStringLiteral("sale_Commission");
const QString kSaleAmount = QStringLiteral("sale_amount");

// A typed or stored number; nullopt when the value is not one.
std::optional<double> NumberOf(const QVariant& value) {
    if (value.isNull() || !value.isValid()) return std::nullopt;
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::LongLong ||
        value.typeId() == QMetaType::Int)
        return value.toDouble();
    QString text = LatinDigits(value.toString()).trimmed();
    text.remove(u',');
    text.replace(QChar(0x066B), u'.');  // Arabic decimal separator
    bool ok = false;
    const double d = text.toDouble(&ok);
    // Text such as "inf" may parse, but a non-finite result is refused like unparseable text.
    // Callers then see nullopt, which checkStep reports as a bad percent or amount.
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d;
}

}  // namespace

// --- report ---------------------------------------------------------------------------------------------------

QStringList CommissionReportLogic::salesCaptions() {
    // Fixed captions that take no session data. There are three sales captions, the same count as
    // the CommissionSales choices buildSql handles.
    return {QStringLiteral("همه فروش ها"), QStringLiteral("تسویه شده ها"), QStringLiteral("برحسب حداقل مانده")};
}

QStringList CommissionReportLogic::returnsCaptions() {
    return {QStringLiteral("بدون برگشت از فروش"), QStringLiteral("با برگشت از فروش")};
}

// The month's first day is the first 8 characters of the server's day plus "01". For example,
// "1405/09/22" gives "1405/09/01". The session's tolerance is rounded to the nearest whole number
// with llround.
CommissionFilters CommissionReportLogic::defaults() const {
    CommissionFilters f;
    const QString today = m_session.constants().serverToday;
    f.fromDate = today.left(8) + QStringLiteral("01");
    f.toDate = today;
    f.sales = CommissionSales::ByMinRemainder;
    f.returns = CommissionReturns::Without;
    f.maxRemAmount = std::llround(m_session.constants().maxRemAmount);
    return f;
}

QStringList CommissionReportLogic::buildSql(const CommissionFilters& filters) {
    QStringList sql = ReportTemplate();
    // With returns, net is sale minus back. Without them, net equals sale, while back_price is
    // still summed and shown.
    sql[kLineSums] =
        filters.returns == CommissionReturns::With
            ? QStringLiteral(
                  "select dpt_num,sh_name dpt_name,sum(sale_price) sale_price,sum(back_price) back_price, sum(sale_price-back_price) net_Price from sh_sale.dbo.sh_users, (")
            : QStringLiteral(
                  "select dpt_num,sh_name dpt_name,sum(sale_price) sale_price,sum(back_price) back_price, sum(sale_price) net_Price from sh_sale.dbo.sh_users, (");
    // The switch has no default. A value outside the three choices leaves slot 8 empty, as the
    // template has it, so it behaves like All.
    switch (filters.sales) {
    case CommissionSales::All:
        sql[kLineSales] = QString();
        break;
    case CommissionSales::Settled:
        sql[kLineSales] = QStringLiteral("and (flags = '3' or isNull(net_Price,0)-isNull(cust_pay,0)<0)");
        break;
    // Keeps a sale whose remainder (net minus paid) lies within plus or minus M, or that is
    // overpaid. With M = 0, only sales paid in full or overpaid remain.
    case CommissionSales::ByMinRemainder:
        // The tolerance is a number parameter: what the edit shows never reaches the statement.
        sql[kLineSales] = QStringLiteral(
            "and (isNull(net_Price,0)-isNull(cust_pay,0) between -:M and :M or isNull(net_Price,0)-isNull(cust_pay,0)<0)");
        break;
    }
    return sql;
}

// M is added only for ByMinRemainder, because only that choice's text contains :M. The four date
// names all get the filter's two dates.
Params CommissionReportLogic::params(const CommissionFilters& filters) {
    Params p{{QStringLiteral("D1"), filters.fromDate},
             {QStringLiteral("D2"), filters.toDate},
             {QStringLiteral("D3"), filters.fromDate},
             {QStringLiteral("D4"), filters.toDate}};
    if (filters.sales == CommissionSales::ByMinRemainder) p.insert(QStringLiteral("M"), filters.maxRemAmount);
    return p;
}

// The dataset is closed before its SQL and parameters are replaced. clearParams drops an M left
// over from an earlier ByMinRemainder run, which the new text might not name.
void CommissionReportLogic::open(Dataset& report, const CommissionFilters& filters) {
    report.close();
    report.setSql(buildSql(filters));
    report.clearParams();
    const Params p = params(filters);
    for (auto it = p.cbegin(); it != p.cend(); ++it) report.setParam(it.key(), it.value());
    report.open();
}

// Four amount columns share the display format and get the total format as their footerFormat. The
// rate column's footer is set to Average.
QList<GridColumn> CommissionReportLogic::columns() {
    const QString amount = QStringLiteral(",0;(,0)");
    const QString total = QStringLiteral(",0.");
    GridColumn sale = AmountColumn(QStringLiteral("sale_price"), QStringLiteral("مبلغ خالص فروش"), amount, 140);
    GridColumn back = AmountColumn(QStringLiteral("back_price"), QStringLiteral("مبلغ برگشت از فروش"), amount, 140);
    GridColumn net = AmountColumn(QStringLiteral("net_Price"), QStringLiteral("مانده خالص فروش"), amount, 140);
    GridColumn rate =
        NumberColumn(QStringLiteral("Commission"), QStringLiteral("درصد پورسانت"), 100, QStringLiteral("0.##"));
    rate.footer = FooterKind::Average;
    GridColumn commission =
        AmountColumn(QStringLiteral("CommissionAmount"), QStringLiteral("مبلغ پورسانت"), amount, 130);
    for (GridColumn* c : {&sale, &back, &net, &commission}) c->footerFormat = total;
    return {
        TextColumn(QStringLiteral("dpt_name"), QStringLiteral("نام فروشگاه"), 170), sale, back, net, rate, commission};
}

// --- steps ----------------------------------------------------------------------------------------------------

QString CommissionItemsLogic::shopsSql() const { return ShopListSql(m_session.rights().userDeptList); }

// The key fields are dptkey and sale_Commission, so a row is written by shop and percent. The demo
// test shows that a second step at an existing percent fails on write, and that an edited percent
// is written by its old key. Rows come sorted by amount.
void CommissionItemsLogic::configure(Dataset& steps) {
    steps.setSql({QStringLiteral("select * FROM sh_Sale.dbo.sh_Commission"), QStringLiteral("where dptkey=:p1"),
                  QStringLiteral("order by sale_amount")});
    steps.setUpdateTable(QStringLiteral("sh_Sale.dbo.sh_Commission"));
    steps.setKeyFields({QStringLiteral("dptkey"), kSaleCommission});
}

// configure must have run first, since this only rebinds p1 and reopens the dataset.
void CommissionItemsLogic::open(Dataset& steps, qint64 shop) {
    steps.close();
    steps.setParam(QStringLiteral("p1"), shop);
    steps.open();
}

// Closed dataset: only Exit is enabled. Browse: New is enabled, and Delete too when there is a
// current record (recNo >= 0). Insert or edit: only Save and Cancel are enabled, besides Exit.
bool CommissionItemsLogic::isEnabled(Command command, const Dataset& steps) {
    const bool open = steps.isOpen();
    const bool browsing = open && steps.state() == Dataset::State::Browse;
    switch (command) {
    case Command::New:
        return browsing;
    case Command::Save:
    case Command::Cancel:
        return open && !browsing;
    case Command::Delete:
        return browsing && steps.recNo() >= 0;
    case Command::Exit:
        return true;
    }
    // Reached only for a command value outside the listed cases.
    return false;
}

// The new row starts at 0 % and amount 0. When the shop already has a step at amount 0, saving it
// unchanged is refused as a duplicate.
void CommissionItemsLogic::newStep(Dataset& steps, qint64 shop) {
    steps.append();
    steps.setValue(QStringLiteral("dptkey"), shop);
    steps.setValue(kSaleCommission, 0);
    steps.setValue(kSaleAmount, 0);
}

// The checks run in a fixed order: percent, then amount, then duplicates. A missing, non-numeric
// or out-of-range percent gets the range message whatever the amount is. Duplicates are found by
// exact double equality, so "500,000,000" against 500000000.0 is refused. Returns nullopt when the
// row passes.
std::optional<QString> CommissionItemsLogic::checkStep(const QVariant& percent, const QVariant& amount,
                                                       const QList<double>& otherAmounts) {
    const std::optional<double> p = NumberOf(percent);
    if (!p || *p < 0 || *p > 100) return QStringLiteral("درصد پورسانت باید بین 0 و 100 باشد.");
    const std::optional<double> a = NumberOf(amount);
    if (!a) return QStringLiteral("مبلغ فروش باید عدد باشد.");
    if (*a < 0) return QStringLiteral("مبلغ فروش نمی تواند منفی باشد.");
    for (double other : otherAmounts)
        if (other == *a) return QStringLiteral("برای این مبلغ فروش قبلا پله ای ثبت شده است.");
    return std::nullopt;
}

// A closed dataset or one in Browse passes. In Edit the current record is skipped, so its stored
// amount is not taken as a duplicate of itself. Stored amounts that are not numbers are left out
// of the comparison.
std::optional<QString> CommissionItemsLogic::checkRow(const Dataset& steps) {
    if (!steps.isOpen() || steps.state() == Dataset::State::Browse) return std::nullopt;
    const int amountIndex = steps.fieldIndex(kSaleAmount);
    QList<double> others;
    for (int r = 0; r < steps.recordCount(); ++r) {
        if (steps.state() == Dataset::State::Edit && r == steps.recNo())
            continue;  // the row being edited is compared with the others, not with its stored self
        if (const std::optional<double> a = NumberOf(steps.valueAt(r, amountIndex))) others.append(*a);
    }
    return checkStep(steps.value(kSaleCommission), steps.value(kSaleAmount), others);
}

// Only the percent and amount fields are touched, and only while they hold a string. Text that
// does not parse stays as typed, for checkRow to refuse. For example, "1,200,000,000" becomes
// 1200000000.0.
void CommissionItemsLogic::takeTypedNumber(Dataset& steps, const QString& field) {
    if (steps.state() == Dataset::State::Browse || !steps.isOpen()) return;
    if (field.compare(kSaleCommission, Qt::CaseInsensitive) != 0 &&
        field.compare(kSaleAmount, Qt::CaseInsensitive) != 0)
        return;
    const QVariant v = steps.value(field);
    if (v.typeId() != QMetaType::QString) return;
    if (const std::optional<double> n = NumberOf(v)) steps.setValue(field, *n);
}

void CommissionItemsLogic::guardRow(Dataset& steps) {
    const std::optional<QString> refused = checkRow(steps);
    // The message is one of the fixed texts above, never typed text.
    steps.setWriteGuard(refused ? QStringLiteral("raiserror(N'") + *refused + QStringLiteral("', 16, 1)") : QString());
}

std::optional<QString> CommissionItemsLogic::save(Dataset& steps) {
    if (!steps.isOpen() || steps.state() == Dataset::State::Browse) return std::nullopt;
    // checkRow runs first, and it refuses whenever either value fails NumberOf. That makes the two
    // dereferences below hold values.
    if (std::optional<QString> refused = checkRow(steps)) return refused;
    try {
        // Typed texts go to the table as numbers.
        steps.setValue(kSaleCommission, *NumberOf(steps.value(kSaleCommission)));
        steps.setValue(kSaleAmount, *NumberOf(steps.value(kSaleAmount)));
        steps.post();
    } catch (const DbError&) {
        // The row stays in edit with what was typed (a second step at the same percent lands here).
        return saveErrorText();
    }
    return std::nullopt;
}

// Returns nothing, and a DbError is caught here. Callers learn the outcome only by reading the
// dataset again, as the demo test does by reopening it.
void CommissionItemsLogic::deleteStep(Dataset& steps) {
    try {
        steps.deleteRecord();
    } catch (const DbError&) {
        // not reported
    }
}
