/*
 * Text helpers shared by the client: Persian-to-Arabic letter and digit normalisation, character
 * and pattern replacement, trimming of control characters, and the checks and quoting that let
 * typed text go into SQL. BuildLikeCondition uses several of them. It splits the text at blanks,
 * normalises each word, and writes it through SqlText into an upper(field) like term.
 */
#include "core/Text.h"

#include <QStringList>

QString QuoteWith(const QString& text, const QString& quote) { return quote + text + quote; }

QString ToArabicLetters(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        if (c == QChar(0x06A9))
            c = QChar(0x0643);
        else if (c == QChar(0x06CC))
            c = QChar(0x064A);
    }
    return out;
}

QString ReplaceChar(const QString& text, QChar from, QChar to) {
    QString out = text;
    out.replace(from, to);
    return out;
}

QString ReplaceAll(const QString& pattern, const QString& replacement, const QString& source) {
    if (pattern.isEmpty()) return source;
    // Worked comma case: pattern ",", replacement ", " and source "a;b,c" give "a;b; c" in the
    // loop, then "a,b, c" once every ";" turns into ",".
    const bool commaCase = pattern == QLatin1String(",") && replacement.contains(pattern);
    const QString with = commaCase ? ReplaceChar(replacement, u',', u';') : replacement;
    QString out = source;
    if (!commaCase && with.contains(pattern)) {
        // Searching again from the start would never end here; one left-to-right pass is what such a caller
        // can only have meant.
        out.replace(pattern, with);
        return out;
    }
    // Restarting the search from the very start after each replacement is equivalent to resuming where a new
    // occurrence could first begin: nothing before the replaced spot matched, so only an occurrence that
    // overlaps the inserted text can be new.
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = out.indexOf(pattern, from);
        if (at < 0) break;
        out.replace(at, pattern.size(), with);
        // Resumes at the earliest start that overlaps the inserted text. With pattern "ab",
        // replacement "b" and source "aab", the match at 1 gives "ab", the search resumes at 0 and
        // gives "b".
        from = qMax<qsizetype>(0, at - pattern.size() + 1);
    }
    if (commaCase) out.replace(u';', u',');
    return out;
}

QString LatinDigits(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u >= 0x06F0 && u <= 0x06F9)
            c = QChar(u'0' + (u - 0x06F0));
        else if (u >= 0x0660 && u <= 0x0669)
            c = QChar(u'0' + (u - 0x0660));
    }
    return out;
}

bool IsDigits(const QString& text) {
    for (QChar c : text)
        if (c < u'0' || c > u'9') return false;
    return true;
}

QString TrimLow(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20) ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20) --end;
    return text.mid(begin, end - begin);
}

QString SqlText(const QString& text) {
    QString doubled = text;
    // Only the single quote is doubled: it's becomes 'it''s'.
    doubled.replace(u'\'', QLatin1String("''"));
    return u'\'' + doubled + u'\'';
}

bool IsNumberText(const QString& text) { return !text.isEmpty() && IsDigits(text); }

bool IsNumberList(const QString& text) {
    if (text.isEmpty()) return false;
    // split keeps empty groups, so "1,,2", ",5" and "7," are all rejected.
    for (const QString& group : text.split(u','))
        if (!IsNumberText(group)) return false;
    return true;
}

namespace {

QString NormaliseWords(const QString& text) {
    QString out = ToArabicLetters(text);
    for (QChar& c : out)
        if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 'a' + 'A');
    return out;
}

QString LikeTerm(const QString& field, const QString& word) {
    return QLatin1String("upper(") + field + QLatin1String(") like ") + SqlText(u'%' + word + u'%');
}

}  // namespace

QString BuildLikeCondition(const QString& field, const QString& text, const QString& connector) {
    if (TrimLow(text).isEmpty()) return {};
    QString rest = text;
    QString op = QStringLiteral(" and ");
    if (rest.startsWith(u'/')) {
        op = QStringLiteral(" or ");
        rest.remove(0, 1);
    }
    const QString head = connector.isEmpty() ? QString() : connector + u'(';
    // Word boundaries are taken before normalising; normalising keeps the length, so they stay valid.
    qsizetype p = rest.indexOf(u' ') + 1;
    rest = NormaliseWords(rest);
    // A single word gets no parentheses, only the connector in front of its term.
    if (p == 0) return u' ' + connector + u' ' + LikeTerm(field, rest);

    QString cond;
    bool first = true;
    auto addWord = [&](const QString& word) {
        if (first)
            cond = head + LikeTerm(field, word);
        else
            cond += u' ' + op + u' ' + LikeTerm(field, word);
        first = false;
    };
    // Trace with connector "and" and text "ab cd": the first pass adds and(upper(field) like
    // '%AB%'. The loop ends with "CD" left, which is added after " and ", and the closing ")"
    // comes at the return.
    while (p > 0) {
        addWord(TrimLow(rest.left(p)));
        rest.remove(0, p);
        p = rest.indexOf(u' ') + 1;
    }
    const QString last = TrimLow(rest);
    if (!last.isEmpty()) addWord(last);
    return connector.isEmpty() ? u' ' + cond : u' ' + cond + u')';
}
