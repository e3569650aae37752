#pragma once
// A fresh in-memory database with the server objects, and small query helpers for the tests.
#include "objects/Objects.h"
#include "tsql/SqliteBackend.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace objects::test {

// The creation day of the demo data in tests; fixed, so figures do not depend on the calendar.
inline constexpr const char* kDemoDay = "2025-06-15";  // 1404/03/25

class TestDb {
public:
    explicit TestDb(bool demo = true, const char* day = kDemoDay) {
        if (sqlite3_open(":memory:", &db_) != SQLITE_OK) throw std::runtime_error("cannot open database");
        createSchema(db_);
        installFunctions(db_);
        if (demo) loadDemoData(db_, day);
        conn_ = std::make_unique<tsql::SqliteConnection>(db_);
    }
    ~TestDb() {
        conn_.reset();
        sqlite3_close(db_);
    }
    TestDb(const TestDb&) = delete;
    TestDb& operator=(const TestDb&) = delete;

    sqlite3* db() const { return db_; }
    // The same database behind the backend seam.
    tsql::SqliteConnection& conn() const { return *conn_; }

    void exec(const std::string& sql) const {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::string msg = err ? err : "?";
            sqlite3_free(err);
            throw std::runtime_error(msg + " in: " + sql);
        }
    }

    // Rows as text (NULL as "NULL"), with the column names.
    struct Result {
        std::vector<std::string> columns;
        std::vector<std::vector<std::string>> rows;
    };
    Result query(const std::string& sql) const {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in: " + sql);
        Result r;
        for (int i = 0; i < sqlite3_column_count(s); ++i) r.columns.push_back(sqlite3_column_name(s, i));
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(s); ++i) {
                const unsigned char* t = sqlite3_column_text(s, i);
                row.push_back(t ? reinterpret_cast<const char*>(t) : "NULL");
            }
            r.rows.push_back(std::move(row));
        }
        std::string err = sqlite3_errmsg(db_);
        sqlite3_finalize(s);
        if (rc != SQLITE_DONE) throw std::runtime_error(err + " in: " + sql);
        return r;
    }

    // The single value of a query ("NULL" when NULL, "" when there is no row).
    std::string value(const std::string& sql) const {
        Result r = query(sql);
        return r.rows.empty() ? std::string() : r.rows[0][0];
    }
    std::int64_t integer(const std::string& sql) const { return std::stoll(value(sql)); }

    // Every row of every table, as text: equal dumps mean equal databases.
    std::string dump() const {
        std::string out;
        for (const auto& t : query("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name").rows) {
            out += "## " + t[0] + "\n";
            std::string order;
            std::size_t columns = query("SELECT * FROM \"" + t[0] + "\" LIMIT 0").columns.size();
            for (std::size_t i = 1; i <= columns; ++i) {
                if (i > 1) order += ',';
                order += std::to_string(i);
            }
            for (const auto& row : query("SELECT * FROM \"" + t[0] + "\" ORDER BY " + order).rows) {
                for (const auto& v : row) out += v + "|";
                out += "\n";
            }
        }
        return out;
    }

    // Runs a procedure; returns the error message, or "" on success.
    std::string call(const std::string& name, const std::vector<tsql::Value>& args) const {
        try {
            runProcedure(*conn_, name, args);
            return "";
        } catch (const tsql::Error& e) {
            return e.what()[0] ? e.what() : "error";
        }
    }

private:
    sqlite3* db_ = nullptr;
    std::unique_ptr<tsql::SqliteConnection> conn_;
};

inline std::vector<tsql::Value> args(std::initializer_list<std::int64_t> vs) {
    std::vector<tsql::Value> out;
    for (auto v : vs) out.emplace_back(v);
    return out;
}

}  // namespace objects::test
