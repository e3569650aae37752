#include "Translator.h"

#include "LimitClause.h"

#include "Lexer.h"
#include "SqlFunctions.h"

#include <algorithm>
#include <cstdlib>
#include <set>

namespace tsql::detail {

namespace {

[[noreturn]] void unsupported(const std::string& what) { throw Error(errclass::Unsupported, "unsupported: " + what); }
[[noreturn]] void syntax(const std::string& what) { throw Error(errclass::Sql, what); }

// The current local time in the stored date-time form. SQLite keeps 'now' fixed within one step.
constexpr const char* kNow = "strftime('%Y-%m-%d %H:%M:%f','now','localtime')";
constexpr const char* kNowUtc = "strftime('%Y-%m-%d %H:%M:%f','now')";
// SCOPE_IDENTITY() and @@IDENTITY: the interpreter binds the key of the last insert of this request
// into a table keyed by an identity. SQLite's last_insert_rowid() would also count inserts into
// tables without one (sh_relations) and inserts of earlier requests on the same connection.
constexpr const char* kLastId = "@__identity";

const std::set<std::string, std::less<>>& keywords() {
    static const std::set<std::string, std::less<>> k = {
        "SELECT", "FROM", "WHERE", "AND", "OR", "NOT", "AS", "ON", "JOIN", "INNER", "LEFT", "RIGHT", "FULL",
        "OUTER", "CROSS", "GROUP", "BY", "ORDER", "HAVING", "UNION", "ALL", "DISTINCT", "TOP", "INTO", "VALUES",
        "SET", "UPDATE", "DELETE", "INSERT", "WHEN", "THEN", "ELSE", "END", "CASE", "IS", "IN", "LIKE",
        "BETWEEN", "EXISTS", "ASC", "DESC", "WITH", "COLLATE", "ESCAPE", "OVER", "PARTITION", "EXCEPT",
        "INTERSECT", "ANY", "SOME", "LIMIT", "OFFSET", "PERCENT", "TIES"};
    return k;
}
// Upper case into a small buffer: these checks run for every name, many times per statement.
bool inSet(const std::set<std::string, std::less<>>& set, const std::string& text) {
    char buf[16];
    if (text.size() >= sizeof buf) return false;
    for (std::size_t i = 0; i < text.size(); ++i) buf[i] = (text[i] >= 'a' && text[i] <= 'z') ? static_cast<char>(text[i] - 32) : text[i];
    return set.find(std::string_view(buf, text.size())) != set.end();
}

bool isKeyword(const Token& t) { return t.kind == Tok::Ident && inSet(keywords(), t.text); }

const std::set<std::string, std::less<>>& statementKeywords() {
    static const std::set<std::string, std::less<>> k = {
        "SELECT", "INSERT", "UPDATE", "DELETE", "DECLARE", "SET", "IF", "BEGIN", "END", "ELSE", "EXEC",
        "EXECUTE", "COMMIT", "ROLLBACK", "WHILE", "RETURN", "RAISERROR", "THROW", "PRINT", "GO", "MERGE",
        "TRUNCATE", "CREATE", "DROP", "ALTER", "USE", "SAVE", "BREAK", "CONTINUE", "GOTO", "WAITFOR", "PRAGMA",
        "ATTACH", "DETACH"};
    return k;
}
bool isStatementKw(const Token& t) { return t.kind == Tok::Ident && inSet(statementKeywords(), t.text); }

// ---------------------------------------------------------------------------------------------
// Qualifiers: both logical databases live in one SQLite file, so `db.dbo.` and `dbo.` just go.

bool knownDatabase(std::string_view name) { return iequals(name, "sh_sale") || iequals(name, "_VavIR_4rarur"); }
bool isName(const Token& t) { return t.kind == Tok::Ident || t.kind == Tok::QIdent; }

// The administrator's object tree reads SQL Server's catalogue; these derived tables answer the
// same questions from SQLite's.
const char* kSysObjects =
    "(select name collate nocase as name, case type when 'table' then 'U' else 'V' end as xtype, rowid as id from sqlite_master "
    "where type in ('table','view') and name not like 'sqlite%')";
const char* kColumns =
    "(select m.name collate nocase as TABLE_NAME, p.name collate nocase as COLUMN_NAME, "
    "lower(case when instr(p.type,'(') > 0 then substr(p.type,1,instr(p.type,'(')-1) else p.type end) as DATA_TYPE, "
    "case when p.type like '%(max)%' then -1 when p.type like '%char(%' "
    "then cast(substr(p.type,instr(p.type,'(')+1,instr(p.type,')')-instr(p.type,'(')-1) as int) end "
    "as CHARACTER_MAXIMUM_LENGTH, case when p.\"notnull\" then 'NO' else 'YES' end as IS_NULLABLE, p.cid + 1 as ORDINAL_POSITION "
    "from sqlite_master m, pragma_table_info(m.name) p where m.type in ('table','view') and m.name not like 'sqlite%')";
const char* kTables =
    "(select name collate nocase as TABLE_NAME, case type when 'table' then 'BASE TABLE' else 'VIEW' end as TABLE_TYPE "
    "from sqlite_master where type in ('table','view') and name not like 'sqlite%')";
const char* kSqlModules = "(select rowid as object_id, sql as definition from sqlite_master where type in ('view','trigger'))";

void expandCatalogue(std::vector<Token>& t) {
    std::vector<Token> out;
    out.reserve(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) {
        bool afterDot = !out.empty() && isOp(out.back(), ".");
        const char* with = nullptr;
        std::size_t used = 1;
        std::string alias;
        if (!afterDot && t[i].kind == Tok::Ident) {
            bool dotted = i + 2 < t.size() && isOp(t[i + 1], ".") && isName(t[i + 2]);
            if (iequals(t[i].text, "SYSOBJECTS")) { with = kSysObjects; alias = "SYSOBJECTS"; }
            else if (dotted && iequals(t[i].text, "INFORMATION_SCHEMA") && iequals(t[i + 2].text, "COLUMNS")) { with = kColumns; used = 3; alias = "COLUMNS"; }
            else if (dotted && iequals(t[i].text, "INFORMATION_SCHEMA") && iequals(t[i + 2].text, "TABLES")) { with = kTables; used = 3; alias = "TABLES"; }
            else if (dotted && iequals(t[i].text, "sys") && iequals(t[i + 2].text, "sql_modules")) { with = kSqlModules; used = 3; alias = "sql_modules"; }
        }
        if (!with) {
            out.push_back(std::move(t[i]));
            continue;
        }
        for (Token& k : lex(with)) out.push_back(std::move(k));
        std::size_t next = i + used;
        bool hasAlias = next < t.size() && (isKw(t[next], "AS") || (isName(t[next]) && !isKeyword(t[next]) && !isStatementKw(t[next])));
        if (!hasAlias) out.push_back(Token{Tok::Ident, alias, false});
        i = next - 1;
    }
    t = std::move(out);
}

void stripQualifiers(std::vector<Token>& t) {
    std::vector<Token> out;
    out.reserve(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) {
        bool afterDot = !out.empty() && isOp(out.back(), ".");
        if (!afterDot && isName(t[i]) && i + 2 < t.size() && isOp(t[i + 1], ".")) {
            bool dbo = i + 3 < t.size() && isName(t[i + 2]) && iequals(t[i + 2].text, "dbo") && isOp(t[i + 3], ".");
            bool dotdot = isOp(t[i + 2], ".");
            if (dbo || dotdot) {
                if (!knownDatabase(t[i].text)) unsupported("database " + t[i].text);
                bool ls = t[i].lineStart;
                i += dbo ? 3 : 2;
                if (i + 1 < t.size()) t[i + 1].lineStart = t[i + 1].lineStart || ls;
                continue;
            }
            if (iequals(t[i].text, "dbo")) { ++i; continue; }
            if (iequals(t[i].text, "sys") || iequals(t[i].text, "INFORMATION_SCHEMA")) unsupported("system catalogue " + t[i].text + "." + t[i + 2].text);
        }
        out.push_back(std::move(t[i]));
    }
    t = std::move(out);
}

// ---------------------------------------------------------------------------------------------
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

List build(const std::vector<Token>& t, std::size_t& i, int mode /*0 top, 1 paren, 2 case*/, int depth = 0) {
    if (depth > kMaxNesting) syntax("statement nested too deeply");
    List out;
    while (i < t.size()) {
        const Token& k = t[i];
        if (isOp(k, "(")) {
            Node g;
            g.k = Node::K::Group;
            ++i;
            g.kids = build(t, i, 1, depth + 1);
            if (i >= t.size()) syntax("missing )");
            ++i;
            out.push_back(std::move(g));
            continue;
        }
        if (isOp(k, ")")) {
            if (mode == 1) return out;
            syntax(mode == 2 ? "CASE without END" : "unbalanced )");
        }
        if (isKw(k, "CASE")) {
            Node c;
            c.k = Node::K::Case;
            c.tok = k;
            ++i;
            c.kids = build(t, i, 2, depth + 1);
            if (i >= t.size()) syntax("CASE without END");
            ++i;
            out.push_back(std::move(c));
            continue;
        }
        if (mode == 2 && isKw(k, "END")) return out;
        Node n;
        n.tok = k;
        out.push_back(std::move(n));
        ++i;
    }
    if (mode == 1) syntax("missing )");
    if (mode == 2) syntax("CASE without END");
    return out;
}

bool nIsKw(const Node& n, std::string_view kw) { return n.k == Node::K::Tok && isKw(n.tok, kw); }
bool nIsOp(const Node& n, std::string_view op) { return n.k == Node::K::Tok && isOp(n.tok, op); }
bool nIsName(const Node& n) { return n.k == Node::K::Tok && isName(n.tok) && !isKeyword(n.tok); }

std::string tokText(const Token& t) {
    switch (t.kind) {
    case Tok::QIdent: {
        std::string r = "\"";
        for (char c : t.text) { r += c; if (c == '"') r += '"'; }
        return r + "\"";
    }
    case Tok::String:
    case Tok::NString: {
        std::string r = "'";
        for (char c : t.text) { r += c; if (c == '\'') r += '\''; }
        return r + "'";
    }
    case Tok::Number:
        if (t.text.size() > 1 && (t.text[1] == 'x' || t.text[1] == 'X')) return "X'" + t.text.substr(2) + "'";
        return t.text;
    case Tok::Var: return "@" + lower(t.text);
    case Tok::Param: return ":" + lower(t.text);
    case Tok::SysVar: return "@@" + t.text;
    case Tok::Op:
        if (t.text == "!<") return ">=";
        if (t.text == "!>") return "<=";
        return t.text;
    case Tok::Ident: return t.text;
    }
    return t.text;
}

bool identChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || static_cast<unsigned char>(c) >= 0x80; }

void append(std::string& out, const std::string& piece, bool prefix = false) {
    if (piece.empty()) return;
    if (!out.empty()) {
        char a = out.back(), b = piece[0];
        // "f(" stays together; a rewritten piece that opens with "(" is an expression, not a call.
        bool call = piece == "(" && identChar(a) && !prefix;
        bool tight = a == '(' || a == '.' || a == ' ' || b == ')' || b == ',' || b == '.' || call;
        if (!tight) out += ' ';
    }
    out += piece;
}

void emit(const List& l, std::string& out, std::size_t b = 0, std::size_t e = std::string::npos);
void emitNode(const Node& n, std::string& out) {
    append(out, n.pre, true);
    if (!n.hidden) {
        switch (n.k) {
        case Node::K::Tok: append(out, tokText(n.tok)); break;
        case Node::K::Group: append(out, "("); emit(n.kids, out); append(out, ")"); break;
        case Node::K::Case: append(out, "CASE"); emit(n.kids, out); append(out, "END"); break;
        }
    }
    append(out, n.post);
}
void emit(const List& l, std::string& out, std::size_t b, std::size_t e) {
    e = std::min(e, l.size());
    for (std::size_t i = b; i < e; ++i) emitNode(l[i], out);
}
std::string emitted(const List& l, std::size_t b = 0, std::size_t e = std::string::npos) {
    std::string s;
    emit(l, s, b, e);
    return s;
}

using Range = std::pair<std::size_t, std::size_t>;
std::vector<Range> splitCommas(const List& l, std::size_t b, std::size_t e) {
    std::vector<Range> r;
    std::size_t s = b;
    for (std::size_t i = b; i < e; ++i)
        if (nIsOp(l[i], ",")) { r.push_back({s, i}); s = i + 1; }
    if (e > b) r.push_back({s, e});
    return r;
}

// ---------------------------------------------------------------------------------------------
// Passes that remove T-SQL-only syntax: table hints and TOP.

bool isHintWord(const Node& n) {
    static const std::set<std::string> h = {"NOLOCK", "UPDLOCK", "HOLDLOCK", "ROWLOCK", "PAGLOCK", "TABLOCK", "TABLOCKX",
                                            "READPAST", "READUNCOMMITTED", "READCOMMITTED", "REPEATABLEREAD",
                                            "SERIALIZABLE", "XLOCK", "NOWAIT"};
    return n.k == Node::K::Tok && n.tok.kind == Tok::Ident && h.count(upper(n.tok.text));
}
bool isHintGroup(const Node& g) {
    if (g.k != Node::K::Group || g.kids.empty()) return false;
    for (std::size_t i = 0; i < g.kids.size(); ++i)
        if (i % 2 == 0 ? !isHintWord(g.kids[i]) : !nIsOp(g.kids[i], ",")) return false;
    return g.kids.size() % 2 == 1;
}

// Locking hints ask SQL Server for what SQLite's single writer gives anyway inside the request's
// transaction, so they are dropped.
void dropTableHints(List& l) {
    bool any = false;
    for (std::size_t i = 0; i < l.size(); ++i) {
        if (l[i].k == Node::K::Tok) continue;
        dropTableHints(l[i].kids);
        any = any || isHintGroup(l[i]);
    }
    if (!any) return;
    List out;
    for (std::size_t i = 0; i < l.size(); ++i) {
        Node& n = l[i];
        if (n.k != Node::K::Tok) {
            if (isHintGroup(n) && !out.empty() && (nIsName(out.back()) || nIsKw(out.back(), "WITH"))) {
                if (nIsKw(out.back(), "WITH")) out.pop_back();
                continue;
            }
        }
        out.push_back(std::move(n));
    }
    l = std::move(out);
}

void topToLimit(List& l) {
    for (Node& n : l)
        if (n.k != Node::K::Tok) topToLimit(n.kids);
    for (std::size_t i = 0; i < l.size(); ++i) {
        if (nIsKw(l[i], "UPDATE") || nIsKw(l[i], "DELETE") || nIsKw(l[i], "INSERT")) {
            if (i + 1 < l.size() && nIsKw(l[i + 1], "TOP")) unsupported("TOP in " + upper(l[i].tok.text));
        }
        if (!nIsKw(l[i], "SELECT")) continue;
        std::size_t j = i + 1;
        if (j < l.size() && (nIsKw(l[j], "DISTINCT") || nIsKw(l[j], "ALL"))) ++j;
        if (j >= l.size() || !nIsKw(l[j], "TOP")) continue;
        if (j + 1 >= l.size()) syntax("TOP without a count");
        const Node& cnt = l[j + 1];
        bool ok = cnt.k == Node::K::Group ||
                  (cnt.k == Node::K::Tok && (cnt.tok.kind == Tok::Number || cnt.tok.kind == Tok::Var || cnt.tok.kind == Tok::Param));
        if (!ok) syntax("TOP without a count");
        if (j + 2 < l.size() && (nIsKw(l[j + 2], "PERCENT") || nIsKw(l[j + 2], "WITH"))) unsupported("TOP PERCENT / WITH TIES");
        for (std::size_t k = 0; k < l.size(); ++k)
            if (nIsKw(l[k], "UNION") || nIsKw(l[k], "EXCEPT") || nIsKw(l[k], "INTERSECT")) unsupported("TOP in a UNION member");
        std::string limit = emitted(l, j + 1, j + 2);
        l.erase(l.begin() + static_cast<std::ptrdiff_t>(j), l.begin() + static_cast<std::ptrdiff_t>(j + 2));
        l.back().post += (l.back().post.empty() ? "" : " ") + limitClause(limit);
    }
}

// ---------------------------------------------------------------------------------------------
// Expression typing. SQL Server decides `+` by operand types; SQLite's `+` is always numeric and
// turns 'a'+'b' into 0 without a word, so every `+` is classified before it is emitted.

struct Ctx {
    const Schema* schema = nullptr;
    const std::map<std::string, VarType>* vars = nullptr;
};

SqlType mergeType(SqlType a, SqlType b) {
    if (a == SqlType::Null) return b;
    if (b == SqlType::Null) return a;
    if (a == b) return a;
    if (a == SqlType::Unknown || b == SqlType::Unknown) return SqlType::Unknown;
    if (isStr(a) && isStr(b)) return SqlType::Uni;
    if (isNumeric(a) && isNumeric(b)) {
        if (a == SqlType::Float || b == SqlType::Float) return SqlType::Float;
        return SqlType::Num;
    }
    if (a == SqlType::DateTime || b == SqlType::DateTime) return SqlType::DateTime;
    if (isNumeric(a) && isStr(b)) return a;
    if (isStr(a) && isNumeric(b)) return b;
    return SqlType::Unknown;
}

struct Elem {
    std::size_t b, e;
    enum K { Term, Plus, Minus, Other } k;
};

std::size_t parseAtom(const List& l, std::size_t i, std::size_t e) {
    if (i >= e) return i;
    const Node& n = l[i];
    if (n.k != Node::K::Tok) return i + 1;
    switch (n.tok.kind) {
    case Tok::String: case Tok::NString: case Tok::Number: case Tok::Var: case Tok::SysVar: case Tok::Param: return i + 1;
    case Tok::Op: return i;
    case Tok::Ident:
    case Tok::QIdent: {
        bool fn = i + 1 < e && l[i + 1].k == Node::K::Group;
        if (n.tok.kind == Tok::Ident && isKeyword(n.tok) && !isKw(n.tok, "NULL") &&
            !(fn && (isKw(n.tok, "LEFT") || isKw(n.tok, "RIGHT"))))
            return i;
        std::size_t j = i + 1;
        while (j + 1 < e && nIsOp(l[j], ".") && l[j + 1].k == Node::K::Tok &&
               (isName(l[j + 1].tok) || isOp(l[j + 1].tok, "*")))
            j += 2;
        if (j == i + 1 && fn && n.tok.kind == Tok::Ident) ++j;
        return j;
    }
    }
    return i;
}

bool isUnaryOp(const Node& n) { return nIsOp(n, "-") || nIsOp(n, "+") || nIsOp(n, "~"); }

std::size_t parseUnaryAtom(const List& l, std::size_t i, std::size_t e) {
    std::size_t k = i;
    while (k < e && isUnaryOp(l[k])) ++k;
    std::size_t a = parseAtom(l, k, e);
    return a == k ? i : a;
}

std::size_t parseTerm(const List& l, std::size_t i, std::size_t e) {
    std::size_t j = parseUnaryAtom(l, i, e);
    if (j == i) return i;
    while (j < e && (nIsOp(l[j], "*") || nIsOp(l[j], "/") || nIsOp(l[j], "%"))) {
        std::size_t k = parseUnaryAtom(l, j + 1, e);
        if (k == j + 1) break;
        j = k;
    }
    return j;
}

std::vector<Elem> scanElems(const List& l, std::size_t b, std::size_t e) {
    std::vector<Elem> out;
    std::size_t i = b;
    while (i < e) {
        bool operand = out.empty() || out.back().k != Elem::Term;
        if (operand) {
            std::size_t t = parseTerm(l, i, e);
            if (t > i) { out.push_back({i, t, Elem::Term}); i = t; continue; }
        } else if (nIsOp(l[i], "+")) { out.push_back({i, i + 1, Elem::Plus}); ++i; continue; }
        else if (nIsOp(l[i], "-")) { out.push_back({i, i + 1, Elem::Minus}); ++i; continue; }
        out.push_back({i, i + 1, Elem::Other});
        ++i;
    }
    return out;
}

SqlType exprType(const List& l, std::size_t b, std::size_t e, const Ctx& c);

// The type a select-list item has, with its alias split off. Used for result typing and for scalar
// subqueries.
struct Item {
    std::size_t b = 0, e = 0;  // expression
    std::string name;          // alias or column name as written
    bool star = false, colRef = false;
};
Item analyseItem(const List& l, std::size_t b, std::size_t e) {
    Item it{b, e, "", false, false};
    if (e == b) return it;
    if (nIsOp(l[e - 1], "*")) { it.star = true; return it; }
    if (e - b >= 3 && nIsName(l[b]) && nIsOp(l[b + 1], "=")) {
        it.name = l[b].tok.text;
        it.b = b + 2;
    } else if (e - b >= 2 && (nIsName(l[e - 1]) || (l[e - 1].k == Node::K::Tok && l[e - 1].tok.kind == Tok::String))) {
        if (nIsKw(l[e - 2], "AS")) { it.name = l[e - 1].tok.text; it.e = e - 2; }
        else if (!nIsOp(l[e - 2], ".")) { it.name = l[e - 1].tok.text; it.e = e - 1; }
    }
    bool plain = it.e > it.b;
    for (std::size_t i = it.b; i < it.e && plain; ++i)
        plain = (i - it.b) % 2 == 0 ? nIsName(l[i]) : nIsOp(l[i], ".");
    if (plain && (it.e - it.b) % 2 == 1) {
        it.colRef = true;
        if (it.name.empty()) it.name = l[it.e - 1].tok.text;
    }
    return it;
}

bool endsSelectList(const Node& n) {
    static const char* ends[] = {"FROM", "INTO", "WHERE", "GROUP", "HAVING", "ORDER", "UNION", "EXCEPT", "INTERSECT"};
    for (const char* k : ends)
        if (nIsKw(n, k)) return true;
    return false;
}

// Item ranges of the select list that starts after the SELECT at `sel`.
std::vector<Range> selectItems(const List& l, std::size_t sel, std::size_t* listEnd = nullptr) {
    std::size_t i = sel + 1;
    if (i < l.size() && (nIsKw(l[i], "DISTINCT") || nIsKw(l[i], "ALL"))) ++i;
    std::size_t e = i;
    while (e < l.size() && !endsSelectList(l[e])) ++e;
    if (listEnd) *listEnd = e;
    return splitCommas(l, i, e);
}

SqlType columnType(const Node& n, const Ctx& c) {
    if (!c.schema) return SqlType::Unknown;
    auto it = c.schema->columns.find(lower(n.tok.text));
    return it == c.schema->columns.end() ? SqlType::Unknown : it->second;
}

SqlType subqueryType(const List& kids, const Ctx& c) {
    for (std::size_t i = 0; i < kids.size(); ++i) {
        if (!nIsKw(kids[i], "SELECT")) continue;
        auto items = selectItems(kids, i);
        if (items.empty()) return SqlType::Unknown;
        Item it = analyseItem(kids, items[0].first, items[0].second);
        if (it.star) return SqlType::Unknown;
        return exprType(kids, it.b, it.e, c);
    }
    return SqlType::Unknown;
}

SqlType caseType(const List& kids, const Ctx& c) {
    SqlType t = SqlType::Null;
    for (std::size_t i = 0; i < kids.size(); ++i) {
        if (!nIsKw(kids[i], "THEN") && !nIsKw(kids[i], "ELSE")) continue;
        std::size_t j = i + 1;
        while (j < kids.size() && !nIsKw(kids[j], "WHEN") && !nIsKw(kids[j], "THEN") && !nIsKw(kids[j], "ELSE")) ++j;
        t = mergeType(t, exprType(kids, i + 1, j, c));
    }
    return t;
}

VarType typeOfTypeNodes(const List& l, std::size_t b, std::size_t e) {
    if (b >= e || l[b].k != Node::K::Tok || l[b].tok.kind != Tok::Ident) return {};
    std::string decl = l[b].tok.text;
    if (b + 1 < e && l[b + 1].k == Node::K::Group) decl += "(" + emitted(l[b + 1].kids) + ")";
    return typeFromDeclName(decl);
}

std::size_t findKw(const List& l, std::size_t b, std::size_t e, std::string_view kw) {
    for (std::size_t i = b; i < e; ++i)
        if (nIsKw(l[i], kw)) return i;
    return e;
}

SqlType funcType(const std::string& name, const List& args, const Ctx& c) {
    auto parts = splitCommas(args, 0, args.size());
    auto arg = [&](std::size_t k) { return k < parts.size() ? exprType(args, parts[k].first, parts[k].second, c) : SqlType::Unknown; };
    if (name == "cast") {
        std::size_t as = findKw(args, 0, args.size(), "AS");
        return typeOfTypeNodes(args, as + 1, args.size()).type;
    }
    if (name == "convert") return parts.empty() ? SqlType::Unknown : typeOfTypeNodes(args, parts[0].first, parts[0].second).type;
    if (name == "isnull" || name == "ifnull" || name == "nullif") {
        SqlType t = arg(0);
        return t == SqlType::Null ? arg(1) : t;
    }
    if (name == "coalesce") {
        SqlType t = SqlType::Null;
        for (std::size_t k = 0; k < parts.size(); ++k) t = mergeType(t, arg(k));
        return t;
    }
    if (name == "iif") return mergeType(arg(1), arg(2));
    static const std::set<std::string> strFns = {"upper", "lower", "ltrim", "rtrim", "trim", "replace", "substring",
                                                 "substr", "left", "right", "reverse", "replicate", "stuff"};
    if (strFns.count(name)) {
        SqlType t = arg(0);
        if (name == "replace" && (t == SqlType::Uni || arg(2) == SqlType::Uni)) return SqlType::Uni;
        return t == SqlType::Ansi ? SqlType::Ansi : SqlType::Uni;
    }
    static const std::set<std::string> intFns = {"len", "count", "count_big", "charindex", "year", "month", "day",
                                                 "ident_current", "scope_identity", "sign", "instr", "length"};
    if (intFns.count(name)) return SqlType::Int;
    if (name == "sum" || name == "min" || name == "max" || name == "abs" || name == "round" || name == "floor" ||
        name == "ceiling" || name == "avg")
        return arg(0);
    if (name == "getdate" || name == "sysdatetime" || name == "getutcdate") return SqlType::DateTime;
    if (name == "newid") return SqlType::Ansi;
    if (c.schema) {
        auto it = c.schema->functions.find(name);
        if (it != c.schema->functions.end()) return it->second;
    }
    return SqlType::Unknown;
}

SqlType atomType(const List& l, std::size_t b, std::size_t e, const Ctx& c) {
    const Node& n = l[b];
    if (n.k == Node::K::Group) {
        if (!n.kids.empty() && nIsKw(n.kids[0], "SELECT")) return subqueryType(n.kids, c);
        return exprType(n.kids, 0, n.kids.size(), c);
    }
    if (n.k == Node::K::Case) return caseType(n.kids, c);
    switch (n.tok.kind) {
    case Tok::String: return SqlType::Ansi;
    case Tok::NString: return SqlType::Uni;
    case Tok::Number: {
        const std::string& s = n.tok.text;
        if (s.size() > 1 && (s[1] == 'x' || s[1] == 'X')) return SqlType::Blob;
        return s.find_first_of(".eE") == std::string::npos ? SqlType::Int : SqlType::Float;
    }
    case Tok::Var: {
        if (!c.vars) return SqlType::Unknown;
        auto it = c.vars->find(lower(n.tok.text));
        return it == c.vars->end() ? SqlType::Unknown : it->second.type;
    }
    case Tok::SysVar: return SqlType::Int;
    case Tok::Param: return SqlType::Unknown;
    case Tok::Ident:
        if (isKw(n.tok, "NULL")) return SqlType::Null;
        if (isKw(n.tok, "CURRENT_TIMESTAMP")) return SqlType::DateTime;
        if (e - b == 2 && l[b + 1].k == Node::K::Group) return funcType(lower(n.tok.text), l[b + 1].kids, c);
        [[fallthrough]];
    case Tok::QIdent:
        if (nIsOp(l[e - 1], "*")) return SqlType::Unknown;
        return columnType(l[e - 1], c);
    case Tok::Op: return SqlType::Unknown;
    }
    return SqlType::Unknown;
}

SqlType termType(const List& l, std::size_t b, std::size_t e, const Ctx& c) {
    std::vector<Range> atoms;
    std::size_t i = b;
    while (i < e) {
        std::size_t j = parseUnaryAtom(l, i, e);
        if (j == i) return SqlType::Unknown;
        atoms.push_back({i, j});
        i = j + 1;  // skip the * / % between atoms
    }
    if (atoms.size() == 1) {
        std::size_t k = b;
        while (k < e && isUnaryOp(l[k])) ++k;
        SqlType t = atomType(l, k, e, c);
        if (k == b) return t;
        if (isNumeric(t) || t == SqlType::Null) return t;
        return SqlType::Num;
    }
    SqlType t = SqlType::Null;
    for (auto [x, y] : atoms) {
        std::size_t k = x;
        while (k < y && isUnaryOp(l[k])) ++k;
        SqlType a = atomType(l, k, y, c);
        t = mergeType(t, isNumeric(a) || a == SqlType::Null ? a : SqlType::Num);
    }
    return t == SqlType::Unknown ? SqlType::Num : t;
}

bool isPredicateElem(const List& l, const Elem& el) {
    if (el.k != Elem::Other) return false;
    const Node& n = l[el.b];
    if (n.k != Node::K::Tok) return false;
    static const char* ops[] = {"=", "<", ">", "<=", ">=", "<>", "!=", "!<", "!>"};
    for (const char* o : ops)
        if (isOp(n.tok, o)) return true;
    static const char* kws[] = {"AND", "OR", "NOT", "IS", "IN", "LIKE", "BETWEEN", "EXISTS"};
    for (const char* k : kws)
        if (isKw(n.tok, k)) return true;
    return false;
}

enum class PlusKind { Numeric, Concat, Dynamic };

PlusKind plusKind(SqlType a, SqlType b) {
    bool an = a == SqlType::Null, bn = b == SqlType::Null;
    if ((isNumeric(a) || an) && (isNumeric(b) || bn)) return PlusKind::Numeric;
    if ((isStr(a) || an) && (isStr(b) || bn)) return PlusKind::Concat;
    if (a == SqlType::DateTime || b == SqlType::DateTime) unsupported("date-time arithmetic with +");
    return PlusKind::Dynamic;
}

SqlType foldType(SqlType acc, Elem::K op, SqlType t) {
    if (op == Elem::Minus) {
        if (acc == SqlType::DateTime || t == SqlType::DateTime) return SqlType::DateTime;
        SqlType m = mergeType(isNumeric(acc) ? acc : SqlType::Num, isNumeric(t) ? t : SqlType::Num);
        return m;
    }
    if (acc == SqlType::Null) return t;
    if (t == SqlType::Null) return acc;
    if (acc == SqlType::DateTime || t == SqlType::DateTime) return SqlType::DateTime;
    switch (plusKind(acc, t)) {
    case PlusKind::Numeric: return mergeType(acc, t);
    case PlusKind::Concat: return (acc == SqlType::Uni || t == SqlType::Uni) ? SqlType::Uni : SqlType::Ansi;
    case PlusKind::Dynamic: return SqlType::Unknown;
    }
    return SqlType::Unknown;
}

SqlType exprType(const List& l, std::size_t b, std::size_t e, const Ctx& c) {
    auto elems = scanElems(l, b, e);
    if (elems.empty()) return SqlType::Unknown;
    for (const Elem& el : elems)
        if (isPredicateElem(l, el)) return SqlType::Int;
    if (elems[0].k != Elem::Term || elems.size() % 2 == 0) return SqlType::Unknown;
    SqlType acc = termType(l, elems[0].b, elems[0].e, c);
    for (std::size_t k = 1; k + 1 < elems.size(); k += 2) {
        if ((elems[k].k != Elem::Plus && elems[k].k != Elem::Minus) || elems[k + 1].k != Elem::Term) return SqlType::Unknown;
        acc = foldType(acc, elems[k].k, termType(l, elems[k + 1].b, elems[k + 1].e, c));
    }
    return acc;
}

// ---------------------------------------------------------------------------------------------
// Rewrites of functions and of `+`.

std::string castExpr(const std::string& x, const VarType& vt, SqlType from, const std::string& typeName) {
    switch (vt.type) {
    case SqlType::Ansi:
    case SqlType::Uni:
        if (from == SqlType::DateTime) unsupported("cast of a date-time to text without a style");
        if (vt.length > 0) return "substr(cast(" + x + " as text),1," + std::to_string(vt.length) + ")";
        return "cast(" + x + " as text)";
    case SqlType::Int: return "tsql_int(" + x + ")";
    case SqlType::Float:
    case SqlType::Num: return "tsql_num(" + x + "," + std::to_string(vt.scale) + ")";
    case SqlType::DateTime: return "tsql_datetime(" + x + ")";
    case SqlType::Blob: return "cast(" + x + " as blob)";
    default: unsupported("conversion to " + typeName);
    }
}

std::string convertStyled(const std::string& x, const VarType& vt, const std::string& style) {
    if (!isStr(vt.type)) unsupported("convert style " + style + " to a non-text type");
    std::string r;
    int st = std::atoi(style.c_str());
    switch (st) {
    case 111: r = "replace(substr(" + x + ",1,10),'-','/')"; break;
    case 112: r = "replace(substr(" + x + ",1,10),'-','')"; break;
    case 23: r = "substr(" + x + ",1,10)"; break;
    case 20: case 120: r = "substr(" + x + ",1,19)"; break;
    case 21: case 121: r = "substr(" + x + ",1,23)"; break;
    case 108: r = "substr(" + x + ",12,8)"; break;
    default: unsupported("convert style " + style);
    }
    if (vt.length > 0) r = "substr(" + r + ",1," + std::to_string(vt.length) + ")";
    return r;
}

void checkVar(const Node& n, const Ctx& c) {
    if (!c.vars || !c.vars->count(lower(n.tok.text)))
        throw Error(errclass::Sql, "Must declare the scalar variable \"@" + n.tok.text + "\".");
}

// Rewrites the call l[i] l[i+1] (name, argument group). Arguments are already rewritten.
void rewriteCall(List& l, std::size_t i, const Ctx& c, SqlType castFrom, const std::vector<SqlType>& argTypes) {
    Node& fn = l[i];
    Node& g = l[i + 1];
    std::string name = lower(fn.tok.text);
    auto parts = splitCommas(g.kids, 0, g.kids.size());
    auto argText = [&](std::size_t k) { return k < parts.size() ? emitted(g.kids, parts[k].first, parts[k].second) : std::string(); };
    auto needArgs = [&](std::size_t k) {
        if (parts.size() != k) syntax("function " + fn.tok.text + " takes " + std::to_string(k) + " argument(s)");
    };
    auto replaceWith = [&](const std::string& text) {
        fn.tok.kind = Tok::Op;
        fn.tok.text = text;
        g.hidden = true;
    };
    static const std::set<std::string> refused = {"log", "format", "str", "dateadd", "datediff", "datepart",
                                                  "datename", "eomonth", "datefromparts", "soundex", "difference",
                                                  "try_cast", "try_convert", "parse", "datalength", "openquery",
                                                  "openrowset", "choose"};
    if (refused.count(name)) unsupported("function " + name);
    if (name == "isnull") { needArgs(2); fn.tok.text = "ifnull"; }
    else if (name == "nchar") { needArgs(1); fn.tok.text = "char"; }
    else if (name == "object_id") { needArgs(1); replaceWith("(select rowid from sqlite_master where name = " + argText(0) + " collate nocase)"); }
    else if (name == "getdate" || name == "sysdatetime") { needArgs(0); replaceWith(kNow); }
    else if (name == "getutcdate") { needArgs(0); replaceWith(kNowUtc); }
    else if (name == "scope_identity") { needArgs(0); replaceWith(kLastId); }
    else if (name == "ident_current") { needArgs(1); replaceWith("(select seq from sqlite_sequence where name = " + argText(0) + " collate nocase)"); }
    else if (name == "len") { needArgs(1); replaceWith("length(rtrim(" + argText(0) + "))"); }
    else if (name == "left") { needArgs(2); replaceWith("substr(" + argText(0) + ",1," + argText(1) + ")"); }
    else if (name == "right") {
        needArgs(2);
        replaceWith("substr(" + argText(0) + ",max(length(" + argText(0) + ")-(" + argText(1) + ")+1,1))");
    } else if (name == "charindex") { needArgs(2); replaceWith("instr(" + argText(1) + "," + argText(0) + ")"); }
    else if (name == "year" || name == "month" || name == "day") {
        needArgs(1);
        const char* f = name == "year" ? "%Y" : name == "month" ? "%m" : "%d";
        replaceWith(std::string("cast(strftime('") + f + "'," + argText(0) + ") as integer)");
    } else if (name == "cast") {
        std::size_t as = g.kids.size();
        for (std::size_t k = 0; k < g.kids.size(); ++k)
            if (nIsKw(g.kids[k], "AS")) as = k;
        if (as == g.kids.size()) syntax("CAST without AS");
        VarType vt = typeOfTypeNodes(g.kids, as + 1, g.kids.size());
        replaceWith(castExpr(emitted(g.kids, 0, as), vt, castFrom, emitted(g.kids, as + 1)));
    } else if (name == "convert") {
        if (parts.size() < 2 || parts.size() > 3) syntax("CONVERT takes 2 or 3 arguments");
        VarType vt = typeOfTypeNodes(g.kids, parts[0].first, parts[0].second);
        std::string x = argText(1);
        if (parts.size() == 3) replaceWith(convertStyled(x, vt, argText(2)));
        else replaceWith(castExpr(x, vt, argTypes.size() > 1 ? argTypes[1] : SqlType::Unknown, argText(0)));
    }
    (void)c;
}

// A text compared with or assigned to a date-time is a date-time in SQL Server: '2024-03-20' equals
// the stored '2024-03-20 00:00:00.000'. As texts they would differ, so the literal is written in
// the stored form.
void fixDateLiteral(Node& n) {
    if (n.k == Node::K::Tok && n.tok.kind == Tok::Param) {
        // A parameter's text is only known when it is bound; it is converted then.
        n.pre.insert(0, "tsql_datetime(");
        n.post += ")";
        return;
    }
    if (n.k != Node::K::Tok || (n.tok.kind != Tok::String && n.tok.kind != Tok::NString)) return;
    auto d = normalizeDateTime(n.tok.text);
    if (!d) throw Error(errclass::Sql, "Conversion failed when converting date and/or time from character string.");
    n.tok.text = *d;
}

bool isSingleString(const List& l, const Elem& e) {
    return e.e == e.b + 1 && l[e.b].k == Node::K::Tok &&
           (l[e.b].tok.kind == Tok::String || l[e.b].tok.kind == Tok::NString || l[e.b].tok.kind == Tok::Param);
}

void normalizeDateLiterals(List& l, const std::vector<Elem>& elems, const Ctx& c) {
    static const char* cmp[] = {"=", "<", ">", "<=", ">=", "<>", "!=", "!<", "!>"};
    for (std::size_t k = 1; k + 1 < elems.size(); ++k) {
        const Elem& op = elems[k];
        if (op.k != Elem::Other || elems[k - 1].k != Elem::Term || elems[k + 1].k != Elem::Term) continue;
        bool isCmp = false;
        for (const char* o : cmp) isCmp = isCmp || nIsOp(l[op.b], o);
        const Elem& a = elems[k - 1];
        const Elem& b = elems[k + 1];
        if (isCmp) {
            if (isSingleString(l, b) && termType(l, a.b, a.e, c) == SqlType::DateTime) fixDateLiteral(l[b.b]);
            else if (isSingleString(l, a) && termType(l, b.b, b.e, c) == SqlType::DateTime) fixDateLiteral(l[a.b]);
        } else if (nIsKw(l[op.b], "BETWEEN") && k + 3 < elems.size() && elems[k + 2].k == Elem::Other && nIsKw(l[elems[k + 2].b], "AND") &&
                   elems[k + 3].k == Elem::Term && termType(l, a.b, a.e, c) == SqlType::DateTime) {
            if (isSingleString(l, b)) fixDateLiteral(l[b.b]);
            if (isSingleString(l, elems[k + 3])) fixDateLiteral(l[elems[k + 3].b]);
        }
    }
}

// INSERT INTO t (c1, c2) VALUES ('2024-03-20', ...): the same for values of date-time columns.
void normalizeInsertDates(List& l, const Ctx& c) {
    if (l.size() < 5 || !nIsKw(l[0], "INSERT") || !c.schema) return;
    std::size_t cols = 3;
    if (cols >= l.size() || l[cols].k != Node::K::Group || cols + 1 >= l.size() || !nIsKw(l[cols + 1], "VALUES")) return;
    std::vector<SqlType> types;
    for (auto [b, e] : splitCommas(l[cols].kids, 0, l[cols].kids.size())) {
        const Node& n = l[cols].kids[e - 1];
        types.push_back(e == b + 1 && nIsName(n) ? columnType(n, c) : SqlType::Unknown);
    }
    for (std::size_t g = cols + 2; g < l.size(); ++g) {
        if (l[g].k != Node::K::Group) continue;
        auto vals = splitCommas(l[g].kids, 0, l[g].kids.size());
        for (std::size_t v = 0; v < vals.size() && v < types.size(); ++v) {
            if (types[v] != SqlType::DateTime || vals[v].second != vals[v].first + 1) continue;
            fixDateLiteral(l[g].kids[vals[v].first]);
        }
    }
}

// SQLite stores a whole money or decimal value as an integer and then divides as integers
// (1000 / 3 = 333); SQL Server keeps the fraction. Such operands of a division are made real.
void realDivisions(List& l, const std::vector<Elem>& elems, const Ctx& c) {
    for (const Elem& t : elems) {
        if (t.k != Elem::Term) continue;
        std::size_t lastDiv = t.b;
        for (std::size_t i = t.b; i < t.e; ++i)
            if (nIsOp(l[i], "/")) lastDiv = i;
        if (lastDiv == t.b) continue;
        std::size_t i = t.b;
        while (i < lastDiv) {
            std::size_t j = parseUnaryAtom(l, i, t.e);
            if (j == i) break;
            std::size_t k = i;
            while (k < j && isUnaryOp(l[k])) ++k;
            const Node& a = l[k];
            bool column = a.k == Node::K::Tok && isName(a.tok);
            if (column && atomType(l, k, j, c) == SqlType::Float) {
                l[k].pre.insert(0, "cast(");
                l[j - 1].post += " as real)";
            }
            i = j + 1;
        }
    }
}

void rewriteExpressions(List& l, const Ctx& c) {
    // 1. Decide every `+` chain at this level on the text as written.
    struct Chain {
        std::vector<Elem> terms;
        std::vector<std::size_t> ops;  // node index of each operator
        std::vector<PlusKind> kinds;   // per operator; Numeric also for '-'
    };
    std::vector<Chain> chains;
    {
        auto elems = scanElems(l, 0, l.size());
        normalizeDateLiterals(l, elems, c);
        realDivisions(l, elems, c);
        for (std::size_t p = 0; p < elems.size(); ++p) {
            if (elems[p].k != Elem::Term) continue;
            std::size_t q = p;
            bool plus = false;
            while (q + 2 < elems.size() && (elems[q + 1].k == Elem::Plus || elems[q + 1].k == Elem::Minus) && elems[q + 2].k == Elem::Term) {
                plus = plus || elems[q + 1].k == Elem::Plus;
                q += 2;
            }
            if (plus) {
                Chain ch;
                SqlType acc = termType(l, elems[p].b, elems[p].e, c);
                ch.terms.push_back(elems[p]);
                for (std::size_t k = p + 1; k < q; k += 2) {
                    SqlType t = termType(l, elems[k + 1].b, elems[k + 1].e, c);
                    ch.ops.push_back(elems[k].b);
                    ch.kinds.push_back(elems[k].k == Elem::Plus ? plusKind(acc, t) : PlusKind::Numeric);
                    ch.terms.push_back(elems[k + 1]);
                    acc = foldType(acc, elems[k].k, t);
                }
                chains.push_back(std::move(ch));
            }
            p = q;
        }
    }
    // Types the calls at this level need, also taken from the text as written.
    std::vector<std::pair<SqlType, std::vector<SqlType>>> callTypes(l.size());
    for (std::size_t i = 0; i + 1 < l.size(); ++i) {
        if (l[i].k != Node::K::Tok || l[i].tok.kind != Tok::Ident || l[i + 1].k != Node::K::Group) continue;
        std::string name = lower(l[i].tok.text);
        const List& kids = l[i + 1].kids;
        if (name == "cast") {
            std::size_t as = findKw(kids, 0, kids.size(), "AS");
            callTypes[i].first = exprType(kids, 0, as, c);
        } else if (name == "convert") {
            for (auto [b, e] : splitCommas(kids, 0, kids.size())) callTypes[i].second.push_back(exprType(kids, b, e, c));
        }
    }
    // 2. Inner levels.
    for (Node& n : l)
        if (n.k != Node::K::Tok) rewriteExpressions(n.kids, c);
    // 3. Calls, variables and T-SQL-only names at this level.
    for (std::size_t i = 0; i < l.size(); ++i) {
        Node& n = l[i];
        if (n.k != Node::K::Tok) continue;
        if (n.tok.kind == Tok::Var) checkVar(n, c);
        else if (n.tok.kind == Tok::SysVar) {
            if (iequals(n.tok.text, "IDENTITY")) { n.tok.kind = Tok::Op; n.tok.text = kLastId; }
            else if (iequals(n.tok.text, "ROWCOUNT")) { n.tok.kind = Tok::Op; n.tok.text = "@__rowcount"; }
            else unsupported("@@" + n.tok.text);
        } else if (n.tok.kind == Tok::Ident) {
            if (i + 1 < l.size() && l[i + 1].k == Node::K::Group && !isKeyword(n.tok)) rewriteCall(l, i, c, callTypes[i].first, callTypes[i].second);
            else if (i + 1 < l.size() && l[i + 1].k == Node::K::Group && (isKw(n.tok, "LEFT") || isKw(n.tok, "RIGHT")) &&
                     !(i > 0 && nIsKw(l[i - 1], "JOIN")))
                rewriteCall(l, i, c, callTypes[i].first, callTypes[i].second);
            else if (isKw(n.tok, "CURRENT_TIMESTAMP")) { n.tok.kind = Tok::Op; n.tok.text = kNow; }
        }
    }
    // 4. `+` chains, innermost operator first so that wrappers nest left to right.
    for (const Chain& ch : chains) {
        Node& first = l[ch.terms[0].b];
        // Wrappers open left of everything already there (GCC 12 warns falsely on "(" + s).
        auto wrap = [&first](const char* open) {
            std::string p(open);
            p += first.pre;
            first.pre = std::move(p);
        };
        for (std::size_t k = 0; k < ch.ops.size(); ++k) {
            Node& op = l[ch.ops[k]];
            Node& last = l[ch.terms[k + 1].e - 1];
            if (ch.kinds[k] == PlusKind::Concat) {
                wrap("(");
                op.tok.text = ") || (";
                last.post += ")";
            } else if (ch.kinds[k] == PlusKind::Dynamic) {
                wrap("tsql_add(");
                op.tok.text = ",";
                last.post += ")";
            }
        }
    }
}

// `SELECT a, @v = b` is an error in T-SQL; SQLite would return a comparison.
void refuseMixedAssignments(const List& l) {
    for (const Node& n : l)
        if (n.k != Node::K::Tok) refuseMixedAssignments(n.kids);
    for (std::size_t i = 0; i < l.size(); ++i) {
        if (!nIsKw(l[i], "SELECT")) continue;
        for (auto [b, e] : selectItems(l, i))
            if (e - b >= 2 && l[b].k == Node::K::Tok && l[b].tok.kind == Tok::Var && nIsOp(l[b + 1], "="))
                syntax("A SELECT statement that assigns a value to a variable must not be combined with data-retrieval operations.");
    }
}

// `SELECT name = expr` names a column in T-SQL; SQLite would compare instead.
void rewriteEqualsAliases(List& l) {
    for (Node& n : l)
        if (n.k != Node::K::Tok) rewriteEqualsAliases(n.kids);
    for (std::size_t i = 0; i < l.size(); ++i) {
        if (!nIsKw(l[i], "SELECT")) continue;
        for (auto [b, e] : selectItems(l, i)) {
            if (e - b >= 3 && nIsName(l[b]) && nIsOp(l[b + 1], "=")) {
                std::string alias = tokText(l[b].tok);
                l[b].hidden = l[b + 1].hidden = true;
                l[e - 1].post += "AS " + alias;
            }
        }
    }
}

void checkTokens(const std::vector<Token>& t) {
    static const std::set<std::string> refused = {"MERGE", "PIVOT", "UNPIVOT", "APPLY", "OUTPUT", "COLLATE", "FOR",
                                                  "OFFSET", "FETCH", "OPENQUERY", "OPENROWSET", "CONTAINS", "FREETEXT"};
    for (std::size_t i = 0; i < t.size(); ++i) {
        const Token& k = t[i];
        if (k.kind != Tok::Ident) continue;
        if (!k.text.empty() && k.text[0] == '#') unsupported("temporary table " + k.text);
        // COLLATE NOCASE only comes from the catalogue tables above; SQL Server collations are refused.
        bool nocase = iequals(k.text, "COLLATE") && i + 1 < t.size() && iequals(t[i + 1].text, "NOCASE");
        if (refused.count(upper(k.text)) && !nocase) unsupported(upper(k.text));
        if (iequals(k.text, "SYSCOLUMNS")) unsupported("system catalogue " + k.text);
    }
}

// ---------------------------------------------------------------------------------------------
// Statements.

enum class Shape { Select, Insert, Update, With, Cond, DeclInit };

class Parser {
public:
    Parser(std::vector<Token> toks, const Schema* schema, Program& prog) : t_(std::move(toks)), prog_(prog) {
        ctx_.schema = schema;
        ctx_.vars = &prog_.vars;
    }

