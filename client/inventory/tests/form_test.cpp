/*
 * GoogleTest widget tests that drive the list form, the items dialog and the balance report
 * against demo data through a connection from WidgetTest. Every test starts from the session
 * filled by FillInventorySession and changes rights or the dept list before opening a form. Forms
 * are held by QPointer and deleted explicitly, and MessageCatcher records the texts of message
 * boxes shown meanwhile. Some tests point the connection at an address where reads fail, to show
 * that an already shown list or report survives a failed read.
 */
#include "InventorySession.h"
#include "gridtest/MessageCatcher.h"
#include "gridtest/WidgetFixture.h"

#include "core/Settings.h"
#include "grid/Combos.h"
#include "grid/DataGrid.h"
#include "inventory/BalanceMatForm.h"
#include "inventory/InventoryItemsForm.h"
#include "inventory/InventoryListForm.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

class InventoryFormTest : public gridtest::WidgetTest {
protected:
    static void SetUpTestSuite() {
        WidgetTest::SetUpTestSuite();
        // The static directory lives until the program ends, so every test in the suite reads and
        // writes settings in the same temporary place.
        static QTemporaryDir settings;
        qputenv("VEZURED_SETTINGS_DIR", settings.path().toLocal8Bit());
    }
    void SetUp() override { FillInventorySession(session); }

    // Uses the Settings constructor; the callers check the list is already open and filled right
    // after this returns.
    TInventoryListForm* openList() {
        auto* form = new TInventoryListForm(*conn, session, settings);
        form->resize(1200, 500);
        form->show();
        return form;
    }
    // Null-safe, since commandAction has no action for an id that was never stored.
    static bool visible(const QAction* a) { return a && a->isVisible(); }

    std::unique_ptr<Connection> conn = connect();
    Session session;
    Settings settings;
};

TEST_F(InventoryFormTest, TransferListOpensOnTheLastRowOfTheFirstStore) {
    QPointer<TInventoryListForm> form = openList();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("لیست نقل و انتقال انبار"));
    EXPECT_EQ(form->cbStore()->count(), 2);
    EXPECT_TRUE(form->cbStore()->isEnabled());
    EXPECT_EQ(form->store(), kVanakStore);
    ASSERT_TRUE(form->mainQ().isOpen());
    EXPECT_EQ(form->mainQ().recNo(), form->mainQ().recordCount() - 1);
    EXPECT_TRUE(form->mainGrid()->rowNumbers());
    const DatasetModel* model = form->mainGrid()->gridModel();
    EXPECT_EQ(model->headerData(7, Qt::Horizontal).toString(), QStringLiteral(" توالی مرتبط"));

    // Another store: the list re-reads when the drop-down closes.
    form->cbStore()->setCurrentIndex(1);
    // Opening and closing the popup emits dropDownClosed, the only signal that makes the form
    // re-read.
    form->cbStore()->showPopup();
    form->cbStore()->hidePopup();
    // QTRY_COMPARE waits while events run, until the re-read shows the second store's single
    // voucher.
    QTRY_COMPARE(form->mainQ().recordCount(), 1);
    EXPECT_EQ(form->mainQ().field(QStringLiteral("artKey")).asInt(), 9);

    // A failed read keeps the rows shown.
    const int shown = form->mainQ().recordCount();
    // From here on every read fails.
    conn->setServerUri(QStringLiteral("http://127.0.0.1:1/Ravok"));
    form->refreshList();
    EXPECT_TRUE(form->mainQ().isOpen());
    EXPECT_EQ(form->mainQ().recordCount(), shown);
    delete form.data();

    // One store only: the choice is disabled and the list shows that store.
    conn = connect();
    session.rightsForOwner().userDeptList = QStringLiteral("(3)");
    form = openList();
    EXPECT_EQ(form->cbStore()->count(), 1);
    EXPECT_FALSE(form->cbStore()->isEnabled());
    EXPECT_EQ(form->mainQ().recordCount(), 1);
    delete form.data();
}

