// The translator's shared ground: its errors, the keyword sets, the passes over the tokens before
// parsing (catalogue tables, qualifiers, refused words) and the token tree every rewrite walks.
#include "Syntax.h"

#include <cctype>

namespace tsql::detail {

// Every refusal of a construct the translator cannot map goes through here; the message gets an
// "unsupported: " prefix and the error class marks it apart from plain SQL errors.
void unsupported(const std::string& what) { throw Error(errclass::Unsupported, "unsupported: " + what); }
// Syntax errors keep the given text as the whole message, under the SQL error class.
void syntax(const std::string& what) { throw Error(errclass::Sql, what); }

// Built once on first call as a function-local static; the transparent comparator lets inSet look
// words up by string_view without allocating a std::string.
static const std::set<std::string, std::less<>>& keywords() {
    static const std::set<std::string, std::less<>> k = {
        "SELECT",    "FROM",    "WHERE",     "AND",      "OR",    "NOT",   "AS",      "ON",      "JOIN",
        "INNER",     "LEFT",    "RIGHT",     "FULL",     "OUTER", "CROSS", "GROUP",   "BY",      "ORDER",
        "HAVING",    "UNION",   "ALL",       "DISTINCT", "TOP",   "INTO",  "VALUES",  "SET",     "UPDATE",
        "DELETE",    "INSERT",  "WHEN",      "THEN",     "ELSE",  "END",   "CASE",    "IS",      "IN",
        "LIKE",      "BETWEEN", "EXISTS",    "ASC",      "DESC",  "WITH",  "COLLATE", "ESCAPE",  "OVER",
        "PARTITION", "EXCEPT",  "INTERSECT", "ANY",      "SOME",  "LIMIT", "OFFSET",  "PERCENT", "TIES"};
    return k;
}
// Upper case into a small buffer: these checks run for every name, many times per statement.
static bool inSet(const std::set<std::string, std::less<>>& set, const std::string& text) {
    char buf[16];
    // No word in either set is 16 characters or longer, so longer text can return false without a
    // lookup, and the buffer cannot overflow.
    if (text.size() >= sizeof buf) return false;
    // Only ASCII a-z is folded: "select" becomes "SELECT", while bytes outside that range are left
    // as they are.
    for (std::size_t i = 0; i < text.size(); ++i)
        buf[i] = (text[i] >= 'a' && text[i] <= 'z') ? static_cast<char>(text[i] - 32) : text[i];
    return set.find(std::string_view(buf, text.size())) != set.end();
}

// Only plain identifiers count, so a quoted identifier (Tok::QIdent) spelled like a keyword is
// never taken for one.
bool isKeyword(const Token& t) { return t.kind == Tok::Ident && inSet(keywords(), t.text); }

// Words that can open a statement; some (SET, END, ELSE) are also in keywords(), and callers use
// this set to tell where one statement stops and the next begins.
const std::set<std::string, std::less<>>& statementKeywords() {
    static const std::set<std::string, std::less<>> k = {
        "SELECT", "INSERT",   "UPDATE",  "DELETE",   "DECLARE",  "SET",    "IF",     "BEGIN",     "END",
        "ELSE",   "EXEC",     "EXECUTE", "COMMIT",   "ROLLBACK", "WHILE",  "RETURN", "RAISERROR", "THROW",
        "PRINT",  "GO",       "MERGE",   "TRUNCATE", "CREATE",   "DROP",   "ALTER",  "USE",       "SAVE",
        "BREAK",  "CONTINUE", "GOTO",    "WAITFOR",  "PRAGMA",   "ATTACH", "DETACH"};
    return k;
}
bool isStatementKw(const Token& t) { return t.kind == Tok::Ident && inSet(statementKeywords(), t.text); }

// ---------------------------------------------------------------------------------------------
// Qualifiers: both logical databases live in one SQLite file, so `db.dbo.` and `dbo.` just go.

static bool knownDatabase(std::string_view name) { return iequals(name, "sh_sale") || iequals(name, "_VavIR_4rarur"); }
// Keywords pass too; nIsName in the header adds the keyword check for node-level scans.
bool isName(const Token& t) { return t.kind == Tok::Ident || t.kind == Tok::QIdent; }

// The administrator's object tree reads SQL Server's catalogue; these derived tables answer the
// same questions from SQLite's.
static const char* const kSysObjects =
    "(select name collate nocase as name, case type when 'table' then 'U' else 'V' end as xtype, rowid as id from sqlite_master "
    "where type in ('table','view') and name not like 'sqlite%')";
// Only identity keys are declared `INTEGER` (INTEGER PRIMARY KEY AUTOINCREMENT); the server's identity
// columns are `int NOT NULL`, also where a view passes them on.
static const char* const kColumns =
    "(select m.name collate nocase as TABLE_NAME, p.name collate nocase as COLUMN_NAME, "
    "case when p.type = 'integer' collate nocase then 'int' "
    "else lower(case when instr(p.type,'(') > 0 then substr(p.type,1,instr(p.type,'(')-1) else p.type end) end as DATA_TYPE, "
    "case when p.type like '%(max)%' then -1 when p.type like '%char(%' "
    "then cast(substr(p.type,instr(p.type,'(')+1,instr(p.type,')')-instr(p.type,'(')-1) as int) end "
    "as CHARACTER_MAXIMUM_LENGTH, case when p.\"notnull\" or p.type = 'integer' collate nocase then 'NO' else 'YES' end "
    "as IS_NULLABLE, p.cid + 1 as ORDINAL_POSITION "
    "from sqlite_master m, pragma_table_info(m.name) p where m.type in ('table','view') and m.name not like 'sqlite%')";
static const char* const kTables =
    "(select name collate nocase as TABLE_NAME, case type when 'table' then 'BASE TABLE' else 'VIEW' end as TABLE_TYPE "
    "from sqlite_master where type in ('table','view') and name not like 'sqlite%')";
// rowid is the same value kSysObjects gives as id, so object_id joins to SYSOBJECTS.id for views;
// trigger rows have no SYSOBJECTS counterpart.
static const char* const kSqlModules =
    "(select rowid as object_id, sql as definition from sqlite_master where type in ('view','trigger'))";

// The same from PostgreSQL's catalogue, over the relations of the schemas on the search path. Names
// are stored in lower case there (the schema is created without quoted names); comparisons with
// them are made in lower case (Rewrites.cpp). Declared types are named as SQL Server names them.
#define PG_USER_RELATIONS                                                                  \
    "c.relkind in ('r','p','v') and pg_table_is_visible(c.oid) and c.relnamespace not in " \
    "(select n.oid from pg_namespace n where n.nspname in ('pg_catalog','information_schema'))"
static const char* const kSysObjectsPg =
    "(select cast(c.relname as text) as name, case c.relkind when 'v' then 'V' else 'U' end as xtype, "
    "cast(c.oid as bigint) as id from pg_class c where " PG_USER_RELATIONS ")";
// For varchar and bpchar, atttypmod holds the declared length plus 4, so varchar(50) gives 54 - 4
// = 50; text and varchar without a length give -1, as "(max)" does on the SQLite side.
static const char* const kColumnsPg =
    "(select cast(c.relname as text) as TABLE_NAME, cast(a.attname as text) as COLUMN_NAME, "
    "case t.typname when 'int4' then 'int' when 'int8' then 'bigint' when 'int2' then 'smallint' when 'bpchar' then 'char' "
    "when 'float8' then 'float' when 'float4' then 'real' when 'timestamp' then 'datetime' when 'bytea' then 'varbinary' "
    "when 'bool' then 'bit' when 'numeric' then case when a.atttypmod = 1245192 then 'money' else 'decimal' end "
    "else cast(t.typname as text) end as DATA_TYPE, "
    "case when t.typname in ('varchar','bpchar') and a.atttypmod > 4 then a.atttypmod - 4 "
    "when t.typname in ('varchar','text') then -1 end as CHARACTER_MAXIMUM_LENGTH, "
    "case when a.attnotnull then 'NO' else 'YES' end as IS_NULLABLE, cast(a.attnum as integer) as ORDINAL_POSITION "
    "from pg_class c join pg_attribute a on a.attrelid = c.oid join pg_type t on t.oid = a.atttypid "
    "where a.attnum > 0 and not a.attisdropped and " PG_USER_RELATIONS ")";
static const char* const kTablesPg =
    "(select cast(c.relname as text) as TABLE_NAME, case c.relkind when 'v' then 'VIEW' else 'BASE TABLE' end as TABLE_TYPE "
    "from pg_class c where " PG_USER_RELATIONS ")";
// The definition is rebuilt as "CREATE VIEW name AS", a newline, then the view's query text, since
// PostgreSQL keeps only the query.
static const char* const kSqlModulesPg =
    "(select cast(c.oid as bigint) as object_id, 'CREATE VIEW ' || c.relname || ' AS' || chr(10) || pg_get_viewdef(c.oid) "
    "as definition from pg_class c where c.relkind = 'v' and " PG_USER_RELATIONS ")";
#undef PG_USER_RELATIONS

void expandCatalogue(std::vector<Token>& t) { expandCatalogue(t, Dialect::Sqlite); }

void expandCatalogue(std::vector<Token>& t, Dialect d) {
    const bool pg = d == Dialect::Postgres;
    std::vector<Token> out;
    out.reserve(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) {
        // A word right after a dot is a member name (x.SYSOBJECTS), not a catalogue read, so it is
        // left alone.
        bool afterDot = !out.empty() && isOp(out.back(), ".");
        const char* with = nullptr;
        // Counts the input tokens the match replaces: 1 for SYSOBJECTS, 3 for the dotted forms
        // such as INFORMATION_SCHEMA . COLUMNS.
        std::size_t used = 1;
        std::string alias;
        if (!afterDot && t[i].kind == Tok::Ident) {
            bool dotted = i + 2 < t.size() && isOp(t[i + 1], ".") && isName(t[i + 2]);
            if (iequals(t[i].text, "SYSOBJECTS")) {
                with = pg ? kSysObjectsPg : kSysObjects;
                alias = "SYSOBJECTS";
            } else if (dotted && iequals(t[i].text, "INFORMATION_SCHEMA") && iequals(t[i + 2].text, "COLUMNS")) {
                with = pg ? kColumnsPg : kColumns;
                used = 3;
                alias = "COLUMNS";
            } else if (dotted && iequals(t[i].text, "INFORMATION_SCHEMA") && iequals(t[i + 2].text, "TABLES")) {
                with = pg ? kTablesPg : kTables;
                used = 3;
                alias = "TABLES";
            } else if (dotted && iequals(t[i].text, "sys") && iequals(t[i + 2].text, "sql_modules")) {
                with = pg ? kSqlModulesPg : kSqlModules;
                used = 3;
                alias = "sql_modules";
            }
        }
        if (!with) {
            out.push_back(std::move(t[i]));
            continue;
        }
        // The derived table is lexed back into tokens, so the later passes and the parser treat it
        // like text the client wrote.
        for (Token& k : lex(with)) out.push_back(std::move(k));
        std::size_t next = i + used;
        // A following AS, or a name that is neither keyword nor statement word, is the client's
        // own alias and is kept. In "FROM INFORMATION_SCHEMA.COLUMNS WHERE ..." the next token is
        // WHERE, so the alias COLUMNS is added and COLUMNS.TABLE_NAME still resolves.
        bool hasAlias = next < t.size() &&
                        (isKw(t[next], "AS") || (isName(t[next]) && !isKeyword(t[next]) && !isStatementKw(t[next])));
        if (!hasAlias) out.push_back(Token{Tok::Ident, alias, false});
        // Steps back one because the loop's ++i moves on to the first token after the match.
        i = next - 1;
    }
    t = std::move(out);
}

void stripQualifiers(std::vector<Token>& t) {
    std::vector<Token> out;
    out.reserve(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) {
        bool afterDot = !out.empty() && isOp(out.back(), ".");
        // A name followed by a dot and at least one more token is the only shape that can carry a
        // qualifier.
        if (!afterDot && isName(t[i]) && i + 2 < t.size() && isOp(t[i + 1], ".")) {
            // The three-part form db.dbo.x; dotdot below is db..x with the schema left out.
            bool dbo = i + 3 < t.size() && isName(t[i + 2]) && iequals(t[i + 2].text, "dbo") && isOp(t[i + 3], ".");
            bool dotdot = isOp(t[i + 2], ".");
            if (dbo || dotdot) {
                if (!knownDatabase(t[i].text)) unsupported("database " + t[i].text);
                bool ls = t[i].lineStart;
                // For sh_sale.dbo.Orders, i goes from 0 to 3 (the second dot) and the loop's ++i
                // lands on Orders, so tokens 0 to 3 are dropped.
                i += dbo ? 3 : 2;
                // The dropped qualifier may have started the line; the name after it takes over
                // that flag, so statement splitting still sees a line start there.
                if (i + 1 < t.size()) t[i + 1].lineStart = t[i + 1].lineStart || ls;
                continue;
            }
            // dbo.x: skipping dbo and then, through the loop, the dot keeps only x.
            if (iequals(t[i].text, "dbo")) {
                ++i;
                continue;
            }
            // Any other sys or INFORMATION_SCHEMA qualifier that gets this far, such as
            // sys.tables, is refused, and the message names both parts.
            if (iequals(t[i].text, "sys") || iequals(t[i].text, "INFORMATION_SCHEMA"))
                unsupported("system catalogue " + t[i].text + "." + t[i + 2].text);
        }
        out.push_back(std::move(t[i]));
    }
    t = std::move(out);
}

// ---------------------------------------------------------------------------------------------
// Token tree: parenthesised groups and CASE ... END become single nodes, so that expression scans
// at one level never look inside them.

List build(const std::vector<Token>& t, std::size_t& i, int mode, int depth) {
    // i is shared with the caller by reference; each nested call advances it past what it
    // consumed.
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
            // The nested call stops with i on the closing ")", which is skipped here; the group
            // node keeps no bracket tokens.
            ++i;
            out.push_back(std::move(g));
            continue;
        }
        if (isOp(k, ")")) {
            if (mode == 1) return out;
            // A ")" inside CASE before its END closes a group the CASE sits in, so the CASE itself
            // was left open.
            syntax(mode == 2 ? "CASE without END" : "unbalanced )");
        }
        if (isKw(k, "CASE")) {
            Node c;
            c.k = Node::K::Case;
            c.tok = k;
            ++i;
            c.kids = build(t, i, 2, depth + 1);
            if (i >= t.size()) syntax("CASE without END");
            // The END token is consumed here and not stored; emitNode writes END back when it
            // prints the node.
            ++i;
            out.push_back(std::move(c));
            continue;
        }
        // A nested CASE has already taken its own END through recursion, so this END closes the
        // CASE being built.
        if (mode == 2 && isKw(k, "END")) return out;
        tick();
        Node n;
        n.tok = k;
        out.push_back(std::move(n));
        ++i;
    }
    // Running out of tokens inside a group or a CASE means the closing token never came.
    if (mode == 1) syntax("missing )");
    if (mode == 2) syntax("CASE without END");
    return out;
}

