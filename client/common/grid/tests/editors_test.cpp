/*
 * Tests the stand-alone editors: the solar calendar helpers and SolarDateEdit with its month
 * pop-up, CheckedComboBox and ValComboBox filled from queries by the routines in QueryRoutines,
 * and NumericEdit's formatting and parsing. Tests that run queries use the fixture's connection;
 * the calendar test needs none.
 */
#include "gridtest/WidgetFixture.h"

#include "db/QueryRoutines.h"
#include "grid/Combos.h"
#include "grid/NumericEdit.h"
#include "grid/SolarDateEdit.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

class EditorsTest : public gridtest::WidgetTest {
protected:
    std::unique_ptr<Connection> conn = connect();
};

TEST(SolarCalendar, MonthsWeekDaysAndValidDates) {
    EXPECT_EQ(SolarMonthDays(1405, 6), 31);
    EXPECT_EQ(SolarMonthDays(1405, 7), 30);
    EXPECT_EQ(SolarMonthDays(1403, 12), 30);  // leap year
    EXPECT_EQ(SolarMonthDays(1404, 12), 29);
    // Month 12 has 30 days in a leap year and 29 otherwise, so day 30 of month 12 is valid in one
    // year and refused in the next.
    EXPECT_TRUE(IsValidSolarDate(QStringLiteral("1403/12/30")));
    // Refused: day 30 of month 12 outside a leap year, day 31 of a 30-day month, months 13 and 0,
    // unpadded parts, text without separators, and empty text.
    for (const char* bad : {"1404/12/30", "1405/07/31", "1405/13/01", "1405/00/10", "1405/1/1", "14050101", ""})
        EXPECT_FALSE(IsValidSolarDate(QLatin1String(bad))) << bad;
    // Week days count from Saturday as 0, as the two cases show with Wednesday as 4 and Sunday as
    // 1.
    EXPECT_EQ(SolarWeekDay(QStringLiteral("1403/01/01")), 4);  // 2024-03-20 was a Wednesday
    EXPECT_EQ(SolarWeekDay(QStringLiteral("1405/09/22")), 1);  // 2026-12-13, a Sunday
}

TEST_F(EditorsTest, SolarDateEditKeepsValidDatesWithinItsRange) {
    SolarDateEdit edit;
    // Dates outside the range are pulled to the nearer limit rather than refused.
    edit.setRange(QStringLiteral("1405/01/01"), QStringLiteral("1405/12/29"));
    QSignalSpy changed(&edit, &SolarDateEdit::dateChanged);
    edit.setText(QStringLiteral("1405/09/22"));
    EXPECT_EQ(edit.text(), QStringLiteral("1405/09/22"));
    edit.setText(QStringLiteral("1404/12/01"));
    EXPECT_EQ(edit.text(), QStringLiteral("1405/01/01"));  // before the range: the lower limit
    edit.setText(QStringLiteral("1406/02/01"));
    EXPECT_EQ(edit.text(), QStringLiteral("1405/12/29"));
    // Each of the three setText calls changed the date, clamped or not, so dateChanged fired three
    // times.
    EXPECT_EQ(changed.size(), 3);

    // Typed text is taken when it is a date, otherwise the last date comes back.
    edit.lineEdit()->setText(QStringLiteral("1405/07/31"));
    // Emitting editingFinished makes the edit read the typed text. Month 7 has 30 days, so day 31
    // is refused and the last good date is put back into the line edit as well.
    emit edit.lineEdit()->editingFinished();
    EXPECT_EQ(edit.text(), QStringLiteral("1405/12/29"));
    EXPECT_EQ(edit.lineEdit()->text(), QStringLiteral("1405/12/29"));
    edit.lineEdit()->setText(QStringLiteral("1405/07/30"));
    emit edit.lineEdit()->editingFinished();
    EXPECT_EQ(edit.text(), QStringLiteral("1405/07/30"));
}

TEST_F(EditorsTest, MonthPopUpLaysOutTheSolarMonthAndHonoursTheRange) {
    SolarDateEdit edit;
    edit.setRange(QStringLiteral("1405/09/05"), QStringLiteral("1405/09/25"));
    edit.setText(QStringLiteral("1405/09/10"));
    edit.showPopup();
    SolarMonthPopup* popup = edit.popup();
    EXPECT_EQ(popup->month(), 9);
    EXPECT_EQ(popup->dayAt(0, 0), QString());  // 1405/09/01 is a Sunday: the Saturday cell is blank
    EXPECT_EQ(popup->dayAt(0, 1), QStringLiteral("1"));
    // Day n sits at cell n of the grid because day 1 is in column 1, so day 30 is at row 4, column
    // 2 (4 × 7 + 2 = 30).
    EXPECT_EQ(popup->dayAt(4, 2), QStringLiteral("30"));
    EXPECT_EQ(SolarMonthPopup::monthName(9), QStringLiteral("آذر"));
    // Day 20 is inside the range, so it is taken and the pop-up closes.
    popup->chooseDay(20);
    EXPECT_EQ(edit.text(), QStringLiteral("1405/09/20"));
    EXPECT_FALSE(popup->isVisible());
}

