#pragma once
// The JSON side of the wire protocol: reading an execute request, writing results and errors.

#include "tsql/Engine.h"

#include <string>
#include <string_view>

namespace gwserver {

struct ExecuteRequest {
    std::string sql;
    tsql::Params params;
};

// Reads {"sql": "...", "params": {"name": value}}. A value is a JSON integer, a float, a string, null
// or {"blob": "<base64>"}; names are letters, digits and '_' (no ':'). On failure returns false and
// sets `error` to a plain message for the 400 answer.
bool parseExecuteRequest(std::string_view body, ExecuteRequest& out, std::string& error);

// Appends s as a JSON string. Invalid UTF-8 becomes U+FFFD, so the answer is always valid JSON.
void appendJsonString(std::string& out, std::string_view s);

// {"results": [...], "rowsAffected": n}
void appendExecResult(std::string& out, const tsql::ExecResult& result);

// {"error": {"class": "...", "message": "..."}}
std::string errorBody(std::string_view cls, std::string_view message);

// Total number of rows over all result sets.
std::size_t rowCount(const tsql::ExecResult& result);

}  // namespace gwserver
