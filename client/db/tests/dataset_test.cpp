/*
 * Google Test cases for Dataset over the shared gateway. They cover browsing and locating rows,
 * keeping the position across a refresh, writing back inserts, edits and deletes, and keeping
 * typed values when a post fails. They also cover reading back identities per connection under
 * concurrency, running a write guard before each write, and the SqlValuesEqual rules the dataset
 * compares values with. The people() helper builds a dataset on t_people with key and identity
 * field id, which write-back needs.
 */
#include "dbtest/GatewayFixture.h"

#include "db/Dataset.h"

#include <QThread>

#include <atomic>
#include <functional>

using dbtest::GatewayTest;

namespace {

class DatasetTest : public GatewayTest {
protected:
    // Runs once for the suite, so the three seed rows exist before any test reads or changes them.
    static void SetUpTestSuite() {
        GatewayTest::SetUpTestSuite();
        sqlite(
            "create table t_people (id integer primary key autoincrement, code int, name nvarchar(40), "
            "note varchar(40), amount float)");
        sqlite(
            "insert into t_people (code, name, note, amount) values (10, 'علی', 'a', 1.5), (20, 'Sara', 'b', 2), "
            "(30, 'رضا', null, 3)");
    }

    // Each test gets its own connection from the fixture when the test object is built.
    std::unique_ptr<Connection> conn = connect();

