#include "pg/PgBackend.h"

#include "gwtest/PgCluster.h"
#include "tsql/Engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using tsql::Value;
using namespace std::chrono_literals;

gwtest::PgCluster& cluster() {
    static gwtest::PgCluster c;
    return c;
}

class PgBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!cluster().available()) GTEST_SKIP() << cluster().whyNot();
        const std::string db = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        uri_ = cluster().createDatabase(lower(db));
        db_ = lower(db);
    }
    static std::string lower(std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }
    std::unique_ptr<tsql::Connection> connect(int lockTimeoutMs = 10000) {
        pg::PgOptions o;
        o.uri = uri_;
        o.lockTimeoutMs = lockTimeoutMs;
        return pg::PgBackend(o).connect();
    }
    void run(const std::string& sql) { cluster().run(db_, sql); }

    // All rows of a statement with its parameters bound in order.
    static std::vector<std::vector<Value>> rows(tsql::Connection& c, const std::string& sql,
                                                std::vector<Value> params = {}) {
        auto st = c.prepare(sql);
        for (std::size_t i = 0; i < params.size(); ++i) st->bind(static_cast<int>(i + 1), params[i]);
        std::vector<std::vector<Value>> out;
        while (st->step()) {
            out.emplace_back();
            for (int k = 0; k < st->columnCount(); ++k) out.back().push_back(st->column(k));
        }
        return out;
    }
    static std::string errorClass(const std::function<void()>& f) {
        try {
            f();
        } catch (const tsql::Error& e) {
            return e.cls;
        }
        return "none";
    }

    std::string uri_;
    std::string db_;
};

TEST_F(PgBackendTest, ValuesOfEveryTypeRoundTripWithTheirDeclaredTypes) {
    run("create table t (i int, b bigint, s smallint, f bool, d float8, m numeric(19,4), u text, a varchar(10), "
        "c char(3), bl bytea, ts timestamp(3), dt date);"
        "create table gw_columns (relation text, column_name text, decl_type text);"
        "insert into gw_columns values ('t','i','int'), ('t','u','nvarchar(50)'), ('t','a','varchar(10)'), "
        "('t','m','money'), ('t','ts','datetime'), ('v','u','ntext'), ('v','a','varchar(10)');"
        "create view v as select u, a from t");
    auto c = connect();
    c->begin(true);
    auto ins = c->prepare("insert into t values (:i, :b, ?3, :f::int::bool, :d, :m, :u, :a, :c, :bl, :ts, :dt)");
    ASSERT_EQ(ins->parameterCount(), 12);
    EXPECT_EQ(ins->parameterName(1), ":i");
    EXPECT_EQ(ins->parameterName(3), "");
    const std::string bytes("\0\x01\xff' \\x", 7);
    const std::vector<Value> in = {std::int64_t(-7),
                                   std::int64_t(1) << 40,
                                   std::int64_t(3),
                                   std::int64_t(1),
                                   0.1,
                                   12.3456,
                                   std::string("سلام ی ک"),
                                   std::string("abc"),
                                   std::string("xy"),
                                   tsql::Blob{bytes},
                                   std::string("2026-12-13 09:41:07.5"),
                                   std::string("2026-03-01")};
    for (std::size_t k = 0; k < in.size(); ++k) ins->bind(static_cast<int>(k + 1), in[k]);
    EXPECT_FALSE(ins->step());
    EXPECT_EQ(ins->changes(), 1);
    ins->reset();
    for (std::size_t k = 0; k < in.size(); ++k) ins->bind(static_cast<int>(k + 1), Value{});
    EXPECT_FALSE(ins->step());

    auto sel =
        c->prepare("select i, b, s, f, d, m, u, a, c, bl, ts, dt, i + 1 as \"Next\" from t order by i nulls last");
    // The shape is known before the first row.
    ASSERT_EQ(sel->columnCount(), 13);
    EXPECT_EQ(sel->columnName(12), "Next");
    const std::vector<std::string> decl = {
        "int",         "bigint", "smallint",       "bit",      "float", "money", "nvarchar(50)",
        "varchar(10)", "nchar",  "varbinary(max)", "datetime", "date",  ""};
    for (int k = 0; k < 13; ++k) EXPECT_EQ(sel->columnDeclType(k), decl[static_cast<std::size_t>(k)]) << k;
    ASSERT_TRUE(sel->step());
    const std::vector<Value> out = {std::int64_t(-7),
                                    std::int64_t(1) << 40,
                                    std::int64_t(3),
                                    std::int64_t(1),
                                    0.1,
                                    12.3456,
                                    std::string("سلام ی ک"),
                                    std::string("abc"),
                                    std::string("xy "),
                                    tsql::Blob{bytes},
                                    std::string("2026-12-13 09:41:07.500"),
                                    std::string("2026-03-01 00:00:00.000"),
                                    std::int64_t(-6)};
    for (int k = 0; k < 13; ++k) EXPECT_EQ(sel->column(k), out[static_cast<std::size_t>(k)]) << k;
    ASSERT_TRUE(sel->step());
    for (int k = 0; k < 13; ++k) EXPECT_EQ(sel->column(k).index(), 0u) << k;
    EXPECT_FALSE(sel->step());
    EXPECT_EQ(sel->changes(), 0);
    // A view's columns carry the types declared for the view.
    auto view = c->prepare("select u, a from v");
    EXPECT_EQ(view->columnDeclType(0), "ntext");
    EXPECT_EQ(view->columnDeclType(1), "varchar(10)");
    c->commit();
    EXPECT_EQ(c->totalChanges(), 2);
}

