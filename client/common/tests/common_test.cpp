/*
 * Tests the common helpers with real Qt widgets. Each message-box test arms a polling timer before
 * calling the blocking function. Once the box shows, the timer records it in a Seen and clicks the
 * chosen button, which ends exec. Other tests cover the Persian translation of Qt's own texts, the
 * colour styles on a table view and the column lookup by name.
 */
#include "common/GridLook.h"
#include "common/MessageBoxes.h"
#include "common/Translation.h"
#include "db/DbError.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Built on first use and kept in statics, because QApplication needs argc and argv to stay valid
// for as long as it lives; every widget test calls this first.
QApplication& App() {
    static int argc = 1;
    static char name[] = "common_test";
    static char* argv[] = {name, nullptr};
    // Never destroyed: tearing it down after the edits' clipboard and Qt Test's statics crashes at exit.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// What the box looked like when it came up, and the answer it was given.
struct Seen {
    bool found = false;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title, text;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    Qt::WindowModality modality = Qt::NonModal;
    QMessageBox::StandardButtons buttons;
};

// Answers the next message box with `answer`, polling until it shows.
std::unique_ptr<QTimer> Answer(QMessageBox::StandardButton answer, Seen& seen) {
    // The caller owns the returned timer, so polling stops when it goes. The lambda holds seen by
    // reference, so seen must outlive the timer.
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(10);
    // Ticks every 10 ms inside the event loop that exec runs; a box that is not visible yet waits
    // for the next tick.
    QObject::connect(timer.get(), &QTimer::timeout, [&seen, answer, t = timer.get()] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        // Stopping before the click makes one timer answer exactly one box.
        t->stop();
        seen = {true,
                box->icon(),
                box->windowTitle(),
                box->text(),
                box->layoutDirection(),
                box->windowModality(),
                box->standardButtons()};
        // answer must be one of the box's buttons, or button() gives null.
        box->button(answer)->click();
    });
    timer->start();
    return timer;
}

TEST(MessageBoxes, ConfirmBoxIsTrueOnlyOnYes) {
    App();
    Seen seen;
    auto timer = Answer(QMessageBox::No, seen);
    EXPECT_FALSE(ConfirmBox(u"حذف شود؟"_qs));
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(seen.text, u"حذف شود؟"_qs);
    EXPECT_TRUE(seen.title.isEmpty());
    EXPECT_EQ(seen.direction, Qt::RightToLeft);
    EXPECT_EQ(seen.modality, Qt::ApplicationModal);

    // Reuses seen; the new timer replaces the first one, which has already stopped.
    timer = Answer(QMessageBox::Yes, seen);
    EXPECT_TRUE(ConfirmBox());
    EXPECT_EQ(seen.text, u"مطمئن هستيد؟"_qs);  // the default prompt for an empty text
}

TEST(MessageBoxes, InfoBox) {
    App();
    Seen seen;
    auto timer = Answer(QMessageBox::Ok, seen);
    InfoBox(u"ثبت شد"_qs);
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.icon, QMessageBox::Information);
    EXPECT_EQ(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_TRUE(seen.title.isEmpty());
    EXPECT_EQ(seen.direction, Qt::RightToLeft);
}

