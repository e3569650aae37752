#include "TopByKey.h"

#include "LimitClause.h"
#include "Typing.h"

#include <algorithm>

namespace tsql::detail {

namespace {

struct Shape {
    std::size_t from = 0, where = 0, order = 0;  // top-level positions; where == 0 when absent
};

// Top-level FROM, WHERE and ORDER BY of a single-table select without joins, grouping or set
// operators; false for any other shape.
bool findShape(const List& l, std::size_t start, Shape& s) {
    static const char* refused[] = {"UNION", "EXCEPT", "INTERSECT", "GROUP", "HAVING",   "INTO",   "JOIN",
                                    "INNER", "LEFT",   "RIGHT",     "FULL",  "CROSS",    "OUTER",  "OPTION",
                                    "LIMIT", "OFFSET", "FOR",       "WITH",  "DISTINCT", "SELECT", "WINDOW"};
    for (std::size_t i = start; i < l.size(); ++i) {
        for (const char* kw : refused)
            if (nIsKw(l[i], kw)) return false;
        if (nIsOp(l[i], ";")) return false;
        if (nIsKw(l[i], "FROM")) {
            if (s.from) return false;
            s.from = i;
        } else if (nIsKw(l[i], "WHERE")) {
            if (s.where || !s.from || s.order) return false;
            s.where = i;
        } else if (nIsKw(l[i], "ORDER")) {
            if (s.order || !s.from || i + 1 >= l.size() || !nIsKw(l[i + 1], "BY")) return false;
            s.order = i;
        }
    }
    return s.from && s.order;
}

// `view`, `view alias` or `view AS alias` between FROM and the next clause; the view's node and
// the node naming its rows.
bool singleView(const List& l, std::size_t b, std::size_t e, std::size_t& view, std::size_t& qual) {
    if (e == b + 1 && nIsName(l[b])) {
        view = qual = b;
        return true;
    }
    if (e == b + 2 && nIsName(l[b]) && nIsName(l[b + 1])) {
        view = b;
        qual = b + 1;
        return true;
    }
    if (e == b + 3 && nIsName(l[b]) && nIsKw(l[b + 1], "AS") && nIsName(l[b + 2])) {
        view = b;
        qual = b + 2;
        return true;
    }
    return false;
}

void signature(const List& l, std::size_t b, std::size_t e, std::string& out) {
    for (std::size_t i = b; i < e && i < l.size(); ++i) {
        const Node& n = l[i];
        if (!out.empty()) out += ' ';
        if (n.k == Node::K::Group) {
            out += "(";
            signature(n.kids, 0, n.kids.size(), out);
            out += " )";
        } else if (n.k == Node::K::Case) {
            out += "CASE";
            signature(n.kids, 0, n.kids.size(), out);
            out += " END";
        } else {
            out += n.tok.kind == Tok::Ident ? lower(n.tok.text) : tokText(n.tok);
        }
    }
}

// The items of the select list [b, e) that the view's table keeps in a column. None when an item's
// name is that of a kept column: the first step's derived table would hold two columns of one name.
void keptItems(const List& l, std::size_t b, std::size_t e, const Schema* schema, const std::string& view,
               TopByKey& plan) {
    auto kept = schema->kept.find(view);
    if (kept == schema->kept.end()) return;
    std::vector<std::pair<std::size_t, std::string>> found;
    std::size_t ordinal = 0;
    for (auto [ib, ie] : splitCommas(l, b, e)) {
        const Item it = analyseItem(l, ib, ie);
        for (const auto& [sig, column] : kept->second.columns)
            if (!it.name.empty() && lower(it.name) == lower(column)) return;
        if (!it.star) {
            std::string sig;
            signature(l, it.b, it.e, sig);
            if (auto c = kept->second.columns.find(sig); c != kept->second.columns.end()) {
                found.emplace_back(ordinal, c->second);
                if (kept->second.shown.count(lower(c->second))) plan.shownItems.push_back(ordinal);
            }
        }
        ++ordinal;
    }
    if (found.empty()) {
        plan.shownItems.clear();
        return;
    }
    plan.keptTable = kept->second.table;
    plan.keptItems = std::move(found);
}

// The ORDER BY terms `column [ASC|DESC]` or `qual.column [ASC|DESC]` whose column the view sorts
// through a declared expression. None when a select item other than a star is named like such a
// column: the term would then name that item.
void sortTerms(const List& l, std::size_t itemsBegin, const Shape& s, const Schema* schema, const std::string& view,
               const std::string& qual, TopByKey& plan) {
    auto declared = schema->sortExpressions.find(view);
    if (declared == schema->sortExpressions.end()) return;
    for (auto [b, e] : splitCommas(l, itemsBegin, s.from)) {
        const Item it = analyseItem(l, b, e);
        if (!it.star && declared->second.count(lower(it.name))) return;
    }
    std::size_t ordinal = 0;
    for (auto [b, e] : splitCommas(l, s.order + 2, l.size())) {
        std::size_t end = e;
        if (end > b + 1 && (nIsKw(l[end - 1], "ASC") || nIsKw(l[end - 1], "DESC"))) --end;
        std::size_t name = end;
        if (end == b + 1 && nIsName(l[b]))
            name = b;
        else if (end == b + 3 && nIsName(l[b]) && lower(l[b].tok.text) == lower(qual) && nIsOp(l[b + 1], ".") &&
                 nIsName(l[b + 2]))
            name = b + 2;
        if (name < end)
            if (auto x = declared->second.find(lower(l[name].tok.text)); x != declared->second.end())
                plan.sortTerms.emplace_back(ordinal, x->second);
        ++ordinal;
    }
}

// Ties follow the key in the direction of the last sort term, so that an index over that term
// (which holds the key after it) answers the whole ORDER BY in either direction.
std::string tieDirection(const List& l, const std::vector<Range>& terms) {
    const bool desc =
        !terms.empty() && terms.back().second > terms.back().first && nIsKw(l[terms.back().second - 1], "DESC");
    return desc ? " DESC" : "";
}

// The select list and FROM of the rows shown. Kept items declared as shown that have a name of
// their own read their column from the table's row instead of computing the expression again; only
// where every star names the view or its alias, so that the joined columns never show. A LEFT JOIN
// (every row of the view is a row of the table) keeps the view's walk the outer loop.
void shownRows(const List& l, const Shape& s, const TopByKey& plan, std::string& items, std::string& from) {
    items = emitted(l, 1, s.from);
    from = emitted(l, s.from + 1, s.where ? s.where : s.order);
    if (plan.keptTable.empty()) return;
    const auto list = splitCommas(l, 1, s.from);
    for (auto [b, e] : list)
        if (analyseItem(l, b, e).star && !(e >= b + 3 && nIsOp(l[e - 2], "."))) return;
    std::string shown, joined;
    std::size_t ordinal = 0;
    for (auto [b, e] : list) {
        std::string item = emitted(l, b, e);
        for (const auto& [at, column] : plan.keptItems)
            if (at == ordinal && std::count(plan.shownItems.begin(), plan.shownItems.end(), at)) {
                const Item it = analyseItem(l, b, e);
                if (it.name.empty() || it.e >= e) continue;
                const std::string as = "__kept" + std::to_string(at);
                joined += ", " + column + " AS " + as;
                item = "__kept." + as + " " + emitted(l, it.e, e);
            }
        shown += (shown.empty() ? "" : ", ") + item;
        ++ordinal;
    }
    if (joined.empty()) return;
    items = shown;
    from += " LEFT JOIN (SELECT " + plan.key + " AS __keptkey" + joined + " FROM " + plan.keptTable +
            ") AS __kept ON __kept.__keptkey = " + plan.qual + "." + plan.key;
}

}  // namespace

std::string keptSignature(std::string_view expression) {
    std::vector<Token> t = lex(expression);
    stripQualifiers(t);
    std::size_t i = 0;
    const List l = build(t, i, 0);
    std::string out;
    signature(l, 0, l.size(), out);
    return out;
}

TopByKey detectTopByKey(List& l, const Schema* schema) {
    TopByKey plan;
    if (!schema || schema->rowKeys.empty() || l.size() < 4 || !nIsKw(l[0], "SELECT") || !nIsKw(l[1], "TOP"))
        return plan;
    const Node& cnt = l[2];
    bool count = cnt.k == Node::K::Group ||
                 (cnt.k == Node::K::Tok &&
                  (cnt.tok.kind == Tok::Number || cnt.tok.kind == Tok::Var || cnt.tok.kind == Tok::Param));
    if (!count || nIsKw(l[3], "PERCENT") || nIsKw(l[3], "WITH")) return plan;
    Shape s;
    if (!findShape(l, 3, s)) return plan;
    std::size_t view = 0, qual = 0;
    if (!singleView(l, s.from + 1, s.where ? s.where : s.order, view, qual)) return plan;
    auto key = schema->rowKeys.find(lower(l[view].tok.text));
    if (key == schema->rowKeys.end()) return plan;
    // The inner select must name every column the ORDER BY can: the list has to hold a star.
    bool star = false;
    for (auto [b, e] : splitCommas(l, 3, s.from)) star = star || analyseItem(l, b, e).star;
    if (!star) return plan;
    // An ORDER BY position would count the inner select's own columns.
    for (auto [b, e] : splitCommas(l, s.order + 2, l.size())) {
        std::size_t end = e;
        if (end > b + 1 && (nIsKw(l[end - 1], "ASC") || nIsKw(l[end - 1], "DESC"))) --end;
        if (end == b + 1 && l[b].k == Node::K::Tok && l[b].tok.kind == Tok::Number) return plan;
        if (end == b) return plan;
    }
    plan.active = true;
    plan.count = emitted(l, 2, 3);
    plan.key = key->second;
    plan.qual = tokText(l[qual].tok);
    keptItems(l, 3, s.from, schema, lower(l[view].tok.text), plan);
    sortTerms(l, 3, s, schema, lower(l[view].tok.text), l[qual].tok.text, plan);
    l.erase(l.begin() + 1, l.begin() + 3);
    return plan;
}

std::string emitTopByKey(const List& l, const TopByKey& plan) {
    Shape s;
    if (!findShape(l, 1, s)) syntax("the sorted read changed shape during translation");
    const std::string items = emitted(l, 1, s.from);
    const std::string from = emitted(l, s.from + 1, s.where ? s.where : s.order);
    std::string shownItems, shownFrom;
    shownRows(l, s, plan, shownItems, shownFrom);
    // The first step over the kept table: the kept items read from their columns.
    std::string innerItems = items, innerFrom = from;
    if (!plan.keptTable.empty()) {
        innerItems.clear();
        std::size_t ordinal = 0;
        for (auto [b, e] : splitCommas(l, 1, s.from)) {
            std::string item = emitted(l, b, e);
            for (const auto& [at, column] : plan.keptItems)
                if (at == ordinal) {
                    const Item it = analyseItem(l, b, e);
                    item = plan.qual + "." + column + (it.e < e ? " " + emitted(l, it.e, e) : std::string());
                }
            innerItems += (innerItems.empty() ? "" : ", ") + item;
            ++ordinal;
        }
        innerFrom = plan.keptTable + " AS " + plan.qual;
    }
    const std::string where = s.where ? " WHERE " + emitted(l, s.where + 1, s.order) : std::string();
    const std::string order = emitted(l, s.order + 2, l.size());
    const std::string limit = limitClause(plan.count);
    const std::string key = plan.qual + "." + plan.key;
    const auto terms = splitCommas(l, s.order + 2, l.size());
    // The first step's ORDER BY: a term of a column with a sort expression sorts by the expression.
    std::string firstOrder = order;
    if (!plan.sortTerms.empty()) {
        firstOrder.clear();
        for (std::size_t t = 0; t < terms.size(); ++t) {
            auto [b, e] = terms[t];
            std::string term = emitted(l, b, e);
            for (const auto& [at, expression] : plan.sortTerms)
                if (at == t) {
                    const bool dir = e > b + 1 && (nIsKw(l[e - 1], "ASC") || nIsKw(l[e - 1], "DESC"));
                    term = "(" + expression + ")" + (dir ? " " + emitted(l, e - 1, e) : std::string());
                }
            firstOrder += (firstOrder.empty() ? "" : ", ") + term;
        }
    }
    const std::string tie = tieDirection(l, terms);
    return "SELECT " + shownItems + " FROM " + shownFrom + " WHERE " + key + " IN (SELECT __rowkey FROM (SELECT " +
           innerItems + ", " + key + " AS __rowkey FROM " + innerFrom + where + ") AS " + plan.qual + " ORDER BY " +
           firstOrder + ", __rowkey" + tie + " " + limit + ") ORDER BY " + order + ", " + key + tie + " " + limit;
}

std::string emitOneStepByKey(const List& l, const TopByKey& plan) {
    Shape s;
    if (!findShape(l, 1, s)) syntax("the sorted read changed shape during translation");
    std::string items, from;
    shownRows(l, s, plan, items, from);
    return "SELECT " + items + " FROM " + from + " " + emitted(l, s.where ? s.where : s.order, l.size()) + ", " +
           plan.qual + "." + plan.key + tieDirection(l, splitCommas(l, s.order + 2, l.size())) + " " +
           limitClause(plan.count);
}

}  // namespace tsql::detail
