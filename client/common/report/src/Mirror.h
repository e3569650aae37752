#pragma once

#include <QString>

namespace report::detail {

// Qt lays out table columns left to right whatever the direction. A right-to-left page lists a row's cells
// from right to left, so every table that is not marked dir="ltr" gets each row's cells in reverse order
// (a cell keeps its attributes: width, colspan, alignment). Needs closing </td> and </th> tags; nested
// tables are mirrored too.
QString MirrorTables(const QString& html);

// Qt reads CSS text-align left and right as leading and trailing, which a right-to-left paragraph turns
// round (the align attribute it already takes as the physical side). HTML means the physical side, so
// text-align is swapped before loading; paragraphs marked dir="ltr" are swapped back after (see Report).
QString SwapTextSides(const QString& html);

}  // namespace report::detail
