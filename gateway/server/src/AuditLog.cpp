#include "gwserver/AuditLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <stdexcept>

namespace gwserver {

AuditLog::AuditLog(const std::filesystem::path& file, bool toStderr) : toStderr_(toStderr) {
    if (file.empty()) return;
    // The log holds statement texts, so it is as private as the database beside it.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0 || !(file_ = ::fdopen(fd, "a"))) {
        if (fd >= 0) ::close(fd);
        throw std::runtime_error("cannot open the log file " + file.string());
    }
}

AuditLog::~AuditLog() {
    if (file_) std::fclose(file_);
}

void AuditLog::appendQuoted(std::string& out, std::string_view v, std::size_t max) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    std::size_t n = std::min(v.size(), max);
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(v[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else out += static_cast<char>(c);
    }
    if (n < v.size()) out += "...(+" + std::to_string(v.size() - n) + " bytes)";
    out += '"';
}

std::string AuditLog::summariseParams(const tsql::Params& params) {
    std::string s;
    for (const auto& [name, v] : params) {
        if (!s.empty()) s += ',';
        s += name;
        switch (v.index()) {
        case 0: s += ":null"; break;
        case 1: s += ":int"; break;
        case 2: s += ":float"; break;
        case 3: s += ":text(" + std::to_string(std::get<std::string>(v).size()) + ")"; break;
        case 4: s += ":blob(" + std::to_string(std::get<tsql::Blob>(v).bytes.size()) + ")"; break;
        }
    }
    return s;
}

void AuditLog::write(const AuditEntry& e) {
    if (!file_ && !toStderr_) return;
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char stamp[40];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &tm);
    char ms[64];
    std::snprintf(ms, sizeof ms, ".%03dZ status=%d ms=%.2f", static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000),
                  e.status, e.ms);
    std::string line = stamp;
    line += ms;
    line += " peer=" + e.peer;
    line += " client=";
    appendQuoted(line, e.clientId, 128);
    line += " user=";
    appendQuoted(line, e.userCode, 64);
    if (!e.account.empty()) {
        line += " account=";
        appendQuoted(line, e.account, 64);
    }
    line += " path=";
    appendQuoted(line, e.path, 128);
    line += " rows=" + std::to_string(e.rows) + " affected=" + std::to_string(e.affected);
    if (e.wrote || !e.sql.empty()) {
        line += " sql=";
        appendQuoted(line, e.sql, 8000);
        if (e.params && !e.params->empty()) {
            line += " params=";
            appendQuoted(line, summariseParams(*e.params), 2000);
        }
    }
    if (!e.error.empty()) {
        line += " error=";
        appendQuoted(line, e.error, 500);
    }
    line += '\n';
    std::lock_guard lock(mutex_);
    if (file_) {
        std::fwrite(line.data(), 1, line.size(), file_);
        std::fflush(file_);
    }
    if (toStderr_) std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace gwserver
