// What one request may do to the gateway and to later requests: nothing left on a pooled connection,
// SQLite's own tables and settings out of reach, row counts of procedures, limits on the answer,
// private files, and the opt-in read trace. Against the real sqlgate on loopback.
#include "gwtest/GatewayProcess.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using gwtest::GatewayClient;
using gwtest::GatewayProcess;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The value of one query on the database file itself, past the gateway.
std::string onDisk(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    std::string v = "?";
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        v = sqlite3_column_text(st, 0) ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) : "NULL";
    sqlite3_finalize(st);
    sqlite3_close(db);
    return v;
}

bool ownerOnly(const fs::path& p) {
    return (fs::status(p).permissions() & (fs::perms::group_all | fs::perms::others_all)) == fs::perms::none;
}

// A loopback port held open, so that a sqlgate told to listen there does everything before
// listening and then exits.
struct HeldPort {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int port = 0;
    HeldPort() {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd, 1);
        socklen_t n = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
        port = ntohs(a.sin_port);
    }
    ~HeldPort() { ::close(fd); }
};

int runSqlgate(const std::string& args) {
    return std::system((gwtest::sqlgatePath() + " " + args + " >/dev/null 2>&1").c_str());
}

struct TempDir {
    fs::path path;
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "gwintegrity-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

}  // namespace

TEST(GatewayIntegrity, NoRequestLeavesTemporaryObjectsOnAPooledConnection) {
    GatewayProcess gw;
    GatewayClient first(gw.port()), second(gw.port());
    for (const char* sql :
         {"create temp table sh_constant (AppVersion nvarchar(30)); insert into sh_constant values ('temp')",
          "create temporary table scratch (x int)", "create table temp.scratch (x int)",
          "create temp view sh_vwProformas0 as select 1 as pr_Key",
          "create temp trigger tr after insert on sh_constant begin select 1; end"}) {
        SCOPED_TRACE(sql);
        auto r = first.execute(sql);
        ASSERT_EQ(r.status, 400);
        EXPECT_TRUE(r.json()["error"]["class"] == "unsupported" || r.json()["error"]["class"] == "sql") << r.body;
    }
    // The other client reads and writes the real table, on whichever pooled connection it gets.
    auto u = second.query("update sh_sale.dbo.sh_constant set AppVersion = 'real'");
    EXPECT_EQ(u["rowsAffected"], 1);
    EXPECT_EQ(second.rows("select AppVersion from sh_constant"), json::parse(R"([["real"]])"));
    EXPECT_EQ(first.rows("select count(*) from sqlite_temp_master"), json::parse("[[0]]"));
    gw.stop();
    EXPECT_EQ(onDisk(gw.databaseFile(), "select AppVersion from sh_constant"), "real");
}

TEST(GatewayIntegrity, InternalTablesAndSettingPragmasAreRefused) {
    GatewayProcess gw;
    GatewayClient client(gw.port());
    for (const char* sql : {"delete from sqlite_sequence", "update sqlite_sequence set seq = 0",
                            "insert into sqlite_sequence (name, seq) values ('x', 1)",
                            "with s as (select 1) delete from sqlite_sequence", "delete from main.sqlite_sequence",
                            "pragma journal_mode=delete", "pragma journal_mode = 'delete'", "pragma synchronous=off"}) {
        SCOPED_TRACE(sql);
        auto r = client.execute(sql);
        ASSERT_EQ(r.status, 400);
        EXPECT_NE(r.json()["error"]["message"].get<std::string>().find("not authorized"), std::string::npos) << r.body;
    }
    EXPECT_FALSE(client.rows("select IDENT_CURRENT('_Proformas')")[0][0].is_null());
    EXPECT_EQ(client.rows("pragma journal_mode"), json::parse(R"([["wal"]])"));
    // Creating and dropping a table still writes SQLite's schema table, as it must.
    client.query("create table scratch (x int); drop table scratch");
}

TEST(GatewayIntegrity, ProceduresReportTheRowsTheyChange) {
    GatewayProcess gw;
    GatewayClient client(gw.port());
    // P9's payment has no voucher yet: the voucher, its two lines and the payment's link.
    auto r = client.query("EXEC sh_sale.dbo.sh_GenerateCashPayArts 9, 1, 2\nselect @@ROWCOUNT as n");
    EXPECT_EQ(r["rowsAffected"], 4);
    EXPECT_EQ(r["results"][0]["rows"], json::parse("[[4]]"));
    client.http().stop();
    gw.stop();
    std::string log = readFile(gw.dataDir() / "sqlgate.log");
    EXPECT_NE(log.find("affected=4 sql=\"EXEC sh_sale.dbo.sh_GenerateCashPayArts"), std::string::npos) << log;
}

