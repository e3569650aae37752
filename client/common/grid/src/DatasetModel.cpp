/*
 * Presents an open Dataset's rows as a Qt table model for a grid: each column is bound to a
 * dataset field by name, formatted per column, and can carry a pick list, check box and
 * precomputed footer (count, sum or average). setDataset wires the dataset's signals so that
 * opening, refreshing, posting and deleting rebuild the whole model through reload, while
 * edit-state changes only add or drop an extra insert row after the cached rows, or move the row
 * being edited. The edited row reads live values from the dataset instead of the cached copy.
 * Sorting is a view-row to dataset-row permutation, and marks are stored by dataset row so
 * re-sorting keeps them.
 */
#include "grid/DatasetModel.h"

#include "common/GridLook.h"
#include "db/Dataset.h"
#include "grid/DisplayFormat.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace {

// Invalid and null variants count alike, so NULL cells sort before numbers, are skipped by sum and
// average footers, and show unchecked.
bool IsNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

}  // namespace

DatasetModel::DatasetModel(QObject* parent) : QAbstractTableModel(parent) {}

void DatasetModel::setDataset(Dataset* dataset) {
    // Drops every connection from the old dataset to this model, so its later signals can no
    // longer reset this model.
    if (m_ds) disconnect(m_ds, nullptr, this, nullptr);
    m_ds = dataset;
    if (m_ds) {
        connect(m_ds, &Dataset::afterOpen, this, &DatasetModel::reload);
        connect(m_ds, &Dataset::afterRefresh, this, &DatasetModel::reload);
        // A re-read closes and opens the dataset back to back: the rows are replaced once, on afterOpen.
        connect(m_ds, &Dataset::afterClose, this, [this] {
            if (!m_ds || !m_ds->isReplacingRows()) reload();
        });
        connect(m_ds, &Dataset::afterPost, this, &DatasetModel::reload);
        connect(m_ds, &Dataset::afterDelete, this, &DatasetModel::reload);
        connect(m_ds, &Dataset::stateChanged, this, &DatasetModel::followEditState);
        connect(m_ds, &Dataset::dataChanged, this, [this] {
            // Only the edit row shows live dataset values, so a field change repaints just that
            // row; with no edit row nothing is emitted.
            if (m_editRow >= 0 && !m_columns.isEmpty())
                emit dataChanged(index(m_editRow, 0), index(m_editRow, int(m_columns.size()) - 1));
        });
    }
    // Runs even for a null dataset, leaving an empty model with the columns still set.
    reload();
}

void DatasetModel::setColumns(const QList<GridColumn>& columns) {
    beginResetModel();
    m_columns = columns;
    m_formats.clear();
    for (const GridColumn& c : m_columns) m_formats.append(NumberFormat(c.format));
    m_fieldIndex.clear();
    // Resolves each column's field name against the field names read by the last reload; an
    // unknown name gives a negative index, for which cellValue returns an empty value.
    for (const GridColumn& c : m_columns) m_fieldIndex.append(GridColumnIndex(m_fieldNames, c.field));
    computeFooters();
    m_sortColumn = -1;  // new columns: the old sort column means nothing now
    applySort();
    endResetModel();
}

void DatasetModel::setPickList(int column, const QStringList& titles, const QVariantList& keys) {
    if (column < 0 || column >= m_columns.size()) return;
    m_columns[column].pickTitles = titles;
    m_columns[column].pickKeys = keys;
    // Covers cached rows only, not the insert row, and only the display text changes.
    if (!m_rows.isEmpty()) emit dataChanged(index(0, column), index(int(m_rows.size()) - 1, column), {Qt::DisplayRole});
}

