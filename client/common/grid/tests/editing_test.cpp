/*
 * Tests the grid editing stack in two parts. The first checks RecordNavigator's rules for which
 * buttons a form value shows. The second has a DataGrid with GridEditing and a RecordNavigator
 * sharing one Dataset over a two-row table; it types into cells, cancels, inserts and writes
 * values from code, then closes the connection so that the post made on leaving an edited row
 * fails.
 */
#include "gridtest/WidgetFixture.h"

#include "db/Dataset.h"
#include "grid/DataGrid.h"
#include "grid/GridEditing.h"
#include "grid/RecordNavigator.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace {

TEST(RecordNavigatorRules, VisibilityFollowsTheFormValue) {
    gridtest::guiApp();
    using N = RecordNavigator;
    struct Case {
        int formVal;
        QList<N::Button> shown;
    };
    // As the cases read, 1 adds Insert, 2 adds Delete, Cancel and Refresh, 4 adds Post, Cancel and
    // Refresh, and 15 differs from 7 only by Edit; Exit shows for every value, even 0.
    const Case cases[] = {
        {0, {N::Exit}},
        {1, {N::Exit, N::Insert}},
        {2, {N::Exit, N::Delete, N::Cancel, N::Refresh}},
        {4, {N::Exit, N::Post, N::Cancel, N::Refresh}},
        {7, {N::Exit, N::Insert, N::Delete, N::Post, N::Cancel, N::Refresh}},
        {15, {N::Exit, N::Insert, N::Delete, N::Post, N::Cancel, N::Refresh, N::Edit}},
    };
    for (const Case& c : cases) {
        for (int b = 0; b < N::ButtonCount; ++b)
            EXPECT_EQ(N::isVisibleFor(N::Button(b), c.formVal), c.shown.contains(N::Button(b)))
                << "form value " << c.formVal << " button " << b;
        // The grid is editable for exactly the form values that show Refresh.
        EXPECT_EQ(N::gridEditableFor(c.formVal), c.shown.contains(N::Refresh));
    }
}

class GridEditingTest : public gridtest::WidgetTest {
protected:
    static void SetUpTestSuite() {
        WidgetTest::SetUpTestSuite();
        // Created and filled once for the suite rather than per test.
        sqlite("create table t_edit (id int primary key, name nvarchar(20), kind int)");
        sqlite("insert into t_edit values (1, 'الف', 0), (2, 'ب', 1)");
    }

    void SetUp() override {
        ds.sql() = {QStringLiteral("select id, name, kind from t_edit order by id")};
        ds.setUpdateTable(QStringLiteral("t_edit"));
        ds.setKeyFields({QStringLiteral("id")});
        GridColumn kind{QStringLiteral("kind"), QStringLiteral("نوع"), 80};
        // pickTitles and pickKeys pair by position: key 0 shows the first title and key 1 the
        // second.
        kind.pickTitles = {QStringLiteral("عادی"), QStringLiteral("ویژه")};
        kind.pickKeys = {0, 1};
        grid.setColumns({{QStringLiteral("id"), QStringLiteral("کد"), 50},
                         {QStringLiteral("name"), QStringLiteral("نام"), 120},
                         kind});
        // The grid gets its columns before the dataset, and the dataset is opened last, so the
        // grid and the navigator both see it open.
        grid.setDataset(&ds);
        editing.setColumnEdit(QStringLiteral("name"), CellEdit::text(20));
        editing.setColumnEdit(QStringLiteral("kind"), CellEdit::pickList(kind.pickTitles, kind.pickKeys));
        nav.setDataset(&ds);
        grid.resize(400, 200);
        grid.show();
        ds.open();
    }
    QString cell(int row, int column) const { return grid.model()->index(row, column).data().toString(); }

    std::unique_ptr<Connection> conn = connect();
    Dataset ds{conn.get()};
    DataGrid grid;
    GridEditing editing{&grid};
    RecordNavigator nav;
};

TEST_F(GridEditingTest, TheGridShowsAndEditsTheRecordBuffer) {
    // Typing into a typed cell edits the buffer; the grid shows it before any post.
    grid.setCurrentIndex(grid.model()->index(0, 1));
    // F2 opens the cell editor, which takes focus, so focusWidget finds it.
    QTest::keyClick(&grid, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("x"));
    QTest::keyClick(editor, Qt::Key_Return);
    // Lets the work queued by committing the cell run before the checks.
    QApplication::processEvents();
    EXPECT_EQ(ds.state(), Dataset::State::Edit);
    EXPECT_EQ(cell(0, 1), QStringLiteral("x"));
    EXPECT_TRUE(nav.button(RecordNavigator::Post)->isEnabled());
    // Insert is disabled while a row is being edited.
    EXPECT_FALSE(nav.button(RecordNavigator::Insert)->isEnabled());
    nav.click(RecordNavigator::Cancel);
    EXPECT_EQ(cell(0, 1), QStringLiteral("الف"));

    // A printable key in a column that is not typed changes nothing; Ctrl+Delete is swallowed when asked.
    grid.setCurrentIndex(grid.model()->index(0, 2));
    // Column 2 has a pick list but no typed edit, so a printable key starts no edit.
    QTest::keyClicks(&grid, QStringLiteral("1"));
    EXPECT_EQ(ds.state(), Dataset::State::Browse);
    editing.setSwallowCtrlDelete(true);
    QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(ds.recordCount(), 2);

    // An inserted row is shown at the end and becomes current; cancelling takes it away.
    nav.click(RecordNavigator::Insert);
    EXPECT_EQ(grid.model()->rowCount(), 3);
    EXPECT_EQ(grid.currentIndex().row(), 2);
    // Writes into the inserted row's buffer; kind 1 shows as the second pick title.
    ASSERT_TRUE(editing.writeValues({{QStringLiteral("id"), 3}, {QStringLiteral("kind"), 1}}));
    EXPECT_EQ(cell(2, 2), QStringLiteral("ویژه"));
    nav.click(RecordNavigator::Cancel);
    EXPECT_EQ(grid.model()->rowCount(), 2);
    // After the insert is cancelled, the dataset goes back to row 0 and the grid follows it.
    EXPECT_EQ(ds.recNo(), 0);
    EXPECT_EQ(grid.currentIndex().row(), 0);

    // Leaving an edited row posts it; a post that fails keeps the grid on the edited row with its values.
    ASSERT_TRUE(editing.writeValues({{QStringLiteral("name"), QStringLiteral("y")}}));
    // Closing the connection makes the post fail when the row is left.
    conn->close();
    grid.setCurrentIndex(grid.model()->index(1, 1));
    QApplication::processEvents();
    EXPECT_EQ(ds.state(), Dataset::State::Edit);
    EXPECT_EQ(grid.currentIndex().row(), 0);
    EXPECT_EQ(cell(0, 1), QStringLiteral("y"));
}

}  // namespace