    std::vector<Stmt> parseList(bool untilEnd) {
        std::vector<Stmt> out;
        for (;;) {
            while (i_ < t_.size() && isOp(t_[i_], ";")) ++i_;
            if (i_ >= t_.size()) {
                if (untilEnd) syntax("BEGIN without END");
                return out;
            }
            if (isKw(t_[i_], "END")) {
                if (untilEnd) return out;
                syntax("END without BEGIN");
            }
            out.push_back(parseStmt());
        }
    }

private:
    std::vector<Token> t_;
    std::size_t i_ = 0;
    int nesting_ = 0;
    Program& prog_;
    Ctx ctx_;

    std::size_t scanEnd(std::size_t from, Shape shape) const {
        int depth = 0, caseDepth = 0;
        bool sawSet = false, sawBody = false;
        for (std::size_t j = from; j < t_.size(); ++j) {
            const Token& k = t_[j];
            if (isOp(k, "(")) { ++depth; continue; }
            if (isOp(k, ")")) {
                if (depth == 0) syntax("unbalanced )");
                --depth;
                continue;
            }
            if (depth > 0) continue;
            if (isOp(k, ";")) return j;
            if (shape == Shape::DeclInit && isOp(k, ",")) return j;
            if (k.kind != Tok::Ident) continue;
            if (isKw(k, "CASE")) { ++caseDepth; continue; }
            if (isKw(k, "END") && caseDepth > 0) { --caseDepth; continue; }
            if (caseDepth > 0) continue;
            if (isKw(k, "VALUES") && shape == Shape::Insert) { sawBody = true; continue; }
            if (!isStatementKw(k)) continue;
            if (isKw(k, "SELECT")) {
                const Token& prev = t_[j - 1];
                if (isKw(prev, "UNION") || isKw(prev, "ALL") || isKw(prev, "EXCEPT") || isKw(prev, "INTERSECT")) continue;
                if ((shape == Shape::Insert || shape == Shape::With) && !sawBody) { sawBody = true; continue; }
            }
            if (isKw(k, "SET") && shape == Shape::Update && !sawSet) { sawSet = true; continue; }
            if ((isKw(k, "INSERT") || isKw(k, "UPDATE") || isKw(k, "DELETE")) && shape == Shape::With && !sawBody) {
                sawBody = true;
                continue;
            }
            return j;
        }
        return t_.size();
    }