void DatasetModel::reload() {
    beginResetModel();
    m_rows.clear();
    m_marks.clear();
    m_markOrder.clear();
    m_fieldNames.clear();
    if (m_ds && m_ds->isOpen()) {
        m_fieldNames = m_ds->fieldNames();
        // The dataset's rows are implicitly shared: this takes no copy until one side changes.
        m_rows = m_ds->rows();
    }
    // Field positions can differ after a reopen, so the column-to-field indices are rebuilt from
    // the fresh names.
    m_fieldIndex.clear();
    for (const GridColumn& c : m_columns) m_fieldIndex.append(GridColumnIndex(m_fieldNames, c.field));
    computeFooters();
    // m_sortColumn is kept, so the current sort is reapplied to the new rows.
    applySort();
    m_inserting = m_ds && m_ds->state() == Dataset::State::Insert;
    // The insert row sits just past the cached rows: with 5 rows, m_editRow is 5 and rowCount is
    // 6. In edit state the dataset's record number is mapped through the sort; -1 means no row is
    // being edited.
    m_editRow = m_inserting                                       ? int(m_rows.size())
                : (m_ds && m_ds->state() == Dataset::State::Edit) ? viewRow(m_ds->recNo())
                                                                  : -1;
    endResetModel();
    emit reloaded();
}

void DatasetModel::followEditState() {
    const bool inserting = m_ds && m_ds->state() == Dataset::State::Insert;
    const int old = m_editRow;
    // The row count changes only when insert state toggles; the begin/end pair brackets the flip
    // of m_inserting so rowCount jumps by one exactly between them.
    if (inserting != m_inserting) {
        const int row = int(m_rows.size());
        m_movingEditRow = true;
        if (inserting)
            beginInsertRows({}, row, row);
        else
            beginRemoveRows({}, row, row);
        m_inserting = inserting;
        m_editRow = inserting ? row : -1;
        if (inserting)
            endInsertRows();
        else
            endRemoveRows();
        m_movingEditRow = false;
    }
    // While editing, the edit row follows the dataset's current record, mapped to its sorted
    // position.
    if (!m_inserting) m_editRow = (m_ds && m_ds->state() == Dataset::State::Edit) ? viewRow(m_ds->recNo()) : -1;
    // Both old and new edit rows repaint, one dropping live values and the other gaining them; the
    // old one may be the just-removed insert row, hence the rowCount check.
    for (int row : {old, m_editRow})
        if (row >= 0 && row < rowCount() && !m_columns.isEmpty())
            emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
    if (old != m_editRow) emit editRowChanged(m_editRow);
}

QVariant DatasetModel::cellValue(int row, int field) const {
    if (field < 0) return {};
    // The edit row, including the insert row that has no cached copy, reads the dataset's current
    // field so unposted changes show.
    if (row == m_editRow && m_ds) return Field(m_ds.data(), field).value();
    return rowAt(row).at(field);
}

void DatasetModel::setColumnEditable(int column, bool editable) {
    if (editable)
        m_editable.insert(column);
    else
        m_editable.remove(column);
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && m_editable.contains(index.column())) f |= Qt::ItemIsEditable;
    return f;
}

void DatasetModel::sortRows(int column, bool descending) {
    if (column < 0 || column >= m_columns.size()) return;
    beginResetModel();
    m_sortColumn = column;
    m_sortDescending = descending;
    applySort();
    endResetModel();
}

void DatasetModel::clearSort() {
    if (m_sortColumn < 0) return;
    beginResetModel();
    m_sortColumn = -1;
    applySort();
    endResetModel();
}

