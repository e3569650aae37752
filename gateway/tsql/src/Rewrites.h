#pragma once
// Rewrites of one statement's token tree from T-SQL to SQLite: functions, `+`, date literals,
// variables and @@ names (see docs/tsql.md for the table).

#include "Typing.h"

namespace tsql::detail {

// INSERT INTO t (c1, c2) VALUES ('2024-03-20', ...): date texts for date-time columns in the stored form.
void normalizeInsertDates(List& l, const Ctx& c);
// Every level of the tree: calls, variables, @@IDENTITY / @@ROWCOUNT, date literals, `+` chains.
void rewriteExpressions(List& l, const Ctx& c);

}  // namespace tsql::detail
