/*
 * Number formatting for printed reports. It rounds amounts to whole units and groups digits in
 * threes, marks negatives with a minus or with parentheses, and spells amounts in Persian words.
 * It also maps Western digits and separators to Persian ones. NumberOf and PlainText loosely
 * convert QVariant values into numbers and text for template filling. Signs are kept apart from
 * the digits, and magnitudes are computed as unsigned, so the most negative long long still has a
 * magnitude.
 */
#include "report/NumberFormat.h"

#include <QLocale>

#include <cmath>

namespace report {

namespace {

// Rounded half away from zero, as the shop's forms always rounded printed amounts.
long long Whole(double value) { return std::llround(value); }

QString Grouped(unsigned long long magnitude) {
    QString digits = QString::number(magnitude);
    // Commas go in from the right, so "1234567" gets them at positions 4 and 1 and becomes
    // "1,234,567".
    for (int at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, u',');
    return digits;
}

unsigned long long Magnitude(long long v) {
    // Negating in unsigned arithmetic avoids overflow for the most negative long long.
    return v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
}

// Indexed by a single digit, with empty text for zero. kTens leaves 0 and 1 empty because 10 to 19
// come from kTeens.
const char16_t* const kOnes[] = {u"", u"یک", u"دو", u"سه", u"چهار", u"پنج", u"شش", u"هفت", u"هشت", u"نه"};
const char16_t* const kTeens[] = {u"ده",     u"یازده",  u"دوازده", u"سیزده", u"چهارده",
                                  u"پانزده", u"شانزده", u"هفده",   u"هجده",  u"نوزده"};
const char16_t* const kTens[] = {u"", u"", u"بیست", u"سی", u"چهل", u"پنجاه", u"شصت", u"هفتاد", u"هشتاد", u"نود"};
const char16_t* const kHundreds[] = {u"",      u"صد",   u"دویست", u"سیصد",  u"چهارصد",
                                     u"پانصد", u"ششصد", u"هفتصد", u"هشتصد", u"نهصد"};
// One scale word per group of three digits, from units up to the fifth group.
const char16_t* const kScales[] = {u"", u"هزار", u"میلیون", u"میلیارد", u"تریلیون"};

// 1..999 in words.
QString Group(int n) {
    QStringList parts;
    // 215 gives the hundreds word for 2, then 15 from kTeens, joined with " و ".
    if (n >= 100) parts << QString::fromUtf16(kHundreds[n / 100]);
    n %= 100;
    if (n >= 10 && n < 20) {
        parts << QString::fromUtf16(kTeens[n - 10]);
    } else {
        if (n >= 20) parts << QString::fromUtf16(kTens[n / 10]);
        if (n % 10) parts << QString::fromUtf16(kOnes[n % 10]);
    }
    return parts.join(u" و ");
}

}  // namespace

QString FormatAmount(double value) {
    const long long v = Whole(value);
    // -1234.5 rounds to -1235 and prints "-1,235".
    return (v < 0 ? u"-"_qs : QString()) + Grouped(Magnitude(v));
}

QString FormatRemainder(double value) {
    const long long v = Whole(value);
    // -2500 prints "(2,500)" and 2500 prints "2,500".
    return v < 0 ? u'(' + Grouped(Magnitude(v)) + u')' : Grouped(Magnitude(v));
}

QString PersianWords(double value) {
    const long long v = Whole(value);
    if (v == 0) return u"صفر"_qs;
    unsigned long long rest = Magnitude(v);
    QStringList groups;
    // Groups of three digits are taken from the lowest one up, and empty groups are skipped. For
    // 1,000,005 the empty thousands group adds nothing. Only the lowest five groups are spoken.
    for (int scale = 0; rest > 0 && scale < 5; ++scale, rest /= 1000) {
        const int n = int(rest % 1000);
        if (n == 0) continue;
        QString words = Group(n);
        if (scale > 0) words += u' ' + QString::fromUtf16(kScales[scale]);
        groups.prepend(words);
    }
    return (v < 0 ? u"منفی "_qs : QString()) + groups.join(u" و ");
}

QString PersianDigits(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        // Digits map onto U+06F0..U+06F9, the comma onto the Arabic thousands separator U+066C,
        // and the point onto the Arabic decimal separator U+066B.
        if (c >= u'0' && c <= u'9')
            c = QChar(0x06F0 + (c.unicode() - u'0'));
        else if (c == u',')
            c = QChar(0x066C);
        else if (c == u'.')
            c = QChar(0x066B);
    }
    return out;
}

std::optional<double> NumberOf(const QVariant& value) {
    // Null, bools and other types give no number, so a bool field counts as 0 in an expression
    // sum. Strings are trimmed and parsed, and non-finite results are refused.
    if (value.isNull()) return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return value.toDouble();
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        bool ok = false;
        const double d = value.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(d)) return d;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

QString PlainText(const QVariant& value) {
    if (value.isNull()) return {};
    switch (value.typeId()) {
    case QMetaType::Bool:
        // Bools print as 1 and 0.
        return value.toBool() ? u"1"_qs : u"0"_qs;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (!std::isfinite(d)) return {};
        // Whole values below 1e18 print without a fraction, so 1500.0 gives "1500".
        if (d == std::trunc(d) && std::fabs(d) < 1e18) return QString::number(static_cast<long long>(d));
        // Other values get six decimals with trailing zeros and a bare point removed, so 2.5 gives
        // "2.500000", then "2.5".
        QString text = QString::number(d, 'f', 6);
        while (text.endsWith(u'0')) text.chop(1);
        if (text.endsWith(u'.')) text.chop(1);
        return text;
    }
    default:
        return value.toString();
    }
}

}  // namespace report