TEST_F(PgBackendTest, ParametersTakeTheTypeOfWhereTheyStand) {
    run("create table t (k int primary key, at timestamp(3), price numeric(12,2), name varchar(20));"
        "insert into t values (1, '2026-01-02 03:04:05', 9.5, 'a'), (2, '2026-02-01', 20, 'b')");
    auto c = connect();
    c->begin(false);
    // An int against an int4 key, a date text against a timestamp, a float against numeric.
    EXPECT_EQ(rows(*c, "select k from t where k = :k", {std::int64_t(2)}),
              (std::vector<std::vector<Value>>{{std::int64_t(2)}}));
    EXPECT_EQ(rows(*c, "select k from t where at < :d", {std::string("2026-01-10 00:00:00.000")}).size(), 1u);
    EXPECT_EQ(rows(*c, "select k from t where price > :p", {9.25}).size(), 2u);
    // The same text bound with other types, and a parameter on its own keeps its bound type.
    EXPECT_EQ(rows(*c, "select :v as v", {std::int64_t(5)})[0][0], Value(std::int64_t(5)));
    EXPECT_EQ(rows(*c, "select :v as v", {std::string("x")})[0][0], Value(std::string("x")));
    EXPECT_EQ(rows(*c, "select :v as v", {2.5})[0][0], Value(2.5));
    EXPECT_EQ(rows(*c, "select :v as v", {Value{}})[0][0], Value{});
    // A parameter whose place gives it no type, inside the transaction and without breaking it.
    EXPECT_EQ(rows(*c, "select count(*) from t where :name is null", {Value{}})[0][0], Value(std::int64_t(2)));
    EXPECT_EQ(rows(*c, "select count(*) from t where :name is null", {std::string("a")})[0][0], Value(std::int64_t(0)));
    // A NUL cannot be stored in a text; it is refused rather than cut off.
    EXPECT_EQ(errorClass([&] { rows(*c, "select :v as v", {std::string("a\0b", 3)}); }), "sql");
    c->rollback();
}

