// Procedural batches: the customer batches the client sends, the units of work it builds (number,
// insert, read the key back), EXEC, and how typed variables convert values.
#include "Fixture.h"
#ifdef TSQL_POSTGRES_CORPUS
#include "PgFixture.h"
#endif

#include <gtest/gtest.h>

#include <thread>

using tsqltest::Db;

namespace {

// Numbers the new account as max(det_Num)+1 under parent 1, copies the parent row's DeptFree and
// Dept, inserts, then reads the key back through @@IDENTITY along with the det_code the database
// filled in. The text '88231' goes into an int variable and must read back as 88231. Only the last
// SELECT returns rows.
const char* kAddNewDet =
    "declare @det_Key int;\r\ndeclare @det_ParentKey int;\r\ndeclare @det_code nvarchar(25);\r\ndeclare @det_Num int;\r\n"
    "declare @det_Name nvarchar(255);\r\ndeclare @det_OtherName nvarchar(255);\r\ndeclare @det_GovCode nvarchar(30);\r\n"
    "declare @det_DeptFree int;\r\ndeclare @det_Dept int;\r\ndeclare @abKey int;\r\n"
    "set @det_ParentKey = 1\r\nset @det_Name = 'علي رضايي'\r\nset @det_OtherName = 'تهران، خيابان آزادي'\r\n"
    "set @det_GovCode = '09121234567'\r\nset @abKey = '88231'\r\n"
    "select @det_Num=(select IsNull(max(det_Num),0)+1 from _dets where det_ParentKey = @det_ParentKey);\r\n"
    "if (@det_Num is null) begin set @det_Num = 1; end;\r\n"
    "select @det_DeptFree=(select det_DeptFree from _dets where det_Key = @det_ParentKey);\r\n"
    "select @det_Dept=(select det_Dept from _dets where det_Key = @det_ParentKey);\r\n"
    "insert into _Dets (det_ParentKey, det_Num,det_Name, det_OtherName, det_DeptFree, det_Dept,det_GovCode,\r\n"
    "det_Kind,det_ChildrenDigitCount, det_DashChildrenCode, det_RC1, det_AddressBookKey)\r\n"
    "values (@det_ParentKey, @det_Num, @det_Name, @det_OtherName, @det_DeptFree, @det_Dept, @det_GovCode,0,0,0,1,@abKey);\r\n"
    "set @det_Key = @@IDENTITY;\r\nset @det_code = (select det_code from _dets where det_key=@det_Key);\r\n"
    "select @det_Key as detkey, @det_code as detcode;";

// The insert takes its name columns from the _dets row with key 3 by INSERT ... SELECT, and ic_Num
// is max(ic_Num)+1 under parent 310; the tests expect key 2 and code 310-2.
const char* kAddNewInvCenter =
    "declare @det_Key int;\r\ndeclare @ic_Key int;\r\ndeclare @ic_code nvarchar(25);\r\ndeclare @ic_ParentKey int;\r\n"
    "declare @ic_Num int;\r\nset @det_Key = 3\r\nset @ic_ParentKey = 310\r\n"
    "set @ic_Num = (select IsNull(max(ic_Num),0)+1 from _InvCenters where ic_ParentKey = @ic_ParentKey);\r\n"
    "INSERT INTO _InvCenters(ic_DetKey,ic_ParentKey,ic_Num,\r\nic_CDC,ic_DCC,ic_Name,ic_OName,ic_Roles,ic_SalesDebSide,ic_Blocked)\r\n"
    "select det_key, @ic_ParentKey, @ic_Num,0, 0, det_name, det_othername,5,0,0\r\nfrom _dets\r\nwhere det_key = @det_Key;\r\n"
    "set @ic_Key = @@IDENTITY;\r\nset @ic_code = (select ic_code from _InvCenters where ic_key=@ic_Key);\r\n"
    "select @ic_Key as ickey, @ic_code as iccode;";

// With max(pr_Num) at 3 in series 1403, a call for 1403 numbers 4 and a call for 1404 numbers 1.
// The second SCOPE_IDENTITY() comes after the sh_relations insert, yet the tests expect it to
// still give the _Proformas key, which sh_relations also receives.
const char* kNumberingUnit =
    "SET XACT_ABORT ON;\nBEGIN TRAN;\ndeclare @num int;\n"
    "select @num = isnull(max(pr_Num),0)+1 from _Proformas with (updlock, holdlock) where pr_Series = :series;\n"
    "insert into _Proformas (pr_Series, pr_Num, pr_CustKey) values (:series, @num, :cust);\n"
    "insert into sh_sale.dbo.sh_relations(prkey) values (SCOPE_IDENTITY());\n"
    "select SCOPE_IDENTITY() as pr_key, @num as pr_Num;\nCOMMIT;";

// The update matches only while payamount >= :m, so a large :m changes no row, @@ROWCOUNT is 0 and
// the severity-16 RAISERROR turns into an error.
const char* kTakeOne =
    "update sh_sale.dbo.sh_CustomerPay set payamount = payamount - :m where prkey = 1 and paynum = 1 and payflags = 0 and payamount >= :m\n"
    "if @@ROWCOUNT <> 1 raiserror('not exactly one row', 16, 1)";

}  // namespace

