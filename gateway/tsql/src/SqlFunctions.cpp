/*
 * Implements SQL Server's conversion rules for two callers: scalar functions registered on a
 * SQLite connection, which translated SQL calls by name, and coerce, which applies them when a
 * value is assigned to a typed variable. Text-to-number parsing is strict: only an optional sign,
 * digits and, for floats, a point and exponent are accepted, while an empty or blank text becomes
 * 0. The SQLite functions report failures through sqlite3_result_error with SQL Server's message
 * text, whereas coerce throws Error(Sql); fnInt bridges the two by calling coerce and catching.
 * Date texts on both paths go through normalizeDateTime, so they all come out in one fixed format.
 */
#include "SqlFunctions.h"

#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <random>

namespace tsql::detail {

namespace {

// Only spaces and tabs are stripped; a newline or other whitespace stays in the text and makes the
// number parsers fail.
std::string_view trimSpaces(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Accepts an optional sign followed by decimal digits only: "  -42 " gives -42, while "4.0", "1e3"
// or a lone "-" give nullopt.
std::optional<std::int64_t> parseInt(std::string_view s) {
    s = trimSpaces(s);
    if (s.empty()) return 0;  // SQL Server converts '' to 0
    std::size_t i = 0;
    bool neg = false;
    if (s[0] == '+' || s[0] == '-') {
        neg = s[0] == '-';
        ++i;
    }
    if (i == s.size()) return std::nullopt;
    std::int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        int d = s[i] - '0';
        // Checked before multiplying, so v never overflows. The magnitude is built as a positive
        // number, so the largest magnitude accepted is INT64 max for either sign.
        if (v > (std::numeric_limits<std::int64_t>::max() - d) / 10) return std::nullopt;
        v = v * 10 + d;
    }
    return neg ? -v : v;
}

// strtod must consume the whole text and the result must be finite, so "1.5x", "nan" and "1e999"
// all give nullopt.
std::optional<double> parseFloat(std::string_view s) {
    s = trimSpaces(s);
    if (s.empty()) return 0.0;
    std::string z(s);
    char* end = nullptr;
    double d = std::strtod(z.c_str(), &end);
    if (end != z.c_str() + z.size() || std::isnan(d) || std::isinf(d)) return std::nullopt;
    // strtod also reads hexadecimal floats, which pass the end check above; this character check
    // rejects them, leaving decimal digits, '.', exponent letters and signs.
    for (char c : z)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'))
            return std::nullopt;
    return d;
}

// The quoted text is cut to 100 bytes so a huge value cannot flood the error message.
std::string quoteForMessage(std::string_view s) { return "'" + std::string(s.substr(0, 100)) + "'"; }

[[noreturn]] void conversionFailed(std::string_view text, const char* to) {
    throw Error(errclass::Sql, "Conversion failed when converting the varchar value " + quoteForMessage(text) +
                                   " to data type " + to + ".");
}

// 15 significant digits: 0.1 + 0.2 prints as "0.3", and 1e20 as "1e+20".
std::string floatText(double d) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.15g", d);
    return buf;
}

// Characters, not bytes: Persian text is two bytes per letter in UTF-8.
std::string truncateChars(const std::string& s, int n) {
    // A negative length means no limit, as with the -1 length that fnInt passes to coerce.
    if (n < 0) return s;
    std::size_t i = 0;
    int count = 0;
    while (i < s.size()) {
        if (count == n) return s.substr(0, i);
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the UTF-8 sequence length: below 0x80 one byte, below 0xE0 two,
        // below 0xF0 three, otherwise four. Example: "سلام" is 8 bytes, and n = 2 returns its
        // first 4 bytes.
        i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        ++count;
    }
    return s;
}

// Rounds half away from zero at the given number of decimals: 1.25 at scale 1 is round(12.5) / 10
// = 1.3. A negative scale leaves the value unrounded.
double roundTo(double d, int scale) {
    if (scale < 0) return d;
    double f = std::pow(10.0, scale);
    return std::round(d * f) / f;
}

// --- SQLite functions ---------------------------------------------------------------------------

void fnNewId(sqlite3_context* ctx, int, sqlite3_value**) {
    // newid is registered without SQLITE_DETERMINISTIC, so every call returns a fresh value, even
    // several within one row.
    std::string g = newGuid();
    sqlite3_result_text(ctx, g.c_str(), static_cast<int>(g.size()), SQLITE_TRANSIENT);
}

void fnGetDate(sqlite3_context* ctx, int, sqlite3_value**) {
    // Local time with milliseconds, in the same text form that normalizeDateTime produces, so it
    // compares as text with stored dates.
    std::string t = localNowText();
    sqlite3_result_text(ctx, t.c_str(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
}

void resultError(sqlite3_context* ctx, const std::string& m) {
    sqlite3_result_error(ctx, m.c_str(), static_cast<int>(m.size()));
}

std::string_view textOf(sqlite3_value* v) {
    // The length is read after sqlite3_value_text so that it matches the converted UTF-8 text; a
    // null pointer gives an empty view.
    const unsigned char* p = sqlite3_value_text(v);
    return p ? std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_value_bytes(v)))
             : std::string_view();
}

// SQL Server's `+`: two strings concatenate; otherwise the string side is converted to the number
// type of the other side, and a text that is no number is an error, never a silent 0.
void fnAdd(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // Traces: 'ab' + 'c' gives 'abc'; '5' + 3 gives 8; '1.5' + 1 fails because the text must parse
    // as int; '1.5' + 1.0 gives 2.5.
    int ta = sqlite3_value_type(argv[0]), tb = sqlite3_value_type(argv[1]);
    // NULL on either side gives NULL before any conversion is tried, so NULL + 'x' is not an
    // error.
    if (ta == SQLITE_NULL || tb == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    if (ta == SQLITE_BLOB || tb == SQLITE_BLOB) {
        resultError(ctx, "Operand type clash: varbinary is incompatible with +");
        return;
    }
    if (ta == SQLITE_TEXT && tb == SQLITE_TEXT) {
        std::string r(textOf(argv[0]));
        r += textOf(argv[1]);
        sqlite3_result_text(ctx, r.c_str(), static_cast<int>(r.size()), SQLITE_TRANSIENT);
        return;
    }
    bool anyFloat = ta == SQLITE_FLOAT || tb == SQLITE_FLOAT;
    // Neither side is NULL, BLOB or FLOAT, and at least one side is INTEGER; a TEXT side must
    // parse as int through parseInt.
    if (!anyFloat) {
        std::int64_t x = 0, y = 0;
        for (int k = 0; k < 2; ++k) {
            std::int64_t& out = k == 0 ? x : y;
            if (sqlite3_value_type(argv[k]) == SQLITE_INTEGER) {
                out = sqlite3_value_int64(argv[k]);
                continue;
            }
            auto p = parseInt(textOf(argv[k]));
            if (!p) {
                std::string m = "Conversion failed when converting the varchar value " +
                                quoteForMessage(textOf(argv[k])) + " to data type int.";
                resultError(ctx, m);
                return;
            }
            out = *p;
        }
        std::int64_t r;
        // A checked 64-bit add, so a sum past the int64 range is reported as an error instead of
        // wrapping.
        if (__builtin_add_overflow(x, y, &r)) {
            resultError(ctx, "Arithmetic overflow error converting expression to data type int.");
            return;
        }
        sqlite3_result_int64(ctx, r);
        return;
    }
    // At least one side is FLOAT: non-text sides are read as double, and a text side goes through
    // parseFloat.
    double x = 0, y = 0;
    for (int k = 0; k < 2; ++k) {
        double& out = k == 0 ? x : y;
        int t = sqlite3_value_type(argv[k]);
        if (t != SQLITE_TEXT) {
            out = sqlite3_value_double(argv[k]);
            continue;
        }
        auto p = parseFloat(textOf(argv[k]));
        if (!p) {
            resultError(ctx, "Error converting data type varchar to float.");
            return;
        }
        out = *p;
    }
    sqlite3_result_double(ctx, x + y);
}

void fnInt(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // coerce reports failures by throwing Error; this catch turns them into a SQLite error result
    // so the exception does not unwind through SQLite's C frames.
    try {
        Value v;
        switch (sqlite3_value_type(argv[0])) {
        case SQLITE_NULL:
            sqlite3_result_null(ctx);
            return;
        case SQLITE_INTEGER:
            sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
            return;
        case SQLITE_FLOAT:
            v = sqlite3_value_double(argv[0]);
            break;
        case SQLITE_TEXT:
            v = std::string(textOf(argv[0]));
            break;
        default:
            resultError(ctx, "Explicit conversion from varbinary to int is not supported here.");
            return;
        }
        // coerce to Int returns an int64 for every non-NULL text or float input or throws, so the
        // std::get holds. Examples: 3.9 gives 3, and '12' gives 12.
        sqlite3_result_int64(ctx, std::get<std::int64_t>(coerce(v, VarType{SqlType::Int, -1, -1})));
    } catch (const Error& e) {
        resultError(ctx, e.what());
    }
}

void fnNum(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // The second argument is the scale; a NULL scale reads as 0. Integer inputs also come back as
    // doubles.
    int scale = sqlite3_value_int(argv[1]);
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        sqlite3_result_null(ctx);
        return;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        sqlite3_result_double(ctx, roundTo(sqlite3_value_double(argv[0]), scale));
        return;
    case SQLITE_TEXT: {
        auto p = parseFloat(textOf(argv[0]));
        if (!p) {
            resultError(ctx, "Error converting data type varchar to numeric.");
            return;
        }
        sqlite3_result_double(ctx, roundTo(*p, scale));
        return;
    }
    default:
        resultError(ctx, "Explicit conversion from varbinary to float is not supported here.");
    }
}

void fnDateTime(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // Only text converts to a date; numbers of either storage class are rejected.
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        resultError(ctx, "Conversion of a number to datetime is not supported.");
        return;
    }
    auto d = normalizeDateTime(textOf(argv[0]));
    if (!d) {
        resultError(ctx, "Conversion failed when converting date and/or time from character string.");
        return;
    }
    sqlite3_result_text(ctx, d->c_str(), static_cast<int>(d->size()), SQLITE_TRANSIENT);
}

}  // namespace

