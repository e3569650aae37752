/*
 * Shows the rows of a Dataset as a tree. Each row becomes one item, keyed by the trimmed text of
 * its key field, and hangs under the item whose key equals its parent field. reload() rebuilds
 * every item and runs from setDataset, setColumns, the colour and mark setters, and the dataset's
 * open, refresh, close, post and delete signals; it keeps expanded nodes and the current node by
 * key. Items remember their row number, so value() reads live from the dataset until the next
 * rebuild. A click on a check-box column is undone at once and reported later through
 * checkToggled, while column 0 can carry separate user marks.
 */
#include "grid/TreeGrid.h"

#include "common/GridLook.h"
#include "db/Dataset.h"

#include <QHeaderView>
#include <QSet>
#include <QTreeWidgetItemIterator>

namespace {

// Turns a key or parent value into the text used to match items. Null gives an empty string, which
// reload skips as a key and treats as no parent; surrounding spaces are dropped, so " 5" and 5
// match.
QString KeyText(const QVariant& v) {
    if (v.isNull()) return {};
    return v.toString().trimmed();
}

}  // namespace

TreeGrid::TreeGrid(QWidget* parent) : QTreeWidget(parent) {
    setLayoutDirection(Qt::RightToLeft);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformRowHeights(true);
    setAlternatingRowColors(false);
    header()->setStretchLastSection(false);
    // Every change to an item's data comes through here, including the check states set during
    // reload; m_filling tells onItemChanged to ignore those.
    connect(this, &QTreeWidget::itemChanged, this, &TreeGrid::onItemChanged);
}

void TreeGrid::setDataset(Dataset* dataset) {
    // Drops every connection from the old dataset to this grid, not only the five made below, so a
    // dataset that is swapped out no longer triggers reloads.
    if (m_ds) disconnect(m_ds, nullptr, this, nullptr);
    m_ds = dataset;
    if (m_ds) {
        for (auto signal : {&Dataset::afterOpen, &Dataset::afterRefresh, &Dataset::afterClose, &Dataset::afterPost,
                            &Dataset::afterDelete})
            connect(m_ds, signal, this, &TreeGrid::reload);
    }
    // Fills the tree at once from the new dataset, or empties it when the dataset is null.
    reload();
}

// Only stores the names and does not reload, so call it before setDataset or setColumns; otherwise
// the tree stays as it was built with the old fields.
void TreeGrid::setKeyFields(const QString& keyField, const QString& parentField) {
    m_keyField = keyField;
    m_parentField = parentField;
}

void TreeGrid::setColumns(const QList<GridColumn>& columns) {
    m_columns = columns;
    QStringList titles;
    for (const GridColumn& c : columns) titles << c.lowerTitle();
    setColumnCount(int(columns.size()));
    setHeaderLabels(titles);
    for (int i = 0; i < columns.size(); ++i) {
        setColumnWidth(i, columns[i].width);
        setColumnHidden(i, !columns[i].visible);
    }
    reload();
}

void TreeGrid::setGridStyle(int style) { SetGridLook(this, style); }

void TreeGrid::setLeafTextColour(const QColor& colour) {
    m_leafColour = colour;
    reload();
}

void TreeGrid::setMarksEnabled(bool enabled) {
    m_marks = enabled;
    reload();
}

