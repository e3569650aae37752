// sqlgate under crashes and concurrent writers.
#include "gwtest/GatewayProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <thread>

using gwtest::GatewayClient;
using gwtest::GatewayProcess;
using nlohmann::json;
namespace fs = std::filesystem;

TEST(GatewayRobustness, KillDuringMultiStatementWriteLeavesNothing) {
    GatewayProcess gw(json{{"statementTimeoutMs", 600000}});
    {
        GatewayClient setup(gw.port());
        setup.query("create table crash(id integer primary key, payload blob)");
        setup.query("insert into crash values (1, x'01')");
    }
    fs::path wal = gw.databaseFile();
    wal += "-wal";
    auto walBefore = fs::exists(wal) ? fs::file_size(wal) : 0;

    // A first statement, then one big enough to spill uncommitted pages into the WAL, then more.
    auto pending = std::async(std::launch::async, [port = gw.port()] {
        GatewayClient writer(port);
        return writer.execute(
            "insert into crash values (2, x'02');"
            "insert into crash (payload) select randomblob(200) from"
            " (with recursive c(x) as (select 1 union all select x + 1 from c limit 20000000) select x from c);"
            "insert into crash values (3, x'03')");
    });
    // Kill once the write is visibly under way: uncommitted frames reach the WAL file.
    bool started = false;
    for (int i = 0; i < 6000 && !started; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        started = fs::exists(wal) && fs::file_size(wal) > walBefore + (8u << 20);
    }
    ASSERT_TRUE(started) << "the write never reached the WAL";
    gw.kill();
    EXPECT_EQ(pending.get().status, 0) << "the request must have been cut off, not answered";

    gw.start();
    GatewayClient after(gw.port());
    EXPECT_EQ(after.rows("select count(*), min(id), max(id) from crash"), json::parse("[[1, 1, 1]]"));
    EXPECT_EQ(after.rows("pragma integrity_check"), json::parse(R"([["ok"]])"));
    EXPECT_EQ(after.execute("insert into crash values (2, x'02')").status, 200);
}

TEST(GatewayRobustness, FiftyConcurrentWritersLoseNoRow) {
    GatewayProcess gw;
    GatewayClient(gw.port()).query(
        "create table hits(writer int, seq int, note nvarchar(40), primary key (writer, seq))");

    constexpr int kWriters = 50;
    std::atomic<bool> stop{false};
    std::vector<std::future<std::pair<int, std::vector<std::string>>>> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.push_back(std::async(std::launch::async, [&, w] {
            GatewayClient c(gw.port());
            int ok = 0;
            std::vector<std::string> failures;
            for (int seq = 0; (!stop || ok < 3) && failures.size() < 20;
                 ++seq) {  // every writer gets a few in, however slow the disk
                // Two statements per request, so a half-applied request would show as a count mismatch.
                auto r = c.execute(
                    "insert into hits values (:w, :s, :n); update hits set note = note || '!' where writer = :w and seq = :s",
                    {{"w", w}, {"s", seq}, {"n", "نوشته " + std::to_string(seq)}});
                if (r.status == 200)
                    ++ok;
                else
                    failures.push_back("request " + std::to_string(seq) + ": " + std::to_string(r.status) + " " +
                                       r.body);
            }
            return std::make_pair(ok, failures);
        }));
    }
    std::this_thread::sleep_for(std::chrono::seconds(3));
    stop = true;
    int acknowledged = 0;
    for (auto& f : writers) {
        auto [ok, failures] = f.get();
        acknowledged += ok;
        EXPECT_TRUE(failures.empty()) << failures.size() << " failed, first: " << failures.front();
    }
    ASSERT_GE(acknowledged, 3 * kWriters);
    GatewayClient check(gw.port());
    EXPECT_EQ(check.rows("select count(*), count(distinct writer), sum(note like '%!') from hits"),
              json::array({json::array({acknowledged, kWriters, acknowledged})}));
    // Each writer's rows are gap-free: no acknowledged request went missing in the middle.
    EXPECT_EQ(
        check.rows("select count(*) from (select writer from hits group by writer having max(seq) + 1 <> count(*))"),
        json::parse("[[0]]"));
}
