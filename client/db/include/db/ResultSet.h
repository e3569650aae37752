#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// Column types as the gateway reports them. `AnsiText` is a plain (varchar) string, `Text` a Unicode
// (nvarchar) one; GetFieldValue's NULL rule depends on the difference.
enum class ColumnType { Int, Float, Text, AnsiText, DateTime, Blob, Null };

ColumnType ColumnTypeFromName(const QString& name);
QString ColumnTypeName(ColumnType type);

struct Column {
    QString name;
    ColumnType type = ColumnType::Null;
};

// One result of a request. Cell values: qint64 for Int, double for Float, QString for the two text types and
// for DateTime (the gateway's "yyyy-MM-dd HH:mm:ss.zzz" text), QByteArray for Blob, a null QVariant for NULL.
struct ResultSet {
    QList<Column> columns;
    QList<QVariantList> rows;

    // Column index by name, ignoring letter case as the server does; -1 when absent.
    int indexOf(const QString& name) const;
};

struct ExecResult {
    QList<ResultSet> results;
    qint64 rowsAffected = 0;

    // The last result that has columns, or nullptr (a request of statements without a select).
    const ResultSet* lastRows() const;
    // Moves the last result that has columns out (an empty result when there is none).
    ResultSet takeLastRows();
};

// Named parameters of a request, without the leading ':'. Values: integer, double, QString, QByteArray
// (sent as a blob), QDate/QDateTime (sent as the gateway's date-time text), bool (as 0/1), or null.
using Params = QVariantMap;
