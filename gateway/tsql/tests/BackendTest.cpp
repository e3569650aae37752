// What the engine, the procedures and the gateway rely on of a backend connection: statements with
// named parameters, described columns, rows changed and new keys, transactions, classed errors, the
// deadline and the catalogue. Each backend is one entry of kBackends, with its own table set-up.
#include "tsql/Backend.h"
#include "tsql/SqliteBackend.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdlib.h>

namespace {

namespace fs = std::filesystem;
using tsql::Value;

// One backend under test: its name becomes the test-name suffix, make builds the backend inside
// the test's own temporary directory, and setup runs on each new connection to create bt_items.
struct BackendCase {
    std::string name;
    std::function<std::unique_ptr<tsql::Backend>(const fs::path& dir)> make;
    // bt_items: an identity key item_key, title nvarchar(20), code varchar(10), price money, pic varbinary(max).
    std::string setup;
};

// gtest calls this to print a parameter in failure output, so a failing case shows the backend's
// name rather than raw bytes.
void PrintTo(const BackendCase& c, std::ostream* os) { *os << c.name; }

// Built once, on the first call. Adding a backend means adding one entry here with its own create
// statement, and every contract test then runs against it.
const std::vector<BackendCase>& backends() {
    static const std::vector<BackendCase> all = {
        {"sqlite",
         [](const fs::path& dir) {
             // The database file is opened through openSqliteFile and closed again at once, so the
             // backend is constructed over a file that already exists at that path.
             sqlite3_close(tsql::openSqliteFile(dir / "bt.db", true));
             return std::make_unique<tsql::SqliteBackend>(dir / "bt.db", tsql::SqliteSettings{});
         },
         "create table bt_items (item_key integer primary key, title nvarchar(20), code varchar(10), price money,"
         " pic \"varbinary(max)\")"},
    };
    return all;
}

class BackendContract : public ::testing::TestWithParam<BackendCase> {
protected:
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX in place, which is why the pattern is a writable
        // std::string passed through data().
        std::string pattern = (fs::temp_directory_path() / "backend-XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
        backend_ = GetParam().make(dir_);
        db_ = backend_->connect();
        // The table is created for each test, so every test starts empty and the identity keys it
        // sees begin at 1.
        db_->exec(GetParam().setup);
    }
    void TearDown() override {
        // The connection is released first because it came from the backend, and both are closed
        // before their files are removed.
        db_.reset();
        backend_.reset();
        std::error_code ec;
        // The error_code form keeps a failed removal from throwing out of TearDown.
        fs::remove_all(dir_, ec);
    }

    // Inserts one item and returns the rows the statement reports changed.
    std::int64_t insert(const std::string& title, const Value& pic = {}) {
        // The :name placeholders are bound by position, 1 to 4, in the order they appear.
        auto s = db_->prepare("insert into bt_items (title, code, price, pic) values (:title, :code, :price, :pic)");
        s->bind(1, title);
        s->bind(2, std::string("c-") + title);
        // A price of 12.5 is what makes price * 2 read back as 25.0 in the first test.
        s->bind(3, 12.5);
        // A default Value binds NULL; the second insert of the first test relies on it to leave
        // pic NULL.
        s->bind(4, pic);
        // An insert yields no row, so step returns false once the statement has run, and changes
        // is read after that.
        EXPECT_FALSE(s->step());
        return s->changes();
    }
    std::int64_t count() {
        auto s = db_->prepare("select count(*) from bt_items");
        EXPECT_TRUE(s->step());
        // count(*) must come back as the int64 alternative; std::get throws if the backend hands
        // back any other.
        return std::get<std::int64_t>(s->column(0));
    }
    // Returns the class of a tsql::Error thrown by fn, or "none" when fn returns normally; other
    // exceptions pass through.
    std::string errorClass(const std::function<void()>& fn) {
        try {
            fn();
        } catch (const tsql::Error& e) {
            return e.cls;
        }
        return "none";
    }

