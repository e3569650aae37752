// The HTTP contract of sqlgate, against the real binary on loopback. The suite runs twice: over the
// embedded SQLite file and over PostgreSQL (VEZURED_TEST_BACKEND=postgres, see GatewayProcess.h);
// where the two databases answer differently, a test keeps one expectation per backend.
#include "gwtest/GatewayProcess.h"
#include "vezured_version.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <fstream>
#include <sstream>
#include <thread>

using gwtest::GatewayClient;
using gwtest::GatewayProcess;
using nlohmann::json;

namespace {

std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class GatewayHttp : public ::testing::Test {
protected:
    GatewayProcess gw;
    GatewayClient client{gw.port()};
};

}  // namespace

TEST_F(GatewayHttp, HealthAnswersWithoutCredentials) {
    auto r = client.get("/Ravok/health");
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.json(), (json{{"status", "ok"}, {"version", VEZURED_VERSION}}));
}

TEST_F(GatewayHttp, CredentialsAreChecked) {
    const std::string body = R"({"sql":"select 1 as one"})";
    struct Case {
        const char* what;
        httplib::Headers headers;
        int status;
    } cases[] = {
        {"none", {}, 401},
        {"wrong password", {httplib::make_basic_authentication_header(gwtest::kDemoUser, "demo-only-ravoK")}, 401},
        {"unknown user", {httplib::make_basic_authentication_header("ravok2", gwtest::kDemoPassword)}, 401},
        {"empty password", {httplib::make_basic_authentication_header(gwtest::kDemoUser, "")}, 401},
        {"not base64", {{"Authorization", "Basic !!!"}}, 401},
        {"other scheme", {{"Authorization", "Bearer cmF2b2s6ZGVtby1vbmx5LXJhdm9r"}}, 401},
        {"right", {httplib::make_basic_authentication_header(gwtest::kDemoUser, gwtest::kDemoPassword)}, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = client.post("/Ravok/execute", body, false, c.headers);
        ASSERT_EQ(r.status, c.status);
        if (c.status == 401)
            EXPECT_EQ(r.json()["error"]["class"], "auth");
        else
            EXPECT_EQ(r.json()["results"][0]["rows"], json::parse("[[1]]"));
    }
}

TEST_F(GatewayHttp, BadRequestsGetPlainErrors) {
    struct Case {
        const char* path;
        std::string body;
        int status;
        const char* cls;
        const char* messagePart;
    } cases[] = {
        {"/Ravok/execute", "{\"sql\": ", 400, "request", "malformed JSON"},
        {"/Ravok/execute", "[1,2]", 400, "request", "JSON object"},
        {"/Ravok/execute", "{}", 400, "request", "missing field: sql"},
        {"/Ravok/execute", R"({"sql": 5})", 400, "request", "sql must be a string"},
        {"/Ravok/execute", R"({"sql": "select 1", "params": [1]})", 400, "request", "params must be an object"},
        {"/Ravok/execute", R"({"sql": "select :p", "params": {":p": 1}})", 400, "request", "invalid parameter name"},
        {"/Ravok/execute", R"({"sql": "select :p", "params": {"p": true}})", 400, "request", "parameter p"},
        {"/Ravok/execute", R"({"sql": "select :p", "params": {"p": [1]}})", 400, "request", "parameter p"},
        {"/Ravok/execute", R"({"sql": "select :p", "params": {"p": {"blob": "a"}}})", 400, "request", "base64"},
        {"/Ravok/execute", R"({"sql": "select :p", "params": {"p": 18446744073709551615}})", 400, "request",
         "out of range"},
        {"/Ravok/execute", R"({"sql": "select :p", "params": {"p": 1, "P": 2}})", 400, "request", "twice"},
        {"/Ravok/execute", R"({"sql": "select * from no_such_table"})", 400, "sql", "no_such_table"},
        {"/Ravok/execute", R"({"sql": "selec 1"})", 400, "sql", "syntax error"},
        {"/Ravok/other", "{}", 404, "not_found", "unknown path"},
        {"/execute", "{}", 404, "not_found", "unknown path"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        auto r = client.post(c.path, c.body);
        ASSERT_EQ(r.status, c.status);
        auto err = r.json()["error"];
        EXPECT_EQ(err["class"], c.cls);
        EXPECT_NE(err["message"].get<std::string>().find(c.messagePart), std::string::npos) << err["message"];
    }
    EXPECT_EQ(client.get("/Ravok/nothing").status, 404);
    // The gateway still works after all that.
    EXPECT_EQ(client.rows("select 2 as two"), json::parse("[[2]]"));
}

TEST_F(GatewayHttp, RequestIsOneTransaction) {
    client.query("create table tx(id integer primary key, v text)");
    auto failed = client.execute("insert into tx values (1, 'first');\ninsert into tx values (1, 'duplicate key')");
    ASSERT_EQ(failed.status, 400);
    EXPECT_EQ(failed.json()["error"]["class"], "sql");
    EXPECT_EQ(client.rows("select count(*) from tx"), json::parse("[[0]]"));

    // A failing statement after a successful select and update: both undone, nothing returned.
    client.query("insert into tx values (5, 'kept')");
    auto mixed = client.execute("update tx set v = 'changed' where id = 5; select * from tx; select * from nowhere");
    ASSERT_EQ(mixed.status, 400);
    EXPECT_FALSE(mixed.json().contains("results"));
    EXPECT_EQ(client.rows("select v from tx"), json::parse(R"([["kept"]])"));

    auto ok = client.query("insert into tx values (2, 'a'); insert into tx values (3, 'b'); select count(*) from tx");
    EXPECT_EQ(ok["rowsAffected"], 2);
    EXPECT_EQ(ok["results"][0]["rows"], json::parse("[[3]]"));
}

TEST_F(GatewayHttp, TextCannotTakeOverTheTransaction) {
    client.query("create table own(v int)");
    for (const char* sql :
         {"insert into own values (1); commit; insert into nowhere values (1)",
          "insert into own values (1); end transaction",
          "insert into own values (1); rollback; insert into own values (2)", "begin; insert into own values (1)",
          "attach database 'other.db' as other", "pragma foreign_keys = off", "pragma journal_mode = delete"}) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(client.execute(sql).status, 400);
    }
    EXPECT_EQ(client.rows("select count(*) from own"), json::parse("[[0]]"));
    EXPECT_FALSE(std::filesystem::exists(gw.dataDir() / "other.db"));
    // Reading table layouts stays possible.
    EXPECT_EQ(client.rows("select COLUMN_NAME from INFORMATION_SCHEMA.COLUMNS where TABLE_NAME = 'own'"),
              json::parse(R"([["v"]])"));
    if (!gw.onPostgres()) EXPECT_EQ(client.rows("pragma table_info(own)")[0][1], "v");
}

TEST_F(GatewayHttp, ParametersOfEachTypeRoundTrip) {
    json params = {{"i", 9007199254740993LL},  // not representable as a double
                   {"neg", -42},
                   {"f", 2.0},
                   {"g", -1.5e-7},
                   {"s", "it's \"quoted\"\n\ttabbed \\ back"},
                   {"n", nullptr},
                   {"b", {{"blob", "AP8QgA=="}}}};
    // The type the database itself sees for each parameter.
    auto typeOf = [&](const char* p) {
        return (gw.onPostgres() ? "cast(pg_typeof(" + std::string(p) + ") as varchar(30))"
                                : "typeof(" + std::string(p) + ")");
    };
    auto j = client.query("select :i as i, " + typeOf(":i") + " as ti, :neg as neg, :f as f, " + typeOf(":f") +
                              " as tf, :g as g, :s as s, :n as n, :b as b, " + typeOf(":b") + " as tb",
                          params);
    auto cols = j["results"][0]["columns"];
    auto row = j["results"][0]["rows"][0];
    EXPECT_EQ(row[0].get<std::int64_t>(), 9007199254740993LL);
    EXPECT_EQ(row[1], gw.onPostgres() ? "bigint" : "integer");
    EXPECT_EQ(row[2], -42);
    EXPECT_TRUE(row[3].is_number_float());
    EXPECT_EQ(row[3].get<double>(), 2.0);
    EXPECT_EQ(row[4], gw.onPostgres() ? "double precision" : "real");
    EXPECT_EQ(row[5].get<double>(), -1.5e-7);
    EXPECT_EQ(row[6], params["s"]);
    EXPECT_TRUE(row[7].is_null());
    EXPECT_EQ(row[8], "AP8QgA==");
    EXPECT_EQ(row[9], gw.onPostgres() ? "bytea" : "blob");
    EXPECT_EQ(cols[0]["type"], "int");
    EXPECT_EQ(cols[3]["type"], "float");
    EXPECT_EQ(cols[8]["type"], "blob");
    EXPECT_EQ(cols[7]["type"], "null");
}

TEST_F(GatewayHttp, DeclaredColumnTypesReachTheClient) {
    gw.runOnDatabase("create table typed(i int, f float, u nvarchar(20), a varchar(20), d datetime, b varbinary(10))");
    client.query("insert into typed values (1, 1.5, 'u', 'a', '2026-01-02 03:04:05', :b)", {{"b", {{"blob", "AA=="}}}});
    client.query("insert into typed values (null, null, null, null, null, null)");
    auto rs = client.query("select * from typed where i is null")["results"][0];
    std::vector<std::string> types;
    for (auto& c : rs["columns"]) types.push_back(c["type"]);
    // Types come from the declarations, also when the only row is NULL.
    EXPECT_EQ(types, (std::vector<std::string>{"int", "float", "text", "ansitext", "datetime", "blob"}));
}

// Selects of variables, new keys and whole numbers are answered by the gateway itself; the answer
// must be byte for byte the database's own for the same values, which it gives when a WHERE that
// always holds makes the select a query ({w}, and {(} ... {)} around a SET's value).
TEST_F(GatewayHttp, HeldValuesAnswerAsTheDatabaseWould) {
    // Each form inserts into a table of its own ({t}), so that both draw the same keys.
    gw.runOnDatabase(
        "create table keyed_held(k integer primary key autoincrement, v nvarchar(10));"
        "create table keyed_asked(k integer primary key autoincrement, v nvarchar(10))");
    const std::string decl = "declare @key int, @num int, @n int, @big bigint, @u nvarchar(4), @a varchar(3);\n";
    const char* cases[] = {
        "insert into {t} (v) values ('a'); set @key = {(}SCOPE_IDENTITY(){)}; set @num = {(}@key + 10{)};"
        " select @key as pr_key, @num as pr_Num, @@ROWCOUNT as Done{w}",
        "insert into {t} (k, v) values (100, 'b'); set @key = {(}SCOPE_IDENTITY(){)};"
        " select @key as k, @@IDENTITY as i, SCOPE_IDENTITY() s{w}",
        "select SCOPE_IDENTITY() as k, @@IDENTITY as i, @n as n, @n + 1 as m, @@ROWCOUNT r{w}",
        "set @u = N'سلام دنیا'; set @a = 'abcdef'; select @u as u, @a as a, @a as [A b]{w}",
        "select @u as u, @a as a{w}",
        "set @n = {(}7{)}; select @n - 2 + 40 as x, -5 as y, 0 as Zero, total = @n{w}",
        "set @big = 9223372036854775807; select @big as b, @big - 1 as c, @n - @big as d{w}",
        "set @big = 9223372036854775807; select @big + 1 as b{w}",
        "set @n = 3; select @n, @n + 1{w}",
        "set @n = {(}@@ROWCOUNT{)}; if @n = 0 select @n as zero{w} else select @n as other{w}",
    };
    auto form = [](std::string text, bool database) {
        for (auto [marker, held, asked] : {std::tuple<std::string, std::string, std::string>{"{w}", "", " where 1 = 1"},
                                           {"{(}", "", "(select "},
                                           {"{)}", "", " where 1 = 1)"},
                                           {"{t}", "keyed_held", "keyed_asked"}})
            for (std::size_t p; (p = text.find(marker)) != std::string::npos;)
                text.replace(p, marker.size(), database ? asked : held);
        return text;
    };
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        auto held = client.execute(decl + form(c, false));
        auto asked = client.execute(decl + form(c, true));
        EXPECT_EQ(held.status, asked.status);
        EXPECT_EQ(held.body, asked.body);
    }
    // The numbering unit's answer itself.
    auto unit = client.query(decl + form(cases[0], false));
    EXPECT_EQ(unit["results"][0]["columns"],
              json::parse(R"([{"name":"pr_key","type":"int"},{"name":"pr_Num","type":"int"},)"
                          R"({"name":"Done","type":"int"}])"));
    auto row = unit["results"][0]["rows"][0];
    EXPECT_EQ(row[1].get<std::int64_t>(), row[0].get<std::int64_t>() + 10);
    EXPECT_EQ(row[2], 1);
}