// Matches field names regardless of case and returns the first column that matches, or -1.
int TreeGrid::columnOfField(const QString& field) const {
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].field.compare(field, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

void TreeGrid::reload() {
    // Which nodes were open, and which was current, survive the rebuild.
    QSet<QString> expanded;
    // Keys are saved rather than item pointers, because clear() below deletes every item.
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
        if (it.value()->isExpanded()) expanded.insert(it.key());
    const QString current = currentKey();

    // Set before any check state is written, so onItemChanged does not treat the rebuild as user
    // clicks.
    m_filling = true;
    clear();
    m_items.clear();
    m_rowOf.clear();
    // With no dataset, a closed one, or no key field, the tree is left empty; marksChanged is not
    // emitted on this path.
    if (!m_ds || !m_ds->isOpen() || m_keyField.isEmpty()) {
        m_filling = false;
        return;
    }
    // If the key field is missing, QList::value returns a null QVariant for every row, so every
    // row is skipped; a missing parent field leaves every item at the top level.
    const int keyIndex = m_ds->fieldIndex(m_keyField);
    const int parentIndex = m_ds->fieldIndex(m_parentField);
    QList<int> fieldOf;
    for (const GridColumn& c : m_columns) fieldOf << m_ds->fieldIndex(c.field);
    const QList<QVariantList>& rows = m_ds->rows();

    // The first pass makes all items, so a child may come before its parent in the rows.
    QList<QTreeWidgetItem*> made;
    for (int r = 0; r < rows.size(); ++r) {
        const QString key = KeyText(rows[r].value(keyIndex));
        // Rows with an empty key are not shown, and when keys repeat only the first such row is
        // shown.
        if (key.isEmpty() || m_items.contains(key)) continue;
        auto* item = new QTreeWidgetItem;
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        for (int c = 0; c < m_columns.size(); ++c) {
            const QVariant v = fieldOf[c] >= 0 ? rows[r].value(fieldOf[c]) : QVariant();
            if (m_columns[c].checkBox) {
                // A box is ticked when the field is non-null and non-zero as a whole number: 1 or
                // -3 tick it, while 0 and null do not.
                item->setCheckState(c, !v.isNull() && v.toLongLong() != 0 ? Qt::Checked : Qt::Unchecked);
                // The flags belong to the whole item, so one check-box column that may be edited
                // makes every check cell of that item user-checkable.
                if (m_checksEditable) flags |= Qt::ItemIsUserCheckable;
            } else {
                item->setText(c, v.isNull() ? QString() : v.toString());
            }
        }
        if (m_marks) {
            // Marks start unticked on every rebuild, which is why marksChanged is emitted at the
            // end.
            item->setCheckState(0, Qt::Unchecked);
            flags |= Qt::ItemIsUserCheckable;
        }
        item->setFlags(flags);
        m_items.insert(key, item);
        m_rowOf.insert(item, r);
        made << item;
    }
    // The second pass links items. An empty or unknown parent key, or a row naming itself as
    // parent, puts the item at the top level.
    for (QTreeWidgetItem* item : made) {
        const QString parent = parentIndex >= 0 ? KeyText(rows[m_rowOf.value(item)].value(parentIndex)) : QString();
        QTreeWidgetItem* up = m_items.value(parent);
        if (up && up != item)
            up->addChild(item);
        else
            addTopLevelItem(item);
    }
    // Leaves are decided after linking, so only items that got no child are coloured.
    if (m_leafColour.isValid())
        for (QTreeWidgetItem* item : made)
            if (item->childCount() == 0)
                for (int c = 0; c < m_columns.size(); ++c) item->setForeground(c, m_leafColour);
    // Keys that no longer exist after the rebuild are skipped.
    for (const QString& key : expanded)
        if (QTreeWidgetItem* item = m_items.value(key)) item->setExpanded(true);
    if (QTreeWidgetItem* item = m_items.value(current)) setCurrentItem(item);
    m_filling = false;
    emit marksChanged();
}

// Linear search over every item, so the cost grows with the row count.
QString TreeGrid::keyOf(const QTreeWidgetItem* item) const {
    if (!item) return {};
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
        if (it.value() == item) return it.key();
    return {};
}

QVariant TreeGrid::value(const QTreeWidgetItem* item, const QString& field) const {
    if (!item || !m_ds || !m_ds->isOpen() || !m_rowOf.contains(item)) return {};
    const int f = m_ds->fieldIndex(field);
    // Reads the current dataset value through the row number stored at the last reload; a field
    // name the dataset lacks gives a null QVariant.
    return f < 0 ? QVariant() : m_ds->valueAt(m_rowOf.value(item), f);
}

QStringList TreeGrid::markedKeys() const {
    QStringList keys;
    if (!m_marks) return keys;
    // Walks the whole tree with parents before their children, so keys come in display order.
    // const_cast is needed because the iterator takes a non-const widget.
    for (QTreeWidgetItemIterator it(const_cast<TreeGrid*>(this)); *it; ++it)
        if ((*it)->checkState(0) == Qt::Checked) keys << keyOf(*it);
    return keys;
}

void TreeGrid::clearMarks() {
    if (!m_marks) return;
    // Per-item handling is suppressed, so clearing everything emits one marksChanged instead of
    // one per item.
    m_filling = true;
    for (QTreeWidgetItemIterator it(this); *it; ++it) (*it)->setCheckState(0, Qt::Unchecked);
    m_filling = false;
    emit marksChanged();
}

void TreeGrid::setMarked(const QString& key, bool marked) {
    // m_filling is not set here, so each changed mark goes through onItemChanged and emits
    // marksChanged. An unknown key or disabled marks do nothing.
    if (QTreeWidgetItem* item = m_items.value(key); item && m_marks)
        item->setCheckState(0, marked ? Qt::Checked : Qt::Unchecked);
}

void TreeGrid::toggleCheck(const QString& key, const QString& field) {
    const int c = columnOfField(field);
    QTreeWidgetItem* item = m_items.value(key);
    if (!item || c < 0 || !m_columns[c].checkBox || !m_checksEditable) return;
    // Goes through onItemChanged just like a click: the box is put back to the stored value and
    // checkToggled is queued with the new state.
    item->setCheckState(c, item->checkState(c) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void TreeGrid::onItemChanged(QTreeWidgetItem* item, int column) {
    // Also drops changes in columns beyond m_columns.
    if (m_filling || column < 0 || column >= m_columns.size()) return;
    if (m_columns[column].checkBox) {
        // The state the user asked for, read before the box is reset below.
        const bool checked = item->checkState(column) == Qt::Checked;
        // The box shows what the dataset holds until the window has written the value and re-read.
        const QVariant stored = value(item, m_columns[column].field);
        m_filling = true;
        item->setCheckState(column, !stored.isNull() && stored.toLongLong() != 0 ? Qt::Checked : Qt::Unchecked);
        m_filling = false;
        // Reported from the event loop: the window re-reads, which rebuilds the nodes, and the item that is
        // changing now must outlive its own change.
        const QString key = keyOf(item);
        const QString field = m_columns[column].field;
        QMetaObject::invokeMethod(
            this, [this, key, field, checked] { emit checkToggled(key, field, checked); }, Qt::QueuedConnection);
    } else if (column == 0 && m_marks) {
        emit marksChanged();
    }
}