TEST_F(PgBackendTest, ErrorsCarryTheGatewaysClasses) {
    run("create table t (k int primary key, v int); insert into t values (1, 0)");
    auto c = connect(300);
    // A text that does not compile fails at prepare; the transaction is then rolled back whole.
    c->begin(true);
    EXPECT_EQ(errorClass([&] { c->prepare("selec 1"); }), "sql");
    EXPECT_EQ(errorClass([&] { c->commit(); }), "sql");  // a failed transaction never reports success
    EXPECT_FALSE(c->inTransaction());

    EXPECT_EQ(errorClass([&] {
                  c->begin(true);
                  rows(*c, "insert into t values (:k, 0)", {std::int64_t(1)});
              }),
              "sql");
    c->rollback();

    // A row locked by another connection longer than the lock timeout: busy.
    auto other = connect();
    other->begin(true);
    rows(*other, "update t set v = 1 where k = 1");
    c->begin(true);
    EXPECT_EQ(errorClass([&] { rows(*c, "update t set v = 2 where k = 1"); }), "busy");
    c->rollback();
    other->rollback();

    // The request's deadline is the server's statement timeout, and the connection serves on.
    c->begin(false);
    c->setDeadline(std::chrono::steady_clock::now() + 200ms);
    EXPECT_EQ(errorClass([&] { rows(*c, "select pg_sleep(5)"); }), "timeout");
    c->rollback();
    c->setDeadline(std::chrono::steady_clock::time_point::max());
    c->begin(false);
    EXPECT_EQ(rows(*c, "select count(*) from t")[0][0], Value(std::int64_t(1)));
    c->commit();

    // A connection the server ends inside a transaction is unavailable; one it ended between
    // transactions (a pooled connection after a server restart) is opened again unnoticed.
    const std::string kill = "select pg_terminate_backend(pid) from pg_stat_activity where datname = '" + db_ +
                             "' and application_name = 'sqlgate' and pid <> pg_backend_pid()";
    c->begin(false);
    rows(*c, "select 1");
    run(kill);
    EXPECT_EQ(errorClass([&] { rows(*c, "select 1"); }), "unavailable");
    c->rollback();
    c->begin(false);
    EXPECT_EQ(rows(*c, "select 1")[0][0], Value(std::int64_t(1)));
    c->commit();
    run(kill);
    c->begin(false);
    EXPECT_EQ(rows(*c, "select 2")[0][0], Value(std::int64_t(2)));
    c->commit();
}

TEST_F(PgBackendTest, LastIdentityIsTheKeyOfThisConnectionsInsert) {
    run("create table a (id int generated by default as identity primary key, x text);"
        "create table b (id int generated by default as identity (start with 1000) primary key, y text);"
        "create function a_log() returns trigger language plpgsql as $$ begin "
        "insert into b (y) values (new.x); return new; end $$;"
        "create trigger a_log after insert on a for each row execute function a_log();"
        "insert into a (x) values ('seed')");
    auto c = connect();
    c->begin(true);
    EXPECT_EQ(c->lastIdentity("a"), std::nullopt);  // nothing inserted by this connection yet
    rows(*c, "insert into a (x) values (:x)", {std::string("one")});
    EXPECT_EQ(c->lastIdentity("a"), std::int64_t(2));  // not the trigger's key in b
    EXPECT_EQ(c->lastIdentity("dbo.[A]"), std::int64_t(2));
    EXPECT_EQ(c->lastIdentity("b"), std::nullopt);  // inserted by the trigger, not the statement
    c->commit();
    c->begin(true);
    EXPECT_EQ(c->lastIdentity("a"), std::nullopt);  // a new transaction
    // A key given explicitly after one drawn in this session: not the earlier drawn key.
    rows(*c, "insert into a (x) values ('two')");
    rows(*c, "insert into a (id, x) values (60, 'explicit')");
    EXPECT_EQ(c->lastIdentity("a"), std::nullopt);
    rows(*c, "insert into a default values");
    EXPECT_EQ(c->lastIdentity("a"), std::int64_t(4));
    c->rollback();

    // Keys given explicitly on a fresh connection: no identity, and the transaction goes on.
    auto d = connect();
    d->begin(true);
    rows(*d, "insert into a (id, x) values (50, 'explicit')");
    EXPECT_EQ(d->lastIdentity("a"), std::nullopt);
    EXPECT_EQ(rows(*d, "select count(*) from a")[0][0], Value(std::int64_t(3)));
    rows(*d, "insert into a (x) values ('drawn')");
    EXPECT_EQ(d->lastIdentity("A"), std::int64_t(5));
    d->commit();
}