#ifdef TSQL_POSTGRES_CORPUS
// The same batches on PostgreSQL: variables, IF, @@IDENTITY and SCOPE_IDENTITY, the numbering unit.
TEST(BatchOnPostgres, CustomerBatchesAndUnitOfWorkGiveTheSameRows) {
    REQUIRE_POSTGRES();
    auto schema = tsqltest::testSchema(tsql::Dialect::Postgres);
    // A fresh database for each run, so the keys match the SQLite expectations.
    auto conn = tsqltest::PgCluster::instance().connect(tsqltest::PgCluster::instance().freshDatabase());
    tsqltest::PgRunner pg(conn.get(), {schema.identityTables.begin(), schema.identityTables.end()});
    auto text = [&](const char* sql, const tsql::Params& p = {}) {
        // Translates the whole batch against the PostgreSQL schema, runs it and renders the
        // results as text.
        return tsqltest::execText(pg.run(*tsql::detail::translateProgram(sql, &schema), p));
    };
    // The rows equal the SQLite run's; the header types print as null here, where the SQLite run
    // prints int and text.
    EXPECT_EQ(text(kAddNewDet), "detkey:null,detcode:null\n3|00320002");
    EXPECT_EQ(
        text("select det_Num, det_Name, det_GovCode, det_AddressBookKey, det_RC1 from _dets where det_Key = 3"),
        "det_Num:null,det_Name:null,det_GovCode:null,det_AddressBookKey:null,det_RC1:null\n2|علي رضايي|09121234567|88231|1");
    EXPECT_EQ(text(kAddNewInvCenter), "ickey:null,iccode:null\n2|310-2");
    EXPECT_EQ(text(kNumberingUnit, {{"series", std::int64_t(1403)}, {"cust", std::int64_t(1)}}),
              "pr_key:null,pr_Num:null\n4|4");
    EXPECT_EQ(text(kNumberingUnit, {{"series", std::int64_t(1404)}, {"cust", std::int64_t(1)}}),
              "pr_key:null,pr_Num:null\n5|1");
    EXPECT_EQ(text("select prkey from sh_sale.dbo.sh_relations where prkey >= 4"), "prkey:null\n4\n5");
    EXPECT_EQ(text(kTakeOne, {{"m", std::int64_t(1000)}}), "rows=1");
    // The oversized amount must still end the batch through RAISERROR on this backend.
    EXPECT_THROW(text(kTakeOne, {{"m", std::int64_t(10000000)}}), tsql::Error);
}
#else
TEST(Batch, CustomerBatchesCreateDetailAccountAndInvoiceCentre) {
    tsql::Engine engine;
    Db db(engine);
    tsql::ExecResult r = db.run(kAddNewDet);
    ASSERT_EQ(r.results.size(), 1u) << "assignments return no rows, only the final SELECT does";
    // A result renders as name:type pairs, then one line per row with | between the values.
    EXPECT_EQ(tsqltest::execText(r), "detkey:int,detcode:text\n3|00320002");
    EXPECT_EQ(
        db.text("select det_Num, det_Name, det_GovCode, det_AddressBookKey, det_RC1 from _dets where det_Key = 3"),
        "det_Num:int,det_Name:text,det_GovCode:text,det_AddressBookKey:int,det_RC1:int\n2|علي رضايي|09121234567|88231|1");
    EXPECT_EQ(db.text(kAddNewInvCenter), "ickey:int,iccode:text\n2|310-2");
    EXPECT_EQ(db.text("select ic_DetKey, ic_Num, ic_Name, ic_Roles from _InvCenters where ic_Key = 2"),
              "ic_DetKey:int,ic_Num:int,ic_Name:text,ic_Roles:int\n3|2|علي رضايي|5");
}

