#include "objects/Objects.h"

#include "Internal.h"

namespace objects {

void generateScaleData(sqlite3* db, int) { detail::seed(db, solar::today(), {"10_org.sql", "90_letters.sql"}); }

}  // namespace objects