TEST_F(GatewayHttp, BlobRoundTrip) {
    std::string bytes;
    for (int i = 0; i < 256 * 4; ++i) bytes += static_cast<char>(i % 256);
    std::string b64 = gwtest::base64(bytes);
    gw.runOnDatabase("create table files(name nvarchar(50), body image)");
    client.query("insert into files values (:n, :b)", {{"n", "all-bytes.bin"}, {"b", {{"blob", b64}}}});
    auto row = client.rows("select body, length(body) from files where name = :n", {{"n", "all-bytes.bin"}})[0];
    EXPECT_EQ(row[0], b64);
    EXPECT_EQ(row[1], 1024);
    // The empty blob stays a blob.
    client.query("insert into files values ('empty', :b)", {{"b", {{"blob", ""}}}});
    auto empty = client.query("select body from files where name = 'empty' and body is not null")["results"][0];
    EXPECT_EQ(empty["rows"], json::parse(R"([[""]])"));
    EXPECT_EQ(empty["columns"][0]["type"], "blob");
    if (!gw.onPostgres())
        EXPECT_EQ(client.rows("select typeof(body) from files where name = 'empty'"), json::parse(R"([["blob"]])"));
}

TEST_F(GatewayHttp, PersianTextRoundTrip) {
    const std::string name = "پیش فاکتور ۱۴۰۳/۰۱/۱۵ — مشتری «کيان» ي ك";
    gw.runOnDatabase("create table notes(id int, note nvarchar(200))");
    client.query("insert into notes values (1, :t)", {{"t", name}});
    client.query("insert into notes values (2, '" + name + "')");  // as a literal in the text
    auto rows = client.rows("select note, length(note) from notes order by id");
    ASSERT_EQ(rows.size(), 2u);
    for (auto& r : rows) {
        EXPECT_EQ(r[0], name);
        EXPECT_EQ(r[1], 40);  // characters, not bytes
    }
    EXPECT_EQ(client.rows("select count(*) from notes where note like :p", {{"p", "%مشتری%"}}), json::parse("[[2]]"));
}