TEST_F(InventoryFormTest, CommandsFollowRightsRowsAndCtrlF7) {
    // All rights but EnterArtKey are withdrawn and the key in the accounting system is zeroed, so
    // GenerateReceive starts hidden.
    session.rightsForOwner().flags.fill(false);
    session.rightsForOwner().flags[int(Right::EnterArtKey)] = true;
    session.userForOwner().userRavokKey = 0;
    QPointer<TInventoryListForm> form = openList();
    EXPECT_FALSE(visible(form->commandAction(InventoryCommand::DeleteArtKey)));
    EXPECT_FALSE(visible(form->commandAction(InventoryCommand::EnterDirectArtKey)));
    EXPECT_TRUE(visible(form->commandAction(InventoryCommand::EnterArtKey)));
    EXPECT_FALSE(visible(form->commandAction(InventoryCommand::GenerateReceive)));
    // The shortcut only reaches the form once its window is active.
    QApplication::setActiveWindow(form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    form->mainGrid()->setFocus();
    QTest::keyClick(form->mainGrid(), Qt::Key_F7, Qt::ControlModifier);
    EXPECT_TRUE(visible(form->commandAction(InventoryCommand::GenerateReceive)));

    // Enabling follows the current row: TR1 (a transfer without receipt), then RC3 (a paired receipt).
    ASSERT_TRUE(form->mainQ().locate(QStringLiteral("artKey"), 8));
    EXPECT_TRUE(form->commandAction(InventoryCommand::GenerateReceive)->isEnabled());
    EXPECT_TRUE(form->commandAction(InventoryCommand::EnterArtKey)->isEnabled());
    ASSERT_TRUE(form->mainQ().locate(QStringLiteral("artKey"), 5));
    EXPECT_FALSE(form->commandAction(InventoryCommand::GenerateReceive)->isEnabled());
    EXPECT_FALSE(form->commandAction(InventoryCommand::EnterArtKey)->isEnabled());
    // With the list closed every row-bound command is disabled while Refresh stays enabled.
    form->mainQ().close();
    EXPECT_FALSE(form->commandAction(InventoryCommand::EnterArtKey)->isEnabled());
    EXPECT_TRUE(form->commandAction(InventoryCommand::Refresh)->isEnabled());

    // Even after Ctrl+F7 a user without a key in the accounting system sends nothing.
    form->refreshList();
    ASSERT_TRUE(form->mainQ().locate(QStringLiteral("artKey"), 8));
    gridtest::MessageCatcher messages;
    form->commandAction(InventoryCommand::GenerateReceive)->trigger();
    EXPECT_EQ(messages.texts, QStringList{QStringLiteral("کد کاربر در راوک برای شما تعریف نشده است.")});
    // The voucher stays unpaired in the database, so nothing was generated.
    EXPECT_TRUE(rawRows("select art_RefNum from _Arts where art_key = 8")[0][0].is_null());
    delete form.data();
}

TEST_F(InventoryFormTest, PairingEditTakesDigitsOnlyAndHidesAfterSaving) {
    QPointer<TInventoryListForm> form = openList();
    // Voucher 6 becomes current, so typing 6 below is the current row's own key.
    ASSERT_TRUE(form->mainQ().locate(QStringLiteral("artKey"), 6));
    form->commandAction(InventoryCommand::EnterArtKey)->trigger();
    QLineEdit* edit = form->eArtKey();
    EXPECT_TRUE(edit->isVisible());
    EXPECT_TRUE(form->saveBtn()->isVisible());
    EXPECT_FALSE(form->directSaveBtn()->isVisible());
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_FALSE(form->saveBtn()->isEnabled());

    // "0" is accepted by the validator but still leaves saving disabled.
    gridtest::typeText(edit, QStringLiteral("0"));
    EXPECT_FALSE(form->saveBtn()->isEnabled());
    gridtest::typeText(edit, QStringLiteral("a"));
    EXPECT_EQ(edit->text(), QStringLiteral("0"));
    edit->clear();
    edit->insert(QStringLiteral("12a"));  // a paste with a letter is refused whole
    EXPECT_TRUE(edit->text().isEmpty());
    gridtest::typeText(edit, QStringLiteral("۶"));  // Persian digits become Latin ones
    EXPECT_EQ(edit->text(), QStringLiteral("6"));
    EXPECT_TRUE(form->saveBtn()->isEnabled());

    gridtest::MessageCatcher messages;
    // The click shows the own-key message and hides the edit and the button even though nothing
    // was saved.
    form->saveBtn()->click();
    EXPECT_EQ(messages.texts, QStringList{QStringLiteral("شماره توالی رکورد جاری را نمی توانید وارد کنید.")});
    EXPECT_FALSE(edit->isVisible());
    EXPECT_FALSE(form->saveBtn()->isVisible());

    // One way: the other button, the same rule.
    form->commandAction(InventoryCommand::EnterDirectArtKey)->trigger();
    EXPECT_TRUE(form->directSaveBtn()->isVisible());
    EXPECT_FALSE(form->saveBtn()->isVisible());
    gridtest::typeText(edit, QStringLiteral("7"));
    EXPECT_TRUE(form->directSaveBtn()->isEnabled());
    delete form.data();
}

TEST_F(InventoryFormTest, ItemsWindowListsTheVouchersLinesAndEscCloses) {
    TInventoryItemsForm items(*conn);
    items.csArtKey = 8;
    // Looked at once the dialog is up and its lines are read (the read itself lets timers run).
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, &items, [&items, &poll] {
        if (!items.isVisible() || !items.mainQ().isOpen()) return;
        poll.stop();
        EXPECT_EQ(items.mainQ().recordCount(), 2);
        EXPECT_EQ(items.mainGrid()->gridModel()->data(items.mainGrid()->gridModel()->index(0, 1)).toString(),
                  QStringLiteral("1101"));
        EXPECT_EQ(items.mainGrid()->gridModel()->data(items.mainGrid()->gridModel()->index(1, 4)).toString(),
                  QStringLiteral("10"));
        QTest::keyClick(&items, Qt::Key_Escape);
    });
    poll.start();
    EXPECT_EQ(items.exec(), QDialog::Rejected);
    EXPECT_EQ(items.windowTitle(), QStringLiteral("ریز اقلام سند انبار"));
    EXPECT_EQ(items.minimumSize(), items.maximumSize());
    EXPECT_FALSE(items.mainQ().isOpen());
}

