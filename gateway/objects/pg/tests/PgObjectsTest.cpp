// The server objects on PostgreSQL against the embedded ones: the same data copied into both must
// read the same through every view and function, and the same writes must leave the same rows
// (triggers, kept totals and stock balances, identities).
#include "objects/pg/PgObjects.h"

#include "TestDb.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using objects::test::TestDb;

// A PostgreSQL cluster of this test process, in the build tree; removed at exit.
class Cluster {
public:
    static Cluster& get() {
        static Cluster c;
        return c;
    }
    bool ok() const { return port_ > 0; }
    const std::string& why() const { return why_; }
    std::string conninfo(const std::string& db) const {
        return "host=127.0.0.1 port=" + std::to_string(port_) + " user=postgres dbname=" + db;
    }

private:
    Cluster() {
        dir_ = std::string(VEZURED_PG_CLUSTER_DIR) + "/pg-cluster-" + std::to_string(::getpid());
        std::string cmd = std::string("bash ") + VEZURED_PG_CLUSTER_SCRIPT + " start " + dir_ + " 2>&1";
        FILE* p = ::popen(cmd.c_str(), "r");
        std::string out;
        char buf[256];
        while (p && std::fgets(buf, sizeof buf, p)) out += buf;
        int rc = p ? ::pclose(p) : -1;
        if (rc == 0)
            port_ = std::atoi(out.c_str());
        else
            why_ = out.empty() ? "cannot run scripts/pg-cluster" : out;
    }
    ~Cluster() {
        std::string cmd = std::string("bash ") + VEZURED_PG_CLUSTER_SCRIPT + " remove " + dir_ + " >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", dir_.c_str());
    }
    std::string dir_, why_;
    int port_ = 0;
};

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// One value as both sides are compared: numbers to four decimals (money is numeric(19,4) here and
// a float there), date-times with milliseconds, everything else as text.
std::string canonical(const std::string& v) {
    static const std::regex number(R"(^-?\d+(\.\d+)?(e[-+]?\d+)?$)", std::regex::icase);
    static const std::regex stamp(R"(^(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)(\.\d+)?$)");
    std::smatch m;
    if (v.size() > 2 && v[0] == '\\' && v[1] == 'x') {  // bytea: the bytes themselves
        std::string bytes;
        for (std::size_t i = 2; i + 1 < v.size(); i += 2)
            bytes += static_cast<char>(std::stoi(v.substr(i, 2), nullptr, 16));
        return bytes;
    }
    if (std::regex_match(v, number) && v.size() < 30 && !(v.size() > 1 && v[0] == '0' && v[1] != '.')) {
        char buf[64];
        double d = std::stod(v);
        std::snprintf(buf, sizeof buf, "%.4f", d == 0 ? 0.0 : d);
        return buf;
    }
    if (std::regex_match(v, m, stamp)) {
        std::string frac = m[2].matched ? m[2].str().substr(1) : "";
        frac.resize(3, '0');
        return m[1].str() + "." + frac.substr(0, 3);
    }
    return v;
}

using Rows = std::vector<std::string>;

class Pg {
public:
    explicit Pg(const std::string& conninfo) : conn_(PQconnectdb(conninfo.c_str())) {
        if (PQstatus(conn_) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(conn_));
        PQsetNoticeProcessor(
            conn_, [](void*, const char*) {}, nullptr);
    }
    ~Pg() { PQfinish(conn_); }
    PGconn* get() const { return conn_; }

    // Runs statements; the rows the last one changed itself (not its triggers').
    long exec(const std::string& sql) {
        PGresult* r = PQexec(conn_, sql.c_str());
        bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        long changed = std::atol(PQcmdTuples(r));
        PQclear(r);
        if (!ok) throw std::runtime_error(std::string(PQerrorMessage(conn_)) + " in: " + sql);
        return changed;
    }
    // Column names and rows, each row one line of canonical values.
    std::pair<std::vector<std::string>, Rows> query(const std::string& sql) {
        PGresult* r = PQexec(conn_, sql.c_str());
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            std::string msg = PQerrorMessage(conn_);
            PQclear(r);
            throw std::runtime_error(msg + " in: " + sql);
        }
        std::vector<std::string> cols;
        for (int c = 0; c < PQnfields(r); ++c) cols.push_back(PQfname(r, c));
        Rows rows;
        for (int i = 0; i < PQntuples(r); ++i) {
            std::string line;
            for (int c = 0; c < PQnfields(r); ++c)
                line += (PQgetisnull(r, i, c) ? std::string("NULL") : canonical(PQgetvalue(r, i, c))) + "|";
            rows.push_back(line);
        }
        PQclear(r);
        std::sort(rows.begin(), rows.end());
        return {cols, rows};
    }

