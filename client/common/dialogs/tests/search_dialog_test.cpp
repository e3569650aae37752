/*
 * Drives a SearchDialog subclass over a small SQLite goods table to test the keyboard flow,
 * searching, choosing, local sorting and failed searches. GoodsSearch builds its SQL from the code
 * and title edits each time search() runs and counts those calls. When choose() runs it stores the
 * current row's g_key in csKey and then hands over to the base class, which closes the dialog.
 * SearchDialogTest creates and fills the table once per suite, gives each test its own connection,
 * and reads the grid back as comma-joined codes. A `broken` string can be spliced into the SQL to
 * make a search fail.
 */
#include "gridtest/WidgetFixture.h"

#include "core/Text.h"
#include "db/Dataset.h"
#include "dialogs/SearchDialog.h"
#include "grid/DataGrid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// A small goods search over t_goods: code (substring, as a literal) and title words.
class GoodsSearch : public SearchDialog {
public:
    // The title edit given to setTitleEdit is the one focused on each show; the code column's
    // footer counts rows in "0." format, e.g. "2" after two matches.
    explicit GoodsSearch(Connection& c) : SearchDialog(c) {
        setWindowTitle(QStringLiteral("فرم جستجوی کالاها"));
        eCode->setPlaceholderText(QStringLiteral("کد کالا"));
        eTitle->setPlaceholderText(QStringLiteral("نام کالا"));
        topBar()->addWidget(eCode);
        topBar()->addWidget(eTitle, 1);
        setTitleEdit(eTitle);
        GridColumn code{QStringLiteral("g_code"), QStringLiteral("کد کالا"), 90};
        code.footer = FooterKind::Count;
        code.footerFormat = QStringLiteral("0.");
        mainGrid()->setColumns(
            {code, GridColumn{QStringLiteral("g_name"), QStringLiteral("نام کالا"), 220},
             GridColumn{QStringLiteral("g_stock"), QStringLiteral("موجودی"), 80, QStringLiteral("0.")}});
    }

    // The code matches as a substring once its digits are made Latin, so "۱۲" finds 1120 and 2112;
    // the title goes through BuildLikeCondition, which finds names stored with Arabic kaf from a
    // title typed with Persian keheh.
    void search() override {
        ++searches;
        QStringList sql{QStringLiteral("select * from t_goods"), QStringLiteral("where 1 = 1")};
        if (!eCode->text().isEmpty())
            sql << QStringLiteral("and g_code like ") + SqlText(u'%' + LatinDigits(eCode->text()) + u'%');
        sql << BuildLikeCondition(QStringLiteral("g_name"), eTitle->text(), QStringLiteral("And"));
        // `broken` sits before the ORDER BY, so a bad condition makes the whole statement fail.
        sql << broken << QStringLiteral("order by g_code");
        // Records whether openSearch succeeded; it is false after a failed statement.
        opened = openSearch(sql);
    }
    // The key is read only when the dataset is open and on a record; otherwise csKey stays as it
    // was, and the base choose leaves the dialog open when there is no row.
    void choose() override {
        if (mainQ().isOpen() && mainQ().recNo() >= 0) csKey = mainQ().field(QStringLiteral("g_key")).asInt();
        SearchDialog::choose();
    }

    QLineEdit* eCode = new QLineEdit;
    QLineEdit* eTitle = new QLineEdit;
    QString broken;
    bool opened = false;
    int searches = 0;
    qint64 csKey = 0;
};

class SearchDialogTest : public gridtest::WidgetTest {
protected:
    // Names are stored with Arabic letters while the tests type Persian ones; the stock values -2,
    // 0, 5 and 40 give a numeric order that differs from the code order; o''neil stores a real
    // quote.
    static void SetUpTestSuite() {
        WidgetTest::SetUpTestSuite();
        sqlite("create table t_goods (g_key int, g_code nvarchar(10), g_name nvarchar(40), g_stock int)");
        // Names are stored with Arabic kaf and yeh, as the accounting tables keep them.
        sqlite(
            "insert into t_goods values (1, '1101', 'تشك طبي', 5), (2, '1120', 'تشك فنري', -2), "
            "(3, '2112', 'بالش', 40), (4, '3001', 'روتختی o''neil', 0)");
    }

