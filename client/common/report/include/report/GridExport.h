#pragma once

#include "report/XlsxExport.h"

class QWidget;

namespace report {

// The grid export command of every list window. Without the export right (`allowExport`, the session's
// AllowExport2Excel) it says so and stops. Otherwise it asks where to save, suggesting `fileName` + ".xlsx"
// (default extension xlsx), writes the file and, when `openIt`, opens it in its associated program. A file
// that cannot be written is reported in a message. True when the file was written.
bool EhlibGridExport(QWidget* parent, const QAbstractItemModel& model, const QList<ExportColumn>& columns,
                     const QString& fileName, bool openIt, bool allowExport,
                     const ExportOptions& options = ExportOptions());

}  // namespace report