TEST_F(PgBackendTest, CatalogFollowsTheSchema) {
    run("create table gw_columns (relation text, column_name text, decl_type text, column_spelling text);"
        "create table p (id int generated always as identity primary key, title varchar(20));"
        "create table q (id serial primary key); create table r (id int primary key);"
        "insert into gw_columns values ('p', 'id', 'int', 'ID'), ('p', 'title', 'nvarchar(20)', 'Title')");
    auto c = connect();
    c->begin(false);
    const tsql::Catalog first = c->catalog(-1);
    EXPECT_EQ(first.columns.size(), 2u);
    EXPECT_EQ(first.columns[1].declType, "nvarchar(20)");
    EXPECT_EQ(first.columns[1].column, "Title");
    std::vector<std::string> ids = first.identityTables;
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"p", "q"}));
    const tsql::Catalog same = c->catalog(first.version);
    EXPECT_EQ(same.version, first.version);
    EXPECT_TRUE(same.columns.empty());
    // Result columns answer with the schema's spelling unless aliased.
    auto st = c->prepare("select *, title as t, title as \"TITLE\" from p");
    EXPECT_EQ(st->columnName(0), "ID");
    EXPECT_EQ(st->columnName(1), "Title");
    EXPECT_EQ(st->columnName(2), "t");
    EXPECT_EQ(st->columnName(3), "TITLE");
    c->commit();

    run("insert into gw_columns values ('r', 'id', 'int', 'id')");
    c->begin(false);
    const tsql::Catalog after = c->catalog(first.version);
    EXPECT_NE(after.version, first.version);
    EXPECT_EQ(after.columns.size(), 3u);
    c->commit();
    run("alter table r add column z int");
    c->begin(false);
    EXPECT_NE(c->catalog(after.version).version, after.version);
    c->commit();
}

TEST_F(PgBackendTest, SortsWithoutIndexReadsThePlan) {
    run("create table s (k int primary key, loose int, shop int);"
        "insert into s select g, g % 97, g % 5 from generate_series(1, 20000) g; analyze s");
    auto c = connect();
    c->begin(false);
    EXPECT_FALSE(c->sortsWithoutIndex("select * from s order by k limit 10"));
    EXPECT_TRUE(c->sortsWithoutIndex("select * from s order by loose limit 10"));
    EXPECT_TRUE(c->sortsWithoutIndex("select * from s where shop = :shop order by loose limit 10"));
    EXPECT_FALSE(c->sortsWithoutIndex("select * from s where shop = :shop order by k limit 10"));
    // The probe leaves the transaction as it was.
    EXPECT_EQ(rows(*c, "select count(*) from s")[0][0], Value(std::int64_t(20000)));
    c->commit();
}

