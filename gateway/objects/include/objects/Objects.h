#pragma once
// The server objects of the embedded backend: tables, views, triggers, scalar functions, procedures
// and the demo data, for the one SQLite file that holds both logical databases.

struct sqlite3;
namespace tsql { class Engine; }

namespace objects {

// Creates every table, view and trigger in an empty database. Throws std::runtime_error on failure.
void createSchema(sqlite3* db);

// Fills a database just made by createSchema with the demo data; dates are relative to today.
void loadDemoData(sqlite3* db);

// Fills a database just made by createSchema with a large synthetic data set of about `proformas`
// proformas with proportional customers, lines, payments, invoices and transfers (benchmarks).
void generateScaleData(sqlite3* db, int proformas);

// Registers the scalar functions the views and the client call, on one connection.
void installFunctions(sqlite3* db);

// Registers the procedures the client runs with EXEC.
void registerProcedures(tsql::Engine& engine);

}  // namespace objects
