#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QVariant>

class QAbstractItemModel;

namespace report {

// One grid column as the spreadsheet gets it.
struct ExportColumn {
    QString field{};         // the model column whose header (Qt::UserRole, else the display text) is this name
    QString title{};         // header text; the field name when empty
    double width = 12;       // in characters, as the grid shows it
    bool numeric = false;    // values go in as numbers (texts that are not numbers stay texts)
    QString numberFormat{};  // Excel number format of numeric cells, e.g. "#,##0"; empty = General
    QString footerText{};    // footer cell: footerValue when it is set, otherwise this text
    QVariant footerValue{};
    bool visible = true;
    int column = -1;  // the model column; when -1 it is found by `field`
};

// How the grid looks in the file: the grid's fonts and its title and footer colours (the default grid style
// when not given).
struct ExportOptions {
    ExportOptions();
    QString sheetName = QStringLiteral("Sheet1");  // later sheets are "Sheet2", ... (or "<name> 2", ...)
    bool footers = true;                           // a footer row after the data when any column has a footer
    bool rightToLeft = true;
    int maxRowsPerSheet = 65535;  // data rows; each sheet repeats the header row above them
    QFont font;
    QFont titleFont;
    QColor headerColor;
    QColor footerColor;
};

struct ExportResult {
    bool ok = false;
    QString error;  // why the file could not be written
    int sheets = 0;
    int rows = 0;  // data rows written
};

// Writes the model's rows (top-level rows, in model order) into an .xlsx file: a header row in the header
// colour, thin borders round header, data and footer cells, the columns' widths, numbers as numbers.
ExportResult ExportToXlsx(const QAbstractItemModel& model, const QList<ExportColumn>& columns, const QString& path,
                          const ExportOptions& options = ExportOptions());

// Every column of a model: field and title from its header, text columns of width 12.
QList<ExportColumn> ColumnsOf(const QAbstractItemModel& model);

}  // namespace report
