#pragma once

#include <QFrame>
#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

// Solar calendar helpers for the editors. Dates are texts "yyyy/mm/dd" and compare as text.
int SolarMonthDays(int year, int month);
// A "yyyy/mm/dd" text naming a real Solar day.
bool IsValidSolarDate(const QString& text);
// Day of week of a Solar date, 0 = Saturday .. 6 = Friday (the Persian week); -1 for an invalid date.
int SolarWeekDay(const QString& text);

class SolarMonthPopup;

// A Solar date picker: the text "yyyy/mm/dd" in and out, limited to a range, with a month pop-up.
// Typed text that is not a valid date is not taken: the edit returns to the last valid date when it loses the
// focus. A date outside the range is moved to the nearer limit.
class SolarDateEdit : public QWidget {
    Q_OBJECT
public:
    explicit SolarDateEdit(QWidget* parent = nullptr);

    QString text() const { return m_date; }
    void setText(const QString& date);
    // Either limit may be empty (no limit on that side).
    void setRange(const QString& minimum, const QString& maximum);
    QString minimum() const { return m_min; }
    QString maximum() const { return m_max; }

    void showPopup();
    SolarMonthPopup* popup() const { return m_popup; }
    QLineEdit* lineEdit() const { return m_edit; }

signals:
    void dateChanged(const QString& date);

private:
    QString clamp(const QString& date) const;
    void commitTyped();

    QLineEdit* m_edit;
    QToolButton* m_button;
    SolarMonthPopup* m_popup;
    QString m_date, m_min, m_max;
};

// One month of the Solar calendar: seven columns Saturday to Friday, days outside the range disabled.
class SolarMonthPopup : public QFrame {
    Q_OBJECT
public:
    explicit SolarMonthPopup(QWidget* parent = nullptr);
    void setRange(const QString& minimum, const QString& maximum);
    void showMonth(int year, int month, const QString& selected);
    int year() const { return m_year; }
    int month() const { return m_month; }
    // The day button's text at the grid position (row 0..5, column 0..6), empty for a blank cell.
    QString dayAt(int row, int column) const;
    void chooseDay(int day);
    static QString monthName(int month);

signals:
    void chosen(const QString& date);

private:
    void step(int months);

    QLabel* m_title;
    QList<QToolButton*> m_days;
    int m_year = 0, m_month = 0;
    QString m_selected, m_min, m_max;
};