std::string newGuid() {
    // Each thread seeds its own generator once, from random_device mixed with the monotonic clock,
    // so no lock is needed between threads.
    thread_local std::mt19937_64 rng{
        std::random_device{}() ^
        (static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) << 1)};
    std::uint64_t a = rng(), b = rng();
    // Bits 12–15 of a print as the first hex digit of the third group; they are set to 4.
    a = (a & ~0xF000ULL) | 0x4000ULL;                         // version 4
    // The top two bits of b are set to binary 10, so the fourth group starts with 8, 9, A or B.
    b = (b & 0x3FFFFFFFFFFFFFFFULL) | 0x8000000000000000ULL;  // RFC 4122 variant
    char buf[96];
    // a fills the first three groups (8, 4 and 4 hex digits) and b the last two (4 and 12), giving
    // 36 characters in upper-case hex.
    std::snprintf(buf, sizeof buf, "%08X-%04X-%04X-%04X-%012llX", static_cast<unsigned>(a >> 32),
                  static_cast<unsigned>((a >> 16) & 0xFFFF), static_cast<unsigned>(a & 0xFFFF),
                  static_cast<unsigned>(b >> 48), static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFULL));
    return buf;
}

std::string localNowText() {
    auto now = std::chrono::system_clock::now();
    std::time_t tt = std::chrono::system_clock::to_time_t(now);
    // The milliseconds come from the same clock reading as the seconds, so the two parts agree.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    // localtime_r is the reentrant POSIX form; the result is in the process's local time zone.
    localtime_r(&tt, &tm);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
    return buf;
}

