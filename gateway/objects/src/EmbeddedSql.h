#pragma once
// Text files compiled into the library: the SQL of gateway/objects/schema and data, and the
// report layer's print templates for the demo.
#include <cstddef>

namespace objects::embedded {

struct SqlFile {
    const char* name;
    const char* text;
};

extern const SqlFile schemaSql[];  // tables, views, triggers, reference rows, in file-name order
extern const std::size_t schemaSqlCount;
extern const SqlFile dataSql[];  // seeding scripts, looked up by file name
extern const std::size_t dataSqlCount;
extern const SqlFile templateSql[];  // print templates for sh_fastreport (may be empty)
extern const std::size_t templateSqlCount;
// gateway/objects/pg: the converted tables, then pg/sql/*.sql (libraries gwobjects_pg only).
extern const SqlFile pgSql[];
extern const std::size_t pgSqlCount;

}  // namespace objects::embedded
