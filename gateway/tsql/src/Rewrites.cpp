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
// PostgreSQL cannot type a bound value from `@v is null` or a select list; the batch's variables
// and the interpreter's values carry their declared types in the text.
constexpr const char* kLastIdPg = "cast(@__identity as bigint)";
constexpr const char* kRowCountPg = "cast(@__rowcount as bigint)";

const char* pgTypeName(const VarType& v) {
    switch (v.type) {
    case SqlType::Int:
        return "bigint";
    case SqlType::Float:
    case SqlType::Num:
        return v.scale < 0 ? "double precision" : "numeric";
    case SqlType::DateTime:
        return "timestamp(3)";
    case SqlType::Blob:
        return "bytea";
    default:
        return "text";
    }
}

// PostgreSQL: date-time columns are timestamp(3); the current local time is fixed per transaction.
constexpr const char* kNowPg = "localtimestamp(3)";
constexpr const char* kNowUtcPg = "cast(timezone('utc', now()) as timestamp(3))";

// A value as text where PostgreSQL's text functions need one (SQLite converts by itself).
std::string pgText(const std::string& x, SqlType t) { return isStr(t) ? x : "cast(" + x + " as text)"; }
}  // namespace

static std::string castExpr(const std::string& x, const VarType& vt, SqlType from, const std::string& typeName) {
    switch (vt.type) {
    case SqlType::Ansi:
    case SqlType::Uni:
        if (from == SqlType::DateTime) unsupported("cast of a date-time to text without a style");
        if (vt.length > 0) return "substr(cast(" + x + " as text),1," + std::to_string(vt.length) + ")";
        return "cast(" + x + " as text)";
    case SqlType::Int:
        return "tsql_int(" + x + ")";
    case SqlType::Float:
    case SqlType::Num:
        return "tsql_num(" + x + "," + std::to_string(vt.scale) + ")";
    case SqlType::DateTime:
        return "tsql_datetime(" + x + ")";
    case SqlType::Blob:
        return "cast(" + x + " as blob)";
    default:
        unsupported("conversion to " + typeName);
    }
}

// PostgreSQL's casts with SQL Server's meaning: a fraction is cut, not rounded, into an integer;
// money and decimal keep their scale.
static std::string castExprPg(const std::string& x, const VarType& vt, SqlType from, const std::string& typeName) {
    switch (vt.type) {
    case SqlType::Ansi:
    case SqlType::Uni:
        if (from == SqlType::DateTime) unsupported("cast of a date-time to text without a style");
        if (vt.length > 0) return "substr(cast(" + x + " as text),1," + std::to_string(vt.length) + ")";
        return "cast(" + x + " as text)";
    case SqlType::Int:
        if (from == SqlType::Float || from == SqlType::Num) return "cast(trunc(" + x + ") as bigint)";
        return "cast(" + x + " as bigint)";
    case SqlType::Float:
    case SqlType::Num:
        if (vt.scale < 0) return "cast(" + x + " as double precision)";
        return "round(cast(" + x + " as numeric)," + std::to_string(vt.scale) + ")";
    case SqlType::DateTime:
        return "cast(" + x + " as timestamp(3))";
    case SqlType::Blob:
        return "cast(" + x + " as bytea)";
    default:
        unsupported("conversion to " + typeName);
    }
}

static std::string convertStyledPg(const std::string& x, const VarType& vt, const std::string& style) {
    if (!isStr(vt.type)) unsupported("convert style " + style + " to a non-text type");
    const char* f = nullptr;
    switch (std::atoi(style.c_str())) {
    case 111:
        f = "YYYY/MM/DD";
        break;
    case 112:
        f = "YYYYMMDD";
        break;
    case 23:
        f = "YYYY-MM-DD";
        break;
    case 20:
    case 120:
        f = "YYYY-MM-DD HH24:MI:SS";
        break;
    case 21:
    case 121:
        f = "YYYY-MM-DD HH24:MI:SS.MS";
        break;
    case 108:
        f = "HH24:MI:SS";
        break;
    default:
        unsupported("convert style " + style);
    }
    std::string r = "to_char(cast(" + x + " as timestamp(3)),'" + f + "')";
    if (vt.length > 0) r = "substr(" + r + ",1," + std::to_string(vt.length) + ")";
    return r;
}

