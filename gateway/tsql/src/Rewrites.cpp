// Rewrites of functions SQLite lacks or spells differently, of `+` by operand types, of date
// literals compared with date-times, and of divisions of whole money values.
#include "Rewrites.h"

#include "SqlFunctions.h"

#include <cstdlib>

namespace tsql::detail {

namespace {
// The current local time in the stored date-time form. SQLite keeps 'now' fixed within one step.
constexpr const char* kNow = "strftime('%Y-%m-%d %H:%M:%f','now','localtime')";
constexpr const char* kNowUtc = "strftime('%Y-%m-%d %H:%M:%f','now')";
// SCOPE_IDENTITY() and @@IDENTITY: the interpreter binds the key of the last insert of this request
// into a table keyed by an identity. SQLite's last_insert_rowid() would also count inserts into
// tables without one (sh_relations) and inserts of earlier requests on the same connection.
constexpr const char* kLastId = "@__identity";
}  // namespace

static std::string castExpr(const std::string& x, const VarType& vt, SqlType from, const std::string& typeName) {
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

static std::string convertStyled(const std::string& x, const VarType& vt, const std::string& style) {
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

static void checkVar(const Node& n, const Ctx& c) {
    if (!c.vars || !c.vars->count(lower(n.tok.text)))
        throw Error(errclass::Sql, "Must declare the scalar variable \"@" + n.tok.text + "\".");
}

// Rewrites the call l[i] l[i+1] (name, argument group). Arguments are already rewritten.
static void rewriteCall(List& l, std::size_t i, const Ctx& c, SqlType castFrom, const std::vector<SqlType>& argTypes) {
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
static void fixDateLiteral(Node& n) {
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

static bool isSingleString(const List& l, const Elem& e) {
    return e.e == e.b + 1 && l[e.b].k == Node::K::Tok &&
           (l[e.b].tok.kind == Tok::String || l[e.b].tok.kind == Tok::NString || l[e.b].tok.kind == Tok::Param);
}

static void normalizeDateLiterals(List& l, const std::vector<Elem>& elems, const Ctx& c) {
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
static void realDivisions(List& l, const std::vector<Elem>& elems, const Ctx& c) {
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

}  // namespace tsql::detail
