/*
 * Runs the gateway's statements on PostgreSQL through libpq. PgBackend checks the address for
 * passwords, reads the password file and opens connections that share one catalog holder.
 * PgConnection holds back each transaction's BEGIN, queued commands and deallocations of evicted
 * statements, and sends them in the round trip of the first statement, either as one
 * multi-statement simple query or as a libpq pipeline. PgStatement rewrites placeholders and binds
 * values as text or binary. It gets a named prepared statement from the connection's cache, keyed
 * by text and bound oids, runs it, and turns text results into tsql values. Catalog snapshots
 * (declared types from gw_columns, identity sequences) are keyed by a fingerprint of the schema
 * and shared between connections; begin() only marks BEGIN as pending, and commit() or rollback()
 * clear the per-transaction state.
 */
#include "pg/PgBackend.h"

#include "pg/Placeholders.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <stdexcept>

namespace pg {
namespace {

using tsql::Error;
namespace errclass = tsql::errclass;
// Error class for a lost or unreachable database; run(), simple() and prepared() catch exactly
// this class to reopen the connection while BEGIN is still pending.
constexpr const char* kUnavailable = "unavailable";

// Type oids of the built-in types the gateway reads and binds.
enum : Oid {
    // These oids are fixed by PostgreSQL's built-in catalog; column() converts values by them,
    // types() binds with three of them, and declTypeOf() maps them to T-SQL names.
    kBool = 16,
    kBytea = 17,
    kName = 19,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kText = 25,
    kOid = 26,
    kFloat4 = 700,
    kFloat8 = 701,
    kBpchar = 1042,
    kVarchar = 1043,
    kDate = 1082,
    kTimestamp = 1114,
    kTimestamptz = 1184,
    kNumeric = 1700,
};

std::string lowerAscii(std::string_view s) {
    // Each char goes through unsigned char because tolower on a negative char value is undefined;
    // callers compare the result with lower-case literals and catalog keys.
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    // Only the head of s is lowered, so prefix must already be lower case: ("INSERT into",
    // "insert") matches, while ("insert", "INSERT") never does.
    return s.size() >= prefix.size() && lowerAscii(s.substr(0, prefix.size())) == prefix;
}

// "dbo.[Sh_Proforma]", "\"sh_proforma\"" -> "sh_proforma".
std::string tableKey(std::string_view name) {
    // Everything up to the last dot (database, schema) is dropped, then brackets, double quotes
    // and spaces anywhere, then the rest is lowered: "dbo.[Sh_Proforma]" becomes "[Sh_Proforma]",
    // then "sh_proforma". The result is the key of inserted_, recentIdentity_ and the catalog's
    // identities map.
    std::string s(name);
    const std::size_t dot = s.find_last_of('.');
    if (dot != std::string::npos) s = s.substr(dot + 1);
    s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == '[' || c == ']' || c == '"' || c == ' '; }),
            s.end());
    return lowerAscii(s);
}

}  // namespace

// The table of an INSERT statement ("insert into x (a, b) ...", comments and spaces allowed
// before) and the columns it names.
InsertTarget insertTarget(std::string_view sql) {
    // An empty table in the result means the text is not a plain INSERT; drawnSequence() and
    // noteInsert() then do nothing with it.
    InsertTarget t;
    std::size_t i = 0;
    auto skip = [&] {
        for (;;) {
            while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
            // i stops on the newline, which the next pass of whitespace skipping consumes.
            if (sql.substr(i, 2) == "--") {
                const std::size_t e = sql.find('\n', i);
                i = e == std::string_view::npos ? sql.size() : e;
            } else if (sql.substr(i, 2) == "/*") {
                const std::size_t e = sql.find("*/", i + 2);
                i = e == std::string_view::npos ? sql.size() : e + 2;
            } else {
                return;
            }
        }
    };
    auto word = [&](std::string_view w) {
        // skip() moves i past blanks and comments even when the word does not match. i moves past
        // the word only on a match, and only when no letter, digit or underscore follows, so
        // "into" does not match "intox".
        skip();
        if (startsWithNoCase(sql.substr(i), w) &&
            (i + w.size() >= sql.size() ||
             !(std::isalnum(static_cast<unsigned char>(sql[i + w.size()])) || sql[i + w.size()] == '_'))) {
            i += w.size();
            return true;
        }
        return false;
    };
    // A text that begins with anything else, such as WITH or SELECT ... INTO, returns the empty
    // target.
    if (!word("insert") || !word("into")) return t;
    skip();
    // The name runs to the first blank or '(': "insert into dbo.[T](a)" yields "dbo.[T]", keyed as
    // "t".
    const std::size_t b = i;
    while (i < sql.size() && !std::isspace(static_cast<unsigned char>(sql[i])) && sql[i] != '(') ++i;
    t.table = tableKey(sql.substr(b, i - b));
    skip();
    // An alias: insert into t as x (...)
    if (word("as")) {
        skip();
        while (i < sql.size() && !std::isspace(static_cast<unsigned char>(sql[i])) && sql[i] != '(') ++i;
        skip();
    }
    // The list runs to the first ')' or the end, and each comma-separated entry is keyed like a
    // table name: "([Id], Name)" gives "id", "name". "insert into t values (...)" does not take
    // this branch, because "values" stands where '(' is looked for, so columnList stays false.
    if (i < sql.size() && sql[i] == '(') {
        t.columnList = true;
        const std::size_t close = sql.find(')', i);
        std::string_view list =
            sql.substr(i + 1, close == std::string_view::npos ? std::string_view::npos : close - i - 1);
        while (!list.empty()) {
            const std::size_t comma = list.find(',');
            t.columns.push_back(tableKey(list.substr(0, comma)));
            if (comma == std::string_view::npos) break;
            list.remove_prefix(comma + 1);
        }
    } else if (word("default") && word("values")) {
        t.defaultValues = true;
    }
    return t;
}

