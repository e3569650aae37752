#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

// What the list fillers need from the controls they fill. The toolkit's grid and combo boxes implement these;
// the db layer never sees a widget.

// A grid whose columns can carry a pick list (titles shown, keys stored).
class PickListGrid {
public:
    virtual ~PickListGrid() = default;
    // Index of the column bound to the field, -1 when there is none.
    virtual int columnIndexOfField(const QString& fieldName) const = 0;
    // Replaces the column's pick list and key list.
    virtual void setColumnPickList(int column, const QStringList& titles, const QVariantList& keys,
                                   int dropDownRows) = 0;
};

// A combo box of check boxes, each item with its number.
class CheckedComboTarget {
public:
    virtual ~CheckedComboTarget() = default;
    virtual int itemCount() const = 0;
    virtual void uncheckAll() = 0;
    virtual void clearItems() = 0;  // items and numbers
    virtual void addItem(const QString& title, const QVariant& number) = 0;
    virtual void setDropDownCount(int lines) = 0;
    virtual void setPlaceholderText(const QString& hint) = 0;
};

// A combo box whose items carry values.
class ValComboTarget {
public:
    virtual ~ValComboTarget() = default;
    virtual void clearItems() = 0;  // items and values
    virtual void addItem(const QString& title, const QVariant& value) = 0;
    virtual int itemCount() const = 0;
    virtual void setDropDownCount(int lines) = 0;
    virtual void setCurrentIndex(int index) = 0;
};