TEST_F(GatewayHttp, AnswerIsValidJsonForAnyStoredText) {
    if (gw.onPostgres()) {
        // PostgreSQL keeps no invalid UTF-8 in a text and refuses an infinite product; control
        // characters are still escaped.
        auto r = client.execute("select :t as ctl", {{"t", "\x01\n\"\\"}});
        ASSERT_EQ(r.status, 200) << r.body;
        EXPECT_EQ(r.json()["results"][0]["rows"][0][0], "\x01\n\"\\");
        return;
    }
    auto r = client.execute("select cast(x'ff41c3' as text) as broken, char(1, 10, 34, 92) as ctl, 1e308 * 10 as inf");
    ASSERT_EQ(r.status, 200);
    auto row = r.json()["results"][0]["rows"][0];  // parses: invalid UTF-8 was replaced
    EXPECT_EQ(row[0],
              "\xef\xbf\xbd"
              "A\xef\xbf\xbd");
    EXPECT_EQ(row[1], "\x01\n\"\\");
    EXPECT_TRUE(row[2].is_null());
}

TEST_F(GatewayHttp, AuditLogNamesTheCallerButNoSecrets) {
    gw.runOnDatabase("create table audit_t(v nvarchar(50))");
    httplib::Headers who = {{"X-Client-Id", "UserID=77"}, {"X-User-Code", "1234"}};
    ASSERT_EQ(client.execute("insert into audit_t values (:secret)", {{"secret", "hunter2-value"}}, who).status, 200);
    ASSERT_EQ(client.execute("select * from audit_t", {}, who).status, 200);
    GatewayClient intruder(gw.port(), gwtest::kDemoUser, "guess-password-1");
    ASSERT_EQ(intruder.execute("select 1").status, 401);
    client.http().stop();
    intruder.http().stop();
    gw.stop();  // a line is written after its answer: stopping makes sure all are there

    std::string log = readFile(gw.dataDir() / "sqlgate.log");
    std::istringstream lines(log);
    std::string line, insertLine, selectLine;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        if (line.find("insert into audit_t") != std::string::npos) insertLine = line;
        if (line.find("X-User") == std::string::npos && line.find("user=\"1234\"") != std::string::npos &&
            line.find("rows=1") != std::string::npos)
            selectLine = line;
    }
    EXPECT_GE(count, 3);
    EXPECT_NE(insertLine.find("client=\"UserID=77\""), std::string::npos) << insertLine;
    EXPECT_NE(insertLine.find("user=\"1234\""), std::string::npos) << insertLine;
    EXPECT_NE(insertLine.find("status=200"), std::string::npos) << insertLine;
    EXPECT_NE(insertLine.find("secret:text(13)"), std::string::npos) << insertLine;
    EXPECT_NE(selectLine, "") << "a read is logged too";
    EXPECT_EQ(selectLine.find("sql="), std::string::npos) << "reads are logged without their text";
    EXPECT_NE(log.find("status=401"), std::string::npos);
    for (const char* secret : {"hunter2-value", gwtest::kDemoPassword, "guess-password-1", "Basic ", "cmF2b2s6"})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

