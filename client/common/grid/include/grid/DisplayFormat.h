#pragma once

#include <QString>
#include <QVariant>

// Display formats of grid columns, footers and numeric edits, written the way the windows state them:
//   ",0."      thousands separators, no decimals          1234567.5 -> 1,234,568
//   ",0;(,0)"  the same, a negative value in parentheses  -1500 -> (1,500)
//   "0."       no separators, no decimals                 12 -> 12
//   "0.##"     up to two decimals, no trailing zeros      2.5 -> 2.5, 3 -> 3
//   "0;(0)"    whole number, negative in parentheses
// A format has up to three sections separated by ';' (positive; negative; zero). Within a section, '0' is a
// required digit, '#' an optional one, ',' anywhere before the decimal point turns on grouping by thousands,
// '.' starts the decimals; any other character is shown as it is. A negative value shown by the first section
// gets a leading '-'; one shown by its own section does not (that section supplies the sign, e.g. parentheses).
// Values are rounded half away from zero to the decimals the section allows.
QString FormatNumber(double value, const QString& format);

// A format read once, for callers that format many values with it (grid columns).
class NumberFormat {
public:
    NumberFormat() = default;
    explicit NumberFormat(const QString& format);
    bool isEmpty() const { return m_empty; }
    QString format(double value) const;
    // As FormatCell.
    QString formatCell(const QVariant& value) const;

    struct Section {
        QString prefix, suffix;
        bool grouping = false;
        int minInteger = 0;   // '0' digits before the point
        int minDecimals = 0;  // '0' digits after it
        int maxDecimals = 0;  // '0' and '#' digits after it
    };

private:
    bool m_empty = true;
    Section m_positive, m_negative, m_zero;
    bool m_hasNegative = false, m_hasZero = false;
};

// The text a cell shows for a value: NULL gives an empty text; numbers (and texts that hold one) go through
// FormatNumber when a format is given; everything else is shown as it is.
QString FormatCell(const QVariant& value, const QString& format);

// A value held as a number (not a text that reads as one).
bool IsNumericValue(const QVariant& value);
