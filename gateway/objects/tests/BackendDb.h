#pragma once
// The demo database on the backend of the test run, reached only as the gateway reaches it: through
// the seam (tsql::Connection) and the translator. Over the embedded SQLite file by default; with
// VEZURED_TEST_BACKEND=postgres in the environment, over a copy of the demo database in a throwaway
// PostgreSQL cluster of the test process. Tests written against it run unchanged on both.
//
// Every call is one transaction, as a gateway request is. Statements are T-SQL as the client sends
// it. Values come back as text: NULL as "NULL", numbers without a fraction as integers ("40", not
// "40.0" or "40.0000"), others as the shortest form that reads back the same.
#include "TestDb.h"

#include "gwtest/PgCluster.h"
#include "objects/pg/PgObjects.h"
#include "pg/PgBackend.h"
#include "tsql/Engine.h"

#include <libpq-fe.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace objects::test {

inline bool onPostgresRun() {
    const char* backend = std::getenv("VEZURED_TEST_BACKEND");
    return backend && std::string(backend) == "postgres";
}

// The cluster of this test process and the demo database in it, made on first use; each
// BackendDb works on a copy of it.
class PgDemo {
public:
    static PgDemo& get() {
        static PgDemo demo;
        return demo;
    }

    // A new database as a copy of the demo; returns its address.
    std::string copy() {
        std::lock_guard lock(mutex_);
        const std::string name = "objects_" + std::to_string(++copies_);
        for (int attempt = 0;; ++attempt) {
            try {
                cluster_.run("postgres", "drop database if exists " + name + " with (force)");
                cluster_.run("postgres", "create database " + name + " template objects_demo");
                return cluster_.uri(name);
            } catch (const std::runtime_error&) {  // the previous copy's session is still ending
                if (attempt >= 100) throw;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
    }

private:
    PgDemo() {
        if (!cluster_.available()) throw std::runtime_error("VEZURED_TEST_BACKEND=postgres: " + cluster_.whyNot());
        PGconn* c = PQconnectdb(cluster_.createDatabase("objects_demo").c_str());
        try {
            if (PQstatus(c) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(c));
            objects::pg::createDemoDatabase(c, 0, kDemoDay);
        } catch (...) {
            PQfinish(c);
            throw;
        }
        PQfinish(c);
    }

    gwtest::PgCluster cluster_;
    std::mutex mutex_;
    int copies_ = 0;
};

class BackendDb {
public:
    BackendDb() {
        objects::registerProcedures(engine_);
        if (onPostgresRun()) {
            ::pg::PgOptions o;
            o.uri = PgDemo::get().copy();
            conn_ = ::pg::PgBackend(o).connect();
        } else {
            lite_ = std::make_unique<TestDb>();
        }
    }
    BackendDb(const BackendDb&) = delete;
    BackendDb& operator=(const BackendDb&) = delete;

    bool onPostgres() const { return !lite_; }
    tsql::Connection& conn() const { return lite_ ? lite_->conn() : *conn_; }

    // Runs T-SQL; the last result set's rows.
    std::vector<std::vector<std::string>> query(const std::string& sql) const {
        tsql::ExecResult r = inTransaction([&] { return engine_.execute(conn(), sql, {}); });
        std::vector<std::vector<std::string>> rows;
        if (r.results.empty()) return rows;
        for (const auto& row : r.results.back().rows) {
            rows.emplace_back();
            for (const auto& v : row) rows.back().push_back(text(v));
        }
        return rows;
    }
    void exec(const std::string& sql) const { query(sql); }
    // The first value of the last result set ("" when there is no row).
    std::string value(const std::string& sql) const {
        auto rows = query(sql);
        return rows.empty() || rows[0].empty() ? std::string() : rows[0][0];
    }
    std::int64_t integer(const std::string& sql) const { return std::stoll(value(sql)); }
    // Every row: values joined by `field`, rows by `row`, NULL as nothing.
    std::string joined(const std::string& sql, const char* field = "/", const char* row = ",") const {
        std::string out;
        for (const auto& r : query(sql)) {
            if (!out.empty()) out += row;
            for (std::size_t i = 0; i < r.size(); ++i) out += (i ? field : "") + (r[i] == "NULL" ? "" : r[i]);
        }
        return out;
    }

    // Statements of the backend's own dialect, past the translator (test-only objects).
    void native(const std::string& sqliteText, const std::string& postgresText) const {
        inTransaction([&] {
            conn().exec(onPostgres() ? postgresText : sqliteText);
            return 0;
        });
    }

    // Every row of every table, as text: equal dumps mean equal databases.
    std::string dump() const {
        const std::string tables = onPostgres()
                                       ? "select table_name from information_schema.tables where table_schema = "
                                         "'public' and table_type = 'BASE TABLE' and table_name not like 'gw\\_%' "
                                         "order by 1"
                                       : "select name from sqlite_master where type = 'table' order by name";
        return inTransaction([&] {
            std::string out;
            for (const auto& t : nativeRows(tables)) {
                out += "## " + t[0] + "\n";
                auto st = conn().prepare("select * from \"" + t[0] + "\" where 1 = 0");
                std::string order;
                for (int i = 1; i <= st->columnCount(); ++i) order += (i > 1 ? "," : "") + std::to_string(i);
                for (const auto& row : nativeRows("select * from \"" + t[0] + "\" order by " + order)) {
                    for (const auto& v : row) out += v + "|";
                    out += "\n";
                }
            }
            return out;
        });
    }

    // Runs a procedure in a transaction of its own; returns the error message, or "" on success.
    std::string call(const std::string& name, const std::vector<tsql::Value>& args,
                     std::int64_t* rowsAffected = nullptr) const {
        try {
            auto r = inTransaction([&] { return objects::runProcedure(conn(), name, args); });
            if (rowsAffected) *rowsAffected = r.rowsAffected;
            return "";
        } catch (const tsql::Error& e) {
            return e.what()[0] ? e.what() : "error";
        }
    }

    static std::string text(const tsql::Value& v) {
        if (std::holds_alternative<std::monostate>(v)) return "NULL";
        if (auto i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
        if (auto d = std::get_if<double>(&v)) {
            if (std::nearbyint(*d) == *d && std::fabs(*d) < 1e15) return std::to_string(std::llround(*d));
            char buf[32];
            for (int precision = 15; precision <= 17; ++precision) {
                std::snprintf(buf, sizeof buf, "%.*g", precision, *d);
                if (std::strtod(buf, nullptr) == *d) break;
            }
            return buf;
        }
        if (auto s = std::get_if<std::string>(&v)) return *s;
        return std::get<tsql::Blob>(v).bytes;
    }

private:
    template <class F>
    auto inTransaction(F&& f) const -> decltype(f()) {
        conn().begin(true);
        try {
            auto r = f();
            conn().commit();
            return r;
        } catch (...) {
            conn().rollback();
            throw;
        }
    }

    std::vector<std::vector<std::string>> nativeRows(const std::string& sql) const {
        auto st = conn().prepare(sql);
        std::vector<std::vector<std::string>> rows;
        while (st->step()) {
            rows.emplace_back();
            for (int c = 0; c < st->columnCount(); ++c) rows.back().push_back(text(st->column(c)));
        }
        return rows;
    }

    tsql::Engine engine_;
    std::unique_ptr<TestDb> lite_;
    std::unique_ptr<tsql::Connection> conn_;
};

}  // namespace objects::test
