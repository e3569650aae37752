// TOP n becomes LIMIT (SELECT n): the same rows, but a count SQLite's planner does not cost with.
//
// With a literal LIMIT, SQLite prices an ORDER BY as a top-n sort and takes it to be nearly free
// when n is small. Over a view that computes columns per row, that made a small TOP slower than a
// large one: a list with TOP(100) read the whole table through a key range (`pr_Key > 0`) and
// computed every row before sorting, where TOP(1000) walked the index of the ORDER BY and stopped
// after 1000 rows. Without the count the planner chooses by the filters and the ORDER BY alone, so
// every row limit gets the plan of the unlimited query; at run time the limit still stops the scan
// and bounds the sorter.
#include "LimitClause.h"

namespace tsql {

std::string limitClause(const std::string& count) { return "LIMIT (SELECT " + count + ")"; }

}  // namespace tsql
