#include "grid/ListWindow.h"

#include "core/Settings.h"
#include "grid/DataGrid.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHash>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The row-limit drop-down: the list is re-read whenever its drop-down closes, on a choice or not. On a choice
// Qt closes the drop-down before it takes the new item, so the closing is reported one turn of the event loop
// later, when the item is in place.
class RowLimitBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> onClosed;
    bool closing() const { return m_closing; }

    void hidePopup() override {
        const bool wasOpen = view() && view()->isVisible();
        QComboBox::hidePopup();
        if (!wasOpen || m_closing) return;
        m_closing = true;
        QTimer::singleShot(0, this, [this] {
            m_closing = false;
            if (onClosed) onClosed();
        });
    }

private:
    bool m_closing = false;
};

// The Latin key at the same place of the standard Persian keyboard, so that Alt+P still means Alt+P while the
// Persian layout is on (the list's edits switch to it). 0 for any other key.
int LatinKeyOfPersianLetter(int key) {
    static const QHash<int, int> keys = [] {
        const char16_t persian[] = u"ضصثقفغعهخحجچشسیبلاتنمکگظطزرذدپو";
        const char latin[] = "QWERTYUIOP[]ASDFGHJKL;'ZXCVBNM,";
        QHash<int, int> map;
        for (int i = 0; persian[i] && latin[i]; ++i) map.insert(int(persian[i]), int(latin[i]));
        map.insert(0x064A, 'D');  // Arabic yeh
        map.insert(0x0643, ';');  // Arabic kaf
        return map;
    }();
    return keys.value(key, 0);
}

}  // namespace

ListWindow::ListWindow(Connection& connection, QWidget* parent)
    : QWidget(parent),
      m_mainQ(&connection),
      m_ownSettings(std::make_unique<Settings>()),
      m_settings(m_ownSettings.get()),
      m_grid(new DataGrid(this)),
      m_menu(new QMenu(this)),
      m_actionBtn(new QToolButton(this)),
      m_filterPanel(new QFrame(this)) {
    init();
}

ListWindow::ListWindow(Connection& connection, Settings& settings, QWidget* parent)
    : QWidget(parent),
      m_mainQ(&connection),
      m_settings(&settings),
      m_grid(new DataGrid(this)),
      m_menu(new QMenu(this)),
      m_actionBtn(new QToolButton(this)),
      m_filterPanel(new QFrame(this)) {
    init();
}

void ListWindow::init() {
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    auto* panel1 = new QFrame(this);
    panel1->setObjectName(QStringLiteral("Panel1"));
    m_topPanel = new QHBoxLayout(panel1);
    m_topPanel->setContentsMargins(4, 4, 4, 4);
    m_actionBtn->setObjectName(QStringLiteral("ActionBtn"));
    m_actionBtn->setText(QStringLiteral("عملیات"));
    m_actionBtn->setMenu(m_menu);
    m_actionBtn->setPopupMode(QToolButton::InstantPopup);
    m_actionBtn->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_actionBtn->setMinimumWidth(90);
    m_topPanel->addWidget(m_actionBtn);
    layout->addWidget(panel1);

    m_grid->setObjectName(QStringLiteral("MainGrid"));
    m_grid->setDataset(&m_mainQ);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_grid, 1);
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_menu->popup(m_grid->viewport()->mapToGlobal(pos)); });
    connect(m_grid, &DataGrid::titleClicked, this, [this](int, const QString& field, bool descending) {
        m_orderStr = QStringLiteral("ORDER BY ") + field + (descending ? QStringLiteral(" DESC") : QString());
        refreshList();
    });

    // The floating filter panel lies over the grid; its three buttons are the same in every window.
    m_filterPanel->setObjectName(QStringLiteral("FilterPanel"));
    m_filterPanel->setFrameShape(QFrame::Panel);
    m_filterPanel->setFrameShadow(QFrame::Raised);
    m_filterPanel->setAutoFillBackground(true);
    auto* panelLayout = new QVBoxLayout(m_filterPanel);
    m_filterLayout = new QGridLayout();
    panelLayout->addLayout(m_filterLayout);
    auto* buttons = new QHBoxLayout();
    auto* repBtn = new QPushButton(QStringLiteral("تهیه لیست"), m_filterPanel);
    auto* cancelBtn = new QPushButton(QStringLiteral("صرفنظر"), m_filterPanel);
    auto* defaultBtn = new QPushButton(QStringLiteral("پیش فرض"), m_filterPanel);
    repBtn->setObjectName(QStringLiteral("RepBtn"));
    cancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    defaultBtn->setObjectName(QStringLiteral("DefaultBtn"));
    buttons->addWidget(repBtn);
    buttons->addWidget(cancelBtn);
    buttons->addWidget(defaultBtn);
    buttons->addStretch();
    panelLayout->addLayout(buttons);
    connect(repBtn, &QPushButton::clicked, this, [this] {
        m_filterPanel->hide();
        refreshList();
    });
    connect(cancelBtn, &QPushButton::clicked, m_filterPanel, &QWidget::hide);
    connect(defaultBtn, &QPushButton::clicked, this, [this] { setDefaultFilters(); });
    m_filterPanel->hide();

    connect(&m_mainQ, &Dataset::afterScroll, this, [this] { updateCommands(); });
    connect(&m_mainQ, &Dataset::afterOpen, this, [this] { updateCommands(); });
    connect(&m_mainQ, &Dataset::afterClose, this, [this] { updateCommands(); });

    // The command shortcuts are looked at before any widget of the window sees the key.
    qApp->installEventFilter(this);
}

