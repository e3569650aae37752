/*
 * Converts between the gateway's JSON wire format and tsql values. parseExecuteRequest turns a
 * request body into SQL text plus named, typed parameters. appendExecResult and errorBody build
 * answers by hand, and every string goes through appendJsonString. That function escapes quotes,
 * backslashes and control bytes and replaces bytes that are not valid UTF-8.
 */
#include "gwserver/Protocol.h"

#include "gwserver/Base64.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace gwserver {

using nlohmann::json;

namespace {

// Names are 1 to 128 ASCII letters, digits or underscores.
bool validName(const std::string& n) {
    return !n.empty() && n.size() <= 128 && std::all_of(n.begin(), n.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Length of the valid UTF-8 sequence at s[i], 0 when invalid (overlongs, surrogates, > U+10FFFF).
std::size_t utf8Length(std::string_view s, std::size_t i) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    std::size_t n;
    std::uint32_t cp;
    if (c < 0x80) return 1;
    // Lead bytes 0x80 to 0xc1 and above 0xf4 fall to the final else and give 0.
    if (c >= 0xc2 && c <= 0xdf) {
        n = 2;
        cp = c & 0x1f;
    } else if (c >= 0xe0 && c <= 0xef) {
        n = 3;
        cp = c & 0x0f;
    } else if (c >= 0xf0 && c <= 0xf4) {
        n = 4;
        cp = c & 0x07;
    } else
        return 0;
    // A sequence cut off by the end of the string is invalid.
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xc0) != 0x80) return 0;
        cp = cp << 6 | (b(i + k) & 0x3f);
    }
    // E2 82 AC decodes to U+20AC and passes with length 3. ED A0 80 decodes to U+D800, a
    // surrogate, and gives 0.
    if ((n == 3 && (cp < 0x800 || (cp >= 0xd800 && cp <= 0xdfff))) || (n == 4 && (cp < 0x10000 || cp > 0x10ffff)))
        return 0;
    return n;
}

void appendDouble(std::string& out, double d) {
    // NaN and infinities have no JSON form and become null.
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    char buf[64];
    // to_chars without a format writes the shortest text that reads back as the same double, so
    // 2.0 comes out as 2 and 1e20 as 1e+20.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
    std::string_view v(buf, static_cast<std::size_t>(end - buf));
    out += v;
    // Keep a float recognisable as one for the client: 2.0, not 2.
    if (v.find_first_of(".e") == std::string_view::npos) out += ".0";
}

void appendValue(std::string& out, const tsql::Value& v) {
    // The variant's alternatives are read in the order null, int64, double, string, Blob. Blobs go
    // out as base64 strings.
    switch (v.index()) {
    case 0:
        out += "null";
        break;
    case 1: {
        char buf[24];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::get<std::int64_t>(v));
        out.append(buf, end);
        break;
    }
    case 2:
        appendDouble(out, std::get<double>(v));
        break;
    case 3:
        appendJsonString(out, std::get<std::string>(v));
        break;
    case 4:
        out += '"';
        base64Append(out, std::get<tsql::Blob>(v).bytes);
        out += '"';
        break;
    }
}

}  // namespace

void appendJsonString(std::string& out, std::string_view s) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    // Plain bytes are only counted. Each escape first copies the span since run, then moves run
    // past the escaped byte.
    std::size_t run = 0;  // start of the pending span copied as is
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            ++i;
            continue;
        }
        if (c >= 0x80) {
            // A valid multi-byte sequence passes through unchanged. A byte that starts no valid
            // sequence falls through to the U+FFFD replacement below, one replacement per bad
            // byte.
            if (std::size_t n = utf8Length(s, i)) {
                i += n;
                continue;
            }
        }
        out.append(s.data() + run, i - run);
        if (c == '"')
            out += "\\\"";
        else if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else
            out += "\xef\xbf\xbd";
        run = ++i;
    }
    out.append(s.data() + run, i - run);
    out += '"';
}

