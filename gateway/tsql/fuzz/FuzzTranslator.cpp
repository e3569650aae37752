// libFuzzer target: any text through the lexer, translator and interpreter. Errors are expected;
// crashes, sanitizer reports and hangs are not.
#include "tsql/Engine.h"
#include "tsql/SqliteBackend.h"

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

// One in-memory database shared by every input: a table with an autoincrement key, a second keyed
// table and a view with computed columns for the catalog to read, one row in each table, and one
// procedure that answers nothing.
struct Fixture {
    // With only 64 cached translations, a stream of distinct inputs keeps evicting entries.
    tsql::Engine engine{64};
    sqlite3* db = nullptr;
    std::unique_ptr<tsql::SqliteConnection> conn;
    Fixture() {
        // The connection is built without `own`, so the handle stays open for the life of the
        // process.
        sqlite3_open(":memory:", &db);
        conn = std::make_unique<tsql::SqliteConnection>(db);
        tsql::prepareSqliteConnection(db);
        sqlite3_exec(
            db,
            "create table _Proformas (pr_key integer primary key autoincrement, pr_Num int, pr_Desc nvarchar(50), pr_Date datetime);"
            "create table sh_users (sh_userid int primary key, sh_name nvarchar(50), sh_mobile varchar(15));"
            "create view sh_vw as select pr_key, cast(pr_Num * 100 as bigint) net, pr_Desc || 'x' d from _Proformas;"
            "insert into _Proformas (pr_Num, pr_Desc, pr_Date) values (1, 'a', '2024-01-01 00:00:00.000');"
            "insert into sh_users values (1, 'n', '0912');",
            nullptr, nullptr, nullptr);
        engine.registerProcedure("sh_proc",
                                 [](tsql::Connection&, const std::vector<tsql::Value>&) { return tsql::ExecResult{}; });
        // Runaway statements (recursive CTEs) are cut off as the gateway's time limit would.
        sqlite3_progress_handler(
            db, 10000, [](void*) { return 1; }, nullptr);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built on the first input and kept, so the schema and its catalog version carry over between
    // inputs.
    static Fixture f;
    std::string_view sql(reinterpret_cast<const char*>(data), size);
    // Both calls use the SQLite cache, so execute() usually finds the program translate() just
    // stored; Error is the expected refusal, and anything else reaches the fuzzer.
    try {
        (void)f.engine.translate(sql);
    } catch (const tsql::Error&) {
    }
    // The rollback to this savepoint undoes whatever the input changed, so each input starts from
    // the same rows.
    sqlite3_exec(f.db, "savepoint fuzz", nullptr, nullptr, nullptr);
    try {
        tsql::Limits limits;
        // Result sets stop at 1000 rows; :p1 gets an integer and :p2 a text.
        limits.maxRows = 1000;
        (void)f.engine.execute(*f.conn, sql, {{"p1", std::int64_t(1)}, {"p2", std::string("x")}}, limits);
    } catch (const tsql::Error&) {
    }
    sqlite3_exec(f.db, "rollback to fuzz; release fuzz", nullptr, nullptr, nullptr);
    return 0;
}
