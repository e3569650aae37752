/*
 * Widget tests for the proforma list window over a SQLite demo database that holds only the base
 * demo proformas. Each test stores row-limit choice 1, builds a fresh TInputProformasForm and
 * shows it, which opens the list. The tests cover server-side sorting, footers, the row limit
 * remembered in the settings file, the wait hooks, commands following the current row, the filter
 * panel and the management discount dialog. Helpers read values from the grid's model and click
 * header titles at the middle of a section.
 */
#include "DemoSession.h"
#include "gridtest/WidgetFixture.h"

#include "core/Settings.h"
#include "grid/Combos.h"
#include "grid/DataGrid.h"
#include "grid/NumericEdit.h"
#include "grid/SolarDateEdit.h"
#include "proformas/BossDiscountForm.h"
#include "proformas/InputProformasForm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QPushButton>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

class ProformaFormTest : public gridtest::WidgetTest {
protected:
    // Runs once per suite: the database is loaded once, and the settings folder is set before any
    // test builds a Settings object.
    static void SetUpTestSuite() {
        WidgetTest::SetUpTestSuite();
        sqlite(kOnlyBaseDemoProformas);
        // The row limit is written to the settings file: a folder of this process's own, so tests running in
        // parallel do not read each other's value.
        static QTemporaryDir settings;
        qputenv("VEZURED_SETTINGS_DIR", settings.path().toLocal8Bit());
    }

    void SetUp() override {
        FillDemoSession(session);
        // Storing 1 before each form opens keeps a limit saved by one test, such as 3 below, from
        // reaching the next.
        Settings().setShowProformasCount(1);
        form = new TInputProformasForm(*conn, session);
        form->resize(1300, 600);
        form->show();
    }
    // The QPointer is null once the form has deleted itself on close, and deleting null does
    // nothing.
    void TearDown() override { delete form.data(); }

    Dataset& list() { return form->mainQ(); }
    int column(const char* field) const { return form->mainGrid()->columnIndexOfField(QLatin1String(field)); }

    // Reads the model row by row, so the numbers come back in the order the grid shows them.
    QList<qint64> shownNumbers() {
        QList<qint64> out;
        const DatasetModel* m = form->mainGrid()->gridModel();
        for (int r = 0; r < m->rowCount(); ++r) out.append(m->value(r, QStringLiteral("pr_Num")).toLongLong());
        return out;
    }

    // Clicks the middle of the section, 4 pixels above the header's bottom edge.
    void clickTitle(int col) {
        QHeaderView* h = form->mainGrid()->horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(col) + h->sectionSize(col) / 2, h->height() - 4));
    }

    std::unique_ptr<Connection> conn = connect();
    Session session;
    QPointer<TInputProformasForm> form;
};

