#include "core/Text.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace {

struct ReplaceCase {
    const char16_t* pattern;
    const char16_t* replacement;
    const char16_t* source;
    const char16_t* expected;
};

TEST(ReplaceAll, Cases) {
    const ReplaceCase cases[] = {
        {u",", u", ", u"a,b;c", u"a, b,c"},  // the "," quirk: the source's own ';' becomes ',' too
        {u",", u";", u"a,b", u"a;b"},        // no comma in the replacement: plain replacement
        {u"[CONDITION]", u" and x=1", u"select * from t where 1=1[CONDITION] order by 1",
         u"select * from t where 1=1 and x=1 order by 1"},
        {u"@itrKey", u"42", u"@itrKey,@itrKey", u"42,42"},
        {u"*", u"%", u"ab*c*", u"ab%c%"},
        {u" ", u"", u" a b  c ", u"abc"},
        {u"/", u"-", u"1403/01/09", u"1403-01-09"},
        {u"", u"x", u"abc", u"abc"},
        {u"ab", u"a", u"abbb", u"a"},  // search restarts: a replacement can complete a new occurrence
        {u"x", u"y", u"", u""},
        {u"a", u"aa", u"aba", u"aabaa"},  // replacement containing the pattern: one pass, no endless loop
    };
    for (const auto& c : cases) {
        const auto p = QString::fromUtf16(c.pattern);
        const auto r = QString::fromUtf16(c.replacement);
        const auto s = QString::fromUtf16(c.source);
        EXPECT_EQ(ReplaceAll(p, r, s), QString::fromUtf16(c.expected)) << p.toStdString() << " | " << s.toStdString();
    }
}

TEST(TextRoutines, LettersAndChars) {
    // keheh and Persian yeh change; digits, Latin and other Persian letters (peh, gaf, Arabic yeh) do not.
    EXPECT_EQ(ToArabicLetters(u"کیک 12 abc پگي"_qs), u"كيك 12 abc پگي"_qs);
    EXPECT_EQ(ReplaceChar(u"a-b-c"_qs, u'-', u'/'), u"a/b/c"_qs);
    EXPECT_EQ(QuoteWith(u"x"_qs, u"'"_qs), u"'x'"_qs);
    EXPECT_EQ(TrimLow(QString::fromUtf16(u"\0\t a b \0\0", 9)), u"a b"_qs);
    EXPECT_EQ(TrimLow(u"  "_qs), QString());
}

TEST(TextRoutines, DigitChecks) {
    EXPECT_TRUE(IsDigits(QString()));
    EXPECT_TRUE(IsDigits(u"0123"_qs));
    EXPECT_FALSE(IsDigits(u"12a"_qs));
    EXPECT_FALSE(IsDigits(u"۱۲"_qs));  // Persian digits are not digits for SQL

    for (const auto* ok : {u"0", u"123456"}) EXPECT_TRUE(IsNumberText(QString::fromUtf16(ok)));
    for (const auto* bad : {u"", u" 1", u"1 ", u"-1", u"1e3", u"1;drop table x", u"1 or 1=1"})
        EXPECT_FALSE(IsNumberText(QString::fromUtf16(bad))) << QString::fromUtf16(bad).toStdString();

    for (const auto* ok : {u"7", u"12,7,300"}) EXPECT_TRUE(IsNumberList(QString::fromUtf16(ok)));
    for (const auto* bad : {u"", u",", u"1,", u",1", u"1,,2", u"1, 2", u"1,2)", u"1) or (1=1"})
        EXPECT_FALSE(IsNumberList(QString::fromUtf16(bad))) << QString::fromUtf16(bad).toStdString();
}

TEST(SqlText, DoublesQuotes) {
    EXPECT_EQ(SqlText(QString()), u"''"_qs);
    EXPECT_EQ(SqlText(u"abc"_qs), u"'abc'"_qs);
    EXPECT_EQ(SqlText(u"O'Brien"_qs), u"'O''Brien'"_qs);
    EXPECT_EQ(SqlText(u"''"_qs), u"''''''"_qs);
}

struct LikeCase {
    const char16_t* field;
    const char16_t* text;
    const char16_t* connector;
    const char16_t* expected;
};