// Qt's own texts come from its Persian catalogue: the standard buttons of the boxes, the edits' menus.
TEST(QtPersian, StandardTextsArePersian) {
    App();
    ASSERT_TRUE(InstallQtPersian()) << QtTranslationFolders().join(u' ').toStdString();
    EXPECT_TRUE(InstallQtPersian());  // once is enough; a second call changes nothing

    // Accepts a text only if it has some Arabic-script letter and no Latin letter.
    const auto persian = [](const QString& text) {
        return !text.isEmpty() && text.contains(QRegularExpression(QStringLiteral("[\\x{0600}-\\x{06FF}]"))) &&
               !text.contains(QRegularExpression(QStringLiteral("[A-Za-z]")));
    };
    QMessageBox box(QMessageBox::Warning, QString(), u"?"_qs, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    for (QMessageBox::StandardButton b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
        EXPECT_TRUE(persian(box.button(b)->text())) << box.button(b)->text().toStdString();

    QLineEdit edit(u"متن"_qs);
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    int items = 0;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        ++items;
        // The '&' mnemonics and everything from the tab on, which holds the shortcut, are removed
        // before the check.
        EXPECT_TRUE(persian(QString(a->text()).remove(u'&').section(u'\t', 0, 0))) << a->text().toStdString();
    }
    EXPECT_GT(items, 3);
    // Key names as the keys show them.
    EXPECT_EQ(QKeySequence(u"Ctrl+Del"_qs).toString(QKeySequence::NativeText), u"Ctrl+Del"_qs);
    EXPECT_EQ(QKeySequence(u"Alt+P"_qs).toString(QKeySequence::NativeText), u"Alt+P"_qs);
}

TEST(MessageBoxes, DbErrorBoxShowsTextThenClassAndMessage) {
    App();
    Seen seen;
    auto timer = Answer(QMessageBox::Ok, seen);
    // Without a text, the box opens with the default general message, followed by the class and
    // the message.
    DbErrorBox(DbError(u"SqlError"_qs, u"no such table: x"_qs, 400));
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.icon, QMessageBox::Information);
    EXPECT_EQ(seen.text, u"ایراد در اجرای عملیات\nSqlError\nno such table: x"_qs);
    EXPECT_EQ(seen.direction, Qt::RightToLeft);

    timer = Answer(QMessageBox::Ok, seen);
    // The Timeout kind's class is expected to read ETimeout.
    DbErrorBox(DbError(DbError::Timeout, u"no answer"_qs), u"ایراد در ذخیره اطلاعات"_qs);
    EXPECT_EQ(seen.text, u"ایراد در ذخیره اطلاعات\nETimeout\nno answer"_qs);
}

TEST(GridLook, Styles) {
    // Styles 0 and 2 share the default.
    EXPECT_EQ(GridLookStyle(0).fixedCells, GridLookStyle(2).fixedCells);
    EXPECT_EQ(GridLookStyle(0).evenRows, QColor(223, 223, 223));
    EXPECT_EQ(GridLookStyle(4).fixedCells, QColor(193, 207, 192));
    EXPECT_EQ(GridLookStyle(3).fixedCells, QColor(78, 165, 113));
    EXPECT_EQ(GridLookStyle(1).footer, QColor(235, 221, 156));

    App();
    QTableView view;
    QStandardItemModel model(3, 2);
    view.setModel(&model);
    SetGridLook(&view, 4);
    EXPECT_EQ(view.palette().color(QPalette::Base), QColor(238, 240, 238));           // first (odd) row
    EXPECT_EQ(view.palette().color(QPalette::AlternateBase), QColor(223, 231, 222));  // even rows
    EXPECT_TRUE(view.alternatingRowColors());
    EXPECT_EQ(view.selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(view.horizontalHeader()->palette().color(QPalette::Button), QColor(193, 207, 192));
}

TEST(GridColumnIndex, LatinCaseOnly) {
    // Holds a duplicate in another case, a Greek entry and a Persian one, to show that only ASCII
    // letters fold.
    const QStringList fields{u"pr_Num"_qs, u"pr_Date"_qs, u"PR_NUM"_qs, u"ΣA"_qs, u"نام"_qs};
    EXPECT_EQ(GridColumnIndex(fields, u"PR_num"_qs), 0);  // the first match
    EXPECT_EQ(GridColumnIndex(fields, u"pr_date"_qs), 1);
    EXPECT_EQ(GridColumnIndex(fields, u"نام"_qs), 4);
    EXPECT_EQ(GridColumnIndex(fields, u"σa"_qs), -1);  // only Latin letters fold
    EXPECT_EQ(GridColumnIndex(fields, u"pr_Nu"_qs), -1);
    EXPECT_EQ(GridColumnIndex({}, u"x"_qs), -1);
}

}  // namespace
