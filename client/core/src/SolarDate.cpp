/*
 * Converts dates between the Gregorian and the Solar Hijri calendar by way of Julian day numbers,
 * the common middle step in both directions. Solar years follow an arithmetic 33-year rule: six
 * months of 31 days, five of 30, and a last month of 29 or 30. Only days from Gregorian 1900/01/01
 * to 2099/12/31 are accepted; invalid or out-of-range dates throw a CoreError. Text forms are
 * yyyy/mm/dd and yy/mm/dd, read by position, and each calendar widens two-digit years its own way.
 */
#include "core/SolarDate.h"

#include "core/CoreError.h"
#include "core/Text.h"

#include <cstdint>

namespace {

using Day = std::int64_t;  // Julian day number

// Rounds toward negative infinity: FloorDiv(-1, 400) is -1, while -1 / 400 is 0.
Day FloorDiv(Day a, Day b) {
    Day q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

bool IsGregorianLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int GregorianMonthLength(int y, int m) {
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsGregorianLeap(y) ? 29 : lengths[m - 1];
}

int SolarMonthLength(int y, int m) {
    if (m <= 6) return 31;
    if (m <= 11) return 30;
    return IsSolarLeapYear(y) ? 30 : 29;
}

Day GregorianToDay(int y, int m, int d) {
    // Days-from-civil on a March-based year, shifted to Julian day numbers.
    const Day yy = m <= 2 ? Day(y) - 1 : Day(y);
    const Day era = FloorDiv(yy, 400);
    const Day yoe = yy - era * 400;
    const Day doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const Day doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Worked: 2000/03/01 has era 5 and day of era 0, giving 5 × 146097 + 1721120 = 2451605.
    return era * 146097 + doe + 1721120;
}

// The inverse of GregorianToDay. The month is counted in a March-based year, so its months 11 and
// 12 become January and February of the next year.
DateParts DayToGregorian(Day jdn) {
    const Day z = jdn - 1721120;
    const Day era = FloorDiv(z, 146097);
    const Day doe = z - era * 146097;
    const Day yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const Day doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const Day mp = (5 * doy + 2) / 153;
    const int d = int(doy - (153 * mp + 2) / 5 + 1);
    const int m = int(mp < 10 ? mp + 3 : mp - 9);
    const int y = int(yoe + era * 400 + (m <= 2 ? 1 : 0));
    return {y, m, d};
}

// Julian day number of 1 Farvardin of Solar year y under the 33-year rule.
Day SolarNewYear(int y) { return 1948320 + 365 * (Day(y) - 1) + FloorDiv(8 * Day(y) + 21, 33); }

Day SolarToDay(int y, int m, int d) {
    // Days before month m: 31 for each of the first six months, then 30 each; m = 8 gives 30 × 7 +
    // 6 = 216 = 6 × 31 + 30.
    const int before = m <= 7 ? 31 * (m - 1) : 30 * (m - 1) + 6;
    return SolarNewYear(y) + before + d - 1;
}

DateParts DayToSolar(Day jdn) {
    // First guess from 12053 days per 33 years (33 × 365 + 8). The loops below then move y until
    // its new year is the last one at or before jdn.
    int y = int((jdn - 1948320) * 33 / 12053) + 1;
    while (SolarNewYear(y) > jdn) --y;
    while (SolarNewYear(y + 1) <= jdn) ++y;
    const int doy = int(jdn - SolarNewYear(y));
    // Days 0 to 185 fall in the six 31-day months; from day 186 the count restarts in 30-day
    // steps, so day 186 is month 7, day 1.
    const int m = doy < 186 ? doy / 31 + 1 : (doy - 6) / 30 + 1;
    const int d = doy - (m <= 7 ? 31 * (m - 1) : 30 * (m - 1) + 6) + 1;
    return {y, m, d};
}

// The bounds of the supported range as Julian day numbers, computed once at start-up.
const Day FirstDay = GregorianToDay(1900, 1, 1);
const Day LastDay = GregorianToDay(2099, 12, 31);

std::string Describe(const DateParts& p) {
    return std::to_string(p.year) + "/" + std::to_string(p.month) + "/" + std::to_string(p.day);
}

void CheckRange(Day day, const DateParts& input) {
    if (day < FirstDay || day > LastDay)
        throw CoreError("Date out of range (Gregorian 1900 to 2099): " + Describe(input));
}

int ReadField(const QString& text, qsizetype from, qsizetype length) {
    const QString field = text.mid(from, length);
    if (field.size() != length || !IsNumberText(field)) throw CoreError("Invalid date text: " + text.toStdString());
    return field.toInt();
}

}  // namespace

// Worked: 1403 starts on day 2460390 and 1404 on day 2460756, 366 days apart, so 1403 is a leap
// year.
bool IsSolarLeapYear(int year) { return SolarNewYear(year + 1) - SolarNewYear(year) == 366; }

DateParts SplitDateText(const QString& text) {
    if (text.size() > 10) throw CoreError("Invalid date text: " + text.toStdString());
    // Fields are taken at fixed offsets and separators are not checked. A shorter text fails
    // because a field comes back too short.
    if (text.size() == 10) return {ReadField(text, 0, 4), ReadField(text, 5, 2), ReadField(text, 8, 2)};
    return {ReadField(text, 0, 2), ReadField(text, 3, 2), ReadField(text, 6, 2)};
}

QString JoinDateText(int year, int month, int day, bool keepCentury) {
    // Pads only to two digits. The century is dropped only from a text of exactly 10 characters,
    // so year 123 stays "123".
    auto two = [](int v) { return v < 10 ? QStringLiteral("0") + QString::number(v) : QString::number(v); };
    QString text = two(year) + u'/' + two(month) + u'/' + two(day);
    if (text.size() == 10 && !keepCentury) text.remove(0, 2);
    return text;
}

DateParts GregorianToSolar(const DateParts& g) {
    if (g.month < 1 || g.month > 12 || g.day < 1 || g.day > GregorianMonthLength(g.year, g.month))
        throw CoreError("Invalid Gregorian date: " + Describe(g));
    const Day day = GregorianToDay(g.year, g.month, g.day);
    CheckRange(day, g);
    return DayToSolar(day);
}

DateParts SolarToGregorian(const DateParts& s) {
    DateParts in = s;
    // Day 31 of months 7 to 12 is read as day 1 of the following month, so 1403/12/31 becomes
    // 1404/01/01. Error messages still show the date as given.
    if (in.day == 31 && in.month > 6 && in.month <= 12) {
        in.day = 1;
        if (++in.month > 12) {
            in.month = 1;
            ++in.year;
        }
    }
    if (in.month < 1 || in.month > 12 || in.day < 1 || in.day > SolarMonthLength(in.year, in.month))
        throw CoreError("Invalid Solar date: " + Describe(s));
    const Day day = SolarToDay(in.year, in.month, in.day);
    CheckRange(day, s);
    return DayToGregorian(day);
}

QString GregorianToSolar(const QString& gregorian, bool keepCentury) {
    DateParts g = SplitDateText(gregorian);
    // Two-digit Gregorian years: 0 means 2000, and 1 to 99 mean 1901 to 1999.
    if (g.year < 100) g.year = g.year == 0 ? 2000 : 1900 + g.year;
    const DateParts s = GregorianToSolar(g);
    return JoinDateText(s.year, s.month, s.day, keepCentury);
}

QString SolarToGregorian(const QString& solar) {
    DateParts s = SplitDateText(solar);
    // A two-digit Solar year is 13yy; the result keeps the century only when the input had one.
    if (s.year < 100) s.year += 1300;
    const DateParts g = SolarToGregorian(s);
    return JoinDateText(g.year, g.month, g.day, solar.size() == 10);
}
