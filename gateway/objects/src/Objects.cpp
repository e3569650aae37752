#include "objects/Objects.h"

#include "tsql/Engine.h"

namespace objects {

void createSchema(sqlite3*) {}
void loadDemoData(sqlite3*) {}
void generateScaleData(sqlite3*, int) {}
void installFunctions(sqlite3*) {}
void registerProcedures(tsql::Engine&) {}

}  // namespace objects
