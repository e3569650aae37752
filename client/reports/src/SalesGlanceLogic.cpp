/*
 * Provides the Solar calendar helpers and the query behind the dashboard. GlancePeriodOf turns a
 * chosen month and the server's day into the day ranges to compare, and params turns those ranges
 * into dated parameters. buildSql writes a grouped inner select that sums net_Price per shop over
 * each range and per day; an outer select adds the percentage change. open puts the SQL and the
 * parameters into a Dataset. buildSql and params must come from the same GlancePeriod, because
 * both the day columns and the :Xnn parameters run from 1 to period.days.
 */
#include "reports/SalesGlanceLogic.h"

#include "appsvc/Session.h"
#include "core/SolarDate.h"
#include "db/Dataset.h"
#include "grid/Columns.h"
#include "grid/ListFilters.h"

#include <algorithm>

// A month outside 1..12 gives 0, so the day loops in params, buildSql and the form run no times.
int SolarMonthLength(SolarMonth month) {
    if (month.month >= 1 && month.month <= 6) return 31;
    if (month.month >= 7 && month.month <= 11) return 30;
    if (month.month == 12) return IsSolarLeapYear(month.year) ? 30 : 29;
    return 0;
}

SolarMonth PreviousMonth(SolarMonth month) {
    // Any month of 1 or less wraps to Esfand of the year before: {1403, 1} -> {1402, 12}.
    return month.month <= 1 ? SolarMonth{month.year - 1, 12} : SolarMonth{month.year, month.month - 1};
}

// Only the length, the year in characters 0-3 and the month in characters 5-6 are checked;
// separators are not. "1403/07/15" and "1403-07-15" both give {1403, 7}.
SolarMonth MonthOfDate(const QString& date) {
    if (date.size() != 10) return {};
    bool y = false, m = false;
    const int year = date.left(4).toInt(&y);
    const int month = date.mid(5, 2).toInt(&m);
    if (!y || !m || month < 1 || month > 12) return {};
    return {year, month};
}