TEST_F(ProformaFormTest, OpensWithTheDefaultsAndTheSharedCommandMenu) {
    // Default order is by series, then number, both descending.
    EXPECT_EQ(form->orderStr(), QStringLiteral("order by pr_Series desc, pr_Num desc"));
    EXPECT_EQ(form->rowLimitBox()->currentIndex(), 1);
    EXPECT_EQ(form->cbFlags()->currentIndex(), 5);
    EXPECT_TRUE(list().isOpen());
    // The list holds 12 proformas, as the filter panel test shows under all states.
    EXPECT_EQ(list().recordCount(), 11);  // all but the cancelled one
    EXPECT_TRUE(!form->cbDept()->isHidden() && form->cbDept()->itemCount() == 2);
    EXPECT_EQ(form->actionButton()->menu(), form->commandMenu());
    EXPECT_EQ(form->mainGrid()->contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_EQ(form->commandAction(ProformaCommand::Delete)->shortcut(), QKeySequence(QStringLiteral("Ctrl+Del")));
    // The flags column shows the state caption indexed by the row's flags value.
    EXPECT_EQ(form->mainGrid()->model()->index(0, column("flags")).data().toString(),
              ProformaListLogic::stateCaptions().at(list().field(QStringLiteral("flags")).asInt()));
}

TEST_F(ProformaFormTest, TitleClickSortsOnTheServerKeepingTheFilters) {
    form->cbPayType()->setCurrentIndex(1);  // cash only: P2 is a cheque
    clickTitle(column("pr_Num"));
    // The first click sorts ascending and the second descending. The new order goes into the query
    // while the cash filter stays, so number 2 (a cheque) stays out.
    EXPECT_EQ(form->orderStr(), QStringLiteral("ORDER BY pr_Num"));
    EXPECT_EQ(shownNumbers(), (QList<qint64>{1, 3, 5, 6, 7, 8, 9, 10, 11, 12}));
    clickTitle(column("pr_Num"));
    EXPECT_EQ(form->orderStr(), QStringLiteral("ORDER BY pr_Num DESC"));
    EXPECT_EQ(shownNumbers(), (QList<qint64>{12, 11, 10, 9, 8, 7, 6, 5, 3, 1}));
    EXPECT_EQ(form->mainGrid()->sortMarker(column("pr_Num")), DataGrid::SortMarker::Down);
}

TEST_F(ProformaFormTest, FootersSumTheRowsShown) {
    const auto sumOf = [&](const char* field) {
        double sum = 0;
        for (int r = 0; r < list().recordCount(); ++r) {
            list().moveTo(r);
            sum += list().field(QLatin1String(field)).asFloat();
        }
        return sum;
    };
    // The footers are compared with sums taken over the dataset's own rows.
    const DatasetModel* m = form->mainGrid()->gridModel();
    EXPECT_DOUBLE_EQ(m->footerValue(column("net_Price")), sumOf("net_Price"));
    form->eCode()->setText(QStringLiteral("20001"));
    QTest::keyClick(form->eCode(), Qt::Key_Return);
    ASSERT_EQ(list().recordCount(), 3);
    // The net prices of the three rows matched by code 20001.
    EXPECT_DOUBLE_EQ(m->footerValue(column("net_Price")), 129000000 + 261250000 + 81000000);
    EXPECT_DOUBLE_EQ(m->footerValue(column("rem_fee")), sumOf("rem_fee"));
    // Footer text is grouped with thousands separators.
    EXPECT_EQ(m->footerText(column("rem_fee")), QStringLiteral("129,050,000"));
    // The date column has no footer.
    EXPECT_EQ(m->footerText(column("sdate")), QString());
}

TEST_F(ProformaFormTest, RowLimitIsRememberedAcrossWindows) {
    QComboBox* limit = form->rowLimitBox();
    limit->setCurrentIndex(3);
    // setCurrentIndex does not emit activated, so the signal is emitted to run the form's handler.
    // Index 3 gives TOP(300).
    emit limit->activated(3);
    EXPECT_TRUE(list().sql().first().contains(QStringLiteral(" TOP(300) ")));
    form->close();  // frees itself
    // Runs the deferred delete queued by close, so the QPointer becomes null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(Settings().showProformasCount(), 3);

    form = new TInputProformasForm(*conn, session);
    form->show();
    EXPECT_EQ(form->rowLimitBox()->currentIndex(), 3);
    EXPECT_TRUE(list().sql().first().contains(QStringLiteral(" TOP(300) ")));
}

TEST_F(ProformaFormTest, WaitWindowCoversTheFirstLoad) {
    // The first form is deleted so the hooks can be set before the new form's first show.
    delete form.data();
    form = new TInputProformasForm(*conn, session);
    QStringList calls;
    form->setWaitHooks([&](const QString& text) { calls << text; }, [&] { calls << QStringLiteral("hide"); });
    form->show();
    ASSERT_GE(calls.size(), 2);
    EXPECT_EQ(calls.first(), TInputProformasForm::loadingMessage());
    EXPECT_EQ(calls.last(), QStringLiteral("hide"));
    // The loading message is shown only once during the first load.
    EXPECT_EQ(calls.count(TInputProformasForm::loadingMessage()), 1);
}

TEST_F(ProformaFormTest, LoadingNoteShowsWhileTheListOpens) {
    bool seen = false;
    // The zero timer fires while refreshList processes events, so it sees the grid in its loading
    // state; once the call returns, the state is gone.
    QTimer::singleShot(0, form, [&] { seen = form->mainGrid()->isLoading(); });
    form->refreshList();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(form->mainGrid()->isLoading());
}

TEST_F(ProformaFormTest, CommandsFollowTheCurrentRowAndMultiSelectTheRemainderBounds) {
    ASSERT_TRUE(list().locate(QStringLiteral("pr_Key"), 3));  // settled
    EXPECT_TRUE(form->commandAction(ProformaCommand::UnFinal)->isEnabled());
    EXPECT_FALSE(form->commandAction(ProformaCommand::Final)->isEnabled());
    EXPECT_EQ(form->mainGrid()->currentIndex().row(), list().recNo());
    // The grid's row moves the dataset and the commands with it.
    const int row7 = [&] {
        const DatasetModel* m = form->mainGrid()->gridModel();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->value(r, QStringLiteral("pr_Key")).toInt() == 7) return r;
        return -1;
    }();
    form->mainGrid()->setCurrentIndex(form->mainGrid()->model()->index(row7, column("pr_Num")));
    EXPECT_TRUE(form->commandAction(ProformaCommand::Edit)->isEnabled());
    EXPECT_FALSE(form->commandAction(ProformaCommand::UnFinal)->isEnabled());

    // Invalid numbers: an empty list, every state command off, no message.
    form->eNum()->setText(QStringLiteral("1) or (1=1"));
    QTest::keyClick(form->eNum(), Qt::Key_Return);
    EXPECT_EQ(list().recordCount(), 0);
    EXPECT_FALSE(form->commandAction(ProformaCommand::Print)->isEnabled());
    // New stays enabled even with no current row.
    EXPECT_TRUE(form->commandAction(ProformaCommand::New)->isEnabled());

    // Marks are off by default; a fee of 50000 turns them on and 200000 turns them off again.
    EXPECT_FALSE(form->mainGrid()->marksEnabled());
    form->eFee()->setValue(50000);  // read whether or not cbRemAmount is ticked
    form->refreshList();
    EXPECT_TRUE(form->mainGrid()->marksEnabled());
    form->eFee()->setValue(200000);
    form->refreshList();
    EXPECT_FALSE(form->mainGrid()->marksEnabled());
}