private:
    PGconn* conn_;
};

std::pair<std::vector<std::string>, Rows> sqliteQuery(const TestDb& db, const std::string& sql) {
    auto r = db.query(sql);
    std::vector<std::string> cols;
    for (const auto& c : r.columns) cols.push_back(lower(c));
    Rows rows;
    for (const auto& row : r.rows) {
        std::string line;
        for (const auto& v : row) line += canonical(v) + "|";
        rows.push_back(line);
    }
    std::sort(rows.begin(), rows.end());
    return {cols, rows};
}

// A database of its own for each test, holding the server objects and a copy of `source`.
class PgObjectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Cluster::get().ok()) GTEST_SKIP() << "PostgreSQL is not available: " << Cluster::get().why();
        name_ = "t_" + lower(::testing::UnitTest::GetInstance()->current_test_info()->name());
        Pg admin(Cluster::get().conninfo("postgres"));
        admin.exec("DROP DATABASE IF EXISTS " + name_);
        admin.exec("CREATE DATABASE " + name_);
        pg_ = std::make_unique<Pg>(Cluster::get().conninfo(name_));
    }

    void load(const TestDb& source) {
        objects::pg::createSchema(pg_->get());
        objects::pg::copyFrom(source.db(), pg_->get());
    }

    std::vector<std::string> names(const TestDb& db, const char* type) {
        std::vector<std::string> out;
        for (const auto& r : db.query(std::string("SELECT name FROM sqlite_master WHERE type = '") + type +
                                      "' AND name NOT LIKE 'sqlite_%' ORDER BY name")
                                 .rows)
            out.push_back(r[0]);
        return out;
    }

    // Every relation of the given type reads the same rows (as multisets) and columns on both sides.
    void expectSameRows(const TestDb& db, const char* type) {
        for (const auto& rel : names(db, type)) {
            SCOPED_TRACE(rel);
            auto lite = sqliteQuery(db, "SELECT * FROM \"" + rel + "\"");
            auto pg = pg_->query("SELECT * FROM " + rel);
            EXPECT_EQ(lite.first, pg.first);
            EXPECT_EQ(lite.second.size(), pg.second.size());
            std::vector<std::string> onlyLite, onlyPg;
            std::set_difference(lite.second.begin(), lite.second.end(), pg.second.begin(), pg.second.end(),
                                std::back_inserter(onlyLite));
            std::set_difference(pg.second.begin(), pg.second.end(), lite.second.begin(), lite.second.end(),
                                std::back_inserter(onlyPg));
            EXPECT_TRUE(onlyLite.empty() && onlyPg.empty())
                << onlyLite.size() << " rows only on SQLite, e.g. " << (onlyLite.empty() ? "" : onlyLite[0]) << "\n"
                << onlyPg.size() << " rows only on PostgreSQL, e.g. " << (onlyPg.empty() ? "" : onlyPg[0]);
        }
    }

    // The same statement on both sides, changing the same number of rows (at least one).
    void both(TestDb& db, const std::string& sql) {
        db.exec(sql);
        const long changed = sqlite3_changes(db.db());
        EXPECT_GT(changed, 0);
        EXPECT_EQ(pg_->exec(sql), changed);
    }

    std::string name_;
    std::unique_ptr<Pg> pg_;
};

// The demo as a gateway builds it: once, whoever asks again finds it built.
TEST_F(PgObjectsTest, DemoDataReadsTheSameThroughEveryTableAndView) {
    EXPECT_FALSE(objects::pg::hasSchema(pg_->get()));
    ASSERT_TRUE(objects::pg::createDemoDatabase(pg_->get(), 0, objects::test::kDemoDay));
    EXPECT_FALSE(objects::pg::createDemoDatabase(pg_->get(), 0, objects::test::kDemoDay));
    TestDb db;
    expectSameRows(db, "table");
    expectSameRows(db, "view");
}

TEST_F(PgObjectsTest, ScaleDataReadsTheSameThroughEveryTableAndView) {
    TestDb db(false);
    objects::generateScaleData(db.db(), 300);
    load(db);
    expectSameRows(db, "table");
    expectSameRows(db, "view");
}

