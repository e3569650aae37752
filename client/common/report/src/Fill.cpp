/*
 * Turns one template part into Mustache text that mstch renders, then renders it over ReportData.
 * Compile walks the {{ }} tags once. Plain names are lower-cased. Expressions such as "a - b |
 * amount" are parsed into Expression records and replaced by generated keys. Sections are checked
 * for balance, and the first problem found becomes Compiled::error. Fill builds the context from
 * the root values plus one array per dataset. Each row is a map in which every expression whose
 * fields the row holds is evaluated under its key. Names are lower-cased on both the template side
 * and the data side, so matching ignores case.
 */
#include "Fill.h"

#include "report/NumberFormat.h"

#include <QHash>
#include <QRegularExpression>

#include <mstch/mstch.hpp>

#include <exception>

namespace report::detail {

namespace {

// The formats allowed after "|", applied in the order written in the tag.
const QStringList kFormats = {u"amount"_qs, u"remain"_qs, u"words"_qs, u"fa"_qs, u"nonzero"_qs};

// One tag's name: a plain (possibly dotted) name, or "." for the current item.
bool IsPlainName(const QString& name) {
    // "customer.name" or "." is plain. Anything with spaces, signs or "|" falls to
    // ParseExpression.
    static const QRegularExpression plain(uR"(^(\.|[A-Za-z0-9_]+(\.[A-Za-z0-9_]+)*)$)"_qs);
    return plain.match(name).hasMatch();
}

// Parses "a - b + c | amount | fa" into `out` (without its key); false with `error` set when it is not one.
bool ParseExpression(const QString& text, Expression& out, QString& error) {
    // The first piece is the sum and every later piece is a format name.
    QStringList pieces = text.split(u'|');
    const QString sum = pieces.takeFirst().trimmed();
    // A term is a field name or a number literal.
    static const QString termText = uR"((?:\d+(?:\.\d+)?|[A-Za-z_][A-Za-z0-9_]*))"_qs;
    // The sum must be a term followed by zero or more signed terms. "a - b + 2" matches; "a * b"
    // and a leading "-a" do not.
    static const QRegularExpression whole(u"^"_qs + termText + uR"((\s*[+-]\s*)"_qs + termText + u")*$"_qs);
    if (!whole.match(sum).hasMatch()) {
        error = u"عبارت نادرست در قالب: {{%1}}"_qs.arg(text);
        return false;
    }
    // The first term has no sign before it and counts as +1.
    static const QRegularExpression term(uR"(([+-]?)\s*()"_qs + termText + u")"_qs);
    int terms = 0;
    for (auto it = term.globalMatch(sum); it.hasNext(); ++terms) {
        const auto m = it.next();
        const int sign = m.captured(1) == u"-" ? -1 : 1;
        const QString t = m.captured(2);
        // Identifiers cannot start with a digit, so a leading digit marks a literal. For "val-1"
        // this gives fields [val], signs [+1] and constant -1.
        if (t.front().isDigit()) {
            out.constant += sign * t.toDouble();
        } else {
            out.signs << sign;
            out.fields << t.toLower();
        }
    }
    // "a" or "a | fa" pass the field through unchanged. "val-1" has two terms and "-a" is refused
    // by the pattern, so neither is a pass-through.
    out.passThrough = terms == 1 && out.fields.size() == 1 && out.signs.first() > 0;
    for (const QString& piece : pieces) {
        const QString format = piece.trimmed().toLower();
        // One unknown format fails the whole compile, and the message lists the allowed ones.
        if (!kFormats.contains(format)) {
            error = u"قالب عدد ناشناخته «%1» در {{%2}}؛ قالب‌های مجاز: %3"_qs.arg(
                piece.trimmed(), text, kFormats.join(u", "));
            return false;
        }
        out.formats << format;
    }
    return true;
}

// Outside pass-through the result is a double, and a missing or non-numeric field counts as 0.
// With net_price=1500 and cust_pay="500", "net_price-cust_pay" gives 1000.
QVariant Evaluate(const Expression& e, const QHash<QString, QVariant>& values) {
    QVariant v;
    if (e.passThrough) {
        v = values.value(e.fields.first());
    } else {
        double total = e.constant;
        for (int i = 0; i < e.fields.size(); ++i)
            total += e.signs[i] * NumberOf(values.value(e.fields[i])).value_or(0.0);
        v = total;
    }
    for (const QString& format : e.formats) {
        if (format == u"fa") {
            // fa works on any text, not only numbers, and a null stays null.
            v = v.isNull() ? QVariant() : QVariant(PersianDigits(PlainText(v)));
            continue;
        }
        const auto n = NumberOf(v);
        // nonzero gives true or null, which suits a Mustache section condition. The other formats
        // need a number, and anything else becomes null and renders empty. For example -2500 with
        // remain gives "(2,500)".
        if (format == u"nonzero")
            v = n && *n != 0 ? QVariant(true) : QVariant();
        else if (!n)
            v = QVariant();
        else if (format == u"amount")
            v = FormatAmount(*n);
        else if (format == u"remain")
            v = FormatRemainder(*n);
        else
            v = PersianWords(*n);
    }
    return v;
}

// Null becomes a Mustache null, so sections treat it as false and plain tags render nothing. Bools
// stay bools for sections, and everything else goes through PlainText.
mstch::node Node(const QVariant& v) {
    if (v.isNull()) return nullptr;
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    return PlainText(v).toStdString();
}

// A row (or the root) as an mstch map: every field under its lower-case name, `_row` when given, and the
// expressions whose fields the row holds.
mstch::map Map(const QVariantMap& row, const QList<Expression>& expressions, int rowNumber = 0) {
    // Keys are lower-cased to match the compiled names. When two keys differ only in case, the one
    // iterated later replaces the other.
    QHash<QString, QVariant> values;
    for (auto it = row.begin(); it != row.end(); ++it) values.insert(it.key().toLower(), it.value());
    // _row counts from 1 and is added only for dataset rows; the root passes 0.
    if (rowNumber > 0) values.insert(u"_row"_qs, rowNumber);
    mstch::map map;
    for (auto it = values.begin(); it != values.end(); ++it) map.emplace(it.key().toStdString(), Node(it.value()));
    for (const Expression& e : expressions) {
        bool all = true;
        // An expression is evaluated only in a map that holds all of its fields. An expression
        // over row fields is therefore keyed inside each row and is absent at the root.
        for (const QString& f : e.fields) all = all && values.contains(f);
        if (all) map.emplace(e.key.toStdString(), Node(Evaluate(e, values)));
    }
    return map;
}

// Escapes what HTML needs escaped and nothing more (mstch's own escape also turns "/" into an entity, which
// makes dates unreadable in the filled text).
std::string EscapeHtml(const std::string& in) {
    // Works byte by byte on UTF-8. Multi-byte sequences never contain these ASCII bytes, so
    // Persian text passes through whole.
    std::string out;
    out.reserve(in.size());
    for (const char c : in) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

}  // namespace

Compiled Compile(const QString& templateText) {
    Compiled out;
    // Tags that differ only in case or spacing share one key. "A-B" and "a - b" both normalise to
    // "a-b" and reuse __expr0.
    QHash<QString, QString> keyOf;  // normalised expression -> key
    QStringList open;               // section names still open
    QString text;
    text.reserve(templateText.size());
    qsizetype at = 0;
    while (true) {
        const qsizetype start = templateText.indexOf(u"{{", at);
        if (start < 0) {
            text += QStringView(templateText).mid(at);
            break;
        }
        text += QStringView(templateText).mid(at, start - at);
        // A triple tag {{{ }}} renders unescaped and must close with "}}}".
        const bool triple = templateText.mid(start + 2, 1) == u"{";
        const QString close = triple ? u"}}}"_qs : u"}}"_qs;
        const qsizetype bodyStart = start + (triple ? 3 : 2);
        const qsizetype end = templateText.indexOf(close, bodyStart);
        if (end < 0) {
            // The number is the character offset of the unclosed "{{".
            out.error = u"تگ {{ بسته نشده است (نویسه %1)."_qs.arg(start);
            return out;
        }
        QString body = templateText.mid(bodyStart, end - bodyStart).trimmed();
        at = end + close.size();
        QString sigil;
        // Sigils are recognised only in double tags. "&" and ">" are kept and re-emitted with the
        // rewritten name.
        if (!triple && !body.isEmpty() && QStringLiteral("#^/&!>=").contains(body.front())) {
            sigil = body.front();
            body = body.mid(1).trimmed();
        }
        // A comment is copied with its braces and is never parsed as an expression.
        if (sigil == u"!") {  // comment: kept as written
            text += templateText.mid(start, at - start);
            continue;
        }
        // The scan assumes {{ }} throughout, so a delimiter change is refused.
        if (sigil == u"=") {
            out.error = u"تغییر نشانه‌های {{ }} در قالب پشتیبانی نمی‌شود."_qs;
            return out;
        }
        QString name;
        if (IsPlainName(body)) {
            name = body.toLower();
        } else {
            Expression e;
            // ParseExpression writes the message into out.error.
            if (!ParseExpression(body, e, out.error)) return out;
            QString normal = body.toLower();
            normal.remove(QRegularExpression(uR"(\s)"_qs));
            name = keyOf.value(normal);
            if (name.isEmpty()) {
                // Keys are numbered by the count of expressions so far: __expr0, __expr1, and so
                // on.
                name = u"__expr%1"_qs.arg(out.expressions.size());
                keyOf.insert(normal, name);
                e.key = name;
                out.expressions << e;
            }
        }
        // Section names are compared after normalising, so "{{#a-b}}" can be closed by "{{/a -
        // b}}".
        if (sigil == u"#" || sigil == u"^") {
            open << name;
        } else if (sigil == u"/") {
            if (open.isEmpty() || open.last() != name) {
                out.error = open.isEmpty() ? u"بخش {{/%1}} بدون آغاز است."_qs.arg(body)
                                           : u"بخش {{#%1}} با {{/%2}} بسته شده است."_qs.arg(open.last(), body);
                return out;
            }
            open.removeLast();
        }
        // The tag is rewritten with its trimmed lower-case name, so "{{ #Items }}" becomes
        // "{{#items}}".
        text += (triple ? u"{{{"_qs : u"{{"_qs) + sigil + name + close;
    }
    // When several sections are left open, the innermost one is reported.
    if (!open.isEmpty()) {
        out.error = u"بخش {{#%1}} بسته نشده است."_qs.arg(open.last());
        return out;
    }
    out.text = text.toStdString();
    return out;
}

QString Fill(const Compiled& part, const ReportData& data, const QVariantMap& root, QString* error) {
    // A compile error is returned as it stands, without rendering.
    if (!part.error.isEmpty()) {
        if (error) *error = part.error;
        return {};
    }
    mstch::map context = Map(root, part.expressions);
    // Each dataset goes in under its lower-case name as an array. A dataset "Items" with 3 rows
    // becomes "items" holding maps with _row 1, 2 and 3.
    for (const QString& name : data.datasetNames()) {
        mstch::array rows;
        int number = 0;
        for (const ReportData::Row& row : data.rows(name)) rows.push_back(Map(row, part.expressions, ++number));
        context[name.toLower().toStdString()] = std::move(rows);
    }
    // mstch's escape setting is global, so it is set again on every fill.
    mstch::config::escape = EscapeHtml;
    try {
        // A render failure is caught here and turned into an empty result plus a message.
        return QString::fromStdString(mstch::render(part.text, context));
    } catch (const std::exception& e) {
        if (error) *error = u"خطا در پر کردن قالب: %1"_qs.arg(QString::fromLocal8Bit(e.what()));
        return {};
    }
}

}  // namespace report::detail