namespace {

std::string trimEnd(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

// Where a URI or key=value string holds a password: [begin, end) of its value.
std::vector<std::pair<std::size_t, std::size_t>> passwordSpans(std::string_view uri) {
    // The spans serve both redactUri(), which masks each one, and the constructor, which refuses
    // any address in which one is found.
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    const std::size_t scheme = uri.find("://");
    if (scheme != std::string_view::npos &&
        (startsWithNoCase(uri, "postgres://") || startsWithNoCase(uri, "postgresql://"))) {
        const std::size_t auth = scheme + 3;
        std::size_t end = uri.find_first_of("/?", auth);
        if (end == std::string_view::npos) end = uri.size();
        const std::size_t at = uri.rfind('@', end);
        if (at != std::string_view::npos && at >= auth) {
            const std::size_t colon = uri.find(':', auth);
            if (colon != std::string_view::npos && colon < at) spans.emplace_back(colon + 1, at);
        }
        // ...?password=x&...
        std::size_t q = uri.find('?', auth);
        while (q != std::string_view::npos && q < uri.size()) {
            const std::size_t b = q + 1;
            std::size_t e = uri.find('&', b);
            if (e == std::string_view::npos) e = uri.size();
            if (startsWithNoCase(uri.substr(b, e - b), "password=")) spans.emplace_back(b + 9, e);
            q = e < uri.size() ? e : std::string_view::npos;
        }
        return spans;
    }
    // key=value form: password = 'x y' or password=x.
    std::size_t p = 0;
    // The lower-cased copy has the same length as the text, so offsets found in it hold for the
    // original.
    const std::string low = lowerAscii(uri);
    while ((p = low.find("password", p)) != std::string::npos) {
        std::size_t i = p + 8;
        // "password" must begin a word and be followed, after optional spaces, by '='. So
        // "sslpassword=x" and "passwordfile=x" are passed over, with p moving on by 8.
        const bool wordStart = p == 0 || std::isspace(static_cast<unsigned char>(low[p - 1]));
        while (i < low.size() && low[i] == ' ') ++i;
        if (!wordStart || i >= low.size() || low[i] != '=') {
            p += 8;
            continue;
        }
        ++i;
        while (i < low.size() && low[i] == ' ') ++i;
        std::size_t e = i;
        // A quoted value spans its quotes, skipping a backslash and the character after it; for
        // "password = 'a b' dbname=x" the span covers "'a b'". std::min keeps an unclosed quote
        // from reaching past the end, and an unquoted value ends at the next whitespace.
        if (e < low.size() && low[e] == '\'') {
            ++e;
            while (e < low.size() && low[e] != '\'') e += low[e] == '\\' ? 2 : 1;
            e = std::min(e + 1, low.size());
        } else {
            while (e < low.size() && !std::isspace(static_cast<unsigned char>(low[e]))) ++e;
        }
        spans.emplace_back(i, e);
        // The search goes on after the value, so text inside a masked value is not matched again.
        p = e;
    }
    return spans;
}

// Installed as the notice processor on each connection and again after reconnect(), so server
// notices are dropped instead of reaching libpq's default printer on stderr.
void noNotices(void*, const char*) {}

// ISO output ("2026-12-13 09:41:07.5", "...07.512345+03:30") in the gateway's stored form,
// milliseconds always there ("2026-12-13 09:41:07.500"). Other forms (infinity, BC, year > 9999)
// stay as the server wrote them.
std::string timestampText(const char* v, int len) {
    // Relies on DateStyle ISO set in openConnection(). The shape check wants '-' at 4, ' ' at 10,
    // ':' at 13 and, after the seconds, a fraction or a zone sign; five-digit years and " BC" fail
    // it. Up to three fraction digits are copied over "000", and the rest and any zone are
    // dropped, not rounded: ".512345+03:30" gives ".512", and "+02" alone gives ".000".
    std::string_view s(v, static_cast<std::size_t>(len));
    if (s.size() < 19 || s[4] != '-' || s[10] != ' ' || s[13] != ':' ||
        (s.size() > 19 && s[19] != '.' && s[19] != '+' && s[19] != '-'))
        return std::string(s);
    std::string out(s.substr(0, 19));
    std::string ms = "000";
    if (s.size() > 19 && s[19] == '.')
        for (std::size_t k = 0; k < 3 && 20 + k < s.size() && std::isdigit(static_cast<unsigned char>(s[20 + k])); ++k)
            ms[k] = s[20 + k];
    return out + "." + ms;
}

int hexValue(char c) {
    // A character outside 0-9, a-f and A-F counts as 0 rather than raising an error.
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

tsql::Blob byteaValue(const char* v, int len) {
    tsql::Blob b;
    // Hex output is decoded two digits per byte, so "\x4142" gives "AB"; an odd last digit is
    // dropped, because the loop needs both k and k+1 inside len.
    if (len >= 2 && v[0] == '\\' && v[1] == 'x') {
        b.bytes.reserve(static_cast<std::size_t>(len - 2) / 2);
        for (int k = 2; k + 1 < len; k += 2)
            b.bytes.push_back(static_cast<char>(hexValue(v[k]) * 16 + hexValue(v[k + 1])));
        return b;
    }
    // The old escape format, in case the server is set to it.
    std::size_t n = 0;
    // When PQunescapeBytea returns null, the blob stays empty; a buffer it returns must go back
    // through PQfreemem.
    unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(v), &n);
    if (raw) {
        b.bytes.assign(reinterpret_cast<const char*>(raw), n);
        PQfreemem(raw);
    }
    return b;
}

// The T-SQL spelling of a column type, for a table column without an entry in gw_columns.
std::string declTypeOf(Oid type) {
    // Any type not listed, such as uuid or json, gets "", leaving the column without a declared
    // type.
    switch (type) {
    case kBool:
        return "bit";
    case kInt2:
        return "smallint";
    case kInt4:
        return "int";
    case kInt8:
        return "bigint";
    case kFloat4:
        return "real";
    case kFloat8:
        return "float";
    case kNumeric:
        return "decimal";
    case kDate:
        return "date";
    case kTimestamp:
    case kTimestamptz:
        return "datetime";
    case kBytea:
        return "varbinary(max)";
    case kBpchar:
        return "nchar";
    case kText:
    case kVarchar:
    case kName:
        return "nvarchar(max)";
    default:
        return "";
    }
}

struct ResultDeleter {
    // Lets Result own a PGresult, so every path clears it, including the exceptions thrown by
    // fail().
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

bool isChange(const PGresult* r, bool* insert = nullptr) {
    // Compares only the head of the command tag: "INSERT 0 3" and "MERGE 2" count, while "SELECT
    // 5" and "CREATE TABLE" do not. *insert is set only for INSERT, so that take() can call
    // noteInsert().
    const char* tag = PQcmdStatus(const_cast<PGresult*>(r));
    if (insert) *insert = std::strncmp(tag, "INSERT", 6) == 0;
    return std::strncmp(tag, "INSERT", 6) == 0 || std::strncmp(tag, "UPDATE", 6) == 0 ||
           std::strncmp(tag, "DELETE", 6) == 0 || std::strncmp(tag, "MERGE", 5) == 0;
}

std::int64_t tuplesChanged(const PGresult* r) {
    // PQcmdTuples gives the count as text ("3" for "UPDATE 3") and an empty string for a command
    // without one, which yields 0.
    const char* n = PQcmdTuples(const_cast<PGresult*>(r));
    return n && *n ? std::strtoll(n, nullptr, 10) : 0;
}

bool isError(ExecStatusType st) {
    // NONFATAL_ERROR counts too, so pipeline() treats every error result alike;
    // PGRES_PIPELINE_ABORTED is not among them.
    return st == PGRES_FATAL_ERROR || st == PGRES_BAD_RESPONSE || st == PGRES_NONFATAL_ERROR;
}

// One command of a round trip, queued on the connection.
using Send = std::function<int(PGconn*)>;

Send query(std::string sql) {
    // A zero-parameter PQsendQueryParams uses the extended protocol, which pipeline mode is built
    // on; each text sent this way must therefore hold a single statement.
    return [sql = std::move(sql)](PGconn* c) {
        return PQsendQueryParams(c, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    };
}

// Sends the commands in one round trip (libpq's pipeline mode) and returns each one's result: its
// error, else its rows, else its last result; PGRES_PIPELINE_ABORTED for a command after a failed one,
// and null where the connection broke. A failure leaves an open transaction failed, as a failing
// statement of a simple query does.
std::vector<Result> pipeline(PGconn* conn, const std::vector<Send>& sends) {
    // One slot per command, each null until filled; if pipeline mode cannot be entered, every slot
    // stays null.
    std::vector<Result> out(sends.size());
    if (PQenterPipelineMode(conn) != 1) return out;
    bool sent = true;
    for (const Send& s : sends)
        if (!(sent = s(conn) == 1)) break;
    if (sent) sent = PQpipelineSync(conn) == 1;
    if (sent) {
        // In pipeline mode PQgetResult returns null at the end of each command's results, so the
        // inner loop reads exactly one command per slot. The loop stops early when the connection
        // breaks, leaving the later slots null.
        for (std::size_t i = 0; i < out.size() && PQstatus(conn) == CONNECTION_OK; ++i) {
            while (PGresult* r = PQgetResult(conn)) {
                const ExecStatusType st = PQresultStatus(r);
                // The first result is kept. A later one replaces it only while the kept one is not
                // an error, and only if the new one is an error or the kept one holds no rows. So
                // an error wins over rows, rows win over command statuses, and otherwise the last
                // one stays.
                const bool keep = !out[i] || (!isError(PQresultStatus(out[i].get())) &&
                                              (isError(st) || PQresultStatus(out[i].get()) != PGRES_TUPLES_OK));
                if (keep)
                    out[i].reset(r);
                else
                    PQclear(r);
            }
        }
        // Results up to the sync marker are drained, because libpq leaves pipeline mode only when
        // no results are pending.
        while (PQstatus(conn) == CONNECTION_OK) {
            PGresult* r = PQgetResult(conn);
            if (!r) break;
            const bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
            PQclear(r);
            if (sync) break;
        }
    }
    PQexitPipelineMode(conn);
    return out;
}

}  // namespace

std::string redactUri(std::string_view uri) {
    std::string out(uri);
    auto spans = passwordSpans(uri);
    // From the back, so that earlier offsets stay valid.
    std::sort(spans.begin(), spans.end(), [](auto& a, auto& b) { return a.first > b.first; });
    for (auto [b, e] : spans) out.replace(b, e - b, "***");
    return out;
}

// ---------------------------------------------------------------------------------------------
// PgBackend

PgBackend::PgBackend(PgOptions options) : options_(std::move(options)) {
    // display_ is the address with its passwords masked, and is the only form of it put into
    // messages.
    display_ = redactUri(options_.uri);
    // Any password inside the address is refused, so the password reaches libpq only from the
    // file, as a separate connection parameter.
    if (!passwordSpans(options_.uri).empty())
        throw std::invalid_argument("the database address " + display_ +
                                    " holds a password; name a file holding it in backend_password_file instead");
    if (!options_.passwordFile.empty()) {
        std::ifstream f(options_.passwordFile, std::ios::binary);
        if (!f) throw std::invalid_argument("cannot read the database password file " + options_.passwordFile);
        // Only the first line of the file is read, with trailing newline, CR and spaces removed; a
        // file whose first line is blank is refused.
        std::getline(f, password_);
        password_ = trimEnd(password_);
        if (password_.empty())
            throw std::invalid_argument("the database password file " + options_.passwordFile + " is empty");
    }
    // One catalog holder per backend is handed to every connection it opens, so they share catalog
    // snapshots and the list of recently prepared texts.
    catalog_ = std::make_shared<SharedCatalog>();
}

std::unique_ptr<tsql::Connection> PgBackend::connect() {
    // Each call opens a new libpq connection, throwing on failure, and hands it with the password
    // and options to PgConnection, which closes it in its destructor.
    return std::make_unique<PgConnection>(openConnection(), password_, options_, catalog_);
}

PGconn* PgBackend::openConnection() {
    // DateStyle ISO,YMD fixes the text form that timestampText() and the date case of column()
    // parse. A negative lock timeout is clamped to 0, which PostgreSQL reads as no limit; waits
    // that run out surface as 55P03, which fail() maps to Busy.
    const std::string settings =
        "-c DateStyle=ISO,YMD -c lock_timeout=" + std::to_string(std::max(0, options_.lockTimeoutMs));
    // Entries before dbname are defaults the address may override; those after it win.
    std::vector<const char*> keys = {"connect_timeout", "application_name", "dbname", "client_encoding", "options"};
    // expand_dbname is 1 in the call below, so the address given as dbname is parsed as a URI or
    // key=value string. The password is appended last, so it outranks anything in the address.
    std::vector<const char*> values = {"10", "sqlgate", options_.uri.c_str(), "UTF8", settings.c_str()};
    if (!password_.empty()) {
        keys.push_back("password");
        values.push_back(password_.c_str());
    }
    // Both arrays end with nullptr, which PQconnectdbParams needs to find their end.
    keys.push_back(nullptr);
    values.push_back(nullptr);
    PGconn* c = PQconnectdbParams(keys.data(), values.data(), 1);
    // PQconnectdbParams returns null only when it cannot allocate the connection object; any other
    // failure is reported through PQstatus.
    if (!c) throw Error(kUnavailable, "cannot connect to the database: out of memory");
    if (PQstatus(c) != CONNECTION_OK) {
        // The message is copied before PQfinish frees the connection that owns it, and every
        // occurrence of the password is masked before it is thrown.
        std::string msg = trimEnd(PQerrorMessage(c));
        PQfinish(c);
        if (!password_.empty())
            for (std::size_t p; (p = msg.find(password_)) != std::string::npos;)
                msg.replace(p, password_.size(), "***");
        throw Error(kUnavailable, "cannot connect to the database " + display_ + ": " + msg);
    }
    PQsetNoticeProcessor(c, noNotices, nullptr);
    return c;
}

// ---------------------------------------------------------------------------------------------
// PgStatement

class PgStatement : public tsql::Statement {
public:
    // The text is rewritten once. values_ gets one default value per distinct parameter, and
    // insertTarget() reads the original text, comments included.
    PgStatement(PgConnection& c, std::string_view sql)
        : c_(c), ph_(rewritePlaceholders(sql)), values_(ph_.names.size()), insert_(insertTarget(sql)) {}

    int parameterCount() const override { return static_cast<int>(ph_.names.size()); }
    std::string parameterName(int index) const override {
        // Indexes are 1-based, as in bind(); an index out of range gives "", as a ?N parameter
        // does.
        return index >= 1 && index <= parameterCount() ? ph_.names[static_cast<std::size_t>(index - 1)] : std::string();
    }
    void bind(int index, const tsql::Value& v) override {
        // A bound value is only stored. It takes effect the next time run() sends the statement,
        // which happens after reset(), since step() runs the statement only while it holds no
        // result.
        if (index < 1 || index > parameterCount()) throw Error(errclass::Sql, "no parameter " + std::to_string(index));
        values_[static_cast<std::size_t>(index - 1)] = v;
    }

    bool step() override {
        // The first call runs the statement, and later calls move over its rows. row_ starts at
        // -1, so with two rows the calls give true (row 0), true (row 1), false, and false again
        // without running anew. A result without rows, such as an UPDATE's, gives false at once.
        if (!res_) run();
        if (PQresultStatus(res_.get()) != PGRES_TUPLES_OK) return false;
        if (row_ < PQntuples(res_.get())) ++row_;
        return row_ < PQntuples(res_.get());
    }

    void reset() override {
        // Dropping the result makes the next step() run again with the current bindings; the
        // prepared statement in prep_ is kept.
        res_.reset();
        row_ = -1;
        changes_ = 0;
    }

    // Before the statement has run, this asks for the prepared description, which can cost a
    // prepare round trip.
    int columnCount() const override { return PQnfields(shape()); }
    std::string columnName(int c) const override {
        const PGresult* r = shape();
        const char* n = PQfname(r, c);
        if (!n) return {};
        // PQftable and PQftablecol give the source table oid and column number of a plain column,
        // and 0 for a computed one; the connection uses them to restore the schema's spelling.
        return c_.columnSpelling(PQftable(r, c), PQftablecol(r, c), n);
    }
    std::string columnDeclType(int c) const override {
        const PGresult* r = shape();
        if (c < 0 || c >= PQnfields(r)) return {};
        return c_.declType(PQftable(r, c), PQftablecol(r, c), PQftype(r, c));
    }
    tsql::Value column(int c) const override {
        // Before step(), past the last row, or outside the columns, the value is NULL.
        if (!res_ || row_ < 0 || row_ >= PQntuples(res_.get()) || c < 0 || c >= PQnfields(res_.get())) return {};
        PGresult* r = res_.get();
        if (PQgetisnull(r, row_, c)) return {};
        const char* v = PQgetvalue(r, row_, c);
        const int len = PQgetlength(r, row_, c);
        // Values arrive in text format. Booleans come as 't' or 'f' and become 1 or 0, and numeric
        // goes through strtod, so it is read as a double. A ten-character YYYY-MM-DD date gets "
        // 00:00:00.000" appended, and any other type is passed on as its text.
        switch (PQftype(r, c)) {
        case kBool:
            return std::int64_t(v[0] == 't' ? 1 : 0);
        case kInt2:
        case kInt4:
        case kInt8:
        case kOid:
            return std::int64_t(std::strtoll(v, nullptr, 10));
        case kFloat4:
        case kFloat8:
        case kNumeric:
            return std::strtod(v, nullptr);
        case kBytea:
            return byteaValue(v, len);
        case kTimestamp:
        case kTimestamptz:
            return timestampText(v, len);
        case kDate:
            return len == 10 ? std::string(v, 10) + " 00:00:00.000" : std::string(v, static_cast<std::size_t>(len));
        default:
            return std::string(v, static_cast<std::size_t>(len));
        }
    }

    std::int64_t changes() const override { return changes_; }

private:
    // Bound values go over as int8, float8, bytea (binary) and untyped text, which the server
    // reads as whatever the place it stands in needs (a date, a number, a name).
    std::vector<unsigned> types() const {
        // Variant alternatives 1, 2 and 4 get int8, float8 and bytea, and every other alternative
        // stays 0 for the server to infer. The list is part of the cache key, so binding an
        // integer where text was bound before makes a second prepared statement.
        std::vector<unsigned> t(values_.size(), 0);
        for (std::size_t k = 0; k < values_.size(); ++k) {
            switch (values_[k].index()) {
            case 1:
                t[k] = kInt8;
                break;
            case 2:
                t[k] = kFloat8;
                break;
            case 4:
                t[k] = kBytea;
                break;
            default:
                break;
            }
        }
        return t;
    }

    void describe() const {
        // prep_ is reused while the bound oids match the ones it was prepared for; otherwise the
        // connection's cache or a new prepare supplies it. The members are mutable, so that const
        // callers such as columnCount() can prepare.
        std::vector<unsigned> t = types();
        if (prep_ && t == types_) return;
        prep_ = c_.prepared(ph_.text, t);
        types_ = std::move(t);
    }

    // The result's columns: of the rows once run, else of the prepared statement's description.
    const PGresult* shape() const {
        // Once the statement has run, its result is used, so the columns are those the server
        // actually sent.
        if (res_) return res_.get();
        describe();
        return prep_->description;
    }

    // The bound values as libpq sends them.
    struct Args {
        // The ptr entries point into the strings held by text, so they live as long as that
        // vector's buffer. Moving an Args keeps the buffer, which sendTogether() relies on when it
        // stores several.
        std::vector<std::string> text;
        std::vector<const char*> ptr;
        std::vector<int> lengths, formats;
    };
    Args args() const {
        // Every value becomes text except a Blob, whose bytes go with format 1 (binary). A NULL
        // leaves a null pointer, which libpq sends as SQL NULL. Lengths are filled for all values,
        // but libpq reads them only for binary parameters.
        const std::size_t n = values_.size();
        Args a{std::vector<std::string>(n), std::vector<const char*>(n, nullptr), std::vector<int>(n, 0),
               std::vector<int>(n, 0)};
        auto& text = a.text;
        auto& ptr = a.ptr;
        auto& lengths = a.lengths;
        auto& formats = a.formats;
        for (std::size_t k = 0; k < n; ++k) {
            const tsql::Value& v = values_[k];
            if (auto* i = std::get_if<std::int64_t>(&v)) {
                text[k] = std::to_string(*i);
            } else if (auto* d = std::get_if<double>(&v)) {
                if (std::isnan(*d))
                    text[k] = "NaN";
                else if (std::isinf(*d))
                    text[k] = *d > 0 ? "Infinity" : "-Infinity";
                else {
                    char buf[32];
                    // to_chars without a format gives the shortest text that reads back to the
                    // same double, e.g. "0.1" for 0.1, and 32 bytes hold any double. NaN and the
                    // infinities take the spellings that PostgreSQL's float input accepts.
                    auto r = std::to_chars(buf, buf + sizeof buf, *d);
                    text[k].assign(buf, r.ptr);
                }
            } else if (auto* s = std::get_if<std::string>(&v)) {
                // Texts go as C strings; PostgreSQL keeps no NUL in a text either.
                if (s->find('\0') != std::string::npos)
                    throw Error(errclass::Sql, "a text value cannot hold the character U+0000 (parameter " +
                                                   std::to_string(k + 1) + ")");
                text[k] = *s;
            } else if (auto* b = std::get_if<tsql::Blob>(&v)) {
                text[k] = b->bytes;
                formats[k] = 1;
            } else {
                continue;  // NULL
            }
            ptr[k] = text[k].data();
            lengths[k] = static_cast<int>(text[k].size());
        }
        return a;
    }

    // Its text is prepared for the values bound: it can run without a round trip of its own first.
    bool ready() const {
        // Answers from this statement's own prep_ or from the connection's cache, without a round
        // trip and without touching the cache's use order; stepTogether() batches only statements
        // for which this holds.
        const std::vector<unsigned> t = types();
        return (prep_ && t == types_) || c_.isPrepared(ph_.text, t);
    }

    // A result of this statement, sent by the connection with others: as if it had run alone.
    void take(Result r) {
        // A null result, as from a broken connection, counts as a fatal error. fail() throws for
        // any status other than rows, command done or empty query, before changes_ or res_ are
        // touched; a failed statement therefore keeps no result, and the next step() sends it
        // again.
        const ExecStatusType st = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
        if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK && st != PGRES_EMPTY_QUERY) c_.fail(r.get());
        bool insert = false;
        changes_ = 0;
        if (isChange(r.get(), &insert)) {
            // The count from the tag is added to the connection's total as well; only an INSERT
            // that added rows to a recognised table reaches noteInsert().
            changes_ = tuplesChanged(r.get());
            c_.totalChanges_ += changes_;
            if (insert && changes_ > 0 && !insert_.table.empty()) c_.noteInsert(insert_);
        }
        res_ = std::move(r);
        row_ = -1;
    }

    void run() {
        // beforeStatement() checks the deadline and may first send a shorter statement_timeout.
        // The arguments are built once, so the retry below sends the same pointers.
        c_.beforeStatement(false);
        const std::size_t n = values_.size();
        Args a = args();
        auto& ptr = a.ptr;
        auto& lengths = a.lengths;
        auto& formats = a.formats;
        // The transaction's BEGIN goes with its first statement. When that round trip finds the
        // connection dropped (a pooled connection the server ended meanwhile), nothing of the
        // transaction has run yet: open it again and go on.
        auto go = [&] {
            describe();
            const std::string seq = c_.drawnSequence(insert_);
            // The table name goes along only with a sequence, telling execPrepared() under which
            // table to file the key it reads back.
            return Result(c_.execPrepared(*prep_, static_cast<int>(n), ptr.data(), lengths.data(), formats.data(),
                                          seq.empty() ? std::string() : insert_.table, seq));
        };
        Result r;
        if (c_.beginPending_) {
            try {
                r = go();
            } catch (const Error& e) {
                if (e.cls != kUnavailable || !c_.reconnect()) throw;
                c_.retryLead();
                // The reopened session has none of the old prepared statements, and reconnect()
                // emptied the cache, so go() prepares afresh.
                prep_.reset();
                r = go();
            }
        } else {
            r = go();
        }
        take(std::move(r));
    }

    friend class PgConnection;
    PgConnection& c_;
    Placeholders ph_;
    std::vector<tsql::Value> values_;
    InsertTarget insert_;
    // prep_ is shared with the cache, so an entry evicted from it stays usable by this statement;
    // Prepared's destructor frees the description. types_ holds the oids prep_ was made for.
    mutable std::shared_ptr<PgConnection::Prepared> prep_;
    mutable std::vector<unsigned> types_;
    Result res_;
    // row_ is -1 until the first step() after a run; changes_ counts only the latest run.
    int row_ = -1;
    std::int64_t changes_ = 0;
};

namespace {

std::string cacheKey(const std::string& text, const std::vector<unsigned>& types) {
    // A NUL separates the text from the oid list: text "x" with oids {20, 0} gives "x", NUL,
    // "20,0,".
    std::string key = text;
    key += '\0';
    for (unsigned t : types) key += std::to_string(t) + ",";
    return key;
}

std::string_view sqlState(const Result& r) {
    // Gives "" when there is no result or no code; prepareNow() compares it with "42P18", the
    // server's code for a parameter whose type it cannot determine.
    const char* s = r ? PQresultErrorField(r.get(), PG_DIAG_SQLSTATE) : nullptr;
    return s ? s : "";
}

// Only PGRES_COMMAND_OK counts; PREPARE, DESCRIBE and RELEASE SAVEPOINT all answer with it when
// they succeed.
bool commandOk(const Result& r) { return r && PQresultStatus(r.get()) == PGRES_COMMAND_OK; }
// A command sent ahead of a statement (BEGIN, a table lock) went through.
bool succeeded(const Result& r) {
    // Rows count as success too, since a queued lead command may be a query.
    return r && (PQresultStatus(r.get()) == PGRES_COMMAND_OK || PQresultStatus(r.get()) == PGRES_TUPLES_OK);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// PgConnection

PgConnection::Prepared::~Prepared() { PQclear(description); }

PgConnection::PgConnection(pg_conn* conn, std::string password, const PgOptions& options)
    : PgConnection(conn, std::move(password), options, nullptr) {}

PgConnection::PgConnection(pg_conn* conn, std::string password, const PgOptions& options,
                           std::shared_ptr<SharedCatalog> shared)
    : conn_(conn), password_(std::move(password)), options_(options), shared_(std::move(shared)) {}

void PgConnection::warm() {
    // The catalog is loaded first, because the shared recent list is used only when it was
    // recorded under the same catalog version.
    if (loadedVersion_ < 0) loadCatalog(catalogVersion());
    if (!shared_) return;
    std::vector<SharedCatalog::Statement> recent;
    {
        std::lock_guard lock(shared_->mutex);
        // The list is copied under the lock, so the round trip below runs without holding it.
        if (shared_->recentVersion == loadedVersion_) recent = shared_->recent;
    }
    if (recent.empty()) return;
    // All in one round trip; a text that fails (and those after it) is prepared when it is used.
    std::vector<std::shared_ptr<Prepared>> made;
    std::vector<Send> sends;
    for (const auto& st : recent) {
        auto p = std::make_shared<Prepared>();
        p->name = "gw_s" + std::to_string(++nextName_);
        // Prepare and describe go in pairs, so statement k's results sit at 2k and 2k+1. The
        // lambda holds st by reference into recent, which outlives pipeline().
        sends.push_back([&st, p](PGconn* c) {
            return PQsendPrepare(c, p->name.c_str(), st.text.c_str(), static_cast<int>(st.oids.size()),
                                 st.oids.empty() ? nullptr : st.oids.data());
        });
        sends.push_back([p](PGconn* c) { return PQsendDescribePrepared(c, p->name.c_str()); });
        made.push_back(std::move(p));
    }
    ++roundTrips_;
    std::vector<Result> results = pipeline(conn_, sends);
    // Statements are taken in order until the cache reaches statementCache (at least 1) or one of
    // them fails; the results after a failure were aborted by the pipeline.
    for (std::size_t k = 0; k < made.size() && cache_.size() < std::max<std::size_t>(options_.statementCache, 1); ++k) {
        if (!results[2 * k] || PQresultStatus(results[2 * k].get()) != PGRES_COMMAND_OK) break;
        if (!results[2 * k + 1] || PQresultStatus(results[2 * k + 1].get()) != PGRES_COMMAND_OK) {
            // The prepare succeeded but the describe did not, which leaves a statement on the
            // server, so its name is deallocated at the next BEGIN.
            toDeallocate_.push_back(made[k]->name);
            break;
        }
        // release() hands the description to the Prepared entry, whose destructor clears it.
        made[k]->description = results[2 * k + 1].release();
        made[k]->lastUse = ++uses_;
        cache_.emplace(cacheKey(recent[k].text, recent[k].types), made[k]);
    }
}

PgConnection::~PgConnection() {
    // The cache is cleared before the connection closes; the server drops the session's prepared
    // statements with it.
    cache_.clear();
    PQfinish(conn_);
}

std::string PgConnection::scrub(std::string message) const {
    // Every occurrence of the password in a message becomes "***" before the message goes into an
    // Error.
    if (!password_.empty())
        for (std::size_t p; (p = message.find(password_)) != std::string::npos;)
            message.replace(p, password_.size(), "***");
    return message;
}

void PgConnection::fail(const pg_result* res) const {
    // Always throws. The connection counts as lost when it is down, when there is neither a code
    // nor a message, or for codes of class 08 and 57P01-57P03. Serialization failure, deadlock and
    // lock timeout (40001, 40P01, 55P03) become Busy. A cancelled statement (57014, as
    // statement_timeout raises) becomes Timeout, 54000 becomes ResultTooLarge, and anything else
    // becomes Sql.
    const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    const char* primary = res ? PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    // Only the primary message is used; without one, libpq's connection message stands in.
    std::string msg = trimEnd(primary ? primary : PQerrorMessage(conn_));
    if (msg.empty()) msg = "the database did not answer";
    const std::string s = state ? state : "";
    if (PQstatus(conn_) != CONNECTION_OK || (!state && !primary) || s.rfind("08", 0) == 0 || s == "57P01" ||
        s == "57P02" || s == "57P03")
        throw Error(kUnavailable, "the database connection was lost: " + scrub(msg));
    if (s == "40001" || s == "40P01" || s == "55P03") throw Error(errclass::Busy, scrub(msg));
    if (s == "57014") throw Error(errclass::Timeout, scrub(msg));
    if (s == "54000") throw Error(errclass::ResultTooLarge, scrub(msg));
    throw Error(errclass::Sql, scrub(msg));
}

std::shared_ptr<pg_result> PgConnection::simple(const std::string& sql) {
    // With nothing pending, the text goes as it is. Otherwise the lead commands are joined in
    // front of it into one simple query: with BEGIN pending (no deadline, nothing to deallocate)
    // and "LOCK TABLE t" queued, "select 1" goes as "BEGIN ISOLATION LEVEL READ COMMITTED; LOCK
    // TABLE t; select 1".
    if (!beginPending_ && queued_.empty()) return simpleNow(sql);
    const auto withLead = [&] {
        std::string q;
        for (const std::string& c : takeLeadCommands()) q += c + "; ";
        return q + sql;
    };
    if (!beginPending_) return simpleNow(withLead());
    // The transaction's BEGIN goes with its first statement. When that round trip finds the
    // connection dropped (a pooled connection the server ended meanwhile), nothing of the
    // transaction has run yet: open it again and go on.
    try {
        return simpleNow(withLead());
    } catch (const Error& e) {
        // Only a lost connection that reconnect() could reopen is retried, and only once; any
        // other error, or a second loss, propagates.
        if (e.cls != kUnavailable || !reconnect()) throw;
    }
    retryLead();
    return simpleNow(withLead());
}

std::vector<std::string> PgConnection::takeLeadCommands() {
    // BEGIN's commands come first, then the queued ones in order. The queued ones are also kept in
    // lastQueued_, so that retryLead() can send them again, and clear() leaves queued_ empty after
    // the move.
    std::vector<std::string> q;
    if (beginPending_) q = takeBeginCommands();
    q.insert(q.end(), queued_.begin(), queued_.end());
    lastQueued_ = std::move(queued_);
    queued_.clear();
    return q;
}

void PgConnection::retryLead() {
    // BEGIN's commands are rebuilt by the next takeBeginCommands(), so the deallocation list,
    // which reconnect() emptied, and the timeout left are both worked out anew.
    beginPending_ = true;
    queued_ = std::move(lastQueued_);
    lastQueued_.clear();
}

void PgConnection::execWithNext(std::string_view sql) {
    // The deadline is checked now, but the text is not sent. It rides in front of the next
    // statement's round trip, and begin(), commit() without a sent BEGIN, or rollback() drop it
    // unsent.
    beforeStatement(false);
    queued_.emplace_back(sql);
}

bool PgConnection::reconnect() {
    // PQreset reopens with the same parameters. The notice processor is installed again, and the
    // cache and pending deallocations are dropped, since the old session's statements no longer
    // exist.
    PQreset(conn_);
    if (PQstatus(conn_) != CONNECTION_OK) return false;
    PQsetNoticeProcessor(conn_, noNotices, nullptr);
    cache_.clear();
    toDeallocate_.clear();
    return true;
}

std::vector<std::string> PgConnection::takeBeginCommands() {
    // DEALLOCATEs of evicted statements go before BEGIN, outside the new transaction. The timeout
    // is the time left rounded up, and at least 1 ms, because 0 would mean no timeout: 2400.2 ms
    // left gives 2401.
    beginPending_ = false;
    std::vector<std::string> q;
    for (const std::string& name : toDeallocate_) q.push_back("DEALLOCATE " + name);
    toDeallocate_.clear();
    q.push_back("BEGIN ISOLATION LEVEL READ COMMITTED");
    if (deadline_ != std::chrono::steady_clock::time_point::max()) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now()).count();
        q.push_back("SET LOCAL statement_timeout = " + std::to_string(std::max<long long>(left, 1)));
        serverTimeoutMs_ = std::max<long long>(left, 1);
    }
    return q;
}

std::string PgConnection::takeBegin() {
    // Joins the same commands with "; " and no trailing separator, for a caller that sends them
    // itself.
    std::string q;
    for (const std::string& c : takeBeginCommands()) q += (q.empty() ? "" : "; ") + c;
    return q;
}

void PgConnection::flushBegin() {
    // An empty statement after the lead makes simple() send BEGIN and the queued commands in a
    // round trip of their own.
    if (beginPending_ || !queued_.empty()) simple(std::string());
}

std::shared_ptr<pg_result> PgConnection::simpleNow(const std::string& sql) {
    // recentIdentity_ is cleared on every round trip, so lastIdentity() uses a key captured with
    // an INSERT only when nothing else ran after it.
    recentIdentity_.clear();
    ++roundTrips_;
    // A text that cannot even be queued is reported through fail(nullptr), which counts it as a
    // lost connection.
    if (!PQsendQuery(conn_, sql.c_str())) fail(nullptr);
    Result error, rows, last;
    // All results are read before any error is thrown, because the connection takes no new query
    // until PQgetResult returns null. The first error is kept, the last row result wins, and
    // changes made by any statement of the text are counted.
    while (PGresult* r = PQgetResult(conn_)) {
        const ExecStatusType st = PQresultStatus(r);
        if (st == PGRES_FATAL_ERROR || st == PGRES_BAD_RESPONSE || st == PGRES_NONFATAL_ERROR) {
            if (!error)
                error.reset(r);
            else
                PQclear(r);
        } else if (st == PGRES_TUPLES_OK) {
            rows.reset(r);
        } else {
            if (isChange(r)) totalChanges_ += tuplesChanged(r);
            last.reset(r);
        }
    }
    if (error) fail(error.get());
    if (PQstatus(conn_) != CONNECTION_OK) fail(nullptr);
    // Rows win over a command status: "SAVEPOINT ...; select currval(...); RELEASE ..." returns
    // the currval row, not RELEASE's status. The shared_ptr clears the result with PQclear.
    Result keep = rows ? std::move(rows) : std::move(last);
    return std::shared_ptr<pg_result>(keep.release(), [](pg_result* r) { PQclear(r); });
}

std::unique_ptr<tsql::Statement> PgConnection::prepare(std::string_view sql) {
    // The constructor only parses. The columnCount() call forces the prepare round trip, so a text
    // without parameters is checked by the server now and its errors come from prepare().
    auto st = std::make_unique<PgStatement>(*this, sql);
    // A text without parameters is checked now; one with parameters once their types are bound.
    if (st->parameterCount() == 0) st->columnCount();
    return st;
}

std::unique_ptr<tsql::Statement> PgConnection::prepareToRun(std::string_view sql) {
    // Skips that check; the first prepare happens when the statement runs.
    return std::make_unique<PgStatement>(*this, sql);
}

std::shared_ptr<PgConnection::Prepared> PgConnection::prepared(const std::string& text,
                                                               const std::vector<unsigned>& types) {
    // A cache hit costs no round trip and refreshes lastUse, which drives eviction.
    if (auto it = cache_.find(cacheKey(text, types)); it != cache_.end()) {
        it->second->lastUse = ++uses_;
        return it->second;
    }
    // A lost connection is retried only while BEGIN is pending, when nothing of the transaction
    // has run yet.
    if (!beginPending_) return prepareNow(text, types);
    // The transaction's BEGIN goes in the same round trip; a connection the server dropped
    // meanwhile is opened again, as in simple().
    try {
        return prepareNow(text, types);
    } catch (const Error& e) {
        if (e.cls != kUnavailable || !reconnect()) throw;
    }
    retryLead();
    return prepareNow(text, types);
}

// Prepare and describe (after a pending BEGIN) go in one round trip.
std::shared_ptr<PgConnection::Prepared> PgConnection::prepareNow(const std::string& text,
                                                                 const std::vector<unsigned>& types) {
    std::vector<Send> sends;
    // Taken before an eviction below: a statement evicted now may still be in use in this
    // transaction, so it is deallocated at the next BEGIN.
    for (std::string& q : takeLeadCommands()) sends.push_back(query(std::move(q)));
    const std::size_t lead = sends.size();
    // When the cache is full, the entry with the smallest lastUse is evicted; the limit is
    // statementCache, and at least 1.
    if (cache_.size() >= std::max<std::size_t>(options_.statementCache, 1)) {
        auto oldest = std::min_element(cache_.begin(), cache_.end(),
                                       [](auto& a, auto& b) { return a.second->lastUse < b.second->lastUse; });
        toDeallocate_.push_back(oldest->second->name);
        cache_.erase(oldest);
    }
    auto p = std::make_shared<Prepared>();
    // Names are "gw_s" followed by a counter that only grows, so they do not repeat on this
    // connection, even after reconnect().
    p->name = "gw_s" + std::to_string(++nextName_);
    std::vector<Oid> oids(types.begin(), types.end());
    // An untyped text or NULL whose place gives it no type (`:p is null` on its own) is taken as
    // text. Finding that out fails the statement, so inside a transaction it is tried under a
    // savepoint (only when the text is prepared, not each time it runs).
    const bool untyped = std::find(oids.begin(), oids.end(), 0u) != oids.end();
    // tx counts a round trip that carries lead commands, and a server already inside a
    // transaction.
    const bool tx = lead > 0 || PQtransactionStatus(conn_) == PQTRANS_INTRANS;
    const bool guarded = untyped && tx;
    if (guarded) sends.push_back(query("SAVEPOINT gw_prepare"));
    const auto addPrepare = [&](std::vector<Send>& to) {
        to.push_back([&](PGconn* c) {
            return PQsendPrepare(c, p->name.c_str(), text.c_str(), static_cast<int>(oids.size()),
                                 oids.empty() ? nullptr : oids.data());
        });
        to.push_back([&](PGconn* c) { return PQsendDescribePrepared(c, p->name.c_str()); });
        if (guarded) to.push_back(query("RELEASE SAVEPOINT gw_prepare"));
    };
    // The results lie as follows: lead commands, then the SAVEPOINT if guarded, then PREPARE at
    // `at`, DESCRIBE at at+1 and RELEASE at at+2.
    std::size_t at = sends.size();
    addPrepare(sends);
    recentIdentity_.clear();
    ++roundTrips_;
    std::vector<Result> results = pipeline(conn_, sends);
    // Lead commands and the savepoint are checked first, since a failure among them aborts the
    // rest of the pipeline, and their error is the one thrown.
    for (std::size_t i = 0; i < lead + (guarded ? 1 : 0); ++i)
        if (!succeeded(results[i])) fail(results[i].get());
    // Untyped oids are retried as text: "where :p is null" with NULL bound is prepared again with
    // oid 25. ROLLBACK TO keeps the savepoint, and the new round trip releases it; its results
    // start at 0.
    if (untyped && sqlState(results[at]) == "42P18") {
        if (guarded) simpleNow("ROLLBACK TO SAVEPOINT gw_prepare");
        std::replace(oids.begin(), oids.end(), 0u, Oid(kText));
        std::vector<Send> again;
        addPrepare(again);
        ++roundTrips_;
        results = pipeline(conn_, again);
        at = 0;
    }
    if (!commandOk(results[at])) fail(results[at].get());
    if (!commandOk(results[at + 1])) {
        // The statement exists on the server although its describe failed, so its name is
        // deallocated at the next BEGIN.
        toDeallocate_.push_back(p->name);
        fail(results[at + 1].get());
    }
    if (guarded && !commandOk(results[at + 2])) fail(results[at + 2].get());
    p->description = results[at + 1].release();
    p->lastUse = ++uses_;
    // The key uses the types as bound, 0 for untyped, while the server may have got text oids, so
    // the next lookup with the same binding hits.
    cache_.emplace(cacheKey(text, types), p);
    // The list is newest first, with one entry per text and types, capped at kRecent, and cleared
    // when the catalog version moved on. It keeps the oids actually sent, so warm() on another
    // connection repeats the prepare that worked and files it under the same key.
    if (shared_ && loadedVersion_ >= 0) {
        std::lock_guard lock(shared_->mutex);
        auto& recent = shared_->recent;
        if (shared_->recentVersion != loadedVersion_) {
            recent.clear();
            shared_->recentVersion = loadedVersion_;
        }
        recent.erase(std::remove_if(recent.begin(), recent.end(),
                                    [&](const auto& st) { return st.text == text && st.types == types; }),
                     recent.end());
        recent.insert(recent.begin(), SharedCatalog::Statement{text, types, {oids.begin(), oids.end()}});
        if (recent.size() > SharedCatalog::kRecent) recent.pop_back();
    }
    return p;
}

// Statements that change data, back to back: those whose texts are prepared go in one round trip,
// each INSERT with the read-back of its key as execPrepared() sends one. The transaction's first
// statement (with its BEGIN) and a text not prepared yet go alone, in their turn, so that nothing
// is prepared before the statements ahead of it have run.
bool PgConnection::stepTogether(const std::vector<tsql::Statement*>& list) {
    // Returns false without running anything if any entry is not a PgStatement or already holds a
    // result.
    std::vector<PgStatement*> sts;
    for (tsql::Statement* st : list) {
        auto* p = dynamic_cast<PgStatement*>(st);
        if (!p || p->res_) return false;
        sts.push_back(p);
    }
    // With no BEGIN pending and A, B and D prepared but C not, A and B go together, C runs alone
    // (preparing first), and D runs alone as a group of one. With BEGIN pending, the first
    // statement always runs alone and takes BEGIN with it.
    for (std::size_t i = 0; i < sts.size();) {
        std::size_t m = i;
        if (!beginPending_)
            while (m < sts.size() && sts[m]->ready()) ++m;
        if (m - i < 2)
            sts[i++]->run();
        else
            i = sendTogether(sts, i, m);
    }
    return true;
}

// Sends statements [from, to) in one round trip; the index to go on from: `to`, or the one after
// an INSERT whose key's read-back failed (the statements after it did not run).
std::size_t PgConnection::sendTogether(const std::vector<PgStatement*>& sts, std::size_t from, std::size_t to) {
    // describe() finds each statement in the cache here, since stepTogether() passes only ready
    // ones.
    beforeStatement(false);
    std::vector<PgStatement::Args> args;
    std::vector<std::string> keyReads;
    // args holds every statement's buffers until the pipeline has run. The lambdas below point
    // into it, so it must not grow after they are made.
    for (std::size_t k = from; k < to; ++k) {
        sts[k]->describe();
        args.push_back(sts[k]->args());
        const std::string seq = drawnSequence(sts[k]->insert_);
        std::string q;
        if (!seq.empty()) {
            char* lit = PQescapeLiteral(conn_, seq.c_str(), seq.size());
            if (!lit) fail(nullptr);
            q = std::string("select currval(") + lit + ")";
            PQfreemem(lit);
        }
        keyReads.push_back(std::move(q));
    }
    recentIdentity_.clear();
    std::vector<Send> sends;
    for (std::string& q : takeLeadCommands()) sends.push_back(query(std::move(q)));
    const std::size_t lead = sends.size();
    std::vector<std::size_t> at;
    for (std::size_t k = 0; k < args.size(); ++k) {
        const PgStatement& st = *sts[from + k];
        const PgStatement::Args& a = args[k];
        at.push_back(sends.size());
        sends.push_back([&st, &a](PGconn* c) {
            return PQsendQueryPrepared(c, st.prep_->name.c_str(), static_cast<int>(a.ptr.size()), a.ptr.data(),
                                       a.lengths.data(), a.formats.data(), 0);
        });
        // Each INSERT that draws a key gets three more commands: SAVEPOINT at at[k]+1, currval at
        // at[k]+2 and RELEASE at at[k]+3.
        if (!keyReads[k].empty()) {
            sends.push_back(query("SAVEPOINT gw_identity"));
            sends.push_back(query(keyReads[k]));
            sends.push_back(query("RELEASE SAVEPOINT gw_identity"));
        }
    }
    ++roundTrips_;
    std::vector<Result> results = pipeline(conn_, sends);
    // Lead failures are thrown first. After that, take() throws at the first statement that
    // failed; the later ones were aborted by the pipeline and keep no result.
    for (std::size_t i = 0; i < lead; ++i)
        if (!succeeded(results[i])) fail(results[i].get());
    for (std::size_t k = 0; k < args.size(); ++k) {
        PgStatement& st = *sts[from + k];
        st.take(std::move(results[at[k]]));
        if (keyReads[k].empty()) continue;
        const Result& key = results[at[k] + 2];
        if (key && PQresultStatus(key.get()) == PGRES_TUPLES_OK && PQntuples(key.get()) == 1 &&
            !PQgetisnull(key.get(), 0, 0) && commandOk(results[at[k] + 3])) {
            recentIdentity_[st.insert_.table] = std::strtoll(PQgetvalue(key.get(), 0, 0), nullptr, 10);
            continue;
        }
        // An insert of no rows, on a session that never drew a key: undone to the savepoint.
        if (PQstatus(conn_) != CONNECTION_OK) fail(nullptr);
        simpleNow("ROLLBACK TO SAVEPOINT gw_identity; RELEASE SAVEPOINT gw_identity");
        return from + k + 1;
    }
    return to;
}

bool PgConnection::isPrepared(const std::string& text, const std::vector<unsigned>& types) const {
    // A cache lookup only; lastUse is not refreshed.
    return cache_.count(cacheKey(text, types)) > 0;
}

pg_result* PgConnection::execPrepared(const Prepared& p, int n, const char* const* values, const int* lengths,
                                      const int* formats, const std::string& identityTable,
                                      const std::string& identitySequence) {
    recentIdentity_.clear();
    // With nothing to send ahead and no key to read, a single PQexecPrepared with text results is
    // enough. Either way the caller owns the returned result.
    if (!beginPending_ && queued_.empty() && identitySequence.empty()) {
        ++roundTrips_;
        return PQexecPrepared(conn_, p.name.c_str(), n, values, lengths, formats, 0);
    }
    std::vector<Send> sends;
    for (std::string& q : takeLeadCommands()) sends.push_back(query(std::move(q)));
    const std::size_t lead = sends.size();
    const bool tx = lead > 0 || PQtransactionStatus(conn_) == PQTRANS_INTRANS;
    sends.push_back([&](PGconn* c) { return PQsendQueryPrepared(c, p.name.c_str(), n, values, lengths, formats, 0); });
    std::size_t keyAt = 0;
    // keyAt stays 0 when there is no key to read; otherwise it is at least 1, since the execute
    // comes before it.
    if (!identitySequence.empty()) {
        // The key drawn, read back at once; currval fails when this session never drew from the
        // sequence (the insert added no row), and a savepoint keeps that from failing the transaction.
        char* lit = PQescapeLiteral(conn_, identitySequence.c_str(), identitySequence.size());
        if (!lit) fail(nullptr);
        std::string q = std::string("select currval(") + lit + ")";
        PQfreemem(lit);
        if (tx) sends.push_back(query("SAVEPOINT gw_identity"));
        keyAt = sends.size();
        sends.push_back(query(std::move(q)));
        if (tx) sends.push_back(query("RELEASE SAVEPOINT gw_identity"));
    }
    ++roundTrips_;
    std::vector<Result> results = pipeline(conn_, sends);
    for (std::size_t i = 0; i < lead; ++i)
        if (!succeeded(results[i])) fail(results[i].get());
    // An execute that failed, or one without a key read, goes straight back to take(), which
    // throws on the error.
    if (!results[lead] || isError(PQresultStatus(results[lead].get())) || keyAt == 0) return results[lead].release();
    const Result& key = results[keyAt];
    if (key && PQresultStatus(key.get()) == PGRES_TUPLES_OK && PQntuples(key.get()) == 1 &&
        !PQgetisnull(key.get(), 0, 0) && (!tx || commandOk(results[keyAt + 1]))) {
        recentIdentity_[identityTable] = std::strtoll(PQgetvalue(key.get(), 0, 0), nullptr, 10);
    } else if (tx && PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) == PQTRANS_INERROR) {
        simpleNow("ROLLBACK TO SAVEPOINT gw_identity; RELEASE SAVEPOINT gw_identity");
    }
    return results[lead].release();
}

std::string PgConnection::drawnSequence(const InsertTarget& target) const {
    // Say table "orders" has identity column "id" on sequence S. Then "insert into orders (name)
    // ..." and "insert into orders default values" yield S, while "insert into orders (id, name)
    // ..." and "insert into orders values (...)" yield "". Without a loaded catalog it yields ""
    // and loads nothing.
    if (target.table.empty() || !cat_) return {};
    auto it = cat_->identities.find(target.table);
    if (it == cat_->identities.end()) return {};
    const bool drawn =
        target.defaultValues || (target.columnList && std::find(target.columns.begin(), target.columns.end(),
                                                                lowerAscii(it->second.column)) == target.columns.end());
    return drawn ? it->second.sequence : std::string();
}

void PgConnection::forgetPrepared() {
    // The names are deallocated at the next BEGIN, not now, since statements of the running
    // transaction may still use them.
    for (auto& [key, p] : cache_) toDeallocate_.push_back(p->name);
    cache_.clear();
}

void PgConnection::exec(std::string_view sql) {
    // Runs now, together with any pending lead commands.
    beforeStatement(false);
    simple(std::string(sql));
}

// BEGIN is sent with the transaction's first statement (see simple()), so that a request costs
// no round trip of its own for it.
void PgConnection::begin(bool) {
    // A broken connection is reopened first, and an open transaction is rolled back; nothing is
    // sent for BEGIN here. The argument is not used.
    if (PQstatus(conn_) != CONNECTION_OK && !reconnect()) fail(nullptr);
    if (inTransaction()) rollback();
    inserted_.clear();
    recentIdentity_.clear();
    serverTimeoutMs_ = 0;
    queued_.clear();
    beginPending_ = true;
}

void PgConnection::commit() {
    serverTimeoutMs_ = 0;
    inserted_.clear();
    // BEGIN was never sent, so the server has no transaction to commit, and the queued commands
    // are dropped unsent.
    if (beginPending_) {  // nothing ran
        beginPending_ = false;
        queued_.clear();
        return;
    }
    flushBegin();  // a table lock still waiting for its statement
    auto r = simple("COMMIT");
    // COMMIT of a transaction that failed earlier rolls it back and says so only in its tag.
    if (std::strcmp(PQcmdStatus(r.get()), "COMMIT") != 0)
        throw Error(errclass::Sql, "the transaction had failed and was rolled back");
}

void PgConnection::rollback() {
    // Client state is cleared before anything is sent, so it is clean even when the connection is
    // gone. ROLLBACK goes only when the server reports a transaction, and its result is ignored.
    serverTimeoutMs_ = 0;
    inserted_.clear();
    recentIdentity_.clear();
    beginPending_ = false;
    queued_.clear();
    if (PQstatus(conn_) != CONNECTION_OK || PQtransactionStatus(conn_) == PQTRANS_IDLE) return;
    ++roundTrips_;
    PQclear(PQexec(conn_, "ROLLBACK"));
}

bool PgConnection::inTransaction() const {
    // A pending BEGIN counts, and so does a server transaction that has failed or is busy.
    if (beginPending_) return true;
    const PGTransactionStatusType t = PQtransactionStatus(conn_);
    return t == PQTRANS_INTRANS || t == PQTRANS_INERROR || t == PQTRANS_ACTIVE;
}

// time_point::max() means no deadline; beforeStatement() and takeBeginCommands() read it.
void PgConnection::setDeadline(std::chrono::steady_clock::time_point deadline) { deadline_ = deadline; }

// The deadline is checked here and given to the server as the transaction's statement_timeout:
// set once, and set again shorter when less than half of it is left, so that a statement can
// overrun the request's limit by at most what was left when it started.
void PgConnection::beforeStatement(bool flush) {
    // Say BEGIN carries 10000 ms. With 4000 ms left, which is under 5000, 4000 is set; with 3000
    // ms left nothing is sent, since 3000 is not under 2000. While BEGIN is pending, flush sends
    // it at once.
    if (beginPending_) {
        if (deadline_ != std::chrono::steady_clock::time_point::max() && std::chrono::steady_clock::now() >= deadline_)
            throw Error(errclass::Timeout, "the time limit of the request was reached");
        if (flush) flushBegin();
        return;
    }
    // When the deadline was removed during a transaction, a timeout set earlier is lifted with 0.
    if (deadline_ == std::chrono::steady_clock::time_point::max()) {
        if (serverTimeoutMs_ > 0 && inTransaction()) {
            simple("SET LOCAL statement_timeout = 0");
            serverTimeoutMs_ = 0;
        }
        return;
    }
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now()).count();
    if (left <= 0) throw Error(errclass::Timeout, "the time limit of the request was reached");
    // Outside a transaction there is nothing for SET LOCAL to apply to, so only the expiry is
    // checked.
    if (!inTransaction()) return;
    if (serverTimeoutMs_ == 0 || left < serverTimeoutMs_ / 2) {
        simple("SET LOCAL statement_timeout = " + std::to_string(left));
        serverTimeoutMs_ = left;
    }
}

