/*
 * Checks the date text routines and the Solar-Gregorian conversions on chosen days. It also covers
 * the reading rules for short years, invalid and out-of-range input, and leap years. One test
 * walks every day from 1900/01/01 to 2099/12/31 through ICU's Persian calendar. It requires both
 * conversion directions to agree on each day and reports the first ten that differ.
 */
#include "core/CoreError.h"
#include "core/SolarDate.h"

#include <QDate>
#include <gtest/gtest.h>
#include <unicode/ucal.h>

#include <memory>
#include <string>

namespace {

TEST(DateText, SplitAndJoin) {
    EXPECT_EQ(SplitDateText(u"1403/01/09"_qs), (DateParts{1403, 1, 9}));
    EXPECT_EQ(SplitDateText(u"03/11/29"_qs), (DateParts{3, 11, 29}));
    // Fields are read at fixed offsets, so "-" separators pass as well as "/".
    EXPECT_EQ(SplitDateText(u"2024-03-20"_qs), (DateParts{2024, 3, 20}));  // positions, not separators

    struct JoinCase {
        int y, m, d;
        bool keep;
        const char* expected;
    };
    const JoinCase cases[] = {
        {1403, 1, 9, true, "1403/01/09"}, {1403, 1, 9, false, "03/01/09"}, {1403, 12, 30, false, "03/12/30"},
        {99, 1, 9, true, "99/01/09"},     {5, 10, 11, true, "05/10/11"},   {123, 1, 2, false, "123/01/02"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JoinDateText(c.y, c.m, c.d, c.keep).toStdString(), c.expected) << c.y << "/" << c.m << "/" << c.d;

    // "1403/1/9" has 8 characters, so it is read as yy/mm/dd and its field "3/" is not digits.
    // "14030/01/091" is over 10 characters, and the others hold an empty or non-digit field.
    for (const auto* bad : {u"", u"1403/1/9", u"1403/01/0x", u"14030/01/091", u"ab/cd/ef"})
        EXPECT_THROW(SplitDateText(QString::fromUtf16(bad)), CoreError) << QString::fromUtf16(bad).toStdString();
}

TEST(SolarDate, KnownDaysAndReadingRules) {
    struct Case {
        const char* gregorian;
        bool keep;
        const char* solar;
    };
    // Covers the new year of a leap and of a common year and both ends of the supported range.
    const Case toSolar[] = {
        {"2024/03/20", true, "1403/01/01"}, {"2024/02/28", true, "1402/12/09"}, {"1992/01/03", true, "1370/10/13"},
        {"2025/03/20", true, "1403/12/30"},  // 1403 is a leap year
        {"2025/03/21", true, "1404/01/01"}, {"1900/01/01", true, "1278/10/11"}, {"2099/12/31", true, "1478/10/11"},
        {"2024/03/20", false, "03/01/01"},  {"92/01/03", true, "1370/10/13"},  // two-digit Gregorian years are 19yy ...
        {"00/03/20", true, "1379/01/01"},                                      // ... and 0 is 2000
        {"05/03/21", false, "84/01/01"},                                       // 1905
    };
    for (const auto& c : toSolar)
        EXPECT_EQ(GregorianToSolar(QString::fromLatin1(c.gregorian), c.keep).toStdString(), c.solar) << c.gregorian;

    // Each case goes from the Solar text to the Gregorian text, the reverse of the table above.
    const Case toGregorian[] = {
        {"1992/01/03", true, "1370/10/13"},
        {"92/01/03", true, "70/10/13"},  // a two-digit Solar year is 13yy; the result keeps the input's width
        {"2024/03/20", true, "1403/01/01"},
        {"2025/03/21", true, "1403/12/31"},  // day 31 after the sixth month: day 1 of the next month
        {"2024/10/22", true, "1403/07/31"},
        {"2024/09/21", true, "1403/06/31"},  // the first six months have 31 days
        {"2025/03/21", true, "1404/01/01"},
        {"25/03/21", true, "04/01/01"},
    };
    for (const auto& c : toGregorian)
        EXPECT_EQ(SolarToGregorian(QString::fromLatin1(c.solar)).toStdString(), c.gregorian) << c.solar;

    // Days just outside the range, 29 February of a common year, month 13 and a 31st in a 30-day
    // month must all throw.
    for (const auto* bad : {"1899/12/31", "2100/01/01", "2023/02/29", "2024/13/01", "2024/04/31"})
        EXPECT_THROW(GregorianToSolar(QString::fromLatin1(bad), true), CoreError) << bad;
    // 1404 is a common year whose last month has 29 days; 1278/10/10 and 1478/10/12 lie one day
    // outside the range.
    for (const auto* bad : {"1404/12/30", "1403/13/01", "1403/06/32", "1403/00/10", "1278/10/10", "1478/10/12"})
        EXPECT_THROW(SolarToGregorian(QString::fromLatin1(bad)), CoreError) << bad;
}

// Every day of the supported range, both ways, against ICU's Persian calendar.
TEST(SolarDate, AgreesWithIcuOnEveryDay) {
    UErrorCode status = U_ZERO_ERROR;
    const UChar utc[] = {'U', 'T', 'C', 0};
    // One status goes to every ICU call, and ICU calls do nothing once it holds an error, so the
    // checks after opening and after each day catch any failure.
    std::unique_ptr<UCalendar, decltype(&ucal_close)> greg(
        ucal_open(utc, -1, "en_US@calendar=gregorian", UCAL_GREGORIAN, &status), &ucal_close);
    std::unique_ptr<UCalendar, decltype(&ucal_close)> persian(
        ucal_open(utc, -1, "en_US@calendar=persian", UCAL_TRADITIONAL, &status), &ucal_close);
    ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);

    std::string report;
    int differences = 0;
    int days = 0;
    for (QDate d(1900, 1, 1); d <= QDate(2099, 12, 31); d = d.addDays(1), ++days) {
        // ucal_clear zeroes the time fields, so the milliseconds are midnight UTC of that day. ICU
        // months count from 0, hence the -1 here and the +1 below.
        ucal_clear(greg.get());
        ucal_setDate(greg.get(), d.year(), d.month() - 1, d.day(), &status);
        ucal_setMillis(persian.get(), ucal_getMillis(greg.get(), &status), &status);
        const QString icuSolar = JoinDateText(ucal_get(persian.get(), UCAL_EXTENDED_YEAR, &status),
                                              ucal_get(persian.get(), UCAL_MONTH, &status) + 1,
                                              ucal_get(persian.get(), UCAL_DATE, &status), true);
        ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);
        const QString gregText = d.toString(u"yyyy/MM/dd"_qs);
        QString ours, back;
        // An error from either conversion lands in back, so it is reported as a difference instead
        // of ending the test.
        try {
            ours = GregorianToSolar(gregText, true);
            back = SolarToGregorian(icuSolar);
        } catch (const CoreError& e) {
            back = QString::fromStdString(e.what());
        }
        if (ours != icuSolar || back != gregText) {
            if (++differences <= 10)
                report += gregText.toStdString() + ": ICU " + icuSolar.toStdString() + ", ours " + ours.toStdString() +
                          " / back " + back.toStdString() + "\n";
        }
    }
    // 200 years of 365 days plus the 49 leap days from 1904 to 2096 make 73049; 1900 is not a leap
    // year.
    EXPECT_EQ(days, 73049);
    EXPECT_EQ(differences, 0) << "first differing days:\n" << report;
}

TEST(SolarDate, LeapYears) {
    // Leap years come every fourth year up to 1403, then after a five-year gap at 1408, as the
    // 33-year rule places them.
    for (int y : {1375, 1379, 1383, 1387, 1391, 1395, 1399, 1403, 1408}) EXPECT_TRUE(IsSolarLeapYear(y)) << y;
    for (int y : {1400, 1401, 1402, 1404, 1405, 1406, 1407}) EXPECT_FALSE(IsSolarLeapYear(y)) << y;
}

}  // namespace