// Limits are set low on a gateway of their own. A lock is waited for less long than a statement may
// run: on PostgreSQL a wait past the request's time left ends as a timeout, not as busy.
class GatewayLimits : public ::testing::Test {
protected:
    GatewayProcess gw{
        json{{"maxRequestBytes", 4096}, {"maxRows", 10}, {"statementTimeoutMs", 600}, {"busyTimeoutMs", 300}}};
    GatewayClient client{gw.port()};
};

TEST_F(GatewayLimits, OversizedRequestIs413) {
    std::string big(8192, 'x');
    auto r = client.execute("select '" + big + "'");
    ASSERT_EQ(r.status, 413);
    EXPECT_EQ(r.json()["error"]["class"], "too_large");
    EXPECT_EQ(client.rows("select 1"), json::parse("[[1]]"));
}

TEST_F(GatewayLimits, RowLimitFailsTheRequest) {
    EXPECT_EQ(
        client.rows("with recursive c(x) as (select 1 union all select x + 1 from c where x < 10) select x from c")
            .size(),
        10u);
    client.query("create table many(x int)");
    auto r = client.execute(
        "insert into many values (1); with recursive c(x) as (select 1 union all select x + 1 from c where x < 11) select x from c");
    ASSERT_EQ(r.status, 400);
    EXPECT_EQ(r.json()["error"]["class"], "too_many_rows");
    EXPECT_EQ(client.rows("select count(*) from many"), json::parse("[[0]]"));
}