    // Waits until the window is active so key clicks reach the focused widget; the ASSERT leaves
    // only this helper, not the calling test.
    void show(GoodsSearch& dlg) {
        dlg.show();
        dlg.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    }

    // Column 0 of each model row, joined with commas.
    QString codes(const GoodsSearch& dlg) const {
        QStringList out;
        for (int r = 0; r < dlg.mainGrid()->model()->rowCount(); ++r)
            out << dlg.mainGrid()->model()->index(r, 0).data().toString();
        return out.join(u',');
    }

    std::unique_ptr<Connection> conn = connect();
};

TEST_F(SearchDialogTest, KeysSearchEnterTheGridAndChoose) {
    GoodsSearch dlg(*conn);
    show(dlg);
    EXPECT_EQ(QApplication::focusWidget(), dlg.eTitle);
    EXPECT_EQ(dlg.mainGrid()->model()->rowCount(), 0);
    EXPECT_EQ(dlg.searches, 0);  // nothing is searched until asked

    // Return in a search edit only searches: the result stays 0 and the dialog stays visible.
    gridtest::typeText(dlg.eCode, QStringLiteral("۱۲"));  // Persian digits: a substring of the code
    QTest::keyClick(dlg.eCode, Qt::Key_Return);
    EXPECT_EQ(codes(dlg), QStringLiteral("1120,2112"));
    EXPECT_EQ(dlg.result(), 0);
    EXPECT_TRUE(dlg.isVisible());

    dlg.eCode->clear();
    gridtest::typeText(dlg.eTitle, QStringLiteral("تشک"));
    QTest::keyClick(dlg.eTitle, Qt::Key_Enter);
    EXPECT_EQ(codes(dlg), QStringLiteral("1101,1120"));
    EXPECT_EQ(dlg.mainGrid()->gridModel()->footerText(0), QStringLiteral("2"));

    // Down moves focus from the title edit into the grid; Up on the first row sends it back to the
    // title edit.
    QTest::keyClick(dlg.eTitle, Qt::Key_Down);
    EXPECT_TRUE(dlg.mainGrid()->hasFocus());
    QTest::keyClick(dlg.mainGrid(), Qt::Key_Down);
    EXPECT_EQ(dlg.mainQ().field(QStringLiteral("g_code")).asString(), QStringLiteral("1120"));
    QTest::keyClick(dlg.mainGrid(), Qt::Key_Up);
    EXPECT_TRUE(dlg.mainGrid()->hasFocus());  // not yet on the first row
    QTest::keyClick(dlg.mainGrid(), Qt::Key_Up);
    EXPECT_TRUE(dlg.eTitle->hasFocus());

    // Down into the grid lands on row 0, the second Down reaches 1120, and Return chooses it,
    // giving key 2; only the two Enter presses searched.
    QTest::keyClick(dlg.eTitle, Qt::Key_Down);
    QTest::keyClick(dlg.mainGrid(), Qt::Key_Down);
    QTest::keyClick(dlg.mainGrid(), Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.csKey, 2);
    EXPECT_EQ(dlg.searches, 2);
    EXPECT_FALSE(dlg.mainQ().isOpen());  // closed with the dialog

    // Every show starts empty, with the title edit focused; Escape cancels.
    dlg.eTitle->setText(QStringLiteral("x"));
    show(dlg);
    EXPECT_EQ(dlg.eTitle->text(), QString());
    EXPECT_EQ(dlg.mainGrid()->model()->rowCount(), 0);
    EXPECT_TRUE(dlg.eTitle->hasFocus());
    QTest::keyClick(dlg.eTitle, Qt::Key_Escape);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

TEST_F(SearchDialogTest, TitleClicksSortLocallyAndAFailedSearchLeavesAnEmptyGrid) {
    GoodsSearch dlg(*conn);
    show(dlg);
    // With both edits empty, every row is listed.
    dlg.searchButton()->click();
    EXPECT_EQ(codes(dlg), QStringLiteral("1101,1120,2112,3001"));
    EXPECT_TRUE(dlg.mainGrid()->localSort());
    QHeaderView* h = dlg.mainGrid()->horizontalHeader();
    // Clicks the middle of the stock column's title; local sort reorders the rows already read and
    // moves to the first row.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      QPoint(h->sectionViewportPosition(2) + h->sectionSize(2) / 2, h->height() - 5));
    EXPECT_EQ(codes(dlg), QStringLiteral("1120,3001,1101,2112"));  // stock as numbers: -2, 0, 5, 40
    EXPECT_EQ(dlg.mainQ().field(QStringLiteral("g_code")).asString(), QStringLiteral("1120"));

    // A double click on a row chooses it.
    const QRect cell = dlg.mainGrid()->visualRect(dlg.mainGrid()->model()->index(2, 1));
    QTest::mouseClick(dlg.mainGrid()->viewport(), Qt::LeftButton, {}, cell.center());  // as a real double click
    QTest::mouseDClick(dlg.mainGrid()->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.csKey, 1);

    // After a failed search the loading state is off, the grid is empty and choosing leaves the
    // dialog open.
    show(dlg);
    dlg.broken = QStringLiteral("and no_such_column = 1");
    dlg.searchButton()->click();
    EXPECT_FALSE(dlg.opened);
    EXPECT_FALSE(dlg.mainGrid()->isLoading());
    EXPECT_EQ(dlg.mainGrid()->model()->rowCount(), 0);
    dlg.chooseButton()->click();  // nothing to choose: the dialog stays
    EXPECT_TRUE(dlg.isVisible());

    // A quote in the title is searched for, not run.
    dlg.broken.clear();
    // The quote is part of the searched text, so only 3001 matches.
    dlg.eTitle->setText(QStringLiteral("o'neil"));
    dlg.searchButton()->click();
    EXPECT_EQ(codes(dlg), QStringLiteral("3001"));
    dlg.reject();
}

TEST_F(SearchDialogTest, TheRowsShownStayUntilTheNextAnswerArrives) {
    GoodsSearch dlg(*conn);
    show(dlg);
    dlg.searchButton()->click();
    ASSERT_EQ(codes(dlg), QStringLiteral("1101,1120,2112,3001"));

    // Seen from inside the request's wait: the last answer, not an emptied grid.
    QString during;
    // The zero-delay timer fires from the event loop that runs while the request waits, so
    // `during` captures the grid as it was mid-search; the "-" marker shows whether it fired at
    // all.
    const auto searchSeeing = [&] {
        during = QStringLiteral("-");
        QTimer::singleShot(0, &dlg, [&] { during = codes(dlg); });
        dlg.searchButton()->click();
    };
    dlg.eCode->setText(QStringLiteral("21"));
    searchSeeing();
    EXPECT_EQ(during, QStringLiteral("1101,1120,2112,3001"));
    EXPECT_EQ(codes(dlg), QStringLiteral("2112"));

    // A failed search still ends with an empty grid.
    dlg.broken = QStringLiteral("and no_such_column = 1");
    // The failed search also shows the previous answer while waiting, then ends with an empty grid
    // and a closed dataset.
    searchSeeing();
    EXPECT_EQ(during, QStringLiteral("2112"));
    EXPECT_FALSE(dlg.opened);
    EXPECT_EQ(dlg.mainGrid()->model()->rowCount(), 0);
    EXPECT_FALSE(dlg.mainQ().isOpen());
    dlg.reject();
}

}  // namespace
