/*
 * Two combo boxes. CheckedComboBox keeps check-box items in its own model behind two italic helper
 * lines (select all, clear all), so item i is model row i + 2. An event filter on the drop-down's
 * viewport takes each mouse release, acts on that line and keeps the list open. paintEvent shows
 * the checked titles or the hint in place of a current item. ValComboBox is a plain combo box that
 * selects by the value stored with each item and reports when its drop-down closes.
 */
#include "grid/Combos.h"

#include "db/Dataset.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QStylePainter>
#include <QTimer>

namespace {

// Each item's number is kept in its own role, apart from its shown title.
constexpr int kNumberRole = Qt::UserRole + 1;
// The two helper lines come first: item i is model row i + kHelperLines.
constexpr int kHelperLines = 2;

}  // namespace

CheckedComboBox::CheckedComboBox(QWidget* parent) : QComboBox(parent), m_items(new QStandardItemModel(this)) {
    setLayoutDirection(Qt::RightToLeft);
    setModel(m_items);
    for (const QString& text : {QStringLiteral("انتخاب همه"), QStringLiteral("حذف همه")}) {
        auto* line = new QStandardItem(text);
        // Helper lines are enabled but not user-checkable, so they show no box and never count as
        // checked.
        line->setFlags(Qt::ItemIsEnabled);
        QFont f = line->font();
        f.setItalic(true);
        line->setFont(f);
        m_items->appendRow(line);
    }
    // No line is current; what the closed box shows comes from displayText alone.
    setCurrentIndex(-1);
    view()->viewport()->installEventFilter(this);
}

void CheckedComboBox::setSelectAllCaptions(const QString& selectAll, const QString& clearAll) {
    m_items->item(SelectAllLine)->setText(selectAll);
    m_items->item(ClearAllLine)->setText(clearAll);
}

QString CheckedComboBox::lineCaption(int line) const {
    const QStandardItem* item = m_items->item(line);
    return item ? item->text() : QString();
}

// Rows past the helper lines; 0 when only the two helpers are present.
int CheckedComboBox::itemCount() const { return m_items->rowCount() - kHelperLines; }

void CheckedComboBox::uncheckAll() {
    for (int i = 0; i < itemCount(); ++i) m_items->item(i + kHelperLines)->setCheckState(Qt::Unchecked);
    update();
    emit checkedChanged();
}

void CheckedComboBox::checkAll() {
    for (int i = 0; i < itemCount(); ++i) m_items->item(i + kHelperLines)->setCheckState(Qt::Checked);
    update();
    emit checkedChanged();
}

void CheckedComboBox::clearItems() {
    // Removes everything from row 2 on, so the helper lines stay; checkedChanged is not emitted.
    m_items->removeRows(kHelperLines, itemCount());
    update();
}

void CheckedComboBox::addItem(const QString& title, const QVariant& number) {
    auto* item = new QStandardItem(title);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    // New items start unchecked; adding an item emits nothing.
    item->setCheckState(Qt::Unchecked);
    item->setData(number, kNumberRole);
    m_items->appendRow(item);
}

void CheckedComboBox::setDropDownCount(int lines) {
    // The routine counts one line beyond the items; the second helper line comes on top.
    setMaxVisibleItems(lines + 1);
}

void CheckedComboBox::setPlaceholderText(const QString& hint) {
    m_hint = hint;
    setToolTip(hint);
    update();
}

bool CheckedComboBox::isChecked(int item) const {
    const QStandardItem* i = m_items->item(item + kHelperLines);
    // The item >= 0 test stops -1 and -2 from reading the helper lines; past the end, item()
    // returns null, so the answer is false.
    return item >= 0 && i && i->checkState() == Qt::Checked;
}

void CheckedComboBox::setChecked(int item, bool checked) {
    // An out-of-range index is ignored, with no signal.
    if (item < 0 || item >= itemCount()) return;
    m_items->item(item + kHelperLines)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    update();
    emit checkedChanged();
}