    std::vector<Token> take(std::size_t end) {
        std::vector<Token> r(t_.begin() + static_cast<std::ptrdiff_t>(i_), t_.begin() + static_cast<std::ptrdiff_t>(end));
        i_ = end;
        return r;
    }

    static Token ident(const char* s) { return Token{Tok::Ident, s, false}; }
    static Token op(const char* s) { return Token{Tok::Op, s, false}; }

    SqlUnit translate(std::vector<Token> toks, bool rows, bool changes) {
        checkTokens(toks);
        std::size_t i = 0;
        List l = build(toks, i, 0);
        dropTableHints(l);
        topToLimit(l);
        SqlUnit u;
        u.returnsRows = rows;
        u.changesData = changes;
        if (rows) {
            for (std::size_t k = 0; k < l.size(); ++k) {
                if (!nIsKw(l[k], "SELECT")) continue;
                std::size_t listEnd = 0;
                for (auto [b, e] : selectItems(l, k, &listEnd)) {
                    Item it = analyseItem(l, b, e);
                    ColHint h;
                    h.star = it.star;
                    h.colRef = it.colRef;
                    h.name = it.name;
                    if (!it.star) h.type = exprType(l, it.b, it.e, ctx_);
                    u.hints.push_back(h);
                }
                if (listEnd < l.size() && nIsKw(l[listEnd], "INTO")) unsupported("SELECT INTO");
                break;
            }
        }
        refuseMixedAssignments(l);
        normalizeInsertDates(l, ctx_);
        rewriteExpressions(l, ctx_);
        rewriteEqualsAliases(l);
        u.text = emitted(l);
        return u;
    }

