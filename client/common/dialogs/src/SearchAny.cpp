/*
 * Keeps the picker settings from SetInformation, turns the typed code and title into statement
 * lines with buildSql, runs them into at most RowLimit rows, and lets choose copy one row into
 * csKey, csCode and csName. OrderStr supplies the order line: start() sets it from csOrderby and
 * sortBy replaces it.
 */
#include "dialogs/SearchAny.h"

#include "core/Text.h"
#include "db/Connection.h"

void SearchAny::SetInformation(const QString& captions, const QString& tableName, const QString& keyField,
                               const QString& codeField, const QString& desField, const QString& orderBy,
                               const QString& filter) {
    caption = captions;
    csTableName = tableName;
    csKeyField = keyField;
    csCodeField = codeField;
    csDesField = desField;
    csOrderby = orderBy;
    csFilter = filter;
}

QStringList SearchAny::buildSql(const QString& codeText, const QString& titleText, bool allItems) const {
    QStringList sql;
    sql << QStringLiteral("select top(%1) ").arg(RowLimit) + csKeyField + QStringLiteral(" as keys, ") + csCodeField +
               QStringLiteral(" as code, ") + csDesField + QStringLiteral(" as name from ") + csTableName;
    // An always-true condition, so each optional condition below can begin with "and".
    sql << QStringLiteral("where 1=1");
    if (!codeText.isEmpty())
        sql << QStringLiteral("and ") + csCodeField + QStringLiteral(" like ") + SqlText(codeText + u'%');
    if (!titleText.isEmpty())
        sql << QStringLiteral("and ") + csDesField + QStringLiteral(" like ") +
                   SqlText(u'%' + ToArabicLetters(titleText) + u'%');
    // csFilter is added as a whole line after "where 1=1", so it must carry its own leading "and";
    // allItems leaves it out.
    if (!csFilter.isEmpty() && !allItems) sql << csFilter;
    sql << OrderStr;
    return sql;
}

void SearchAny::run(Connection& connection, const QString& codeText, const QString& titleText, bool allItems) {
    m_rows.clear();
    try {
        const ExecResult r = connection.execute(buildSql(codeText, titleText, allItems).join(QStringLiteral("\r\n")));
        const ResultSet* rs = r.lastRows();
        if (!rs) return;
        const int k = rs->indexOf(QStringLiteral("keys"));
        const int c = rs->indexOf(QStringLiteral("code"));
        const int n = rs->indexOf(QStringLiteral("name"));
        for (const QVariantList& row : rs->rows) {
            // Caps the list even if the result set holds more rows than top() asked for.
            if (m_rows.size() == RowLimit) break;
            m_rows.append({row.value(k), row.value(c).toString(), row.value(n)});
        }
    } catch (const std::exception&) {
        // A throw after some rows were appended would leave a partial list; clearing makes every
        // failure an empty list.
        m_rows.clear();
    }
}

int SearchAny::markedRow() const {
    if (csKey < 0) return -1;
    for (int i = 0; i < m_rows.size(); ++i)
        if (!m_rows[i].keys.isNull() && m_rows[i].keys.toLongLong() == csKey) return i;
    return -1;
}

void SearchAny::sortBy(const QString& field, bool descending) {
    // The field is a result alias (code or name): sortBy("name", true) gives "ORDER BY name DESC".
    OrderStr = QStringLiteral("ORDER BY ") + field + (descending ? QStringLiteral(" DESC") : QString());
}

bool SearchAny::choose(int row) {
    if (row < 0 || row >= m_rows.size() || m_rows[row].keys.isNull()) return false;
    const Row& r = m_rows[row];
    csKey = r.keys.toLongLong();
    csCode = r.code;
    csName = r.name.isNull() ? QString() : r.name.toString();
    return true;
}