static std::string convertStyled(const std::string& x, const VarType& vt, const std::string& style) {
    if (!isStr(vt.type)) unsupported("convert style " + style + " to a non-text type");
    std::string r;
    int st = std::atoi(style.c_str());
    switch (st) {
    case 111:
        r = "replace(substr(" + x + ",1,10),'-','/')";
        break;
    case 112:
        r = "replace(substr(" + x + ",1,10),'-','')";
        break;
    case 23:
        r = "substr(" + x + ",1,10)";
        break;
    case 20:
    case 120:
        r = "substr(" + x + ",1,19)";
        break;
    case 21:
    case 121:
        r = "substr(" + x + ",1,23)";
        break;
    case 108:
        r = "substr(" + x + ",12,8)";
        break;
    default:
        unsupported("convert style " + style);
    }
    if (vt.length > 0) r = "substr(" + r + ",1," + std::to_string(vt.length) + ")";
    return r;
}

static void checkVar(const Node& n, const Ctx& c) {
    if (!c.vars || !c.vars->count(lower(n.tok.text)))
        throw Error(errclass::Sql, "Must declare the scalar variable \"@" + n.tok.text + "\".");
}

// The same calls for PostgreSQL. Its functions are strictly typed, so text functions get text.
template <class ArgText, class Replace, class Need>
static void rewriteCallPg(const std::string& name, std::size_t nargs, ArgText argText, Replace replaceWith,
                          Need needArgs, const Node& g, SqlType castFrom, const std::vector<SqlType>& argTypes) {
    auto type = [&](std::size_t k) { return k < argTypes.size() ? argTypes[k] : SqlType::Unknown; };
    auto text = [&](std::size_t k) { return pgText(argText(k), type(k)); };
    if (name == "isnull") {
        // The result has the first argument's type, as in SQL Server: isnull(code, 0) is text.
        needArgs(2);
        std::string b = argText(1);
        if (isStr(type(0)) && isNumeric(type(1)))
            b = "cast(" + b + " as text)";
        else if (isNumeric(type(0)) && isStr(type(1)))
            b = type(0) == SqlType::Int ? "cast(" + b + " as bigint)" : "cast(" + b + " as numeric)";
        replaceWith("coalesce(" + argText(0) + "," + b + ")");
    } else if (name == "iif") {
        needArgs(3);
        replaceWith("CASE WHEN " + argText(0) + " THEN " + argText(1) + " ELSE " + argText(2) + " END");
    } else if (name == "nchar") {
        needArgs(1);
        replaceWith("chr(" + argText(0) + ")");
    } else if (name == "newid") {
        needArgs(0);
        replaceWith("upper(cast(gen_random_uuid() as text))");
    } else if (name == "object_id") {
        needArgs(1);
        replaceWith("(select cast(c.oid as bigint) from pg_class c where lower(c.relname) = lower(" + argText(0) +
                    ") and c.relkind in ('r','p','v') and pg_table_is_visible(c.oid) limit 1)");
    } else if (name == "getdate" || name == "sysdatetime") {
        needArgs(0);
        replaceWith(kNowPg);
    } else if (name == "getutcdate") {
        needArgs(0);
        replaceWith(kNowUtcPg);
    } else if (name == "scope_identity") {
        needArgs(0);
        replaceWith(kLastIdPg);
    } else if (name == "ident_current") {
        // The last key the table's identity sequence gave, in any session; NULL before the first.
        needArgs(1);
        replaceWith(
            "(select pg_sequence_last_value(d.objid) from pg_depend d join pg_class t on t.oid = d.refobjid "
            "join pg_class s on s.oid = d.objid and s.relkind = 'S' where d.classid = cast('pg_class' as regclass) "
            "and d.refclassid = cast('pg_class' as regclass) and lower(t.relname) = lower(" +
            argText(0) + ") and pg_table_is_visible(t.oid) limit 1)");
    } else if (name == "len") {
        needArgs(1);
        replaceWith("length(rtrim(" + text(0) + "))");
    } else if (name == "left") {
        needArgs(2);
        replaceWith("substr(" + text(0) + ",1," + argText(1) + ")");
    } else if (name == "right") {
        needArgs(2);
        replaceWith("right(" + text(0) + "," + argText(1) + ")");
    } else if (name == "charindex") {
        needArgs(2);
        replaceWith("strpos(" + text(1) + "," + text(0) + ")");
    } else if (name == "substring" && nargs == 3 && type(0) != SqlType::Unknown && !isStr(type(0))) {
        replaceWith("substring(" + text(0) + "," + argText(1) + "," + argText(2) + ")");
    } else if (name == "round" && nargs >= 2 && type(0) == SqlType::Float) {
        replaceWith("round(cast(" + argText(0) + " as numeric)," + argText(1) + ")");
    } else if (name == "replicate") {
        needArgs(2);
        replaceWith("repeat(" + text(0) + "," + argText(1) + ")");
    } else if (name == "year" || name == "month" || name == "day") {
        needArgs(1);
        replaceWith("cast(extract(" + name + " from cast(" + argText(0) + " as timestamp(3))) as integer)");
    } else if (name == "cast") {
        std::size_t as = g.kids.size();
        for (std::size_t k = 0; k < g.kids.size(); ++k)
            if (nIsKw(g.kids[k], "AS")) as = k;
        if (as == g.kids.size()) syntax("CAST without AS");
        VarType vt = typeOfTypeNodes(g.kids, as + 1, g.kids.size());
        replaceWith(castExprPg(emitted(g.kids, 0, as), vt, castFrom, emitted(g.kids, as + 1)));
    } else if (name == "convert") {
        if (nargs < 2 || nargs > 3) syntax("CONVERT takes 2 or 3 arguments");
        auto parts = splitCommas(g.kids, 0, g.kids.size());
        VarType vt = typeOfTypeNodes(g.kids, parts[0].first, parts[0].second);
        if (nargs == 3)
            replaceWith(convertStyledPg(argText(1), vt, argText(2)));
        else
            replaceWith(castExprPg(argText(1), vt, type(1), argText(0)));
    }
}

