#pragma once

#include "report/XlsxExport.h"

class DatasetModel;

// The spreadsheet columns of a grid, for the grid export: the visible columns in grid order, each found by its
// model column, titled as the grid shows it (a two-level title as "upper - lower"). A column with a number
// format is written as numbers in the matching Excel format (",0." -> "#,##0"); pick lists, check boxes and
// text columns as the grid shows them.
QList<report::ExportColumn> GridExportColumns(const DatasetModel& model);