std::optional<std::string> normalizeDateTime(std::string_view s) {
    s = trimSpaces(s);
    // Reads exactly n digits starting at pos into out; fails past the end of s or on a non-digit.
    auto digits = [&](std::size_t pos, std::size_t n, int& out) {
        if (pos + n > s.size()) return false;
        out = 0;
        for (std::size_t i = pos; i < pos + n; ++i) {
            if (s[i] < '0' || s[i] > '9') return false;
            out = out * 10 + (s[i] - '0');
        }
        return true;
    };
    int y, mo, d, h = 0, mi = 0, sec = 0, ms = 0;
    std::size_t p;
    // Dated form with separators: '-', '/' or '.', the same one at positions 4 and 7, as in
    // '2024/03/20'.
    if (digits(0, 4, y) && s.size() >= 10 && (s[4] == '-' || s[4] == '/' || s[4] == '.') && s[7] == s[4] &&
        digits(5, 2, mo) && digits(8, 2, d)) {
        p = 10;
    } else if (digits(0, 4, y) && digits(4, 2, mo) && digits(6, 2, d) &&
               (s.size() == 8 || s[8] == ' ' || s[8] == 'T')) {
        p = 8;
    } else {
        return std::nullopt;
    }
    // The time is optional, but once a separator appears HH:MM is required, followed by an
    // optional :SS and an optional fraction. Example: "20240320 09:30" gives "2024-03-20
    // 09:30:00.000".
    if (p < s.size()) {
        if (s[p] != ' ' && s[p] != 'T') return std::nullopt;
        ++p;
        if (!digits(p, 2, h) || p + 2 >= s.size() || s[p + 2] != ':' || !digits(p + 3, 2, mi)) return std::nullopt;
        p += 5;
        if (p < s.size() && s[p] == ':') {
            if (!digits(p + 1, 2, sec)) return std::nullopt;
            p += 3;
            if (p < s.size() && s[p] == '.') {
                ++p;
                // The fraction becomes milliseconds: ".5" gives 500, and ".1234" gives 100 + 20 +
                // 3 + 0 = 123, because digits after the third add zero.
                int scale = 100;
                while (p < s.size() && s[p] >= '0' && s[p] <= '9') {
                    ms += (s[p] - '0') * scale;
                    scale /= 10;
                    ++p;
                }
            }
        }
        if (p != s.size()) return std::nullopt;
    }
    // February allows 29 in the table, and the leap test then rejects it in other years:
    // 2024-02-29 passes, 2023-02-29 fails, 1900 is not a leap year and 2000 is.
    static const int mdays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (mo < 1 || mo > 12 || d < 1 || d > mdays[mo - 1] || (mo == 2 && d == 29 && !leap) || h > 23 || mi > 59 ||
        sec > 59)
        return std::nullopt;
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", y, mo, d, h, mi, sec, ms);
    return std::string(buf);
}

