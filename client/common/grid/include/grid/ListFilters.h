#pragma once

#include <QString>
#include <QVariantList>

class CheckedComboBox;
class Connection;
class SolarDateEdit;

// The shop and date filters that the lists share, as SQL pieces (one line each, starting with "and") and as
// widgets. Shop lists are the user's UserDeptList, "(n,...)" of whole numbers; anything else turns the list
// empty ("and 1=0") rather than reaching the SQL.

// "(2,3)": whole numbers, comma-separated, in parentheses.
bool IsNumberSet(const QString& text);

// The shop drop-down's query (vid = shop number, vtitle = name): the shops among `userDeptList`.
QString ShopListSql(const QString& userDeptList);
// "and <column> in (...)": the ticked shops, or all of `userDeptList` when none is ticked.
QString ShopCondition(const QString& column, const QVariantList& tickedShops, const QString& userDeptList);
// "and <column> between '<from>' and '<to>'" (the texts as literals).
QString DateRangeCondition(const QString& column, const QString& from, const QString& to);

// Fills the shop drop-down (hint "انتخاب فروشگاه") and shows it only when the user has more than one shop.
// A failing query leaves it empty and hidden.
void FillShopFilter(CheckedComboBox& box, Connection& connection, const QString& userDeptList);
// Both date editors limited to the user's working period, holding `from` and `to`.
void SetDateRange(SolarDateEdit& fromEdit, SolarDateEdit& toEdit, const QString& periodBegin, const QString& periodEnd,
                  const QString& from, const QString& to);
