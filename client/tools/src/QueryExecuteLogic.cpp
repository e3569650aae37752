/*
 * Holds the parts of the SQL tool that need no widgets. LooksLikeWrite scans a text the way the
 * gateway does, and ShapeColumns sizes and formats the grid columns from a result's field types.
 * runQuery and executeScript send the text in one request each and record the rows changed. The
 * catalogue helpers fill the object tree and dtlQ, swallowing database errors.
 */
#include "tools/QueryExecute.h"

#include "core/Text.h"
#include "db/QueryRoutines.h"

#include <array>

QueryExecuteLogic::QueryExecuteLogic(Connection& connection)
    : m_conn(connection), m_mainQ(&connection), m_dtlQ(&connection) {}

bool QueryExecuteLogic::LooksLikeWrite(const QString& text) {
    // Byte for byte the gateway's reading of the text (UTF-8; letters outside ASCII are not word characters).
    static constexpr std::array<const char*, 25> writers = {
        "insert",  "update", "delete", "replace", "exec",     "execute", "create", "drop",     "alter",
        "declare", "set",    "into",   "merge",   "truncate", "begin",   "commit", "rollback", "savepoint",
        "release", "pragma", "vacuum", "reindex", "analyze",  "attach",  "detach"};
    const QByteArray sql = text.toUtf8();
    auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    bool first = true;
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n) {
        const char c = sql[i];
        // Quoted text is skipped up to its closing character. An unclosed quote consumes the rest
        // of the text, so nothing after it counts. For example, select 'drop' returns false.
        if (c == '\'' || c == '"' || c == '[' || c == '`') {
            const char close = c == '[' ? ']' : c;
            for (++i; i < n && sql[i] != close; ++i) {
            }
            ++i;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            while (i < n && sql[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            // An unclosed block comment also ends the scan.
            const qsizetype e = sql.indexOf("*/", i + 2);
            i = e < 0 ? n : e + 2;
        } else if (alpha(c) || c == '_') {
            const qsizetype s = i;
            while (i < n && (alpha(sql[i]) || digit(sql[i]) || sql[i] == '_')) ++i;
            // QByteArray::toLower changes only ASCII letters, which are the only letters a word
            // can hold here.
            const QByteArray w = sql.mid(s, i - s).toLower();
            // Only the first word gets this test: "exec p" is true at once. "with x as (select 1)
            // insert into t" passes it and is caught by "insert" in the list below.
            if (first && w != "select" && w != "with") return true;
            first = false;
            for (const char* k : writers)
                if (w == k) return true;
        } else {
            ++i;
        }
    }
    return false;
}

QList<GridColumn> QueryExecuteLogic::ShapeColumns(const Dataset& result) {
    QList<GridColumn> columns;
    const QStringList names = result.fieldNames();
    for (int f = 0; f < names.size(); ++f) {
        GridColumn c;
        c.field = names[f];
        c.title = names[f];
        c.width = 100;
        // The row's value is taken at index f, so the row layout must follow the order of
        // fieldNames.
        switch (result.field(names[f]).type()) {
        case ColumnType::AnsiText: {
            // The field's data size: its longest value plus the terminator.
            qsizetype longest = 0;
            for (const QVariantList& row : result.rows())
                longest = std::max(longest, row.value(f).toString().toUtf8().size());
            const qsizetype size = longest + 1;
            // Longest value 10 bytes gives size 11 and width 80, 11 bytes gives 120, and over 100
            // bytes gives 200. Lengths are UTF-8 bytes, so a Persian letter counts twice.
            c.width = size <= 11 ? 80 : size <= 101 ? 120 : 200;
            break;
        }
        case ColumnType::Int:
            c.format = QStringLiteral("0;(0)");
            c.width = 80;
            break;
        case ColumnType::Float:
            c.format = QStringLiteral(",0;(,0)");
            c.width = 120;
            c.footer = FooterKind::Sum;
            c.footerFormat = QStringLiteral(",0;(,0)");
            break;
        case ColumnType::DateTime:
            c.width = 80;
            break;
        case ColumnType::Text:
            c.width = 150;
            break;
        default:
            break;
        }
        columns << c;
    }
    return columns;
}

void QueryExecuteLogic::runQuery(const QString& sql) {
    m_mainQ.close();
    m_mainQ.setSql({sql});
    // Cleared before the request, so a throwing execute leaves the count at zero rather than an
    // older value.
    m_rows = 0;
    // One request: the last result set goes to the grid, the rows changed are kept for a text without one.
    ExecResult result = m_conn.execute(sql);
    m_rows = result.rowsAffected;
    // The dataset is opened from rows already fetched, not by a second query.
    m_mainQ.openWith(result.takeLastRows());
}

bool QueryExecuteLogic::executeScript(const QString& sql) {
    m_error.clear();
    m_rows = 0;
    try {
        m_rows = m_conn.execute(sql).rowsAffected;
        return true;
    } catch (const DbError& e) {
        // On failure the count stays zero and the message keeps the gateway's error class in
        // front.
        m_error = e.errorClass() + QStringLiteral(": ") + e.message();
        return false;
    }
}

QStringList QueryExecuteLogic::objectNames(bool views) {
    QStringList names;
    Dataset treeQ(&m_conn);
    // xtype U lists user tables and V lists views, ordered by name.
    treeQ.setSql({QStringLiteral("SELECT name tablename FROM SYSOBJECTS where xtype='") +
                  (views ? QStringLiteral("V") : QStringLiteral("U")) + QStringLiteral("' order by name")});
    try {
        treeQ.open();
        for (const QVariantList& row : treeQ.rows()) names << row.value(0).toString();
    } catch (const DbError&) {
    }
    return names;
}

QStringList QueryExecuteLogic::TableDetailsSql(const QString& name) {
    return {QStringLiteral("select"),
            QStringLiteral("\tCOLUMN_NAME field_name,'' View_script,"),
            QStringLiteral("\tDATA_TYPE field_type,"),
            QStringLiteral("\tCHARACTER_MAXIMUM_LENGTH  field_length,"),
            QStringLiteral("\tcase when IS_NULLABLE = 'NO' then '0' else '1' end field_not_null_constraint"),
            QStringLiteral("from INFORMATION_SCHEMA.COLUMNS"),
            QStringLiteral("where TABLE_NAME=") + SqlText(name.toUpper()),
            QStringLiteral("order by ORDINAL_POSITION")};
}

QStringList QueryExecuteLogic::ViewScriptSql(const QString& name) {
    return {QStringLiteral("SELECT definition View_script"), QStringLiteral("FROM sys.sql_modules"),
            QStringLiteral("WHERE object_id = OBJECT_ID(") + SqlText(name.toUpper()) + u')'};
}

QString QueryExecuteLogic::BrowseSql(const QString& name) {
    QString quoted = name;
    // Closing brackets are doubled: "a]b" becomes "select * from [a]]b]".
    quoted.replace(u']', QStringLiteral("]]"));
    return QStringLiteral("select * from [") + quoted + u']';
}

void QueryExecuteLogic::readDetails(const QString& name, bool view) {
    // Closed first, so a failed open leaves dtlQ closed and the detail grid empty rather than
    // showing the last object.
    m_dtlQ.close();
    m_dtlQ.setSql(view ? ViewScriptSql(name) : TableDetailsSql(name));
    try {
        m_dtlQ.open();
    } catch (const DbError&) {
    }
}

QString QueryExecuteLogic::SampleQuery() {
    return QStringLiteral(
        "select top(100) *\n"
        "from sh_sale.dbo.sh_vwProformas0\n"
        "order by pr_Num desc");
}