ListWindow::~ListWindow() {
    // The grid's model listens to MainQ, which dies after the widgets: detach first.
    m_grid->setDataset(nullptr);
    disconnect(&m_mainQ, nullptr, this, nullptr);
}

QAction* ListWindow::addCommand(const QString& name, const QString& caption, const QKeySequence& shortcut,
                                std::function<void()> handler) {
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(action, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
    m_menu->addAction(action);
    addAction(action);  // shortcuts act while the menu is closed
    return action;
}

QAction* ListWindow::addSeparator(const QString& name) {
    QAction* separator = m_menu->addSeparator();
    separator->setObjectName(name);
    return separator;
}

QList<QAction*> ListWindow::addCommands(const QList<CommandSpec>& table) {
    QList<QAction*> actions;
    for (const CommandSpec& spec : table) {
        QAction* action = spec.caption.isEmpty()
                              ? addSeparator(spec.name)
                              : addCommand(
                                    spec.name, spec.caption, spec.shortcut, spec.run ? spec.run : [] {});
        m_table.append({action, spec.right, spec.enabled});
        actions.append(action);
    }
    return actions;
}

void ListWindow::applyCommandRights() {
    for (const TableRow& row : std::as_const(m_table))
        if (row.right) row.action->setVisible(row.right());
}

void ListWindow::updateCommands() {
    for (const TableRow& row : std::as_const(m_table))
        if (row.enabled) row.action->setEnabled(row.enabled());
}

QAction* ListWindow::commandForKey(const QKeyCombination& key) const {
    const Qt::KeyboardModifiers modifiers = key.keyboardModifiers() & ~Qt::KeypadModifier;
    QList<QKeySequence> candidates{QKeySequence(QKeyCombination(modifiers, key.key()))};
    if (const int latin = LatinKeyOfPersianLetter(int(key.key())))
        candidates.append(QKeySequence(QKeyCombination(modifiers, Qt::Key(latin))));
    for (const QKeySequence& pressed : candidates) {
        for (QAction* a : m_menu->actions()) {
            if (a->isSeparator() || !a->isVisible() || !a->isEnabled()) continue;
            for (const QKeySequence& s : a->shortcuts())
                if (s == pressed) return a;
        }
    }
    return nullptr;
}

bool ListWindow::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !(widget == this || isAncestorOf(widget))) return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    QAction* action = commandForKey(key->keyCombination());
    if (!action) return QWidget::eventFilter(watched, event);
    if (type == QEvent::ShortcutOverride) {
        // Claimed for the key press that follows, so neither the focused widget's own use of the key nor
        // another shortcut of the same keys (the MDI frame's) takes it.
        key->accept();
        return true;
    }
    action->trigger();
    return true;
}

QAction* ListWindow::command(const QString& name) const {
    for (QAction* a : m_menu->actions())
        if (a->objectName() == name) return a;
    return nullptr;
}

QList<int> ListWindow::rowLimitValues() { return {0, 100, 200, 300, 400, 500, 1000}; }

