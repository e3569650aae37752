// libFuzzer target for what the gateway reads from the network before any SQL runs: the execute
// body, base64 (blobs, Basic credentials) and the JSON string writer that echoes texts back.
#include "gwserver/Base64.h"
#include "gwserver/Protocol.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);

    gwserver::ExecuteRequest req;
    std::string error;
    if (gwserver::parseExecuteRequest(in, req, error)) {
        // Everything accepted must be writable back as valid JSON.
        tsql::ResultSet rs;
        rs.columns.push_back({req.sql, tsql::ColType::Text});
        std::vector<tsql::Value> row;
        for (auto& [name, v] : req.params) row.push_back(v);
        rs.columns.resize(row.size() + 1, {"c", tsql::ColType::Text});
        row.insert(row.begin(), req.sql);
        rs.rows.push_back(std::move(row));
        tsql::ExecResult result;
        result.results.push_back(std::move(rs));
        std::string out;
        gwserver::appendExecResult(out, result);
        if (nlohmann::json::parse(out, nullptr, false).is_discarded()) std::abort();
    } else if (error.empty()) {
        std::abort();
    }

    // Any bytes become a valid JSON string; valid UTF-8 comes back unchanged.
    std::string s;
    gwserver::appendJsonString(s, in);
    auto j = nlohmann::json::parse(s, nullptr, false);
    if (j.is_discarded() || !j.is_string()) std::abort();
    auto back = j.get<std::string>();
    bool validUtf8 = true;
    try {
        (void)nlohmann::json(std::string(in)).dump();  // throws on invalid UTF-8
    } catch (const nlohmann::json::type_error&) {
        validUtf8 = false;
    }
    if (validUtf8 && back != in) std::abort();

    // base64: what decodes re-encodes to the same text.
    if (auto bytes = gwserver::base64Decode(in); bytes && gwserver::base64Encode(*bytes) != in) std::abort();
    return 0;
}
