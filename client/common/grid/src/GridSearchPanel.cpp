/*
 * A search bar that filters the rows of a DataGrid. It starts hidden, and Ctrl+O pressed anywhere
 * inside the host opens it. Each change of its text hides every row whose visible columns do not
 * contain that text. The filter runs again whenever the grid's model reloads, changes layout or
 * resets, because hidden flags belong to row positions and would otherwise land on other rows.
 * Escape clears and closes it, which shows all rows again; Down hands focus to the grid.
 */
#include "grid/GridSearchPanel.h"

#include "core/Text.h"
#include "db/Dataset.h"
#include "grid/DataGrid.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>

namespace {

// The search text and every cell go through the same ToArabicLetters and case folding, so "ABC"
// finds "abc".
QString Folded(const QString& text) { return ToArabicLetters(text).toCaseFolded(); }

}  // namespace

GridSearchPanel::GridSearchPanel(DataGrid* grid, QWidget* host) : QWidget(host), m_grid(grid) {
    setObjectName(QStringLiteral("SearchPanel"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->addWidget(new QLabel(QStringLiteral("جستجو:")));
    m_edit = new QLineEdit;
    m_edit->setObjectName(QStringLiteral("SearchPanelEdit"));
    m_edit->setClearButtonEnabled(true);
    m_edit->installEventFilter(this);
    row->addWidget(m_edit, 1);
    hide();

    connect(m_edit, &QLineEdit::textChanged, this, &GridSearchPanel::applyFilter);
    connect(grid->gridModel(), &DatasetModel::reloaded, this, &GridSearchPanel::applyFilter);
    connect(grid->gridModel(), &QAbstractItemModel::layoutChanged, this, &GridSearchPanel::applyFilter);
    connect(grid->gridModel(), &QAbstractItemModel::modelReset, this, &GridSearchPanel::applyFilter);
    auto* key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), host);
    // Fires only while focus is in the host or one of its children.
    key->setContext(Qt::WidgetWithChildrenShortcut);
    connect(key, &QShortcut::activated, this, &GridSearchPanel::open);
}

void GridSearchPanel::open() {
    show();
    m_edit->setFocus();
    m_edit->selectAll();
}

void GridSearchPanel::closePanel() {
    m_edit->clear();
    hide();
    m_grid->setFocus();
}

void GridSearchPanel::applyFilter() {
    const QString text = Folded(m_edit->text().trimmed());
    const DatasetModel* model = m_grid->gridModel();
    const int rows = model->rowCount();
    const int columns = model->columnCount();
    for (int r = 0; r < rows; ++r) {
        // An empty search shows the row at once; otherwise the column loop stops at the first
        // visible column that matches.
        bool shown = text.isEmpty();
        for (int c = 0; c < columns && !shown; ++c) {
            if (m_grid->isColumnHidden(c)) continue;
            shown = Folded(model->data(model->index(r, c), Qt::DisplayRole).toString()).contains(text);
        }
        // Touches the row only when its hidden state is wrong, so an unchanged filter makes no
        // calls.
        if (m_grid->isRowHidden(r) == shown) m_grid->setRowHidden(r, !shown);
    }
}

int GridSearchPanel::visibleRowCount() const {
    int n = 0;
    for (int r = 0; r < m_grid->gridModel()->rowCount(); ++r)
        if (!m_grid->isRowHidden(r)) ++n;
    return n;
}

bool GridSearchPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            closePanel();
            return true;
        }
        if (key->key() == Qt::Key_Down) {
            m_grid->setFocus();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
