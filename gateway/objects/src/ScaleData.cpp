/*
 * Seeds the database with scaled demo data: puts the requested proforma count in a one-row
 * temporary table scale_n, runs three seed scripts dated today, then drops that table, also when
 * seeding fails.
 */
#include "objects/Objects.h"

#include "Db.h"
#include "Internal.h"
#include "tsql/SqliteBackend.h"

#include <stdexcept>
#include <string>

namespace objects {

void generateScaleData(sqlite3* handle, int proformas) {
    tsql::SqliteConnection db(handle);
    if (proformas < 1) throw std::invalid_argument("the number of proformas must be positive");
    db::exec(db,
             "CREATE TEMP TABLE scale_n (n INTEGER); INSERT INTO scale_n VALUES (" + std::to_string(proformas) + ")");
    try {
        detail::seed(handle, solar::today(), {"10_org.sql", "30_scale.sql", "90_letters.sql"});
    } catch (...) {
        // Errors from the drop are swallowed so that the seeding error, not the cleanup error, is
        // the one rethrown.
        try {
            db.exec("DROP TABLE IF EXISTS temp.scale_n");
        } catch (const std::exception&) {
        }
        throw;
    }
    db::exec(db, "DROP TABLE temp.scale_n");
}

}  // namespace objects
