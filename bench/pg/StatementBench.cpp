// The gateway's short look-up (a row by its key, a few columns) on a PostgreSQL connection:
// through the backend (a named prepared statement per text, kept per connection) against one
// unnamed PQexecParams per look-up (parse, plan and run every time).
//   pg_statement_bench [lookups]
// Prints the time per look-up of each and the ratio prepared / unnamed.
#include "pg/PgBackend.h"

#include "gwtest/PgCluster.h"

#include <libpq-fe.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char* kLookup = "select k, title, price, shop from goods where k = :k and shop = :shop";

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 20000;
    gwtest::PgCluster cluster;
    if (!cluster.available()) {
        std::fprintf(stderr, "%s\n", cluster.whyNot().c_str());
        return 2;
    }
    const std::string uri = cluster.createDatabase("bench");
    cluster.run(
        "bench",
        "create table goods (k int primary key, title varchar(60), price numeric(19,4), shop int, note text);"
        "insert into goods select g, 'goods ' || g, g * 1.5, g % 40, repeat('x', 50) from generate_series(1, 100000) g;"
        "analyze goods");

    pg::PgOptions o;
    o.uri = uri;
    auto conn = pg::PgBackend(o).connect();
    auto viaBackend = [&](int i) {
        conn->begin(false);
        auto st = conn->prepare(kLookup);
        st->bind(1, std::int64_t(1 + (i * 7919) % 100000));
        st->bind(2, std::int64_t((1 + (i * 7919) % 100000) % 40));
        int rows = 0;
        while (st->step()) rows += st->column(1).index() != 0;
        conn->commit();
        return rows;
    };

    PGconn* raw = PQconnectdb(uri.c_str());
    const std::string text = "select k, title, price, shop from goods where k = $1 and shop = $2";
    auto viaExecParams = [&](int i) {
        PQclear(PQexec(raw, "BEGIN ISOLATION LEVEL READ COMMITTED"));
        const std::string k = std::to_string(1 + (i * 7919) % 100000);
        const std::string s = std::to_string((1 + (i * 7919) % 100000) % 40);
        const char* values[] = {k.c_str(), s.c_str()};
        const Oid types[] = {20, 20};
        PGresult* r = PQexecParams(raw, text.c_str(), 2, types, values, nullptr, nullptr, 0);
        const int rows = PQntuples(r);
        PQclear(r);
        PQclear(PQexec(raw, "COMMIT"));
        return rows;
    };

    auto time = [&](auto&& f) {
        long found = 0;
        for (int i = 0; i < n / 10; ++i) found += f(i);  // warm up
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < n; ++i) found += f(i);
        const double s = seconds(std::chrono::steady_clock::now() - t0);
        if (found == 0) std::fprintf(stderr, "no rows found\n");
        return s / n;
    };
    // Alternate, so that both see the same machine load.
    double prepared = 0, unnamed = 0;
    for (int round = 0; round < 3; ++round) {
        prepared += time(viaBackend);
        unnamed += time(viaExecParams);
    }
    PQfinish(raw);
    std::printf("lookup_prepared_us=%.1f\n", prepared / 3 * 1e6);
    std::printf("lookup_execparams_us=%.1f\n", unnamed / 3 * 1e6);
    std::printf("prepared_vs_execparams_ratio=%.2f\n", prepared / unnamed);
    return 0;
}