// Only rows that drew their key from the table's sequence count: an INSERT that names the identity
// column (or names no columns) gave its keys itself, and currval would be a key of an earlier
// insert.
void PgConnection::noteInsert(const InsertTarget& target) {
    // Loads the catalog when none is loaded yet. inserted_ holds the tables whose latest insert
    // drew its key, and an insert that gave the key itself removes the table, so lastIdentity()
    // answers nothing for it.
    if (loadedVersion_ < 0) loadCatalog(catalogVersion());
    auto it = cat_->identities.find(target.table);
    if (it == cat_->identities.end()) return;
    const bool drawn =
        target.defaultValues || (target.columnList && std::find(target.columns.begin(), target.columns.end(),
                                                                lowerAscii(it->second.column)) == target.columns.end());
    if (drawn)
        inserted_.insert(target.table);
    else
        inserted_.erase(target.table);
}

std::optional<std::int64_t> PgConnection::lastIdentity(std::string_view table) {
    // First, a table not marked gives nullopt; then a key read back in the latest round trip is
    // used; otherwise currval is asked of the table's sequence.
    const std::string key = tableKey(table);
    if (!inserted_.count(key)) return std::nullopt;
    if (auto it = recentIdentity_.find(key); it != recentIdentity_.end()) return it->second;
    // A pending BEGIN is sent first, so the transaction status read below is that of the request's
    // transaction.
    flushBegin();
    if (loadedVersion_ < 0) loadCatalog(catalogVersion());
    auto it = cat_->identities.find(key);
    if (it == cat_->identities.end() || it->second.sequence.empty()) return std::nullopt;
    char* lit = PQescapeLiteral(conn_, it->second.sequence.c_str(), it->second.sequence.size());
    if (!lit) fail(nullptr);
    std::string q = std::string("select currval(") + lit + ")";
    PQfreemem(lit);
    // currval fails when this session never drew from the sequence (every row given its key
    // explicitly); a savepoint keeps that from failing the request's transaction.
    const bool tx = PQtransactionStatus(conn_) == PQTRANS_INTRANS;
    if (tx) q = "SAVEPOINT gw_identity; " + q + "; RELEASE SAVEPOINT gw_identity";
    try {
        auto r = simple(q);
        // simple() returns the currval row rather than RELEASE's status, since rows win over
        // command results.
        if (PQresultStatus(r.get()) != PGRES_TUPLES_OK || PQntuples(r.get()) != 1 || PQgetisnull(r.get(), 0, 0))
            return std::nullopt;
        return std::int64_t(std::strtoll(PQgetvalue(r.get(), 0, 0), nullptr, 10));
    } catch (const Error& e) {
        // Inside a transaction, the failed currval leaves it failed until the rollback to the
        // savepoint below; outside one, or when the connection is lost, the error propagates.
        if (e.cls == kUnavailable || !tx) throw;
        simple("ROLLBACK TO SAVEPOINT gw_identity; RELEASE SAVEPOINT gw_identity");
        return std::nullopt;
    }
}

