#pragma once
// The server objects: tables, views, triggers, scalar functions and demo data of the embedded
// backend (the one SQLite file that holds both logical databases), and the procedures, which run on
// any backend through the seam (tsql/Backend.h).

#include "tsql/Backend.h"

#include <string>
#include <vector>

struct sqlite3;

namespace objects {

// Creates every table, view and trigger in an empty database, with the fixed rows the program
// relies on (code tables, menu catalogue, calendar). Throws std::runtime_error on failure.
void createSchema(sqlite3* db);

// Fills a database just made by createSchema with the demo data; dates are relative to today.
void loadDemoData(sqlite3* db);
// The same with an explicit creation day 'YYYY-MM-DD' (the same day gives the same database).
void loadDemoData(sqlite3* db, const std::string& isoDay);

// Fills a database just made by createSchema with a large synthetic data set of about `proformas`
// proformas with proportional customers, lines, payments, invoices and transfers (benchmarks).
void generateScaleData(sqlite3* db, int proformas);

// Registers the scalar functions the views and the client call, on one connection.
void installFunctions(sqlite3* db);

// Registers the procedures the client runs with EXEC, and declares the result types of the
// functions installFunctions puts on each connection.
void registerProcedures(tsql::Engine& engine);

// Runs one of those procedures directly on db, as EXEC would (today's date, own savepoint).
// Throws tsql::Error with the message the client shows; unknown names are an error too.
tsql::ExecResult runProcedure(tsql::Connection& db, const std::string& name, const std::vector<tsql::Value>& args);
// The same on an SQLite handle.
tsql::ExecResult runProcedure(sqlite3* db, const std::string& name, const std::vector<tsql::Value>& args);

// The one-character salt of stored password digests; the client must use the same character.
inline constexpr const char* kPasswordSalt = "#";

// sh_pass of a user: MD5 over the UTF-16LE bytes of code + salt + password, 32 lower-case hex digits.
std::string passwordDigest(int userCode, const std::string& passwordUtf8);

}  // namespace objects
