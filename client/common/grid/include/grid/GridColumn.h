#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

enum class FooterKind { None, Sum, Count, Average };

// One grid column, bound to a dataset field by name (the letter case of the name does not matter).
struct GridColumn {
    QString field;
    // "upper|lower" makes a two-level title: adjacent columns with the same upper text share one upper cell.
    QString title;
    int width = 90;
    QString format;  // display format (grid/DisplayFormat.h); empty shows the value as it is
    FooterKind footer = FooterKind::None;
    QString footerFormat;   // empty: the column's format
    bool checkBox = false;  // a read-only check box: ticked when the value is not 0
    bool visible = true;
    bool leftToRight = false;  // codes typed left to right: the text sits at the left edge of the cell
    // Pick list: a cell whose value equals keys[i] shows titles[i]; other values are shown as they are.
    QStringList pickTitles;
    QVariantList pickKeys;

    QString upperTitle() const { return title.contains(u'|') ? title.section(u'|', 0, 0) : QString(); }
    QString lowerTitle() const { return title.contains(u'|') ? title.section(u'|', 1) : title; }
};
