/*
 * Holds the rows of one query in memory with a current-row cursor and writes single-row edits back
 * to one table. open(), reopen() and openWith() fill it through load(), which also builds a
 * case-insensitive name index. Navigation moves m_cur and keeps the eof and bof flags, and Field
 * objects read cells through cell(). edit() or append() copy a row into m_buffer, and setValue()
 * changes the buffer and records the column in m_assigned. post() then runs writeBack(), which
 * builds insert or update SQL from m_updateTable, m_keyFields and m_identityField; deleteRecord()
 * builds a delete the same way, and both can be prefixed by a guard batch. Moving, locating,
 * appending or refreshing while a row is edited posts it first, so a failed write stops the move.
 */
#include "db/Dataset.h"

#include "db/UnitOfWork.h"

#include <QScopeGuard>

#include <algorithm>

namespace {

// A static null that cell() returns by reference when there is no current row.
const QVariant kNull;

// The types SqlValuesEqual treats as numbers; Bool counts, so true equals 1.
bool isNumeric(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// Column names come from the server's result; plain names go in as they are, anything else bracketed.
QString identifier(const QString& name) {
    // A plain name is non-empty and made only of ASCII letters, digits and underscores, so "Qty_2"
    // stays as it is. "unit price" becomes "[unit price]", and a "]" inside is doubled, so "a]b"
    // becomes "[a]]b]".
    const bool plain = !name.isEmpty() && std::all_of(name.begin(), name.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
    });
    if (plain) return name;
    QString inner = name;
    inner.replace(QLatin1String("]"), QLatin1String("]]"));
    return QLatin1Char('[') + inner + QLatin1Char(']');
}

}  // namespace

// Nulls match only nulls, and two numbers compare as doubles, so int 3 equals double 3.0. A number
// against text parses the trimmed text, so " 12.50" equals 12.5. Anything else falls back to a
// text compare using cs.
bool SqlValuesEqual(const QVariant& a, const QVariant& b, Qt::CaseSensitivity cs) {
    const bool an = !a.isValid() || a.isNull();
    const bool bn = !b.isValid() || b.isNull();
    if (an || bn) return an && bn;
    // Binary contents compare byte by byte: as text, different invalid bytes decode alike and an edit of a
    // stored file would be taken for "unchanged" and never written.
    if (a.typeId() == QMetaType::QByteArray || b.typeId() == QMetaType::QByteArray)
        return a.typeId() == b.typeId() && a.toByteArray() == b.toByteArray();
    if (isNumeric(a) && isNumeric(b)) return a.toDouble() == b.toDouble();
    if (isNumeric(a) != isNumeric(b)) {
        // A number typed as text against a numeric field: compare as numbers when the text is one.
        bool ok = false;
        // If the text is not a number, ok stays false and the text comparison below decides; "abc"
        // against 0 compares "abc" with "0".
        const double t = (isNumeric(a) ? b : a).toString().trimmed().toDouble(&ok);
        if (ok) return t == (isNumeric(a) ? a : b).toDouble();
    }
    return a.toString().compare(b.toString(), cs) == 0;
}

// ---- Field ---------------------------------------------------------------------------------------------------

QString Field::name() const { return m_ds->m_columns[m_index].name; }
ColumnType Field::type() const { return m_ds->m_columns[m_index].type; }
// Reads through Dataset::cell, so while the dataset edits or inserts, a Field shows the unposted
// buffer value.
QVariant Field::value() const { return m_ds->cell(m_index); }
bool Field::isNull() const {
    const QVariant& v = m_ds->cell(m_index);
    return !v.isValid() || v.isNull();
}
QString Field::asString() const { return isNull() ? QString() : value().toString(); }
// Null gives 0, and a double is rounded, so 2.5 gives 3. Other values convert directly, but text
// that is not an integer, such as "7.6", is parsed as a double and rounded to 8. Text that is no
// number at all gives 0.
qint64 Field::asInt() const {
    if (isNull()) return 0;
    const QVariant v = value();
    if (v.typeId() == QMetaType::Double) return qRound64(v.toDouble());
    bool ok = false;
    const qint64 i = v.toLongLong(&ok);
    return ok ? i : qRound64(v.toString().trimmed().toDouble());
}
double Field::asFloat() const { return isNull() ? 0.0 : value().toDouble(); }
QDateTime Field::asDateTime() const {
    if (isNull()) return {};
    const QVariant v = value();
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
    const QString s = v.toString().trimmed();
    // The formats are tried in order and the first that parses wins. A date-only text gives
    // midnight of that day, and text matching none gives an invalid QDateTime.
    for (const char* f : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss.zzz",
                          "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd"}) {
        const QDateTime dt = QDateTime::fromString(s, QLatin1String(f));
        if (dt.isValid()) return dt;
    }
    return {};
}

