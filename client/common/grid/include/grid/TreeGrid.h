#pragma once

#include "db/Dataset.h"
#include "grid/GridColumn.h"

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QTreeWidget>

class Dataset;

// A tree over the rows of a Dataset: each row is a node keyed by its key field and hung under the row whose key
// equals its parent field (rows whose parent is not among the rows are top-level nodes). The tree is rebuilt
// whenever the dataset opens, refreshes or closes, and keeps which nodes were expanded.
//
// Columns are GridColumns: a text column shows the value, a check-box column a box ticked when the value is not
// 0. With setChecksEditable(true) a click on such a box emits checkToggled from the event loop (the window
// writes the value and re-reads; the box shows what the dataset holds until then). With marks on, the first column
// carries a box per node to tick rows for a command (markedKeys). Leaves (nodes without children) can be drawn in their
// own text colour. expandAll() / collapseAll() come from QTreeView.
class TreeGrid : public QTreeWidget {
    Q_OBJECT
public:
    explicit TreeGrid(QWidget* parent = nullptr);

    void setDataset(Dataset* dataset);
    Dataset* dataset() const { return m_ds; }
    void setKeyFields(const QString& keyField, const QString& parentField);
    void setColumns(const QList<GridColumn>& columns);
    const QList<GridColumn>& columns() const { return m_columns; }

    // SetGridLook of the style (0 = the default) on the tree's colours and font.
    void setGridStyle(int style);
    void setLeafTextColour(const QColor& colour);
    void setChecksEditable(bool editable) { m_checksEditable = editable; }
    void setMarksEnabled(bool enabled);
    bool marksEnabled() const { return m_marks; }

    // Rebuilds the nodes from the dataset's rows.
    void reload();

    // The node of a key, nullptr when there is none.
    QTreeWidgetItem* itemOf(const QString& key) const { return m_items.value(key); }
    QString keyOf(const QTreeWidgetItem* item) const;
    // A field of a node's row (any field of the dataset, shown or not); invalid when there is none.
    QVariant value(const QTreeWidgetItem* item, const QString& field) const;
    QString currentKey() const { return keyOf(currentItem()); }
    bool isLeaf(const QTreeWidgetItem* item) const { return item && item->childCount() == 0; }

    // Keys of the ticked nodes in tree order; empty when none is ticked.
    QStringList markedKeys() const;
    void clearMarks();
    void setMarked(const QString& key, bool marked);

    // Ticks or clears the check-box column `field` of a node as a click does (emits checkToggled).
    void toggleCheck(const QString& key, const QString& field);

signals:
    void checkToggled(const QString& key, const QString& field, bool checked);
    void marksChanged();

private:
    void onItemChanged(QTreeWidgetItem* item, int column);
    int columnOfField(const QString& field) const;

    QPointer<Dataset> m_ds;
    QString m_keyField;
    QString m_parentField;
    QList<GridColumn> m_columns;
    QHash<QString, QTreeWidgetItem*> m_items;
    QHash<const QTreeWidgetItem*, int> m_rowOf;  // dataset row of each node
    QColor m_leafColour;
    bool m_checksEditable = false;
    bool m_marks = false;
    bool m_filling = false;
};