TEST_F(PgBackendTest, PasswordNeverAppearsInMessages) {
    const std::filesystem::path file = cluster().folder().string() + "-password";
    const std::string secret = "s3cr3t-Pa55";
    { std::ofstream(file) << secret << "\n"; }
    auto mustNotShow = [&](const std::string& message) {
        EXPECT_EQ(message.find(secret), std::string::npos) << message;
    };
    // In the address itself: refused, and the message shows it redacted.
    try {
        pg::PgOptions o;
        o.uri = "postgres://u:" + secret + "@127.0.0.1:1/x";
        pg::PgBackend b(o);
        ADD_FAILURE() << "a password in the address was taken";
    } catch (const std::invalid_argument& e) {
        mustNotShow(e.what());
    }
    EXPECT_EQ(pg::redactUri("postgresql://u:" + secret + "@h/db?password=" + secret + "&sslmode=disable"),
              "postgresql://u:***@h/db?password=***&sslmode=disable");
    EXPECT_EQ(pg::redactUri("host=h password='" + secret + "' dbname=x"), "host=h password=*** dbname=x");

    pg::PgOptions o;
    o.passwordFile = file.string();
    // A server that is not there.
    o.uri = "postgres://nobody@127.0.0.1:1/x";
    try {
        pg::PgBackend(o).connect();
        ADD_FAILURE() << "connected to nothing";
    } catch (const tsql::Error& e) {
        EXPECT_EQ(e.cls, "unavailable");
        mustNotShow(e.what());
    }
    // A server message that would echo it.
    o.uri = uri_;
    auto c = pg::PgBackend(o).connect();
    c->begin(false);
    try {
        c->prepare("select '" + secret + "'::int");
        ADD_FAILURE() << "no error";
    } catch (const tsql::Error& e) {
        mustNotShow(e.what());
    }
    c->rollback();
    std::filesystem::remove(file);
}

// The first statement of a transaction goes in one round trip with its BEGIN, and an insert with
// the read-back of its key: each of them can fail halfway without failing the transaction.
TEST_F(PgBackendTest, StatementsSentTogetherFailApart) {
    run("create table a (id int generated by default as identity primary key, x text not null);"
        "create table src (x text)");
    auto c = connect();
    // A parameter whose place gives it no type, as the first statement: prepared again as text.
    c->begin(false);
    EXPECT_EQ(rows(*c, "select count(*) from a where :x is null", {Value{}})[0][0], Value(std::int64_t(0)));
    EXPECT_EQ(rows(*c, "select count(*) from a")[0][0], Value(std::int64_t(0)));
    c->commit();

    // An insert that adds no row, on a connection that never drew a key: reading its key back
    // fails in the server, the transaction goes on.
    c->begin(true);
    rows(*c, "insert into a (x) select x from src");
    EXPECT_EQ(c->lastIdentity("a"), std::nullopt);
    rows(*c, "insert into a (x) values ('one'), ('two')");
    EXPECT_EQ(c->lastIdentity("a"), std::int64_t(2));
    // A statement in between: the key is read again and is the same.
    EXPECT_EQ(rows(*c, "select count(*) from a")[0][0], Value(std::int64_t(2)));
    EXPECT_EQ(c->lastIdentity("a"), std::int64_t(2));
    c->commit();

    // An insert as the first statement: BEGIN, the insert and its key in one round trip.
    c->begin(true);
    rows(*c, "insert into a (x) values ('three')");
    EXPECT_EQ(c->lastIdentity("a"), std::int64_t(3));
    c->commit();
    // A failing insert with its key's read-back fails the transaction, as any failing statement.
    c->begin(true);
    EXPECT_EQ(errorClass([&] { rows(*c, "insert into a (x) values (null)"); }), "sql");
    EXPECT_EQ(errorClass([&] { rows(*c, "insert into a (x) values (:x)", {std::string("z")}); }), "sql");
    c->rollback();
    c->begin(false);
    EXPECT_EQ(rows(*c, "select count(*) from a")[0][0], Value(std::int64_t(3)));
    c->commit();
}

