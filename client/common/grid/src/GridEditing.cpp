/*
 * Adds in-grid editing to a DataGrid: a CellEdit per field makes a column read-only, typed, picked
 * from a list or filled by an ellipsis picker. A delegate keeps the grid's existing delegate for
 * painting, makes editors from those settings and sends each change through writeValues, which
 * puts the dataset into edit and sets fields directly. An event filter on the grid decides which
 * keys may open a text editor and runs the picker on Ctrl+Enter, and applyFlags refreshes the
 * model's editable flags after each change of settings or model reset.
 */
#include "grid/GridEditing.h"

#include "db/Dataset.h"
#include "grid/DataGrid.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QToolButton>

namespace {

// The ellipsis cell's editor: the value, read-only, and the "..." button that calls the picker.
class EllipsisEditor : public QWidget {
public:
    EllipsisEditor(QWidget* parent, std::function<void()> pick) : QWidget(parent) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        text = new QLineEdit(this);
        text->setReadOnly(true);
        text->setFrame(false);
        auto* button = new QToolButton(this);
        button->setObjectName(QStringLiteral("ellipsisButton"));
        button->setText(QStringLiteral("..."));
        // The button takes no focus, so a click leaves focus with the text, which is the focus
        // proxy.
        button->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(text, 1);
        layout->addWidget(button);
        setFocusProxy(text);
        setAutoFillBackground(true);
        connect(button, &QToolButton::clicked, this, [pick] { pick(); });
    }
    QLineEdit* text;
};

// Paints through the grid's own delegate and makes the editors of the column edits.
class CellEditDelegate : public QStyledItemDelegate {
public:
    CellEditDelegate(GridEditing* editing, DataGrid* grid, QAbstractItemDelegate* painter)
        : QStyledItemDelegate(grid), m_editing(editing), m_grid(grid), m_painter(painter) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        m_painter->paint(p, option, index);
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const CellEdit edit = m_editing->columnEdit(index.column());
        switch (edit.kind) {
        case CellEdit::Kind::Text: {
            // Returning no editor when typing is ignored keeps the cell from opening.
            if (m_editing->typingIgnored()) return nullptr;
            auto* e = new QLineEdit(parent);
            if (edit.maxLength > 0) e->setMaxLength(edit.maxLength);
            return e;
        }
        case CellEdit::Kind::PickList: {
            auto* box = new QComboBox(parent);
            box->addItems(edit.pickTitles);
            return box;
        }
        case CellEdit::Kind::Ellipsis: {
            const int column = index.column();
            // The picker runs later on a click, so the QPointer lets it do nothing if GridEditing
            // is gone by then.
            QPointer<GridEditing> editing = m_editing;
            return new EllipsisEditor(parent, [editing, column] {
                if (editing) editing->runPicker(column);
            });
        }
        default:
            return nullptr;
        }
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        const CellEdit edit = m_editing->columnEdit(index.column());
        const QVariant value = index.data(DatasetModel::ValueRole);
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            // The item whose key matches the value as text is selected; with no match the combo
            // keeps its current item, and with duplicate keys the last match wins.
            for (int i = 0; i < edit.pickKeys.size(); ++i)
                if (edit.pickKeys.at(i).toString() == value.toString()) box->setCurrentIndex(i);
        } else if (auto* e = qobject_cast<QLineEdit*>(editor)) {
            e->setText(value.toString());
        } else if (auto* ellipsis = dynamic_cast<EllipsisEditor*>(editor)) {
            // EllipsisEditor declares no Q_OBJECT, so qobject_cast cannot find it and dynamic_cast
            // is used; it shows the display text, not the raw value.
            ellipsis->text->setText(index.data(Qt::DisplayRole).toString());
        }
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        const CellEdit edit = m_editing->columnEdit(index.column());
        const QString field = m_grid->gridModel()->column(index.column()).field;
        const QVariant old = index.data(DatasetModel::ValueRole);
        QVariant value;
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            value = edit.pickKeys.value(box->currentIndex());
            // No selection, a position past the keys or an unchanged key writes nothing, so
            // opening and closing an editor never puts the dataset into edit.
            if (!value.isValid() || value.toString() == old.toString()) return;
        } else if (auto* e = qobject_cast<QLineEdit*>(editor)) {
            if (e->text() == old.toString()) return;
            value = e->text();
        } else {
            return;  // ellipsis cells change through their picker only
        }
        m_editing->writeValues({{field, value}});
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override {
        editor->setGeometry(option.rect);
    }