// Rewrites the call l[i] l[i+1] (name, argument group). Arguments are already rewritten.
static void rewriteCall(List& l, std::size_t i, const Ctx& c, SqlType castFrom, const std::vector<SqlType>& argTypes) {
    Node& fn = l[i];
    Node& g = l[i + 1];
    std::string name = lower(fn.tok.text);
    auto parts = splitCommas(g.kids, 0, g.kids.size());
    auto argText = [&](std::size_t k) {
        return k < parts.size() ? emitted(g.kids, parts[k].first, parts[k].second) : std::string();
    };
    auto needArgs = [&](std::size_t k) {
        if (parts.size() != k) syntax("function " + fn.tok.text + " takes " + std::to_string(k) + " argument(s)");
    };
    auto replaceWith = [&](const std::string& text) {
        fn.tok.kind = Tok::Op;
        fn.tok.text = text;
        g.hidden = true;
    };
    static const std::set<std::string> refused = {
        "log",         "format",  "str",           "dateadd",   "datediff",   "datepart",
        "datename",    "eomonth", "datefromparts", "soundex",   "difference", "try_cast",
        "try_convert", "parse",   "datalength",    "openquery", "openrowset", "choose"};
    if (refused.count(name)) unsupported("function " + name);
    if (c.pg()) {
        rewriteCallPg(name, parts.size(), argText, replaceWith, needArgs, g, castFrom, argTypes);
        return;
    }
    if (name == "isnull") {
        needArgs(2);
        fn.tok.text = "ifnull";
    } else if (name == "nchar") {
        needArgs(1);
        fn.tok.text = "char";
    } else if (name == "object_id") {
        needArgs(1);
        replaceWith("(select rowid from sqlite_master where name = " + argText(0) + " collate nocase)");
    } else if (name == "getdate" || name == "sysdatetime") {
        needArgs(0);
        replaceWith(kNow);
    } else if (name == "getutcdate") {
        needArgs(0);
        replaceWith(kNowUtc);
    } else if (name == "scope_identity") {
        needArgs(0);
        replaceWith(kLastId);
    } else if (name == "ident_current") {
        needArgs(1);
        replaceWith("(select seq from sqlite_sequence where name = " + argText(0) + " collate nocase)");
    } else if (name == "len") {
        needArgs(1);
        replaceWith("length(rtrim(" + argText(0) + "))");
    } else if (name == "left") {
        needArgs(2);
        replaceWith("substr(" + argText(0) + ",1," + argText(1) + ")");
    } else if (name == "right") {
        needArgs(2);
        replaceWith("substr(" + argText(0) + ",max(length(" + argText(0) + ")-(" + argText(1) + ")+1,1))");
    } else if (name == "charindex") {
        needArgs(2);
        replaceWith("instr(" + argText(1) + "," + argText(0) + ")");
    } else if (name == "year" || name == "month" || name == "day") {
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
        if (parts.size() == 3)
            replaceWith(convertStyled(x, vt, argText(2)));
        else
            replaceWith(castExpr(x, vt, argTypes.size() > 1 ? argTypes[1] : SqlType::Unknown, argText(0)));
    }
}

