#pragma once
// SQL Server's value conversions, shared by the SQLite functions the translation calls
// (tsql_add, tsql_int, ...) and by the interpreter's typed variables.

#include "Translator.h"

#include <optional>
#include <string>
#include <string_view>

struct sqlite3;

namespace tsql::detail {

// newid, getdate, tsql_add, tsql_int, tsql_num, tsql_datetime; also turns off SQLite's reading of
// an unknown "name" as a string.
void registerSqlFunctions(sqlite3* db);

// The value converted to a declared type the way SQL Server assigns it: text truncated to the
// declared length, '12' into an int, a float truncated into an int. Throws Error(Sql) where SQL
// Server reports a conversion failure.
Value coerce(const Value& v, const VarType& t);

// 'YYYY-MM-DD HH:MM:SS.SSS' from the date-time texts SQL Server accepts; nullopt otherwise.
std::optional<std::string> normalizeDateTime(std::string_view s);

std::string newGuid();       // 36 characters, upper case
std::string localNowText();  // 'YYYY-MM-DD HH:MM:SS.SSS'

}  // namespace tsql::detail