    // The optional where line goes between the select and the order by, so parameters such as :max
    // can be used. The key and identity fields let posts find rows and return the new id after an
    // insert.
    std::unique_ptr<Dataset> people(const QString& where = {}) {
        auto ds = std::make_unique<Dataset>(conn.get());
        ds->sql() = {QStringLiteral("select id, code, name, note, amount from t_people")};
        if (!where.isEmpty()) ds->sql().append(where);
        ds->sql().append(QStringLiteral("order by id"));
        ds->setUpdateTable(QStringLiteral("t_people"));
        ds->setKeyFields({QStringLiteral("id")});
        ds->setIdentityField(QStringLiteral("id"));
        return ds;
    }
};

TEST_F(DatasetTest, BrowsesLocatesAndKeepsItsRowOverARefresh) {
    auto ds = people(QStringLiteral("where code <= :max"));
    ds->setParam(QStringLiteral("max"), 30);
    int opened = 0, scrolled = 0;
    QObject::connect(ds.get(), &Dataset::afterOpen, [&] { ++opened; });
    QObject::connect(ds.get(), &Dataset::afterScroll, [&] { ++scrolled; });
    // open is expected to fire afterOpen once and afterScroll once, for landing on the first row.
    ds->open();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(scrolled, 1);
    ASSERT_EQ(ds->recordCount(), 3);
    EXPECT_EQ(ds->field(QStringLiteral("NAME")).type(), ColumnType::Text);  // names ignore letter case
    EXPECT_EQ(ds->field(QStringLiteral("note")).type(), ColumnType::AnsiText);
    EXPECT_EQ(ds->field(QStringLiteral("name")).asString(), QStringLiteral("علی"));
    // An unknown field name throws rather than giving an empty field.
    EXPECT_THROW(ds->field(QStringLiteral("missing")), DbError);

    ds->next();
    ds->next();
    EXPECT_EQ(ds->recNo(), 2);
    EXPECT_TRUE(ds->field(QStringLiteral("note")).isNull());
    EXPECT_EQ(ds->field(QStringLiteral("note")).asString(), QString());
    EXPECT_FALSE(ds->eof());
    // Moving past the last row sets eof but leaves recNo on the last row, 2.
    ds->next();
    EXPECT_TRUE(ds->eof());
    EXPECT_EQ(ds->recNo(), 2);

    EXPECT_EQ(ds->valueAt(1, ds->fieldIndex(QStringLiteral("code"))).toLongLong(), 20);  // without moving
    EXPECT_EQ(ds->rows().size(), 3);
    EXPECT_EQ(ds->recNo(), 2);

    EXPECT_TRUE(ds->locate(QStringLiteral("name"), QStringLiteral("sara"), Qt::CaseInsensitive));
    EXPECT_EQ(ds->field(QStringLiteral("code")).asInt(), 20);
    EXPECT_FALSE(ds->locate(QStringLiteral("name"), QStringLiteral("sara")));  // case-sensitive by default
    // The string "10" matches the integer 10 through SqlValuesEqual, and the found row, index 0,
    // becomes current.
    EXPECT_TRUE(ds->locate(QStringLiteral("code"), QStringLiteral("10")));     // a typed number finds the number
    EXPECT_EQ(ds->recNo(), 0);

    // A row inserted before the current one elsewhere: refresh returns to the same record by key.
    ds->locate(QStringLiteral("code"), 20);
    // The bookmark is taken on code 20, and then row 10 is deleted elsewhere. After refresh the
    // row's index shifts from 1 to 0, yet both refresh and gotoBookmark return to it.
    const Bookmark b = ds->bookmark();
    raw("delete from t_people where code = 10");
    ds->refresh();
    EXPECT_EQ(ds->recordCount(), 2);
    EXPECT_EQ(ds->field(QStringLiteral("code")).asInt(), 20);
    ds->first();
    EXPECT_TRUE(ds->gotoBookmark(b));
    EXPECT_EQ(ds->field(QStringLiteral("code")).asInt(), 20);
    // Puts the deleted seed row back, with a new autoincrement id, for later tests.
    raw("insert into t_people (code, name, note, amount) values (10, 'علی', 'a', 1.5)");
}

TEST_F(DatasetTest, WritesBackInsertEditDeleteWithQuotesPersianAndNulls) {
    auto ds = people();
    ds->open();
    QList<Dataset::State> states;
    QStringList changed;
    QObject::connect(ds.get(), &Dataset::stateChanged, [&](Dataset::State s) { states.append(s); });
    QObject::connect(ds.get(), &Dataset::dataChanged, [&](const QString& f) { changed.append(f); });

    // The value is shaped like an injection, and it must come back stored exactly as typed.
    const QString tricky = QStringLiteral("O'Brien'); delete from t_people; --");
    ds->append();
    ds->setValue(QStringLiteral("code"), 77);
    ds->setValue(QStringLiteral("name"), QStringLiteral("کاربر «ی» و 'ک'"));
    ds->setValue(QStringLiteral("note"), tricky);
    // An invalid QVariant is expected to be stored as SQL NULL.
    ds->setValue(QStringLiteral("amount"), QVariant());
    ds->post();
    const qint64 id = ds->field(QStringLiteral("id")).asInt();
    EXPECT_GT(id, 0);
    // States go to Insert on append and back to Browse after post. dataChanged fired once per
    // setValue, four times.
    EXPECT_EQ(states, (QList<Dataset::State>{Dataset::State::Insert, Dataset::State::Browse}));
    EXPECT_EQ(changed.size(), 4);

    auto stored = rawRows("select code, name, note, amount from t_people where id = " + std::to_string(id));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0][0], 77);
    EXPECT_EQ(stored[0][1], "کاربر «ی» و 'ک'");
    EXPECT_EQ(stored[0][2], tricky.toStdString());
    EXPECT_TRUE(stored[0][3].is_null());
    EXPECT_EQ(rawRows("select count(*) from t_people")[0][0], 4);

    // Edit: only the changed field is written; another client's change to another field survives.
    raw("update t_people set amount = 9 where id = " + std::to_string(id));
    ds->edit();
    ds->setValue(QStringLiteral("note"), QVariant());
    ds->setValue(QStringLiteral("code"), 77);  // unchanged
    ds->post();
    stored = rawRows("select code, note, amount from t_people where id = " + std::to_string(id));
    EXPECT_TRUE(stored[0][1].is_null());
    EXPECT_EQ(stored[0][2], 9);

    // Deleting removes the row from the table and from the dataset, leaving the three seed rows.
    ds->deleteRecord();
    EXPECT_EQ(rawRows("select count(*) from t_people where id = " + std::to_string(id))[0][0], 0);
    EXPECT_EQ(ds->recordCount(), 3);
}