// ---- Dataset -------------------------------------------------------------------------------------------------

Dataset::Dataset(Connection* connection, QObject* parent) : QObject(parent), m_conn(connection) {}

// The statement lines are joined with CRLF.
QString Dataset::sqlText() const { return m_sql.join(QStringLiteral("\r\n")); }

void Dataset::open() {
    if (!m_conn) throw DbError(DbError::NotConnected, QStringLiteral("dataset has no connection"));
    // Re-opening an open dataset goes through close() first, so afterClose is emitted before
    // afterOpen.
    if (isOpen()) close();
    load(m_conn->execute(sqlText(), m_params).takeLastRows());
    setState(State::Browse);
    emit afterOpen();
    // force makes afterScroll fire even when m_cur already held this value. bof is set after the
    // call because setCurrent resets it.
    setCurrent(m_rows.isEmpty() ? -1 : 0, true);
    m_bof = true;
}

// Takes rows supplied by the caller instead of running a query, so no connection is needed.
void Dataset::openWith(ResultSet rows) {
    closeForNewRows();
    load(std::move(rows));
    setState(State::Browse);
    emit afterOpen();
    setCurrent(m_rows.isEmpty() ? -1 : 0, true);
    m_bof = true;
}

void Dataset::reopen() {
    if (!m_conn) throw DbError(DbError::NotConnected, QStringLiteral("dataset has no connection"));
    // The query runs before the old rows are dropped, so if it throws, the dataset keeps its
    // previous rows and state.
    ResultSet rs = m_conn->execute(sqlText(), m_params).takeLastRows();
    closeForNewRows();
    load(std::move(rs));
    setState(State::Browse);
    emit afterOpen();
    setCurrent(m_rows.isEmpty() ? -1 : 0, true);
    m_bof = true;
}

// Replaces the columns and rows and maps each lower-cased column name to its first index. With
// columns "ID" and "id", the name maps to 0 and the second column is reachable only by index.
void Dataset::load(ResultSet&& rs) {
    m_columns = std::move(rs.columns);
    m_rows = std::move(rs.rows);
    m_index.clear();
    for (int i = 0; i < m_columns.size(); ++i) {
        const QString key = m_columns[i].name.toLower();
        if (!m_index.contains(key)) m_index.insert(key, i);
    }
}

void Dataset::closeForNewRows() {
    if (!isOpen()) return;
    // m_replacing is true only while close() runs from here, so handlers of afterClose can tell a
    // row replacement from a plain close.
    m_replacing = true;
    auto done = qScopeGuard([this] { m_replacing = false; });
    close();
}

// Does nothing when already closed. Otherwise it drops rows, columns, the buffer and the cursor,
// then goes Inactive and emits afterClose.
void Dataset::close() {
    if (!isOpen()) return;
    m_rows.clear();
    m_columns.clear();
    m_index.clear();
    m_buffer.clear();
    m_assigned.clear();
    m_cur = -1;
    m_eof = m_bof = true;
    setState(State::Inactive);
    emit afterClose();
}

// Runs the statement without touching the loaded rows and returns the server's affected-row count.
qint64 Dataset::execSql() {
    if (!m_conn) throw DbError(DbError::NotConnected, QStringLiteral("dataset has no connection"));
    return m_conn->execute(sqlText(), m_params).rowsAffected;
}

// A pending edit is posted first, and the bookmark is taken before reloading. m_cur is set to -1
// so the repositioning below always emits afterScroll. If the old row is not found, the cursor
// keeps its old index clamped to the new size: row 7 with 5 rows left goes to row 4.
void Dataset::refresh() {
    if (!isOpen()) throw DbError(DbError::State, QStringLiteral("dataset is not open"));
    if (m_state != State::Browse) post();
    const Bookmark b = bookmark();
    load(m_conn->execute(sqlText(), m_params).takeLastRows());
    m_cur = -1;
    emit afterRefresh();
    if (!gotoBookmark(b)) setCurrent(m_rows.isEmpty() ? -1 : std::clamp(b.row, 0, int(m_rows.size()) - 1), true);
}

void Dataset::setState(State s) {
    if (m_state == s) return;
    m_state = s;
    emit stateChanged(s);
}

// Resets eof and bof to "no rows" before the unchanged-row check, and callers then set whichever
// flag applies. afterScroll fires only when the row changes or force is set.
void Dataset::setCurrent(int row, bool force) {
    m_eof = m_rows.isEmpty();
    m_bof = m_rows.isEmpty();
    if (row == m_cur && !force) return;
    m_cur = row;
    emit afterScroll();
}

