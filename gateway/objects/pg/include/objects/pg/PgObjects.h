#pragma once
// The server objects on PostgreSQL: the same tables as the embedded backend (converted from its
// schema files at build time), the views, triggers and scalar functions in PL/pgSQL, and the copy
// of a SQLite database's rows into PostgreSQL, which is how demo and scale data get there.

#include <string>

struct pg_conn;
typedef struct pg_conn PGconn;
struct sqlite3;

namespace objects::pg {

// Creates every table, view, trigger and function in the connection's current schema, with the
// side tables gw_columns (declared T-SQL type of each column of each table and view) and
// gw_schema_version. No rows besides those: copyFrom brings the code tables and the calendar.
// Throws std::runtime_error naming the file and PostgreSQL's message.
void createSchema(PGconn* conn);

// Copies every row of every table of `source` (a database made by objects::createSchema) into the
// tables createSchema made, triggers off, kept tables (totals, stock balances) as they are, and sets
// each identity past the largest key the source ever gave. Runs inside the caller's transaction
// when there is one; the session must be allowed to set session_replication_role (a superuser or
// the database owner with that right).
void copyFrom(sqlite3* source, PGconn* conn);

// Whether the connection's database already holds the server objects (gw_schema_version).
bool hasSchema(PGconn* conn);

// The PostgreSQL form of `sqlgate --demo [--scale N]`: the demo data (scale 0, dated relative to
// `isoDay`, or today when empty) or the scale data, built in an in-memory SQLite database and
// copied over, all in one transaction, so an interrupted start leaves nothing behind. Gateways
// starting together against one empty database take turns (an advisory lock): the first builds it,
// the others find it built. Returns false when the database already held the server objects.
bool createDemoDatabase(PGconn* conn, int scale = 0, const std::string& isoDay = {});

}  // namespace objects::pg