// A fingerprint of the schema: every DDL statement writes rows of pg_class (a new xmin), and the
// side table of declared types is summed the same way.
std::int64_t PgConnection::catalogVersion() {
    // xid has no cast to bigint, hence the hop through text. Two pg_class rows with xmin 100 and
    // 105 give 205 * 7919 + 2. The gw_columns sum is folded in as v * 1000003 + that sum.
    std::string q =
        "select (select coalesce(sum(xmin::text::bigint), 0) * 7919 + count(*) from pg_class), "
        "to_regclass('gw_columns') is not null";
    if (hasGwColumns_) q += ", (select coalesce(sum(xmin::text::bigint), 0) * 31 + count(*) from gw_columns)";
    auto r = simple(q);
    std::int64_t v = std::strtoll(PQgetvalue(r.get(), 0, 0), nullptr, 10);
    const bool has = PQgetvalue(r.get(), 0, 1)[0] == 't';
    if (hasGwColumns_ && PQnfields(r.get()) > 2) v = v * 1000003 + std::strtoll(PQgetvalue(r.get(), 0, 2), nullptr, 10);
    // If gw_columns appeared or vanished since the flag was last set, the query had the wrong
    // shape, so it runs again with the flag flipped.
    if (has != hasGwColumns_) {
        hasGwColumns_ = has;
        return catalogVersion();
    }
    // Clearing the sign bit keeps the version off the negative values that the loadedVersion_ < 0
    // checks treat as no catalog loaded.
    return v & std::numeric_limits<std::int64_t>::max();
}