QString CheckedComboBox::itemTitle(int item) const {
    const QStandardItem* i = item >= 0 ? m_items->item(item + kHelperLines) : nullptr;
    return i ? i->text() : QString();
}

QVariant CheckedComboBox::itemNumber(int item) const {
    const QStandardItem* i = item >= 0 ? m_items->item(item + kHelperLines) : nullptr;
    return i ? i->data(kNumberRole) : QVariant();
}

QVariantList CheckedComboBox::checkedNumbers() const {
    QVariantList numbers;
    for (int i = 0; i < itemCount(); ++i)
        if (isChecked(i)) numbers.append(itemNumber(i));
    return numbers;
}

QString CheckedComboBox::checkedList() const {
    QStringList parts;
    for (const QVariant& n : checkedNumbers()) parts.append(n.toString());
    // Numbers come in item order: with items numbered 3 and 7 checked the result is "(3,7)"; with
    // none checked it is an empty string.
    return parts.isEmpty() ? QString() : u'(' + parts.join(u',') + u')';
}

QString CheckedComboBox::displayText() const {
    QStringList titles;
    for (int i = 0; i < itemCount(); ++i)
        if (isChecked(i)) titles.append(itemTitle(i));
    // With nothing checked the closed box shows the hint text.
    return titles.isEmpty() ? m_hint : titles.join(QStringLiteral("، "));
}

void CheckedComboBox::activateLine(int line) {
    // `line` is a model row: the helper rows act on every item, and any other row toggles the item
    // line - kHelperLines.
    if (line == SelectAllLine)
        checkAll();
    else if (line == ClearAllLine)
        uncheckAll();
    else
        setChecked(line - kHelperLines, !isChecked(line - kHelperLines));
}

void CheckedComboBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    // The joined titles replace the combo's own current text and icon.
    opt.currentText = displayText();
    opt.currentIcon = QIcon();
    // With nothing checked the hint is drawn in the placeholder colour.
    if (checkedNumbers().isEmpty())
        opt.palette.setColor(QPalette::ButtonText, opt.palette.color(QPalette::PlaceholderText));
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
}

bool CheckedComboBox::eventFilter(QObject* watched, QEvent* event) {
    // Every release on the viewport is consumed, even one that misses a line, so QComboBox never
    // sees it and the list stays open.
    if (watched == view()->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = view()->indexAt(mouse->position().toPoint());
        if (index.isValid()) activateLine(index.row());
        return true;  // keep the drop-down open
    }
    return QComboBox::eventFilter(watched, event);
}

// ---- ValComboBox ---------------------------------------------------------------------------------------------

ValComboBox::ValComboBox(QWidget* parent) : QComboBox(parent) { setLayoutDirection(Qt::RightToLeft); }

void ValComboBox::clearItems() { clear(); }

void ValComboBox::addItem(const QString& title, const QVariant& value) { QComboBox::addItem(title, value); }

int ValComboBox::itemCount() const { return count(); }

void ValComboBox::setDropDownCount(int lines) { setMaxVisibleItems(lines); }

void ValComboBox::setCurrentIndex(int index) { QComboBox::setCurrentIndex(index); }

// With no current index the value is an invalid QVariant.
QVariant ValComboBox::value() const { return currentIndex() >= 0 ? itemData(currentIndex()) : QVariant(); }

void ValComboBox::hidePopup() {
    // Read before hiding: once hidden the view is no longer visible, and only closing an open
    // drop-down should signal.
    const bool wasOpen = view() && view()->isVisible();
    QComboBox::hidePopup();
    // The zero timer delivers dropDownClosed from the event loop, after hidePopup has returned.
    if (wasOpen) QTimer::singleShot(0, this, [this] { emit dropDownClosed(); });
}

bool ValComboBox::setValue(const QVariant& value) {
    for (int i = 0; i < count(); ++i)
        if (SqlValuesEqual(itemData(i), value)) {
            QComboBox::setCurrentIndex(i);
            return true;
        }
    return false;
}
