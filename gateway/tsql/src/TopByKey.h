#pragma once
// A row-limited, sorted read of one view whose rows have a key (Engine::declareRowKey):
//   SELECT TOP n <list with a star> FROM <view> [alias] [WHERE w] ORDER BY o
// runs as
//   SELECT <list> FROM <view> WHERE <key> IN (
//       SELECT __rowkey FROM (SELECT <list>, <key> AS __rowkey FROM <view> [WHERE w]) AS <view or alias>
//       ORDER BY o, __rowkey LIMIT n)
//   ORDER BY o, <key> LIMIT n
// SQLite flattens the inner derived table and computes only what the ORDER BY and the filter need
// for every row of the filter; the other columns (per-row subqueries, joined names) are computed
// for the n rows chosen. Ties of o come out in the order of the key, which is also the order in
// which SQLite's own sort returns them when it reads the view in key order.

#include "Syntax.h"

#include <string>

namespace tsql::detail {

struct TopByKey {
    bool active = false;
    std::string count;  // the TOP count as emitted
    std::string key;    // the view's key column
    std::string qual;   // the view's alias, or its name
};

// Before TOP becomes LIMIT: when the statement `l` has the shape above over a keyed view, removes
// its TOP and answers the plan; otherwise answers an inactive plan and leaves `l` alone.
TopByKey detectTopByKey(List& l, const Schema* schema);

// After the other rewrites: the statement's text.
std::string emitTopByKey(const List& l, const TopByKey& plan);

}  // namespace tsql::detail
