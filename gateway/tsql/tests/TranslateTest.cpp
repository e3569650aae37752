// The text the translator hands to SQLite, for the rewrites and statement ends the client relies on.
#include "tsql/Engine.h"

#include <gtest/gtest.h>

namespace {

// One case: a T-SQL input and the exact SQLite text the translator must return.
struct C {
    const char* tsql;
    const char* sqlite;
};

// Runs every case on one Engine and turns a tsql::Error into a test failure that names the input,
// so one refused statement does not hide the results of the cases after it.
void expectTranslations(const std::vector<C>& cases) {
    tsql::Engine e;
    for (const C& c : cases) {
        try {
            // Streaming the input after EXPECT_EQ shows which case failed.
            EXPECT_EQ(e.translate(c.tsql), c.sqlite) << c.tsql;
        } catch (const tsql::Error& x) {
            ADD_FAILURE() << x.what() << "\n" << c.tsql;
        }
    }
}

}  // namespace

// Statement ends are inferred from the words that start a statement. The output joins statements
// with ';' and a newline, collapses CR/LF, tabs and runs of blanks into single spaces, and puts
// spaces around operators. The database and dbo parts of sh_Sale.dbo.sh_Sales are dropped, insert
// and delete gain INTO and FROM, and SET NOCOUNT, SET XACT_ABORT, BEGIN TRAN and COMMIT TRAN
// vanish, leaving only the update.
TEST(Translate, FindsStatementEndsWithoutSemicolons) {
    expectTranslations({
        // A line starting with SELECT continues an INSERT; an empty line and TABs change nothing.
        {"delete FROM sh_Sale.dbo.sh_Sales\r\nwhere sale_artkey=:p1;\r\n\r\ninsert into sh_Sale.dbo.sh_Sales (sale_artkey,sale_trkey)\r\n"
         "SELECT  \r\n\tsart_artkey sale_artkey,str_key sale_trkey\r\nFROM sh_Sale.dbo.sh_vwAllSales\r\nwhere sart_artkey=:p2;",
         "delete FROM sh_Sales where sale_artkey = :p1;\n"
         "insert into sh_Sales(sale_artkey, sale_trkey) SELECT sart_artkey sale_artkey, str_key sale_trkey FROM sh_vwAllSales where sart_artkey = :p2"},
        // SET belongs to UPDATE once; UNION joins selects; a bare SELECT after a statement starts the next.
        {"update t set a = 1 where b = 2\nupdate t set a = 2\nselect 1 union all select 2\nselect 3",
         "update t set a = 1 where b = 2;\nupdate t set a = 2;\nselect 1 union all select 2;\nselect 3"},
        {"insert t values (1)\ndelete t where x = 1", "insert INTO t values(1);\ndelete FROM t where x = 1"},
        {"SET NOCOUNT ON; SET XACT_ABORT ON\nBEGIN TRAN\nupdate t set a = 1\nCOMMIT TRAN", "update t set a = 1"},
        {"select case when a = 1 then 'x' else 'y' end from t\nselect 2",
         "select CASE when a = 1 then 'x' else 'y' END from t;\nselect 2"},
        // A subquery's FROM is its own, also in DELETE; a pragma's value may be a statement word.
        {"delete from t where k in (select k from u)\ndelete t where a = 1 and not exists (select 1 from u where u.k = t.k)",
         "delete from t where k in(select k from u);\ndelete FROM t where a = 1 and not exists(select 1 from u where u.k = t.k)"},
        {"update t set a = 1 where k in (select k from u where u.x = (select max(x) from v))",
         "update t set a = 1 where k in(select k from u where u.x = (select max(x) from v))"},
        {"pragma journal_mode=delete\npragma table_info(t)\nselect 1",
         "pragma journal_mode = delete;\npragma table_info(t);\nselect 1"},
    });
}