    // "SELECT <expr>" for a value the interpreter reads. `(SELECT ...)` runs as the query itself, so
    // that more than one row is SQL Server's error instead of SQLite's silent first row.
    SqlUnit valueQuery(std::vector<Token> expr) {
        if (expr.empty()) syntax("missing expression");
        if (expr.size() > 2 && isOp(expr.front(), "(") && isOp(expr.back(), ")") && isKw(expr[1], "SELECT")) {
            int depth = 0;
            std::size_t close = 0;
            for (std::size_t k = 0; k < expr.size(); ++k) {
                if (isOp(expr[k], "(")) ++depth;
                if (isOp(expr[k], ")") && --depth == 0) { close = k; break; }
            }
            if (close == expr.size() - 1) {
                return translate(std::vector<Token>(expr.begin() + 1, expr.end() - 1), true, false);
            }
        }
        expr.insert(expr.begin(), ident("SELECT"));
        return translate(std::move(expr), true, false);
    }

    Stmt parseStmt() {
        struct Nest {
            int& d;
            explicit Nest(int& x) : d(x) {
                if (++d > kMaxNesting) syntax("batch nested too deeply");
            }
            ~Nest() { --d; }
        } nest(nesting_);
        const Token& k = t_[i_];
        if (k.kind != Tok::Ident) syntax("syntax error near '" + tokText(k) + "'");
        std::string kw = upper(k.text);
        Stmt s;
        if (kw == "SELECT") return parseSelect();
        if (kw == "INSERT" || kw == "UPDATE" || kw == "DELETE" || kw == "WITH") {
            Shape sh = kw == "INSERT" ? Shape::Insert : kw == "UPDATE" ? Shape::Update : kw == "WITH" ? Shape::With : Shape::Select;
            std::vector<Token> toks = take(scanEnd(i_ + 1, sh));
            if (toks.size() < 2) syntax("incomplete " + kw);
            if (kw == "INSERT" && !isKw(toks[1], "INTO")) toks.insert(toks.begin() + 1, ident("INTO"));
            if (kw == "DELETE" && !isKw(toks[1], "FROM")) toks.insert(toks.begin() + 1, ident("FROM"));
            if (kw == "DELETE" && std::count_if(toks.begin(), toks.end(), [](const Token& x) { return isKw(x, "FROM"); }) > 1)
                unsupported("DELETE ... FROM ... FROM");
            if (kw == "INSERT")
                for (const Token& x : toks)
                    if (isKw(x, "EXEC") || isKw(x, "EXECUTE")) unsupported("INSERT ... EXEC");
            if (kw == "UPDATE") refuseSelfJoinedUpdate(toks);
            bool rows = false;
            if (kw == "WITH") {
                int depth = 0;
                for (const Token& x : toks) {
                    if (isOp(x, "(")) ++depth;
                    else if (isOp(x, ")")) --depth;
                    else if (depth == 0 && (isKw(x, "SELECT") || isKw(x, "INSERT") || isKw(x, "UPDATE") || isKw(x, "DELETE"))) {
                        rows = isKw(x, "SELECT");
                        break;
                    }
                }
            }
            std::string target = kw == "INSERT" && toks.size() > 2 && isName(toks[2]) ? lower(toks[2].text) : std::string();
            bool returning = kw != "WITH" && outputToReturning(toks, kw);
            s.kind = Stmt::Kind::Sql;
            s.sql = translate(std::move(toks), rows || returning, !rows);
            s.sql.insertTable = target;
            if (returning) s.sql.hints.clear();
            return s;
        }
        if (kw == "CREATE" || kw == "DROP" || kw == "ALTER" || kw == "PRAGMA") {
            // Schema statements and read-only pragmas pass through for the administrator's query
            // tool and for tests; the gateway's authorizer decides what a connection may change.
            if (kw == "CREATE" && i_ + 1 < t_.size() && (isKw(t_[i_ + 1], "TRIGGER") || isKw(t_[i_ + 1], "PROCEDURE") ||
                                                         isKw(t_[i_ + 1], "PROC") || isKw(t_[i_ + 1], "FUNCTION")))
                unsupported("CREATE " + upper(t_[i_ + 1].text));
            bool view = kw == "CREATE" && i_ + 1 < t_.size() && isKw(t_[i_ + 1], "VIEW");
            s.kind = Stmt::Kind::Sql;
            s.sql = translate(take(scanEnd(i_ + 1, view ? Shape::With : Shape::Select)), kw == "PRAGMA", false);
            s.sql.hints.clear();
            return s;
        }
        if (kw == "DECLARE") return parseDeclare();
        if (kw == "SET") return parseSet();
        if (kw == "IF") {
            ++i_;
            std::vector<Token> cond = take(scanEnd(i_, Shape::Cond));
            if (cond.empty()) syntax("IF without a condition");
            cond.insert(cond.begin(), {ident("CASE"), ident("WHEN")});
            cond.insert(cond.end(), {ident("THEN"), Token{Tok::Number, "1", false}, ident("ELSE"), Token{Tok::Number, "0", false}, ident("END")});
            s.kind = Stmt::Kind::If;
            s.sql = valueQuery(std::move(cond));
            skipSemis();
            if (i_ >= t_.size()) syntax("IF without a statement");
            s.body.push_back(parseStmt());
            std::size_t save = i_;
            skipSemis();
            if (i_ < t_.size() && isKw(t_[i_], "ELSE")) {
                ++i_;
                skipSemis();
                if (i_ >= t_.size()) syntax("ELSE without a statement");
                s.elseBody.push_back(parseStmt());
            } else {
                i_ = save;
            }
            return s;
        }
        if (kw == "BEGIN") {
            ++i_;
            if (i_ < t_.size() && (isKw(t_[i_], "TRAN") || isKw(t_[i_], "TRANSACTION"))) {
                ++i_;
                skipTransactionName();
                s.construct = "BEGIN TRAN";
                return s;
            }
            if (i_ < t_.size() && (isKw(t_[i_], "TRY") || isKw(t_[i_], "CATCH") || isKw(t_[i_], "DISTRIBUTED")))
                unsupported("BEGIN " + upper(t_[i_].text));
            s.kind = Stmt::Kind::Block;
            s.body = parseList(true);
            ++i_;  // END
            return s;
        }
        if (kw == "COMMIT") {
            ++i_;
            if (i_ < t_.size() && (isKw(t_[i_], "TRAN") || isKw(t_[i_], "TRANSACTION") || isKw(t_[i_], "WORK"))) ++i_;
            skipTransactionName();
            s.construct = "COMMIT";
            return s;
        }
        if (kw == "GO") { ++i_; s.construct = "GO"; return s; }
        if (kw == "PRINT") {
            ++i_;
            take(scanEnd(i_, Shape::Cond));
            s.construct = "PRINT";
            return s;
        }
        if (kw == "EXEC" || kw == "EXECUTE") return parseExec();
        if (kw == "RAISERROR" || kw == "THROW") return parseRaise(kw == "THROW");
        if (kw == "ROLLBACK") unsupported("ROLLBACK inside a request (a failing request is rolled back as a whole)");
        static const std::set<std::string> otherStatements = {
            "GRANT", "REVOKE", "DENY", "BULK", "BACKUP", "RESTORE", "DBCC", "OPEN", "CLOSE", "FETCH", "DEALLOCATE",
            "REVERT", "KILL", "CHECKPOINT", "RECONFIGURE", "SHUTDOWN", "REINDEX", "VACUUM", "ANALYZE", "REPLACE", "DISABLE", "ENABLE"};
        if (statementKeywords().count(kw) || otherStatements.count(kw)) unsupported(kw);
        syntax("near \"" + k.text + "\": syntax error");
    }

