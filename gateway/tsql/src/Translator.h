#pragma once
// T-SQL text -> a small program: SQLite statements plus the procedural steps (variables, IF, EXEC)
// that the engine interprets itself.

#include "tsql/Backend.h"
#include "tsql/Engine.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tsql::detail {

// Static type of an expression, as SQL Server would see it.
enum class SqlType { Unknown, Null, Int, Float, Num, Ansi, Uni, DateTime, Blob };

inline bool isStr(SqlType t) { return t == SqlType::Ansi || t == SqlType::Uni; }
inline bool isNumeric(SqlType t) { return t == SqlType::Int || t == SqlType::Float || t == SqlType::Num; }

// A declared type name (`nvarchar(25)`, `int`, `money`) as the client or the schema writes it.
struct VarType {
    SqlType type = SqlType::Unknown;
    int length = -1;  // characters for strings; -1 = unlimited
    int scale = -1;   // decimal places kept (money, decimal); -1 = as is
};
VarType typeFromDeclName(std::string_view decl);  // "nvarchar(25)", "int", "varchar(max)"; empty -> Unknown
ColType toColType(SqlType t);

// What the translator knows of the database: declared column types by column name, and the
// result types of registered scalar functions.
struct Schema {
    Dialect dialect = Dialect::Sqlite;                     // the SQL emitted
    std::unordered_map<std::string, SqlType> columns;      // lower-case column name
    std::unordered_map<std::string, SqlType> functions;    // lower-case function name
    std::unordered_set<std::string> identityTables;        // lower-case names of tables keyed by an identity
    std::unordered_map<std::string, std::string> rowKeys;  // lower-case view name -> a column unique per row
    // Keyed views that project a table under the same column names, with select items kept in that
    // table's columns (Engine::declareKeptColumn): lower-case view name -> the table and, by the
    // item's signature (keptSignature), the column.
    struct Kept {
        std::string table;
        std::unordered_map<std::string, std::string> columns;
        std::unordered_set<std::string> shown;  // columns the rows shown read too (lower case)
    };
    std::unordered_map<std::string, Kept> kept;
    // Columns of keyed views that the first step of a sorted read sorts by another expression
    // (Engine::declareSortExpression): lower-case view name -> lower-case column -> the expression.
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>> sortExpressions;
    // Declared column types per table or view (lower-case names). The PostgreSQL dialect takes a
    // column's type from the relations its statement names, where `columns` cannot tell (a name
    // declared with two types, as `flags` is text in one view and smallint in a table).
    std::unordered_map<std::string, std::unordered_map<std::string, SqlType>> relationColumns;
};

// The form of a T-SQL expression that a select item must have to be read from a kept column:
// its tokens without database qualifiers, names in lower case.
std::string keptSignature(std::string_view expression);

// Adds one declared column to schema.columns (a name declared with text and number types becomes
// Unknown there) and to schema.relationColumns.
void addColumn(Schema& schema, std::string_view relation, std::string_view column, std::string_view declType);

// Type of one result column the translation knows better than sqlite3_column_decltype.
struct ColHint {
    bool star = false;    // `*` or `t.*`: several columns follow, typed by the database
    bool colRef = false;  // a plain column reference: the declared type wins
    SqlType type = SqlType::Unknown;
    std::string name;  // result name as the statement writes it, if known
};

// A select-list item the interpreter computes itself: a sum of whole numbers (signs in `minus`),
// or one text variable.
struct LocalTerm {
    enum Kind { Var, Identity, RowCount, Constant } kind = Constant;
    bool minus = false;
    std::string var;  // lower case
    std::int64_t constant = 0;
};
struct LocalItem {
    std::vector<LocalTerm> terms;
    std::string name;  // the alias, empty when the item has none
};

struct SqlUnit {
    std::string text;
    bool returnsRows = false;
    bool changesData = false;
    std::string insertTable;  // lower case, for INSERT: its key becomes SCOPE_IDENTITY()
    std::vector<ColHint> hints;
    // A sorted, row-limited read of a keyed view (TopByKey.h): `text` reads it in two steps, this in
    // one. The engine keeps the one-step text when SQLite walks an index for its ORDER BY.
    std::string oneStepText;
    // `SELECT` of variables, SCOPE_IDENTITY(), @@ROWCOUNT and whole constants only (no FROM): the
    // values the engine holds, as the database would answer them, so the engine answers without a
    // round trip. Empty when the database must evaluate the text.
    std::vector<LocalItem> local;
    // A table lock taken ahead of the statement after it (Connection::execWithNext).
    bool aheadOfNext = false;
};

struct ExecArg {
    enum Kind { Literal, Var, Param } kind = Literal;
    Value literal;
    std::string name;  // lower case
};

struct Stmt {
    enum class Kind { Sql, Declare, SetVar, SelectAssign, If, Block, Exec, Raise, NoOp } kind = Kind::NoOp;
    SqlUnit sql;                       // Sql; SetVar/Declare init/If/Raise: a one-value SELECT; SelectAssign
    bool hasInit = false;              // Declare with `= expr`
    std::vector<std::string> targets;  // variable names (lower case) assigned, in column order
    VarType varType;                   // Declare
    std::vector<Stmt> body, elseBody;  // If, Block
    std::string proc;                  // Exec: lower-case name without qualifiers
    std::vector<ExecArg> args;
    std::string construct;  // NoOp: what was accepted and ignored
};

struct Program {
    std::vector<Stmt> stmts;
    bool procedural = false;              // holds anything besides plain statements
    std::map<std::string, VarType> vars;  // every declared variable
};

// Adds the types of a view's computed columns, which SQLite does not declare, to schema.columns
// (by column name; a name already known keeps its type). Text it cannot read is skipped.
void inferViewColumns(std::string_view createViewSql, Schema& schema);

// Translates a whole T-SQL text. Throws Error(Unsupported) outside the subset, Error(Sql) on
// malformed text.
std::shared_ptr<const Program> translateProgram(std::string_view sql, const Schema* schema);

// The SQLite text of a translated program, statements joined by ";\n"; Unsupported if procedural.
std::string programText(const Program& p);

// programText(translateProgram(sql, &schema)): the text in schema.dialect, for tests.
std::string translateText(std::string_view sql, const Schema& schema);

using tsql::tableLockKey;  // Backend.h

}  // namespace tsql::detail