void PgConnection::loadCatalog(std::int64_t version) {
    std::shared_ptr<const CatalogSnapshot> taken;
    // A snapshot another connection loaded for the same version and the same gw_columns presence
    // is reused without queries.
    if (shared_) {
        std::lock_guard lock(shared_->mutex);
        if (shared_->last && shared_->last->version == version && shared_->last->hasGwColumns == hasGwColumns_)
            taken = shared_->last;
    }
    if (!taken) {
        auto cat = std::make_shared<CatalogSnapshot>();
        cat->version = version;
        cat->hasGwColumns = hasGwColumns_;
        if (hasGwColumns_) {
            // Tables and columns are matched case-insensitively among visible relations.
            // to_jsonb(g) ->> 'column_spelling' yields NULL when gw_columns has no such column, so
            // the query works against either layout.
            auto r = simple(
                "select g.relation, g.column_name, g.decl_type, c.oid, a.attnum, to_jsonb(g) ->> 'column_spelling' "
                "from gw_columns g "
                "left join pg_class c on lower(c.relname) = lower(g.relation) and c.relkind in ('r', 'v', 'm', 'p', "
                "'f') "
                "and pg_table_is_visible(c.oid) "
                "left join pg_attribute a on a.attrelid = c.oid and lower(a.attname) = lower(g.column_name) "
                "and a.attnum > 0 and not a.attisdropped");
            for (int i = 0; i < PQntuples(r.get()); ++i) {
                // The column as the schema spells it (pr_Key), where the side table says.
                const bool spelt = !PQgetisnull(r.get(), i, 5) && *PQgetvalue(r.get(), i, 5);
                tsql::CatalogColumn col{PQgetvalue(r.get(), i, 0), PQgetvalue(r.get(), i, spelt ? 5 : 1),
                                        PQgetvalue(r.get(), i, 2)};
                // Only rows matched to a real table column, with both oid and attnum found, go
                // into declTypes, keyed by (table oid, column number) as PQftable and PQftablecol
                // report them; every row goes into columns.
                if (!PQgetisnull(r.get(), i, 3) && !PQgetisnull(r.get(), i, 4))
                    cat->declTypes[{static_cast<unsigned>(std::strtoul(PQgetvalue(r.get(), i, 3), nullptr, 10)),
                                    std::atoi(PQgetvalue(r.get(), i, 4))}] = DeclaredColumn{col.declType, col.column};
                cat->columns.push_back(std::move(col));
            }
        }
        // Picks columns with an identity clause or a nextval default on visible ordinary or
        // partitioned tables. pg_get_serial_sequence names the sequence, and PQgetvalue gives ""
        // for its NULL, which lastIdentity() treats as no sequence.
        auto r = simple(
            "select lower(c.relname), a.attname, "
            "pg_get_serial_sequence(quote_ident(n.nspname) || '.' || quote_ident(c.relname), a.attname) "
            "from pg_attribute a join pg_class c on c.oid = a.attrelid join pg_namespace n on n.oid = c.relnamespace "
            "left join pg_attrdef d on d.adrelid = a.attrelid and d.adnum = a.attnum "
            "where c.relkind in ('r', 'p') and pg_table_is_visible(c.oid) and a.attnum > 0 and not a.attisdropped "
            "and (a.attidentity <> '' or pg_get_expr(d.adbin, d.adrelid) like 'nextval(%')");
        for (int i = 0; i < PQntuples(r.get()); ++i)
            cat->identities[PQgetvalue(r.get(), i, 0)] = Identity{PQgetvalue(r.get(), i, 1), PQgetvalue(r.get(), i, 2)};
        taken = cat;
        if (shared_) {
            std::lock_guard lock(shared_->mutex);
            shared_->last = cat;
        }
    }
    // A changed version drops all prepared statements, as their descriptions may no longer fit the
    // schema.
    if (loadedVersion_ >= 0 && loadedVersion_ != version) forgetPrepared();
    cat_ = std::move(taken);
    loadedVersion_ = version;
}

