#pragma once

#include <QObject>
#include <QHash>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

class DataGrid;
class Dataset;

// How one column of an editable grid is edited.
struct CellEdit {
    enum class Kind { ReadOnly, Text, PickList, Ellipsis };
    Kind kind = Kind::ReadOnly;
    int maxLength = 0;  // Text: 0 = no limit
    // PickList: a drop-down of titles; the chosen key is written.
    QStringList pickTitles;
    QVariantList pickKeys;
    // Ellipsis: the window's picker. It returns the values to write into the row (field -> value), or nothing
    // when the person chose nothing.
    std::function<std::optional<QVariantMap>()> picker;

    static CellEdit text(int maxLength = 0) { return {Kind::Text, maxLength, {}, {}, {}}; }
    static CellEdit pickList(const QStringList& titles, const QVariantList& keys) {
        return {Kind::PickList, 0, titles, keys, {}};
    }
    static CellEdit ellipsis(std::function<std::optional<QVariantMap>()> picker) {
        return {Kind::Ellipsis, 0, {}, {}, std::move(picker)};
    }
};

// In-place cell editing for a DataGrid, switched on per column. The grid edits the dataset's record buffer: the
// first change puts a browsing row into edit and writes the value; posting stays the window's.
//
// Keys: typing or F2 opens the cell's editor (a text edit, or the drop-down); Ctrl+Enter or the "..." button
// of an ellipsis cell calls its picker. Grid-wide switches: typing ignored (no key opens an editor or changes
// a value; drop-downs and pickers still work), Ctrl+Delete swallowed, read-only.
class GridEditing : public QObject {
    Q_OBJECT
public:
    explicit GridEditing(DataGrid* grid);

    void setColumnEdit(const QString& field, const CellEdit& edit);
    CellEdit columnEdit(int column) const;

    void setTypingIgnored(bool ignored) { m_typingIgnored = ignored; }
    bool typingIgnored() const { return m_typingIgnored; }
    void setSwallowCtrlDelete(bool swallow) { m_swallowCtrlDelete = swallow; }
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }

    // Calls the picker of the column for the current row and writes what it returns; false when nothing
    // was written.
    bool runPicker(int column);
    // Writes values into the current row (a browsing row goes into edit first). False when the dataset is
    // closed or has no row to edit.
    bool writeValues(const QVariantMap& values);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyFlags();
    DataGrid* m_grid;
    QHash<QString, CellEdit> m_edits;  // lower-case field -> edit
    bool m_typingIgnored = false;
    bool m_swallowCtrlDelete = false;
    bool m_readOnly = false;
};
