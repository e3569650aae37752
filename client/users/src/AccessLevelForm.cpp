/*
 * Builds the dialog that edits one user's menu rights. The left TreeGrid shows AccessLevelLogic's
 * mainQ, the items the user can still get. The right one shows subQ, the user's rows with four
 * editable flag columns. Buttons and each tree's context menu act on the marked rows, or on the
 * current row when none is marked. Each action makes one logic call, reports a failure with the
 * gateway's error and reloads. Showing the dialog loads both trees. Every way of closing passes
 * through done(), which restores the mandatory items and then closes both datasets.
 */
#include "users/UsersForms.h"

#include "common/MessageBoxes.h"
#include "grid/Columns.h"
#include "grid/TreeGrid.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// A fixed 40×36 button with the owner's style's standard icon. The object name lets tests find it.
QPushButton* PictureButton(const char* name, QStyle::StandardPixmap pixmap, const QString& tip, QWidget* owner) {
    auto* b = new QPushButton;
    b->setObjectName(QLatin1String(name));
    b->setIcon(owner->style()->standardIcon(pixmap));
    b->setIconSize(QSize(24, 24));
    b->setToolTip(tip);
    b->setFixedSize(40, 36);
    return b;
}

// The menu is parented to the tree, so it is deleted with it. The requested position is in
// viewport coordinates, hence the mapping through viewport() to place the popup.
void AddTreeMenu(TreeGrid* tree, const QString& first, const std::function<void()>& run) {
    auto* menu = new QMenu(tree);
    menu->addAction(first, run);
    menu->addAction(QStringLiteral("Expand All"), tree, &QTreeView::expandAll);
    menu->addAction(QStringLiteral("Collapse All"), tree, &QTreeView::collapseAll);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(tree, &QWidget::customContextMenuRequested, tree,
                     [tree, menu](const QPoint& pos) { menu->popup(tree->viewport()->mapToGlobal(pos)); });
}

}  // namespace

TDefineUsersAccessLevelForm::TDefineUsersAccessLevelForm(Connection& connection, const QString& csUsersCode,
                                                         QWidget* parent)
    : QDialog(parent), m_logic(connection, csUsersCode) {
    setObjectName(QStringLiteral("TDefineUsersAccessLevelForm"));
    setWindowTitle(QStringLiteral("Define Users Access Level Form"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // The item ids and the English titles read left to right, as the window always did.
    setLayoutDirection(Qt::LeftToRight);

    m_tree = new TreeGrid;
    m_tree->setObjectName(QStringLiteral("TreeGrid"));
    m_tree->setLayoutDirection(Qt::LeftToRight);
    // ID and PARENT_ID form the hierarchy, so an item's row sits under its folder's.
    m_tree->setKeyFields(QStringLiteral("ID"), QStringLiteral("PARENT_ID"));
    m_tree->setColumns({TextColumn(QStringLiteral("ID"), QStringLiteral("ID"), 170),
                        TextColumn(QStringLiteral("TITLE"), QStringLiteral("Title"), 200)});
    // Marks let several rows be chosen for sendSelected.
    m_tree->setMarksEnabled(true);
    m_tree->setLeafTextColour(QColor(0, 128, 0));
    m_tree->setGridStyle(0);
    m_tree->setDataset(&m_logic.mainQ());

    m_sub = new TreeGrid;
    m_sub->setObjectName(QStringLiteral("SubGrid"));
    m_sub->setLayoutDirection(Qt::LeftToRight);
    m_sub->setKeyFields(QStringLiteral("MENUID"), QStringLiteral("PARENTID"));
    m_sub->setColumns({TextColumn(QStringLiteral("MENUID"), QStringLiteral("Menu id"), 170),
                       TextColumn(QStringLiteral("TITLE"), QStringLiteral("Title"), 190),
                       CheckColumn(QStringLiteral("CS_SHOW"), QStringLiteral("View"), 48),
                       CheckColumn(QStringLiteral("CS_ADD"), QStringLiteral("Add"), 48),
                       CheckColumn(QStringLiteral("CS_EDIT"), QStringLiteral("Edit"), 48),
                       CheckColumn(QStringLiteral("CS_DELETE"), QStringLiteral("Delete"), 52)});
    // Toggling a flag box emits checkToggled(row key, field name, new state), which writeFlag
    // stores at once.
    m_sub->setChecksEditable(true);
    m_sub->setMarksEnabled(true);
    m_sub->setLeafTextColour(QColor(200, 0, 0));
    m_sub->setGridStyle(4);
    m_sub->setDataset(&m_logic.subQ());
    connect(m_sub, &TreeGrid::checkToggled, this, &TDefineUsersAccessLevelForm::writeFlag);

    AddTreeMenu(m_tree, QStringLiteral("Add selected item(s)"), [this] { sendSelected(); });
    AddTreeMenu(m_sub, QStringLiteral("Delete selected item(s)"), [this] { deleteSelected(); });

    auto* buttons = new QVBoxLayout;
    QPushButton* send = PictureButton("SendBtn", QStyle::SP_ArrowRight, QStringLiteral("Add selected item(s)"), this);
    QPushButton* del =
        PictureButton("DeleteBtn", QStyle::SP_TrashIcon, QStringLiteral("Delete selected item(s)"), this);
    QPushButton* refresh = PictureButton("RefreshBtn", QStyle::SP_BrowserReload, QStringLiteral("Refresh"), this);
    QPushButton* close = PictureButton("CloseBtn", QStyle::SP_DialogCloseButton, QStringLiteral("Close"), this);
    buttons->addStretch();
    for (QPushButton* b : {send, del, refresh, close}) buttons->addWidget(b);
    buttons->addStretch();
    connect(send, &QPushButton::clicked, this, &TDefineUsersAccessLevelForm::sendSelected);
    connect(del, &QPushButton::clicked, this, &TDefineUsersAccessLevelForm::deleteSelected);
    connect(refresh, &QPushButton::clicked, this, &TDefineUsersAccessLevelForm::refresh);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_tree, 5);
    layout->addLayout(buttons);
    layout->addWidget(m_sub, 7);
    resize(1260, 640);
}

void TDefineUsersAccessLevelForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Reloads on every show, not only the first.
    refresh();
}

