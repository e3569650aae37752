#pragma once

#include "db/Connection.h"

#include <QList>

// Several statements that must succeed or fail together, sent as one request: the gateway runs a request's
// statements in one transaction, so either all of them are committed or none is.
//
// Each statement keeps its own parameter names; they are renamed per statement before sending, so two
// statements may both use ":key" with different values.
class UnitOfWork {
public:
    explicit UnitOfWork(Connection& connection) : m_conn(connection) {}

    UnitOfWork& add(const QString& sql, const Params& params = {});
    int size() const { return int(m_statements.size()); }
    void clear() { m_statements.clear(); }

    // The request's text and parameters as they will be sent.
    QString text() const;
    Params params() const;

    // Sends the unit. Throws DbError; on failure nothing of the unit was written.
    ExecResult commit();
    // The same, without throwing: false on failure, with the error kept in lastError().
    bool tryCommit();
    const QString& lastErrorClass() const { return m_errClass; }
    const QString& lastErrorMessage() const { return m_errMessage; }

private:
    struct Statement {
        QString sql;
        Params params;
    };
    Connection& m_conn;
    QList<Statement> m_statements;
    QString m_errClass;
    QString m_errMessage;
};

// Renames every ":name" parameter reference of the text that lies outside string literals, quoted or bracketed
// names and comments to ":<prefix>name".
QString PrefixParameters(const QString& sql, const QString& prefix);
