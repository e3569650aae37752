// Expression typing. SQL Server decides `+` by operand types; SQLite's `+` is always numeric and
// turns 'a'+'b' into 0 without a word, so every `+` is classified before it is emitted. The same
// types name the result columns the statement computes.
#include "Typing.h"

namespace tsql::detail {

// Null yields the other side, and Unknown absorbs everything else. Two different string types give
// Uni. Two different numeric types give Float if either is Float, otherwise Num; Int with Int
// returns earlier as Int. DateTime wins over any other type, and a number mixed with a string
// keeps the number's type, so Int with Ansi gives Int.
static SqlType mergeType(SqlType a, SqlType b) {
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

// Returns the index just past one operand, or i when none starts there. Group and CASE nodes count
// as one node. Keywords end the operand, except NULL and except LEFT or RIGHT followed by a group,
// which are calls.
static std::size_t parseAtom(const List& l, std::size_t i, std::size_t e) {
    if (i >= e) return i;
    const Node& n = l[i];
    if (n.k != Node::K::Tok) return i + 1;
    switch (n.tok.kind) {
    case Tok::String:
    case Tok::NString:
    case Tok::Number:
    case Tok::Var:
    case Tok::SysVar:
    case Tok::Param:
        return i + 1;
    case Tok::Op:
        return i;
    case Tok::Ident:
    case Tok::QIdent: {
        bool fn = i + 1 < e && l[i + 1].k == Node::K::Group;
        if (n.tok.kind == Tok::Ident && isKeyword(n.tok) && !isKw(n.tok, "NULL") &&
            !(fn && (isKw(n.tok, "LEFT") || isKw(n.tok, "RIGHT"))))
            return i;
        std::size_t j = i + 1;
        // Dotted names such as s.t.c or t.* are consumed two nodes at a time.
        while (j + 1 < e && nIsOp(l[j], ".") && l[j + 1].k == Node::K::Tok &&
               (isName(l[j + 1].tok) || isOp(l[j + 1].tok, "*")))
            j += 2;
        // Only an undotted, unquoted identifier takes a following group as its call arguments; a
        // dotted or quoted name stops before the group.
        if (j == i + 1 && fn && n.tok.kind == Tok::Ident) ++j;
        return j;
    }
    }
    return i;
}

// If no atom follows the unary operators, it returns i, so a lone sign is not mistaken for a term.
std::size_t parseUnaryAtom(const List& l, std::size_t i, std::size_t e) {
    std::size_t k = i;
    while (k < e && isUnaryOp(l[k])) ++k;
    std::size_t a = parseAtom(l, k, e);
    return a == k ? i : a;
}

// Chains unary atoms joined by *, / or %. An operator with no operand after it stays unconsumed,
// so "a * b + c" ends at '+'.
static std::size_t parseTerm(const List& l, std::size_t i, std::size_t e) {
    std::size_t j = parseUnaryAtom(l, i, e);
    if (j == i) return i;
    while (j < e && (nIsOp(l[j], "*") || nIsOp(l[j], "/") || nIsOp(l[j], "%"))) {
        std::size_t k = parseUnaryAtom(l, j + 1, e);
        if (k == j + 1) break;
        j = k;
    }
    return j;
}

// Alternates between operands and operators. Where an operand is expected, a whole term is taken;
// where an operator is expected, only + or - is taken. Anything else becomes a one-node Other
// element. For example "a = -b" gives Term, Other, Term, because the unary minus stays inside its
// term.
std::vector<Elem> scanElems(const List& l, std::size_t b, std::size_t e) {
    std::vector<Elem> out;
    std::size_t i = b;
    while (i < e) {
        // An operand is expected at the start and after any element that is not a Term.
        bool operand = out.empty() || out.back().k != Elem::Term;
        if (operand) {
            std::size_t t = parseTerm(l, i, e);
            if (t > i) {
                out.push_back({i, t, Elem::Term});
                i = t;
                continue;
            }
        } else if (nIsOp(l[i], "+")) {
            out.push_back({i, i + 1, Elem::Plus});
            ++i;
            continue;
        } else if (nIsOp(l[i], "-")) {
            out.push_back({i, i + 1, Elem::Minus});
            ++i;
            continue;
        }
        out.push_back({i, i + 1, Elem::Other});
        ++i;
    }
    return out;
}

SqlType exprType(const List& l, std::size_t b, std::size_t e, const Ctx& c);

// The type a select-list item has, with its alias split off. Used for result typing and for scalar
// subqueries.
Item analyseItem(const List& l, std::size_t b, std::size_t e) {
    Item it{b, e, "", false, false};
    if (e == b) return it;
    // A trailing * marks `*` or `t.*`; such items have no name and no type.
    if (nIsOp(l[e - 1], "*")) {
        it.star = true;
        return it;
    }
    // This is the T-SQL "name = expr" alias form: the name is taken, and the expression starts
    // after '='.
    if (e - b >= 3 && nIsName(l[b]) && nIsOp(l[b + 1], "=")) {
        it.name = l[b].tok.text;
        it.b = b + 2;
    } else if (e - b >= 2 && (nIsName(l[e - 1]) || (l[e - 1].k == Node::K::Tok && l[e - 1].tok.kind == Tok::String))) {
        if (nIsKw(l[e - 2], "AS")) {
            it.name = l[e - 1].tok.text;
            it.e = e - 2;
        } else if (!nIsOp(l[e - 2], ".")) {
            it.name = l[e - 1].tok.text;
            it.e = e - 1;
        }
    }
    bool plain = it.e > it.b;
    // A plain column alternates name and '.', and the odd-length check makes it end with a name.
    // For example "s.t.c" has 5 nodes, is a column reference, and is named "c" when it has no
    // alias.
    for (std::size_t i = it.b; i < it.e && plain; ++i) plain = (i - it.b) % 2 == 0 ? nIsName(l[i]) : nIsOp(l[i], ".");
    if (plain && (it.e - it.b) % 2 == 1) {
        it.colRef = true;
        if (it.name.empty()) it.name = l[it.e - 1].tok.text;
    }
    return it;
}

static bool endsSelectList(const Node& n) {
    static const char* ends[] = {"FROM", "INTO", "WHERE", "GROUP", "HAVING", "ORDER", "UNION", "EXCEPT", "INTERSECT"};
    for (const char* k : ends)
        if (nIsKw(n, k)) return true;
    return false;
}

// Item ranges of the select list that starts after the SELECT at `sel`.
std::vector<Range> selectItems(const List& l, std::size_t sel, std::size_t* listEnd) {
    // DISTINCT or ALL is skipped. The list ends at the first closing keyword or at the end of l,
    // and that index is reported through listEnd when the pointer is given.
    std::size_t i = sel + 1;
    if (i < l.size() && (nIsKw(l[i], "DISTINCT") || nIsKw(l[i], "ALL"))) ++i;
    std::size_t e = i;
    while (e < l.size() && !endsSelectList(l[e])) ++e;
    if (listEnd) *listEnd = e;
    return splitCommas(l, i, e);
}

SqlType columnType(const Node& n, const Ctx& c) {
    if (!c.schema) return SqlType::Unknown;
    // The relations the statement names are tried first. Their type is used only when at least one
    // of them declares the name and all that declare it agree. A clash, or absence from all of
    // them, falls back to the name-wide type in schema.columns.
    if (!c.relations.empty()) {
        SqlType found = SqlType::Unknown;
        bool clash = false;
        const std::string name = lower(n.tok.text);
        for (const auto* r : c.relations) {
            auto it = r->find(name);
            if (it == r->end()) continue;
            if (found != SqlType::Unknown && found != it->second) clash = true;
            found = it->second;
        }
        if (found != SqlType::Unknown && !clash) return found;
    }
    auto it = c.schema->columns.find(lower(n.tok.text));
    return it == c.schema->columns.end() ? SqlType::Unknown : it->second;
}

// The subquery's type is that of the first item of its first SELECT; a star or an empty list gives
// Unknown.
static SqlType subqueryType(const List& kids, const Ctx& c) {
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

// Merges the types of every THEN and ELSE branch. Each branch runs to the next WHEN, THEN or ELSE,
// or to the end of the node. Because t starts as Null, a CASE whose branches are all NULL types as
// Null.
static SqlType caseType(const List& kids, const Ctx& c) {
    SqlType t = SqlType::Null;
    for (std::size_t i = 0; i < kids.size(); ++i) {
        if (!nIsKw(kids[i], "THEN") && !nIsKw(kids[i], "ELSE")) continue;
        std::size_t j = i + 1;
        while (j < kids.size() && !nIsKw(kids[j], "WHEN") && !nIsKw(kids[j], "THEN") && !nIsKw(kids[j], "ELSE")) ++j;
        t = mergeType(t, exprType(kids, i + 1, j, c));
    }
    return t;
}

// Rebuilds "name(args)" from an identifier and an optional following group, then parses it with
// typeFromDeclName. Anything else gives the default VarType, whose type is Unknown.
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

static SqlType funcType(const std::string& name, const List& args, const Ctx& c) {
    auto parts = splitCommas(args, 0, args.size());
    auto arg = [&](std::size_t k) {
        return k < parts.size() ? exprType(args, parts[k].first, parts[k].second, c) : SqlType::Unknown;
    };
    if (name == "cast") {
        // CAST takes the type after AS. Without AS, findKw returns the size, the range is empty
        // and the type is Unknown.
        std::size_t as = findKw(args, 0, args.size(), "AS");
        return typeOfTypeNodes(args, as + 1, args.size()).type;
    }
    // CONVERT takes its type from the first argument.
    if (name == "convert")
        return parts.empty() ? SqlType::Unknown : typeOfTypeNodes(args, parts[0].first, parts[0].second).type;
    if (name == "isnull" || name == "ifnull" || name == "nullif") {
        SqlType t = arg(0);
        // The first argument decides the type unless it types as Null, as a literal NULL does;
        // then the second argument decides.
        return t == SqlType::Null ? arg(1) : t;
    }
    if (name == "coalesce") {
        SqlType t = SqlType::Null;
        for (std::size_t k = 0; k < parts.size(); ++k) t = mergeType(t, arg(k));
        return t;
    }
    // IIF merges its two result arguments; the condition is not typed.
    if (name == "iif") return mergeType(arg(1), arg(2));
    static const std::set<std::string> strFns = {"upper",   "lower",     "ltrim",  "rtrim", "trim",
                                                 "replace", "substring", "substr", "left",  "right",
                                                 "reverse", "replicate", "stuff"};
    if (strFns.count(name)) {
        SqlType t = arg(0);
        // String functions stay Ansi only when the first argument is Ansi; anything else,
        // including Unknown, gives Uni. REPLACE also gives Uni when its replacement argument is
        // Uni.
        if (name == "replace" && (t == SqlType::Uni || arg(2) == SqlType::Uni)) return SqlType::Uni;
        return t == SqlType::Ansi ? SqlType::Ansi : SqlType::Uni;
    }
    static const std::set<std::string> intFns = {"len",   "count", "count_big",     "charindex",      "year",
                                                 "month", "day",   "ident_current", "scope_identity", "sign",
                                                 "instr", "length"};
    if (intFns.count(name)) return SqlType::Int;
    // Aggregates and rounding functions take the type of their first argument.
    if (name == "sum" || name == "min" || name == "max" || name == "abs" || name == "round" || name == "floor" ||
        name == "ceiling" || name == "avg")
        return arg(0);
    if (name == "getdate" || name == "sysdatetime" || name == "getutcdate") return SqlType::DateTime;
    if (name == "newid") return SqlType::Ansi;
    // Registered functions are consulted only after every built-in name above, so a registered
    // name equal to a built-in does not change its type.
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
    case Tok::String:
        return SqlType::Ansi;
    case Tok::NString:
        return SqlType::Uni;
    case Tok::Number: {
        const std::string& s = n.tok.text;
        // A number with 'x' as its second character, such as 0x1F, is Blob. A point or an exponent
        // makes it Float, so "1e3" is Float and "42" is Int.
        if (s.size() > 1 && (s[1] == 'x' || s[1] == 'X')) return SqlType::Blob;
        return s.find_first_of(".eE") == std::string::npos ? SqlType::Int : SqlType::Float;
    }
    case Tok::Var: {
        if (!c.vars) return SqlType::Unknown;
        auto it = c.vars->find(lower(n.tok.text));
        return it == c.vars->end() ? SqlType::Unknown : it->second.type;
    }
    case Tok::SysVar:
        return SqlType::Int;
    case Tok::Param:
        return SqlType::Unknown;
    case Tok::Ident:
        if (isKw(n.tok, "NULL")) return SqlType::Null;
        if (isKw(n.tok, "CURRENT_TIMESTAMP")) return SqlType::DateTime;
        // Only an identifier followed by exactly one group, with nothing else in the range, is
        // typed as a call.
        if (e - b == 2 && l[b + 1].k == Node::K::Group) return funcType(lower(n.tok.text), l[b + 1].kids, c);
        [[fallthrough]];
    case Tok::QIdent:
        // A dotted name takes the type of its last part, and a star gives Unknown.
        if (nIsOp(l[e - 1], "*")) return SqlType::Unknown;
        return columnType(l[e - 1], c);
    case Tok::Op:
        return SqlType::Unknown;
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
        // The single node after each atom is the *, / or % that parseTerm allowed between atoms.
        i = j + 1;  // skip the * / % between atoms
    }
    if (atoms.size() == 1) {
        std::size_t k = b;
        while (k < e && isUnaryOp(l[k])) ++k;
        SqlType t = atomType(l, k, e, c);
        // A single atom without signs keeps its type. A signed non-number becomes Num, so -'5'
        // types as Num.
        if (k == b) return t;
        if (isNumeric(t) || t == SqlType::Null) return t;
        return SqlType::Num;
    }
    SqlType t = SqlType::Null;
    for (auto [x, y] : atoms) {
        std::size_t k = x;
        while (k < y && isUnaryOp(l[k])) ++k;
        SqlType a = atomType(l, k, y, c);
        // With several atoms, each non-numeric, non-Null atom counts as Num before merging, so
        // "qty * 1.5" merges Int and Float into Float.
        t = mergeType(t, isNumeric(a) || a == SqlType::Null ? a : SqlType::Num);
    }
    return t == SqlType::Unknown ? SqlType::Num : t;
}

// A comparison operator or a logical keyword anywhere makes the whole expression a truth value,
// which exprType types as Int.
static bool isPredicateElem(const List& l, const Elem& el) {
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

PlusKind plusKind(SqlType a, SqlType b) {
    bool an = a == SqlType::Null, bn = b == SqlType::Null;
    // Numeric is tested first, so NULL + NULL counts as Numeric. A number with a string, or any
    // type with Unknown, falls through to Dynamic.
    if ((isNumeric(a) || an) && (isNumeric(b) || bn)) return PlusKind::Numeric;
    if ((isStr(a) || an) && (isStr(b) || bn)) return PlusKind::Concat;
    if (a == SqlType::DateTime || b == SqlType::DateTime) unsupported("date-time arithmetic with +");
    return PlusKind::Dynamic;
}

SqlType foldType(SqlType acc, Elem::K op, SqlType t) {
    if (op == Elem::Minus) {
        // Subtraction gives DateTime when either side is DateTime. Otherwise non-numeric sides
        // count as Num, so Ansi - Int merges Num and Int into Num.
        if (acc == SqlType::DateTime || t == SqlType::DateTime) return SqlType::DateTime;
        SqlType m = mergeType(isNumeric(acc) ? acc : SqlType::Num, isNumeric(t) ? t : SqlType::Num);
        return m;
    }
    if (acc == SqlType::Null) return t;
    if (t == SqlType::Null) return acc;
    // DateTime returns here, before plusKind, so plusKind's Unsupported error is never raised
    // through foldType.
    if (acc == SqlType::DateTime || t == SqlType::DateTime) return SqlType::DateTime;
    switch (plusKind(acc, t)) {
    case PlusKind::Numeric:
        return mergeType(acc, t);
    case PlusKind::Concat:
        // Concatenation is Uni when either side is Uni; two Ansi sides stay Ansi.
        return (acc == SqlType::Uni || t == SqlType::Uni) ? SqlType::Uni : SqlType::Ansi;
    case PlusKind::Dynamic:
        return SqlType::Unknown;
    }
    return SqlType::Unknown;
}

SqlType exprType(const List& l, std::size_t b, std::size_t e, const Ctx& c) {
    auto elems = scanElems(l, b, e);
    if (elems.empty()) return SqlType::Unknown;
    for (const Elem& el : elems)
        if (isPredicateElem(l, el)) return SqlType::Int;
    // A valid expression alternates Term, operator, Term, so it must start with a Term and have an
    // odd count. "a +" or a leading Other gives Unknown.
    if (elems[0].k != Elem::Term || elems.size() % 2 == 0) return SqlType::Unknown;
    SqlType acc = termType(l, elems[0].b, elems[0].e, c);
    for (std::size_t k = 1; k + 1 < elems.size(); k += 2) {
        if ((elems[k].k != Elem::Plus && elems[k].k != Elem::Minus) || elems[k + 1].k != Elem::Term)
            return SqlType::Unknown;
        // Types fold from left to right, so "price + 1" with price Float folds Float and Int into
        // Float.
        acc = foldType(acc, elems[k].k, termType(l, elems[k + 1].b, elems[k + 1].e, c));
    }
    return acc;
}

}  // namespace tsql::detail