// Each move posts a pending edit first; the isOpen() check skips that when the dataset is
// inactive.
void Dataset::first() {
    if (m_state != State::Browse && isOpen()) post();
    setCurrent(m_rows.isEmpty() ? -1 : 0);
    m_bof = true;
}

void Dataset::last() {
    if (m_state != State::Browse && isOpen()) post();
    // On an empty dataset this sets m_cur to -1.
    setCurrent(int(m_rows.size()) - 1);
    m_eof = true;
}

void Dataset::next() {
    if (m_state != State::Browse && isOpen()) post();
    // At the last row, next() leaves the cursor in place and only raises eof. prior() does the
    // same with bof at the first row.
    if (m_cur + 1 < m_rows.size()) {
        setCurrent(m_cur + 1);
    } else {
        m_eof = true;
    }
}

void Dataset::prior() {
    if (m_state != State::Browse && isOpen()) post();
    if (m_cur > 0) {
        setCurrent(m_cur - 1);
    } else {
        m_bof = true;
    }
}

void Dataset::moveTo(int row) {
    if (m_state != State::Browse && isOpen()) post();
    // An out-of-range row is ignored without an error.
    if (row < 0 || row >= m_rows.size()) return;
    setCurrent(row);
}

QStringList Dataset::fieldNames() const {
    QStringList names;
    for (const Column& c : m_columns) names.append(c.name);
    return names;
}

// Lookups ignore case, so "Qty" and "QTY" find the same column; an absent name gives -1.
int Dataset::fieldIndex(const QString& name) const { return m_index.value(name.toLower(), -1); }

Field Dataset::field(const QString& name) const {
    const int i = fieldIndex(name);
    if (i < 0) throw DbError(DbError::NoField, QStringLiteral("field not found: ") + name);
    return Field(this, i);
}

const QVariant& Dataset::cell(int index) const {
    // In Edit or Insert every field reads from the buffer, whatever the current row is. With no
    // current row, the static null is returned, so the reference points at storage that outlives
    // the call.
    if (m_state == State::Edit || m_state == State::Insert) return m_buffer[index];
    if (m_cur < 0 || m_cur >= m_rows.size()) return kNull;
    return m_rows[m_cur][index];
}

// A linear scan that returns the first row where every listed column matches. If values is shorter
// than indexes, the missing entries read as invalid QVariants and match only nulls.
int Dataset::findRow(const QList<int>& indexes, const QVariantList& values, Qt::CaseSensitivity cs) const {
    for (int r = 0; r < m_rows.size(); ++r) {
        bool all = true;
        for (int k = 0; k < indexes.size() && all; ++k)
            all = SqlValuesEqual(m_rows[r][indexes[k]], values.value(k), cs);
        if (all) return r;
    }
    return -1;
}

bool Dataset::locate(const QString& fieldName, const QVariant& value, Qt::CaseSensitivity cs) {
    return locate(QStringList{fieldName}, QVariantList{value}, cs);
}

// An unknown name throws NoField through field(), and the cursor moves only on a match.
bool Dataset::locate(const QStringList& names, const QVariantList& values, Qt::CaseSensitivity cs) {
    if (!isOpen()) return false;
    if (m_state != State::Browse) post();
    QList<int> idx;
    for (const QString& n : names) idx.append(field(n).index());
    const int r = findRow(idx, values, cs);
    if (r < 0) return false;
    setCurrent(r);
    return true;
}

QVariantList Dataset::keyValuesOf(const QVariantList& row) const {
    QVariantList keys;
    for (const QString& k : m_keyFields) {
        const int i = fieldIndex(k);
        // A key field missing from the result contributes an invalid value.
        keys.append(i >= 0 ? row.value(i) : QVariant());
    }
    return keys;
}

Bookmark Dataset::bookmark() const {
    Bookmark b;
    if (m_cur < 0 || m_cur >= m_rows.size()) return b;
    b.row = m_cur;
    // Key values let the bookmark find its row again after a reload that reorders rows. Without
    // key fields, only the row number is kept.
    if (!m_keyFields.isEmpty()) b.keys = keyValuesOf(m_rows[m_cur]);
    return b;
}

