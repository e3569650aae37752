#pragma once

#include "db/Connection.h"
#include "db/FillTargets.h"

// The shared query routines. Table, field, expression and where texts are program text and go into SQL as
// they are: anything typed or read from data must already be a parameter (pass it in `params`) or have gone
// through SqlText. The where text, when not empty, is sent as a second line.

// Lists from a query returning `vid` and `vtitle`, in query order. Failures are ignored as stated per routine.
void FillColumnPickList(PickListGrid& grid, const QString& fieldName, Connection& connection, const QString& sql,
                        const Params& params = {});
void FillCheckedComboBox(const QString& sql, CheckedComboTarget& box, Connection& connection, const QString& hint,
                         const Params& params = {});
// The one filler whose open failure reaches the caller (as DbError).
void FillValComboBox(const QString& sql, ValComboTarget& box, Connection& connection, bool selectLast,
                     const Params& params = {});
// The same from rows already read (one result of a request that carried several reads).
void FillValComboBox(const ResultSet& rows, ValComboTarget& box, bool selectLast);

// Largest value plus 1: "select max(field) as val from table". NULL or 0 gives the default; any failure 0.
// For display only: a caller that stores the number uses GetNextNumberChecked.
QVariant GetNextNumber(const QString& table, const QString& field, Connection& connection, const QString& where,
                       qint64 defaultValue, const Params& params = {});
// The same rule; a failure raises DbError instead of giving 0.
qint64 GetNextNumberChecked(const QString& table, const QString& field, Connection& connection, const QString& where,
                            qint64 defaultValue, const Params& params = {});

// GetNextNumber's rule as an SQL expression, for computing a number inside the unit of work that stores it:
// "insert into T (num, ...) select <NextNumberSql(...)>, ..." runs the look-up and the insert in one transaction,
// so two shops cannot take the same number and a failed look-up cannot store 0.
QString NextNumberSql(const QString& table, const QString& field, const QString& where, qint64 defaultValue);

// One value: "select expression val from table". A NULL value (also no row) gives "" when the column is a plain
// string (ansitext), else 0 - a NULL Unicode text gives 0 as well. Any failure gives 0. For display only: a
// caller that writes based on the value uses GetFieldValueChecked.
QVariant GetFieldValue(const QString& table, const QString& expression, Connection& connection, const QString& where,
                       const Params& params = {});
// The same NULL rule; a failure raises DbError instead of giving 0.
QVariant GetFieldValueChecked(const QString& table, const QString& expression, Connection& connection,
                              const QString& where, const Params& params = {});

// Runs a statement; true on success. A failure returns false without a message and keeps the failure's class
// and message as the last SQL error. Whatever the request had written is rolled back by the gateway.
bool ExecSql(const QString& sql, Connection& connection, const Params& params = {});

struct SqlErrorTexts {
    QString errorClass;
    QString message;
};
// The last failure kept by ExecSql (process-wide, GUI thread).
const SqlErrorTexts& LastSqlError();