void ListWindow::enableRowLimit(const QString& allCaption, bool remember) {
    if (!m_rowLimit) {
        auto* box = new RowLimitBox(this);
        m_rowLimit = box;
        m_rowLimit->setObjectName(QStringLiteral("cbRecordCounts"));
        // The list is re-read whenever the drop-down closes, on a choice (even the same one) or not; a choice
        // made with the keys while it is closed re-reads at once.
        box->onClosed = [this] { refreshList(); };
        connect(m_rowLimit, &QComboBox::activated, this, [this, box] {
            if (!box->closing()) refreshList();
        });
        m_topPanel->insertWidget(m_topPanel->count() - 1, m_rowLimit);
    }
    m_rowLimit->clear();
    m_rowLimit->addItem(allCaption, 0);
    for (int v : rowLimitValues().mid(1)) m_rowLimit->addItem(QString::number(v) + QStringLiteral(" مورد اول"), v);
    m_rowLimit->setCurrentIndex(1);
    m_rememberRowLimit = remember;
}

int ListWindow::storedRowLimit() const {
    const int stored = m_settings->showProformasCount();
    return m_rowLimit && stored >= 0 && stored < m_rowLimit->count() ? stored : 1;
}

void ListWindow::resetRowLimit() {
    if (m_rowLimit) m_rowLimit->setCurrentIndex(storedRowLimit());
}

int ListWindow::rowLimit() const { return m_rowLimit ? m_rowLimit->currentData().toInt() : 0; }

void ListWindow::showFilterPanel() {
    m_filterPanel->adjustSize();
    // Top 40, 5 from the window's leading edge.
    const int x = layoutDirection() == Qt::RightToLeft ? width() - 5 - m_filterPanel->width() : 5;
    m_filterPanel->move(std::max(0, x), 40);
    m_filterPanel->show();
    m_filterPanel->raise();
}

void ListWindow::setWaitHooks(std::function<void(const QString&)> show, std::function<void()> hide) {
    m_showWait = std::move(show);
    m_hideWait = std::move(hide);
}

void ListWindow::showWait(const QString& text) {
    if (m_showWait) m_showWait(text);
}

void ListWindow::hideWait() {
    if (m_hideWait) m_hideWait();
}

bool ListWindow::openList(const QStringList& sql) {
    aroundRefresh();
    m_grid->setLoading(true);
    bool ok = true;
    try {
        // The rows are replaced once the answer is in: closing first would empty the grid and repaint it while
        // the request is on the wire (the connection's wait keeps painting).
        m_mainQ.setSql(sql);
        m_mainQ.reopen();
    } catch (const std::exception&) {
        // A list that cannot be read stays empty; the window reports nothing.
        ok = false;
        try {
            m_mainQ.close();
        } catch (const std::exception&) {
        }
    }
    m_grid->setLoading(false);
    aroundRefresh();
    emit listOpened(ok);
    return ok;
}

bool ListWindow::openListKeepingRows(const QStringList& sql) {
    aroundRefresh();
    m_grid->setLoading(true);
    const QStringList before = m_mainQ.sql();
    bool ok = true;
    try {
        m_mainQ.setSql(sql);
        m_mainQ.reopen();
    } catch (const std::exception&) {
        // The rows of the last successful read stay; the window reports nothing.
        ok = false;
        m_mainQ.setSql(before);
    }
    m_grid->setLoading(false);
    aroundRefresh();
    emit listOpened(ok);
    return ok;
}

void ListWindow::refreshAndReturn(const QString& keyField) {
    QVariant key;
    if (m_mainQ.isOpen() && m_mainQ.recNo() >= 0 && m_mainQ.hasField(keyField)) key = m_mainQ.value(keyField);
    refreshList();
    if (key.isValid() && m_mainQ.isOpen() && m_mainQ.hasField(keyField)) m_mainQ.locate(keyField, key);
}

void ListWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_shown) return;
    m_shown = true;
    resetRowLimit();
    applyCommandRights();
    firstShow();
}

void ListWindow::closeEvent(QCloseEvent* event) {
    // A window closed before it was ever shown never read the stored choice: it must not overwrite it.
    if (m_rowLimit && m_rememberRowLimit && m_shown) m_settings->setShowProformasCount(m_rowLimit->currentIndex());
    m_mainQ.close();
    QWidget::closeEvent(event);
}
