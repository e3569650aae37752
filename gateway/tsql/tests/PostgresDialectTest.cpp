// The PostgreSQL dialect: its text for the points where SQLite and PostgreSQL differ, the casts of
// mixed comparisons, locking hints as advisory locks, and the numbering unit under concurrent writers.
#include "PgFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

using tsqltest::PgCluster;

namespace {

// Translates one statement to PostgreSQL text against the test schema, whose column types decide
// the casts the cases expect: ic_code gains cast(... as bigint) when compared with pr_Num, while
// pr_sdate compared with a parameter is left alone.
std::string pgText(const std::string& sql) {
    // Built on the first call and shared by every later call of pgText.
    static const auto schema = tsqltest::testSchema(tsql::Dialect::Postgres);
    return tsql::detail::translateText(sql, schema);
}

}  // namespace

TEST(PostgresDialect, EmitsPostgresForSqliteOnlyConstructs) {
    // The expected advisory lock key comes from the same function the translator uses, applied to
    // the lower-case table name, so the case does not depend on the key's value.
    const std::string lockProformas = std::to_string(tsql::detail::tableLockKey("_proformas"));
    // Each pair is a T-SQL input and the exact PostgreSQL text expected, with the translator's own
    // spacing: coalesce(pr_Num,0) loses the blank after the comma, and in (10, 11) becomes in(10,
    // 11).
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"select isnull(pr_Num, 0) n from _Proformas", "select coalesce(pr_Num,0) n from _Proformas"},
        // isnull has its first argument's type: a number default for a text column becomes text.
        {"select isnull(pr_sdate, 0) from _Proformas", "select coalesce(pr_sdate,cast(0 as text)) from _Proformas"},
        {"select getdate() d", "select localtimestamp(3) d"},
        {"select newid() g", "select upper(cast(gen_random_uuid() as text)) g"},
        {"select iif(pr_Num > 1, 'a', 'b') x from _Proformas",
         "select CASE WHEN pr_Num > 1 THEN 'a' ELSE 'b' END x from _Proformas"},
        {"select charindex('-', ic_code) from _InvCenters", "select strpos(ic_code,'-') from _InvCenters"},
        {"select len(pr_Num), right(mat_code, 2) from _Proformas, _Mats",
         "select length(rtrim(cast(pr_Num as text))), right(mat_code,2) from _Proformas, _Mats"},
        {"select year(pr_Date) from _Proformas",
         "select cast(extract(year from cast(pr_Date as timestamp(3))) as integer) from _Proformas"},
        {"select convert(varchar(10), art_date, 111) from _Arts",
         "select substr(to_char(cast(art_date as timestamp(3)),'YYYY/MM/DD'),1,10) from _Arts"},
        // A fraction is cut into an int, as SQL Server does; PostgreSQL's own cast rounds.
        {"select cast(sale_counts as int), cast(:p as int), cast(sale_fee as money) from sh_Sales",
         "select cast(trunc(sale_counts) as bigint), cast(:p as bigint), round(cast(sale_fee as numeric),4) from sh_Sales"},
        {"select [pr_Num] from [_Proformas]", "select \"pr_num\" from \"_proformas\""},
        {"select * from _Proformas where pr_Date >= :d",
         "select * from _Proformas where pr_Date >= cast(:d as timestamp(3))"},
        // SQL Server's LIKE ignores case; the backslash escapes nothing.
        {"select * from _Mats where mat_name like '%a\\b%' and mat_key not like '1%'",
         "select * from _Mats where mat_name ILIKE '%a\\b%' ESCAPE '' and cast(mat_key as text) not ILIKE '1%' ESCAPE ''"},
        {"select ident_current('_Proformas')",
         "select (select pg_sequence_last_value(d.objid) from pg_depend d join pg_class t on t.oid = d.refobjid join pg_class s "
         "on s.oid = d.objid and s.relkind = 'S' where d.classid = cast('pg_class' as regclass) and d.refclassid = cast('pg_class' as regclass) "
         "and lower(t.relname) = lower('_Proformas') and pg_table_is_visible(t.oid) limit 1)"},
        // The text side of a mixed comparison takes the number's type, as SQL Server converts it.
        {"select * from sh_usersmenu where userscode = 5 and 4 <> flags and menuid in (10, 11) and parentid between 1 and 2.5",
         "select * from sh_usersmenu where cast(userscode as bigint) = 5 and 4 <> flags and cast(menuid as bigint) in(10, 11) "
         "and cast(parentid as numeric) between 1 and 2.5"},
        {"select * from sh_vwProformas0 where flags <> 4 and pr_Num = ic_code and pr_sdate = :p and sdate = '1'",
         "select * from sh_vwProformas0 where cast(flags as bigint) <> 4 and pr_Num = cast(ic_code as bigint) and pr_sdate = :p and sdate = '1'"},
        // Assignments are no comparisons.
        {"update sh_usersmenu set userscode = 5, flags = 1 where menuid = 7",
         "update sh_usersmenu set userscode = 5, flags = 1 where cast(menuid as bigint) = 7"},
        {"select isnull(max(pr_Num),0)+1 from _Proformas with (updlock, holdlock) where pr_Series = 1",
         "SELECT pg_advisory_xact_lock(" + lockProformas +
             ");\nselect coalesce(max(pr_Num),0) + 1 from _Proformas where pr_Series = 1"},
        {"select * from _Proformas p with (nolock)", "select * from _Proformas p"},
        {"select * from _Mats where mat_key in (select menuid from sh_usersmenu) and mat_code not in (select mat_key from _Mats)",
         "select * from _Mats where mat_key in(select cast(menuid as bigint) from sh_usersmenu) and cast(mat_code as bigint) not in(select mat_key from _Mats)"},
        {"insert into sh_fastreport values ('a', 0x0102)",
         "insert into sh_fastreport values('a', decode('0102','hex'))"},
    };
    // EXPECT_EQ rather than ASSERT, so one mismatch does not stop the remaining cases;
    // SCOPED_TRACE attaches the input to any failure.
    for (const auto& [sql, want] : cases) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(pgText(sql), want);
    }
    // Without schema knowledge, and SQLite's text unchanged by the choice.
    tsql::Engine engine;
    // With no schema the column a has no known type, so only the function names change and no cast
    // is put around the default.
    EXPECT_EQ(engine.translate("select isnull(a, getdate()) from t", tsql::Dialect::Postgres),
              "select coalesce(a,localtimestamp(3)) from t");
    // Asking for Dialect::Sqlite explicitly must give the same text as translate() with no
    // dialect, so the default output stays SQLite's.
    EXPECT_EQ(engine.translate("select isnull(a, 1) from t with (updlock)", tsql::Dialect::Sqlite),
              engine.translate("select isnull(a, 1) from t with (updlock)"));
}

