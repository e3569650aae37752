/*
 * Tests the query-execution tool against the running gateway. Each test starts as a logged-on
 * developer-mode user and drives TQueryExecuteForm or its logic, then checks the grid, the
 * datasets and what the gateway wrote to its log or its database. The window() helper swaps the
 * form's confirm and inform callbacks for recorders, and the shared `answer` decides every
 * confirmation. SQLite is opened directly to create tables through the gateway's own database
 * file. The log's last line shows whether the gateway treated a statement as a write.
 */
#include "AppFixture.h"

#include "appsvc/MenuModel.h"
#include "grid/DataGrid.h"
#include "tools/QueryExecute.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTreeWidget>

#include <sqlite3.h>

#include <fstream>
#include <iterator>

namespace {

class ToolsTest : public apptest::AppTest {
protected:
    // Every test runs as a logged-on user of type 2 with developer mode on. The first case of
    // TheFactoryAsksTheRuleAgain shows this combination opens the form even without the third
    // factory argument.
    void SetUp() override {
        apptest::AppTest::SetUp();
        LoggedOnUser& u = session->userForOwner();
        u.loggedOn = true;
        u.userCode = 1;
        u.userType = 2;
        session->connectionForOwner().developerMode = true;
    }
    // Returns the log's last non-empty line. find_last_not_of skips trailing newlines, and rfind
    // finds the newline before that line. For "a\nb\n\n": end is 2, start is 1, so the result is
    // substr(2, 1) = "b". With no earlier newline, start is npos, start + 1 wraps to 0 and the
    // whole first line is returned. An empty log gives "".
    static std::string lastLogLine() {
        std::ifstream in(gateway->dataDir() / "sqlgate.log");
        const std::string log{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const auto end = log.find_last_not_of('\n');
        const auto start = log.rfind('\n', end);
        return log.substr(start + 1, end - start);
    }
    // Writes straight into the gateway's database file. The 10-second busy timeout lets the
    // statement wait while the gateway holds a lock. A failed open's ASSERT returns only from this
    // helper.
    static void sqlite(const std::string& sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(gateway->databaseFile().string().c_str(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 10000);
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    // The window with its questions and messages recorded.
    std::unique_ptr<TQueryExecuteForm> window() {
        // confirm records the question and returns `answer`, so a test picks Yes or No by setting
        // `answer` before the call that asks.
        auto w = std::make_unique<TQueryExecuteForm>(dm->connection(), *session);
        w->confirm = [this](const QString& text) {
            questions << text;
            return answer;
        };
        w->inform = [this](const QString& text) { messages << text; };
        w->show();
        return w;
    }
    QStringList questions, messages;
    bool answer = true;
};

// Each case checks LooksLikeWrite against the expected flag, then sends the same text through the
// connection. Server errors are swallowed, because some cases, such as the unknown procedure, fail
// there yet are still logged or not.
TEST_F(ToolsTest, WriteClassificationAgreesWithTheGateway) {
    struct Case {
        QString sql;
        bool write;
    };
    // Keywords inside string literals, bracketed names, line and block comments do not make a
    // write. A write after a ';', declare/set, and exec all do.
    const QList<Case> cases = {
        {QStringLiteral("select * from sh_users"), false},
        {QStringLiteral("  with q as (select 1 x) select x from q"), false},
        {QStringLiteral("select 'update' u, [insert] from (select 1 [insert]) t"), false},
        {QStringLiteral("select 1 -- delete everything\n"), false},
        {QStringLiteral("/* drop */ select sh_name from sh_users where sh_name like '%set%'"), false},
        {QStringLiteral("select 'ناموجود' x"), false},
        {QStringLiteral("update sh_constant set appversion = appversion where 1 = 0"), true},
        {QStringLiteral("select 1 x; update sh_constant set appversion = appversion where 1 = 0"), true},
        {QStringLiteral("declare @x int; set @x = 1; select @x x"), true},
        {QStringLiteral("exec sh_sale.dbo.sh_nosuch 1"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        EXPECT_EQ(QueryExecuteLogic::LooksLikeWrite(c.sql), c.write);
        try {
            dm->connection().execute(c.sql);
        } catch (const DbError&) {
        }
        // The gateway logs the text of what it takes for a write, and only that.
        EXPECT_EQ(lastLogLine().find(" sql=") != std::string::npos, c.write) << lastLogLine();
    }
}

// A plain select asks nothing and switches to page 1. The integer key gets format "0;(0)" and no
// footer. The float price gets a Sum footer equal to the database's own sum. The date, the name
// and flags columns get widths 80, 150 and 80.
TEST_F(ToolsTest, RunQueryShapesColumnsAndAsksBeforeAWrite) {
    auto w = window();
    w->scripts()->setPlainText(
        QStringLiteral("select pr_Num, cast(net_Price as float) price, sdate, ic_Name, flags "
                       "from sh_sale.dbo.sh_vwProformas0 where pr_Num in (1, 2)"));
    w->runQuery();
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(w->pages()->currentIndex(), 1);
    ASSERT_TRUE(w->logic().mainQ().isOpen()) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(w->action(QStringLiteral("CloseConnectionBtn"))->isEnabled());
    const DatasetModel* model = w->mainGrid()->gridModel();
    ASSERT_EQ(model->columnCount(), 5);
    EXPECT_EQ(model->column(0).format, QStringLiteral("0;(0)"));
    EXPECT_EQ(model->column(0).footer, FooterKind::None);
    EXPECT_EQ(model->column(1).footer, FooterKind::Sum);
    EXPECT_DOUBLE_EQ(model->footerValue(1),
                     rawRows("select sum(net_Price) from sh_vwProformas0 where pr_Num in (1, 2)")[0][0].get<double>());
    EXPECT_EQ(model->column(2).width, 80);  // Solar dates: 10 characters
    EXPECT_EQ(model->column(3).width, 150);
    EXPECT_EQ(model->column(4).width, 80);

    // A write asks first; No sends nothing, and the editor keeps the text.
    const std::string before = rawRows("select appversion from sh_constant")[0][0];
    const QString write = QStringLiteral("update sh_sale.dbo.sh_constant set appversion = 'x'");
    w->scripts()->setPlainText(write);
    // With No as the answer, executeScript and runQuery each ask once with an empty question text.
    // Hence two empty entries, an unchanged appversion and the editor still holding the update.
    answer = false;
    w->executeScript();
    w->runQuery();
    EXPECT_EQ(questions, (QStringList{QString(), QString()}));
    EXPECT_EQ(rawRows("select appversion from sh_constant")[0][0], before);
    EXPECT_EQ(w->scripts()->toPlainText(), write);

    // Errors carry the gateway's words; success is said only after success.
    answer = true;
    w->scripts()->setPlainText(QStringLiteral("select nosuch from sh_users"));
    w->runQuery();
    // No earlier step produced a message, so the bad column's error is the first and only one.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("nosuch"))) << messages[0].toStdString();
    w->scripts()->setPlainText(
        QStringLiteral("update sh_sale.dbo.sh_users set sh_mobile = sh_mobile where sh_userid = -1"));
    w->executeScript();
    // An update matching no rows (sh_userid -1) still succeeds and reports Done.
    EXPECT_EQ(messages.last(), ToolsText::Done);
    // A query that returns no result set: an empty grid and the rows it changed.
    w->scripts()->setPlainText(
        QStringLiteral("update sh_sale.dbo.sh_users set sh_mobile = sh_mobile where sh_userid in (2, 3)"));
    w->runQuery();
    // An update opens no fields, but rowsAffected reports the two users it touched.
    EXPECT_EQ(w->logic().mainQ().fieldCount(), 0);
    EXPECT_EQ(w->logic().rowsAffected(), 2);
    // The gateway refuses this table. The message is the Failed line followed by the gateway's
    // "not authorized" text.
    w->scripts()->setPlainText(QStringLiteral("delete from sqlite_sequence"));
    w->executeScript();
    EXPECT_TRUE(messages.last().startsWith(ToolsText::Failed + u'\n')) << messages.last().toStdString();
    EXPECT_TRUE(messages.last().contains(QStringLiteral("not authorized")));
}

// The table name holds both a quote and a closing bracket, so details and browse only work if the
// form quotes the name for the server. The tree has exactly two roots, Tables first and then
// Views.
TEST_F(ToolsTest, ObjectTreeDetailsAndOddNames) {
    sqlite("create table \"it's]odd\" (k int, v nvarchar(20))");
    sqlite("insert into \"it's]odd\" values (1, 'a')");
    auto w = window();
    w->generateTree();
    ASSERT_EQ(w->tree()->topLevelItemCount(), 2);
    QTreeWidgetItem* tables = w->tree()->topLevelItem(0);
    EXPECT_EQ(tables->text(0), QStringLiteral("Tables"));
    QTreeWidgetItem* address = nullptr;
    QTreeWidgetItem* odd = nullptr;
    for (int i = 0; i < tables->childCount(); ++i) {
        if (tables->child(i)->text(0) == QStringLiteral("_AddressBook")) address = tables->child(i);
        if (tables->child(i)->text(0) == QStringLiteral("it's]odd")) odd = tables->child(i);
    }
    ASSERT_TRUE(address && odd);

    // A root does nothing.
    w->showDetails(tables);
    EXPECT_FALSE(w->logic().dtlQ().isOpen());
    // Identity keys are int and not nullable.
    w->showDetails(address);
    Dataset& d = w->logic().dtlQ();
    ASSERT_TRUE(d.locate(QStringLiteral("FIELD_NAME"), QStringLiteral("ab_key"), Qt::CaseInsensitive));
    EXPECT_EQ(d.field(QStringLiteral("FIELD_TYPE")).asString(), QStringLiteral("int"));
    EXPECT_EQ(d.field(QStringLiteral("FIELD_NOT_NULL_CONSTRAINT")).asString(), QStringLiteral("0"));

    w->showDetails(odd);
    // The odd table has two columns, k and v, so its details have two rows. Browsing returns the
    // one inserted row.
    EXPECT_EQ(d.recordCount(), 2);
    w->browseData(odd);
    ASSERT_TRUE(w->logic().mainQ().isOpen()) << messages.join(u'\n').toStdString();
    EXPECT_EQ(w->logic().mainQ().recordCount(), 1);

    QTreeWidgetItem* views = w->tree()->topLevelItem(1);
    ASSERT_GT(views->childCount(), 0);
    // A view's details put its definition, which contains a SELECT, into the view script editor.
    w->showDetails(views->child(0));
    EXPECT_TRUE(w->viewScript()->toPlainText().contains(QStringLiteral("SELECT"), Qt::CaseInsensitive));

    // The sample only while no result is open.
    w->closeConnection();
    // After closeConnection no result is open, so putSample replaces the editor text with the
    // sample query.
    w->putSample();
    EXPECT_EQ(w->scripts()->toPlainText(), QueryExecuteLogic::SampleQuery());
}

// Cases are (developer, kind, holds, opens). In developer mode, kind 2 opens without the holds
// flag, while kind 0 opens only with it. Outside developer mode even kind 2 with the flag is
// refused. QueryExecutorAllowed is then checked directly with two argument sets.
TEST_F(ToolsTest, TheFactoryAsksTheRuleAgain) {
    struct Case {
        bool developer;
        int kind;
        bool holds;
        bool opens;
    };
    for (const Case& c :
         QList<Case>{{true, 2, false, true}, {true, 0, true, true}, {true, 0, false, false}, {false, 2, true, false}}) {
        session->connectionForOwner().developerMode = c.developer;
        session->userForOwner().userType = c.kind;
        // The factory returns null when it refuses; the unique_ptr owns the form otherwise.
        std::unique_ptr<TQueryExecuteForm> w(CreateQueryExecuteForm(dm->connection(), *session, c.holds));
        EXPECT_EQ(w != nullptr, c.opens) << c.developer << c.kind << c.holds;
    }
    EXPECT_FALSE(QueryExecutorAllowed(false, true, true));
    EXPECT_TRUE(QueryExecutorAllowed(true, false, true));
}

}  // namespace
