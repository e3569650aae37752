#pragma once
// Shared between the parts of the server objects; not part of the library's interface.
#include "SolarDate.h"
#include "tsql/Backend.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

struct sqlite3;

namespace objects::detail {

using Args = std::vector<tsql::Value>;

// A procedure body. `today` is the server's date, given from outside so that seeding can run the
// same bodies on the days it simulates.
using ProcBody = void (*)(tsql::Connection& db, const Args& args, solar::Date today);

struct ProcEntry {
    const char* name;
    ProcBody body;
};

const std::vector<ProcEntry>& procedures();
const ProcEntry* findProcedure(const std::string& name);  // case-insensitive

// Runs a body inside its own savepoint: on failure nothing it did remains, and the error is
// rethrown as tsql::Error with the message the client shows. Returns the rows its INSERT, UPDATE and
// DELETE statements changed.
std::int64_t runProcedure(tsql::Connection& db, const ProcEntry& proc, const Args& args, solar::Date today);

// Runs one embedded seeding script by file name.
void runDataScript(sqlite3* db, const char* name);

// Registers (or with remove = true drops) the seed_* helper functions the seeding scripts use,
// with `today` as the creation day.
void installSeedFunctions(sqlite3* db, solar::Date today, bool remove = false);

// Runs seeding scripts with the seed functions in place for `today`, in one savepoint.
void seed(sqlite3* db, solar::Date today, const std::vector<std::string>& scripts);

}  // namespace objects::detail