TEST(PostgresDialect, CatalogueReadsAnswerFromPostgres) {
    REQUIRE_POSTGRES();
    // A database of its own from the shared cluster; translateProgram yields a program object that
    // PgRunner executes there.
    auto conn = PgCluster::instance().connect(PgCluster::instance().freshDatabase());
    tsqltest::PgRunner run(conn.get());
    auto schema = tsqltest::testSchema(tsql::Dialect::Postgres);
    // Translates with the schema, runs with no parameters and renders the answer as text: a header
    // line of column entries, then one line per row with fields joined by '|'.
    auto text = [&](const char* sql) {
        return tsqltest::execText(run.run(*tsql::detail::translateProgram(sql, &schema), {}));
    };
    // SYSOBJECTS is answered from PostgreSQL's catalogue: names come back lower-case, the
    // upper-case LIKE pattern still matches them, and the rows follow the name order.
    EXPECT_EQ(text("SELECT name tablename FROM SYSOBJECTS where xtype='V' and name like 'SH_VWP%' order by name"),
              "tablename:null\nsh_vwproformas\nsh_vwproformas0");
    // INFORMATION_SCHEMA.COLUMNS reports the declared T-SQL types (int, money, char of length 10),
    // not PostgreSQL's. It matches table and column names in any case, and paydate's nn of 1 marks
    // the only nullable column of the three.
    EXPECT_EQ(
        text(
            "select COLUMN_NAME field_name, DATA_TYPE field_type, CHARACTER_MAXIMUM_LENGTH field_length,\n"
            "case when IS_NULLABLE = 'NO' then '0' else '1' end nn from INFORMATION_SCHEMA.COLUMNS\n"
            "where TABLE_NAME='SH_CUSTOMERPAY' and COLUMN_NAME in ('PRKEY', 'PAYAMOUNT', 'paydate') order by ORDINAL_POSITION"),
        "field_name:null,field_type:null,field_length:null,nn:null\nprkey|int|NULL|0\npayamount|money|NULL|0\npaydate|char|10|1");
    // OBJECT_ID and sys.sql_modules must find exactly one view whose stored definition starts with
    // the CREATE VIEW text in lower case.
    EXPECT_EQ(text("SELECT count(*) n FROM sys.sql_modules WHERE object_id = OBJECT_ID('SH_VWMENUITEMS') "
                   "and definition like 'CREATE VIEW sh_vwmenuitems AS%'"),
              "n:null\n1");
    // The upper-case table name still finds the identity sequence, because the rewrite compares
    // lower(relname) with lower(name); 3 is the last value handed out in the database
    // freshDatabase() made.
    EXPECT_EQ(text("select ident_current('_PROFORMAS') k"), "k:null\n3");
}

