// Demo data: the organisation (shops, stores, users, goods, prices, accounts) and a set of customers,
// proformas, payments, vouchers, transfers and invoices that walks the whole life cycle. The
// seeding scripts are plain SQL; dates in them are relative to the creation day through the
// seed_* functions registered here for the time of the load.
#include "objects/Objects.h"

#include "Db.h"
#include "EmbeddedSql.h"
#include "Internal.h"
#include "tsql/SqliteBackend.h"
#include "vezured_version.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace objects {

namespace detail {

namespace {

struct SeedContext {
    solar::Date today;
};

solar::Date contextDay(sqlite3_context* ctx) { return static_cast<SeedContext*>(sqlite3_user_data(ctx))->today; }

// T + n days, but never before the start of the current Solar year ('y', the default) or month
// ('m'): the demo keeps its rows inside the user's working year and the commission report's month.
solar::Date offsetDay(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    solar::Date today = contextDay(ctx);
    long day = solar::daysFromCivil(today) + sqlite3_value_int(argv[0]);
    solar::Date s = solar::toSolar(today);
    bool month = argc > 1 && sqlite3_value_text(argv[1]) && sqlite3_value_text(argv[1])[0] == 'm';
    long floor = solar::daysFromCivil(solar::toGregorian({s.y, month ? s.m : 1, 1}));
    return solar::civilFromDays(std::max(day, floor));
}

void resultText(sqlite3_context* ctx, const std::string& s) {
    sqlite3_result_text(ctx, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

void seedDate(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    resultText(ctx, solar::isoMidnight(offsetDay(ctx, argc, argv)));
}
void seedSdate(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    resultText(ctx, solar::solarText(solar::toSolar(offsetDay(ctx, argc, argv))));
}
void seedYear(sqlite3_context* ctx, int, sqlite3_value**) {
    sqlite3_result_int(ctx, solar::toSolar(contextDay(ctx)).y);
}
// Solar "yyyy/mm/dd" to the canonical midnight text.
void seedIso(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const unsigned char* t = sqlite3_value_text(argv[0]);
    solar::Date s;
    if (!t || std::sscanf(reinterpret_cast<const char*>(t), "%d/%d/%d", &s.y, &s.m, &s.d) != 3) {
        sqlite3_result_error(ctx, "seed_iso: not a Solar date", -1);
        return;
    }
    resultText(ctx, solar::isoMidnight(solar::toGregorian(s)));
}
void seedPass(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const unsigned char* pw = sqlite3_value_text(argv[1]);
    resultText(ctx, passwordDigest(sqlite3_value_int(argv[0]), pw ? reinterpret_cast<const char*>(pw) : ""));
}
void seedVersion(sqlite3_context* ctx, int, sqlite3_value**) { resultText(ctx, VEZURED_VERSION); }

// seed_exec(n, name, args...): runs a procedure as if on day T + n.
void seedExec(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    const unsigned char* name = sqlite3_value_text(argv[1]);
    const ProcEntry* proc = name ? findProcedure(reinterpret_cast<const char*>(name)) : nullptr;
    if (!proc) {
        sqlite3_result_error(ctx, "seed_exec: unknown procedure", -1);
        return;
    }
    Args args;
    for (int i = 2; i < argc; ++i) {
        switch (sqlite3_value_type(argv[i])) {
        case SQLITE_INTEGER:
            args.emplace_back(static_cast<std::int64_t>(sqlite3_value_int64(argv[i])));
            break;
        case SQLITE_FLOAT:
            args.emplace_back(sqlite3_value_double(argv[i]));
            break;
        case SQLITE_NULL:
            args.emplace_back(std::monostate{});
            break;
        default:
            args.emplace_back(std::string(reinterpret_cast<const char*>(sqlite3_value_text(argv[i]))));
            break;
        }
    }
    try {
        tsql::SqliteConnection db(sqlite3_context_db_handle(ctx));
        runProcedure(db, *proc, args, offsetDay(ctx, 1, argv));
        sqlite3_result_int(ctx, 1);
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, (std::string(proc->name) + ": " + e.what()).c_str(), -1);
    }
}

struct SeedFunction {
    const char* name;
    int nargs;
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
};

const SeedFunction kSeedFunctions[] = {
    {"seed_date", 1, seedDate},   {"seed_date", 2, seedDate},       {"seed_sdate", 1, seedSdate},
    {"seed_sdate", 2, seedSdate}, {"seed_year", 0, seedYear},       {"seed_iso", 1, seedIso},
    {"seed_pass", 2, seedPass},   {"seed_version", 0, seedVersion}, {"seed_exec", -1, seedExec},
};

}  // namespace

void installSeedFunctions(sqlite3* db, solar::Date today, bool remove) {
    for (const auto& f : kSeedFunctions) {
        int rc =
            remove ? sqlite3_create_function_v2(db, f.name, f.nargs, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr,
                                                nullptr)
                   : sqlite3_create_function_v2(db, f.name, f.nargs, SQLITE_UTF8, new SeedContext{today}, f.fn, nullptr,
                                                nullptr, [](void* p) { delete static_cast<SeedContext*>(p); });
        if (rc != SQLITE_OK) throw std::runtime_error(std::string("cannot register ") + f.name);
    }
}

void seed(sqlite3* db, solar::Date today, const std::vector<std::string>& scripts) {
    struct Guard {
        sqlite3* db;
        ~Guard() {
            try {
                installSeedFunctions(db, {}, true);
            } catch (const std::exception&) {
                // the connection keeps a harmless helper function
            }
        }
    };
    tsql::SqliteConnection conn(db);
    db::Savepoint sp(conn, "seed");
    installSeedFunctions(db, today);
    Guard guard{db};
    for (const std::string& script : scripts) runDataScript(db, script.c_str());
    sp.commit();
}

}  // namespace detail

namespace {

// The report layer's print templates replace the placeholder rows of the seeding script.
void storeTemplates(sqlite3* handle) {
    tsql::SqliteConnection db(handle);
    db::Stmt put(db, "INSERT OR REPLACE INTO sh_fastreport (filename, fileprn) VALUES (?1, CAST(?2 AS BLOB))");
    for (std::size_t i = 0; i < embedded::templateSqlCount; ++i)
        put.bind(1, embedded::templateSql[i].name).bind(2, embedded::templateSql[i].text).run();
}

void loadDemo(sqlite3* db, solar::Date day) {
    tsql::SqliteConnection conn(db);
    db::Savepoint sp(conn, "demo");
    // The organisation first, then every demo script of a subsystem (20_demo.sql, 21_..., 2x_...) in
    // file-name order, then the name normalisation over all of it.
    std::vector<std::string> scripts{"10_org.sql"};
    for (std::size_t i = 0; i < embedded::dataSqlCount; ++i)
        if (embedded::dataSql[i].name[0] == '2') scripts.emplace_back(embedded::dataSql[i].name);
    scripts.emplace_back("90_letters.sql");
    detail::seed(db, day, scripts);
    storeTemplates(db);
    sp.commit();
}

}  // namespace

void loadDemoData(sqlite3* db) { loadDemo(db, solar::today()); }

void loadDemoData(sqlite3* db, const std::string& isoDay) {
    solar::Date d;
    if (std::sscanf(isoDay.c_str(), "%d-%d-%d", &d.y, &d.m, &d.d) != 3)
        throw std::invalid_argument("creation day must be YYYY-MM-DD: " + isoDay);
    loadDemo(db, d);
}

}  // namespace objects
