#pragma once

#include "db/Connection.h"
#include "grid/GridColumn.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

class Dataset;
class Session;

// A Solar month.
struct SolarMonth {
    int year = 0;
    int month = 0;  // 1..12
    bool operator==(const SolarMonth&) const = default;
    auto operator<=>(const SolarMonth&) const = default;
};

// Days in a Solar month: 31 in the first six, 30 in the next five, Esfand 29 or 30 in a leap year.
int SolarMonthLength(SolarMonth month);
// The month before (Farvardin -> Esfand of the year before).
SolarMonth PreviousMonth(SolarMonth month);
// The month of a "yyyy/mm/dd" text; {0, 0} when the text is not a date.
SolarMonth MonthOfDate(const QString& date);
// "yyyy/mm/dd" of a day of a month.
QString SolarDay(SolarMonth month, int day);
// The Persian name of a month (1 = "فروردین").
QString SolarMonthName(int month);

// The dates one reading compares: the chosen month so far and the month before over the same days.
struct GlancePeriod {
    SolarMonth month;
    SolarMonth previous;
    int days = 0;          // length of the chosen month
    int cutDay = 0;        // last day counted "so far": today's day in the current month, the whole of a past
                           // month, 0 for a month still to come
    int previousDays = 0;  // length of the month before
    int previousCut = 0;   // min(cutDay, previousDays)
};
GlancePeriod GlancePeriodOf(SolarMonth month, const QString& today);

// "فروش در یک نگاه": daily net sales per shop of a month against the month before, without widgets. Sales are
// what the commission report counts with "همه فروش ها": net_Price of sh_vwProformas0, states 0, 2 and 3, of
// the shops. One request returns a row per shop with the month's figures and one column per day (amount dNN,
// number of proformas nNN).
class SalesGlanceLogic {
public:
    explicit SalesGlanceLogic(const Session& session) : m_session(session) {}

    static QString caption() { return QStringLiteral("گزارش پویا"); }
    static QString heading() { return QStringLiteral("فروش در یک نگاه"); }
    static QString noSalesText() { return QStringLiteral("در این ماه فروشی ثبت نشده است."); }

    // The month of the server's day.
    SolarMonth defaultMonth() const;
    GlancePeriod period(SolarMonth month) const;

    // The request: dates as parameters, shops as whole numbers (the ticked ones, or all of UserDeptList).
    QStringList buildSql(const GlancePeriod& period, const QVariantList& tickedShops) const;
    static Params params(const GlancePeriod& period);
    // Builds and opens; a failure raises DbError.
    void open(Dataset& rows, const GlancePeriod& period, const QVariantList& tickedShops) const;

    // The grid's columns (the day columns are hidden).
    static QList<GridColumn> columns();
    // What the change column holds when the previous figure is 0 (shown as "—").
    static int noChangeValue() { return -101; }
    static QString dayAmountField(int day);
    static QString dayCountField(int day);

private:
    const Session& m_session;
};
