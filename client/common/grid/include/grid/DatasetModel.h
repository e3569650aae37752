#pragma once

#include "grid/DisplayFormat.h"
#include "grid/GridColumn.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QSet>

#include <functional>

class Dataset;

// The rows of a Dataset as a table model, one model column per GridColumn.
//
// The rows are read from the dataset once per open (and after a post or delete), together with the footer
// aggregates, so painting and scrolling never go back to the dataset and a screenful costs the same for 100
// rows as for 100,000. The current row is the dataset's own; the grid follows it.
//
// Rows of the model ("view rows") are the dataset's rows in the same order, unless a local sort
// (sortRows) has reordered them; datasetRow / viewRow translate between the two. Every row argument of this
// class is a view row except where a comment says otherwise.
class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The upper text of a two-level title, through headerData(section, Horizontal, UpperTitleRole).
    static constexpr int UpperTitleRole = Qt::UserRole + 1;
    // The raw value of a cell, through data(index, ValueRole) (and Qt::EditRole, which the grid export reads).
    static constexpr int ValueRole = Qt::UserRole + 2;

    explicit DatasetModel(QObject* parent = nullptr);

    void setDataset(Dataset* dataset);
    Dataset* dataset() const { return m_ds; }

    void setColumns(const QList<GridColumn>& columns);
    const QList<GridColumn>& columns() const { return m_columns; }
    const GridColumn& column(int index) const { return m_columns.at(index); }
    void setPickList(int column, const QStringList& titles, const QVariantList& keys);

    // Re-reads the dataset's rows (done on its own signals; call it after changing rows some other way).
    void reload();

    // In-place editing (grid/GridEditing.h): the row that shows the dataset's edit buffer (the current row
    // while it is edited, one extra row at the end while a new one is inserted), -1 when none.
    int editRow() const { return m_editRow; }
    void setColumnEditable(int column, bool editable);
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // True while the inserted row is added or taken away (the view's current row moves then by itself).
    bool isMovingEditRow() const { return m_movingEditRow; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // A value of a row by field name (any field of the dataset, shown or not); invalid when there is none.
    QVariant value(int row, const QString& field) const;

    // Local sort: orders the rows already read by a column's field without asking the server. Numbers compare
    // as numbers, texts as text (Persian collation), NULLs first when ascending and last when descending,
    // equal rows keep their order. The sort is applied again after every reload until clearSort().
    void sortRows(int column, bool descending);
    void clearSort();
    int sortColumn() const { return m_sortColumn; }
    // View row -> dataset row and back (-1 outside the rows).
    int datasetRow(int viewRow) const;
    int viewRow(int datasetRow) const;

    // Footer: the aggregate of the column over all rows, formatted; empty for a column without a footer.
    QString footerText(int column) const;
    double footerValue(int column) const;

    // Row colour hook: a colour for a row (invalid colour = the grid's own). Re-evaluated on paint.
    using RowColour = std::function<QColor(const DatasetModel& model, int row)>;
    void setRowColour(RowColour hook);
    // Row text colour hook, same form: the colour of the row's text (invalid = the grid's own).
    void setRowTextColour(RowColour hook);

    // Marks: rows ticked by the user in the multi-select mode; cleared on every reload. isMarked and setMarked
    // take view rows; markedRows lists DATASET rows (ascending), ready for Dataset::moveTo.
    bool isMarked(int row) const { return m_marks.contains(datasetRow(row)); }
    void setMarked(int row, bool marked);
    QList<int> markedRows() const;
    // The same dataset rows in the order the user ticked them (a row ticked again moves to the end).
    QList<int> markedRowsInOrder() const { return m_markOrder; }
    void clearMarks();

signals:
    void reloaded();
    void editRowChanged(int row);
    void marksChanged();

private:
    void computeFooters();
    void followEditState();
    QVariant cellValue(int row, int field) const;
    void applySort();
    const QVariantList& rowAt(int viewRow) const {
        return m_rows.at(m_order.isEmpty() ? viewRow : m_order.at(viewRow));
    }
    int fieldOf(int column) const { return m_fieldIndex.value(column, -1); }

    QPointer<Dataset> m_ds;
    QList<GridColumn> m_columns;
    QList<int> m_fieldIndex;        // dataset field of each column, -1 when the dataset lacks it
    QList<NumberFormat> m_formats;  // each column's format, read once
    QStringList m_fieldNames;
    QList<QVariantList> m_rows;
    QList<double> m_footers;
    QSet<int> m_marks;       // dataset rows
    QList<int> m_markOrder;  // the same rows, in ticking order
    RowColour m_rowColour;
    QSet<int> m_editable;
    int m_editRow = -1;
    bool m_inserting = false;
    bool m_movingEditRow = false;
    RowColour m_rowTextColour;
    QList<int> m_order;   // view row -> dataset row; empty = same order
    QList<int> m_viewOf;  // dataset row -> view row; empty = same order
    int m_sortColumn = -1;
    bool m_sortDescending = false;
};