// The numbering unit of a proforma by many writers at once: a new number is the series' largest
// plus one, read under the table's lock, so no two proformas get one number and none is lost.
TEST(PostgresDialect, NumberingUnitUnderConcurrentWritersGivesDistinctNumbers) {
    REQUIRE_POSTGRES();
    // One numbering unit as a client sends it: read the series' max under updlock and holdlock
    // into @num, then insert with it, inside the client's own transaction statements.
    const char* unit =
        "SET XACT_ABORT ON; BEGIN TRAN;\n"
        "declare @num int;\n"
        "select @num = isnull(max(pr_Num),0)+1 from _Proformas with (updlock, holdlock) where pr_Series = :series;\n"
        "insert into _Proformas (pr_Series, pr_Num, pr_CustKey) values (:series, @num, :cust);\n"
        "COMMIT;";
    auto schema = tsqltest::testSchema(tsql::Dialect::Postgres);
    // Translated once; every writer thread runs this same program.
    auto prog = tsql::detail::translateProgram(unit, &schema);
    // All writers share one database, so they contend for the same series.
    const std::string db = PgCluster::instance().freshDatabase();
    constexpr int kWriters = 16;
    // Writers loop until this shared deadline, so the number of units depends on speed; the checks
    // compare with what was counted, not with a fixed total.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    std::atomic<int> committed{0}, failed{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        // w is copied into each thread and becomes that writer's customer key; everything else,
        // the atomics included, is captured by reference.
        writers.emplace_back([&, w] {
            // Each thread opens its own connection and runner.
            auto conn = PgCluster::instance().connect(db);
            tsqltest::PgRunner run(conn.get());
            while (std::chrono::steady_clock::now() < until) {
                // The outer transaction keeps the advisory lock that the translated updlock takes
                // until commit or rollback, since pg_advisory_xact_lock lasts for the transaction.
                // This serialises the max+1 read and the insert across writers.
                PgCluster::exec(conn.get(), "begin");
                try {
                    run.run(*prog, {{"series", std::int64_t(1500)}, {"cust", std::int64_t(w)}});
                    PgCluster::exec(conn.get(), "commit");
                    ++committed;
                } catch (const std::exception&) {
                    // Any failure rolls back the whole unit and is counted; the test expects none.
                    PgCluster::exec(conn.get(), "rollback");
                    ++failed;
                }
            }
        });
    }
    for (auto& t : writers) t.join();
    // The check reads over a new connection after every writer has joined.
    auto conn = PgCluster::instance().connect(db);
    tsqltest::PgRunner run(conn.get());
    auto check = tsql::detail::translateProgram(
        "select count(*) n, count(distinct pr_Num) d, min(pr_Num) lo, max(pr_Num) hi from _Proformas where pr_Series = 1500",
        &schema);
    const tsql::ExecResult counted = run.run(*check, {});
    // at() throws if the check produced no result set or no row, rather than reading past the end;
    // std::get throws if a column is not an int64.
    const auto& row = counted.results.at(0).rows.at(0);
    const std::int64_t n = std::get<std::int64_t>(row[0]);
    std::printf("numbering: %d writers, 2 s: %lld proformas, %lld distinct numbers, %d failed units\n", kWriters,
                static_cast<long long>(n), static_cast<long long>(std::get<std::int64_t>(row[1])), failed.load());
    // Together these checks make the numbers exactly 1..n. With n rows, n distinct values, a
    // minimum of 1 and a maximum of n (for example 400 rows numbered 1 to 400), no value can
    // repeat or be skipped.
    EXPECT_EQ(failed.load(), 0);
    EXPECT_GT(n, 0);
    EXPECT_EQ(n, committed.load());                // no lost row
    EXPECT_EQ(std::get<std::int64_t>(row[1]), n);  // no duplicate number
    EXPECT_EQ(std::get<std::int64_t>(row[2]), 1);
    EXPECT_EQ(std::get<std::int64_t>(row[3]), n);  // no gap
}