void DatasetModel::applySort() {
    m_order.clear();
    m_viewOf.clear();
    const int f = m_sortColumn >= 0 ? fieldOf(m_sortColumn) : -1;
    // With no sort column, an unresolved field or fewer than two rows, both maps stay empty, which
    // datasetRow and viewRow treat as identity.
    if (f < 0 || m_rows.size() < 2) return;
    // One sort key per row: 0 NULL, 1 number, 2 text (texts as collation keys, computed once per row).
    struct Key {
        int kind;
        double number;
        int text;  // index into texts
    };
    // Numeric mode compares digit runs by value, so "item2" sorts before "item10".
    QCollator collator{QLocale(QLocale::Persian, QLocale::Iran)};
    collator.setNumericMode(true);
    QList<QCollatorSortKey> texts;
    QList<Key> keys;
    keys.reserve(m_rows.size());
    for (const QVariantList& row : std::as_const(m_rows)) {
        const QVariant& v = row.at(f);
        if (IsNull(v))
            keys.append({0, 0, -1});
        else if (IsNumericValue(v))
            keys.append({1, v.toDouble(), -1});
        else {
            // Collation keys are built once per row rather than once per comparison.
            texts.append(collator.sortKey(v.toString()));
            keys.append({2, 0, int(texts.size()) - 1});
        }
    }
    const auto less = [&](int a, int b) {
        const Key& x = keys.at(a);
        const Key& y = keys.at(b);
        // Kinds rank NULL < number < text when ascending; descending reverses this, putting NULLs
        // last.
        if (x.kind != y.kind) return x.kind < y.kind;
        if (x.kind == 1) return x.number < y.number;
        if (x.kind == 2) return texts.at(x.text).compare(texts.at(y.text)) < 0;
        // Two NULLs compare equal, so stable_sort keeps their dataset order.
        return false;
    };
    m_order.resize(m_rows.size());
    for (int i = 0; i < m_order.size(); ++i) m_order[i] = i;
    // Swapping the arguments instead of negating keeps ties in dataset order: rows a, b, c keyed
    // 3, 1, 3 sort descending as a, c, b.
    if (m_sortDescending)
        std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) { return less(b, a); });
    else
        std::stable_sort(m_order.begin(), m_order.end(), less);
    m_viewOf.resize(m_order.size());
    // m_viewOf inverts m_order: m_order [2, 0, 1] gives m_viewOf [1, 2, 0].
    for (int v = 0; v < m_order.size(); ++v) m_viewOf[m_order.at(v)] = v;
}

int DatasetModel::datasetRow(int viewRow) const {
    // Bounds are the cached rows, so the insert row maps to -1.
    if (viewRow < 0 || viewRow >= m_rows.size()) return -1;
    return m_order.isEmpty() ? viewRow : m_order.at(viewRow);
}

int DatasetModel::viewRow(int datasetRow) const {
    if (datasetRow < 0 || datasetRow >= m_rows.size()) return -1;
    return m_viewOf.isEmpty() ? datasetRow : m_viewOf.at(datasetRow);
}

void DatasetModel::computeFooters() {
    m_footers = QList<double>(m_columns.size(), 0.0);
    for (int c = 0; c < m_columns.size(); ++c) {
        const FooterKind kind = m_columns[c].footer;
        const int f = fieldOf(c);
        if (kind == FooterKind::None) continue;
        if (kind == FooterKind::Count) {
            // Counts every cached row, NULLs included but not the insert row, and needs no
            // resolved field.
            m_footers[c] = double(m_rows.size());
            continue;
        }
        if (f < 0) continue;
        double sum = 0;
        int n = 0;
        for (const QVariantList& row : std::as_const(m_rows)) {
            const QVariant& v = row.at(f);
            if (IsNull(v)) continue;
            sum += v.toDouble();
            ++n;
        }
        // Any kind other than Sum here averages over non-NULL cells: 2, NULL, 4 gives sum 6 and
        // average 3.
        m_footers[c] = kind == FooterKind::Sum ? sum : (n > 0 ? sum / n : 0.0);
    }
}

int DatasetModel::rowCount(const QModelIndex& parent) const {
    // One extra row exists while the dataset is inserting.
    return parent.isValid() ? 0 : int(m_rows.size()) + (m_inserting ? 1 : 0);
}

int DatasetModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

