#pragma once
// Gregorian <-> Solar Hijri dates for the calendar table and the demo data, by the arithmetic
// 33-year rule (a year is a leap year when year mod 33 is 1, 5, 9, 13, 17, 22, 26 or 30).
#include <string>

namespace objects::solar {

struct Date {
    int y = 0, m = 0, d = 0;
};

// Days since 1970-01-01 of a Gregorian date, and back.
long daysFromCivil(Date g);
Date civilFromDays(long days);

bool isLeapSolarYear(int y);
int solarMonthLength(int y, int m);

Date toSolar(Date gregorian);
Date toGregorian(Date solar);

std::string solarText(Date s);    // "yyyy/mm/dd"
std::string isoDate(Date g);      // "yyyy-mm-dd"
std::string isoMidnight(Date g);  // "yyyy-mm-dd 00:00:00.000"
const char* monthName(int m);     // Persian month name, 1..12

// Today's local date.
Date today();

}  // namespace objects::solar