void appendExecResult(std::string& out, const tsql::ExecResult& result) {
    // Writes an object with results, one entry per result set holding columns (name and type) and
    // rows (arrays of values), followed by rowsAffected.
    out += "{\"results\":[";
    bool firstSet = true;
    for (const auto& rs : result.results) {
        if (!firstSet) out += ',';
        firstSet = false;
        out += "{\"columns\":[";
        for (std::size_t c = 0; c < rs.columns.size(); ++c) {
            if (c) out += ',';
            out += "{\"name\":";
            appendJsonString(out, rs.columns[c].name);
            out += ",\"type\":\"";
            out += tsql::colTypeName(rs.columns[c].type);
            out += "\"}";
        }
        out += "],\"rows\":[";
        for (std::size_t r = 0; r < rs.rows.size(); ++r) {
            if (r) out += ',';
            out += '[';
            const auto& row = rs.rows[r];
            for (std::size_t c = 0; c < row.size(); ++c) {
                if (c) out += ',';
                appendValue(out, row[c]);
            }
            out += ']';
        }
        out += "]}";
    }
    out += "],\"rowsAffected\":";
    out += std::to_string(result.rowsAffected);
    out += '}';
}

std::string errorBody(std::string_view cls, std::string_view message) {
    std::string out = "{\"error\":{\"class\":";
    appendJsonString(out, cls);
    out += ",\"message\":";
    appendJsonString(out, message);
    out += "}}";
    return out;
}

// Sums rows across all result sets.
std::size_t rowCount(const tsql::ExecResult& result) {
    std::size_t n = 0;
    for (const auto& rs : result.results) n += rs.rows.size();
    return n;
}

bool parseExecuteRequest(std::string_view body, ExecuteRequest& out, std::string& error) {
    // Parses without exceptions; invalid JSON yields a discarded value instead.
    json j = json::parse(body.begin(), body.end(), nullptr, false);
    if (j.is_discarded()) {
        error = "malformed JSON";
        return false;
    }
    if (!j.is_object()) {
        error = "the request must be a JSON object";
        return false;
    }
    auto sql = j.find("sql");
    if (sql == j.end()) {
        error = "missing field: sql";
        return false;
    }
    if (!sql->is_string()) {
        error = "field sql must be a string";
        return false;
    }
    // sql is stored before params are checked, so out.sql is already set when a later check fails.
    out.sql = sql->get<std::string>();
    out.params.clear();
    auto params = j.find("params");
    // A missing or null params means no parameters.
    if (params == j.end() || params->is_null()) return true;
    if (!params->is_object()) {
        error = "field params must be an object";
        return false;
    }
    std::map<std::string, std::string> seen;  // lower-case name -> name; the engine matches case-insensitively
    for (auto& [name, v] : params->items()) {
        if (!validName(name)) {
            error = "invalid parameter name \"" + name.substr(0, 64) + "\" (letters, digits and _ without ':')";
            return false;
        }
        // Duplicates are found case-insensitively, so Id and id together are refused.
        if (!seen.emplace(lower(name), name).second) {
            error = "parameter " + name + " given twice";
            return false;
        }
        tsql::Value value;
        switch (v.type()) {
        case json::value_t::null:
            break;
        case json::value_t::number_integer:
            value = std::int64_t(v.get<std::int64_t>());
            break;
        // The library stores non-negative integers as unsigned. Values above INT64_MAX, such as
        // 9223372036854775808, are refused instead of wrapping.
        case json::value_t::number_unsigned: {
            auto u = v.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                error = "parameter " + name + ": integer out of range";
                return false;
            }
            value = static_cast<std::int64_t>(u);
            break;
        }
        case json::value_t::number_float:
            value = v.get<double>();
            break;
        case json::value_t::string:
            value = v.get<std::string>();
            break;
        case json::value_t::object: {
            auto b = v.find("blob");
            // A blob must be an object with exactly the one key blob, holding base64 text.
            if (v.size() != 1 || b == v.end() || !b->is_string()) {
                error = "parameter " + name + ": an object must be {\"blob\": \"<base64>\"}";
                return false;
            }
            auto bytes = base64Decode(b->get_ref<const std::string&>());
            if (!bytes) {
                error = "parameter " + name + ": invalid base64";
                return false;
            }
            value = tsql::Blob{std::move(*bytes)};
            break;
        }
        default:
            // Booleans and arrays land here.
            error = "parameter " + name + ": a value must be a number, a string, null or {\"blob\": ...}";
            return false;
        }
        // Stored under the name as the client wrote it; the lower-case form is used only for the
        // duplicate check.
        out.params.emplace(name, std::move(value));
    }
    return true;
}

}  // namespace gwserver
