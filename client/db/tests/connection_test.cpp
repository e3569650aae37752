/*
 * Google Test cases for Connection, UnitOfWork, PrefixParameters and DecodeExecResult, most run
 * against the gateway provided by the GatewayTest fixture. They check typed round trips of values,
 * how failures map to error classes and HTTP statuses, time limits, refusal of a nested call, and
 * audit fields reaching the gateway log. They also cover all-or-nothing batches, certificate
 * checks over HTTPS and rejection of malformed answers. Table setup goes through sqlite(), and
 * stored data is read back with rawRows().
 */
#include "dbtest/GatewayFixture.h"

#include "db/UnitOfWork.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

using dbtest::GatewayTest;

namespace {

// This is an empty subclass, so these tests get their own suite name while sharing the fixture's
// gateway and connect().
class ConnectionTest : public GatewayTest {};

TEST_F(ConnectionTest, ReturnsTypedColumnsAndValues) {
    // The columns cover every ColumnType, and the nvarchar and varchar columns are expected back
    // as Text and AnsiText respectively.
    sqlite("create table t_types (i int, f float, u nvarchar(20), a varchar(20), d datetime, b varbinary(10))");
    auto c = connect();
    // The Persian text holds single quotes and the blob starts with a zero byte, so the round trip
    // checks that both survive as bound parameters.
    Params p{{"i", 42},
             {"f", 2.5},
             {"u", QStringLiteral("تشک 'طبی'")},
             {"a", QStringLiteral("plain")},
             {"d", QStringLiteral("2024-03-20 00:00:00.000")},
             {"b", QByteArray("\x00\x01\xff", 3)}};
    c->execute(QStringLiteral("insert into t_types values (:i, :f, :u, :a, :d, :b)"), p);
    const ExecResult r = c->execute(QStringLiteral("select i, f, u, a, d, b from t_types"));
    const ResultSet* rs = r.lastRows();
    ASSERT_NE(rs, nullptr);
    const QList<ColumnType> expected{ColumnType::Int,      ColumnType::Float,    ColumnType::Text,
                                     ColumnType::AnsiText, ColumnType::DateTime, ColumnType::Blob};
    for (int i = 0; i < expected.size(); ++i) EXPECT_EQ(rs->columns[i].type, expected[i]) << i;
    ASSERT_EQ(rs->rows.size(), 1);
    const QVariantList& row = rs->rows[0];
    EXPECT_EQ(row[0].toLongLong(), 42);
    EXPECT_DOUBLE_EQ(row[1].toDouble(), 2.5);
    EXPECT_EQ(row[2].toString(), QStringLiteral("تشک 'طبی'"));
    EXPECT_EQ(row[3].toString(), QStringLiteral("plain"));
    // Only the date part is compared, so the exact time format returned does not matter.
    EXPECT_TRUE(row[4].toString().startsWith(QStringLiteral("2024-03-20")));
    EXPECT_EQ(row[5].toByteArray(), QByteArray("\x00\x01\xff", 3));
}

TEST_F(ConnectionTest, FailuresCarryTheGatewayClassAndMessage) {
    auto c = connect();
    try {
        c->execute(QStringLiteral("select * from no_such_table"));
        FAIL() << "no error";
    } catch (const DbError& e) {
        // A bad statement is expected to give status 400, a non-empty class, and the database's
        // text naming the table.
        EXPECT_EQ(e.httpStatus(), 400);
        EXPECT_FALSE(e.errorClass().isEmpty());
        EXPECT_TRUE(e.message().contains(QStringLiteral("no_such_table"))) << e.message().toStdString();
    }

    // This is a fresh Connection with a wrong password. open must fail with 401, the message must
    // not echo the password, and the connection stays unconnected.
    Connection bad;
    bad.setServerUri(serverUri());
    bad.setUserName(QStringLiteral("ravok"));
    bad.setPassword(QStringLiteral("wrong"));
    try {
        bad.open();
        FAIL() << "wrong password accepted";
    } catch (const DbError& e) {
        EXPECT_EQ(e.httpStatus(), 401);
        EXPECT_FALSE(e.message().contains(QStringLiteral("wrong")));
    }
    EXPECT_FALSE(bad.isConnected());
    try {
        // A call on an unopened connection is expected to throw NotConnected.
        bad.execute(QStringLiteral("select 1"));
        FAIL() << "unconnected call ran";
    } catch (const DbError& e) {
        EXPECT_EQ(e.errorClass(), QLatin1String(DbError::NotConnected));
    }
}

TEST_F(ConnectionTest, UnreachableServerAndSilentServerFail) {
    // Nothing listens: a network error.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    // The port was bound a moment ago and then released, so the connect attempt finds nothing
    // listening and is expected to fail as Network.
    const quint16 freePort = probe.serverPort();
    probe.close();
    Connection c;
    c.setServerUri(QStringLiteral("http://127.0.0.1:%1/Ravok").arg(freePort));
    try {
        c.open();
        FAIL();
    } catch (const DbError& e) {
        EXPECT_EQ(e.errorClass(), QLatin1String(DbError::Network));
    }

    // A server that accepts and never answers: the time limit ends the call.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket*> held;
    // Accepted sockets are kept in held and never closed, so the request waits for an answer that
    // never comes.
    QObject::connect(&silent, &QTcpServer::newConnection, [&] { held.append(silent.nextPendingConnection()); });
    c.setServerUri(QStringLiteral("http://127.0.0.1:%1/Ravok").arg(silent.serverPort()));
    // A short limit is set here, and the call is expected to end with Timeout instead of hanging.
    c.setTimeout(300);
    try {
        c.open();
        FAIL();
    } catch (const DbError& e) {
        EXPECT_EQ(e.errorClass(), QLatin1String(DbError::Timeout));
    }
}

TEST_F(ConnectionTest, SecondCallDuringACallIsRefused) {
    auto c = connect();
    bool refused = false;
    bool ran = false;
    // The timer fires inside the first call's event loop, as a clock or a repaint would.
    QTimer::singleShot(0, [&] {
        ran = true;
        try {
            c->execute(QStringLiteral("select 2"));
        } catch (const DbError& e) {
            refused = e.errorClass() == QLatin1String(DbError::Busy);
        }
    });
    c->execute(QStringLiteral("select 1 as x"));
    ASSERT_TRUE(ran);
    EXPECT_TRUE(refused);
    EXPECT_NO_THROW(c->execute(QStringLiteral("select 3")));  // and the connection is usable again
}

TEST_F(ConnectionTest, SendsClientIdAndUserCodeForTheAuditLog) {
    auto c = connect();
    // The client id and user code set here are searched for in the gateway's log file, and the
    // password must not appear there.
    c->setClientId(QStringLiteral("UserID=7781"));
    c->setUserCode(4411);
    c->execute(QStringLiteral("select 1 as marker_for_audit"));
    // The gateway writes its log line after answering: wait for it to arrive.
    QByteArray text;
    QFile log(dbtest::toQ((gateway->dataDir() / "sqlgate.log").string()));
    QElapsedTimer waited;
    waited.start();
    // Polls every 20 ms for up to 10 s, reopening the file each time to read what has been written
    // so far.
    do {
        if (log.open(QIODevice::ReadOnly)) {
            text = log.readAll();
            log.close();
        }
        if (text.contains("UserID=7781")) break;
        QThread::msleep(20);
    } while (waited.elapsed() < 10000);
    EXPECT_TRUE(text.contains("UserID=7781")) << text.right(500).toStdString();
    EXPECT_TRUE(text.contains("4411"));
    EXPECT_FALSE(text.contains(gwtest::kDemoPassword));
}

TEST_F(ConnectionTest, UnitOfWorkIsAllOrNothing) {
    sqlite("create table t_unit (k int primary key, v nvarchar(20))");
    auto c = connect();
    // The third statement repeats primary key 1, so the batch fails. The count of zero shows that
    // the first two inserts were not kept either.
    UnitOfWork failing(*c);
    // The second statement's trailing semicolon is stripped by text() before the separator is
    // added.
    failing.add(QStringLiteral("insert into t_unit values (:k, :v)"), {{"k", 1}, {"v", QStringLiteral("اول")}})
        .add(QStringLiteral("insert into t_unit values (:k, :v);"), {{"k", 2}, {"v", QStringLiteral("دوم")}})
        .add(QStringLiteral("insert into t_unit values (:k, :v)"), {{"k", 1}, {"v", QStringLiteral("duplicate")}});
    EXPECT_FALSE(failing.tryCommit());
    EXPECT_FALSE(failing.lastErrorMessage().isEmpty());
    EXPECT_EQ(rawRows("select count(*) from t_unit")[0][0], 0);

    UnitOfWork ok(*c);
    // All three statements use :k and :v with different values, and the per-statement prefixes
    // keep them apart. The second holds ':k' inside a literal, which must stay text, and ends in a
    // line comment, which needs the terminator on a new line.
    ok.add(QStringLiteral("insert into t_unit values (:k, :v)"), {{"k", 1}, {"v", QStringLiteral("first")}})
        .add(QStringLiteral("insert into t_unit values (:k, ':k is text') -- the second row"), {{"k", 2}})
        .add(QStringLiteral("update t_unit set v = :v where k = :k"), {{"k", 1}, {"v", QStringLiteral("it's")}});
    ok.commit();
    const auto rows = rawRows("select k, v from t_unit order by k");
    ASSERT_EQ(rows.size(), 2u);
    // Row 1's value comes from the update, with its apostrophe intact.
    EXPECT_EQ(rows[0][1], "it's");
    EXPECT_EQ(rows[1][1], ":k is text");
}

// Runs without the fixture, starting a separate gateway process with TLS on a freshly made
// self-signed certificate.
TEST(ConnectionTls, HttpsAddressVerifiesTheGatewayCertificate) {
    dbtest::qtApp();
    QTemporaryDir dir;
    const auto gatewayCert = dbtest::makeSelfSignedCertificate(dir.path(), QStringLiteral("gateway"));
    const auto otherCert = dbtest::makeSelfSignedCertificate(dir.path(), QStringLiteral("other"));
    gwtest::GatewayProcess gw(dbtest::tlsConfig(gatewayCert));

    Connection c;
    // Typed into the address dialog, which shows it in upper case.
    c.setServerUri(QStringLiteral("HTTPS://127.0.0.1:%1/Ravok").arg(gw.port()));
    c.setUserName(QString::fromLatin1(gwtest::kDemoUser));
    c.setPassword(QString::fromLatin1(gwtest::kDemoPassword));
    // Both an empty trust list and a list holding an unrelated certificate must be refused as
    // Network. Only the gateway's own certificate lets open succeed.
    for (const QString& trusted : {QString(), otherCert.cert}) {
        c.setTrustedCertificates(trusted.isEmpty() ? QList<QSslCertificate>{} : QSslCertificate::fromPath(trusted));
        try {
            c.open();
            ADD_FAILURE() << "an unknown certificate was accepted";
        } catch (const DbError& e) {
            EXPECT_EQ(e.errorClass(), QLatin1String(DbError::Network));
        }
    }
    c.setTrustedCertificates(QSslCertificate::fromPath(gatewayCert.cert));
    c.open();
    const ExecResult r = c.execute(QStringLiteral("select :v as v"), {{"v", QStringLiteral("امن")}});
    EXPECT_EQ(r.lastRows()->rows.value(0).value(0).toString(), QStringLiteral("امن"));
}

// Expected outputs with prefix x_. References in code are renamed, while those inside string
// literals, bracket or double-quoted names, line and block comments, time literals, :: casts and
// a:b stay unchanged. The doubled quote in 'it''s :a' keeps the literal open.
TEST(PrefixParameters, RenamesOnlyParameterReferences) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"select :a, :b_2", "select :x_a, :x_b_2"},
        {"where s = ':a' and t = [:a] and u = \":a\"", "where s = ':a' and t = [:a] and u = \":a\""},
        {"select 'it''s :a', :a -- :a\nfrom t /* :a */", "select 'it''s :a', :x_a -- :a\nfrom t /* :a */"},
        {"select '09:30', x::int, a:b", "select '09:30', x::int, a:b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrefixParameters(QString::fromUtf8(c.in), QStringLiteral("x_")), QString::fromUtf8(c.out)) << c.in;
}

}  // namespace

