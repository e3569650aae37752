#include "grid/ListWindow.h"

#include "core/Settings.h"
#include "grid/DataGrid.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

ListWindow::ListWindow(Connection& connection, QWidget* parent)
    : QWidget(parent), m_mainQ(&connection), m_grid(new DataGrid(this)), m_menu(new QMenu(this)),
      m_actionBtn(new QToolButton(this)), m_filterPanel(new QFrame(this)) {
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

QAction* ListWindow::command(const QString& name) const {
    for (QAction* a : m_menu->actions())
        if (a->objectName() == name)
            return a;
    return nullptr;
}

QList<int> ListWindow::rowLimitValues() {
    return {0, 100, 200, 300, 400, 500, 1000};
}

void ListWindow::enableRowLimit(const QString& allCaption, bool remember) {
    if (!m_rowLimit) {
        m_rowLimit = new QComboBox(this);
        m_rowLimit->setObjectName(QStringLiteral("cbRecordCounts"));
        // The list is re-read whenever the drop-down closes on a choice, even the same one.
        connect(m_rowLimit, &QComboBox::activated, this, [this] { refreshList(); });
        m_topPanel->insertWidget(m_topPanel->count() - 1, m_rowLimit);
    }
    m_rowLimit->clear();
    m_rowLimit->addItem(allCaption, 0);
    for (int v : rowLimitValues().mid(1))
        m_rowLimit->addItem(QString::number(v) + QStringLiteral(" مورد اول"), v);
    m_rowLimit->setCurrentIndex(1);
    m_rememberRowLimit = remember;
}

int ListWindow::rowLimit() const {
    return m_rowLimit ? m_rowLimit->currentData().toInt() : 0;
}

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
    if (m_showWait)
        m_showWait(text);
}

void ListWindow::hideWait() {
    if (m_hideWait)
        m_hideWait();
}

bool ListWindow::openList(const QStringList& sql) {
    aroundRefresh();
    m_grid->setLoading(true);
    bool ok = true;
    try {
        m_mainQ.close();
        m_mainQ.setSql(sql);
        m_mainQ.open();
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

void ListWindow::refreshAndReturn(const QString& keyField) {
    QVariant key;
    if (m_mainQ.isOpen() && m_mainQ.recNo() >= 0 && m_mainQ.hasField(keyField))
        key = m_mainQ.value(keyField);
    refreshList();
    if (key.isValid() && m_mainQ.isOpen() && m_mainQ.hasField(keyField))
        m_mainQ.locate(keyField, key);
}

void ListWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    if (m_rowLimit) {
        const int stored = Settings().showProformasCount();
        m_rowLimit->setCurrentIndex(stored >= 0 && stored < m_rowLimit->count() ? stored : 1);
    }
    firstShow();
}

void ListWindow::closeEvent(QCloseEvent* event) {
    // A window closed before it was ever shown never read the stored choice: it must not overwrite it.
    if (m_rowLimit && m_rememberRowLimit && m_shown)
        Settings().setShowProformasCount(m_rowLimit->currentIndex());
    m_mainQ.close();
    QWidget::closeEvent(event);
}
