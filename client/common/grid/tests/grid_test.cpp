#include "gridtest/WidgetFixture.h"

#include "db/Dataset.h"
#include "db/QueryRoutines.h"
#include "grid/DataGrid.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace {

class DataGridTest : public gridtest::WidgetTest {
protected:
    static void SetUpTestSuite() {
        WidgetTest::SetUpTestSuite();
        sqlite("create table t_grid (id int, name nvarchar(20), kind int, amount float, done int)");
        sqlite(
            "insert into t_grid values (1, 'الف', 1, 1500.4, 1), (2, 'ب', 2, -250, 0), (3, 'پ', 1, null, 2), "
            "(4, 'ت', 9, 1000000, 0)");
    }

    void SetUp() override {
        ds = std::make_unique<Dataset>(conn.get());
        ds->sql() = {QStringLiteral("select id, name, kind, amount, done from t_grid order by id")};
        ds->setKeyFields({QStringLiteral("id")});
        grid = std::make_unique<DataGrid>();
        grid->resize(700, 300);
        GridColumn id{QStringLiteral("id"), QStringLiteral("ردیف"), 60};
        id.footer = FooterKind::Count;
        id.footerFormat = QStringLiteral("0.");
        GridColumn name{QStringLiteral("NAME"), QStringLiteral("مشخصات|نام"), 120};
        GridColumn kind{QStringLiteral("kind"), QStringLiteral("مشخصات|نوع"), 80};
        GridColumn amount{QStringLiteral("amount"), QStringLiteral("مبلغ"), 120, QStringLiteral(",0;(,0)"),
                          FooterKind::Sum};
        GridColumn average{QStringLiteral("amount"), QStringLiteral("میانگین"), 120, QStringLiteral(",0."),
                           FooterKind::Average};
        GridColumn done{QStringLiteral("done"), QStringLiteral("انجام"), 50};
        done.checkBox = true;
        GridColumn hidden{QStringLiteral("id"), QStringLiteral("کلید"), 40};
        hidden.visible = false;
        grid->setColumns({id, name, kind, amount, average, done, hidden});
        grid->setDataset(ds.get());
        grid->show();
        ds->open();
    }

    QString cell(int row, int column) const { return grid->model()->index(row, column).data().toString(); }

    // Clicks a title in the middle of its section.
    void clickTitle(int column) {
        QHeaderView* h = grid->horizontalHeader();
        const QPoint at(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() - 5);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
    }

    std::unique_ptr<Connection> conn = connect();
    std::unique_ptr<Dataset> ds;
    std::unique_ptr<DataGrid> grid;
};