namespace {

// Decodes a hand-written answer covering escapes, a surrogate pair, null, blobs in bare and object
// form, a whole float in an int column and a boolean. Unknown keys such as extra are skipped.
TEST(AnswerDecoder, ReadsEveryValueFormAndRejectsBrokenAnswers) {
    const QByteArray body = QByteArrayLiteral(
        R"({"rowsAffected": 3, "extra": {"x": [1, {"y": null}]}, "results": [)"
        R"({"rows": [[1, 2.5, "a\"b\\c\/\n\u0627\ud83d\ude00", null, "AAH/", {"blob": "AQI="}, 7.0, true]],)"
        R"( "columns": [{"name": "i", "type": "int"}, {"name": "f", "type": "float"}, {"name": "t", "type": "text"},)"
        R"( {"name": "n", "type": "null"}, {"name": "b", "type": "blob"}, {"name": "b2", "type": "blob"},)"
        R"( {"name": "w", "type": "int"}, {"name": "flag", "type": "int"}]},)"
        R"( {"columns": [], "rows": []}]})");
    const ExecResult r = DecodeExecResult(body);
    EXPECT_EQ(r.rowsAffected, 3);
    ASSERT_EQ(r.results.size(), 2);
    const ResultSet& rs = r.results[0];
    ASSERT_EQ(rs.columns.size(), 8);
    ASSERT_EQ(rs.rows.size(), 1);
    const QVariantList& row = rs.rows[0];
    EXPECT_EQ(row[0], QVariant(qint64(1)));
    EXPECT_EQ(row[1], QVariant(2.5));
    EXPECT_EQ(row[2].toString(), QStringLiteral("a\"b\\c/\nا") + QString::fromUtf8("\xF0\x9F\x98\x80"));
    EXPECT_TRUE(row[3].isNull());
    EXPECT_EQ(row[4].toByteArray(), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(row[5].toByteArray(), QByteArray("\x01\x02", 2));
    EXPECT_EQ(row[6], QVariant(qint64(7)));  // a whole number in an int column stays an integer
    // A true value in an int column is expected as integer 1.
    EXPECT_EQ(row[7], QVariant(qint64(1)));
    // The second result set has no columns, so lastRows picks the first.
    EXPECT_EQ(r.lastRows(), &r.results[0]);

    // Each input must fail with Protocol rather than give a partial result. The cases are empty
    // input, unclosed objects or arrays, a trailing comma, text after the answer, an invalid
    // escape and a non-JSON page.
    for (const char* broken : {"", "{", R"({"results": [)", R"({"results": [{"rows": [[1,]]}]})",
                               R"({"rowsAffected": 1} trailing)", R"({"results": [{"rows": [["\x"]]}]})", "<html>"}) {
        try {
            DecodeExecResult(QByteArray(broken));
            ADD_FAILURE() << "accepted: " << broken;
        } catch (const DbError& e) {
            EXPECT_EQ(e.errorClass(), QLatin1String(DbError::Protocol)) << broken;
        }
    }
}

}  // namespace