// A table lock goes ahead of the statement after it, in its round trip: held from that statement
// on, its failure is that statement's, and COMMIT takes one that no statement followed.
TEST_F(PgBackendTest, LockGoesAheadOfTheNextStatement) {
    run("create table a (id int generated by default as identity primary key, x text not null)");
    const std::string lock = "select pg_advisory_xact_lock(4242)";
    auto tryLock = [&](tsql::Connection& other) {
        other.begin(false);
        const Value got = rows(other, "select pg_try_advisory_xact_lock(4242)")[0][0];
        other.commit();
        return got == Value(std::int64_t(1));
    };
    auto a = connect(200);
    auto b = connect(200);
    for (bool first : {true, false}) {
        SCOPED_TRACE(first ? "first statement" : "later statement");
        a->begin(true);
        if (!first) rows(*a, "select 1");
        a->execWithNext(lock);
        EXPECT_TRUE(tryLock(*b)) << "held back until a statement follows";
        rows(*a, "insert into a (x) values ('locked')");
        EXPECT_FALSE(tryLock(*b));
        a->commit();
        EXPECT_TRUE(tryLock(*b));
    }

    // Held by another: the statement after the lock fails as busy and does nothing.
    b->begin(true);
    b->execWithNext(lock);
    rows(*b, "select 1");
    for (bool first : {true, false}) {
        a->begin(true);
        if (!first) rows(*a, "select 1");
        a->execWithNext(lock);
        EXPECT_EQ(errorClass([&] { rows(*a, "insert into a (x) values ('waited')"); }), "busy");
        a->rollback();
    }
    b->commit();
    a->begin(false);
    EXPECT_EQ(rows(*a, "select count(*) from a")[0][0], Value(std::int64_t(2)));
    a->commit();

    // A lock that no statement followed: COMMIT still answers for the transaction.
    a->begin(true);
    rows(*a, "insert into a (x) values ('last')");
    a->execWithNext(lock);
    a->commit();
    a->begin(false);
    a->execWithNext(lock);
    a->rollback();
    EXPECT_TRUE(tryLock(*b));
    b->begin(false);
    EXPECT_EQ(rows(*b, "select count(*) from a")[0][0], Value(std::int64_t(3)));
    b->commit();
}

// The numbering unit, warm: its table lock goes with the first statement (and BEGIN), each insert
// with the read-back of its key, and the key and number it answers are the engine's own: four
// round trips with COMMIT.
TEST_F(PgBackendTest, NumberingUnitGoesInFourRoundTrips) {
    run("create table prof (k int generated by default as identity primary key, num int, series int);"
        "create table line (k int generated by default as identity primary key, prof int);"
        "create table gw_columns (relation text, column_name text, decl_type text, column_spelling text);"
        "insert into gw_columns values ('prof', 'k', 'int', 'k'), ('prof', 'num', 'int', 'num'),"
        " ('prof', 'series', 'int', 'series'), ('line', 'k', 'int', 'k'), ('line', 'prof', 'int', 'prof')");
    const std::string unit =
        "declare @num int, @key int;\n"
        "select @num = isnull(max(num),0)+1 from prof with (updlock, holdlock) where series = :s;\n"
        "insert into prof (num, series) values (@num, :s);\n"
        "set @key = SCOPE_IDENTITY();\n"
        "insert into line (prof) values (@key);\n"
        "select @key as k, @num as n";
    tsql::Engine engine;
    auto c = connect();
    auto& pgc = dynamic_cast<pg::PgConnection&>(*c);
    std::uint64_t trips = 0;
    for (std::int64_t n = 1; n <= 3; ++n) {
        const std::uint64_t before = pgc.roundTrips();
        c->begin(true);
        tsql::ExecResult r = engine.execute(*c, unit, {{"s", std::int64_t(7)}});
        c->commit();
        trips = pgc.roundTrips() - before;
        ASSERT_EQ(r.results.size(), 1u);
        EXPECT_EQ(r.results[0].rows, (std::vector<std::vector<Value>>{{Value(n), Value(n)}}));
        EXPECT_EQ(r.results[0].columns[0].type, tsql::ColType::Int);
    }
    EXPECT_EQ(trips, 4u);
    c->begin(false);
    EXPECT_EQ(rows(*c, "select count(*) from line where prof in (1, 2, 3)")[0][0], Value(std::int64_t(3)));
    c->commit();
}

}  // namespace