void TDefineUsersAccessLevelForm::refresh() { m_logic.refresh(); }

void TDefineUsersAccessLevelForm::sendSelected() {
    QStringList ids = m_tree->markedKeys();
    // Falls back to the current row when nothing is marked. An empty tree sends no request.
    if (ids.isEmpty() && !m_tree->currentKey().isEmpty()) ids << m_tree->currentKey();
    if (ids.isEmpty()) return;
    // Marks are cleared and the trees reloaded even after a failure, so both show what is stored.
    if (!m_logic.send(ids)) InfoBox(UsersText::SaveFailed + u'\n' + m_logic.lastError());
    m_tree->clearMarks();
    refresh();
}

void TDefineUsersAccessLevelForm::deleteSelected() {
    QStringList ids = m_sub->markedKeys();
    if (ids.isEmpty() && !m_sub->currentKey().isEmpty()) ids << m_sub->currentKey();
    if (ids.isEmpty()) return;
    // Remove also takes everything below each id, so deleting a folder row clears its items too.
    if (!m_logic.remove(ids)) InfoBox(UsersText::SaveFailed + u'\n' + m_logic.lastError());
    m_sub->clearMarks();
    refresh();
}

void TDefineUsersAccessLevelForm::writeFlag(const QString& key, const QString& field, bool checked) {
    // A failed write still leaves the box toggled in the grid until the reload below.
    if (!m_logic.setFlag(key, field, checked)) InfoBox(UsersText::SaveFailed + u'\n' + m_logic.lastError());
    // The box shows what is stored, written or not.
    m_logic.subQ().refresh();
}

void TDefineUsersAccessLevelForm::done(int result) {
    // Runs for the Close button's accept and for reject or the window's close box alike. A failed
    // restore is reported but does not stop the dialog closing.
    if (!m_logic.restoreMandatory()) InfoBox(UsersText::SaveFailed + u'\n' + m_logic.lastError());
    m_logic.mainQ().close();
    m_logic.subQ().close();
    QDialog::done(result);
}
