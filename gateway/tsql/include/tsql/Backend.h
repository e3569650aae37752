#pragma once
// The seam between the gateway and the database that holds the data. The translator, the batch
// interpreter, the server procedures and the gateway's transaction rule talk to a Connection; the
// embedded SQLite file and a PostgreSQL server are two implementations of it.
//
// Every call that fails throws tsql::Error with one of the error classes of Engine.h (sql, busy,
// timeout, result_too_large); a lost connection is Error("unavailable", ...).

#include "tsql/Engine.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tsql {

// One column of a table or view as T-SQL declares it: "nvarchar(50)", "varchar(10)", "int",
// "money", "datetime", "bit", ... (the spelling of the schema files, so that text and ansitext stay
// apart on a backend that does not keep them apart itself). Names in their stored case.
struct CatalogColumn {
    std::string relation;
    std::string column;
    std::string declType;
};

// What the translator reads of a database's schema. `version` changes whenever the schema does.
struct Catalog {
    std::int64_t version = -1;
    std::vector<CatalogColumn> columns;
    // Texts of the views whose computed columns have no declared type (SQLite); empty when every
    // view column is in `columns`.
    std::vector<std::string> viewTexts;
    // Tables whose single-column integer key is given by the database (IDENTITY).
    std::vector<std::string> identityTables;
};

// A prepared statement. Parameters are named in the text as `:name` (the client's) or `@name`
// (the batch's variables and the interpreter's own `@__rowcount`, `@__identity`); procedures use
// positional `?1`, `?2`, ... Each backend accepts all three forms in its own dialect's text.
class Statement {
public:
    virtual ~Statement() = default;

    // 1-based, as written in the text including the prefix (":name", "@name"); "" for `?N`.
    virtual int parameterCount() const = 0;
    virtual std::string parameterName(int index) const = 0;
    virtual void bind(int index, const Value& v) = 0;

    // Runs or continues the statement: true while a row is available.
    virtual bool step() = 0;
    // Back to the start, bindings kept, for running again.
    virtual void reset() = 0;

    virtual int columnCount() const = 0;
    // As the statement spells it (aliases keep their case).
    virtual std::string columnName(int c) const = 0;
    // The declared T-SQL type of a column read straight from a table or view ("" when computed).
    virtual std::string columnDeclType(int c) const = 0;
    virtual Value column(int c) const = 0;

    // Rows changed by this INSERT, UPDATE or DELETE once it ran to its end (not those of triggers).
    virtual std::int64_t changes() const = 0;
};

class Connection {
public:
    virtual ~Connection() = default;

    virtual Dialect dialect() const = 0;

    // One statement of this backend's dialect. Throws Error(sql) when it does not compile.
    virtual std::unique_ptr<Statement> prepare(std::string_view sql) = 0;
    // prepare() for a statement that runs next: the backend may leave checking the text until then.
    virtual std::unique_ptr<Statement> prepareToRun(std::string_view sql) { return prepare(sql); }
    // One or more statements without parameters or results.
    virtual void exec(std::string_view sql) = 0;
    // A command without parameters whose result nothing reads (a table lock). A backend may hold
    // it back and send it ahead of the next statement (or of COMMIT) in the same round trip; its
    // failure is then that statement's. By default it runs at once.
    virtual void execWithNext(std::string_view sql) { exec(sql); }
    // Runs statements that change data and answer no rows, prepared and bound, in order and each
    // as step() would run it, stopping at the first that fails (its error is thrown; those after
    // it do not run). A backend that gains nothing by it answers false and runs none: the caller
    // steps them one by one. An empty list only asks which it is.
    virtual bool stepTogether(const std::vector<Statement*>& statements) {
        (void)statements;
        return false;
    }

    // The gateway's transaction: one per request. begin(true) for a request that will write
    // (SQLite takes the write lock up front). rollback() never throws.
    virtual void begin(bool write) = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual bool inTransaction() const = 0;
    // Rows changed on this connection since it opened, triggers included (to tell a request that wrote).
    virtual std::int64_t totalChanges() const = 0;

    // Statements still running past the deadline fail with Error(timeout); max() turns it off.
    virtual void setDeadline(std::chrono::steady_clock::time_point deadline) = 0;

    // The key the last INSERT into `table` on this connection was given (SCOPE_IDENTITY), or
    // nothing when there was none.
    virtual std::optional<std::int64_t> lastIdentity(std::string_view table) = 0;

    // The schema as the translator needs it; cheap when `knownVersion` is still current (then only
    // `version` is filled).
    virtual Catalog catalog(std::int64_t knownVersion) = 0;

    // Whether the database would sort all rows of this (dialect) SELECT to answer its ORDER BY,
    // rather than walk an index and stop at the limit. Backends that cannot tell answer true.
    virtual bool sortsWithoutIndex(const std::string& sql) = 0;
};

// The key of a table's advisory transaction lock on PostgreSQL: what a locking hint on the table
// takes (`SELECT pg_advisory_xact_lock(key)` before the statement). Code that numbers rows outside a
// translated text takes the same key. FNV-1a over the lower-case name, 63 bits.
std::int64_t tableLockKey(std::string_view table);

// Opens connections with the settings every gateway connection shares.
class Backend {
public:
    virtual ~Backend() = default;
    virtual Dialect dialect() const = 0;
    virtual std::unique_ptr<Connection> connect() = 0;
    // True when writers must queue in the gateway (one writer at a time: SQLite).
    virtual bool singleWriter() const = 0;
};

}  // namespace tsql
