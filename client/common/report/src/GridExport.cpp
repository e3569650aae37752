/*
 * Exports a model's chosen columns to an .xlsx file that the user names in a save dialog, or
 * refuses with a message when export is not allowed. It can open the written file afterwards, and
 * it returns true only when a file was written.
 */
#include "report/GridExport.h"

#include "common/MessageBoxes.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

namespace report {

bool EhlibGridExport(QWidget* parent, const QAbstractItemModel& model, const QList<ExportColumn>& columns,
                     const QString& fileName, bool openIt, bool allowExport, const ExportOptions& options) {
    if (!allowExport) {
        InfoBox(u"شما مجوز ارسال به اکسل ندارید."_qs);
        return false;
    }
    // No start folder: the system's dialog opens where it likes.
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({u"Excel (*.xlsx)"_qs, u"All files (*)"_qs});
    // The suffix is added when the user types a name without one.
    dialog.setDefaultSuffix(u"XLSX"_qs);
    dialog.selectFile(fileName + u".xlsx"_qs);
    // Cancelling, or ending with no file chosen, returns false without a message.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    const QString path = dialog.selectedFiles().constFirst();

    const ExportResult result = ExportToXlsx(model, columns, path, options);
    if (!result.ok) {
        InfoBox(result.error);
        return false;
    }
    if (openIt) QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    return true;
}

}  // namespace report