// TOP n becomes LIMIT (SELECT n) at the end of its own select, keeping the parentheses of TOP(100)
// and a parameter such as :n. SCOPE_IDENTITY() and @@IDENTITY both read @__identity, and casts go
// through tsql_int, tsql_num and tsql_datetime. Two text literals joined by + become ||, val =
// count(*) becomes count(*) AS val, and OUTPUT inserted.k becomes RETURNING k.
TEST(Translate, RewritesTsqlConstructs) {
    // Convert style 111 is rebuilt from the first 10 characters of the stored date, with '-'
    // replaced by '/'.
    expectTranslations({
        // Qualifiers in any letter case, also in qualified stars, 4-part columns and function calls.
        {"select sh_Sale.dbo.sh_vwSaleArts.*from sh_sale.dbo.sh_vwSaleArts where sh_sale.dbo.sh_vwSaleArts.x = _VavIR_4rarur.dbo.f(1)",
         "select sh_vwSaleArts.* from sh_vwSaleArts where sh_vwSaleArts.x = f(1)"},
        {"select * from dbo._Proformas, sh_sale..sh_users", "select * from _Proformas, sh_users"},
        // TOP moves behind the last ORDER BY line, and inside a subquery before its closing parenthesis.
        {"select  TOP(100) v.* from v\r\nwhere a > 0\r\nORDER BY net_Price DESC",
         "select v.* from v where a > 0 ORDER BY net_Price DESC LIMIT (SELECT (100))"},
        {"select top 1000\n a\nfrom t\norder by a,b", "select a from t order by a, b LIMIT (SELECT 1000)"},
        {"select case when p = 2 then (select top 1 co_name from o where co_key=c) else 'x' end n from t",
         "select CASE when p = 2 then(select co_name from o where co_key = c LIMIT (SELECT 1)) else 'x' END n from t"},
        {"select a from t where x in (select top (5) y from u order by y) order by a",
         "select a from t where x in(select y from u order by y LIMIT (SELECT (5))) order by a"},
        {"select distinct top(:n) a from t", "select distinct a from t LIMIT (SELECT (:n))"},
        // Functions SQLite lacks or spells differently.
        {"select isnull(a,0), IsNull(b,''), iif(a = 0,1,2) from t",
         "select ifnull(a, 0), ifnull(b, ''), iif(a = 0, 1, 2) from t"},
        {"select convert(varchar(10),art_date,111) val from dbo._arts",
         "select substr(replace(substr(art_date,1,10),'-','/'),1,10) val from _arts"},
        {"select getdate() AS dat, NEWID() AS VAL",
         "select strftime('%Y-%m-%d %H:%M:%f','now','localtime') AS dat, NEWID() AS VAL"},
        {"SELECT IDENT_CURRENT('_Proformas') as LastKey, SCOPE_IDENTITY() k, @@IDENTITY i",
         "SELECT (select seq from sqlite_sequence where name = '_Proformas' collate nocase) as LastKey, @__identity k, @__identity i"},
        {"select cast(x as int), cast(y as float), cast(z as money), convert(int, '12'), cast(d as datetime), cast(n as nvarchar(5))",
         "select tsql_int(x), tsql_num(y,-1), tsql_num(z,4), tsql_int('12'), tsql_datetime(d), substr(cast(n as text),1,5)"},
        {"select len(n), left(n, 2), right(n,2), charindex('a', n), year(d) from t",
         "select length(rtrim(n)), substr(n,1,2), substr(n,max(length(n)-(2)+1,1)), instr(n,'a'), cast(strftime('%Y',d) as integer) from t"},
        {"select val = count(*) from t", "select count(*) AS val from t"},
        {"insert into t (a) output inserted.k values (1)", "insert into t(a) values(1) RETURNING k"},
        {"update t set a = u.b from u where u.k = t.k", "update t set a = u.b from u where u.k = t.k"},
        // Locking hints go; SQLite's writer lock already covers the request's transaction.
        // Without the schema the type of max(det_Num) is unknown, so `+` is decided when it runs.
        {"select isnull(max(det_Num),0)+1 from _dets with (updlock, holdlock) where p = 1",
         "select tsql_add(ifnull(max(det_Num), 0), 1) from _dets where p = 1"},
        {"select a from _Mats (nolock), _Units with (nolock)", "select a from _Mats, _Units"},
        {"select N'پیش' + 'x', [a b] from t", "select ('پیش') || ('x'), \"a b\" from t"},
    });
}

