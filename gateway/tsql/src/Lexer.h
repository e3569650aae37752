#pragma once
// T-SQL tokens. The translator works on these, never on raw text, so that quotes, comments and
// odd whitespace (TAB, LF CR, `.*from`, `'x'as`) cannot confuse a rewrite.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tsql::detail {

enum class Tok {
    Ident,    // name or keyword, as written
    QIdent,   // [name] or "name"; text is the name without quotes
    String,   // '...'; text is the value ('' undone)
    NString,  // N'...'
    Number,   // as written (digits, decimal point, exponent, or 0x hex)
    Var,      // @name; text without '@'
    SysVar,   // @@name; text without '@@'
    Param,    // :name; text without ':'
    Op,       // punctuation and operators
};

struct Token {
    Tok kind = Tok::Op;
    std::string text;
    bool lineStart = false;  // first token after a line break
};

// Throws tsql::Error(errclass::Sql) on an unterminated string, comment or quoted name.
std::vector<Token> lex(std::string_view sql);

// The time limit of the execute() running on this thread. Work that grows with the text (a
// million-item IN list takes seconds to translate) calls tick() per token or node; past the limit it
// throws Error(errclass::Timeout). Without a scope there is no limit.
class DeadlineScope {
public:
    explicit DeadlineScope(std::chrono::steady_clock::time_point deadline);
    ~DeadlineScope();
    DeadlineScope(const DeadlineScope&) = delete;
    DeadlineScope& operator=(const DeadlineScope&) = delete;

private:
    std::chrono::steady_clock::time_point outer_;
};
void tick();

bool iequals(std::string_view a, std::string_view b);
std::string lower(std::string_view s);
std::string upper(std::string_view s);

inline bool isKw(const Token& t, std::string_view kw) { return t.kind == Tok::Ident && iequals(t.text, kw); }
inline bool isOp(const Token& t, std::string_view op) { return t.kind == Tok::Op && t.text == op; }

}  // namespace tsql::detail
