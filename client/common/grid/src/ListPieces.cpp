// Column helpers, filter edits, row readers and the shared shop/date filters of the list windows.
#include "grid/Columns.h"
#include "grid/HintEdit.h"
#include "grid/ListFilters.h"
#include "grid/RowValues.h"

#include "core/Text.h"
#include "db/QueryRoutines.h"
#include "grid/Combos.h"
#include "grid/SolarDateEdit.h"

#include <QLineEdit>

// The base of every column builder below; each one adds only its own settings on top of a plain
// text column.
GridColumn TextColumn(const QString& field, const QString& title, int width) {
    GridColumn c;
    c.field = field;
    c.title = title;
    c.width = width;
    return c;
}

GridColumn NumberColumn(const QString& field, const QString& title, int width, const QString& format) {
    GridColumn c = TextColumn(field, title, width);
    c.format = format;
    return c;
}

// Unlike NumberColumn, the format comes before the width here; the column also gets a sum footer.
GridColumn AmountColumn(const QString& field, const QString& title, const QString& format, int width) {
    GridColumn c = NumberColumn(field, title, width, format);
    c.footer = FooterKind::Sum;
    return c;
}

GridColumn CheckColumn(const QString& field, const QString& title, int width) {
    GridColumn c = TextColumn(field, title, width);
    c.checkBox = true;
    return c;
}

GridColumn PickColumn(const QString& field, const QString& title, int width, const QStringList& titles,
                      const QVariantList& keys) {
    GridColumn c = TextColumn(field, title, width);
    c.pickTitles = titles;
    c.pickKeys = keys;
    return c;
}

GridColumn HiddenColumn(const QString& field) {
    GridColumn c = TextColumn(field, QString(), 60);
    c.visible = false;
    return c;
}

// Empty when the dataset is closed, has no current record, lacks the field or holds null there, so
// callers can tell a null from an empty string.
std::optional<QString> CurrentText(const Dataset& dataset, const QString& field) {
    if (!dataset.isOpen() || dataset.recNo() < 0 || !dataset.hasField(field)) return std::nullopt;
    const Field f = dataset.field(field);
    return f.isNull() ? std::nullopt : std::optional<QString>(f.asString());
}

std::optional<double> CurrentNumber(const Dataset& dataset, const QString& field) {
    if (!dataset.isOpen() || dataset.recNo() < 0 || !dataset.hasField(field)) return std::nullopt;
    const Field f = dataset.field(field);
    return f.isNull() ? std::nullopt : std::optional<double>(f.asFloat());
}

namespace {
// Appended to a WHERE clause it matches nothing, so a bad shop filter yields an empty list rather
// than an unfiltered one.
const QString kNoRows = QStringLiteral("and 1=0");
}

// Accepts a bracketed list such as "(3,5)", whose inside is checked by IsNumberList; "()" fails
// the length test.
bool IsNumberSet(const QString& text) {
    return text.size() > 2 && text.startsWith(u'(') && text.endsWith(u')') &&
           IsNumberList(text.mid(1, text.size() - 2));
}

// A dept list that is not such a set becomes "(0) and 1=0", which keeps the query well formed but
// returns no shops.
QString ShopListSql(const QString& userDeptList) {
    return QStringLiteral(
               "SELECT sh_dept vid,sh_name vtitle FROM sh_sale.dbo.sh_users where sh_flags=1 and sh_dept in ") +
           (IsNumberSet(userDeptList) ? userDeptList : QStringLiteral("(0) and 1=0")) +
           QStringLiteral(" order by sh_center");
}

// With no ticked shops, the user's own dept list limits the rows. Each ticked value must convert
// to an integer, or no rows match. Ticked 4 and 7 on column "d" give "and d in (4,7)"; the column
// name goes in as given.
QString ShopCondition(const QString& column, const QVariantList& tickedShops, const QString& userDeptList) {
    const QString head = QStringLiteral("and ") + column + QStringLiteral(" in ");
    if (tickedShops.isEmpty()) return IsNumberSet(userDeptList) ? head + userDeptList : kNoRows;
    QStringList numbers;
    for (const QVariant& v : tickedShops) {
        bool isInt = false;
        const qint64 n = v.toLongLong(&isInt);
        if (!isInt) return kNoRows;
        numbers << QString::number(n);
    }
    return head + u'(' + numbers.join(u',') + u')';
}

// Column "dt" gives "and dt between ", then the SqlText form of each date joined by " and ".
QString DateRangeCondition(const QString& column, const QString& from, const QString& to) {
    return QStringLiteral("and ") + column + QStringLiteral(" between ") + SqlText(from) + QStringLiteral(" and ") +
           SqlText(to);
}

void FillShopFilter(CheckedComboBox& box, Connection& connection, const QString& userDeptList) {
    FillCheckedComboBox(ShopListSql(userDeptList), box, connection, QStringLiteral("انتخاب فروشگاه"));
    // The box shows only when it holds more than one item.
    box.setVisible(box.itemCount() > 1);
}

// SolarDateEdit::setText clamps both dates into the period and leaves an edit empty for an invalid
// date.
void SetDateRange(SolarDateEdit& fromEdit, SolarDateEdit& toEdit, const QString& periodBegin, const QString& periodEnd,
                  const QString& from, const QString& to) {
    fromEdit.setRange(periodBegin, periodEnd);
    toEdit.setRange(periodBegin, periodEnd);
    fromEdit.setText(from);
    toEdit.setText(to);
}

// The tooltip falls back to the placeholder; leftToRight makes the edit left to right and
// left-aligned inside right-to-left windows.
QLineEdit* HintEdit(QWidget* parent, const char* name, const QString& placeholder, int width, const QString& toolTip,
                    bool leftToRight) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setPlaceholderText(placeholder);
    edit->setToolTip(toolTip.isEmpty() ? placeholder : toolTip);
    edit->setFixedWidth(width);
    if (leftToRight) {
        edit->setLayoutDirection(Qt::LeftToRight);
        edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return edit;
}
