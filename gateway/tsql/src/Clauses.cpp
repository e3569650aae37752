// Clauses that only T-SQL has: locking hints, TOP, assignments and `name =` aliases in a select list.
#include "Syntax.h"
#include "LimitClause.h"
#include "Typing.h"

namespace tsql::detail {

// ---------------------------------------------------------------------------------------------
// Passes that remove T-SQL-only syntax: table hints and TOP.

static bool isHintWord(const Node& n) {
    static const std::set<std::string> h = {
        "NOLOCK",   "UPDLOCK",         "HOLDLOCK",      "ROWLOCK",        "PAGLOCK",      "TABLOCK", "TABLOCKX",
        "READPAST", "READUNCOMMITTED", "READCOMMITTED", "REPEATABLEREAD", "SERIALIZABLE", "XLOCK",   "NOWAIT"};
    return n.k == Node::K::Tok && n.tok.kind == Tok::Ident && h.count(upper(n.tok.text));
}
static bool isHintGroup(const Node& g) {
    if (g.k != Node::K::Group || g.kids.empty()) return false;
    for (std::size_t i = 0; i < g.kids.size(); ++i)
        if (i % 2 == 0 ? !isHintWord(g.kids[i]) : !nIsOp(g.kids[i], ",")) return false;
    return g.kids.size() % 2 == 1;
}

// Hints that hold rows against other writers until the transaction ends.
static bool locksTable(const Node& g) {
    static const std::set<std::string> h = {"UPDLOCK",  "HOLDLOCK",     "XLOCK",         "TABLOCK",
                                            "TABLOCKX", "SERIALIZABLE", "REPEATABLEREAD"};
    for (const Node& k : g.kids)
        if (k.k == Node::K::Tok && h.count(upper(k.tok.text))) return true;
    return false;
}

// The table a hint follows: `t WITH (...)`, `t a WITH (...)` or `t AS a WITH (...)`.
static std::string hintedTable(const List& out) {
    std::size_t n = out.size();
    if (n >= 3 && nIsKw(out[n - 2], "AS") && nIsName(out[n - 3])) return lower(out[n - 3].tok.text);
    if (n >= 2 && nIsName(out[n - 2])) return lower(out[n - 2].tok.text);
    return lower(out[n - 1].tok.text);
}

void dropTableHints(List& l) { dropTableHints(l, nullptr); }

// Locking hints ask SQL Server for what SQLite's single writer gives anyway inside the request's
// transaction, so they are dropped. On a server with many writers the caller locks the tables named.
void dropTableHints(List& l, std::vector<std::string>* locked) {
    bool any = false;
    for (std::size_t i = 0; i < l.size(); ++i) {
        if (l[i].k == Node::K::Tok) continue;
        dropTableHints(l[i].kids, locked);
        any = any || isHintGroup(l[i]);
    }
    if (!any) return;
    List out;
    for (std::size_t i = 0; i < l.size(); ++i) {
        Node& n = l[i];
        if (n.k != Node::K::Tok) {
            if (isHintGroup(n) && !out.empty() && (nIsName(out.back()) || nIsKw(out.back(), "WITH"))) {
                if (nIsKw(out.back(), "WITH")) out.pop_back();
                if (locked && !out.empty() && nIsName(out.back()) && locksTable(n)) locked->push_back(hintedTable(out));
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
                  (cnt.k == Node::K::Tok &&
                   (cnt.tok.kind == Tok::Number || cnt.tok.kind == Tok::Var || cnt.tok.kind == Tok::Param));
        if (!ok) syntax("TOP without a count");
        if (j + 2 < l.size() && (nIsKw(l[j + 2], "PERCENT") || nIsKw(l[j + 2], "WITH")))
            unsupported("TOP PERCENT / WITH TIES");
        for (std::size_t k = 0; k < l.size(); ++k)
            if (nIsKw(l[k], "UNION") || nIsKw(l[k], "EXCEPT") || nIsKw(l[k], "INTERSECT"))
                unsupported("TOP in a UNION member");
        std::string limit = emitted(l, j + 1, j + 2);
        l.erase(l.begin() + static_cast<std::ptrdiff_t>(j), l.begin() + static_cast<std::ptrdiff_t>(j + 2));
        l.back().post += (l.back().post.empty() ? "" : " ") + limitClause(limit);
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
                syntax(
                    "A SELECT statement that assigns a value to a variable must not be combined with data-retrieval operations.");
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

}  // namespace tsql::detail