// Gateways started together against one empty database: one builds, the other finds it built.
TEST_F(PgObjectsTest, GatewaysStartingTogetherBuildTheDemoOnce) {
    Pg other(Cluster::get().conninfo(name_));
    bool built[2] = {false, false};
    std::string errors[2];
    auto build = [&](int i, PGconn* conn) {
        try {
            built[i] = objects::pg::createDemoDatabase(conn, 0, objects::test::kDemoDay);
        } catch (const std::exception& e) {
            errors[i] = e.what();
        }
    };
    std::thread a(build, 0, pg_->get()), b(build, 1, other.get());
    a.join();
    b.join();
    EXPECT_EQ(errors[0] + errors[1], "");
    EXPECT_NE(built[0], built[1]);
    TestDb db;
    EXPECT_EQ(pg_->query("SELECT count(*) FROM _ProformaTranses").second,
              Rows{canonical(db.value("SELECT count(*) FROM _ProformaTranses")) + "|"});
}

// The side table keeps what PostgreSQL does not: nvarchar apart from varchar, money apart from
// numeric, the declared type of view columns read straight from a table.
TEST_F(PgObjectsTest, DeclaredTypesAreKeptForTablesAndViews) {
    TestDb db(false);
    load(db);
    struct Case {
        const char* relation;
        const char* column;
        const char* declared;
    };
    const Case cases[] = {
        {"_proformas", "pr_desc", "nvarchar(255)"},
        {"sh_fastreport", "filename", "varchar(50)"},
        {"_proformas", "pr_ocnationalid2", "char(1)"},
        {"_proformas", "pr_impid", "money"},
        {"_proformas", "pr_deliveryaddr", "nvarchar(max)"},
        {"_proformas", "pr_date", "datetime"},
        {"sh_vwproformas0", "flags", "char(1)"},
        {"sh_vwproformalistcalc", "net_price", ""},
        {"sh_vwmenuitems", "userscode", "nvarchar(20)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pg_->query(std::string("SELECT decl_type FROM gw_columns WHERE relation = '") + c.relation +
                             "' AND column_name = '" + c.column + "'")
                      .second,
                  Rows{std::string(c.declared) + "|"})
            << c.relation << "." << c.column;
    // Every column PostgreSQL has, in a table or view of ours, is described.
    EXPECT_EQ(pg_->query("SELECT c.table_name, c.column_name FROM information_schema.columns c"
                         " LEFT JOIN gw_columns g ON g.relation = c.table_name AND g.column_name = c.column_name"
                         " WHERE c.table_schema = 'public' AND c.table_name NOT LIKE 'gw\\_%' AND g.relation IS NULL")
                  .second,
              Rows{});
    EXPECT_EQ(
        pg_->query(
               "SELECT column_spelling FROM gw_columns WHERE relation = 'sh_vwproformas0' AND column_name = 'pr_key'")
            .second,
        Rows{"pr_Key|"});
}

TEST_F(PgObjectsTest, FunctionsGiveTheSameResults) {
    TestDb db;
    load(db);
    std::vector<std::string> calls;
    for (const char* mat : {"1101", "1102", "1201", "1501", "1901", "99999", "NULL"})
        for (const char* stock : {"10", "21", "31", "21.0", "NULL"})
            for (const char* kind : {"0", "1", "2", "5", "1.5", "NULL"}) {
                std::string m = mat, s = stock, k = kind;
                calls.push_back("sh_getMatBalance(" + m + ", " + s + ", " + k + ")");
                calls.push_back("sh_getAdvMatBalance(" + m + ", " + s + ", " + k + ", 0, 0)");
                calls.push_back("sh_getAdvMatBalance(" + m + ", " + s + ", " + k + ", 3, 2)");
                calls.push_back("sh_getAdvMatBalance(" + m + ", " + s + ", " + k + ", NULL, 1)");
            }
    for (const char* kind : {"0", "1", "2", "NULL"})
        for (const char* dept : {"2", "3", "3.0", "8001", "NULL"})
            for (const char* net : {"0", "1", "150000000", "2500000001", "1e12", "-5", "NULL"})
                calls.push_back(std::string("sh_getCommission(") + kind + ", " + dept + ", " + net + ")");
    for (const auto& call : calls) {
        auto lite = sqliteQuery(db, "SELECT " + call);
        auto pg = pg_->query("SELECT " + call);
        EXPECT_EQ(lite.second, pg.second) << call;
    }
    // A report over a store's goods reads every item through the functions.
    auto report =
        "SELECT m.mat_key, sh_getMatBalance(m.mat_key, s.st_key, 0), sh_getMatBalance(m.mat_key, s.st_key, 2)"
        " FROM _Mats m CROSS JOIN _Stocks s";
    EXPECT_EQ(sqliteQuery(db, report).second, pg_->query(report).second);
}