// One refusal: the input, the error class it must raise and the exact message text.
TEST(Translate, RefusesWhatItCannotTranslateFaithfully) {
    struct R {
        const char* sql;
        const char* cls;
        const char* message;
    };
    // Unsupported marks constructs the translator declines to emulate. Sql marks errors reported
    // as SQL errors: an undeclared variable, a SELECT that mixes assignment with output, a missing
    // parenthesis, or a write to sqlite_sequence or sqlite_stat1, bracketed or not.
    const R cases[] = {
        {"select * from master.dbo.x", tsql::errclass::Unsupported, "unsupported: database master"},
        {"select top 10 percent * from t", tsql::errclass::Unsupported, "unsupported: TOP PERCENT / WITH TIES"},
        {"select top 5 a from t union all select b from u", tsql::errclass::Unsupported,
         "unsupported: TOP in a UNION member"},
        {"select dateadd(day, 1, getdate())", tsql::errclass::Unsupported, "unsupported: function dateadd"},
        {"select a from #t", tsql::errclass::Unsupported, "unsupported: temporary table #t"},
        {"select 'x' from t where a = 1 collate Latin1_General_CI_AS", tsql::errclass::Unsupported,
         "unsupported: COLLATE"},
        {"update t set a = 1 output deleted.a where k = 1", tsql::errclass::Unsupported,
         "unsupported: OUTPUT DELETED in UPDATE"},
        {"select convert(varchar(20), d, 103) from t", tsql::errclass::Unsupported, "unsupported: convert style 103"},
        {"select getdate() + 1", tsql::errclass::Unsupported, "unsupported: date-time arithmetic with +"},
        {"select a into b from t", tsql::errclass::Unsupported, "unsupported: SELECT INTO"},
        {"update t set a = 1\nrollback", tsql::errclass::Unsupported,
         "unsupported: ROLLBACK inside a request (a failing request is rolled back as a whole)"},
        {"create trigger t after insert on x begin select 1; end", tsql::errclass::Unsupported,
         "unsupported: CREATE TRIGGER"},
        {"attach database 'other.db' as other", tsql::errclass::Unsupported, "unsupported: ATTACH"},
        {"while 1 = 1 select 1", tsql::errclass::Unsupported, "unsupported: WHILE"},
        {"select log(10)", tsql::errclass::Unsupported, "unsupported: function log"},
        {"update t set a = u.b from t, u where u.k = t.k", tsql::errclass::Unsupported,
         "unsupported: UPDATE ... FROM naming the updated table again"},
        {"select a, @v = b from t", tsql::errclass::Sql,
         "A SELECT statement that assigns a value to a variable must not be combined with data-retrieval operations."},
        {"select * from sys.tables", tsql::errclass::Unsupported, "unsupported: system catalogue sys.tables"},
        // An undeclared @name (a client-side placeholder that was not replaced) must not run as NULL.
        {"select * from t where k = @itrKey", tsql::errclass::Sql, "Must declare the scalar variable \"@itrKey\"."},
        {"select (a from t", tsql::errclass::Sql, "missing )"},
        {"delete t from t join u on u.k = t.k", tsql::errclass::Unsupported, "unsupported: DELETE ... FROM ... FROM"},
        // Temporary objects would stay on the gateway's pooled connection after the request.
        {"create temp table sh_constant (x int)", tsql::errclass::Unsupported,
         "unsupported: temporary objects (CREATE TEMP)"},
        {"create temporary view v as select 1", tsql::errclass::Unsupported,
         "unsupported: temporary objects (CREATE TEMPORARY)"},
        {"delete from sqlite_sequence", tsql::errclass::Sql,
         "not authorized: sqlite_sequence is the database's own table"},
        {"update [sqlite_sequence] set seq = 0", tsql::errclass::Sql,
         "not authorized: sqlite_sequence is the database's own table"},
        {"insert sqlite_stat1 values ('t', null, '1')", tsql::errclass::Sql,
         "not authorized: sqlite_stat1 is the database's own table"},
    };
    tsql::Engine e;
    for (const R& r : cases) {
        try {
            // A translation that succeeds is itself a failure, reported with the text produced.
            std::string out = e.translate(r.sql);
            ADD_FAILURE() << r.sql << " -> " << out;
        } catch (const tsql::Error& x) {
            // Both the class and the message text must match exactly; an exception of a type other
            // than tsql::Error escapes the loop and fails the test.
            EXPECT_EQ(x.cls, r.cls) << r.sql;
            EXPECT_EQ(std::string(x.what()), r.message) << r.sql;
        }
    }
}

// 100000 nested parentheses and 50000 nested IF ... BEGIN blocks must each end in a Sql-class
// tsql::Error rather than exhausting the stack.
TEST(Translate, DeepNestingIsAnErrorNotAStackOverflow) {
    tsql::Engine e;
    // Opening and closing counts match, so depth is the only thing unusual about this input.
    const std::string parens = "select " + std::string(100000, '(') + "1" + std::string(100000, ')');
    std::string blocks;
    // Each block opens a BEGIN that is never closed; 50000 repetitions of 15 characters make
    // 750000 characters.
    for (int i = 0; i < 50000; ++i) blocks += "if 1 = 1 begin ";
    for (const std::string& sql : {parens, blocks}) {
        try {
            e.translate(sql);
            // Reached only if translate() returned normally.
            ADD_FAILURE() << "accepted";
        } catch (const tsql::Error& x) {
            EXPECT_EQ(x.cls, tsql::errclass::Sql);
        }
    }
}