TEST_F(InventoryFormTest, BalanceReportAsksWithoutAStoreAndSortsLocally) {
    QPointer<TBalanceMatForm> form = new TBalanceMatForm(*conn, session, settings);
    form->resize(1200, 500);
    form->show();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("گزارش موجودي کالاها"));
    EXPECT_FALSE(form->mainQ().isOpen());  // nothing read until asked
    EXPECT_EQ(form->cbStocks()->itemCount(), 3);
    EXPECT_EQ(form->cbStocks()->displayText(), QStringLiteral("انتخاب انبار"));
    const DatasetModel* model = form->mainGrid()->gridModel();
    EXPECT_EQ(model->headerData(4, Qt::Horizontal, DatasetModel::UpperTitleRole).toString(), QStringLiteral("موجودی"));
    EXPECT_EQ(model->headerData(5, Qt::Horizontal).toString(), QStringLiteral("رزروی"));
    EXPECT_EQ(form->mainGrid()->sortMarker(1), DataGrid::SortMarker::Up);

    {
        // The one question asked is declined (the catcher is built with false), so nothing is
        // read.
        gridtest::MessageCatcher no(false);
        form->listBtn()->click();
        ASSERT_EQ(no.texts.size(), 1);
        EXPECT_TRUE(no.texts[0].startsWith(QStringLiteral("با توجه به اینکه تعداد رکوردها زیاد می باشد")));
    }
    EXPECT_FALSE(form->mainQ().isOpen());

    form->cbStocks()->setChecked(0, true);  // the central store
    gridtest::MessageCatcher messages;
    form->listBtn()->click();
    EXPECT_TRUE(messages.texts.isEmpty());
    ASSERT_TRUE(form->mainQ().isOpen());
    ASSERT_GT(model->rowCount(), 2);
    EXPECT_EQ(model->value(0, QStringLiteral("mat_code")).toString(), QStringLiteral("1101"));

    // A title click sorts the rows read, goes to the first row, and reads nothing again.
    form->mainQ().last();
    // Sorting has to work on the rows already read; any re-read would fail here and close the
    // report.
    conn->setServerUri(QStringLiteral("http://127.0.0.1:1/Ravok"));  // a re-read would fail and close the report
    const int name = 2;
    QHeaderView* header = form->mainGrid()->horizontalHeader();
    // The click lands in the middle of the column-2 header, near its bottom edge.
    QTest::mouseClick(
        header->viewport(), Qt::LeftButton, {},
        QPoint(header->sectionViewportPosition(name) + header->sectionSize(name) / 2, header->height() - 4));
    EXPECT_TRUE(messages.texts.isEmpty());
    EXPECT_TRUE(form->mainQ().isOpen());
    EXPECT_EQ(form->mainGrid()->sortMarker(name), DataGrid::SortMarker::Up);
    EXPECT_EQ(form->mainGrid()->sortMarker(1), DataGrid::SortMarker::None);
    EXPECT_EQ(form->mainGrid()->currentIndex().row(), 0);
    EXPECT_EQ(form->mainQ().recNo(), model->datasetRow(0));
    EXPECT_EQ(model->value(0, QStringLiteral("mat_code")).toString(), QStringLiteral("1301"));  // بالش before تشک
    delete form.data();
}

TEST_F(InventoryFormTest, BalanceReportOverTheRowLimitSaysSoInPersian) {
    // The gateway is limited to four rows; the central store has five goods, so the report is
    // refused.
    gwtest::GatewayProcess small(nlohmann::json{{"maxRows", 4}});
    Connection limited;
    dbtest::openDemoConnection(limited, small);
    TBalanceMatForm form(limited, session, settings);
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    form.show();
    ASSERT_EQ(form.cbStocks()->itemCount(), 3);
    form.cbStocks()->setChecked(0, true);  // the central store: five goods, over the limit of four rows
    gridtest::MessageCatcher messages;
    form.listBtn()->click();
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts[0].startsWith(QStringLiteral("گزارش بیش از اندازه بزرگ است.")));
    // The message also carries the gateway's too_many_rows code after its Persian text.
    EXPECT_TRUE(messages.texts[0].contains(QStringLiteral("too_many_rows")));
    form.close();
}

}  // namespace