QVariant DatasetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const GridColumn& col = m_columns.at(index.column());
    const int f = fieldOf(index.column());
    const QVariant v = cellValue(index.row(), f);
    switch (role) {
    case Qt::DisplayRole:
        // Check-box columns show no text; their state comes from CheckStateRole.
        if (col.checkBox) return {};
        // Keys match by string form; an unmatched key falls through to the formatted value, and a
        // key with no title at its index shows empty.
        if (!col.pickKeys.isEmpty() && !IsNull(v)) {
            const QString key = v.toString();
            for (int i = 0; i < col.pickKeys.size(); ++i)
                if (col.pickKeys.at(i).toString() == key) return col.pickTitles.value(i);
        }
        return m_formats.at(index.column()).formatCell(v);
    case Qt::CheckStateRole:
        if (!col.checkBox) return {};
        // Any non-zero value is checked.
        return (!IsNull(v) && v.toDouble() != 0) ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
        // Numbers line up at the trailing edge (left in a right-to-left grid), texts start at the leading one.
        if (col.checkBox) return int(Qt::AlignCenter);
        if (col.leftToRight) return int(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
        // Pick-list columns align as text even when their keys are numeric.
        if (IsNumericValue(v) && col.pickKeys.isEmpty()) return int(Qt::AlignTrailing | Qt::AlignVCenter);
        return int(Qt::AlignLeading | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        if (m_rowColour) {
            // The hook receives the view row; an invalid colour leaves the default.
            const QColor c = m_rowColour(*this, index.row());
            if (c.isValid()) return c;
        }
        return {};
    case Qt::ForegroundRole:
        if (m_rowTextColour) {
            const QColor c = m_rowTextColour(*this, index.row());
            if (c.isValid()) return c;
        }
        return {};
    // The raw value also answers EditRole, so exports write numbers as numbers.
    case ValueRole:
    case Qt::EditRole:
        return v;
    default:
        return {};
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Rows are numbered from 1 in the vertical header.
    if (orientation == Qt::Vertical) return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    if (section < 0 || section >= m_columns.size()) return {};
    if (role == Qt::DisplayRole) return m_columns.at(section).lowerTitle();
    if (role == UpperTitleRole) return m_columns.at(section).upperTitle();
    return {};
}

QVariant DatasetModel::value(int row, const QString& field) const {
    // The row is a view row; the insert row is accepted since rowCount includes it.
    const int f = GridColumnIndex(m_fieldNames, field);
    if (f < 0 || row < 0 || row >= rowCount()) return {};
    return cellValue(row, f);
}

double DatasetModel::footerValue(int column) const { return m_footers.value(column, 0.0); }

QString DatasetModel::footerText(int column) const {
    if (column < 0 || column >= m_columns.size() || m_columns.at(column).footer == FooterKind::None) return {};
    const GridColumn& c = m_columns.at(column);
    // Falls back from the footer format to the column format, then to a default.
    const QString format = !c.footerFormat.isEmpty() ? c.footerFormat
                           : !c.format.isEmpty()     ? c.format
                                                     : QStringLiteral(",0.");
    return FormatNumber(m_footers.value(column), format);
}

void DatasetModel::setRowColour(RowColour hook) {
    m_rowColour = std::move(hook);
    // Only cached rows are announced; the insert row is not.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, int(m_columns.size()) - 1), {Qt::BackgroundRole});
}

void DatasetModel::setRowTextColour(RowColour hook) {
    m_rowTextColour = std::move(hook);
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, int(m_columns.size()) - 1), {Qt::ForegroundRole});
}

void DatasetModel::setMarked(int row, bool marked) {
    const int dsRow = datasetRow(row);
    // The view row is turned into a dataset row; out-of-range rows, the insert row and unchanged
    // marks do nothing.
    if (dsRow < 0 || marked == m_marks.contains(dsRow)) return;
    if (marked) {
        m_marks.insert(dsRow);
        // m_markOrder keeps marking order; the check above stops duplicates.
        m_markOrder.append(dsRow);
    } else {
        m_marks.remove(dsRow);
        m_markOrder.removeAll(dsRow);
    }
    emit headerDataChanged(Qt::Vertical, row, row);
    emit marksChanged();
}

QList<int> DatasetModel::markedRows() const {
    // Returns dataset rows in ascending order, not view rows or marking order.
    QList<int> rows(m_marks.cbegin(), m_marks.cend());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void DatasetModel::clearMarks() {
    if (m_marks.isEmpty()) return;
    m_marks.clear();
    m_markOrder.clear();
    // std::max keeps the header range valid on an empty model.
    emit headerDataChanged(Qt::Vertical, 0, std::max(0, int(m_rows.size()) - 1));
    emit marksChanged();
}
