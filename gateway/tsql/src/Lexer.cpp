/*
 * Turns T-SQL text into a flat vector of tokens. It also keeps a per-thread time limit for
 * statements and provides ASCII-only case helpers that the parser uses. lex walks the text once
 * with one index. It skips whitespace and comments, then dispatches on the current byte to scan a
 * literal, name, variable, parameter, number or operator. Every emitted token passes through push,
 * which calls tick, so a long input can time out while it is being lexed. DeadlineScope objects
 * nest on one thread: each installs the earlier of its own deadline and the enclosing one, and
 * restores the enclosing one when destroyed.
 */
#include "Lexer.h"

#include "tsql/Engine.h"

#include <algorithm>
#include <cctype>

namespace tsql::detail {

namespace {
using SteadyClock = std::chrono::steady_clock;
// The maximum time point means "no limit", and it lets tick return without reading the clock.
thread_local SteadyClock::time_point tlsDeadline = SteadyClock::time_point::max();
// Shared by every tick() call on the thread. Unsigned, so it wraps around without overflow.
thread_local unsigned tlsTicks = 0;
}  // namespace

// The enclosing deadline is saved before it is narrowed, and std::min keeps an inner scope from
// extending it. For example, an outer limit 2 s away and an inner request for 5 s leave the limit
// at 2 s.
DeadlineScope::DeadlineScope(SteadyClock::time_point deadline) : outer_(tlsDeadline) {
    tlsDeadline = std::min(deadline, outer_);
}

// Restoring the saved value makes scopes behave as a stack. This holds because automatic objects
// are destroyed in reverse order of creation.
DeadlineScope::~DeadlineScope() { tlsDeadline = outer_; }

// Only ticks whose counter has its low 12 bits zero reach the clock (4096, 8192, ...). An overrun
// is therefore noticed up to 4095 ticks after it happens.
void tick() {
    // The clock is read once every 4096 ticks: a tick costs an increment.
    if ((++tlsTicks & 4095u) != 0 || tlsDeadline == SteadyClock::time_point::max()) return;
    // Strictly later than the deadline: reaching it exactly does not throw.
    if (SteadyClock::now() > tlsDeadline) throw Error(errclass::Timeout, "statement time limit exceeded");
}

// Sizes are compared first, so strings of different lengths never reach the loop. Only A–Z are
// folded, by adding 32 ('A' is 65, 'a' is 97). Bytes of 0x80 and above compare exactly, so
// non-ASCII names match only when their bytes are identical.
bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// Only A–Z change, so multi-byte UTF-8 sequences come out unchanged.
std::string lower(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return r;
}

std::string upper(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return r;
}

namespace {

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
// Bytes of multi-byte UTF-8 sequences count as name characters: Persian names are legal identifiers.
bool isNameStart(unsigned char c) {
    // Accepting '#' as a first character lets names such as #t lex as one Ident.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '#' || c >= 0x80;
}
// '$' and '@' may continue a name but never start one. A leading '@' is taken by the variable
// branch of lex before names are tried.
bool isNameChar(unsigned char c) { return isNameStart(c) || isDigit(c) || c == '$' || c == '@'; }

// Every lexing error carries errclass::Sql, as Lexer.h promises.
[[noreturn]] void fail(const std::string& what) { throw Error(errclass::Sql, what); }

}  // namespace

std::vector<Token> lex(std::string_view s) {
    std::vector<Token> out;
    std::size_t i = 0, n = s.size();
    bool lineStart = true;
    // These three leading bytes are skipped before any token. Otherwise isNameStart, which accepts
    // every byte from 0x80 up, would lex them as the start of a name.
    if (n >= 3 && s.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
    // Every token is appended here, so tick runs once per token. Clearing lineStart here means
    // only the first token after a break is flagged.
    auto push = [&](Tok k, std::string text) {
        tick();
        out.push_back(Token{k, std::move(text), lineStart});
        lineStart = false;
    };
    // Reads from `from` up to the close character. A doubled close character is one literal
    // character, so 'it''s' yields it's. The second value is the index just past the closing
    // character, or npos if the input ends first.
    auto quoted = [&](char close, std::size_t from) -> std::pair<std::string, std::size_t> {
        std::string v;
        std::size_t j = from;
        for (;;) {
            if (j >= n) return {v, std::string::npos};
            if (s[j] == close) {
                if (j + 1 < n && s[j + 1] == close) {
                    v += close;
                    j += 2;
                    continue;
                }
                return {v, j + 1};
            }
            v += s[j++];
        }
    };
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '\n' || c == '\r') {
            lineStart = true;
            ++i;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\f' || c == '\v') {
            ++i;
            continue;
        }
        // Skipped as whitespace (the no-break space). Without this check both bytes are 0x80 or
        // above and would start a name.
        if (c == 0xC2 && i + 1 < n && static_cast<unsigned char>(s[i + 1]) == 0xA0) {
            i += 2;
            continue;
        }  // no-break space
        // The comment stops before the line break, so the next pass of the loop still sees the
        // break and sets lineStart.
        if (c == '-' && i + 1 < n && s[i + 1] == '-') {
            while (i < n && s[i] != '\n' && s[i] != '\r') ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            // T-SQL block comments nest.
            int depth = 0;
            do {
                if (i + 1 < n && s[i] == '/' && s[i + 1] == '*') {
                    ++depth;
                    i += 2;
                } else if (i + 1 < n && s[i] == '*' && s[i + 1] == '/') {
                    --depth;
                    i += 2;
                } else if (i < n) {
                    if (s[i] == '\n' || s[i] == '\r') lineStart = true;
                    ++i;
                }
                // Checked after every step, so input that runs out at any depth above zero is an
                // error instead of an endless loop.
                if (i >= n && depth > 0) fail("unterminated comment");
            } while (depth > 0);
            continue;
        }
        // Tested before names, so N' or n' starts a wide string instead of an identifier N
        // followed by a string.
        if (c == '\'' || ((c == 'N' || c == 'n') && i + 1 < n && s[i + 1] == '\'')) {
            bool wide = c != '\'';
            auto [v, end] = quoted('\'', i + (wide ? 2 : 1));
            if (end == std::string::npos) fail("unterminated string literal");
            push(wide ? Tok::NString : Tok::String, std::move(v));
            i = end;
            continue;
        }
        // Every byte between the quotes must be a hex digit. x'0A1b' becomes Number "0x0A1b", the
        // same text a 0x literal produces.
        if ((c == 'x' || c == 'X') && i + 1 < n && s[i + 1] == '\'') {
            // SQLite's blob literal x'..', kept for tools that speak it; emitted like 0x...
            auto [v, end] = quoted('\'', i + 2);
            if (end == std::string::npos) fail("unterminated blob literal");
            for (char h : v)
                if (!std::isxdigit(static_cast<unsigned char>(h))) fail("bad blob literal");
            push(Tok::Number, "0x" + v);
            i = end;
            continue;
        }
        if (c == '[' || c == '"') {
            // The closing character depends on the opener. A doubled one is kept as one character,
            // so [a]]b] names a]b.
            auto [v, end] = quoted(c == '[' ? ']' : '"', i + 1);
            if (end == std::string::npos) fail("unterminated quoted name");
            push(Tok::QIdent, std::move(v));
            i = end;
            continue;
        }
        if (c == '@') {
            // Two '@' signs make a system variable. Because '@' is a name character, @a@b lexes as
            // one variable "a@b". A bare '@' or '@@' with no name fails.
            bool sys = i + 1 < n && s[i + 1] == '@';
            std::size_t j = i + (sys ? 2 : 1);
            std::size_t b = j;
            while (j < n && isNameChar(static_cast<unsigned char>(s[j]))) ++j;
            if (j == b) fail("bad variable name");
            push(sys ? Tok::SysVar : Tok::Var, std::string(s.substr(b, j - b)));
            i = j;
            continue;
        }
        // '#' may not follow ':', and '@' ends the name, so ":a@b" lexes as Param a then Var b.
        // "::" fails this test because ':' is not a name start, so it reaches the two-character
        // operators.
        if (c == ':' && i + 1 < n && isNameStart(static_cast<unsigned char>(s[i + 1])) && s[i + 1] != '#') {
            std::size_t j = i + 1;
            while (j < n && (isNameChar(static_cast<unsigned char>(s[j])) && s[j] != '@')) ++j;
            push(Tok::Param, std::string(s.substr(i + 1, j - i - 1)));
            i = j;
            continue;
        }
        // A leading '.' counts only when a digit follows, so ".5" is a number but "t.5x" is not
        // read as one.
        if (isDigit(c) || (c == '.' && i + 1 < n && isDigit(static_cast<unsigned char>(s[i + 1])))) {
            std::size_t j = i;
            if (c == '0' && i + 1 < n && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
                // Once "0x" is seen, only hex digits follow; "0x" with none is still emitted as a
                // Number.
                j += 2;
                while (j < n && std::isxdigit(static_cast<unsigned char>(s[j]))) ++j;
            } else {
                while (j < n && isDigit(static_cast<unsigned char>(s[j]))) ++j;
                if (j < n && s[j] == '.') {
                    ++j;
                    while (j < n && isDigit(static_cast<unsigned char>(s[j]))) ++j;
                }
                // The exponent is taken only when a digit follows its optional sign. So "1e+5" is
                // one number, while "1e" gives Number "1" and then Ident "e".
                if (j < n && (s[j] == 'e' || s[j] == 'E')) {
                    std::size_t k = j + 1;
                    if (k < n && (s[k] == '+' || s[k] == '-')) ++k;
                    if (k < n && isDigit(static_cast<unsigned char>(s[k]))) {
                        j = k;
                        while (j < n && isDigit(static_cast<unsigned char>(s[j]))) ++j;
                    }
                }
            }
            push(Tok::Number, std::string(s.substr(i, j - i)));
            i = j;
            continue;
        }
        // Keywords are not told apart here; they are Ident tokens that isKw compares without
        // regard to case.
        if (isNameStart(c)) {
            std::size_t j = i;
            while (j < n && isNameChar(static_cast<unsigned char>(s[j]))) ++j;
            push(Tok::Ident, std::string(s.substr(i, j - i)));
            i = j;
            continue;
        }
        static const char* two[] = {
            "<=", ">=", "<>", "!=", "!<", "!>", "||", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "::"};
        // Two-character operators are tried before single ones, so "<=" is one token rather than
        // "<" and "=".
        bool done = false;
        if (i + 1 < n)
            for (const char* t : two)
                if (s[i] == t[0] && s[i + 1] == t[1]) {
                    push(Tok::Op, t);
                    i += 2;
                    done = true;
                    break;
                }
        if (done) continue;
        // Any other byte becomes a one-character Op, so lex never rejects punctuation. The parser
        // decides whether it is valid.
        push(Tok::Op, std::string(1, static_cast<char>(c)));
        ++i;
    }
    return out;
}

}  // namespace tsql::detail