tsql::Catalog PgConnection::catalog(std::int64_t knownVersion) {
    tsql::Catalog c;
    // The version costs a query on every call, but the snapshot reloads only when the version
    // changed.
    c.version = catalogVersion();
    if (c.version != loadedVersion_) loadCatalog(c.version);
    // Warming happens only with an empty cache and outside any transaction, as on a new or
    // reopened connection.
    if (cache_.empty() && !inTransaction()) warm();
    // A caller that already holds this version gets only the number, without a copy of the
    // columns.
    if (knownVersion == c.version) return c;
    c.columns = cat_->columns;
    for (const auto& [table, id] : cat_->identities) c.identityTables.push_back(table);
    return c;
}

std::string PgConnection::declType(unsigned table, int column, unsigned type) {
    // Computed columns, with table 0 or column ≤ 0, have no declared type. A gw_columns entry wins
    // over the type derived from the oid.
    if (table == 0 || column <= 0) return {};
    if (loadedVersion_ < 0) loadCatalog(catalogVersion());
    if (auto it = cat_->declTypes.find({table, column}); it != cat_->declTypes.end()) return it->second.type;
    return declTypeOf(type);
}

// PostgreSQL folds unquoted names to lower case; a column read straight from a table answers with
// the schema's spelling, as SQLite does. Aliases keep their own.
std::string PgConnection::columnSpelling(unsigned table, int column, const std::string& name) {
    // Only a name equal to the lower-cased spelling is replaced: "pr_key" from a column spelt
    // "pr_Key" becomes "pr_Key", while an alias such as "Total" or "k" stays as it is.
    if (table == 0 || column <= 0) return name;
    if (loadedVersion_ < 0) loadCatalog(catalogVersion());
    auto it = cat_->declTypes.find({table, column});
    if (it == cat_->declTypes.end() || it->second.spelling.size() != name.size() ||
        lowerAscii(it->second.spelling) != name)
        return name;
    return it->second.spelling;
}

