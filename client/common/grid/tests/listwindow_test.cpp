#include "gridtest/WidgetFixture.h"

#include "core/Settings.h"
#include "grid/DataGrid.h"
#include "grid/ListWindow.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A list window with a table of commands, shown the way the program shows lists: maximised in a tab of the
// main window's MDI area.
class TableList : public ListWindow {
public:
    TableList(Connection& connection, Settings& settings) : ListWindow(connection, settings) {
        edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("eTitle"));
        topPanel()->insertWidget(0, edit);
        enableRowLimit(QStringLiteral("همه"), true);
        const auto count = [this](const char* name) { return [this, name] { ++runs[QLatin1String(name)]; }; };
        addCommands({
            {QStringLiteral("Payments"),
             QStringLiteral("پرداختی ها"),
             QKeySequence(QStringLiteral("Ctrl+W")),
             {},
             {},
             count("Payments")},
            {QStringLiteral("SendPrint"),
             QStringLiteral("چاپ حواله"),
             QKeySequence(QStringLiteral("Alt+P")),
             {},
             [this] { return mainQ().isOpen() && !mainQ().isEmpty(); },
             count("SendPrint")},
            {QStringLiteral("Dash"), QString(), {}, [this] { return dashShown; }, {}, {}},
            {QStringLiteral("Defaults"),
             QStringLiteral("پیش فرض"),
             QKeySequence(QStringLiteral("Ctrl+Z")),
             {},
             {},
             count("Defaults")},
            {QStringLiteral("Boss"),
             QStringLiteral("تخفیف مدیریتی"),
             QKeySequence(QStringLiteral("Ctrl+B")),
             [] { return false; },
             {},
             count("Boss")},
        });
    }
    void refreshList() override {
        ++refreshes;
        openList({QStringLiteral("select det_key, det_code from _dets"), where});
    }

    QLineEdit* edit;
    QString where = QStringLiteral("where 1=1");
    bool dashShown = false;
    int refreshes = 0;
    QHash<QString, int> runs;
};

class ListWindowTest : public gridtest::WidgetTest {
protected:
    static void SetUpTestSuite() {
        WidgetTest::SetUpTestSuite();
        static QTemporaryDir dir;
        qputenv("VEZURED_SETTINGS_DIR", dir.path().toLocal8Bit());
    }

    void SetUp() override {
        settings.setShowProformasCount(2);
        main.resize(900, 500);
        main.setCentralWidget(mdi);
        mdi->setViewMode(QMdiArea::TabbedView);
        list = new TableList(*conn, settings);
        QMdiSubWindow* sub = mdi->addSubWindow(list);
        sub->showMaximized();
        main.show();
        QApplication::setActiveWindow(&main);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
        list->refreshList();
    }

    // Presses `keys` in `target` (focused first); returns how often each command ran.
    int press(QWidget* target, const char* keys, const char* command) {
        target->setFocus();
        const int before = list->runs.value(QLatin1String(command));
        const QKeySequence seq{QString::fromLatin1(keys)};
        QTest::keySequence(target, seq);
        return list->runs.value(QLatin1String(command)) - before;
    }

    std::unique_ptr<Connection> conn = connect();
    Settings settings;
    QMainWindow main;
    QMdiArea* mdi = new QMdiArea;
    TableList* list = nullptr;
};

TEST_F(ListWindowTest, ShortcutsWorkAnywhereInTheWindowWhileTheirCommandIsOn) {
    for (QWidget* target : {static_cast<QWidget*>(list->mainGrid()), static_cast<QWidget*>(list->edit)}) {
        SCOPED_TRACE(target->objectName().toStdString());
        // Ctrl+W is also the MDI frame's "close", Ctrl+Z the edit's "undo": the command wins.
        EXPECT_EQ(press(target, "Ctrl+W", "Payments"), 1);
        EXPECT_EQ(press(target, "Alt+P", "SendPrint"), 1);
        EXPECT_EQ(press(target, "Ctrl+Z", "Defaults"), 1);
    }
    EXPECT_EQ(mdi->subWindowList().size(), 1);
    // With the Persian layout on, the key of P arrives as "ح" and Ctrl+Z's as "ظ": the same commands.
    list->mainGrid()->setFocus();
    QTest::sendKeyEvent(QTest::Click, list->mainGrid(), Qt::Key(0x062D), QStringLiteral("ح"), Qt::AltModifier);
    list->edit->setFocus();
    QTest::sendKeyEvent(QTest::Click, list->edit, Qt::Key(0x0638), QStringLiteral("ظ"), Qt::ControlModifier);
    EXPECT_EQ(list->runs.value(QStringLiteral("SendPrint")), 3);
    EXPECT_EQ(list->runs.value(QStringLiteral("Defaults")), 3);

    // A disabled command's keys do nothing (and reach the widget as usual), nor do a hidden one's.
    list->where = QStringLiteral("where 1=0");
    list->refreshList();
    EXPECT_FALSE(list->command(QStringLiteral("SendPrint"))->isEnabled());
    EXPECT_EQ(press(list->mainGrid(), "Alt+P", "SendPrint"), 0);
    EXPECT_FALSE(list->command(QStringLiteral("Boss"))->isVisible());
    EXPECT_FALSE(list->command(QStringLiteral("Dash"))->isVisible());
    EXPECT_EQ(press(list->mainGrid(), "Ctrl+B", "Boss"), 0);
    list->command(QStringLiteral("Payments"))->trigger();
    EXPECT_EQ(list->runs.value(QStringLiteral("Payments")), 3);
}

TEST_F(ListWindowTest, RowLimitRereadsWhenTheDropDownClosesAndResetsToTheStoredChoice) {
    QComboBox* box = list->rowLimitBox();
    EXPECT_EQ(box->currentIndex(), 2);
    // Closed without a choice: the list is read again all the same.
    int before = list->refreshes;
    box->showPopup();
    box->hidePopup();
    QTest::qWait(1);
    EXPECT_EQ(list->refreshes, before + 1);
    // A choice made with the keys while it is closed reads at once, and only once.
    before = list->refreshes;
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Down);
    QTest::qWait(1);
    EXPECT_EQ(box->currentIndex(), 3);
    EXPECT_EQ(list->refreshes, before + 1);

    list->resetRowLimit();
    EXPECT_EQ(box->currentIndex(), 2);
}

}  // namespace
