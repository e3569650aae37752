/*
 * Maps column type names to ColumnType values and back, and finds columns and row-bearing result
 * sets in an execution answer. ColumnTypeFromName and ColumnTypeName invert each other for the six
 * named types. Any unknown name maps to Null, which prints as "null".
 */
#include "db/ResultSet.h"

ColumnType ColumnTypeFromName(const QString& name) {
    if (name == QLatin1String("int")) return ColumnType::Int;
    if (name == QLatin1String("float")) return ColumnType::Float;
    if (name == QLatin1String("text")) return ColumnType::Text;
    if (name == QLatin1String("ansitext")) return ColumnType::AnsiText;
    if (name == QLatin1String("datetime")) return ColumnType::DateTime;
    if (name == QLatin1String("blob")) return ColumnType::Blob;
    return ColumnType::Null;
}

QString ColumnTypeName(ColumnType type) {
    switch (type) {
    case ColumnType::Int:
        return QStringLiteral("int");
    case ColumnType::Float:
        return QStringLiteral("float");
    case ColumnType::Text:
        return QStringLiteral("text");
    case ColumnType::AnsiText:
        return QStringLiteral("ansitext");
    case ColumnType::DateTime:
        return QStringLiteral("datetime");
    case ColumnType::Blob:
        return QStringLiteral("blob");
    case ColumnType::Null:
        break;
    }
    return QStringLiteral("null");
}

// This is a case-insensitive linear scan. The first match wins when two names differ only in
// letter case, and -1 means no such column.
int ResultSet::indexOf(const QString& name) const {
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// Walks backward so the last statement that produced columns wins, skipping result sets with no
// columns. The pointer refers into results, so it is valid only while this ExecResult lives
// unchanged.
const ResultSet* ExecResult::lastRows() const {
    for (auto it = results.crbegin(); it != results.crend(); ++it)
        if (!it->columns.isEmpty()) return &*it;
    return nullptr;
}

// Uses the same backward search as lastRows but moves the set out, leaving the moved-from element
// in results. Returns a default ResultSet when no set has columns.
ResultSet ExecResult::takeLastRows() {
    for (auto it = results.rbegin(); it != results.rend(); ++it)
        if (!it->columns.isEmpty()) return std::move(*it);
    return {};
}