// A text compared with or assigned to a date-time is a date-time in SQL Server: '2024-03-20' equals
// the stored '2024-03-20 00:00:00.000'. As texts they would differ, so the literal is written in
// the stored form.
static void fixDateLiteral(Node& n, const Ctx& c) {
    if (n.k == Node::K::Tok && n.tok.kind == Tok::Param) {
        // A parameter's text is only known when it is bound; it is converted then.
        n.pre.insert(0, c.pg() ? "cast(" : "tsql_datetime(");
        n.post += c.pg() ? "as timestamp(3))" : ")";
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
            if (isSingleString(l, b) && termType(l, a.b, a.e, c) == SqlType::DateTime)
                fixDateLiteral(l[b.b], c);
            else if (isSingleString(l, a) && termType(l, b.b, b.e, c) == SqlType::DateTime)
                fixDateLiteral(l[a.b], c);
        } else if (nIsKw(l[op.b], "BETWEEN") && k + 3 < elems.size() && elems[k + 2].k == Elem::Other &&
                   nIsKw(l[elems[k + 2].b], "AND") && elems[k + 3].k == Elem::Term &&
                   termType(l, a.b, a.e, c) == SqlType::DateTime) {
            if (isSingleString(l, b)) fixDateLiteral(l[b.b], c);
            if (isSingleString(l, elems[k + 3])) fixDateLiteral(l[elems[k + 3].b], c);
        }
    }
}

// INSERT INTO t (c1, c2) VALUES ('2024-03-20', ...): the same for values of date-time columns.
void normalizeInsertDates(List& l, const Ctx& c) {
    if (l.size() < 5 || !nIsKw(l[0], "INSERT") || !c.schema) return;
    std::size_t cols = 3;
    if (cols >= l.size() || l[cols].k != Node::K::Group || cols + 1 >= l.size() || !nIsKw(l[cols + 1], "VALUES"))
        return;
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
            fixDateLiteral(l[g].kids[vals[v].first], c);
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
                l[j - 1].post += c.pg() ? " as double precision)" : " as real)";
            }
            i = j + 1;
        }
    }
}