    // T-SQL's UPDATE t SET ... FROM t JOIN u updates t's rows; SQLite would read the second t as
    // another table and update every row from an arbitrary match.
    static void refuseSelfJoinedUpdate(const std::vector<Token>& toks) {
        if (toks.size() < 2 || !isName(toks[1])) return;
        int depth = 0;
        bool inFrom = false;
        for (std::size_t j = 2; j < toks.size(); ++j) {
            if (isOp(toks[j], "(")) ++depth;
            else if (isOp(toks[j], ")")) --depth;
            else if (depth == 0 && isKw(toks[j], "FROM")) inFrom = true;
            else if (depth == 0 && isKw(toks[j], "WHERE")) inFrom = false;
            else if (inFrom && depth == 0 && isName(toks[j]) && iequals(toks[j].text, toks[1].text) && !isOp(toks[j - 1], "."))
                unsupported("UPDATE ... FROM naming the updated table again");
        }
    }

    // `OUTPUT INSERTED.k` (the key of a new row read back by the same request) becomes SQLite's
    // RETURNING. Returns whether the statement now returns rows.
    static bool outputToReturning(std::vector<Token>& toks, const std::string& kw) {
        int depth = 0;
        std::size_t at = toks.size();
        for (std::size_t j = 0; j < toks.size(); ++j) {
            if (isOp(toks[j], "(")) ++depth;
            else if (isOp(toks[j], ")")) --depth;
            else if (depth == 0 && isKw(toks[j], "OUTPUT")) { at = j; break; }
        }
        if (at == toks.size()) return false;
        std::size_t end = at + 1;
        depth = 0;
        for (; end < toks.size(); ++end) {
            if (isOp(toks[end], "(")) ++depth;
            else if (isOp(toks[end], ")")) --depth;
            else if (depth == 0 && (isKw(toks[end], "VALUES") || isKw(toks[end], "SELECT") || isKw(toks[end], "DEFAULT") ||
                                    isKw(toks[end], "WHERE") || isKw(toks[end], "FROM")))
                break;
            if (depth == 0 && isKw(toks[end], "INTO")) unsupported("OUTPUT INTO");
        }
        const char* allowed = kw == "DELETE" ? "DELETED" : "INSERTED";
        std::vector<Token> ret{Token{Tok::Ident, "RETURNING", false}};
        for (std::size_t j = at + 1; j < end; ++j) {
            if (isName(toks[j]) && (iequals(toks[j].text, "INSERTED") || iequals(toks[j].text, "DELETED")) && j + 1 < end && isOp(toks[j + 1], ".")) {
                if (!iequals(toks[j].text, allowed)) unsupported("OUTPUT " + upper(toks[j].text) + " in " + kw);
                ++j;
                continue;
            }
            ret.push_back(toks[j]);
        }
        std::vector<Token> out(toks.begin(), toks.begin() + static_cast<std::ptrdiff_t>(at));
        out.insert(out.end(), toks.begin() + static_cast<std::ptrdiff_t>(end), toks.end());
        out.insert(out.end(), ret.begin(), ret.end());
        toks = std::move(out);
        return true;
    }