// The plan of the statement as it would run with any parameter values: the generic plan of a
// prepared statement, made inside a savepoint that is rolled back. Its top node below any Limit
// tells whether all rows are sorted.
bool PgConnection::sortsWithoutIndex(const std::string& sql) {
    // Placeholders become $n, but no types are passed to the prepare below, leaving the server to
    // infer them.
    const Placeholders ph = rewritePlaceholders(sql);
    flushBegin();
    const bool tx = PQtransactionStatus(conn_) == PQTRANS_INTRANS;
    // When the client counts a transaction but the server's has failed or is busy, no probe is
    // made and the answer is true.
    if (!tx && inTransaction()) return true;
    const std::string probe = "gw_plan_probe";
    bool prepared = false;
    std::vector<std::string> plan;
    try {
        // Outside a transaction, BEGIN gives SET LOCAL a transaction to live in.
        simple(tx ? "SAVEPOINT gw_plan" : "BEGIN");
        simple("SET LOCAL plan_cache_mode = force_generic_plan");
        ++roundTrips_;
        // PQprepare goes out directly; flushBegin() above left no lead commands that it could
        // skip.
        Result p(PQprepare(conn_, probe.c_str(), ph.text.c_str(), 0, nullptr));
        if (!p || PQresultStatus(p.get()) != PGRES_COMMAND_OK) fail(p.get());
        prepared = true;
        std::string q = "EXPLAIN EXECUTE " + probe;
        if (!ph.names.empty()) {
            q += "(";
            // Each parameter gets NULL, and with the generic plan forced the values do not shape
            // the plan: two parameters give "EXPLAIN EXECUTE gw_plan_probe(NULL, NULL)".
            for (std::size_t k = 0; k < ph.names.size(); ++k) q += k ? ", NULL" : "NULL";
            q += ")";
        }
        auto r = simple(q);
        for (int i = 0; i < PQntuples(r.get()); ++i) plan.emplace_back(PQgetvalue(r.get(), i, 0));
    } catch (const Error& e) {
        // Errors other than a lost connection are swallowed; the plan then stays empty, and the
        // answer is true.
        if (e.cls == kUnavailable) throw;
    }
    try {
        simple(tx ? "ROLLBACK TO SAVEPOINT gw_plan; RELEASE SAVEPOINT gw_plan" : "ROLLBACK");
        // DEALLOCATE comes after the rollback, since a prepared statement outlives the rollback of
        // the transaction it was made in.
        if (prepared) simple("DEALLOCATE " + probe);
    } catch (const Error& e) {
        if (e.cls == kUnavailable) throw;
    }
    // Node lines: "Limit  (cost=...", "  ->  Sort  (cost=...". Detail lines have no cost.
    for (const std::string& line : plan) {
        // Node lines are told from detail lines by "(cost=".
        if (line.find("(cost=") == std::string::npos) continue;
        std::string_view node(line);
        const std::size_t arrow = node.find("->  ");
        if (arrow != std::string_view::npos) node.remove_prefix(arrow + 4);
        while (!node.empty() && node.front() == ' ') node.remove_prefix(1);
        node = node.substr(0, node.find("  ("));
        // Pass-through nodes are skipped, and the first other node decides. "  ->  Sort
        // (cost=..." gives true, and "  ->  Index Scan using i on t  (cost=..." gives false.
        // Without any node line the answer is true.
        if (node == "Limit" || node == "Gather Merge" || node == "Result" || node == "Unique") continue;
        return node == "Sort";
    }
    return true;
}

}  // namespace pg