std::string tokText(const Token& t) {
    switch (t.kind) {
    // Embedded double quotes are doubled: a"b becomes "a""b".
    case Tok::QIdent: {
        std::string r = "\"";
        for (char c : t.text) {
            r += c;
            if (c == '"') r += '"';
        }
        return r + "\"";
    }
    case Tok::String:
    // N'...' and '...' both come out as a plain quoted string, with embedded quotes doubled.
    case Tok::NString: {
        std::string r = "'";
        for (char c : t.text) {
            r += c;
            if (c == '\'') r += '\'';
        }
        return r + "'";
    }
    case Tok::Number:
        // Hex literals become blob literals: 0x1F gives X'1F'.
        if (t.text.size() > 1 && (t.text[1] == 'x' || t.text[1] == 'X')) return "X'" + t.text.substr(2) + "'";
        return t.text;
    case Tok::Var:
        // Variables are lower-cased, so @Name and @name name one parameter.
        return "@" + lower(t.text);
    case Tok::Param:
        return ":" + lower(t.text);
    case Tok::SysVar:
        return "@@" + t.text;
    case Tok::Op:
        // "!<" means not less than, so it becomes >=; "!>" likewise becomes <=.
        if (t.text == "!<") return ">=";
        if (t.text == "!>") return "<=";
        return t.text;
    case Tok::Ident:
        return t.text;
    }
    return t.text;
}

