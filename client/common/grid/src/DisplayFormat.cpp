/*
 * Formats numbers for grid cells by a pattern of up to three sections split by ';' (positive,
 * negative, zero), each a literal prefix, a body of 0 # , . characters and a literal suffix. The
 * constructor parses each section once into a Section, format() chooses a section by sign and by
 * whether the value rounds to zero, and Render builds the digits. formatCell adds the handling of
 * null, numeric and text values, and FormatNumber and FormatCell parse the pattern anew on each
 * call.
 */
#include "grid/DisplayFormat.h"

#include <QStringList>

#include <cmath>

namespace {

using Section = NumberFormat::Section;

// The body runs from the first to the last pattern character, so literal text between them is
// counted too. Example "#,##0.0#": grouping on, minInteger 1, maxDecimals 2, minDecimals 1. After
// the point every character but ',' adds a decimal, and a '0' makes all decimals up to it
// required.
Section Parse(const QString& text) {
    Section s;
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'0' || c == u'#' || c == u',' || c == u'.') {
            if (first < 0) first = i;
            last = i;
        }
    }
    if (first < 0) {  // a section of literal text only
        s.prefix = text;
        return s;
    }
    s.prefix = text.left(first);
    s.suffix = text.mid(last + 1);
    bool afterPoint = false;
    for (qsizetype i = first; i <= last; ++i) {
        const QChar c = text.at(i);
        if (c == u'.') {
            afterPoint = true;
        } else if (c == u',') {
            if (!afterPoint) s.grouping = true;
        } else if (afterPoint) {
            ++s.maxDecimals;
            if (c == u'0') s.minDecimals = s.maxDecimals;
        } else if (c == u'0') {
            ++s.minInteger;
        }
    }
    return s;
}

// Puts a comma before each digit whose count of remaining digits is a multiple of three: "1234567"
// gives "1,234,567".
QString Group(const QString& digits) {
    QString out;
    out.reserve(digits.size() + digits.size() / 3);
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += u',';
        out += digits.at(i);
    }
    return out;
}

// The magnitude of the value, rounded half away from zero to the section's decimals.
QString Render(double magnitude, const Section& s) {
    // The rounded, scaled whole number holds every digit: 0.05 with two decimals gives "5", padded
    // below to "005", so integer "0" and decimals "05"; optional trailing zeros are then chopped,
    // so under "0.##" 1.2 shows "1.2" and 3.0 shows "3".
    const double scale = std::pow(10.0, s.maxDecimals);
    const double scaled = std::round(magnitude * scale);
    QString digits = QString::number(scaled, 'f', 0);
    QString integer = digits, decimals;
    if (s.maxDecimals > 0) {
        while (digits.size() <= s.maxDecimals) digits.prepend(u'0');
        integer = digits.left(digits.size() - s.maxDecimals);
        decimals = digits.right(s.maxDecimals);
        while (decimals.size() > s.minDecimals && decimals.endsWith(u'0')) decimals.chop(1);
    }
    while (integer.size() > 1 && integer.startsWith(u'0') && integer.size() > s.minInteger) integer.remove(0, 1);
    // With no required integer digit a zero integer part is dropped while decimals remain: 0.5
    // under "#.#" shows ".5".
    if (integer == QLatin1String("0") && s.minInteger == 0 && !decimals.isEmpty()) integer.clear();
    while (integer.size() < s.minInteger) integer.prepend(u'0');
    QString out = s.grouping ? Group(integer) : integer;
    if (!decimals.isEmpty()) out += u'.' + decimals;
    return out;
}

// True when the value shows as zero in the section (it rounds away).
bool IsZeroIn(double magnitude, const Section& s) { return std::round(magnitude * std::pow(10.0, s.maxDecimals)) == 0; }

}  // namespace

NumberFormat::NumberFormat(const QString& format) : m_empty(format.isEmpty()) {
    const QStringList sections = format.split(u';');
    m_positive = Parse(sections.value(0));
    // An absent or empty second or third section leaves that case to the positive section.
    m_hasNegative = sections.size() >= 2 && !sections.at(1).isEmpty();
    if (m_hasNegative) m_negative = Parse(sections.at(1));
    m_hasZero = sections.size() >= 3 && !sections.at(2).isEmpty();
    if (m_hasZero) m_zero = Parse(sections.at(2));
}

QString NumberFormat::format(double value) const {
    if (std::isnan(value) || std::isinf(value)) return QString::number(value);
    const double magnitude = std::fabs(value);
    // Whether the zero section applies is tested with the positive section's decimals, not the
    // zero section's.
    if (m_hasZero && IsZeroIn(magnitude, m_positive)) return m_zero.prefix + Render(0, m_zero) + m_zero.suffix;
    // A negative section adds no '-' itself; its prefix and suffix carry the sign, so "0;(0)"
    // shows -5 as "(5)".
    if (value < 0 && m_hasNegative) {
        if (IsZeroIn(magnitude, m_negative))  // rounds to zero: shown without a sign
            return m_positive.prefix + Render(0, m_positive) + m_positive.suffix;
        return m_negative.prefix + Render(magnitude, m_negative) + m_negative.suffix;
    }
    const QString body = Render(magnitude, m_positive);
    // A value such as -0.001 under "0.##" rounds to zero and shows "0", not "-0".
    const bool showSign = value < 0 && !IsZeroIn(magnitude, m_positive);
    return (showSign ? QStringLiteral("-") : QString()) + m_positive.prefix + body + m_positive.suffix;
}

QString NumberFormat::formatCell(const QVariant& value) const {
    if (!value.isValid() || value.isNull()) return {};
    if (m_empty) return value.toString();
    if (IsNumericValue(value)) return format(value.toDouble());
    bool ok = false;
    // Text that parses as a number after trimming is formatted; any other text passes through
    // unchanged.
    const double d = value.toString().trimmed().toDouble(&ok);
    return ok ? format(d) : value.toString();
}

QString FormatNumber(double value, const QString& format) { return NumberFormat(format).format(value); }

bool IsNumericValue(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

QString FormatCell(const QVariant& value, const QString& format) { return NumberFormat(format).formatCell(value); }