TEST_F(EditorsTest, CheckedComboBoxIsFilledByTheRoutineAndListsTheTickedNumbers) {
    CheckedComboBox box;
    // The query's vid becomes each line's number and its vtitle becomes the title.
    FillCheckedComboBox(QStringLiteral("SELECT sh_dept vid,sh_name vtitle FROM sh_sale.dbo.sh_users where sh_flags=1 "
                                       "order by sh_center"),
                        box, *conn, QStringLiteral("انتخاب فروشگاه"));
    ASSERT_EQ(box.itemCount(), 2);
    EXPECT_EQ(box.itemNumber(0).toInt(), 2);
    // With nothing ticked, the list is empty and the box shows the hint passed to the routine.
    EXPECT_EQ(box.checkedList(), QString());
    EXPECT_EQ(box.displayText(), QStringLiteral("انتخاب فروشگاه"));
    EXPECT_EQ(box.maxVisibleItems(), 4);  // the routine's 3 lines, and the second helper line

    box.setChecked(1, true);
    // Ticked numbers are listed in parentheses and separated by commas.
    EXPECT_EQ(box.checkedList(), QStringLiteral("(3)"));
    // With one line ticked, the box shows that line's title instead of the hint.
    EXPECT_EQ(box.displayText(), box.itemTitle(1));
    box.activateLine(CheckedComboBox::SelectAllLine);
    EXPECT_EQ(box.checkedList(), QStringLiteral("(2,3)"));
    box.activateLine(CheckedComboBox::ClearAllLine);
    EXPECT_TRUE(box.checkedNumbers().isEmpty());

    // Filling again starts from nothing ticked.
    box.setChecked(0, true);
    // Refilling replaces the lines and clears every tick.
    FillCheckedComboBox(QStringLiteral("select 7 vid, 'x' vtitle"), box, *conn, QStringLiteral("h"));
    EXPECT_EQ(box.itemCount(), 1);
    EXPECT_FALSE(box.isChecked(0));
}

TEST_F(EditorsTest, ValComboBoxSelectsByValue) {
    ValComboBox box;
    FillValComboBox(QStringLiteral("select 1 vid, 'نقدی' vtitle union all select 2, 'چکی' union all select 3, 'کیپا'"),
                    box, *conn, true);
    EXPECT_EQ(box.currentText(), QStringLiteral("کیپا"));  // the last one, as asked
    EXPECT_TRUE(box.setValue(QStringLiteral("2")));        // a number typed as text finds the number
    EXPECT_EQ(box.value().toInt(), 2);
    EXPECT_FALSE(box.setValue(9));
    EXPECT_EQ(box.value().toInt(), 2);
}

// Negative values show in parentheses with thousands separators, and typed text in either form is
// read back.
TEST_F(EditorsTest, NumericEditFormatsCapsAndReadsTypedNumbers) {
    NumericEdit edit;
    edit.setValue(-1500);
    EXPECT_EQ(edit.text(), QStringLiteral("(1,500)"));
    edit.setText(QStringLiteral("2,500,000"));
    emit edit.editingFinished();
    EXPECT_EQ(edit.value(), 2500000);
    edit.setText(QStringLiteral("(300)"));
    emit edit.editingFinished();
    EXPECT_EQ(edit.value(), -300);
    edit.setMaximum(1000);
    // A value above the maximum is cut to the maximum, and the text follows.
    edit.setValue(5000);
    EXPECT_EQ(edit.value(), 1000);
    EXPECT_EQ(edit.text(), QStringLiteral("1,000"));

    NumericEdit amount;
    amount.setKind(NumericEdit::Kind::Float);
    amount.setDisplayFormat(QStringLiteral("0.##"));
    amount.setValue(2.5);
    EXPECT_EQ(amount.text(), QStringLiteral("2.5"));
    // A display format coarser than the value: the shown "0" is never read back as the value.
    NumericEdit rate;
    rate.setKind(NumericEdit::Kind::Float);
    rate.setValue(0.25);
    // The default display shows no fraction, so 0.25 shows as 0.
    EXPECT_EQ(rate.text(), QStringLiteral("0"));
    emit rate.editingFinished();
    EXPECT_EQ(rate.value(), 0.25);
    NumericEdit integer;
    integer.setValue(2.5);
    // The default kind rounds, so 2.5 gives 3.
    EXPECT_EQ(integer.value(), 3);
}

}  // namespace
