#pragma once
// A row-limited, sorted read of one view whose rows have a key (Engine::declareRowKey):
//   SELECT TOP n <list with a star> FROM <view> [alias] [WHERE w] ORDER BY o
// runs as
//   SELECT <list> FROM <view> WHERE <key> IN (
//       SELECT __rowkey FROM (SELECT <list>, <key> AS __rowkey FROM <view> [WHERE w]) AS <view or alias>
//       ORDER BY o, __rowkey [DESC] LIMIT n)
//   ORDER BY o, <key> [DESC] LIMIT n
// SQLite flattens the inner derived table and computes only what the ORDER BY and the filter need
// for every row of the filter; the other columns (per-row subqueries, joined names) are computed
// for the n rows chosen. Select items the view's table keeps in a column of its own (a per-row
// count or sum a client computes) are read from that column in the first step, over the table
// itself, so that an index over the column answers a sort by the item. A sort term naming a column
// declared with a sort expression sorts the first step by that expression, which an index holds
// where an index over the column itself would serve the filter instead. Ties of o come out in the
// order of the key, descending when the last term of o is: an index over that term holds the key
// after it, so it answers the whole ORDER BY walked either way, which is also the order in which
// SQLite returns ties when it walks that index.

#include "Syntax.h"

#include <string>
#include <utility>
#include <vector>

namespace tsql::detail {

struct TopByKey {
    bool active = false;
    std::string count;  // the TOP count as emitted
    std::string key;    // the view's key column
    std::string qual;   // the view's alias, or its name
    // When select items are kept in a table's columns (Engine::declareKeptColumn): the table the
    // first step reads instead of the view, and the column of each such item by its position.
    std::string keptTable;
    std::vector<std::pair<std::size_t, std::string>> keptItems;
    std::vector<std::size_t> shownItems;  // positions of the kept items the rows shown read too
    // ORDER BY terms naming a column that the first step sorts by another expression
    // (Engine::declareSortExpression): the expression by the term's position.
    std::vector<std::pair<std::size_t, std::string>> sortTerms;
};

// Before TOP becomes LIMIT: when the statement `l` has the shape above over a keyed view, removes
// its TOP and answers the plan; otherwise answers an inactive plan and leaves `l` alone.
TopByKey detectTopByKey(List& l, const Schema* schema);

// After the other rewrites: the statement's text.
std::string emitTopByKey(const List& l, const TopByKey& plan);

// After the other rewrites: the statement read in one step, its ORDER BY ending with the key in the
// direction of the last term, so that ties come out as from the two steps whatever the plan.
std::string emitOneStepByKey(const List& l, const TopByKey& plan);

}  // namespace tsql::detail