bool Dataset::gotoBookmark(const Bookmark& b) {
    if (!b.isValid() || !isOpen()) return false;
    // With keys, the row is found by an exact, case-sensitive match, and a key field missing from
    // the current columns fails the lookup. Without keys, the stored row number is reused if it is
    // still in range.
    if (!b.keys.isEmpty()) {
        QList<int> idx;
        for (const QString& k : m_keyFields) {
            const int i = fieldIndex(k);
            if (i < 0) return false;
            idx.append(i);
        }
        const int r = findRow(idx, b.keys, Qt::CaseSensitive);
        if (r < 0) return false;
        setCurrent(r);
        return true;
    }
    if (b.row >= m_rows.size()) return false;
    setCurrent(b.row);
    return true;
}

// ---- editing and write-back ----------------------------------------------------------------------------------

void Dataset::requireUpdatable(const char* what) const {
    // Editing needs an open dataset and a table name to write to.
    if (m_state == State::Inactive) throw DbError(DbError::State, QStringLiteral("dataset is not open"));
    if (m_updateTable.isEmpty())
        throw DbError(DbError::State, QStringLiteral("dataset has no update table: cannot ") + QLatin1String(what));
}

void Dataset::edit() {
    requireUpdatable("edit");
    if (m_state == State::Edit || m_state == State::Insert) return;
    if (m_cur < 0) {
        // Editing an empty dataset starts a new row, as entry dialogs opened on a missing record expect.
        append();
        return;
    }
    // The buffer starts as a copy of the stored row, and only columns later passed to setValue are
    // written back.
    m_buffer = m_rows[m_cur];
    m_assigned.clear();
    setState(State::Edit);
}

void Dataset::append() {
    requireUpdatable("insert");
    if (m_state != State::Browse) post();
    // A new row starts as all nulls, one entry per column.
    m_buffer = QVariantList(m_columns.size());
    m_assigned.clear();
    setState(State::Insert);
}

void Dataset::setValue(const QString& name, const QVariant& value) {
    if (m_state != State::Edit && m_state != State::Insert)
        throw DbError(DbError::State, QStringLiteral("dataset is not in edit or insert state"));
    const int i = field(name).index();
    // Every assignment marks the column, even when the value is the same; for updates, writeBack
    // later drops the columns that did not change.
    m_buffer[i] = value;
    m_assigned.insert(i);
    emit dataChanged(m_columns[i].name);
}

void Dataset::cancel() {
    if (m_state != State::Edit && m_state != State::Insert) return;
    // Discards the buffer; afterScroll lets views show the stored row again.
    m_buffer.clear();
    m_assigned.clear();
    setState(State::Browse);
    emit afterScroll();
}

void Dataset::post() {
    if (m_state != State::Edit && m_state != State::Insert) return;
    // writeBack runs before any local change, so when it throws, the dataset stays in Edit or
    // Insert with the buffer intact. An inserted row goes to the end and becomes current.
    writeBack();
    if (m_state == State::Insert) {
        m_rows.append(m_buffer);
        m_cur = int(m_rows.size()) - 1;
    } else {
        m_rows[m_cur] = m_buffer;
    }
    m_buffer.clear();
    m_assigned.clear();
    setState(State::Browse);
    m_eof = m_bof = false;
    emit afterPost();
    emit afterScroll();
}

