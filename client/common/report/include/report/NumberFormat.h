#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace report {

// Number formats of the printed forms. Amounts are rials, printed without decimals and rounded half away
// from zero, the way the shop's forms always printed them.

// ",0.": thousands separators, no decimals: 1234567.5 -> "1,234,568", -1500 -> "-1,500".
QString FormatAmount(double value);
// ",0;(,0)": as FormatAmount, a negative value in parentheses without its sign: -1500 -> "(1,500)".
QString FormatRemainder(double value);
// The integer part (rounded as above) in Persian words: 1250000 -> "یک میلیون و دویست و پنجاه هزار",
// 0 -> "صفر", negative values begin with "منفی". Magnitudes up to 999 trillion.
QString PersianWords(double value);
// ASCII digits to Persian digits, "," to the Arabic thousands separator and "." to the Arabic decimal point.
QString PersianDigits(const QString& text);

// The number a value holds: numeric variants and texts that read as a number ("1250", " -3.5 ");
// nullopt for anything else (null, empty, a date text such as "1403/05/01").
std::optional<double> NumberOf(const QVariant& value);
// The plain text of a value as a template prints it: null -> "", whole numbers without decimals (no
// exponent, whatever their size), other numbers with up to six decimals and no trailing zeros, booleans as
// "1"/"0", texts as they are.
QString PlainText(const QVariant& value);

}  // namespace report
