/*
 * Checks FormatNumber against a table of values, format strings and expected texts. It also checks
 * FormatCell on an invalid cell, a typed null, plain text, numeric text and an integer. One loop
 * runs every table row and prints the value and format of any failing case.
 */
#include "grid/DisplayFormat.h"

#include <gtest/gtest.h>

namespace {

TEST(DisplayFormat, FormatsAsTheWindowsStateThem) {
    struct Case {
        double value;
        const char* format;
        const char* shown;
    };
    // In these cases a comma groups thousands and the part after ';' is used for negatives. A bare
    // trailing '.' rounds to a whole number, and '#' digits drop trailing zeros: 3 with "0.##"
    // shows "3".
    const Case cases[] = {
        {1234567.5, ",0.", "1,234,568"},  // rounded half away from zero
        {-1500, ",0.", "-1,500"},
        {0, ",0.", "0"},
        {999, ",0.", "999"},
        {1000, ",0.", "1,000"},
        {-1500, ",0;(,0)", "(1,500)"},
        {1500, ",0;(,0)", "1,500"},
        {-0.4, ",0;(,0)", "0"},  // rounds to zero: no parentheses
        {12, "0.", "12"},
        {12.5, "0.", "13"},
        {1234567, "0.", "1234567"},
        {2.5, "0.##", "2.5"},
        {3, "0.##", "3"},
        {2.345, "0.##", "2.35"},
        {0.5, "0.##", "0.5"},
        {-7, "0;(0)", "(7)"},
        {7, "0;(0)", "7"},
        {1e15, ",0.", "1,000,000,000,000,000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatNumber(c.value, QLatin1String(c.format)), QLatin1String(c.shown)) << c.value << " " << c.format;
}

TEST(DisplayFormat, CellsShowNullsEmptyAndTextsAsTheyAre) {
    EXPECT_EQ(FormatCell(QVariant(), QStringLiteral(",0.")), QString());
    // A Double-typed QVariant holding no value shows empty, like the invalid one above.
    EXPECT_EQ(FormatCell(QVariant(QMetaType(QMetaType::Double)), QStringLiteral(",0.")), QString());
    EXPECT_EQ(FormatCell(QStringLiteral("فروشگاه"), QStringLiteral(",0.")), QStringLiteral("فروشگاه"));
    // Text that reads as a number is formatted, while other text is returned unchanged.
    EXPECT_EQ(FormatCell(QStringLiteral("2500"), QStringLiteral(",0.")), QStringLiteral("2,500"));
    // An empty format leaves the integer ungrouped.
    EXPECT_EQ(FormatCell(qint64(2500), QString()), QStringLiteral("2500"));
}

}  // namespace