TEST(GatewayIntegrity, AnswerSizeIsCappedAndDeadlineHolds) {
    GatewayProcess gw(json{{"maxResultBytes", 1 << 20}, {"statementTimeoutMs", 500}});
    GatewayClient client(gw.port());
    for (
        const char* sql :
        {"select zeroblob(900000000) as b",  // one value built by the query
         "select replace(hex(zeroblob(300000)), '0', 'ab') as t",
         "with recursive n(i) as (select 1 union all select i + 1 from n where i < 5000) select randomblob(1000) from n",
         "create table big(b blob); insert into big select zeroblob(600000); insert into big select b from big;"
         " select * from big"}) {
        SCOPED_TRACE(sql);
        auto r = client.execute(sql);
        ASSERT_EQ(r.status, 413) << r.body.substr(0, 300);
        EXPECT_EQ(r.json()["error"]["class"], "result_too_large");
    }
    EXPECT_EQ(client.rows("select count(*) from sqlite_master where name = 'big'"), json::parse("[[0]]"));

    // Translating a million-item IN list takes seconds: the statement deadline covers it too.
    std::string in = "select count(*) from sh_constant where 0 in (1";
    for (int i = 2; i <= 1000000; ++i) {
        in += ',';
        in += std::to_string(i);
    }
    in += ")";
    auto r = client.execute(in);
    ASSERT_EQ(r.status, 503);
    EXPECT_EQ(r.json()["error"]["class"], "timeout");
    EXPECT_EQ(client.rows("select 1"), json::parse("[[1]]"));
}

TEST(GatewayIntegrity, FilesAreOwnerOnlyAndTheDemoAccountStaysWithTheDemo) {
    HeldPort held;
    const std::string listen = " --listen 127.0.0.1:" + std::to_string(held.port);
    TempDir fresh, foreign;
    ASSERT_NE(runSqlgate("--demo --data " + fresh.path.string() + listen), 0) << "the port is taken";
    for (const char* name : {"vezured.db", "sqlgate.conf", "sqlgate.log"}) {
        ASSERT_TRUE(fs::exists(fresh.path / name)) << name;
        EXPECT_TRUE(ownerOnly(fresh.path / name)) << name;
    }
    EXPECT_TRUE(json::parse(readFile(fresh.path / "sqlgate.conf"))["accounts"].contains("ravok"));

    // A folder with a database of its own: --demo does not publish the demo account there.
    ASSERT_NE(runSqlgate("--data " + foreign.path.string() + listen), 0);
    ASSERT_TRUE(fs::exists(foreign.path / "vezured.db"));
    EXPECT_TRUE(ownerOnly(foreign.path / "vezured.db"));
    ASSERT_NE(runSqlgate("--demo --data " + foreign.path.string() + listen), 0);
    EXPECT_FALSE(fs::exists(foreign.path / "sqlgate.conf"));

    // The write-ahead log and shared memory of a running gateway are as private as the database.
    GatewayProcess gw;
    GatewayClient(gw.port()).query("update sh_constant set AppVersion = AppVersion");
    for (const char* name : {"vezured.db", "vezured.db-wal", "vezured.db-shm"}) {
        ASSERT_TRUE(fs::exists(gw.dataDir() / name)) << name;
        EXPECT_TRUE(ownerOnly(gw.dataDir() / name)) << name;
    }
}

TEST(GatewayIntegrity, ReadTraceLogsTextsAndParameterTypesNeverValues) {
    const std::string read = "select pr_Key from sh_vwProformas0 where pr_Key = :k and pr_Desc <> :d";
    for (bool trace : {false, true}) {
        SCOPED_TRACE(trace ? "trace on" : "trace off (default)");
        GatewayProcess gw(trace ? json{{"log", {{"reads", true}}}} : json::object());
        GatewayClient client(gw.port());
        ASSERT_EQ(client.execute(read, {{"k", 424242}, {"d", "secret-desc"}}).status, 200);
        client.http().stop();
        gw.stop();
        std::string log = readFile(gw.dataDir() / "sqlgate.log");
        EXPECT_EQ(log.find("sql=\"" + read + "\" params=\"d:text(11),k:int\"") != std::string::npos, trace) << log;
        EXPECT_EQ(log.find("424242"), std::string::npos);
        EXPECT_EQ(log.find("secret-desc"), std::string::npos);
    }
}