    fs::path dir_;
    std::unique_ptr<tsql::Backend> backend_;
    std::unique_ptr<tsql::Connection> db_;
};

TEST_P(BackendContract, StatementsBindStepAndDescribeTheirColumns) {
    // The blob holds a NUL and 0xff, with its length given, so a backend that stopped at the NUL
    // or changed bytes would fail the round trip.
    EXPECT_EQ(insert("اول", tsql::Blob{std::string("\0\1\xff", 3)}), 1);
    EXPECT_EQ(db_->lastIdentity("bt_items"), std::optional<std::int64_t>(1));
    EXPECT_EQ(insert("دوم"), 1);
    EXPECT_EQ(db_->lastIdentity("bt_items"), std::optional<std::int64_t>(2));

    // The insert used :name, this read uses @name and the read below uses ?1, so the backend must
    // accept all three forms.
    auto s = db_->prepare("select item_key, title as Title, price * 2 as doubled, pic from bt_items where code = @code");
    ASSERT_EQ(s->parameterCount(), 1);
    EXPECT_EQ(s->parameterName(1), "@code");
    s->bind(1, std::string("c-اول"));
    ASSERT_TRUE(s->step());
    ASSERT_EQ(s->columnCount(), 4);
    EXPECT_EQ(s->columnName(1), "Title");
    EXPECT_EQ(s->columnDeclType(1), "nvarchar(20)");
    EXPECT_EQ(s->columnDeclType(2), "") << "a computed column has no declared type";
    EXPECT_EQ(s->column(0), Value(std::int64_t(1)));
    EXPECT_EQ(s->column(1), Value(std::string("اول")));
    EXPECT_EQ(s->column(2), Value(25.0));
    EXPECT_EQ(s->column(3), Value(tsql::Blob{std::string("\0\1\xff", 3)}));
    EXPECT_FALSE(s->step());
    EXPECT_EQ(s->changes(), 0) << "a read changes nothing";

    // Run again with the bindings kept; a NULL comes back as NULL.
    s->reset();
    ASSERT_TRUE(s->step());
    EXPECT_EQ(s->column(1), Value(std::string("اول")));
    auto n = db_->prepare("select pic from bt_items where item_key = ?1");
    n->bind(1, std::int64_t(2));
    ASSERT_TRUE(n->step());
    // Row 2 was inserted without a pic.
    EXPECT_EQ(n->column(0), Value{});
}

TEST_P(BackendContract, TransactionsCommitOrLeaveNothing) {
    const auto before = db_->totalChanges();
    db_->begin(true);
    EXPECT_TRUE(db_->inTransaction());
    insert("a");
    db_->rollback();
    EXPECT_FALSE(db_->inTransaction());
    EXPECT_EQ(count(), 0);
    EXPECT_NE(db_->totalChanges(), before) << "a request that wrote is told apart even when rolled back";
    db_->rollback();  // nothing open: no error

    db_->begin(false);
    insert("b");
    // b is kept and c is undone by ROLLBACK TO, so after the commit exactly one row remains.
    db_->exec("SAVEPOINT bt");
    insert("c");
    db_->exec("ROLLBACK TO bt");
    db_->exec("RELEASE bt");
    db_->commit();
    EXPECT_EQ(count(), 1);
}

TEST_P(BackendContract, ErrorsAreClassedAndTheDeadlineStopsAStatement) {
    // An unknown table at prepare, two statements in one prepare and a failing exec are all
    // classed as Sql.
    EXPECT_EQ(errorClass([&] { db_->prepare("select * from bt_nothing"); }), tsql::errclass::Sql);
    EXPECT_EQ(errorClass([&] { db_->prepare("select 1; select 2"); }), tsql::errclass::Sql);
    EXPECT_EQ(errorClass([&] { db_->exec("insert into bt_nothing values (1)"); }), tsql::errclass::Sql);

    db_->begin(false);
    // 50 ms is far less than counting a billion recursive rows takes, so the step must run past
    // the deadline.
    db_->setDeadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(50));
    EXPECT_EQ(errorClass([&] {
                  auto s = db_->prepare(
                      "with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000000000) select count(*) from n");
                  s->step();
              }),
              tsql::errclass::Timeout);
    db_->rollback();
    // The deadline stays set on the connection, so it is put back to the far future before the
    // next statement.
    db_->setDeadline(std::chrono::steady_clock::time_point::max());
    EXPECT_EQ(count(), 0) << "the connection serves the next request";
}

TEST_P(BackendContract, CatalogFollowsTheSchema) {
    // -1 is a version no catalogue has, so the whole catalogue is read and a real version is
    // returned.
    tsql::Catalog first = db_->catalog(-1);
    EXPECT_NE(first.version, -1);
    bool title = false;
    for (const auto& c : first.columns) title |= c.relation == "bt_items" && c.column == "title" && c.declType == "nvarchar(20)";
    EXPECT_TRUE(title);
    // bt_items counts as an identity table through its integer primary key item_key.
    EXPECT_NE(std::find(first.identityTables.begin(), first.identityTables.end(), "bt_items"), first.identityTables.end());

    tsql::Catalog same = db_->catalog(first.version);
    EXPECT_EQ(same.version, first.version);
    EXPECT_TRUE(same.columns.empty()) << "a current version costs no catalogue read";

    db_->exec("create table bt_more (x int)");
    // Any schema change must move the version, so asking with the old version returns a new one.
    EXPECT_NE(db_->catalog(first.version).version, first.version);
}

// Names each instantiation after BackendCase::name, giving test names such as
// Backends/BackendContract.CatalogFollowsTheSchema/sqlite.
INSTANTIATE_TEST_SUITE_P(Backends, BackendContract, ::testing::ValuesIn(backends()),
                         [](const ::testing::TestParamInfo<BackendCase>& info) { return info.param.name; });

}  // namespace
