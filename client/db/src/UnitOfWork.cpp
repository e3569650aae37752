/*
 * Builds one batch from several SQL statements so they run in a single execute call.
 * PrefixParameters renames each :name reference to :<prefix>name and leaves literals, quoted names
 * and comments untouched. text() gives every statement the prefix u<index>_, and params() renames
 * the parameter keys the same way, so equal names in different statements no longer collide.
 * commit sends the joined text and merged parameters through the connection, and tryCommit turns a
 * DbError into a stored class and message.
 */
#include "db/UnitOfWork.h"

namespace {

// These characters can continue a name. A colon right after one of them is not a parameter start,
// so a:b stays as it is.
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'@' || c == u'#' || c == u'$'; }

}  // namespace

// Does one left-to-right scan in which copyUntil copies the span from i to end verbatim and
// advances i. With prefix x_, "select :a" becomes "select :x_a", while "':a'" is copied whole as a
// literal.
QString PrefixParameters(const QString& sql, const QString& prefix) {
    QString out;
    out.reserve(sql.size() + 16);
    const int n = int(sql.size());
    int i = 0;
    auto copyUntil = [&](int end) {
        out += QStringView(sql).mid(i, end - i);
        i = end;
    };
    while (i < n) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"' || c == u'[') {
            // Literal or quoted name; a doubled closing character stays inside.
            const QChar close = c == u'[' ? QChar(u']') : c;
            int j = i + 1;
            while (j < n) {
                if (sql[j] == close) {
                    if (j + 1 < n && sql[j + 1] == close) {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
            // An unterminated literal or name runs to the end of the input, and min keeps the copy
            // inside the string.
            copyUntil(std::min(j, n));
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            // A line comment is copied up to, but not including, the newline, which the plain
            // branch then copies. With no newline the comment takes the rest of the text.
            int j = int(sql.indexOf(QLatin1Char('\n'), i));
            copyUntil(j < 0 ? n : j);
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            int j = int(sql.indexOf(QLatin1String("*/"), i + 2));
            copyUntil(j < 0 ? n : j + 2);
        } else if (c == u':' && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == u'_') &&
                   (i == 0 || (!isNameChar(sql[i - 1]) && sql[i - 1] != u':'))) {
            // A parameter starts at a colon followed by a letter or underscore and not preceded by
            // a name character or another colon, so x::int and a:b are left alone. Only the colon
            // and prefix are emitted here; the name itself follows through the plain branch.
            out += QLatin1Char(':') + prefix;
            ++i;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

UnitOfWork& UnitOfWork::add(const QString& sql, const Params& params) {
    m_statements.append(Statement{sql, params});
    return *this;
}

QString UnitOfWork::text() const {
    QString out;
    for (int s = 0; s < m_statements.size(); ++s) {
        // Statement index s gives the prefix, e.g. u0_ or u1_. Trailing semicolons are stripped so
        // each statement ends with exactly one added separator.
        QString t = PrefixParameters(m_statements[s].sql, QStringLiteral("u%1_").arg(s)).trimmed();
        while (t.endsWith(QLatin1Char(';'))) t.chop(1);
        out += t;
        // A statement ending in a line comment gets its end on the next line, outside the comment.
        const QStringView lastLine = QStringView(t).mid(t.lastIndexOf(QLatin1Char('\n')) + 1);
        out += lastLine.contains(QLatin1String("--")) ? QStringLiteral("\r\n;\r\n") : QStringLiteral(";\r\n");
    }
    return out;
}

Params UnitOfWork::params() const {
    // Keys get the same u<index>_ prefix that text() gives the references. For example, k in
    // statement 2 becomes u2_k, so keys and references stay in step.
    Params all;
    for (int s = 0; s < m_statements.size(); ++s)
        for (auto it = m_statements[s].params.cbegin(); it != m_statements[s].params.cend(); ++it)
            all.insert(QStringLiteral("u%1_").arg(s) + it.key(), it.value());
    return all;
}

ExecResult UnitOfWork::commit() {
    // An empty unit sends nothing and returns an empty result.
    if (m_statements.isEmpty()) return {};
    return m_conn.execute(text(), params());
}

// Only DbError is caught, so other exceptions propagate. Success clears any error left from an
// earlier attempt.
bool UnitOfWork::tryCommit() {
    try {
        commit();
        m_errClass.clear();
        m_errMessage.clear();
        return true;
    } catch (const DbError& e) {
        m_errClass = e.errorClass();
        m_errMessage = e.message();
        return false;
    }
}
