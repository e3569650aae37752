/*
 * Converts dates between the Gregorian and Solar Hijri calendars by counting days from a fixed
 * anchor. Gregorian dates become day numbers since 1970-01-01 by civil arithmetic. Solar dates are
 * walked year by year and month by month from 1 Farvardin 1399, using the 33-year leap rule for
 * year and month lengths. The file also formats dates as text and reads today's local date.
 */
#include "SolarDate.h"

#include <cstdio>
#include <ctime>

namespace objects::solar {

namespace {
// 1 Farvardin 1399 fell on 2020-03-20; every other year is counted from there.
constexpr int kAnchorYear = 1399;
// The anchor's day number is 18341: 2020-01-01 is day 18262, and 60 days of January and February
// plus 19 more reach March 20.
const long kAnchorDays = daysFromCivil({2020, 3, 20});

int yearLength(int y) { return isLeapSolarYear(y) ? 366 : 365; }
}  // namespace

// Howard Hinnant's days_from_civil / civil_from_days.
long daysFromCivil(Date g) {
    // January and February count as months 10 and 11 of the previous year, so a leap day falls at
    // the end of the shifted year.
    int y = g.y - (g.m <= 2 ? 1 : 0);
    long era = (y >= 0 ? y : y - 399) / 400;
    long yoe = y - era * 400;
    long doy = (153 * (g.m + (g.m > 2 ? -3 : 9)) + 2) / 5 + g.d - 1;
    long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

Date civilFromDays(long z) {
    z += 719468;
    long era = (z >= 0 ? z : z - 146096) / 146097;
    long doe = z - era * 146097;
    long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long y = yoe + era * 400;
    long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long mp = (5 * doy + 2) / 153;
    int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {static_cast<int>(y + (m <= 2 ? 1 : 0)), m, d};
}

bool isLeapSolarYear(int y) {
    // Folds negative remainders into 0..32, so year -1 is treated like remainder 32.
    switch (((y % 33) + 33) % 33) {
    case 1:
    case 5:
    case 9:
    case 13:
    case 17:
    case 22:
    case 26:
    case 30:
        return true;
    default:
        return false;
    }
}

int solarMonthLength(int y, int m) {
    if (m <= 6) return 31;
    if (m <= 11) return 30;
    return isLeapSolarYear(y) ? 30 : 29;
}

Date toSolar(Date g) {
    long offset = daysFromCivil(g) - kAnchorDays;  // days after 1399/01/01
    // For 2021-03-21 the offset is 366. Year 1399 is leap because 1399 mod 33 is 13, so the year
    // loop moves to 1400 with offset 0, and the result is 1400/01/01.
    int y = kAnchorYear;
    while (offset < 0) offset += yearLength(--y);
    while (offset >= yearLength(y)) offset -= yearLength(y++);
    int m = 1;
    while (offset >= solarMonthLength(y, m)) offset -= solarMonthLength(y, m++);
    return {y, m, static_cast<int>(offset) + 1};
}

Date toGregorian(Date s) {
    long offset = 0;
    // Only one of these two loops runs, depending on which side of the anchor year s.y lies.
    for (int y = kAnchorYear; y < s.y; ++y) offset += yearLength(y);
    for (int y = s.y; y < kAnchorYear; ++y) offset -= yearLength(y);
    for (int m = 1; m < s.m; ++m) offset += solarMonthLength(s.y, m);
    return civilFromDays(kAnchorDays + offset + s.d - 1);
}

std::string solarText(Date s) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", s.y, s.m, s.d);
    return buf;
}

std::string isoDate(Date g) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", g.y, g.m, g.d);
    return buf;
}

std::string isoMidnight(Date g) { return isoDate(g) + " 00:00:00.000"; }

const char* monthName(int m) {
    static const char* const names[] = {"فروردین", "اردیبهشت", "خرداد", "تیر", "مرداد", "شهریور",
                                        "مهر",     "آبان",     "آذر",   "دی",  "بهمن",  "اسفند"};
    // A month outside 1..12 yields an empty string, not a null pointer.
    return (m >= 1 && m <= 12) ? names[m - 1] : "";
}

Date today() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

}  // namespace objects::solar