// The same writes on both sides leave the same rows: the triggers' codes, cascades, mirrors, kept
// totals and stock balances, and the next identity after the copy.
TEST_F(PgObjectsTest, WritesLeaveTheSameRows) {
    TestDb db;
    load(db);
    const char* writes[] = {
        // a new proforma and lines: identity past the copied keys, totals kept
        "INSERT INTO _Proformas (pr_Dept, pr_Series, pr_Num, pr_CustKey, pr_OCNationalId2) VALUES (2, 1404, 900, 0, '1')",
        "INSERT INTO _ProformaTranses (prtr_ProformaKey, prtr_Order, prtr_MatKey, prtr_Amount, prtr_Price, prtr_DirectTax,"
        " prtr_Inserter) SELECT max(pr_key), 1, 1101, 2, 12345.5, 1234, 1 FROM _Proformas",
        "INSERT INTO sh_BossDiscountItems (bdi_prkey, bdi_kind, bdi_amount) SELECT max(pr_key), 12, 500 FROM _Proformas",
        "UPDATE _ProformaTranses SET prtr_DirectDiscount = prtr_DirectDiscount + 100 WHERE prtr_ProformaKey IN (2, 12)",
        "UPDATE _users SET u_name = 'کاربر تازه' WHERE u_num IN (SELECT prtr_Inserter FROM _ProformaTranses)",
        // codes formed from the parent's
        "INSERT INTO _InvCenters (ic_ParentKey, ic_Num, ic_Name) SELECT ic_ParentKey, 77, 'تازه' FROM _InvCenters"
        " WHERE ic_Key = (SELECT min(ic_Key) FROM _InvCenters WHERE ic_ParentKey <> 0)",
        "INSERT INTO _Dets (det_ParentKey, det_Num, det_Name) SELECT det_ParentKey, 123456, 'دراز' FROM _Dets"
        " WHERE det_Key = (SELECT min(det_Key) FROM _Dets WHERE det_ParentKey <> 0)",
        // payments and vouchers: mirrors and cust_pay
        "UPDATE sh_CustomerPay SET payamount = payamount + 1000 WHERE payflags = 1",
        "DELETE FROM _Arts WHERE art_key IN (SELECT payartkey FROM sh_CustomerPay WHERE payflags = 0 AND payartkey > 0"
        " ORDER BY prkey, paynum LIMIT 1)",
        // stock: a cancelled proforma's reservation, a delivery removed, a request removed
        "UPDATE _Proformas SET pr_OCNationalId2 = '4' WHERE pr_key IN (SELECT ipart_PrKey FROM _InvPreArts)",
        "DELETE FROM _InvTranses WHERE itr_InvPreTransKey IS NOT NULL",
        "DELETE FROM _InvPreArts WHERE ipart_key = (SELECT min(ipart_key) FROM _InvPreArts)",
        // a proforma and everything hanging on it
        "DELETE FROM _Proformas WHERE pr_key = 1",
    };
    for (const char* sql : writes) {
        SCOPED_TRACE(sql);
        both(db, sql);
    }
    expectSameRows(db, "table");
    expectSameRows(db, "view");
}

TEST_F(PgObjectsTest, AFailedCopyLeavesNothing) {
    TestDb db(false);
    objects::pg::createSchema(pg_->get());
    db.exec("INSERT INTO _Units (ut_num, ut_name) VALUES (1, 'عدد')");
    db.exec("INSERT INTO _Mats (mat_key, mat_code, mat_unit) VALUES (1, 'a', 'not a number')");
    EXPECT_THROW(objects::pg::copyFrom(db.db(), pg_->get()), std::runtime_error);
    EXPECT_EQ(pg_->query("SELECT count(*) FROM _Units").second, Rows{"0.0000|"});
    EXPECT_EQ(PQtransactionStatus(pg_->get()), PQTRANS_IDLE);
}

}  // namespace
