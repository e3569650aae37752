/*
 * Writes one line per request to an append-only private file, to stderr, or to both. Each line
 * carries a UTC timestamp with milliseconds, the status and duration, the peer, and the quoted
 * client, user, account and path. It then adds row counts and, when the request wrote or set its
 * statement text, that text and a summary of its parameters that gives names and types but never
 * values. Every quoted field escapes quotes, control bytes and bytes that are not UTF-8, and is
 * cut to a per-field byte limit. Lines are built without the lock; only the output holds mutex_.
 */
#include "gwserver/AuditLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <stdexcept>

namespace gwserver {

AuditLog::AuditLog(const std::filesystem::path& file, bool toStderr) : toStderr_(toStderr) {
    // With an empty path there is no file, and stderr is the only output, if it was chosen.
    if (file.empty()) return;
    // The log holds statement texts, so it is as private as the database beside it.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    // When fdopen fails, the descriptor is closed here so it does not leak. O_APPEND keeps every
    // write at the end of the file, and mode 0600 applies only when the file is created.
    if (fd < 0 || !(file_ = ::fdopen(fd, "a"))) {
        if (fd >= 0) ::close(fd);
        throw std::runtime_error("cannot open the log file " + file.string());
    }
}

AuditLog::~AuditLog() {
    if (file_) std::fclose(file_);
}

namespace {

// Length of the well-formed UTF-8 sequence at s[0] (1..4), or 0 when it is not one.
std::size_t utf8Length(std::string_view s) {
    // The lead byte sets the length. C0, C1 and F5 to FF never start a sequence, so those bytes
    // are escaped.
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char c = b(0);
    std::size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
    // A sequence cut short by the end of the view is treated as invalid, so its bytes are escaped
    // one by one.
    if (n == 0 || s.size() < n) return 0;
    // Per the UTF-8 rules, the second byte's range depends on the lead byte. For example, after ED
    // only 80 to 9F is allowed, which excludes surrogates, and after E0 only A0 to BF is allowed,
    // which excludes overlong forms.
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (c == 0xE0)
        lo = 0xA0;
    else if (c == 0xED)
        hi = 0x9F;
    else if (c == 0xF0)
        lo = 0x90;
    else if (c == 0xF4)
        hi = 0x8F;
    if (b(1) < lo || b(1) > hi) return 0;
    for (std::size_t i = 2; i < n; ++i)
        if (b(i) < 0x80 || b(i) > 0xBF) return 0;
    return n;
}

}  // namespace

// `max` limits the input bytes, not the output. A multibyte character split by the cut fails
// utf8Length and is written as \x escapes.
void AuditLog::appendQuoted(std::string& out, std::string_view v, std::size_t max) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    std::size_t n = std::min(v.size(), max);
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(v[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c >= 0x80) {
            // Text (Persian included) stays readable; bytes that are not UTF-8 are escaped.
            std::size_t len = utf8Length(v.substr(i, n - i));
            if (len) {
                out.append(v.substr(i, len));
                // The loop's own ++i adds the last byte of the sequence.
                i += len - 1;
            } else {
                out += "\\x";
                out += hex[c >> 4];
                out += hex[c & 15];
            }
        } else if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else
            out += static_cast<char>(c);
    }
    // For example, an 10000-byte statement with max 8000 ends in ...(+2000 bytes) inside the
    // quotes.
    if (n < v.size()) out += "...(+" + std::to_string(v.size() - n) + " bytes)";
    out += '"';
}

// The variant index order is null, integer, float, text, blob, and lengths are in bytes. For
// example, an int id and a 5-byte name give id:int,name:text(5), in the map's iteration order.
std::string AuditLog::summariseParams(const tsql::Params& params) {
    std::string s;
    for (const auto& [name, v] : params) {
        if (!s.empty()) s += ',';
        s += name;
        switch (v.index()) {
        case 0:
            s += ":null";
            break;
        case 1:
            s += ":int";
            break;
        case 2:
            s += ":float";
            break;
        case 3:
            s += ":text(" + std::to_string(std::get<std::string>(v).size()) + ")";
            break;
        case 4:
            s += ":blob(" + std::to_string(std::get<tsql::Blob>(v).bytes.size()) + ")";
            break;
        }
    }
    return s;
}

void AuditLog::write(const AuditEntry& e) {
    // With no output configured, no formatting is done.
    if (!file_ && !toStderr_) return;
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char stamp[40];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &tm);
    char ms[64];
    // The milliseconds come from the epoch count modulo 1000, because strftime has no sub-second
    // field.
    std::snprintf(ms, sizeof ms, ".%03dZ status=%d ms=%.2f",
                  static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000), e.status, e.ms);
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
    // Statement text appears only when the transaction wrote or the caller set sql. A read with
    // sql left empty logs no statement.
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
    // Only the output is serialised, so lines from different threads never mix. The flush puts
    // each line in the file at once.
    std::lock_guard lock(mutex_);
    if (file_) {
        std::fwrite(line.data(), 1, line.size(), file_);
        std::fflush(file_);
    }
    if (toStderr_) std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace gwserver
