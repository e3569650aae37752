/*
 * Tests the tokenizer on its own. Each statement's token list is rendered as short kind=text pairs
 * and compared with a fixed string. Separate tests check the line-start flags and check that
 * unterminated quotes, brackets or comments raise an SQL-class error.
 */
#include "Lexer.h"

#include "tsql/Engine.h"

#include <gtest/gtest.h>

using namespace tsql::detail;

namespace {

std::string tokens(const std::string& sql) {
    // One label per token kind, indexed by the kind's integer value, so this array has to follow
    // the order of the enum's kinds.
    static const char* names[] = {"I", "Q", "S", "N", "#", "V", "@@", ":", "O"};
    std::string s;
    for (const Token& t : lex(sql))
        s += (s.empty() ? "" : " ") + std::string(names[static_cast<int>(t.kind)]) + "=" + t.text;
    return s;
}

}  // namespace

TEST(Lexer, TokenisesTsqlLexicalForms) {
    struct C {
        const char* sql;
        const char* want;
    };
    const C cases[] = {
        {"select 'it''s', N'پیش', n'x'", "I=select S=it's O=, N=پیش O=, N=x"},
        {"[order details].[x]]y], \"a\"\"b\"", "Q=order details O=. Q=x]y O=, Q=a\"b"},
        {"@det_Key=@@IDENTITY", "V=det_Key O== @@=IDENTITY"},
        {"where sh_userid =:p1 and x=:P_2", "I=where I=sh_userid O== :=p1 I=and I=x O== :=P_2"},
        {"t.*from x", "I=t O=. O=* I=from I=x"},
        {"cast('دارد'as nvarchar(10))", "I=cast O=( S=دارد I=as I=nvarchar O=( #=10 O=) O=)"},
        {"2.5 -5000 1E15 .5 0x0A1f 1e", "#=2.5 O=- #=5000 #=1E15 #=.5 #=0x0A1f #=1 I=e"},
        {"a<>b a!=b a<=b a>=b a+=1", "I=a O=<> I=b I=a O=!= I=b I=a O=<= I=b I=a O=>= I=b I=a O=+= #=1"},
        {"a -- comment 'x\nb /* x /* nested */ 'y' */ c", "I=a I=b I=c"},
        {"between --5 and 5\nx", "I=between I=x"},
        {"\xEF\xBB\xBFselect\t1\r\n\xC2\xA0"
         "from",
         "I=select #=1 I=from"},
        {"#tmp @a#b", "I=#tmp V=a#b"},
    };
    for (const C& c : cases) EXPECT_EQ(tokens(c.sql), c.want) << c.sql;
}

TEST(Lexer, MarksLineStarts) {
    auto t = lex("set @a = 1\r\nset @b = 2 select 3");
    std::vector<bool> starts;
    for (const Token& k : t) starts.push_back(k.lineStart);
    // Worked example: the ten tokens are set @a = 1 set @b = 2 select 3. Only the first set and
    // the set after CRLF start a line. The select that follows 2 on the same line does not.
    EXPECT_EQ(starts, (std::vector<bool>{true, false, false, false, true, false, false, false, false, false}));
}

TEST(Lexer, RejectsUnterminatedText) {
    // The last text ends in a doubled quote, which counts as an escaped quote, so the literal is
    // still open.
    for (const char* sql : {"select 'abc", "select [abc", "select \"a", "select /* x", "select N'a''"}) {
        try {
            lex(sql);
            ADD_FAILURE() << sql;
        } catch (const tsql::Error& e) {
            EXPECT_EQ(e.cls, tsql::errclass::Sql) << sql;
        }
    }
}
