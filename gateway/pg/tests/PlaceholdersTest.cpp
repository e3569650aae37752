/*
 * Checks pg::rewritePlaceholders against a table of SQL inputs, expected rewritten texts and
 * expected name lists. Named parameters (":a", "@v") get `$n` in order of first use, and a
 * repeated name reuses its number. `?n` keeps its n, so a named parameter after `?2` becomes `$3`.
 * Quoted strings, quoted identifiers, nested comments, dollar-quoted text, casts, slices,
 * operators and unterminated quotes stay as written, and names are case-sensitive.
 */
#include "pg/Placeholders.h"

#include <gtest/gtest.h>

namespace {

// `names[k]` belongs to `$(k+1)`; positional `?n` slots hold "".
struct Case {
    const char* in;
    const char* text;
    std::vector<std::string> names;
};

TEST(Placeholders, RewritesParametersAndLeavesQuotedTextAlone) {
    const Case cases[] = {
        {"select :a, :b, :a", "select $1, $2, $1", {":a", ":b"}},
        {"select @v + @__rowcount", "select $1 + $2", {"@v", "@__rowcount"}},
        {"insert into t values (?1, ?2)", "insert into t values ($1, $2)", {"", ""}},
        {"select ?2, :x", "select $2, $3", {"", "", ":x"}},
        {"select x::int, :p::text", "select x::int, $1::text", {":p"}},
        {"select ':no', 'it''s :no', :yes", "select ':no', 'it''s :no', $1", {":yes"}},
        {"select E'\\' :no', :yes", "select E'\\' :no', $1", {":yes"}},
        {"select \":no\"\"@no\" from t", "select \":no\"\"@no\" from t", {}},
        {"select 1 -- :no\n, :yes", "select 1 -- :no\n, $1", {":yes"}},
        {"select /* :no /* @no */ ?1 */ :yes", "select /* :no /* @no */ ?1 */ $1", {":yes"}},
        {"select $f$ :no $f$, $$ @no $$, :yes", "select $f$ :no $f$, $$ @no $$, $1", {":yes"}},
        {"select a[1:2], j ? 'k', @ -3", "select a[1:2], j ? 'k', @ -3", {}},
        {"select :Name, :name", "select $1, $2", {":Name", ":name"}},
        {"select 'unterminated :no", "select 'unterminated :no", {}},
    };
    for (const Case& c : cases) {
        // Each case compares both the text and the full names list.
        const pg::Placeholders p = pg::rewritePlaceholders(c.in);
        EXPECT_EQ(p.text, c.text) << c.in;
        EXPECT_EQ(p.names, c.names) << c.in;
    }
}

}  // namespace