TEST_F(DatasetTest, FailedPostKeepsTheTypedValues) {
    auto ds = people();
    ds->open();
    ds->last();
    const qint64 id = ds->field(QStringLiteral("id")).asInt();
    // A temporary row is added and located so that it can be deleted elsewhere while the dataset
    // still shows it.
    raw("insert into t_people (code, name) values (99, 'temp')");
    ds->refresh();
    ds->locate(QStringLiteral("code"), 99);
    const qint64 gone = ds->field(QStringLiteral("id")).asInt();
    raw("delete from t_people where id = " + std::to_string(gone));  // another user deletes it
    ds->edit();
    ds->setValue(QStringLiteral("name"), QStringLiteral("typed"));
    // The update finds no row, which is expected to raise RecordChanged. The dataset stays in Edit
    // with the typed value, so the user can retry or cancel.
    try {
        ds->post();
        FAIL() << "post of a vanished row succeeded";
    } catch (const DbError& e) {
        EXPECT_EQ(e.errorClass(), QLatin1String(DbError::RecordChanged));
    }
    EXPECT_EQ(ds->state(), Dataset::State::Edit);
    EXPECT_EQ(ds->field(QStringLiteral("name")).asString(), QStringLiteral("typed"));
    ds->cancel();
    // Confirms that the vanished row was not the one last() landed on earlier.
    EXPECT_NE(id, gone);

    // A read-only dataset refuses editing instead of keeping changes nobody writes.
    Dataset ro(conn.get());
    ro.sql() = {QStringLiteral("select * from t_people")};
    ro.open();
    EXPECT_THROW(ro.edit(), DbError);

    // An entry dialog opened on a record that does not exist: editing starts a new row.
    auto empty = people(QStringLiteral("where id = -1"));
    empty->open();
    // Edit on an empty result switches to Insert instead of failing.
    empty->edit();
    EXPECT_EQ(empty->state(), Dataset::State::Insert);
    empty->cancel();
}

TEST_F(DatasetTest, EachConnectionReadsBackItsOwnIdentity) {
    // Two threads each open their own connection and insert 40 rows through a dataset that starts
    // empty. Each id read back after a post must be the row that connection wrote, so a mix-up
    // with the other thread's insert shows up as a wrong who or n.
    sqlite("create table t_ident (id integer primary key autoincrement, who varchar(10), n int)");
    constexpr int kInserts = 40;
    std::atomic<int> failures{0};
    auto writer = [&](const char* who) {
        return QThread::create([&, who] {
            try {
                Connection c;
                c.setServerUri(serverUri());
                c.setUserName(QString::fromLatin1(gwtest::kDemoUser));
                c.setPassword(QString::fromLatin1(gwtest::kDemoPassword));
                c.open();
                Dataset ds(&c);
                ds.sql() = {QStringLiteral("select id, who, n from t_ident where 1 = 0")};
                ds.setUpdateTable(QStringLiteral("t_ident"));
                ds.setKeyFields({QStringLiteral("id")});
                ds.setIdentityField(QStringLiteral("id"));
                ds.open();
                for (int i = 0; i < kInserts; ++i) {
                    ds.append();
                    ds.setValue(QStringLiteral("who"), QString::fromLatin1(who));
                    ds.setValue(QStringLiteral("n"), i);
                    ds.post();
                }
                // Every key read back must be the row this connection wrote.
                for (ds.first(); !ds.eof(); ds.next()) {
                    const ExecResult r = c.execute(QStringLiteral("select who, n from t_ident where id = :id"),
                                                   {{"id", ds.field(QStringLiteral("id")).asInt()}});
                    const auto& row = r.lastRows()->rows.value(0);
                    if (row.value(0).toString() != QString::fromLatin1(who) ||
                        row.value(1).toLongLong() != ds.field(QStringLiteral("n")).asInt())
                        ++failures;
                }
            } catch (...) {
                // Any exception adds 1000, so it cannot be confused with a few mismatched rows.
                failures += 1000;
            }
        });
    };
    std::unique_ptr<QThread> a(writer("A")), b(writer("B"));
    a->start();
    b->start();
    // Waits up to 120 s per thread, and the final count shows both threads finished every insert.
    ASSERT_TRUE(a->wait(120000));
    ASSERT_TRUE(b->wait(120000));
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(rawRows("select count(*) from t_ident")[0][0], 2 * kInserts);
}

}  // namespace