TEST(Batch, UnitOfWorkNumbersInsertsAndReadsTheKeyBack) {
    tsql::Engine engine;
    Db db(engine);
    const char* unit = kNumberingUnit;
    EXPECT_EQ(db.text(unit, {{"series", std::int64_t(1403)}, {"cust", std::int64_t(1)}}), "pr_key:int,pr_Num:int\n4|4");
    EXPECT_EQ(db.text(unit, {{"series", std::int64_t(1404)}, {"cust", std::int64_t(1)}}), "pr_key:int,pr_Num:int\n5|1");
    EXPECT_EQ(db.text("select prkey from sh_sale.dbo.sh_relations where prkey >= 4"), "prkey:int\n4\n5");
    // The other form of reading the key back in the same request.
    EXPECT_EQ(
        db.text("insert into _Proformas (pr_Series, pr_Num) output inserted.pr_key, INSERTED.pr_Num values (1405, 1)"),
        "pr_key:int,pr_Num:int\n6|1");
    EXPECT_EQ(db.text("delete from _Proformas output deleted.pr_key where pr_Series = 1405"), "pr_key:int\n6");
    // An insert of no rows leaves no key, even though the connection inserted before.
    EXPECT_EQ(db.text("insert into _Arts (art_Dept) select 1 where 1 = 0; select SCOPE_IDENTITY() k, @@IDENTITY i"),
              "k:int,i:int\nNULL|NULL");
}

TEST(Batch, ControlFlowAndRowCount) {
    tsql::Engine engine;
    Db db(engine);
    // A string literal types as ansitext, a varchar, and the ELSE branch is skipped.
    EXPECT_EQ(db.text("declare @n int = 5\nif @n > 3 select 'big' s else select 'small' s"), "s:ansitext\nbig");
    EXPECT_EQ(
        db.text("declare @n int = 1\nif @n > 3 begin select 'big' s end\nelse begin set @n = @n + 10; select @n s end"),
        "s:int\n11");
    const char* takeOne = kTakeOne;
    EXPECT_EQ(db.text(takeOne, {{"m", std::int64_t(1000)}}), "rows=1");
    // Severity 16 ends the batch, and its message becomes a sql-class error.
    EXPECT_EQ(db.error(takeOne, {{"m", std::int64_t(10000000)}}), "sql: not exactly one row");
    // Severity 10 is informational: the batch goes on and the SELECT's row comes back.
    EXPECT_EQ(db.text("raiserror('just a note', 10, 1); select 1 x"), "x:int\n1");
    EXPECT_EQ(
        db.text(
            "declare @c int\nselect @c = count(*) from sh_sale.dbo.sh_users where sh_flags = 1\nselect @c c, @@ROWCOUNT r"),
        "c:int,r:int\n2|1");
}

TEST(Batch, VariablesConvertAsSqlServerAssigns) {
    tsql::Engine engine;
    Db db(engine);
    struct C {
        const char* sql;
        const char* want;
    };
    // Worked cases: nvarchar(3) cuts 'abcdef' to abc; varchar(2) keeps two characters; ' 42 '
    // trims to 42; 2.9 truncates to 2, not 3; money keeps four decimals, so 2.34567 becomes
    // 2.3457; 12 stored in nvarchar concatenates with 'x'; 1 += 2 * 10 gives 21; a SELECT
    // assignment over no rows leaves @x NULL.
    const C cases[] = {
        {"declare @s nvarchar(3) = 'abcdef'; select @s v", "v:text\nabc"},
        {"declare @s varchar(2); set @s = 'دارد'; select @s v", "v:ansitext\nدا"},
        {"declare @i int = ' 42 '; select @i v", "v:int\n42"},
        {"declare @i int = 2.9; select @i v", "v:int\n2"},
        {"declare @m money = 2.34567; select @m v", "v:float\n2.3457"},
        {"declare @d datetime = '2024-03-20'; select @d v", "v:datetime\n2024-03-20 00:00:00.000"},
        {"declare @t nvarchar(20) = 12; select @t + 'x' v", "v:text\n12x"},
        {"declare @a int, @b int = 2; set @a = 1; set @a += @b * 10; select @a v", "v:int\n21"},
        {"declare @x int; select @x = sh_userid from sh_sale.dbo.sh_users where sh_userid > 100; select @x v",
         "v:int\nNULL"},
    };
    // A thrown error fails only its own case, so the remaining cases still run.
    for (const C& c : cases) {
        try {
            EXPECT_EQ(db.text(c.sql), c.want) << c.sql;
        } catch (const tsql::Error& e) {
            ADD_FAILURE() << e.what() << "\n" << c.sql;
        }
    }
    // Each must fail as a sql-class error: text that is not a number, 30 February, an undeclared
    // variable, and a subquery giving more than one row in both the SET and the SELECT form.
    for (const char* bad :
         {"declare @i int = '12x'", "declare @d datetime = '2024-02-30'", "declare @i int; set @j = 1",
          "declare @i int; set @i = (select sh_userid from sh_sale.dbo.sh_users)",
          "declare @i int; select @i = (select sh_userid from sh_sale.dbo.sh_users)"})
        EXPECT_EQ(db.error(bad).substr(0, 5), "sql: ") << bad;
}

