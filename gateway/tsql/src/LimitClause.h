#pragma once
#include <string>

namespace tsql {

// The SQLite LIMIT clause for a TOP count (its emitted text, e.g. "(100)" or "(:n)").
std::string limitClause(const std::string& count);

}  // namespace tsql
