#pragma once

#include <QString>

// Date texts are "yyyy/mm/dd" or, with a two-digit year, "yy/mm/dd". Only the positions matter, not the
// separator. Solar Hijri dates follow the arithmetic 33-year leap rule (a year y is leap when
// (25*y + 11) mod 33 < 8), valid here for the Gregorian years 1900 to 2099.

struct DateParts {
    int year = 0;
    int month = 0;
    int day = 0;
    bool operator==(const DateParts&) const = default;
};

// A 10-character text is read as "yyyy/mm/dd", a shorter one as "yy/mm/dd". Throws CoreError when the text
// is longer than 10 characters, too short, or a field is not made of digits.
DateParts SplitDateText(const QString& text);

// "yyyy/mm/dd" with month, day and a year below 10 padded to two digits; when that text has 10 characters
// and keepCentury is false, its first two characters are dropped ("03/01/09").
QString JoinDateText(int year, int month, int day, bool keepCentury);

// Solar date text of a Gregorian date text. A year below 100 is read as 19yy, and 0 as 2000. Throws CoreError
// for an invalid date or one outside 1900-01-01 .. 2099-12-31.
QString GregorianToSolar(const QString& gregorian, bool keepCentury);

// Gregorian date text of a Solar date text; the result has a four-digit year exactly when the input had one.
// A year below 100 is read as 13yy. Day 31 of months 7 to 12 is read as day 1 of the next month. Throws
// CoreError for an invalid date or one outside the Gregorian years 1900 to 2099.
QString SolarToGregorian(const QString& solar);

// The same conversions on numbers, for callers that hold the parts already.
DateParts GregorianToSolar(const DateParts& gregorian);
DateParts SolarToGregorian(const DateParts& solar);

bool IsSolarLeapYear(int year);
