#pragma once
// A fresh in-memory database with the test schema, and a compact text form of results so that
// corpus tables can state what SQL Server would answer.

#include "tsql/Engine.h"
#include "tsql/SqliteBackend.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <sstream>
#include <string>

namespace tsqltest {

inline std::string valueText(const tsql::Value& v) {
    switch (v.index()) {
    case 0:
        return "NULL";
    case 1:
        return std::to_string(std::get<std::int64_t>(v));
    case 2: {
        char b[40];
        std::snprintf(b, sizeof b, "%.15g", std::get<double>(v));
        return b;
    }
    case 3:
        return std::get<std::string>(v);
    default:
        return "<blob " + std::to_string(std::get<tsql::Blob>(v).bytes.size()) + ">";
    }
}

// "name:type,name:type" then one line per row, values separated by '|'.
inline std::string resultText(const tsql::ResultSet& rs) {
    std::string s;
    for (const auto& c : rs.columns) s += (s.empty() ? "" : ",") + c.name + ":" + tsql::colTypeName(c.type);
    for (const auto& r : rs.rows) {
        s += "\n";
        for (std::size_t i = 0; i < r.size(); ++i) s += (i ? "|" : "") + valueText(r[i]);
    }
    return s;
}

// The last result set, or "rows=N" when the text returned none.
inline std::string execText(const tsql::ExecResult& r) {
    if (r.results.empty()) return "rows=" + std::to_string(r.rowsAffected);
    return resultText(r.results.back());
}

class Db {
public:
    explicit Db(tsql::Engine& engine) : engine_(engine) {
        sqlite3_open(":memory:", &db);
        conn = std::make_unique<tsql::SqliteConnection>(db);
        tsql::prepareSqliteConnection(db);
        std::ifstream f(TSQL_TEST_SCHEMA);
        std::stringstream ss;
        ss << f.rdbuf();
        char* err = nullptr;
        if (sqlite3_exec(db, ss.str().c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::string m = err ? err : "?";
            sqlite3_free(err);
            throw std::runtime_error("test schema: " + m);
        }
    }
    ~Db() {
        conn.reset();
        sqlite3_close(db);
    }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    tsql::ExecResult run(const std::string& sql, const tsql::Params& p = {}) { return engine_.execute(*conn, sql, p); }
    std::string text(const std::string& sql, const tsql::Params& p = {}) { return execText(run(sql, p)); }
    // "class: message" of the error the text raises, or "" when it runs.
    std::string error(const std::string& sql, const tsql::Params& p = {}) {
        try {
            run(sql, p);
            return "";
        } catch (const tsql::Error& e) {
            return e.cls + ": " + e.what();
        }
    }

    sqlite3* db = nullptr;
    std::unique_ptr<tsql::SqliteConnection> conn;

private:
    tsql::Engine& engine_;
};

// One statement of the client with example values, and what SQL Server answers. For a write,
// `check` reads back what it changed.
struct Case {
    const char* id;
    const char* sql;
    tsql::Params params;
    std::string expected;
    const char* check = nullptr;
};

// Scalar functions and procedures the server objects would provide, in a form small enough to
// predict: sh_getAdvMatBalance(mat, ...) = mat - 100, sh_getCommission(kind, dept, net) = 1% of net.
inline void installTestObjects(tsql::Engine& engine, sqlite3* db);

inline void runCorpus(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        tsql::Engine engine;
        Db db(engine);
        installTestObjects(engine, db.db);
        try {
            std::string got = db.text(c.sql, c.params);
            if (c.check) got = db.text(c.check);
            EXPECT_EQ(got, c.expected) << c.sql;
        } catch (const tsql::Error& e) {
            ADD_FAILURE() << e.cls << ": " << e.what() << "\n" << c.sql;
        }
    }
}

inline void installTestObjects(tsql::Engine& engine, sqlite3* db) {
    auto balance = [](sqlite3_context* ctx, int, sqlite3_value** a) {
        sqlite3_result_int64(ctx, sqlite3_value_int64(a[0]) - 100);
    };
    auto commission = [](sqlite3_context* ctx, int, sqlite3_value** a) {
        double net = sqlite3_value_double(a[2]);
        sqlite3_result_double(ctx, sqlite3_value_int(a[0]) == 0 ? 0.01 : net * 0.01);
    };
    sqlite3_create_function(db, "sh_getAdvMatBalance", 5, SQLITE_UTF8, nullptr, balance, nullptr, nullptr);
    sqlite3_create_function(db, "sh_getCommission", 3, SQLITE_UTF8, nullptr, commission, nullptr, nullptr);
    engine.declareFunction("sh_getAdvMatBalance", tsql::ColType::Float);
    engine.declareFunction("sh_getCommission", tsql::ColType::Float);
}

}  // namespace tsqltest
