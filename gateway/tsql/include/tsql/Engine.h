#pragma once
// The T-SQL subset engine: turns the client's SQL Server text into statements of the database's
// dialect and runs them on a Connection (Backend.h), interpreting procedural batches (DECLARE / SET /
// IF ... BEGIN ... END) itself. It knows nothing of HTTP; the gateway wraps each call in one
// transaction.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tsql {

struct Blob {
    std::string bytes;
    bool operator==(const Blob&) const = default;
};

// NULL, integer, float, text (UTF-8), blob.
using Value = std::variant<std::monostate, std::int64_t, double, std::string, Blob>;

// Which SQL the translator emits: the embedded SQLite file's or a PostgreSQL server's.
enum class Dialect { Sqlite, Postgres };

// What the wire protocol reports for a result column.
enum class ColType { Int, Float, Text, AnsiText, DateTime, Blob, Null };
const char* colTypeName(ColType t);  // "int", "float", "text", "ansitext", "datetime", "blob", "null"

struct Column {
    std::string name;
    ColType type = ColType::Null;
};

struct ResultSet {
    std::vector<Column> columns;
    std::vector<std::vector<Value>> rows;
};

struct ExecResult {
    std::vector<ResultSet> results;  // one per statement that returns rows
    std::int64_t rowsAffected = 0;   // sum over data-changing statements
};

// Error classes the gateway maps to HTTP status codes.
namespace errclass {
inline constexpr const char* Unsupported = "unsupported";          // outside the subset: 400
inline constexpr const char* Sql = "sql";                          // the engine refused the statement: 400
inline constexpr const char* Timeout = "timeout";                  // interrupted by the time limit: 503
inline constexpr const char* Busy = "busy";                        // database locked too long: 503
inline constexpr const char* TooManyRows = "too_many_rows";        // result over the row limit: 400
inline constexpr const char* ResultTooLarge = "result_too_large";  // answer or one value over the size limit: 413
}  // namespace errclass

struct Error : std::runtime_error {
    std::string cls;
    Error(std::string cls_, const std::string& message) : std::runtime_error(message), cls(std::move(cls_)) {}
};

// Named parameters as sent by the client, without the leading ':'. Matched case-insensitively.
using Params = std::map<std::string, Value>;

class Connection;

// A server procedure called with EXEC. Runs inside the caller's transaction; throws Error to fail it.
using Procedure = std::function<ExecResult(Connection& db, const std::vector<Value>& args)>;

struct Limits {
    std::size_t maxRows = 200000;  // per result set
    // Over all result sets of one execute(): texts and blobs by their length, other values as 8 bytes.
    std::size_t maxResultBytes = std::size_t(-1);
    // Translation stops with Error(Timeout) past it; the caller bounds the database's work itself
    // (Connection::setDeadline).
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
};

class Engine {
public:
    explicit Engine(std::size_t cacheEntries = 4096);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Procedure names are matched case-insensitively, without database/schema qualifiers.
    // Register all procedures before the first execute(); execute() may then run on many threads.
    void registerProcedure(const std::string& name, Procedure proc);

    // Tells the translator the result type of a scalar function registered on the connections
    // (name matched case-insensitively), so that `+` and result columns over it are typed right.
    void declareFunction(const std::string& name, ColType resultType);

    // Tells the translator that `column` is unique per row of `view` (names matched
    // case-insensitively). A `SELECT TOP n ... FROM view ... ORDER BY ...` is then run in two
    // steps: the sort columns of every row of the filter, then all columns of the n rows chosen.
    // Ties of the ORDER BY come out in the order of the key.
    void declareRowKey(const std::string& view, const std::string& column);

    // Tells the translator that the keyed `view` shows the rows of `table` under the same column
    // names, and that the select item `expression` (T-SQL over the view's row, without text
    // literals; names compared case-insensitively) always equals `column` of the table's row.
    // The first step of a two-step sorted read of the view then reads the table and sorts by the
    // column, which an index can hold; the rows shown still compute the expression itself.
    void declareKeptColumn(const std::string& view, const std::string& table, const std::string& expression,
                           const std::string& column);
    // The same, where the column also holds the very value the expression computes, of the same
    // storage type (a count in an integer column; not a sum that a money column may store as an
    // integer where the expression gives a float): the rows a sorted read shows then read the column
    // too, from the table's row joined by the key, where their select list names the view's columns
    // only through stars qualified by the view or its alias and the item has a name of its own.
    void declareKeptColumn(const std::string& view, const std::string& table, const std::string& expression,
                           const std::string& column, bool shown);

    // Tells the translator that the first step of a two-step sorted read of the keyed `view` sorts
    // an ORDER BY term naming `column` by `expression` instead: SQL that SQLite and PostgreSQL read
    // alike, over the view's column names, ordering the rows exactly as the column does (ties
    // included). An index over the expression, which no filter names, then answers the sort, where
    // an index over the column would be taken for the filter's range on it.
    void declareSortExpression(const std::string& view, const std::string& column, const std::string& expression);

    // Runs every statement of the text in order on db, in db's dialect. The caller owns the
    // transaction. Throws Error on failure.
    ExecResult execute(Connection& db, std::string_view sql, const Params& params, const Limits& limits = {}) const;

    // The SQLite text of a plain (non-procedural) T-SQL text, statements joined by ";\n".
    // For tests and benchmarks. Throws Error(Unsupported) outside the subset.
    std::string translate(std::string_view sql) const;
    // The same in another dialect, without a database (column types as declared so far).
    std::string translate(std::string_view sql, Dialect dialect) const;
    // The same in db's dialect, with its schema and the choices that depend on its plans made as
    // execute() makes them (one- or two-step sorted reads, see declareRowKey).
    std::string translate(std::string_view sql, Connection& db) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tsql