TEST(Batch, ExecCallsRegisteredProcedures) {
    tsql::Engine engine;
    std::vector<std::vector<tsql::Value> > calls;
    // The registered names differ in case and qualification from the calls below, which still find
    // them.
    engine.registerProcedure("sh_GenerateReceiveArt", [&](tsql::Connection&, const std::vector<tsql::Value>& a) {
        calls.push_back(a);
        tsql::ExecResult r;
        r.rowsAffected = 2;
        return r;
    });
    engine.registerProcedure("SH_CALCULATETAX", [&](tsql::Connection&, const std::vector<tsql::Value>& a) {
        calls.push_back(a);
        // An argument of -1 makes this procedure throw, and the batch reports that as its error.
        if (a.size() == 1 && a[0] == tsql::Value(std::int64_t(-1)))
            throw tsql::Error(tsql::errclass::Sql, "no such line");
        return tsql::ExecResult{};
    });
    Db db(engine);
    using V = std::vector<tsql::Value>;
    // A tab after EXEC, blanks around the commas and a trailing semicolon still parse; the
    // procedure's rowsAffected of 2 prints as rows=2.
    EXPECT_EQ(db.text("EXEC\tsh_Sale.dbo.sh_GenerateReceiveArt 55120 , 17 , 3341 , 22;"), "rows=2");
    EXPECT_EQ(db.text("exec sh_sale.dbo.sh_CalculateTax 99120"), "rows=0");
    // Three calls in one batch: a variable holding 7, the :p parameter and a literal list;
    // calls[1] is the 99120 call above.
    db.run(
        "declare @k int = 7; EXECUTE sh_calculatetax @k; exec sh_CalculateTax :p; exec sh_CalculateTax 2.5, N'x', NULL",
        {{"p", std::string("8")}});
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0], (V{std::int64_t(55120), std::int64_t(17), std::int64_t(3341), std::int64_t(22)}));
    EXPECT_EQ(calls[2], (V{std::int64_t(7)}));
    // The parameter keeps its string value "8" and is not converted to a number.
    EXPECT_EQ(calls[3], (V{std::string("8")}));
    // N'x' arrives as a plain string and NULL as std::monostate.
    EXPECT_EQ(calls[4], (V{2.5, std::string("x"), std::monostate{}}));
    EXPECT_EQ(db.error("exec sh_sale.dbo.sh_CalculateTax -1"), "sql: no such line");
    // The message names the procedure without its database and schema.
    EXPECT_EQ(db.error("exec sh_sale.dbo.sh_nothing 1"), "sql: Could not find stored procedure 'sh_nothing'.");
}

TEST(Batch, ParametersBindByNameCaseInsensitivelyAndMustBeGiven) {
    tsql::Engine engine;
    Db db(engine);
    // :P1 binds the value given as p1.
    EXPECT_EQ(db.text("select sh_name from sh_sale.dbo.sh_users where sh_userid = :P1", {{"p1", std::int64_t(7)}}),
              "sh_name:text\nشعبه دو");
    EXPECT_EQ(db.error("select 1 where 1 = :p1 or 2 = :p2", {{"p1", std::int64_t(1)}}),
              "sql: no value given for parameter :p2")
        << "a missing parameter must not run as NULL";
    // Each SELECT of a batch gives its own result.
    tsql::ExecResult two = db.run("select 1 a; select 'x' b");
    EXPECT_EQ(two.results.size(), 2u);
}