TEST_F(DataGridTest, ShowsFormatsCheckBoxesHiddenColumnsAndPickLists) {
    ASSERT_EQ(grid->model()->rowCount(), 4);
    EXPECT_EQ(cell(0, 3), QStringLiteral("1,500"));
    EXPECT_EQ(cell(1, 3), QStringLiteral("(250)"));
    EXPECT_EQ(cell(2, 3), QString());              // NULL
    EXPECT_EQ(cell(0, 1), QStringLiteral("الف"));  // bound by name whatever the letter case
    EXPECT_EQ(grid->model()->index(0, 5).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(grid->model()->index(1, 5).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(grid->model()->index(2, 5).data(Qt::CheckStateRole).toInt(), Qt::Checked);  // not 0 counts
    EXPECT_TRUE(grid->isColumnHidden(6));
    EXPECT_EQ(grid->layoutDirection(), Qt::RightToLeft);

    FillColumnPickList(*grid, QStringLiteral("KIND"), *conn,
                       QStringLiteral("select 1 vid, 'نقدی' vtitle union all select 2, 'چکی'"));
    EXPECT_EQ(cell(0, 2), QStringLiteral("نقدی"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("چکی"));
    EXPECT_EQ(cell(3, 2), QStringLiteral("9"));  // a code without a caption shows itself
    EXPECT_EQ(grid->columnIndexOfField(QStringLiteral("missing")), -1);
}

TEST_F(DataGridTest, FootersAggregateTheOpenRowsAndFollowTheTitles) {
    DatasetModel* m = grid->gridModel();
    EXPECT_EQ(m->footerText(0), QStringLiteral("4"));
    EXPECT_EQ(m->footerText(3), QStringLiteral("1,001,250"));  // NULL is left out
    EXPECT_EQ(m->footerText(4), QStringLiteral("333,750"));    // average of the three non-NULL values
    EXPECT_EQ(m->footerText(1), QString());

    // A narrower list: the footers are those of the rows now shown.
    ds->sql() = {QStringLiteral("select id, name, kind, amount, done from t_grid where amount < 0")};
    ds->open();
    EXPECT_EQ(m->footerText(0), QStringLiteral("1"));
    EXPECT_EQ(m->footerText(3), QStringLiteral("(250)"));

    // Cells sit under their titles: right to left, the first column at the right edge; they move with the
    // titles when a column is resized or the rows are scrolled sideways.
    QHeaderView* h = grid->horizontalHeader();
    const auto underTitle = [&](int column) {
        const QRect f = grid->footerCellRect(column);
        return f.left() == grid->viewport()->geometry().left() + h->sectionViewportPosition(column) &&
               f.width() == h->sectionSize(column);
    };
    EXPECT_GT(grid->footerCellRect(0).left(), grid->footerCellRect(3).left());
    EXPECT_TRUE(underTitle(3));
    grid->setColumnWidth(1, 500);
    QCoreApplication::processEvents();
    EXPECT_TRUE(underTitle(3));
    const int before = grid->footerCellRect(3).left();
    ASSERT_GT(grid->horizontalScrollBar()->maximum(), 0);
    grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
    EXPECT_NE(grid->footerCellRect(3).left(), before);
    EXPECT_TRUE(underTitle(3));
    EXPECT_GT(grid->footerCellRect(3).top(), grid->viewport()->geometry().bottom());
}

TEST_F(DataGridTest, TitleClicksCycleTheSortMarkerAndReportTheOrder) {
    QSignalSpy clicked(grid.get(), &DataGrid::titleClicked);
    clickTitle(3);
    clickTitle(3);
    clickTitle(3);
    clickTitle(1);
    ASSERT_EQ(clicked.size(), 4);
    const bool expectedDesc[] = {false, true, false, false};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(clicked[i][2].toBool(), expectedDesc[i]) << i;
    EXPECT_EQ(clicked[0][1].toString(), QStringLiteral("amount"));
    EXPECT_EQ(clicked[3][1].toString(), QStringLiteral("NAME"));
    EXPECT_EQ(grid->sortMarker(1), DataGrid::SortMarker::Up);
    EXPECT_EQ(grid->sortMarker(3), DataGrid::SortMarker::None);
}

TEST_F(DataGridTest, TwoLevelTitlesShareTheUpperText) {
    const QAbstractItemModel* m = grid->model();
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("نام"));
    EXPECT_EQ(m->headerData(1, Qt::Horizontal, DatasetModel::UpperTitleRole).toString(), QStringLiteral("مشخصات"));
    EXPECT_EQ(m->headerData(2, Qt::Horizontal, DatasetModel::UpperTitleRole).toString(), QStringLiteral("مشخصات"));
    EXPECT_EQ(m->headerData(3, Qt::Horizontal, DatasetModel::UpperTitleRole).toString(), QString());
    EXPECT_GE(grid->horizontalHeader()->height(), 3 * grid->fontMetrics().height());
}

TEST_F(DataGridTest, CurrentRowFollowsTheDatasetBothWaysAndSurvivesAReopen) {
    ASSERT_TRUE(ds->locate(QStringLiteral("id"), 3));
    EXPECT_EQ(grid->currentIndex().row(), 2);
    grid->setCurrentIndex(grid->model()->index(1, 1));
    EXPECT_EQ(ds->recNo(), 1);
    EXPECT_EQ(ds->field(QStringLiteral("id")).asInt(), 2);

    // Reopened (as a window's refresh does), then back to the same record by key.
    const Bookmark b = ds->bookmark();
    ds->open();
    ASSERT_TRUE(ds->gotoBookmark(b));
    EXPECT_EQ(grid->currentIndex().row(), 1);

    // Refreshed in place after another client's change: the grid shows the new rows, on the same record.
    sqlite("update t_grid set name = 'ث' where id = 2");
    ds->refresh();
    sqlite("update t_grid set name = 'ب' where id = 2");
    EXPECT_EQ(cell(1, 1), QStringLiteral("ث"));
    EXPECT_EQ(grid->currentIndex().row(), 1);
}

TEST_F(DataGridTest, AReReadReplacesTheGridsRowsOnce) {
    // A list's re-read (reopen, openWith) closes and opens the dataset back to back: the window still hears
    // the close, the grid resets once and shows the new rows and footers.
    QSignalSpy resets(grid->model(), &QAbstractItemModel::modelReset);
    QSignalSpy closes(ds.get(), &Dataset::afterClose);
    sqlite("update t_grid set amount = 500 where id = 3");
    ds->reopen();
    sqlite("update t_grid set amount = null where id = 3");
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(closes.count(), 1);
    EXPECT_EQ(cell(2, 3), QStringLiteral("500"));
    EXPECT_EQ(grid->gridModel()->footerText(3), QStringLiteral("1,001,750"));

    ds->sql() = {QStringLiteral("select id, name, kind, amount, done from t_grid where id > 2 order by id")};
    ds->openWith(conn->execute(ds->sqlText()).takeLastRows());
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(grid->currentIndex().row(), 0);

    // A plain close still empties the grid.
    ds->close();
    EXPECT_EQ(resets.count(), 3);
    EXPECT_EQ(grid->model()->rowCount(), 0);
}

TEST_F(DataGridTest, MarksAreTickedInTheIndicatorAndClearedWhenSwitchedOff) {
    QHeaderView* indicator = grid->verticalHeader();
    const auto clickRow = [&](int row) {
        QTest::mouseClick(indicator->viewport(), Qt::LeftButton, {},
                          QPoint(indicator->width() / 2, indicator->sectionViewportPosition(row) + 3));
    };
    clickRow(1);
    EXPECT_TRUE(grid->gridModel()->markedRows().isEmpty());  // marks are off
    grid->setMarksEnabled(true);
    for (int row : {3, 1, 3, 0}) clickRow(row);
    EXPECT_EQ(grid->gridModel()->markedRows(), (QList<int>{0, 1}));
    ds->open();  // a new list has no marks
    EXPECT_TRUE(grid->gridModel()->markedRows().isEmpty());
    clickRow(2);
    grid->setMarksEnabled(false);
    EXPECT_TRUE(grid->gridModel()->markedRows().isEmpty());
}

TEST_F(DataGridTest, RowColourHookColoursWholeRows) {
    grid->gridModel()->setRowColour([](const DatasetModel& m, int row) {
        return m.value(row, QStringLiteral("amount")).toDouble() < 0 ? QColor(Qt::red) : QColor();
    });
    EXPECT_EQ(grid->model()->index(1, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(grid->model()->index(1, 4).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_FALSE(grid->model()->index(0, 0).data(Qt::BackgroundRole).isValid());
}

TEST_F(DataGridTest, LocalSortOrdersTheReadRowsAndKeepsTheDatasetInStep) {
    grid->setLocalSort(true);
    QSignalSpy clicked(grid.get(), &DataGrid::titleClicked);
    const auto ids = [&] {
        QStringList out;
        for (int r = 0; r < grid->model()->rowCount(); ++r) out.append(cell(r, 0));
        return out.join(u',');
    };
    ds->last();
    clickTitle(3);  // amount: numbers as numbers, NULL first
    EXPECT_EQ(ids(), QStringLiteral("3,2,1,4"));
    EXPECT_EQ(grid->currentIndex().row(), 0);  // moved to the first row, and the dataset with it
    EXPECT_EQ(ds->field(QStringLiteral("id")).asInt(), 3);
    clickTitle(3);  // down: NULL last
    EXPECT_EQ(ids(), QStringLiteral("4,1,2,3"));
    EXPECT_EQ(grid->sortMarker(3), DataGrid::SortMarker::Down);
    ASSERT_EQ(clicked.size(), 2);  // the window still hears the clicks
    EXPECT_TRUE(clicked[1][2].toBool());

    // Grid row -> dataset row and back.
    grid->setCurrentIndex(grid->model()->index(2, 1));
    EXPECT_EQ(ds->field(QStringLiteral("id")).asInt(), 2);
    ASSERT_TRUE(ds->locate(QStringLiteral("id"), 1));
    EXPECT_EQ(grid->currentIndex().row(), 1);
    EXPECT_EQ(grid->gridModel()->value(1, QStringLiteral("name")).toString(), QStringLiteral("الف"));

    // Texts in Persian alphabetical order (peh between beh and teh, not after them as in code points).
    clickTitle(1);
    EXPECT_EQ(ids(), QStringLiteral("1,2,3,4"));
    clickTitle(1);
    EXPECT_EQ(ids(), QStringLiteral("4,3,2,1"));

    // Marks name dataset rows whatever the order.
    grid->setMarksEnabled(true);
    grid->gridModel()->setMarked(0, true);  // the row of id 4
    EXPECT_EQ(grid->gridModel()->markedRows(), QList<int>{3});
    EXPECT_TRUE(grid->gridModel()->isMarked(0));

    // A new read is shown in the chosen order; switching the mode off restores the server's order.
    ds->open();
    EXPECT_EQ(ids(), QStringLiteral("4,3,2,1"));
    EXPECT_EQ(ds->field(QStringLiteral("id")).asInt(), 1);
    EXPECT_EQ(grid->currentIndex().row(), 3);
    grid->setLocalSort(false);
    EXPECT_EQ(ids(), QStringLiteral("1,2,3,4"));
    EXPECT_EQ(grid->sortMarker(1), DataGrid::SortMarker::None);
    clickTitle(3);
    EXPECT_EQ(ids(), QStringLiteral("1,2,3,4"));  // server sort again: the window re-reads
}

TEST_F(DataGridTest, RowTextColourAndRowNumbers) {
    grid->gridModel()->setRowTextColour([](const DatasetModel& m, int row) {
        return m.value(row, QStringLiteral("kind")).toInt() == 9 ? QColor(0x80, 0, 0) : QColor();
    });
    EXPECT_EQ(grid->model()->index(3, 2).data(Qt::ForegroundRole).value<QColor>(), QColor(0x80, 0, 0));
    EXPECT_FALSE(grid->model()->index(0, 2).data(Qt::ForegroundRole).isValid());
    EXPECT_FALSE(grid->model()->index(3, 2).data(Qt::BackgroundRole).isValid());  // the other hook is apart

    // The indicator widens for the numbers, and again for marks beside them.
    const int plain = grid->verticalHeader()->width();
    grid->setRowNumbers(true);
    const int numbered = grid->verticalHeader()->width();
    EXPECT_GT(numbered, plain);
    grid->setMarksEnabled(true);
    EXPECT_GT(grid->verticalHeader()->width(), numbered);
    // Painted: the indicator of the first row shows "1" (dark pixels where the plain indicator has none).
    const auto darkPixels = [&] {
        const QImage img = grid->verticalHeader()->grab().toImage();
        int dark = 0;
        for (int y = 2; y < grid->verticalHeader()->sectionSize(0) - 2; ++y)
            for (int x = 0; x < img.width(); ++x) dark += qGray(img.pixel(x, y)) < 100;
        return dark;
    };
    grid->setMarksEnabled(false);
    grid->setCurrentIndex(grid->model()->index(1, 0));  // no arrow on the first row
    const int withNumber = darkPixels();
    grid->setRowNumbers(false);
    EXPECT_GT(withNumber, darkPixels());
}

TEST_F(DataGridTest, LoadingNoteWaitsForASlowReadAndGoesWithIt) {
    QLabel* note = nullptr;
    for (QLabel* l : grid->findChildren<QLabel*>())
        if (l->text() == DataGrid::loadingText()) note = l;
    ASSERT_NE(note, nullptr);

    // A read still running after the delay gets the note, from the event loop its wait runs.
    grid->setLoading(true);
    EXPECT_TRUE(grid->isLoading());
    EXPECT_FALSE(note->isVisible());
    QTRY_VERIFY(note->isVisible());
    grid->setLoading(false);
    EXPECT_FALSE(note->isVisible());
    EXPECT_FALSE(grid->isLoading());

    // A read over before the delay never shows it.
    grid->setLoading(true);
    grid->setLoading(false);
    QTest::qWait(DataGrid::loadingDelayMs() + 100);
    EXPECT_FALSE(note->isVisible());

    // Without a delay it is shown at once.
    grid->setLoadingDelay(0);
    grid->setLoading(true);
    EXPECT_TRUE(note->isVisible());
    grid->setLoading(false);
    EXPECT_FALSE(note->isVisible());
}

// The grid draws the lines between cells itself; they must be the pixels the table's own pen would draw,
// whatever the direction, width, scroll position and selection.
TEST_F(DataGridTest, GridLinesAreThePixelsOfTheTablesOwnPen) {
    struct Case {
        const char* name;
        Qt::LayoutDirection direction;
        int width;
        bool scrolled;
        int selectedRow;
    };
    const Case cases[] = {
        {"wider than its columns", Qt::RightToLeft, 700, false, -1},
        {"left to right", Qt::LeftToRight, 700, false, 1},
        {"scrolled sideways", Qt::RightToLeft, 260, true, 2},
        {"scrolled sideways, left to right", Qt::LeftToRight, 260, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid->setLayoutDirection(c.direction);
        grid->resize(c.width, 200);
        grid->horizontalScrollBar()->setValue(c.scrolled ? grid->horizontalScrollBar()->maximum() / 2 : 0);
        if (c.selectedRow >= 0) grid->selectRow(c.selectedRow);
        QCoreApplication::processEvents();
        const QImage own = grid->viewport()->grab().toImage();
        grid->QTableView::setGridStyle(Qt::SolidLine);
        const QImage tables = grid->viewport()->grab().toImage();
        grid->QTableView::setGridStyle(Qt::NoPen);
        ASSERT_FALSE(own.isNull());
        EXPECT_TRUE(own == tables);
    }
}

// A scroll bar shows its kept painting while nothing it shows has changed; what it shows is its own painting.
TEST_F(DataGridTest, ScrollBarsShowTheirOwnPaintingAfterEveryChange) {
    grid->resize(300, 110);
    QCoreApplication::processEvents();
    for (QScrollBar* bar : {grid->verticalScrollBar()}) {
        ASSERT_TRUE(bar->isVisible());
        ASSERT_GT(bar->maximum(), 0);
        QList<QObject*> caches;
        for (QObject* child : bar->children())
            if (!child->isWidgetType()) caches << child;
        ASSERT_EQ(caches.size(), 1);
        // The pointer of the offscreen screen rests over the bar, which paints itself while it is there: the
        // pointer leaves it.
        QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), QPointF(-1, -1));
        QCoreApplication::sendEvent(bar, &leave);
        bar->setAttribute(Qt::WA_UnderMouse, false);
        for (int value : {0, bar->maximum(), bar->maximum() / 2}) {
            bar->setValue(value);
            QCoreApplication::processEvents();
            const QImage kept = bar->grab().toImage();
            bar->removeEventFilter(caches.first());
            const QImage own = bar->grab().toImage();
            bar->installEventFilter(caches.first());
            EXPECT_TRUE(kept == own) << "value " << value;
        }
        bar->setEnabled(false);
        const QImage kept = bar->grab().toImage();
        bar->removeEventFilter(caches.first());
        const QImage own = bar->grab().toImage();
        EXPECT_TRUE(kept == own) << "disabled";
        bar->installEventFilter(caches.first());
        bar->setEnabled(true);
    }
}

}  // namespace