// Locate, bookmarks and the edit's change detection all rest on this equality.
TEST(SqlValuesEqualTest, Cases) {
    struct Case {
        QVariant a, b;
        bool equal;
    };
    // Two nulls are equal, but null differs from 0. Numbers compare by value across int, double
    // and numeric text, even with a leading space, while two strings compare as text, so "7" and
    // "007" differ. Byte arrays compare byte for byte and do not equal a string of the same
    // letters.
    const QList<Case> cases = {
        {QVariant(), QVariant(), true},
        {QVariant(), QVariant(0), false},
        {QVariant(7), QVariant(7.0), true},
        {QVariant(7), QVariant(QStringLiteral(" 7")), true},
        {QVariant(QStringLiteral("7")), QVariant(QStringLiteral("007")), false},
        {QVariant(QByteArray("\xff\x01", 2)), QVariant(QByteArray("\xfe\x01", 2)), false},
        {QVariant(QByteArray("\xff\x01", 2)), QVariant(QByteArray("\xff\x01", 2)), true},
        {QVariant(QByteArray("abc")), QVariant(QStringLiteral("abc")), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SqlValuesEqual(c.a, c.b), c.equal)
            << c.a.toString().toStdString() << " / " << c.b.toString().toStdString();
}

namespace {

// The guard SQL is set once and runs inside each write the dataset sends, next to the write's own
// parameters. With the lock at 0 the first insert passes. After the lock is set to 1, edit, delete
// and insert each fail with the guard's message.
TEST_F(DatasetTest, WriteGuardRunsFirstInEveryWriteAndStopsItWhenItRaises) {
    sqlite("create table t_lock (locked int)");
    sqlite("insert into t_lock values (0)");
    auto ds = people();
    ds->setWriteGuard(QStringLiteral("if exists (select 1 from t_lock where locked = :id) raiserror('locked', 16, 1)"),
                      {{QStringLiteral("id"), 1}});
    ds->open();
    const int rows = ds->recordCount();
    ds->append();
    ds->setValue(QStringLiteral("code"), 77);  // its own ":w0" next to the guard's ":id"
    ds->post();
    EXPECT_GT(ds->field(QStringLiteral("id")).asInt(), 0);  // the key is still read back

    raw("update t_lock set locked = 1");
    // Each lambda tries one kind of write while locked. The cancel calls leave the Edit or Insert
    // state that the previous failure kept.
    for (const auto& write : {std::function<void()>([&] {
                                  ds->edit();
                                  ds->setValue(QStringLiteral("code"), 78);
                                  ds->post();
                              }),
                              std::function<void()>([&] {
                                  ds->cancel();
                                  ds->deleteRecord();
                              }),
                              std::function<void()>([&] {
                                  ds->cancel();
                                  ds->append();
                                  ds->post();
                              })}) {
        try {
            write();
            FAIL() << "a guarded write went through";
        } catch (const DbError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("locked"));
        }
    }
    EXPECT_EQ(ds->state(), Dataset::State::Insert);  // the typed row stays
    ds->cancel();
    // Only the first insert, code 77, reached the table; the blocked edit to 78 did not.
    EXPECT_EQ(rawRows("select count(*) from t_people where code in (77, 78)")[0][0], 1);
    EXPECT_EQ(rawRows("select count(*) from t_people")[0][0], rows + 1);
    // Resets the lock so it does not block later writes.
    raw("update t_lock set locked = 0");
}

}  // namespace