TEST_F(GatewayLimits, RunawayStatementIsStoppedAndRolledBack) {
    client.query("create table slow(x int)");
    auto r = client.execute(
        "insert into slow values (1);"
        "with recursive c(x) as (select 1 union all select x + 1 from c) select count(*) from c");
    ASSERT_EQ(r.status, 503);
    EXPECT_EQ(r.json()["error"]["class"], "timeout");
    // Nothing kept, and the connection is usable: no transaction was left open.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(client.execute("insert into slow values (2)").status, 200);
    EXPECT_EQ(client.rows("select count(*), sum(x) from slow"), json::parse("[[4, 8]]"));
}

// Another session that holds the write lock: SQLite's on the file, PostgreSQL's on the table
// (readers still pass on both).
class WriteLock {
public:
    explicit WriteLock(const GatewayProcess& gw) {
        if (gw.onPostgres()) {
            pg_ = PQconnectdb(gw.backendUri().c_str());
            run("begin; lock table locked in exclusive mode; insert into locked values (99)");
        } else {
            if (sqlite3_open(gw.databaseFile().c_str(), &lite_) != SQLITE_OK)
                throw std::runtime_error("cannot open the database file");
            run("begin immediate; insert into locked values (99)");
        }
    }
    ~WriteLock() {
        if (pg_) PQfinish(pg_);
        if (lite_) sqlite3_close(lite_);
    }
    void release() { run("rollback"); }

private:
    void run(const char* sql) {
        if (pg_) {
            PGresult* r = PQexec(pg_, sql);
            const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
            PQclear(r);
            if (!ok) throw std::runtime_error(PQerrorMessage(pg_));
        } else if (sqlite3_exec(lite_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(lite_));
        }
    }
    PGconn* pg_ = nullptr;
    sqlite3* lite_ = nullptr;
};

TEST_F(GatewayLimits, LockedDatabaseAnswersBusyAndRecovers) {
    client.query("create table locked(x int)");
    WriteLock other(gw);

    auto w = client.execute("insert into locked values (1)");
    EXPECT_EQ(w.status, 503);
    EXPECT_EQ(w.json()["error"]["class"], "busy");
    EXPECT_EQ(client.rows("select count(*) from locked"), json::parse("[[0]]")) << "readers are not blocked";

    other.release();
    EXPECT_EQ(client.execute("insert into locked values (1)").status, 200);
    EXPECT_EQ(client.rows("select x from locked"), json::parse("[[1]]"));
}