// Zero-padded: ({1403, 7}, 5) -> "1403/07/05". Day 0 gives "1403/07/00", which params uses for a
// month still to come.
QString SolarDay(SolarMonth month, int day) {
    return QStringLiteral("%1/%2/%3")
        .arg(month.year, 4, 10, QLatin1Char('0'))
        .arg(month.month, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'));
}

QString SolarMonthName(int month) {
    static const QStringList names = {QStringLiteral("فروردین"), QStringLiteral("اردیبهشت"), QStringLiteral("خرداد"),
                                      QStringLiteral("تیر"),     QStringLiteral("مرداد"),    QStringLiteral("شهریور"),
                                      QStringLiteral("مهر"),     QStringLiteral("آبان"),     QStringLiteral("آذر"),
                                      QStringLiteral("دی"),      QStringLiteral("بهمن"),     QStringLiteral("اسفند")};
    // Outside 1..12, value() returns a default-constructed QString instead of failing.
    return names.value(month - 1);
}

// Example: month {1403, 7} with today "1403/07/15" gives days 30, cutDay 15, previous {1403, 6}
// with previousDays 31, and previousCut 15. The clamp keeps a day text of 0, or one that is not a
// number, at 1. Comparison is by year, then month. If today is not a date, current is {0, 0},
// every real month compares greater, and cutDay becomes 0.
GlancePeriod GlancePeriodOf(SolarMonth month, const QString& today) {
    GlancePeriod p;
    p.month = month;
    p.previous = PreviousMonth(month);
    p.days = SolarMonthLength(month);
    p.previousDays = SolarMonthLength(p.previous);
    const SolarMonth current = MonthOfDate(today);
    if (month == current)
        p.cutDay = std::clamp(today.mid(8, 2).toInt(), 1, p.days);
    else if (month < current)
        p.cutDay = p.days;
    else
        p.cutDay = 0;
    // On Farvardin 31, a 29-day previous Esfand is cut at 29.
    p.previousCut = std::min(p.cutDay, p.previousDays);
    return p;
}

SolarMonth SalesGlanceLogic::defaultMonth() const { return MonthOfDate(m_session.constants().serverToday); }

GlancePeriod SalesGlanceLogic::period(SolarMonth month) const {
    return GlancePeriodOf(month, m_session.constants().serverToday);
}

// Two-digit names (d01..d31, n01..n31), matching the :Xnn parameters.
QString SalesGlanceLogic::dayAmountField(int day) { return QStringLiteral("d%1").arg(day, 2, 10, QLatin1Char('0')); }
QString SalesGlanceLogic::dayCountField(int day) { return QStringLiteral("n%1").arg(day, 2, 10, QLatin1Char('0')); }

QStringList SalesGlanceLogic::buildSql(const GlancePeriod& period, const QVariantList& tickedShops) const {
    QStringList sql;
    // change_pct gets noChangeValue() when prev_same is 0; otherwise this 150 against prev 120
    // gives round(30*100.0/120, 1) = 25.0.
    sql << QStringLiteral("select dpt_num,dpt_name,this_month,prev_same,")
        << QStringLiteral(
               "  case when prev_same=0 then %1 else round((this_month-prev_same)*100.0/prev_same,1) end change_pct,")
               .arg(noChangeValue())
        << QStringLiteral("  prev_whole,cnt,");
    QStringList days;
    for (int d = 1; d <= period.days; ++d) days << dayAmountField(d) + QLatin1Char(',') + dayCountField(d);
    sql << QStringLiteral("  ") + days.join(QLatin1Char(',')) + QStringLiteral(" from (");
    sql << QStringLiteral("select dpt_num,dpt_Name dpt_name,")
        << QStringLiteral(
               "  cast(sum(case when sdate between :C1 and :CC then net_Price else 0 end) as float) this_month,")
        << QStringLiteral(
               "  cast(sum(case when sdate between :P1 and :PC then net_Price else 0 end) as float) prev_same,")
        << QStringLiteral(
               "  cast(sum(case when sdate between :P1 and :PE then net_Price else 0 end) as float) prev_whole,")
        << QStringLiteral("  sum(case when sdate between :C1 and :CC then 1 else 0 end) cnt,");
    QStringList sums;
    // Each day also requires sdate<=:CC, so days after the cut day sum to 0. With cutDay 15, d16
    // onward are 0, and a month still to come is 0 throughout.
    for (int d = 1; d <= period.days; ++d) {
        const QString day = QStringLiteral(":X%1").arg(d, 2, 10, QLatin1Char('0'));
        sums << QStringLiteral("  cast(sum(case when sdate=%1 and sdate<=:CC then net_Price else 0 end) as float) %2")
                    .arg(day, dayAmountField(d))
             << QStringLiteral("  sum(case when sdate=%1 and sdate<=:CC then 1 else 0 end) %2")
                    .arg(day, dayCountField(d));
    }
    sql << sums.join(QStringLiteral(",\n"));
    // The outer range :P1..:CE covers both months at once. Shops must also appear in sh_users with
    // sh_flags=1 and pass ShopCondition. A shop with no proforma of states 0, 2 or 3 in the range
    // gets no row.
    sql << QStringLiteral("from sh_sale.dbo.sh_vwProformas0") << QStringLiteral("where pr_Key>0")
        << QStringLiteral("and sdate between :P1 and :CE")
        << QStringLiteral("and dpt_num in (SELECT sh_dept FROM sh_sale.dbo.sh_users where sh_flags=1)")
        << ShopCondition(QStringLiteral("dpt_num"), tickedShops, m_session.rights().userDeptList)
        << QStringLiteral("and flags in (0,2,3)") << QStringLiteral("group by dpt_num,dpt_Name) Q")
        << QStringLiteral("order by dpt_num");
    return sql;
}

// Keys carry no colon. For {1403, 7} cut at 15: C1 1403/07/01, CC 1403/07/15, CE 1403/07/30, P1
// 1403/06/01, PC 1403/06/15, PE 1403/06/31.
Params SalesGlanceLogic::params(const GlancePeriod& period) {
    Params p;
    p.insert(QStringLiteral("C1"), SolarDay(period.month, 1));
    p.insert(QStringLiteral("CE"), SolarDay(period.month, period.days));
    // Nothing is "so far" in a month still to come: a day 0 lies before every day of it.
    p.insert(QStringLiteral("CC"), SolarDay(period.month, period.cutDay));
    p.insert(QStringLiteral("P1"), SolarDay(period.previous, 1));
    p.insert(QStringLiteral("PC"), SolarDay(period.previous, period.previousCut));
    p.insert(QStringLiteral("PE"), SolarDay(period.previous, period.previousDays));
    for (int d = 1; d <= period.days; ++d)
        p.insert(QStringLiteral("X%1").arg(d, 2, 10, QLatin1Char('0')), SolarDay(period.month, d));
    return p;
}

void SalesGlanceLogic::open(Dataset& rows, const GlancePeriod& period, const QVariantList& tickedShops) const {
    // Parameters are cleared before the new ones are set. Otherwise one left from an earlier
    // month, such as X31 after a 31-day month, would remain when a 30-day month is read.
    rows.close();
    rows.setSql(buildSql(period, tickedShops));
    rows.clearParams();
    const Params p = params(period);
    for (auto it = p.cbegin(); it != p.cend(); ++it) rows.setParam(it.key(), it.value());
    rows.open();
}

QList<GridColumn> SalesGlanceLogic::columns() {
    // PickColumn shows noChangeValue() as "—" rather than -101.
    GridColumn change = PickColumn(QStringLiteral("change_pct"), QStringLiteral("تغییر (درصد)"), 90,
                                   {QStringLiteral("—")}, {noChangeValue()});
    // A fall in parentheses, as the program shows negative figures (a minus sign would sit at the wrong end of
    // a right-to-left cell).
    change.format = QStringLiteral("0.#;(0.#)");
    QList<GridColumn> c = {
        HiddenColumn(QStringLiteral("dpt_num")),
        TextColumn(QStringLiteral("dpt_name"), QStringLiteral("فروشگاه"), 150),
        AmountColumn(QStringLiteral("this_month"), QStringLiteral("این ماه|تا امروز"), QStringLiteral(",0."), 140),
        AmountColumn(QStringLiteral("prev_same"), QStringLiteral("ماه قبل|همان روزها"), QStringLiteral(",0."), 140),
        change,
        AmountColumn(QStringLiteral("prev_whole"), QStringLiteral("ماه قبل|کل ماه"), QStringLiteral(",0."), 140),
        NumberColumn(QStringLiteral("cnt"), QStringLiteral("تعداد پیش فاکتور"), 100, QStringLiteral(",0.")),
    };
    // The last entry is cnt, so only the proforma count gets a sum footer.
    c.last().footer = FooterKind::Sum;
    return c;
}
