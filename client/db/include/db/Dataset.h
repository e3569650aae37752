#pragma once

#include "db/Connection.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QStringList>

class Dataset;

// A view of one field of a dataset's current row (or of the row being edited or inserted).
class Field {
public:
    Field(const Dataset* ds, int index) : m_ds(ds), m_index(index) {}
    QString name() const;
    ColumnType type() const;
    QVariant value() const;
    bool isNull() const;
    // NULL gives "" / 0 / 0.0; texts that hold numbers convert.
    QString asString() const;
    qint64 asInt() const;
    double asFloat() const;
    // A DateTime field (or a text in the gateway's date-time form); invalid for NULL.
    QDateTime asDateTime() const;
    int index() const { return m_index; }

private:
    const Dataset* m_ds;
    int m_index;
};

// Identifies a row across scrolling and refreshes: by its key values when the dataset has key fields,
// otherwise by its position.
struct Bookmark {
    int row = -1;
    QVariantList keys;
    bool isValid() const { return row >= 0; }
};

// Rows of one select, read at once, with a current row.
//
// Write-back: given an update table and its key fields, each posted insert, edit or delete is written to that
// table at once, one request per post, every value a named parameter. Only the fields assigned during the
// insert or changed during the edit are written, so a dataset read from a view can write the table columns it
// shares with it. When an identity field is named, the insert's request also reads the new key back
// (SCOPE_IDENTITY() in the same text, so another client's insert can never be returned) and stores it in the
// row. A failed post raises DbError and leaves the dataset in its edit or insert state with the typed values
// kept, so nothing is lost; the caller may post again or cancel.
class Dataset : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    Q_ENUM(State)

    explicit Dataset(Connection* connection = nullptr, QObject* parent = nullptr);

    void setConnection(Connection* connection) { m_conn = connection; }
    Connection* connection() const { return m_conn; }

    // SQL lines, joined by line breaks when sent; windows edit single lines between opens.
    QStringList& sql() { return m_sql; }
    const QStringList& sql() const { return m_sql; }
    void setSql(const QStringList& lines) { m_sql = lines; }
    QString sqlText() const;

    // Named parameters (":name" in the text, without the colon here).
    void setParam(const QString& name, const QVariant& value) { m_params.insert(name, value); }
    void clearParams() { m_params.clear(); }
    const Params& params() const { return m_params; }

    void open();
    // Opens on rows the caller read (a window that sends its opening reads as one request); from then on the
    // dataset is as open() would have left it, and refresh() reads with its own SQL text.
    void openWith(ResultSet rows);
    // Like open(), but the rows are replaced only when the statement succeeds: a failure raises DbError and
    // leaves the dataset as it was (rows, current row, state). A closed dataset is simply opened.
    void reopen();
    void close();
    bool isOpen() const { return m_state != State::Inactive; }
    // True while reopen() or openWith() closes an open dataset on the way to its new rows: the rows are
    // already in hand and afterOpen follows at once, with no request or event loop in between. A grid can
    // skip emptying itself on that afterClose and replace its rows once, on afterOpen.
    bool isReplacingRows() const { return m_replacing; }
    // Runs the text without keeping rows; returns the rows affected.
    qint64 execSql();
    // Runs the text again and returns to the same row (by key when keys are set, else by position).
    void refresh();

    State state() const { return m_state; }
    int recordCount() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    // Current row, 0-based; -1 when there is none.
    int recNo() const { return m_cur; }
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    void first();
    void last();
    void next();
    void prior();
    void moveTo(int row);

    int fieldCount() const { return int(m_columns.size()); }
    QStringList fieldNames() const;
    bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }
    int fieldIndex(const QString& name) const;
    // Throws DbError::NoField for an unknown name.
    Field field(const QString& name) const;
    Field operator[](const QString& name) const { return field(name); }
    QVariant value(const QString& name) const { return field(name).value(); }

    // All rows as read (posted edits included), for models that show every row without moving the current
    // one; cells as in ResultSet, in field order. Shared, so copying is cheap.
    const QList<QVariantList>& rows() const { return m_rows; }
    QVariant valueAt(int row, int fieldIndex) const { return m_rows.value(row).value(fieldIndex); }

    // Finds the first row whose fields equal the values (numbers compared as numbers, texts as texts) and
    // makes it current. False leaves the current row where it was.
    bool locate(const QString& fieldName, const QVariant& value, Qt::CaseSensitivity cs = Qt::CaseSensitive);
    bool locate(const QStringList& fieldNames, const QVariantList& values, Qt::CaseSensitivity cs = Qt::CaseSensitive);

    Bookmark bookmark() const;
    // False when the row no longer exists; the current row is then unchanged.
    bool gotoBookmark(const Bookmark& bookmark);

    // Write-back configuration.
    void setUpdateTable(const QString& table) { m_updateTable = table; }
    QString updateTable() const { return m_updateTable; }
    void setKeyFields(const QStringList& fields) { m_keyFields = fields; }
    QStringList keyFields() const { return m_keyFields; }
    void setIdentityField(const QString& field) { m_identityField = field; }
    // A statement sent first in every write-back request (insert, edit, delete), in the same transaction:
    // when it raises an error nothing of the post is written and the post fails with that error. Its
    // parameters are its own (renamed before sending). An empty text removes the guard.
    void setWriteGuard(const QString& sql, const Params& params = {}) {
        m_guardSql = sql;
        m_guardParams = params;
    }
    QString writeGuard() const { return m_guardSql; }

    // On an empty dataset, edit() starts an insert.
    void edit();
    // A new empty row at the end; it becomes part of the rows only when posted.
    void append();
    void setValue(const QString& name, const QVariant& value);
    void post();
    void cancel();
    void deleteRecord();

signals:
    void afterOpen();
    // refresh() replaced the rows (the current row follows its bookmark).
    void afterRefresh();
    void afterClose();
    void afterScroll();
    void afterPost();
    void afterDelete();
    // A field of the edited or inserted row got a new value.
    void dataChanged(const QString& fieldName);
    void stateChanged(Dataset::State state);

private:
    friend class Field;
    const QVariant& cell(int index) const;
    void load(ResultSet&& rs);
    // close() on the way to rows already read (isReplacingRows() is true meanwhile).
    void closeForNewRows();
    void setState(State s);
    void setCurrent(int row, bool force = false);
    void requireUpdatable(const char* what) const;
    QVariantList keyValuesOf(const QVariantList& row) const;
    int findRow(const QList<int>& indexes, const QVariantList& values, Qt::CaseSensitivity cs) const;
    void writeBack();
    // The write statement with the write guard in front, parameters merged.
    QString guarded(const QString& sql, Params& params) const;

    Connection* m_conn;
    QStringList m_sql;
    Params m_params;
    QList<Column> m_columns;
    QHash<QString, int> m_index;  // lower-case name -> column
    QList<QVariantList> m_rows;
    int m_cur = -1;
    bool m_eof = true;
    bool m_bof = true;
    State m_state = State::Inactive;
    bool m_replacing = false;

    QString m_updateTable;
    QStringList m_keyFields;
    QString m_identityField;
    QString m_guardSql;
    Params m_guardParams;
    QVariantList m_buffer;  // row being edited or inserted
    QSet<int> m_assigned;   // fields set during this edit or insert
};

// Equality used by locate and bookmarks: NULL equals only NULL, numbers compare as numbers, the rest as text.
bool SqlValuesEqual(const QVariant& a, const QVariant& b, Qt::CaseSensitivity cs = Qt::CaseSensitive);
