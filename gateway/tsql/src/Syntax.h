#pragma once
// The translator's shared ground: errors, keyword sets, token passes and the token tree.

#include "Lexer.h"
#include "Translator.h"

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tsql::detail {

[[noreturn]] void unsupported(const std::string& what);  // Error(Unsupported, "unsupported: " + what)
[[noreturn]] void syntax(const std::string& what);       // Error(Sql, what)

bool isKeyword(const Token& t);  // a reserved word of the select grammar
const std::set<std::string, std::less<>>& statementKeywords();
bool isStatementKw(const Token& t);  // a word that starts a statement
bool isName(const Token& t);

// Passes over the tokens before parsing. The administrator's catalogue reads (SYSOBJECTS,
// INFORMATION_SCHEMA.COLUMNS/TABLES, sys.sql_modules) become derived tables over SQLite's catalogue;
// database and schema qualifiers go (both databases live in one file); refused words fail early.
void expandCatalogue(std::vector<Token>& t);  // SQLite's
void expandCatalogue(std::vector<Token>& t, Dialect d);
void stripQualifiers(std::vector<Token>& t);
void checkTokens(const std::vector<Token>& t);

// Token tree: parenthesised groups and CASE ... END become single nodes, so that expression scans
// at one level never look inside them.
struct Node {
    enum class K { Tok, Group, Case } k = K::Tok;
    Token tok;
    std::vector<Node> kids;
    std::string pre, post;  // emitted around the node (also when hidden)
    bool hidden = false;    // body not emitted
};
using List = std::vector<Node>;

// Nesting deeper than this is refused before it can exhaust the stack; SQLite's own expression
// depth limit is 1000, the client's deepest statement nests 5 levels.
constexpr int kMaxNesting = 200;

// mode: 0 top level, 1 inside a parenthesis, 2 inside CASE.
List build(const std::vector<Token>& t, std::size_t& i, int mode, int depth = 0);

inline bool nIsKw(const Node& n, std::string_view kw) { return n.k == Node::K::Tok && isKw(n.tok, kw); }
inline bool nIsOp(const Node& n, std::string_view op) { return n.k == Node::K::Tok && isOp(n.tok, op); }
inline bool nIsName(const Node& n) { return n.k == Node::K::Tok && isName(n.tok) && !isKeyword(n.tok); }

std::string tokText(const Token& t);  // the SQLite spelling of one token
void emit(const List& l, std::string& out, std::size_t b = 0, std::size_t e = std::string::npos);
std::string emitted(const List& l, std::size_t b = 0, std::size_t e = std::string::npos);

using Range = std::pair<std::size_t, std::size_t>;
std::vector<Range> splitCommas(const List& l, std::size_t b, std::size_t e);

// Clauses.cpp: T-SQL-only clauses. Locking hints go; TOP becomes LIMIT; `SELECT a, @v = b` is
// refused; `SELECT name = expr` becomes `expr AS name`.
void dropTableHints(List& l);
// The same; the lower-case names of the tables a hint asks to lock (UPDLOCK, HOLDLOCK, TABLOCKX, ...)
// are added to `locked`.
void dropTableHints(List& l, std::vector<std::string>* locked);
void topToLimit(List& l);
void refuseMixedAssignments(const List& l);
void rewriteEqualsAliases(List& l);

}  // namespace tsql::detail