TEST(BuildLikeCondition, Cases) {
    const LikeCase cases[] = {
        {u"ic_Name", u"/ali reza", u"And", u" And(upper(ic_Name) like '%ALI%'  or  upper(ic_Name) like '%REZA%')"},
        {u"ic_Name", u"reza", u"And", u" And upper(ic_Name) like '%REZA%'"},
        {u"f", u"abc", u"", u"  upper(f) like '%ABC%'"},
        {u"f", u"", u"And", u""},
        {u"f", u"  \t ", u"And", u""},
        {u"f", u"a b", u"", u" upper(f) like '%A%'  and  upper(f) like '%B%'"},
        {u"f", u"a  b", u"And",  // two blanks give an empty word, which matches every non-NULL value
         u" And(upper(f) like '%A%'  and  upper(f) like '%%'  and  upper(f) like '%B%')"},
        {u"f", u"a b ", u"And", u" And(upper(f) like '%A%'  and  upper(f) like '%B%')"},
        {u"f", u"کیک", u"And", u" And upper(f) like '%كيك%'"},
        {u"f", u"o'neil", u"And", u" And upper(f) like '%O''NEIL%'"},
        {u"f", u"/x' or 'a'='a y", u"Or",
         u" Or(upper(f) like '%X''%'  or  upper(f) like '%OR%'  or  upper(f) like '%''A''=''A%'  or  "
         u"upper(f) like '%Y%')"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildLikeCondition(QString::fromUtf16(c.field), QString::fromUtf16(c.text),
                                     QString::fromUtf16(c.connector)),
                  QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.text).toStdString();
}

// Runs the condition on a real table: quotes in the typed text must only ever be searched for, never end the
// literal.
class LikeOnSqlite : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
        exec(
            "create table t(id integer, name text);"
            "insert into t values (1, 'O''REILLY'), (2, 'ALI REZA'), (3, 'REZA'), (4, 'X'' OR ''1''=''1');");
    }
    void TearDown() override { sqlite3_close(db_); }

    void exec(const std::string& sql) {
        char* error = nullptr;
        ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    }

    // Ids of the rows the condition selects; fails the test when the SQL does not run as one statement.
    std::vector<int> ids(const QString& text) {
        const std::string sql =
            ("select id from t where 1=1" + BuildLikeCondition(u"name"_qs, text, u"and"_qs) + " order by id")
                .toStdString();
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        std::vector<int> out;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, &tail), SQLITE_OK) << sql;
        EXPECT_STREQ(tail, "") << sql;
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW) out.push_back(sqlite3_column_int(stmt, 0));
        sqlite3_finalize(stmt);
        return out;
    }

    sqlite3* db_ = nullptr;
};

TEST_F(LikeOnSqlite, QuotesStayInsideTheLiteral) {
    EXPECT_EQ(ids(u"o'reilly"_qs), std::vector<int>{1});
    EXPECT_EQ(ids(u"reza"_qs), (std::vector<int>{2, 3}));
    EXPECT_EQ(ids(u"/ali o'r"_qs), (std::vector<int>{1, 2}));
    // Attempts to widen the condition or add a statement only search for their own text.
    EXPECT_EQ(ids(u"x' or '1'='1"_qs), std::vector<int>{4});
    EXPECT_EQ(ids(u"zz' or 1=1 --"_qs), std::vector<int>{});
    EXPECT_EQ(ids(u"zz'; delete from t; --"_qs), std::vector<int>{});
    EXPECT_EQ(ids(u"o"_qs), (std::vector<int>{1, 4}));  // table untouched
}

TEST(LatinDigits, Cases) {
    const struct {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"۰۱۲۳۴۵۶۷۸۹", u"0123456789"},
        {u"٠١٢٣٤٥٦٧٨٩", u"0123456789"},
        {u"۰۹۱۲-٣٤5 abc", u"0912-345 abc"},
        {u"کد ۱۲", u"کد 12"},  // letters untouched
        {u"", u""},
    };
    for (const auto& c : cases) EXPECT_EQ(LatinDigits(QString::fromUtf16(c.in)), QString::fromUtf16(c.out));
    // The neighbours of both digit blocks stay as they are.
    const QString edges = QString(QChar(0x065F)) + QChar(0x066A) + QChar(0x06EF) + QChar(0x06FA);
    EXPECT_EQ(LatinDigits(edges), edges);
}

}  // namespace
