#pragma once
// Expression typing over the token tree: what SQL Server would take each operand and select item
// to be, from literals, the schema's declared column types, variables, casts and known functions.

#include "Syntax.h"

namespace tsql::detail {

struct Ctx {
    const Schema* schema = nullptr;
    const std::map<std::string, VarType>* vars = nullptr;
    // The statement reads the catalogue (SYSOBJECTS, INFORMATION_SCHEMA, ...): on PostgreSQL its
    // names are stored in lower case and compared as such.
    bool catalogue = false;
    // PostgreSQL: the declared columns of the tables and views the statement names.
    std::vector<const std::unordered_map<std::string, SqlType>*> relations;
    bool pg() const { return schema && schema->dialect == Dialect::Postgres; }
};

// One element of an expression at one level: an operand (term), `+`, `-`, or anything else.
struct Elem {
    std::size_t b, e;
    enum K { Term, Plus, Minus, Other } k;
};

inline bool isUnaryOp(const Node& n) { return nIsOp(n, "-") || nIsOp(n, "+") || nIsOp(n, "~"); }
// End of the operand (unary operators and an atom) that starts at i; i when there is none.
std::size_t parseUnaryAtom(const List& l, std::size_t i, std::size_t e);
std::vector<Elem> scanElems(const List& l, std::size_t b, std::size_t e);

// The type a select-list item has, with its alias split off. Used for result typing and for scalar
// subqueries.
struct Item {
    std::size_t b = 0, e = 0;  // expression
    std::string name;          // alias or column name as written
    bool star = false, colRef = false;
};
Item analyseItem(const List& l, std::size_t b, std::size_t e);
// Item ranges of the select list that starts after the SELECT at `sel`.
std::vector<Range> selectItems(const List& l, std::size_t sel, std::size_t* listEnd = nullptr);

SqlType columnType(const Node& n, const Ctx& c);                                       // a column name's declared type
VarType typeOfTypeNodes(const List& l, std::size_t b, std::size_t e);                  // `nvarchar (25)` as nodes
std::size_t findKw(const List& l, std::size_t b, std::size_t e, std::string_view kw);  // e when absent
SqlType atomType(const List& l, std::size_t b, std::size_t e, const Ctx& c);
SqlType termType(const List& l, std::size_t b, std::size_t e, const Ctx& c);
SqlType exprType(const List& l, std::size_t b, std::size_t e, const Ctx& c);

enum class PlusKind { Numeric, Concat, Dynamic };
PlusKind plusKind(SqlType a, SqlType b);
SqlType foldType(SqlType acc, Elem::K op, SqlType t);  // the type of `acc op t`

}  // namespace tsql::detail
