#pragma once

#include "grid/GridColumn.h"

// Column helpers for list windows: the kinds of column every list has, so a window's column list reads as a
// table. Titles may be two-level ("upper|lower").

// Text as it is, at the leading edge.
GridColumn TextColumn(const QString& field, const QString& title, int width);
// A number in `format` (e.g. "0."), no footer.
GridColumn NumberColumn(const QString& field, const QString& title, int width, const QString& format);
// An amount of money: thousands separators by default, summed in the footer.
GridColumn AmountColumn(const QString& field, const QString& title, const QString& format = QStringLiteral(",0."),
                        int width = 105);
// A read-only check box, ticked when the value is not 0.
GridColumn CheckColumn(const QString& field, const QString& title, int width);
// A code shown through its title: a value equal to keys[i] shows titles[i].
GridColumn PickColumn(const QString& field, const QString& title, int width, const QStringList& titles,
                      const QVariantList& keys);
// A field the window reads (a key, a code) but does not show.
GridColumn HiddenColumn(const QString& field);
