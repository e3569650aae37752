/*
 * Helpers that run small lookups through a Connection. They fill pick lists and combo boxes from
 * queries that return vid and vtitle columns, read one value, compute the next number after a
 * column's maximum, and run statements. Table, field, expression and where text are spliced into
 * the SQL as given, and only params are bound. The plain variants catch DbError and fall back to
 * an empty list or 0. The Checked variants and the SQL overload of FillValComboBox let the error
 * reach the caller, and ExecSql keeps it for LastSqlError().
 */
#include "db/QueryRoutines.h"

namespace {

// Holds the error class and message of the last failed ExecSql; a later success does not clear it.
SqlErrorTexts g_lastSqlError;

// The where text is appended on its own line as given, so it must include any keyword it needs,
// such as where.
QString withWhere(QString sql, const QString& where) {
    if (!where.isEmpty()) sql += QStringLiteral("\r\n") + where;
    return sql;
}

struct PickRows {
    QStringList titles;
    QVariantList ids;
};

// A null result set gives empty lists. Otherwise both columns must exist, found by name, and each
// row adds its title and id at the same position.
PickRows pickRowsOf(const ResultSet* rs) {
    PickRows out;
    if (!rs) return out;
    const int vid = rs->indexOf(QStringLiteral("vid"));
    const int vtitle = rs->indexOf(QStringLiteral("vtitle"));
    if (vid < 0 || vtitle < 0) throw DbError(DbError::NoField, QStringLiteral("query must return vid and vtitle"));
    for (const QVariantList& row : rs->rows) {
        out.titles.append(row[vtitle].toString());
        out.ids.append(row[vid]);
    }
    return out;
}

PickRows readPickRows(Connection& connection, const QString& sql, const Params& params) {
    const ExecResult r = connection.execute(sql, params);
    return pickRowsOf(r.lastRows());
}

// Up to 20 items shows the count plus extra, and more items show 20. So 5 items with extra 1 give
// 6, 25 items give 20, and 20 items with extra 1 give 21.
int capped(qsizetype n, int extra) { return n <= 20 ? int(n) + extra : 20; }

// v + 1 for a number, or a text that holds one; throws otherwise.
qint64 nextOf(const QVariant& v, qint64 defaultValue) {
    // A null maximum, as from an empty table, gives defaultValue, and so does zero. Otherwise the
    // value is read as text and truncated before adding one, so "41" and 41.7 both give 42.
    if (v.isNull()) return defaultValue;
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (!ok) throw DbError(DbError::LookupFailed, QStringLiteral("largest value is not a number"));
    if (d == 0) return defaultValue;
    return qint64(d) + 1;
}

// Reads the column named "val", or the first column when none has that name. A null or absent
// value becomes "" for an AnsiText column and 0 otherwise.
QVariant valueOrNeutral(const ExecResult& r) {
    const ResultSet* rs = r.lastRows();
    if (!rs || rs->columns.isEmpty()) throw DbError(DbError::Protocol, QStringLiteral("the query returned no columns"));
    const int i = std::max(0, rs->indexOf(QStringLiteral("val")));
    const QVariant v = rs->rows.isEmpty() ? QVariant() : rs->rows.first().value(i);
    if (!v.isNull()) return v;
    if (rs->columns[i].type == ColumnType::AnsiText) return QVariant(QString(""));
    return QVariant(qint64(0));
}

}  // namespace

void FillColumnPickList(PickListGrid& grid, const QString& fieldName, Connection& connection, const QString& sql,
                        const Params& params) {
    const int column = grid.columnIndexOfField(fieldName);
    // A field that has no grid column is skipped without running the query.
    if (column < 0) return;
    try {
        const PickRows rows = readPickRows(connection, sql, params);
        grid.setColumnPickList(column, rows.titles, rows.ids, capped(rows.titles.size(), 0));
    } catch (const DbError&) {
        // A pick list that cannot be read stays as it was.
    }
}