// PostgreSQL compares only values of one type family: `flags <> 4` on a text column is an error
// there, and SQL Server converts the text side to the number's type. The operand to convert is
// wrapped after the other rewrites of this level (so that it wraps their result).
struct PgCast {
    std::size_t b, e;  // node range of the operand
    std::string type;  // PostgreSQL type name
};

static bool isCompareOp(const Node& n) {
    static const char* cmp[] = {"=", "<", ">", "<=", ">=", "<>", "!=", "!<", "!>"};
    for (const char* o : cmp)
        if (nIsOp(n, o)) return true;
    return false;
}

// A plain text literal (its type follows the other side in PostgreSQL) or a parameter.
static bool adaptsItself(const List& l, std::size_t b, std::size_t e) {
    return e == b + 1 && l[b].k == Node::K::Tok &&
           (l[b].tok.kind == Tok::String || l[b].tok.kind == Tok::NString || l[b].tok.kind == Tok::Param);
}

static const char* pgNumberType(SqlType t) { return t == SqlType::Int ? "bigint" : "numeric"; }

// The cast that gives `from` (an operand of type a) the meaning SQL Server gives it against b.
static const char* pgCompareCast(SqlType a, SqlType b) {
    if (isStr(a) && isNumeric(b)) return pgNumberType(b);
    if (isStr(a) && b == SqlType::DateTime) return "timestamp(3)";
    return nullptr;
}

// Catalogue names (SYSOBJECTS.name, INFORMATION_SCHEMA's TABLE_NAME and COLUMN_NAME) are lower case
// on PostgreSQL; a name compared with them is compared in lower case, as SQL Server ignores case.
static bool isCatalogueName(const List& l, std::size_t b, std::size_t e) {
    if (e == 0 || e <= b || !nIsName(l[e - 1])) return false;
    if (e - b != 1 && !(e - b == 3 && nIsOp(l[b + 1], "."))) return false;
    const std::string& n = l[e - 1].tok.text;
    return iequals(n, "name") || iequals(n, "TABLE_NAME") || iequals(n, "COLUMN_NAME");
}
static void lowerLiteral(List& l, std::size_t b, std::size_t e) {
    if (e == b + 1 && l[b].k == Node::K::Tok && (l[b].tok.kind == Tok::String || l[b].tok.kind == Tok::NString))
        l[b].tok.text = lower(l[b].tok.text);
}