static bool identChar(char c) {
    // Bytes at or above 0x80 count as name characters, so a UTF-8 name keeps a following "("
    // attached as a call.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

static void append(std::string& out, const std::string& piece, bool prefix = false) {
    // An empty piece adds nothing, not even a space, so hidden nodes with no pre or post leave no
    // trace.
    if (piece.empty()) return;
    if (!out.empty()) {
        char a = out.back(), b = piece[0];
        // "f(" stays together; a rewritten piece that opens with "(" is an expression, not a call.
        bool call = piece == "(" && identChar(a) && !prefix;
        // Tokens f ( a , b ) come out as "f(a, b)": no space after "(", ".", or an existing space,
        // and none before ")", "," or ".".
        bool tight = a == '(' || a == '.' || a == ' ' || b == ')' || b == ',' || b == '.' || call;
        if (!tight) out += ' ';
    }
    out += piece;
}

static void emitNode(const Node& n, std::string& out) {
    tick();
    append(out, n.pre, true);
    // pre and post are written even for a hidden node, so a rewrite can replace a node's body by
    // hiding it and supplying text.
    if (!n.hidden) {
        switch (n.k) {
        case Node::K::Tok:
            append(out, tokText(n.tok));
            break;
        case Node::K::Group:
            append(out, "(");
            emit(n.kids, out);
            append(out, ")");
            break;
        case Node::K::Case:
            append(out, "CASE");
            emit(n.kids, out);
            append(out, "END");
            break;
        }
    }
    append(out, n.post);
}
void emit(const List& l, std::string& out, std::size_t b, std::size_t e) {
    // Clamping lets the default end (npos) mean the end of the list; b at or past e emits nothing.
    e = std::min(e, l.size());
    for (std::size_t i = b; i < e; ++i) emitNode(l[i], out);
}
std::string emitted(const List& l, std::size_t b, std::size_t e) {
    std::string s;
    emit(l, s, b, e);
    return s;
}

// Only commas at this level split the range, because groups and CASE are single nodes: "f(a,b), c"
// gives two ranges.
std::vector<Range> splitCommas(const List& l, std::size_t b, std::size_t e) {
    std::vector<Range> r;
    std::size_t s = b;
    for (std::size_t i = b; i < e; ++i)
        if (nIsOp(l[i], ",")) {
            r.push_back({s, i});
            s = i + 1;
        }
    // An empty range yields no items, while a trailing comma yields a final empty range {e, e}.
    if (e > b) r.push_back({s, e});
    return r;
}

void checkTokens(const std::vector<Token>& t) {
    static const std::set<std::string> refused = {"MERGE",      "PIVOT",    "UNPIVOT", "APPLY", "OUTPUT",
                                                  "COLLATE",    "FOR",      "OFFSET",  "FETCH", "OPENQUERY",
                                                  "OPENROWSET", "CONTAINS", "FREETEXT"};
    for (std::size_t i = 0; i < t.size(); ++i) {
        const Token& k = t[i];
        if (k.kind != Tok::Ident) continue;
        // A name whose text starts with '#' is a temporary table.
        if (!k.text.empty() && k.text[0] == '#') unsupported("temporary table " + k.text);
        // COLLATE NOCASE only comes from the catalogue tables above; SQL Server collations are refused.
        bool nocase = iequals(k.text, "COLLATE") && i + 1 < t.size() && iequals(t[i + 1].text, "NOCASE");
        // The comparison is made in upper case, so refused words match in any letter case.
        if (refused.count(upper(k.text)) && !nocase) unsupported(upper(k.text));
        if (iequals(k.text, "SYSCOLUMNS")) unsupported("system catalogue " + k.text);
    }
}

}  // namespace tsql::detail
