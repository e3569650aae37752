/*
 * Reads the gateway's JSON settings and writes accounts back into the same file. loadConfigFile
 * checks every key's type and range, applies it to the Config it was given, rejects unknown keys,
 * and prefixes every error with the file name. parseListen splits a HOST:PORT value for "listen".
 * saveAccount rewrites the whole file through a temporary file beside it, preserving every other
 * key.
 */
#include "gwserver/Config.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace gwserver {

using nlohmann::json;

bool parseListen(const std::string& text, std::string& host, int& port) {
    // The last colon splits host from port, so "[::1]:8184" gives host ::1 and port 8184. A
    // leading colon, which means an empty host, is rejected.
    auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    std::string h = text.substr(0, colon);
    // Brackets are stripped only around a non-empty host, so "[]" stays as written.
    if (h.size() > 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
    int p = -1;
    const char* b = text.data() + colon + 1;
    const char* e = text.data() + text.size();
    auto [end, ec] = std::from_chars(b, e, p);
    // The port must be the whole rest of the text, in the range 0 to 65535. "-1" parses but fails
    // the range check, and 0 is accepted.
    if (ec != std::errc() || end != e || b == e || p < 0 || p > 65535) return false;
    // The outputs are changed only on success.
    host = h;
    port = p;
    return true;
}

namespace {

json readJson(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::stringstream ss;
    ss << in.rdbuf();
    // Parsing without exceptions returns a discarded value on a syntax error, which is reported
    // together with a non-object top level.
    json j = json::parse(ss.str(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) throw std::runtime_error(file.string() + ": not a JSON object");
    return j;
}

template <class T>
T number(const json& v, const std::string& key, T lo, T hi) {
    // The JSON value must be an integer, so 1.0 and "1" are rejected. The bounds are inclusive:
    // "threads": 0 is out of range.
    if (!v.is_number_integer()) throw std::runtime_error("\"" + key + "\" must be an integer");
    auto n = v.get<long long>();
    if (n < static_cast<long long>(lo) || n > static_cast<long long>(hi))
        throw std::runtime_error("\"" + key + "\" out of range");
    return static_cast<T>(n);
}

std::string text(const json& v, const std::string& key) {
    if (!v.is_string()) throw std::runtime_error("\"" + key + "\" must be a string");
    return v.get<std::string>();
}

}  // namespace

void loadConfigFile(const std::filesystem::path& file, Config& cfg) {
    json j = readJson(file);
    try {
        // Keys are applied in iteration order onto values already in cfg; absent keys keep them. A
        // bad key throws after the earlier keys have already been written into cfg.
        for (auto& [key, v] : j.items()) {
            if (key == "backend") {
                std::string b = text(v, key);
                // An empty string fails both tests, so the file cannot select SQLite with "", only
                // with "sqlite".
                if (b != "sqlite" && b.rfind("postgres://", 0) != 0 && b.rfind("postgresql://", 0) != 0)
                    throw std::runtime_error("\"backend\" must be \"sqlite\" or a postgres:// address");
                cfg.backend = b;
            } else if (key == "backend_password_file") {
                cfg.backendPasswordFile = text(v, key);
            } else if (key == "listen") {
                if (!parseListen(text(v, key), cfg.host, cfg.port))
                    throw std::runtime_error("\"listen\" must be HOST:PORT");
            } else if (key == "threads")
                cfg.threads = number(v, key, 1, 1024);
            else if (key == "poolWarm")
                cfg.poolWarm = number(v, key, 0, 1024);
            else if (key == "maxRequestBytes")
                cfg.maxRequestBytes = number<std::size_t>(v, key, 1024, std::size_t(1) << 32);
            else if (key == "maxRows")
                cfg.maxRows = number<std::size_t>(v, key, 1, 100000000);
            else if (key == "maxResultBytes")
                cfg.maxResultBytes = number<std::size_t>(v, key, 1024, 1000000000);
            else if (key == "statementTimeoutMs")
                cfg.statementTimeoutMs = number(v, key, 1, 86400000);
            else if (key == "busyTimeoutMs")
                cfg.busyTimeoutMs = number(v, key, 0, 86400000);
            else if (key == "authFailDelayMs")
                cfg.authFailDelayMs = number(v, key, 0, 10000);
            else if (key == "authFailDelayMaxMs")
                cfg.authFailDelayMaxMs = number(v, key, 0, 3600000);
            else if (key == "maxConnections")
                cfg.maxConnections = number(v, key, 1, 1000000);
            else if (key == "maxConnectionsPerPeer")
                cfg.maxConnectionsPerPeer = number(v, key, 1, 1000000);
            else if (key == "idleTimeoutMs")
                cfg.idleTimeoutMs = number(v, key, 100, 86400000);
            else if (key == "requestTimeoutMs")
                cfg.requestTimeoutMs = number(v, key, 100, 86400000);
            else if (key == "tls") {
                if (!v.is_object()) throw std::runtime_error("\"tls\" must be an object");
                for (auto& [k, t] : v.items()) {
                    if (k == "cert")
                        cfg.tlsCert = text(t, "tls.cert");
                    else if (k == "key")
                        cfg.tlsKey = text(t, "tls.key");
                    else
                        throw std::runtime_error("unknown key \"tls." + k + "\"");
                }
                // This checks cfg after the keys are applied. A "tls" object with only "key"
                // therefore passes when cfg already held a certificate.
                if (cfg.tlsCert.empty() != cfg.tlsKey.empty())
                    throw std::runtime_error("\"tls\" needs both cert and key");
            } else if (key == "log") {
                if (!v.is_object()) throw std::runtime_error("\"log\" must be an object");
                for (auto& [k, t] : v.items()) {
                    if (k == "file")
                        cfg.logFile = text(t, "log.file");
                    else if (k == "stderr") {
                        if (!t.is_boolean()) throw std::runtime_error("\"log.stderr\" must be true or false");
                        cfg.logToStderr = t.get<bool>();
                    } else if (k == "reads") {
                        if (!t.is_boolean()) throw std::runtime_error("\"log.reads\" must be true or false");
                        cfg.logReads = t.get<bool>();
                    } else
                        throw std::runtime_error("unknown key \"log." + k + "\"");
                }
            } else if (key == "accounts") {
                if (!v.is_object()) throw std::runtime_error("\"accounts\" must be an object");
                // Accounts are merged: names in the file are added or replaced, and the rest of
                // cfg.accounts stays.
                for (auto& [name, rec] : v.items()) cfg.accounts[name] = text(rec, "accounts." + name);
            } else {
                throw std::runtime_error("unknown key \"" + key + "\"");
            }
        }
    } catch (const std::runtime_error& e) {
        // The file name is prepended here, so key-level messages stay short.
        throw std::runtime_error(file.string() + ": " + e.what());
    }
}

void saveAccount(const std::filesystem::path& file, const std::string& name, const std::string& passwordRecord) {
    // An existing file must already be a JSON object, or this throws before anything is written.
    json j = std::filesystem::exists(file) ? readJson(file) : json::object();
    if (!j.contains("accounts") || !j["accounts"].is_object()) j["accounts"] = json::object();
    j["accounts"][name] = passwordRecord;
    auto tmp = file;
    tmp += ".tmp";
    {
        // A umask of 077 keeps the temporary file private from the moment it is created, and the
        // old mask is restored immediately after.
        mode_t old = ::umask(077);
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        ::umask(old);
        if (!out) throw std::runtime_error("cannot write " + tmp.string());
        out << j.dump(2) << "\n";
        if (!out.flush()) throw std::runtime_error("cannot write " + tmp.string());
    }
    // Truncating an existing .tmp keeps its old mode, so the owner-only permissions are set
    // explicitly before the file is put in place.
    std::filesystem::permissions(tmp, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // The temporary file sits in the same directory, so the rename replaces the target in one step
    // and readers see either the old file or the new one.
    std::filesystem::rename(tmp, file);
}

}  // namespace gwserver