static void pgComparisons(List& l, const std::vector<Elem>& elems, const Ctx& c, std::vector<PgCast>& casts) {
    // The operand around elems[k]: the run of terms and +/- up to the next other element.
    auto leftOf = [&](std::size_t k, std::size_t& b, std::size_t& e) {
        std::size_t j = k;
        if (j > 0 && elems[j - 1].k == Elem::Other && nIsKw(l[elems[j - 1].b], "NOT")) --j;
        std::size_t s = j;
        while (s > 0 && elems[s - 1].k != Elem::Other) --s;
        if (s == j) return false;
        b = elems[s].b;
        e = elems[j - 1].e;
        return true;
    };
    auto rightOf = [&](std::size_t k, std::size_t& b, std::size_t& e) {
        std::size_t s = k + 1, j = s;
        while (j < elems.size() && elems[j].k != Elem::Other) ++j;
        if (s == j) return false;
        b = elems[s].b;
        e = elems[j - 1].e;
        return true;
    };
    auto castTo = [&](std::size_t b, std::size_t e, SqlType self, SqlType other) {
        if (adaptsItself(l, b, e)) return;
        if (const char* t = pgCompareCast(self, other)) casts.push_back({b, e, t});
    };
    for (std::size_t k = 1; k < elems.size(); ++k) {
        if (elems[k].k != Elem::Other) continue;
        const Node& op = l[elems[k].b];
        std::size_t ab, ae, bb, be;
        if (!leftOf(k, ab, ae) || !rightOf(k, bb, be)) continue;
        if (nIsOp(op, "=")) {
            // `SET col = value` and `SELECT name = expr` assign; PostgreSQL converts the value itself.
            std::size_t s = k - 1;
            while (s > 0 && elems[s - 1].k != Elem::Other) --s;
            if (s > 0) {
                const Node& before = l[elems[s - 1].b];
                if (nIsKw(before, "SET") || nIsKw(before, "SELECT") || nIsKw(before, "DISTINCT") ||
                    nIsKw(before, "ALL") || nIsOp(before, ","))
                    continue;
            }
        }
        if (isCompareOp(op)) {
            if (c.catalogue) {
                if (isCatalogueName(l, ab, ae)) lowerLiteral(l, bb, be);
                if (isCatalogueName(l, bb, be)) lowerLiteral(l, ab, ae);
            }
            SqlType a = exprType(l, ab, ae, c), b = exprType(l, bb, be, c);
            castTo(ab, ae, a, b);
            castTo(bb, be, b, a);
        } else if (nIsKw(op, "BETWEEN")) {
            std::size_t and_ = k + 1;
            while (and_ < elems.size() && elems[and_].k != Elem::Other) ++and_;
            std::size_t hb, he;
            if (and_ >= elems.size() || !nIsKw(l[elems[and_].b], "AND") || !rightOf(and_, hb, he)) continue;
            SqlType a = exprType(l, ab, ae, c), lo = exprType(l, bb, be, c), hi = exprType(l, hb, he, c);
            SqlType bound = isNumeric(lo) && isNumeric(hi)
                                ? (lo == SqlType::Int && hi == SqlType::Int ? SqlType::Int : SqlType::Num)
                            : isNumeric(lo) && adaptsItself(l, hb, he) ? lo
                            : isNumeric(hi) && adaptsItself(l, bb, be) ? hi
                            : lo == hi                                 ? lo
                                                                       : SqlType::Unknown;
            castTo(ab, ae, a, bound);
            castTo(bb, be, lo, a);
            castTo(hb, he, hi, a);
        } else if (nIsKw(op, "IN") && be == bb + 1 && l[bb].k == Node::K::Group) {
            SqlType a = exprType(l, ab, ae, c);
            const List& kids = l[bb].kids;
            if (!kids.empty() && nIsKw(kids[0], "SELECT")) {
                SqlType sub = atomType(l, bb, be, c);
                castTo(ab, ae, a, sub);
                // `key in (select textcol ...)`: the subquery's column, when it is a plain column.
                auto items = selectItems(kids, 0);
                const char* t = items.size() == 1 ? pgCompareCast(sub, a) : nullptr;
                if (t) {
                    Item it = analyseItem(kids, items[0].first, items[0].second);
                    if (it.colRef) {
                        l[bb].kids[it.b].pre.insert(0, "cast(");
                        l[bb].kids[it.e - 1].post += std::string("as ") + t + ")";
                    }
                }
                continue;
            }
            if (c.catalogue && isCatalogueName(l, ab, ae))
                for (auto [x, y] : splitCommas(kids, 0, kids.size())) lowerLiteral(l[bb].kids, x, y);
            bool allNumbers = !kids.empty();
            SqlType widest = SqlType::Int;
            for (auto [x, y] : splitCommas(kids, 0, kids.size())) {
                SqlType t = exprType(kids, x, y, c);
                if (!isNumeric(t))
                    allNumbers = false;
                else if (t != SqlType::Int)
                    widest = SqlType::Num;
            }
            if (allNumbers) castTo(ab, ae, a, widest);
        } else if (nIsKw(op, "LIKE")) {
            // SQL Server's default collation and SQLite's LIKE ignore the case of ASCII letters; the
            // backslash is no escape in either.
            if (c.catalogue && isCatalogueName(l, ab, ae)) lowerLiteral(l, bb, be);
            l[elems[k].b].tok.text = "ILIKE";
            SqlType a = exprType(l, ab, ae, c);
            if (a != SqlType::Unknown && !isStr(a)) casts.push_back({ab, ae, "text"});
            std::size_t after = 0;
            for (std::size_t j = k + 1; j < elems.size(); ++j)
                if (elems[j].k == Elem::Other) {
                    after = j;
                    break;
                }
            if (!(after && nIsKw(l[elems[after].b], "ESCAPE"))) l[be - 1].post += "ESCAPE ''";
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
    std::vector<PgCast> pgCasts;
    {
        auto elems = scanElems(l, 0, l.size());
        normalizeDateLiterals(l, elems, c);
        realDivisions(l, elems, c);
        if (c.pg()) pgComparisons(l, elems, c, pgCasts);
        for (std::size_t p = 0; p < elems.size(); ++p) {
            if (elems[p].k != Elem::Term) continue;
            std::size_t q = p;
            bool plus = false;
            while (q + 2 < elems.size() && (elems[q + 1].k == Elem::Plus || elems[q + 1].k == Elem::Minus) &&
                   elems[q + 2].k == Elem::Term) {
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
                    PlusKind kind = elems[k].k == Elem::Plus ? plusKind(acc, t) : PlusKind::Numeric;
                    // PostgreSQL gives a parameter or an unknown operand the other side's type.
                    if (kind == PlusKind::Dynamic && c.pg() && (acc == SqlType::Unknown || t == SqlType::Unknown)) {
                        SqlType known = acc == SqlType::Unknown ? t : acc;
                        if (isStr(known))
                            kind = PlusKind::Concat;
                        else if (isNumeric(known))
                            kind = PlusKind::Numeric;
                    }
                    ch.kinds.push_back(kind);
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
        } else if (name == "convert" || c.pg()) {
            for (auto [b, e] : splitCommas(kids, 0, kids.size()))
                callTypes[i].second.push_back(exprType(kids, b, e, c));
        }
    }
    // 2. Inner levels.
    for (Node& n : l)
        if (n.k != Node::K::Tok) rewriteExpressions(n.kids, c);
    // 3. Calls, variables and T-SQL-only names at this level.
    for (std::size_t i = 0; i < l.size(); ++i) {
        Node& n = l[i];
        if (n.k != Node::K::Tok) continue;
        if (n.tok.kind == Tok::Var) {
            checkVar(n, c);
            if (c.pg()) {
                n.pre.insert(0, "cast(");
                n.post += std::string("as ") + pgTypeName(c.vars->at(lower(n.tok.text))) + ")";
            }
        } else if (n.tok.kind == Tok::SysVar) {
            if (iequals(n.tok.text, "IDENTITY")) {
                n.tok.kind = Tok::Op;
                n.tok.text = c.pg() ? kLastIdPg : kLastId;
            } else if (iequals(n.tok.text, "ROWCOUNT")) {
                n.tok.kind = Tok::Op;
                n.tok.text = c.pg() ? kRowCountPg : "@__rowcount";
            } else
                unsupported("@@" + n.tok.text);
        } else if (n.tok.kind == Tok::Ident) {
            if (i + 1 < l.size() && l[i + 1].k == Node::K::Group && !isKeyword(n.tok))
                rewriteCall(l, i, c, callTypes[i].first, callTypes[i].second);
            else if (i + 1 < l.size() && l[i + 1].k == Node::K::Group &&
                     (isKw(n.tok, "LEFT") || isKw(n.tok, "RIGHT")) && !(i > 0 && nIsKw(l[i - 1], "JOIN")))
                rewriteCall(l, i, c, callTypes[i].first, callTypes[i].second);
            else if (isKw(n.tok, "CURRENT_TIMESTAMP")) {
                n.tok.kind = Tok::Op;
                n.tok.text = c.pg() ? kNowPg : kNow;
            }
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
    // 5. PostgreSQL's casts of mixed comparisons, around everything above.
    for (const PgCast& pc : pgCasts) {
        l[pc.b].pre.insert(0, "cast(");
        l[pc.e - 1].post += "as " + pc.type + ")";
    }
}

}  // namespace tsql::detail