namespace {
// The test database's connection, counting the statements the engine asks it to prepare.
class Counting : public tsql::Connection {
public:
    explicit Counting(tsql::Connection& c) : c_(c) {}
    // Counts prepare calls only; exec and every other call pass through uncounted.
    int prepared = 0;
    tsql::Dialect dialect() const override { return c_.dialect(); }
    std::unique_ptr<tsql::Statement> prepare(std::string_view sql) override {
        ++prepared;
        return c_.prepare(sql);
    }
    void exec(std::string_view sql) override { c_.exec(sql); }
    void begin(bool write) override { c_.begin(write); }
    void commit() override { c_.commit(); }
    void rollback() override { c_.rollback(); }
    bool inTransaction() const override { return c_.inTransaction(); }
    std::int64_t totalChanges() const override { return c_.totalChanges(); }
    void setDeadline(std::chrono::steady_clock::time_point d) override { c_.setDeadline(d); }
    std::optional<std::int64_t> lastIdentity(std::string_view t) override { return c_.lastIdentity(t); }
    tsql::Catalog catalog(std::int64_t v) override { return c_.catalog(v); }
    bool sortsWithoutIndex(const std::string& sql) override { return c_.sortsWithoutIndex(sql); }

private:
    // Held by reference, so the wrapped connection must outlive this wrapper.
    tsql::Connection& c_;
};
}  // namespace

// Values the engine holds (variables, the new key, @@ROWCOUNT, whole numbers) are not asked of the
// database; a result item without an alias, or a sum that leaves 64 bits, still is.
TEST(Batch, ValuesTheEngineHoldsNeedNoStatement) {
    tsql::Engine engine;
    Db db(engine);
    struct C {
        const char* sql;
        int statements;
        const char* want;
    };
    // Case 1 prepares only the insert: the key, 901 + 10 - 1 = 910, @@ROWCOUNT and @@IDENTITY all
    // come from the engine. Case 2 needs no statement: SCOPE_IDENTITY before any insert is NULL,
    // and NULL + 1 stays NULL. Case 4 has no aliases, so its names are taken as written, "@n" and
    // "@n + 1". The last case overflows 64 bits at 9223372036854775807 + 1 and has no expected
    // text; only its two statements are checked.
    const C cases[] = {
        {"declare @key int, @num int; insert into _Arts (art_Dept) values (7); set @key = SCOPE_IDENTITY();"
         " set @num = @key + 10 - 1; select @key as pr_key, @num as pr_Num, @@ROWCOUNT r, @@IDENTITY i",
         1, "pr_key:int,pr_Num:int,r:int,i:int\n901|910|1|901"},
        {"declare @k int = SCOPE_IDENTITY(); select @k k, @k + 1 as n, -5 as m, x = 0", 0,
         "k:int,n:int,m:int,x:int\nNULL|NULL|-5|0"},
        {"declare @u nvarchar(3), @a varchar(9) = 'abc'; select @a as a, @u as u", 1, "a:ansitext,u:text\nabc|NULL"},
        {"declare @n int = 3; select @n, @n + 1", 1, "@n:int,@n + 1:int\n3|4"},
        {"declare @n int = 3; select @n as n where @n > 1", 1, "n:int\n3"},
        {"declare @b bigint = 9223372036854775807; select @b as b", 1, "b:int\n9223372036854775807"},
        {"declare @b bigint = 9223372036854775807; select @b + 1 as b", 2, nullptr},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(c.sql);
        // A new wrapper for each case, so its count starts at zero.
        Counting counting(*db.conn);
        try {
            // Calls the engine on the wrapper rather than through db, so every prepare passes the
            // counter.
            tsql::ExecResult r = engine.execute(counting, c.sql, {});
            if (c.want) EXPECT_EQ(tsqltest::execText(r), c.want);
        } catch (const tsql::Error& e) {
            // An error counts as a failure only for cases that have expected text.
            if (c.want) ADD_FAILURE() << e.what();
        }
        EXPECT_EQ(counting.prepared, c.statements);
    }
}

TEST(Batch, OneEngineServesManyThreads) {
    // The 20 distinct statement texts below outnumber the 8 cache entries.
    tsql::Engine engine(8);  // a small cache, so that threads also evict each other's entries
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        // Each thread opens its own Db on the shared engine.
        threads.emplace_back([&, t] {
            Db db(engine);
            for (int i = 0; i < 150; ++i) {
                // i % 20 gives 20 statement texts, each run 7 or 8 times per thread.
                std::string sql = "select top(1) sh_name + ' ' + cast(" + std::to_string(i % 20) +
                                  " as varchar(5)) n from sh_sale.dbo.sh_users where sh_userid = :u order by sh_userid";
                // Each thread writes only its own slot of failures, so the threads share no
                // counter.
                if (db.text(sql, {{"u", std::int64_t(5)}}) != "n:text\nشعبه یک " + std::to_string(i % 20))
                    ++failures[t];
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures, (std::vector<int>{0, 0, 0, 0}));
}
#endif
