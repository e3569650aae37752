#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

class QAbstractItemView;

// The colours of one grid style. Rows count from 1, so the first row is an odd row.
struct GridLook {
    QColor evenRows;
    QColor fixedCells;  // titles and the row indicator
    QColor oddRows;
    QColor footer;
};

// Styles 1 to 4; 0 (and anything unknown) means the default style 2.
GridLook GridLookStyle(int style);

// Applies a style to a view: row colours through the palette (alternating rows on), the fixed colour to its
// headers, whole-row highlight and a flat frame. The data grid applies the footer colour itself.
void SetGridLook(QAbstractItemView* view, int style);

// Index of the first field name equal to `fieldName`, ignoring the case of Latin letters only; -1 when none.
int GridColumnIndex(const QStringList& fieldNames, const QString& fieldName);
