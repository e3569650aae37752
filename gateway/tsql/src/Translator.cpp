// T-SQL text -> program: the entry points, and declared type names. The work is split along its
// concerns: Syntax (tokens, tree), Clauses, Typing, Rewrites, Parser.
#include "Translator.h"

#include "Lexer.h"
#include "Parser.h"
#include "Typing.h"

#include <algorithm>
#include <cstdlib>

namespace tsql::detail {

// Lower-cases the name, then splits it at the first '(' into a base name and integer arguments
// that end at the first ')'. For example "NVarChar (25)" becomes "nvarchar(25)", with base
// "nvarchar" and args {25}, and yields Uni of length 25. A base name matched by no branch below
// leaves the default VarType, whose type is Unknown.
VarType typeFromDeclName(std::string_view declIn) {
    std::string d = lower(declIn);
    // Blanks and tabs are dropped anywhere in the name, so "decimal (10, 2)" parses the same as
    // "decimal(10,2)".
    d.erase(std::remove_if(d.begin(), d.end(), [](char c) { return c == ' ' || c == '\t'; }), d.end());
    VarType v;
    if (d.empty()) return v;
    std::string base = d.substr(0, d.find('('));
    std::vector<int> args;
    std::size_t p = d.find('(');
    bool max = false;
    if (p != std::string::npos) {
        // The inner text runs from after '(' to the first ')', or to the end of the name when
        // there is no ')'.
        std::string inner = d.substr(p + 1, d.find(')') == std::string::npos ? std::string::npos : d.find(')') - p - 1);
        if (inner == "max") max = true;
        std::size_t s = 0;
        // "max" stops argument parsing. Each argument goes through atoi, so a non-numeric argument
        // reads as 0.
        while (!max && s < inner.size()) {
            std::size_t c = inner.find(',', s);
            args.push_back(std::atoi(inner.substr(s, c == std::string::npos ? std::string::npos : c - s).c_str()));
            if (c == std::string::npos) break;
            s = c + 1;
        }
    }
    if (base == "nvarchar" || base == "nchar" || base == "ntext" || base == "sysname") {
        v.type = SqlType::Uni;
        // Without arguments the length is 128 for sysname, 1 for nchar and 30 for nvarchar. "max"
        // and ntext give -1, which means unlimited.
        v.length = max || base == "ntext" ? -1
                   : args.empty()         ? (base == "sysname" ? 128
                                             : base == "nchar" ? 1
                                                               : 30)
                                          : args[0];
    } else if (base == "varchar" || base == "char" || base == "character" || base == "text") {
        // text becomes Uni with unlimited length, while varchar, char and character stay Ansi.
        v.type = base == "text" ? SqlType::Uni : SqlType::Ansi;
        v.length = max || base == "text" ? -1 : args.empty() ? (base == "char" ? 1 : 30) : args[0];
    } else if (base == "int" || base == "bigint" || base == "smallint" || base == "tinyint" || base == "bit" ||
               base == "integer") {
        v.type = SqlType::Int;
    } else if (base == "float" || base == "real" || base == "double") {
        v.type = SqlType::Float;
    } else if (base == "money" || base == "smallmoney") {
        v.type = SqlType::Float;
        v.scale = 4;
    } else if (base == "decimal" || base == "numeric") {
        v.type = SqlType::Float;
        // The scale is the second argument, so "decimal(10,2)" keeps 2 places, while "decimal(10)"
        // and plain "decimal" keep 0.
        v.scale = args.size() >= 2 ? args[1] : 0;
    } else if (base == "datetime" || base == "datetime2" || base == "smalldatetime" || base == "date") {
        v.type = SqlType::DateTime;
    } else if (base == "uniqueidentifier") {
        // uniqueidentifier is typed as Ansi text of 36 characters.
        v.type = SqlType::Ansi;
        v.length = 36;
    } else if (base == "varbinary" || base == "binary" || base == "image" || base == "blob") {
        v.type = SqlType::Blob;
    }
    return v;
}

// Num folds into Float. Unknown and Null fall to the default branch and map to ColType::Null.
ColType toColType(SqlType t) {
    switch (t) {
    case SqlType::Int:
        return ColType::Int;
    case SqlType::Float:
    case SqlType::Num:
        return ColType::Float;
    case SqlType::Ansi:
        return ColType::AnsiText;
    case SqlType::Uni:
        return ColType::Text;
    case SqlType::DateTime:
        return ColType::DateTime;
    case SqlType::Blob:
        return ColType::Blob;
    default:
        return ColType::Null;
    }
}

std::shared_ptr<const Program> translateProgram(std::string_view sql, const Schema* schema) {
    auto prog = std::make_shared<Program>();
    std::vector<Token> toks = lex(sql);
    // Without a schema the catalogue is expanded for the Sqlite dialect. Qualifiers are stripped
    // after that expansion and before parsing. Errors from any step propagate to the caller.
    expandCatalogue(toks, schema ? schema->dialect : Dialect::Sqlite);
    stripQualifiers(toks);
    parseProgram(std::move(toks), schema, *prog);
    return prog;
}

// Skips to the first AS keyword, builds the tree from the token after it, and types each named
// item of the first SELECT found at that level.
void inferViewColumns(std::string_view sql, Schema& schema) {
    try {
        std::vector<Token> t = lex(sql);
        std::size_t i = 0;
        while (i < t.size() && !isKw(t[i], "AS")) ++i;
        // When no AS exists, i passes the end of the tokens and the check below returns.
        ++i;
        if (i >= t.size()) return;
        List l = build(t, i, 0);
        Ctx c;
        c.schema = &schema;
        for (std::size_t k = 0; k < l.size(); ++k) {
            if (!nIsKw(l[k], "SELECT")) continue;
            for (auto [b, e] : selectItems(l, k)) {
                Item it = analyseItem(l, b, e);
                // Star items and unnamed items give no column name to record.
                if (it.star || it.name.empty()) continue;
                SqlType ty = exprType(l, it.b, it.e, c);
                // emplace keeps any type already known for the name. Unknown and Null results are
                // not recorded at all.
                if (ty != SqlType::Unknown && ty != SqlType::Null) schema.columns.emplace(lower(it.name), ty);
            }
            // Only the first SELECT at this level is read, so later branches of a UNION add
            // nothing.
            break;
        }
    } catch (const Error&) {
    }
}

void addColumn(Schema& schema, std::string_view relation, std::string_view column, std::string_view declType) {
    SqlType ty = typeFromDeclName(declType).type;
    if (ty == SqlType::Unknown) return;
    schema.relationColumns[lower(relation)][lower(column)] = ty;
    // relationColumns always takes the latest declaration. A second, different type for the same
    // name in columns merges: two string types give Uni, two numeric types give Float, and any
    // other mix gives Unknown.
    auto [it, inserted] = schema.columns.emplace(lower(column), ty);
    if (!inserted && it->second != ty) {
        SqlType a = it->second;
        it->second = isStr(a) && isStr(ty)           ? SqlType::Uni
                     : isNumeric(a) && isNumeric(ty) ? SqlType::Float
                                                     : SqlType::Unknown;
    }
}

std::string translateText(std::string_view sql, const Schema& schema) {
    return programText(*translateProgram(sql, &schema));
}

std::string programText(const Program& p) {
    if (p.procedural) unsupported("procedural batch outside execute()");
    std::string out;
    for (const Stmt& s : p.stmts) {
        // Only Sql statements contribute text, each joined to the previous one by ";\n".
        if (s.kind != Stmt::Kind::Sql) continue;
        if (!out.empty()) out += ";\n";
        out += s.sql.text;
    }
    return out;
}

}  // namespace tsql::detail