void FillCheckedComboBox(const QString& sql, CheckedComboTarget& box, Connection& connection, const QString& hint,
                         const Params& params) {
    // Checks are cleared before the items are removed. The hint is set even when the query fails,
    // and one extra drop-down line is allowed.
    if (box.itemCount() > 0) box.uncheckAll();
    box.clearItems();
    try {
        const PickRows rows = readPickRows(connection, sql, params);
        for (int i = 0; i < rows.titles.size(); ++i) box.addItem(rows.titles[i], rows.ids[i]);
        box.setDropDownCount(capped(rows.titles.size(), 1));
    } catch (const DbError&) {
        // An unreadable list leaves the box empty.
    }
    box.setPlaceholderText(hint);
}

namespace {

void fillValCombo(const PickRows& rows, ValComboTarget& box, bool selectLast) {
    for (int i = 0; i < rows.titles.size(); ++i) box.addItem(rows.titles[i], rows.ids[i]);
    box.setDropDownCount(capped(rows.titles.size(), 0));
    // Selects the last item when selectLast is set and the first otherwise; an empty list selects
    // nothing.
    if (box.itemCount() > 0) box.setCurrentIndex(selectLast ? box.itemCount() - 1 : 0);
}

}  // namespace

void FillValComboBox(const QString& sql, ValComboTarget& box, Connection& connection, bool selectLast,
                     const Params& params) {
    box.clearItems();
    fillValCombo(readPickRows(connection, sql, params), box, selectLast);  // failure reaches the caller
}

void FillValComboBox(const ResultSet& rows, ValComboTarget& box, bool selectLast) {
    box.clearItems();
    fillValCombo(pickRowsOf(&rows), box, selectLast);
}

qint64 GetNextNumberChecked(const QString& table, const QString& field, Connection& connection, const QString& where,
                            qint64 defaultValue, const Params& params) {
    // Table T and field N give "select max(N) as val from T", followed by the where line when one
    // is given.
    const QString sql =
        withWhere(QStringLiteral("select max(") + field + QStringLiteral(") as val from ") + table, where);
    const ExecResult r = connection.execute(sql, params);
    const ResultSet* rs = r.lastRows();
    if (!rs || rs->columns.isEmpty()) throw DbError(DbError::Protocol, QStringLiteral("the query returned no columns"));
    return nextOf(rs->rows.isEmpty() ? QVariant() : rs->rows.first().value(0), defaultValue);
}

// Any DbError, including a maximum that is not a number, comes back as 0 instead of an exception.
QVariant GetNextNumber(const QString& table, const QString& field, Connection& connection, const QString& where,
                       qint64 defaultValue, const Params& params) {
    try {
        return QVariant(GetNextNumberChecked(table, field, connection, where, defaultValue, params));
    } catch (const DbError&) {
        return QVariant(qint64(0));
    }
}

// Builds a parenthesized subquery for use inside another statement, with the null-or-zero test
// done on the server. T, N and default 1 give "(select case when isnull(max(N),0)=0 then 1 else
// max(N)+1 end from T)".
QString NextNumberSql(const QString& table, const QString& field, const QString& where, qint64 defaultValue) {
    QString sql = QStringLiteral("(select case when isnull(max(%1),0)=0 then %2 else max(%1)+1 end from %3")
                      .arg(field, QString::number(defaultValue), table);
    if (!where.isEmpty()) sql += QLatin1Char(' ') + where;
    return sql + QLatin1Char(')');
}

QVariant GetFieldValueChecked(const QString& table, const QString& expression, Connection& connection,
                              const QString& where, const Params& params) {
    // The expression is aliased as val, which is the name valueOrNeutral looks up.
    const QString sql = withWhere(QStringLiteral("select ") + expression + QStringLiteral(" val from ") + table, where);
    return valueOrNeutral(connection.execute(sql, params));
}

// A failure returns 0, the same value a null numeric result gives.
QVariant GetFieldValue(const QString& table, const QString& expression, Connection& connection, const QString& where,
                       const Params& params) {
    try {
        return GetFieldValueChecked(table, expression, connection, where, params);
    } catch (const DbError&) {
        return QVariant(qint64(0));
    }
}

// Returns false instead of throwing and keeps the error's class and message for LastSqlError().
bool ExecSql(const QString& sql, Connection& connection, const Params& params) {
    try {
        connection.execute(sql, params);
        return true;
    } catch (const DbError& e) {
        g_lastSqlError = SqlErrorTexts{e.errorClass(), e.message()};
        return false;
    }
}

const SqlErrorTexts& LastSqlError() { return g_lastSqlError; }