void Dataset::writeBack() {
    if (!m_conn) throw DbError(DbError::NotConnected, QStringLiteral("dataset has no connection"));
    // The assigned columns are sorted so column lists and placeholder numbers follow column order.
    // Assigning column 3 and then column 1 binds column 1 to :w0 and column 3 to :w1.
    QList<int> cols(m_assigned.cbegin(), m_assigned.cend());
    std::sort(cols.begin(), cols.end());
    Params params;

    if (m_state == State::Insert) {
        QString sql;
        if (cols.isEmpty()) {
            // With nothing assigned, the row takes the table's default values.
            sql = QStringLiteral("insert into %1 default values").arg(m_updateTable);
        } else {
            QStringList names, holders;
            for (int i = 0; i < cols.size(); ++i) {
                names.append(identifier(m_columns[cols[i]].name));
                holders.append(QStringLiteral(":w%1").arg(i));
                params.insert(QStringLiteral("w%1").arg(i), m_buffer[cols[i]]);
            }
            sql = QStringLiteral("insert into %1 (%2)\r\nvalues (%3)")
                      .arg(m_updateTable, names.join(QLatin1Char(',')), holders.join(QLatin1Char(',')));
        }
        // A named identity field that is missing from the result is an error. When it exists, the
        // batch also selects SCOPE_IDENTITY() and requires a positive value, which goes into the
        // buffer so the appended row carries its new key.
        const int idField = m_identityField.isEmpty() ? -1 : fieldIndex(m_identityField);
        if (!m_identityField.isEmpty() && idField < 0)
            throw DbError(DbError::NoField, QStringLiteral("field not found: ") + m_identityField);
        if (idField < 0) {
            const QString text = guarded(sql, params);
            m_conn->execute(text, params);
            return;
        }
        sql += QStringLiteral(";\r\nselect SCOPE_IDENTITY() as id");
        const QString text = guarded(sql, params);
        const ExecResult r = m_conn->execute(text, params);
        const ResultSet* rs = r.lastRows();
        const QVariant id = rs && !rs->rows.isEmpty() ? rs->rows[0].value(0) : QVariant();
        if (id.isNull() || id.toLongLong() <= 0)
            throw DbError(DbError::NoIdentity, QStringLiteral("the new row's key was not returned"));
        m_buffer[idField] = id.toLongLong();
        return;
    }

    if (m_keyFields.isEmpty()) throw DbError(DbError::State, QStringLiteral("dataset has no key fields"));
    // Key values come from the stored row, not the buffer, so a row whose key column was just
    // edited is still found by its old key.
    const QVariantList& original = m_rows[m_cur];
    QStringList where;
    for (int k = 0; k < m_keyFields.size(); ++k) {
        const int i = field(m_keyFields[k]).index();
        where.append(QStringLiteral("%1=:k%2").arg(identifier(m_columns[i].name)).arg(k));
        params.insert(QStringLiteral("k%1").arg(k), original[i]);
    }
    QStringList sets;
    for (int i : cols) {
        // A column is skipped only if its value equals the stored one and has the same type, so
        // changing 5 to "5" is still written. Placeholders are numbered by sets.size(), so they
        // stay consecutive when columns are skipped.
        if (SqlValuesEqual(m_buffer[i], original[i]) && m_buffer[i].typeId() == original[i].typeId()) continue;
        const QString holder = QStringLiteral("w%1").arg(sets.size());
        sets.append(identifier(m_columns[i].name) + QStringLiteral("=:") + holder);
        params.insert(holder, m_buffer[i]);
    }
    if (sets.isEmpty()) return;  // nothing changed: no request
    const QString sql = QStringLiteral("update %1 set %2\r\nwhere %3")
                            .arg(m_updateTable, sets.join(QLatin1Char(',')), where.join(QLatin1String(" and ")));
    const QString text = guarded(sql, params);
    // No affected row means the key no longer matches, and this is reported as RecordChanged.
    // post() stops at the throw, so the local row keeps its old values.
    if (m_conn->execute(text, params).rowsAffected < 1)
        throw DbError(DbError::RecordChanged,
                      QStringLiteral("the row was not found: changed or deleted by another user"));
}

// Puts the guard batch before the statement in one request. Guard parameters go into params under
// a "g_" prefix, so they cannot collide with the k and w names, and the guard text is passed
// through PrefixParameters with the same prefix.
QString Dataset::guarded(const QString& sql, Params& params) const {
    if (m_guardSql.isEmpty()) return sql;
    for (auto it = m_guardParams.cbegin(); it != m_guardParams.cend(); ++it)
        params.insert(QStringLiteral("g_") + it.key(), it.value());
    return PrefixParameters(m_guardSql, QStringLiteral("g_")) + QStringLiteral(";\r\n") + sql;
}

void Dataset::deleteRecord() {
    requireUpdatable("delete");
    // An unposted insert has nothing stored, so deleting it only cancels. An edit in progress is
    // discarded and the stored row is deleted.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_state == State::Edit) cancel();
    if (m_cur < 0) throw DbError(DbError::State, QStringLiteral("no current row to delete"));
    if (m_keyFields.isEmpty()) throw DbError(DbError::State, QStringLiteral("dataset has no key fields"));
    Params params;
    QStringList where;
    for (int k = 0; k < m_keyFields.size(); ++k) {
        const int i = field(m_keyFields[k]).index();
        where.append(QStringLiteral("%1=:k%2").arg(identifier(m_columns[i].name)).arg(k));
        params.insert(QStringLiteral("k%1").arg(k), m_rows[m_cur][i]);
    }
    const QString sql =
        QStringLiteral("delete from %1\r\nwhere %2").arg(m_updateTable, where.join(QLatin1String(" and ")));
    const QString text = guarded(sql, params);
    if (m_conn->execute(text, params).rowsAffected < 1)
        throw DbError(DbError::RecordChanged,
                      QStringLiteral("the row was not found: changed or deleted by another user"));
    m_rows.removeAt(m_cur);
    // The cursor stays on the same index, which now holds the following row, or moves to the new
    // last row: deleting index 4 of 5 rows leaves index 3.
    const int next = m_rows.isEmpty() ? -1 : std::min(m_cur, int(m_rows.size()) - 1);
    emit afterDelete();
    setCurrent(next, true);
}