    void skipSemis() {
        while (i_ < t_.size() && isOp(t_[i_], ";")) ++i_;
    }
    void skipTransactionName() {
        if (i_ < t_.size() && (t_[i_].kind == Tok::QIdent || (t_[i_].kind == Tok::Ident && !isStatementKw(t_[i_]) && !t_[i_].lineStart))) ++i_;
    }

    Stmt parseSelect() {
        std::vector<Token> toks = take(scanEnd(i_ + 1, Shape::Select));
        std::size_t p = 1;
        if (p < toks.size() && (isKw(toks[p], "DISTINCT") || isKw(toks[p], "ALL"))) ++p;
        if (p < toks.size() && isKw(toks[p], "TOP")) {
            ++p;
            if (p < toks.size() && isOp(toks[p], "(")) {
                int d = 0;
                do {
                    if (isOp(toks[p], "(")) ++d;
                    if (isOp(toks[p], ")")) --d;
                    ++p;
                } while (p < toks.size() && d > 0);
            } else {
                ++p;
            }
        }
        Stmt s;
        if (!(p + 1 < toks.size() && toks[p].kind == Tok::Var && isOp(toks[p + 1], "="))) {
            s.kind = Stmt::Kind::Sql;
            s.sql = translate(std::move(toks), true, false);
            return s;
        }
        // SELECT @a = x, @b = y FROM ...: the values are read by the interpreter.
        std::vector<Token> q(toks.begin(), toks.begin() + static_cast<std::ptrdiff_t>(p));
        std::size_t j = p;
        int depth = 0, caseDepth = 0;
        std::size_t itemStart = p;
        auto closeItem = [&](std::size_t end) {
            if (end - itemStart < 3 || toks[itemStart].kind != Tok::Var || !isOp(toks[itemStart + 1], "="))
                syntax("A SELECT statement that assigns a value to a variable must not be combined with data-retrieval operations.");
            std::string name = lower(toks[itemStart].text);
            if (!prog_.vars.count(name)) throw Error(errclass::Sql, "Must declare the scalar variable \"@" + toks[itemStart].text + "\".");
            s.targets.push_back(name);
            if (q.size() > p) q.push_back(op(","));
            q.insert(q.end(), toks.begin() + static_cast<std::ptrdiff_t>(itemStart + 2), toks.begin() + static_cast<std::ptrdiff_t>(end));
        };
        for (; j < toks.size(); ++j) {
            const Token& k = toks[j];
            if (isOp(k, "(")) ++depth;
            else if (isOp(k, ")")) --depth;
            else if (depth == 0 && isKw(k, "CASE")) ++caseDepth;
            else if (depth == 0 && isKw(k, "END")) --caseDepth;
            if (depth != 0 || caseDepth != 0) continue;
            if (isOp(k, ",")) { closeItem(j); itemStart = j + 1; continue; }
            if (isKw(k, "FROM") || isKw(k, "WHERE") || isKw(k, "GROUP") || isKw(k, "ORDER") || isKw(k, "HAVING") ||
                isKw(k, "UNION") || isKw(k, "INTO"))
                break;
        }
        closeItem(j);
        if (s.targets.size() == 1 && j == toks.size() && p == 1) {
            // SELECT @v = (subquery) is SET @v = (subquery): several rows are an error, none give NULL.
            s.kind = Stmt::Kind::SetVar;
            s.sql = valueQuery(std::vector<Token>(toks.begin() + 3, toks.end()));
            return s;
        }
        q.insert(q.end(), toks.begin() + static_cast<std::ptrdiff_t>(j), toks.end());
        s.kind = Stmt::Kind::SelectAssign;
        s.sql = translate(std::move(q), true, false);
        s.sql.hints.clear();
        return s;
    }