private:
    GridEditing* m_editing;
    DataGrid* m_grid;
    QAbstractItemDelegate* m_painter;
};

}  // namespace

GridEditing::GridEditing(DataGrid* grid) : QObject(grid), m_grid(grid) {
    // The grid's current delegate becomes the painter of the new one, which the grid owns.
    grid->setItemDelegate(new CellEditDelegate(this, grid, grid->itemDelegate()));
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    grid->installEventFilter(this);
    // A reset can change the columns, so the editable flags are applied again.
    connect(grid->gridModel(), &DatasetModel::modelReset, this, &GridEditing::applyFlags);
}

void GridEditing::setColumnEdit(const QString& field, const CellEdit& edit) {
    // Keys are lower-cased so lookups ignore case; setting a field again replaces its edit.
    m_edits.insert(field.toLower(), edit);
    applyFlags();
}

CellEdit GridEditing::columnEdit(int column) const {
    const DatasetModel* model = m_grid->gridModel();
    // Read-only mode, out-of-range columns and fields never set all give a default CellEdit.
    if (m_readOnly || column < 0 || column >= model->columnCount()) return {};
    return m_edits.value(model->column(column).field.toLower());
}

void GridEditing::setReadOnly(bool readOnly) {
    m_readOnly = readOnly;
    applyFlags();
}

void GridEditing::applyFlags() {
    DatasetModel* model = m_grid->gridModel();
    for (int c = 0; c < model->columnCount(); ++c) {
        const CellEdit edit = columnEdit(c);
        model->setColumnEditable(c, edit.kind != CellEdit::Kind::ReadOnly);
    }
}

bool GridEditing::writeValues(const QVariantMap& values) {
    Dataset* ds = m_grid->dataset();
    if (!ds || !ds->isOpen() || m_readOnly) return false;
    try {
        // From Browse an edit needs a current record; in Edit or Insert the values are set
        // directly.
        if (ds->state() == Dataset::State::Browse) {
            if (ds->recNo() < 0) return false;
            ds->edit();
        }
        // QVariantMap iterates in key order, so fields are set in that order; a DbError from edit
        // or any setValue returns false.
        for (auto it = values.cbegin(); it != values.cend(); ++it) ds->setValue(it.key(), it.value());
    } catch (const DbError&) {
        return false;
    }
    return true;
}

bool GridEditing::runPicker(int column) {
    const CellEdit edit = columnEdit(column);
    if (edit.kind != CellEdit::Kind::Ellipsis || !edit.picker) return false;
    const std::optional<QVariantMap> values = edit.picker();
    // A picker returning nothing or an empty map means no change.
    if (!values || values->isEmpty()) return false;
    const bool written = writeValues(*values);
    // These writes bypass the delegate, so the view is repainted here.
    m_grid->viewport()->update();
    return written;
}

bool GridEditing::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_grid || event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (m_swallowCtrlDelete && key->key() == Qt::Key_Delete && (key->modifiers() & Qt::ControlModifier)) return true;
    const int column = m_grid->currentIndex().column();
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ControlModifier)) {
        // Ctrl+Enter runs the picker only in ellipsis columns; elsewhere the key goes on to the
        // grid.
        if (columnEdit(column).kind == CellEdit::Kind::Ellipsis) {
            runPicker(column);
            return true;
        }
    }
    // Typing: ignored grid-wide when asked, and never into a column that is not typed.
    if (!key->text().isEmpty() && key->text().at(0).isPrint() && !(key->modifiers() & Qt::ControlModifier)) {
        // Consuming the key keeps AnyKeyPressed from opening an editor for it.
        if (m_typingIgnored || columnEdit(column).kind != CellEdit::Kind::Text) return true;
    }
    return QObject::eventFilter(watched, event);
}
