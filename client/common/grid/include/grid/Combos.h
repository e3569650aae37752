#pragma once

#include "db/FillTargets.h"

#include <QComboBox>
#include <QVariantList>

class QStandardItemModel;

// A drop-down of check boxes, each item with a hidden number, filled by FillCheckedComboBox. The first two
// lines of the drop-down tick and untick everything; they are not items. The box shows the ticked titles,
// or the hint when none is ticked. The drop-down stays open while items are ticked.
class CheckedComboBox : public QComboBox, public CheckedComboTarget {
    Q_OBJECT
public:
    explicit CheckedComboBox(QWidget* parent = nullptr);

    // CheckedComboTarget
    int itemCount() const override;
    void uncheckAll() override;
    void clearItems() override;
    void addItem(const QString& title, const QVariant& number) override;
    void setDropDownCount(int lines) override;
    void setPlaceholderText(const QString& hint) override;

    bool isChecked(int item) const;
    void setChecked(int item, bool checked);
    void checkAll();
    QString itemTitle(int item) const;
    QVariant itemNumber(int item) const;
    QVariantList checkedNumbers() const;
    // The ticked numbers as "(a,b,c)", in item order; empty when none is ticked.
    QString checkedList() const;
    // What the closed box shows.
    QString displayText() const;

    // The drop-down line that ticks or unticks everything (for tests and keyboard use).
    static constexpr int SelectAllLine = 0;
    static constexpr int ClearAllLine = 1;
    void activateLine(int line);
    // The texts of those two lines (by default "انتخاب همه" / "حذف همه").
    void setSelectAllCaptions(const QString& selectAll, const QString& clearAll);
    QString lineCaption(int line) const;

signals:
    void checkedChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QStandardItemModel* m_items;
    QString m_hint;
};

// A combo box whose items carry values, filled by FillValComboBox.
class ValComboBox : public QComboBox, public ValComboTarget {
    Q_OBJECT
public:
    explicit ValComboBox(QWidget* parent = nullptr);

    void clearItems() override;
    void addItem(const QString& title, const QVariant& value) override;
    int itemCount() const override;
    void setDropDownCount(int lines) override;
    void setCurrentIndex(int index) override;

    // The current item's value; invalid when nothing is selected.
    QVariant value() const;
    // Selects the first item whose value equals `value` (numbers as numbers); false leaves the selection.
    bool setValue(const QVariant& value);

    void hidePopup() override;

signals:
    // The drop-down closed, with or without a choice; reported one turn of the event loop later, when a chosen
    // item is already current (Qt closes the drop-down before it takes the item).
    void dropDownClosed();
};