    Stmt parseDeclare() {
        ++i_;
        Stmt block;
        block.kind = Stmt::Kind::Block;
        for (;;) {
            if (i_ >= t_.size() || t_[i_].kind != Tok::Var) syntax("DECLARE without a variable");
            std::string name = lower(t_[i_].text);
            ++i_;
            if (i_ < t_.size() && isKw(t_[i_], "AS")) ++i_;
            if (i_ >= t_.size() || t_[i_].kind != Tok::Ident) syntax("DECLARE without a type");
            if (isKw(t_[i_], "TABLE") || isKw(t_[i_], "CURSOR")) unsupported("DECLARE " + upper(t_[i_].text));
            std::string decl = t_[i_].text;
            ++i_;
            if (i_ < t_.size() && isOp(t_[i_], "(")) {
                while (i_ < t_.size() && !isOp(t_[i_], ")")) decl += t_[i_++].text;
                if (i_ >= t_.size()) syntax("missing )");
                decl += ")";
                ++i_;
            }
            VarType vt = typeFromDeclName(decl);
            if (vt.type == SqlType::Unknown) unsupported("type " + decl);
            Stmt d;
            d.kind = Stmt::Kind::Declare;
            d.targets.push_back(name);
            d.varType = vt;
            prog_.vars[name] = vt;
            if (i_ < t_.size() && isOp(t_[i_], "=")) {
                ++i_;
                d.hasInit = true;
                d.sql = valueQuery(take(scanEnd(i_, Shape::DeclInit)));
            }
            block.body.push_back(std::move(d));
            if (i_ < t_.size() && isOp(t_[i_], ",")) { ++i_; continue; }
            break;
        }
        return block.body.size() == 1 ? std::move(block.body[0]) : block;
    }

