/*
 * Gives item views a colour scheme and finds grid columns by field name. GridLookStyle maps a
 * style number to four colours, and SetGridLook puts the row colours into the view's palette and
 * the fixed-cell colour into its headers. GridColumnIndex compares names with only ASCII letters
 * folded.
 */
#include "common/GridLook.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QTableView>
#include <QTreeView>

// Styles 1, 3 and 4 have their own colours, and any other number, 0 and 2 included, gets the grey
// default. The values fill GridLook in the order evenRows, fixedCells, oddRows, footer, as the
// tests read them.
GridLook GridLookStyle(int style) {
    switch (style) {
    case 1:
        return {QColor(250, 245, 220), QColor(240, 230, 180), QColor(253, 253, 253), QColor(235, 221, 156)};
    case 3:
        return {QColor(215, 228, 242), QColor(78, 165, 113), QColor(255, 250, 241), QColor(215, 228, 242)};
    case 4:
        return {QColor(223, 231, 222), QColor(193, 207, 192), QColor(238, 240, 238), QColor(193, 207, 192)};
    default:
        return {QColor(223, 223, 223), QColor(239, 239, 239), QColor(253, 253, 253), QColor(202, 202, 202)};
    }
}

namespace {

// Sets Button and Window to the same colour; a null header is ignored.
void PaintHeader(QHeaderView* header, const QColor& colour) {
    if (!header) return;
    QPalette palette = header->palette();
    palette.setColor(QPalette::Button, colour);
    palette.setColor(QPalette::Window, colour);
    header->setPalette(palette);
}

}  // namespace

void SetGridLook(QAbstractItemView* view, int style) {
    const GridLook look = GridLookStyle(style);
    QPalette palette = view->palette();
    // Qt counts rows from 0: its "base" rows are our odd rows.
    palette.setColor(QPalette::Base, look.oddRows);
    palette.setColor(QPalette::AlternateBase, look.evenRows);
    view->setPalette(palette);
    view->setAlternatingRowColors(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setFrameShadow(QFrame::Plain);
    // Only table and tree headers are painted; for other views only the row colours change.
    if (auto* table = qobject_cast<QTableView*>(view)) {
        PaintHeader(table->horizontalHeader(), look.fixedCells);
        PaintHeader(table->verticalHeader(), look.fixedCells);
    } else if (auto* tree = qobject_cast<QTreeView*>(view)) {
        PaintHeader(tree->header(), look.fixedCells);
    }
}

namespace {

// Only a to z fold, so Greek and other scripts compare exactly: "σa" does not match "ΣA".
char16_t FoldLatin(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c; }

bool SameIgnoringLatinCase(const QString& a, const QString& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (FoldLatin(a.at(i).unicode()) != FoldLatin(b.at(i).unicode())) return false;
    return true;
}

}  // namespace

// A linear search that returns the earliest match, so with "pr_Num" and "PR_NUM" both present,
// index 0 wins; -1 when nothing matches or the list is empty.
int GridColumnIndex(const QStringList& fieldNames, const QString& fieldName) {
    for (qsizetype i = 0; i < fieldNames.size(); ++i)
        if (SameIgnoringLatinCase(fieldNames.at(i), fieldName)) return int(i);
    return -1;
}