Value coerce(const Value& v, const VarType& t) {
    // Index 0 is monostate, i.e. NULL, which passes through every type unchanged.
    if (v.index() == 0) return v;
    switch (t.type) {
    case SqlType::Int:
        if (auto* i = std::get_if<std::int64_t>(&v)) return *i;
        if (auto* d = std::get_if<double>(&v)) {
            // The negated comparison also catches NaN; magnitudes at or beyond 9.2e18 are refused
            // because they may not fit an int64 after truncation.
            if (!(std::fabs(*d) < 9.2e18))
                throw Error(errclass::Sql, "Arithmetic overflow error converting float to data type int.");
            // Truncates toward zero: -3.9 becomes -3.
            return static_cast<std::int64_t>(std::trunc(*d));
        }
        if (auto* s = std::get_if<std::string>(&v)) {
            auto p = parseInt(*s);
            if (!p) conversionFailed(*s, "int");
            return *p;
        }
        throw Error(errclass::Sql, "Operand type clash: varbinary is incompatible with int");
    case SqlType::Float:
    case SqlType::Num:
        // Float and numeric both become double, rounded to the declared scale; a scale of -1 skips
        // the rounding.
        if (auto* i = std::get_if<std::int64_t>(&v)) return roundTo(static_cast<double>(*i), t.scale);
        if (auto* d = std::get_if<double>(&v)) return roundTo(*d, t.scale);
        if (auto* s = std::get_if<std::string>(&v)) {
            auto p = parseFloat(*s);
            if (!p) throw Error(errclass::Sql, "Error converting data type varchar to numeric.");
            return roundTo(*p, t.scale);
        }
        throw Error(errclass::Sql, "Operand type clash: varbinary is incompatible with float");
    case SqlType::Ansi:
    case SqlType::Uni: {
        std::string s;
        // Numbers are turned into text first, and blob bytes are taken as text unchanged; the
        // result is then cut to the declared length in characters.
        if (auto* i = std::get_if<std::int64_t>(&v))
            s = std::to_string(*i);
        else if (auto* d = std::get_if<double>(&v))
            s = floatText(*d);
        else if (auto* x = std::get_if<std::string>(&v))
            s = *x;
        else
            s = std::get<Blob>(v).bytes;
        return truncateChars(s, t.length);
    }
    case SqlType::DateTime: {
        auto* s = std::get_if<std::string>(&v);
        if (!s) throw Error(errclass::Sql, "Conversion of a number to datetime is not supported.");
        auto d = normalizeDateTime(*s);
        if (!d) throw Error(errclass::Sql, "Conversion failed when converting date and/or time from character string.");
        return *d;
    }
    case SqlType::Blob:
        // Text assigned to a blob keeps its bytes as a Blob; every other value stays as it is.
        if (auto* s = std::get_if<std::string>(&v)) return Blob{*s};
        return v;
    default:
        return v;
    }
}

void registerSqlFunctions(sqlite3* db) {
    // With double-quoted literals off for DML, "name" must resolve to a column or fail, instead of
    // silently becoming a text.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, static_cast<int*>(nullptr));
    // Deterministic functions may be factored out by SQLite when their arguments are constant.
    // newid and getdate are registered without this flag so that every call is evaluated.
    const int det = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(db, "newid", 0, SQLITE_UTF8, nullptr, fnNewId, nullptr, nullptr);
    sqlite3_create_function(db, "getdate", 0, SQLITE_UTF8, nullptr, fnGetDate, nullptr, nullptr);
    sqlite3_create_function(db, "tsql_add", 2, det, nullptr, fnAdd, nullptr, nullptr);
    sqlite3_create_function(db, "tsql_int", 1, det, nullptr, fnInt, nullptr, nullptr);
    sqlite3_create_function(db, "tsql_num", 2, det, nullptr, fnNum, nullptr, nullptr);
    sqlite3_create_function(db, "tsql_datetime", 1, det, nullptr, fnDateTime, nullptr, nullptr);
}

}  // namespace tsql::detail
