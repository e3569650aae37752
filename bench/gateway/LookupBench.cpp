// Small look-ups (one value of one row, as GetFieldValue sends them) from 16 concurrent keep-alive
// clients against a real sqlgate on loopback. Prints requests per second and latency percentiles.
//   gateway_lookup_bench [seconds=5] [clients=16]
#include "gwtest/GatewayProcess.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

using Clock = std::chrono::steady_clock;

// Starts a gateway, takes lookup keys from the demo goods table or else builds a 10,000-row table
// of its own, then runs the given number of client threads that each send single-row lookups with
// random keys for the given number of seconds. Each thread connects and sends one untimed request,
// then spins until the shared go flag is set; the main thread sets stop after the run, joins the
// threads and merges their latency vectors. Each thread writes only its own vector, so only the
// failure count needs to be atomic. It prints throughput and percentiles against the goals and
// exits 1 if any request failed.
int main(int argc, char** argv) {
    int seconds = argc > 1 ? std::atoi(argv[1]) : 5;
    int clients = argc > 2 ? std::atoi(argv[2]) : 16;
    gwtest::GatewayProcess gw;
    // A GetFieldValue-style text on the demo goods table, through the translator; a table of our
    // own when the schema is not there.
    std::string sql = "select mat_name as val from _VavIR_4rarur.dbo._mats where mat_key = :p1";
    std::vector<std::int64_t> keys;
    std::string source = "demo-goods";
    {
        gwtest::GatewayClient setup(gw.port());
        // If this fails or returns no rows, keys stays empty and the benchmark falls back to its
        // own table.
        auto r = setup.execute("select mat_key from _mats");
        if (r.status == 200) {
            auto answer = r.json();
            for (auto& row : answer["results"][0]["rows"]) keys.push_back(row[0].get<std::int64_t>());
        }
        if (keys.empty()) {
            std::fprintf(stderr, "no demo goods (%d %s): using a table of its own\n", r.status,
                         r.body.substr(0, 200).c_str());
            source = "bench-table";
            sql = "select name as val from bench_lookup where id = :p1";
            setup.query(
                "create table bench_lookup(id integer primary key, code varchar(10), name nvarchar(60), price float);"
                "insert into bench_lookup select x, 'C' || x, 'کالای شماره ' || x, x * 1000.5 from"
                " (with recursive c(x) as (select 1 union all select x + 1 from c limit 10000) select x from c)");
            // These keys match the ids 1 to 10000 that the recursive insert just generated.
            for (int k = 1; k <= 10000; ++k) keys.push_back(k);
        }
    }

    std::atomic<bool> go{false}, stop{false};
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(clients));
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < clients; ++t) {
        threads.emplace_back([&, t] {
            gwtest::GatewayClient c(gw.port());
            // Seeding with the thread index gives each thread its own key sequence, the same on
            // every run.
            std::mt19937 rng(static_cast<unsigned>(t));
            // keys is never empty here, so keys.size() - 1 cannot wrap around.
            std::uniform_int_distribution<std::size_t> pick(0, keys.size() - 1);
            c.execute(sql, {{"p1", keys[0]}});  // connect and pass the password check before timing
            while (!go) std::this_thread::yield();
            auto& lat = latencies[static_cast<std::size_t>(t)];
            while (!stop) {
                auto t0 = Clock::now();
                auto r = c.execute(sql, {{"p1", keys[pick(rng)]}});
                lat.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                if (r.status != 200) ++failures;
            }
        });
    }
    // Gives the threads time to finish their warm-up request before timing starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    auto start = Clock::now();
    go = true;
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    stop = true;
    for (auto& th : threads) th.join();
    // Elapsed time also covers each thread's last request, which can finish after stop is set.
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

    std::vector<double> all;
    for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    auto pct = [&](double p) {
        // With 1000 latencies, p=0.99 picks index 990; the min keeps p near 1 on the last element.
        return all.empty() ? 0.0 : all[std::min(all.size() - 1, static_cast<std::size_t>(p * all.size()))];
    };
    double rps = static_cast<double>(all.size()) / elapsed;
    double p99 = pct(0.99);
    std::printf(
        "gateway_lookup source=%s clients=%d seconds=%.1f requests=%zu failures=%d rps=%.0f p50_ms=%.2f p90_ms=%.2f "
        "p99_ms=%.2f max_ms=%.2f goal_rps=3000 goal_p99_ms=20 met=%s\n",
        source.c_str(), clients, elapsed, all.size(), failures.load(), rps, pct(0.5), pct(0.9), p99,
        all.empty() ? 0.0 : all.back(), rps >= 3000 && p99 <= 20 ? "yes" : "no");
    return failures.load() == 0 ? 0 : 1;
}
