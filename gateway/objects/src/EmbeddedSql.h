#pragma once
// SQL files compiled into the library (generated from gateway/objects/schema and data).
#include <cstddef>

namespace objects::embedded {

struct SqlFile {
    const char* name;
    const char* text;
};

extern const SqlFile schemaSql[];  // tables, views, triggers, reference rows, in file-name order
extern const std::size_t schemaSqlCount;
extern const SqlFile dataSql[];   // seeding scripts, looked up by file name
extern const std::size_t dataSqlCount;

}  // namespace objects::embedded
