/*
 * Describes the grid's visible columns for export, turning each column's display format into a
 * spreadsheet number format.
 */
#include "grid/ExportColumns.h"

#include "db/Dataset.h"
#include "grid/DatasetModel.h"

namespace {

// Only these known formats map to their own pattern; any other format exports as "0".
QString ExcelFormat(const QString& format) {
    if (format == QLatin1String(",0.") || format == QLatin1String(",0")) return QStringLiteral("#,##0");
    if (format == QLatin1String(",0;(,0)")) return QStringLiteral("#,##0;(#,##0)");
    if (format == QLatin1String("0;(0)")) return QStringLiteral("0;(0)");
    if (format == QLatin1String("0.##")) return QStringLiteral("0.##");
    return QStringLiteral("0");
}

}  // namespace

QList<report::ExportColumn> GridExportColumns(const DatasetModel& model) {
    QList<report::ExportColumn> out;
    for (int c = 0; c < model.columns().size(); ++c) {
        const GridColumn& g = model.column(c);
        if (!g.visible) continue;
        report::ExportColumn e;
        e.column = c;
        e.field = g.field;
        e.title = g.upperTitle().isEmpty() ? g.lowerTitle() : g.upperTitle() + QStringLiteral(" - ") + g.lowerTitle();
        // Pixel width over seven, at least 8: 140 px gives 20, 35 px gives 8.
        e.width = std::max(8.0, g.width / 7.0);
        // Check-box and pick-list columns export as text even when they have a format.
        e.numeric = !g.format.isEmpty() && !g.checkBox && g.pickKeys.isEmpty();
        if (e.numeric) e.numberFormat = ExcelFormat(g.format);
        if (g.footer != FooterKind::None) {
            e.footerValue = model.footerValue(c);
        }
        out << e;
    }
    return out;
}