TEST_F(ProformaFormTest, FilterPanelButtonsAndDefaults) {
    // "شرایط" by its keys from the number edit.
    QApplication::setActiveWindow(form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    form->eNum()->setFocus();
    QTest::keySequence(form->eNum(), QKeySequence(QStringLiteral("Ctrl+L")));
    EXPECT_TRUE(form->filterPanel()->isVisible());
    // The defaults put the row limit back to the stored choice, too.
    form->rowLimitBox()->setCurrentIndex(4);
    // The fee button stays disabled until cbRemAmount is ticked.
    EXPECT_FALSE(form->bFee()->isEnabled());
    form->cbRemAmount()->setChecked(true);
    EXPECT_TRUE(form->bFee()->isEnabled() && form->eFee()->isEnabled());
    form->cbFlags()->setCurrentIndex(4);
    form->cbReject()->setChecked(true);
    form->filterPanel()->findChild<QPushButton*>(QStringLiteral("DefaultBtn"))->click();
    EXPECT_EQ(form->cbFlags()->currentIndex(), 5);
    EXPECT_EQ(form->rowLimitBox()->currentIndex(), 1);
    EXPECT_FALSE(form->cbRemAmount()->isChecked());
    EXPECT_TRUE(form->cbReject()->isChecked());  // not reset by the defaults
    EXPECT_TRUE(form->filterPanel()->isVisible());
    // This button applies the filters and hides the panel.
    form->filterPanel()->findChild<QPushButton*>(QStringLiteral("RepBtn"))->click();
    EXPECT_FALSE(form->filterPanel()->isVisible());
    EXPECT_EQ(list().recordCount(), 12);  // cancelled shown under all states
    // The date range is filled from the user's begin date and the server's today.
    EXPECT_EQ(form->bDate()->text(), session.user().userBeginDate);
    EXPECT_EQ(form->eDate()->text(), session.constants().serverToday);
}

// The management discount opens over the current proforma with its shop discount, and does nothing on an
// empty list.
TEST_F(ProformaFormTest, ManagementDiscountOpensOverTheCurrentProforma) {
    ASSERT_TRUE(list().locate(QStringLiteral("pr_Key"), 1));
    const double shopDiscount = list().field(QStringLiteral("prtr_DirectDiscount")).asFloat();
    qint64 seenKey = 0;
    double seenDiscount = -1;
    // The dialog reads from the gateway while it opens: wait until it is the modal window, then close it.
    QTimer poll;
    poll.setInterval(20);
    // The dialog is modal, so trigger blocks until it closes. A timer polls for the modal window,
    // records what it was opened with, then closes it.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        poll.stop();
        if (auto* dialog = qobject_cast<TBossDiscountForm*>(modal)) {
            seenKey = dialog->csprKey;
            seenDiscount = dialog->csprDiscount;
        }
        modal->close();  // anything else (a message box) fails the checks below
    });
    poll.start();
    form->commandAction(ProformaCommand::BossDiscount)->trigger();
    // The dialog got the current proforma's key 1 and its shop discount.
    EXPECT_EQ(seenKey, 1);
    EXPECT_EQ(seenDiscount, shopDiscount);

    // "x" matches no number, which leaves an empty list.
    form->eNum()->setText(QStringLiteral("x"));
    QTest::keyClick(form->eNum(), Qt::Key_Return);
    ASSERT_EQ(list().recordCount(), 0);
    bool opened = false;
    // This timer would close any modal window that opened; processEvents runs it after trigger
    // returns.
    QTimer::singleShot(0, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            opened = true;
            w->close();
        }
    });
    form->commandAction(ProformaCommand::BossDiscount)->trigger();
    QCoreApplication::processEvents();
    EXPECT_FALSE(opened);
}

}  // namespace