    Stmt parseSet() {
        ++i_;
        Stmt s;
        if (i_ < t_.size() && t_[i_].kind == Tok::Var) {
            Token var = t_[i_];
            std::string name = lower(var.text);
            ++i_;
            if (i_ >= t_.size() || t_[i_].kind != Tok::Op) syntax("SET without =");
            std::string o = t_[i_].text;
            static const std::set<std::string> ops = {"=", "+=", "-=", "*=", "/=", "%="};
            if (!ops.count(o)) syntax("SET without =");
            ++i_;
            if (!prog_.vars.count(name)) throw Error(errclass::Sql, "Must declare the scalar variable \"@" + var.text + "\".");
            std::vector<Token> expr = take(scanEnd(i_, Shape::Cond));
            if (o != "=") {
                expr.insert(expr.begin(), {var, Token{Tok::Op, o.substr(0, 1), false}, op("(")});
                expr.push_back(op(")"));
            }
            s.kind = Stmt::Kind::SetVar;
            s.targets.push_back(name);
            s.sql = valueQuery(std::move(expr));
            return s;
        }
        if (i_ >= t_.size() || t_[i_].kind != Tok::Ident) syntax("SET without an option");
        std::string opt = upper(t_[i_].text);
        ++i_;
        if (opt == "TRANSACTION") {
            take(scanEnd(i_, Shape::Cond));
            s.construct = "SET TRANSACTION";
            return s;
        }
        static const std::set<std::string> onOnly = {"XACT_ABORT", "ANSI_NULLS", "QUOTED_IDENTIFIER", "ANSI_WARNINGS",
                                                     "ARITHABORT", "CONCAT_NULL_YIELDS_NULL", "ANSI_PADDING"};
        if (opt == "NOCOUNT" || onOnly.count(opt)) {
            if (i_ >= t_.size() || !(isKw(t_[i_], "ON") || isKw(t_[i_], "OFF"))) syntax("SET " + opt + " needs ON or OFF");
            // These settings only match the engine's behaviour when ON (NOCOUNT changes nothing here).
            if (opt != "NOCOUNT" && isKw(t_[i_], "OFF")) unsupported("SET " + opt + " OFF");
            ++i_;
            s.construct = "SET " + opt;
            return s;
        }
        unsupported("SET " + opt);
    }

    Stmt parseExec() {
        ++i_;
        if (i_ >= t_.size()) syntax("EXEC without a procedure");
        if (isOp(t_[i_], "(")) unsupported("dynamic SQL");
        if (t_[i_].kind == Tok::Var) unsupported("EXEC with a return value or a procedure variable");
        if (!isName(t_[i_])) syntax("EXEC without a procedure");
        Stmt s;
        s.kind = Stmt::Kind::Exec;
        s.proc = lower(t_[i_].text);
        ++i_;
        if (i_ < t_.size() && isOp(t_[i_], ".")) unsupported("procedure name " + s.proc + "." + (i_ + 1 < t_.size() ? t_[i_ + 1].text : ""));
        std::vector<Token> args = take(scanEnd(i_, Shape::Cond));
        std::vector<std::vector<Token>> parts(1);
        for (const Token& a : args) {
            if (isOp(a, ",")) parts.emplace_back();
            else parts.back().push_back(a);
        }
        if (args.empty()) parts.clear();
        for (auto& p : parts) {
            ExecArg a;
            bool neg = false;
            std::size_t k = 0;
            if (k < p.size() && (isOp(p[k], "-") || isOp(p[k], "+"))) { neg = isOp(p[k], "-"); ++k; }
            if (p.size() != k + 1) {
                if (p.size() >= 2 && p[0].kind == Tok::Var && isOp(p[1], "=")) unsupported("named EXEC argument");
                unsupported("EXEC argument " + (p.empty() ? std::string("(empty)") : tokText(p.back())));
            }
            const Token& v = p[k];
            if (v.kind == Tok::Number) {
                if (v.text.find_first_of(".eExX") == std::string::npos && v.text.size() < 19)
                    a.literal = std::int64_t(std::stoll(v.text)) * (neg ? -1 : 1);
                else if (v.text.find_first_of("xX") == std::string::npos)
                    a.literal = std::stod(v.text) * (neg ? -1 : 1);
                else unsupported("binary EXEC argument");
            } else if (k == 0 && (v.kind == Tok::String || v.kind == Tok::NString)) {
                a.literal = v.text;
            } else if (k == 0 && isKw(v, "NULL")) {
                a.literal = std::monostate{};
            } else if (k == 0 && v.kind == Tok::Var) {
                a.kind = ExecArg::Var;
                a.name = lower(v.text);
                if (!prog_.vars.count(a.name)) throw Error(errclass::Sql, "Must declare the scalar variable \"@" + v.text + "\".");
            } else if (k == 0 && v.kind == Tok::Param) {
                a.kind = ExecArg::Param;
                a.name = lower(v.text);
            } else {
                unsupported("EXEC argument " + tokText(v));
            }
            s.args.push_back(std::move(a));
        }
        return s;
    }

    Stmt parseRaise(bool isThrow) {
        ++i_;
        std::vector<Token> toks = take(scanEnd(i_, Shape::Cond));
        if (!isThrow) {
            if (toks.empty() || !isOp(toks[0], "(")) syntax("RAISERROR needs (message, severity, state)");
            int depth = 0;
            std::size_t close = 0;
            for (std::size_t k = 0; k < toks.size(); ++k) {
                if (isOp(toks[k], "(")) ++depth;
                if (isOp(toks[k], ")") && --depth == 0) { close = k; break; }
            }
            toks = std::vector<Token>(toks.begin() + 1, toks.begin() + static_cast<std::ptrdiff_t>(close));
        }
        std::vector<std::vector<Token>> args(1);
        int depth = 0;
        for (const Token& k : toks) {
            if (isOp(k, "(")) ++depth;
            if (isOp(k, ")")) --depth;
            if (depth == 0 && isOp(k, ",")) args.emplace_back();
            else args.back().push_back(k);
        }
        if (args.size() < 3) unsupported(isThrow ? "THROW without arguments" : "RAISERROR without severity and state");
        Stmt s;
        std::vector<Token> msg = isThrow ? args[1] : args[0];
        if (!isThrow && args[1].size() == 1 && args[1][0].kind == Tok::Number && std::atoi(args[1][0].text.c_str()) <= 10) {
            s.construct = "RAISERROR (informational)";
            return s;
        }
        s.kind = Stmt::Kind::Raise;
        s.sql = valueQuery(std::move(msg));
        return s;
    }
};

bool isProcedural(const std::vector<Stmt>& v) {
    for (const Stmt& s : v)
        if (s.kind != Stmt::Kind::Sql && s.kind != Stmt::Kind::NoOp) return true;
    return false;
}

}  // namespace

VarType typeFromDeclName(std::string_view declIn) {
    std::string d = lower(declIn);
    d.erase(std::remove_if(d.begin(), d.end(), [](char c) { return c == ' ' || c == '\t'; }), d.end());
    VarType v;
    if (d.empty()) return v;
    std::string base = d.substr(0, d.find('('));
    std::vector<int> args;
    std::size_t p = d.find('(');
    bool max = false;
    if (p != std::string::npos) {
        std::string inner = d.substr(p + 1, d.find(')') == std::string::npos ? std::string::npos : d.find(')') - p - 1);
        if (inner == "max") max = true;
        std::size_t s = 0;
        while (!max && s < inner.size()) {
            std::size_t c = inner.find(',', s);
            args.push_back(std::atoi(inner.substr(s, c == std::string::npos ? std::string::npos : c - s).c_str()));
            if (c == std::string::npos) break;
            s = c + 1;
        }
    }
    if (base == "nvarchar" || base == "nchar" || base == "ntext" || base == "sysname") {
        v.type = SqlType::Uni;
        v.length = max || base == "ntext" ? -1 : args.empty() ? (base == "sysname" ? 128 : base == "nchar" ? 1 : 30) : args[0];
    } else if (base == "varchar" || base == "char" || base == "character" || base == "text") {
        v.type = base == "text" ? SqlType::Uni : SqlType::Ansi;
        v.length = max || base == "text" ? -1 : args.empty() ? (base == "char" ? 1 : 30) : args[0];
    } else if (base == "int" || base == "bigint" || base == "smallint" || base == "tinyint" || base == "bit" || base == "integer") {
        v.type = SqlType::Int;
    } else if (base == "float" || base == "real" || base == "double") {
        v.type = SqlType::Float;
    } else if (base == "money" || base == "smallmoney") {
        v.type = SqlType::Float;
        v.scale = 4;
    } else if (base == "decimal" || base == "numeric") {
        v.type = SqlType::Float;
        v.scale = args.size() >= 2 ? args[1] : 0;
    } else if (base == "datetime" || base == "datetime2" || base == "smalldatetime" || base == "date") {
        v.type = SqlType::DateTime;
    } else if (base == "uniqueidentifier") {
        v.type = SqlType::Ansi;
        v.length = 36;
    } else if (base == "varbinary" || base == "binary" || base == "image" || base == "blob") {
        v.type = SqlType::Blob;
    }
    return v;
}

ColType toColType(SqlType t) {
    switch (t) {
    case SqlType::Int: return ColType::Int;
    case SqlType::Float:
    case SqlType::Num: return ColType::Float;
    case SqlType::Ansi: return ColType::AnsiText;
    case SqlType::Uni: return ColType::Text;
    case SqlType::DateTime: return ColType::DateTime;
    case SqlType::Blob: return ColType::Blob;
    default: return ColType::Null;
    }
}

std::shared_ptr<const Program> translateProgram(std::string_view sql, const Schema* schema) {
    auto prog = std::make_shared<Program>();
    std::vector<Token> toks = lex(sql);
    expandCatalogue(toks);
    stripQualifiers(toks);
    Parser p(std::move(toks), schema, *prog);
    prog->stmts = p.parseList(false);
    prog->procedural = isProcedural(prog->stmts);
    return prog;
}

void inferViewColumns(std::string_view sql, Schema& schema) {
    try {
        std::vector<Token> t = lex(sql);
        std::size_t i = 0;
        while (i < t.size() && !isKw(t[i], "AS")) ++i;
        ++i;
        if (i >= t.size()) return;
        List l = build(t, i, 0);
        Ctx c;
        c.schema = &schema;
        for (std::size_t k = 0; k < l.size(); ++k) {
            if (!nIsKw(l[k], "SELECT")) continue;
            for (auto [b, e] : selectItems(l, k)) {
                Item it = analyseItem(l, b, e);
                if (it.star || it.name.empty()) continue;
                SqlType ty = exprType(l, it.b, it.e, c);
                if (ty != SqlType::Unknown && ty != SqlType::Null) schema.columns.emplace(lower(it.name), ty);
            }
            break;
        }
    } catch (const Error&) {
    }
}

std::string programText(const Program& p) {
    if (p.procedural) unsupported("procedural batch outside execute()");
    std::string out;
    for (const Stmt& s : p.stmts) {
        if (s.kind != Stmt::Kind::Sql) continue;
        if (!out.empty()) out += ";\n";
        out += s.sql.text;
    }
    return out;
}

}  // namespace tsql::detail
