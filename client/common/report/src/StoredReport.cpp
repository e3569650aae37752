/*
 * Connects reports to the database and to template files. DatasetRows copies each record of a
 * browsing Dataset into report rows, then puts the cursor back. LoadStoredTemplate fetches a
 * template's bytes from the database by name, and LoadTemplateFile reads them from a folder.
 * Get_FastReport previews a stored template. DesignReport opens the designer on a template file,
 * and when the name is a plain file name it builds a new path for one.
 */
#include "report/StoredReport.h"

#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/Objects.h"
#include "report/FileStore.h"
#include "report/Report.h"
#include "report/ReportDesigner.h"
#include "report/ReportPreview.h"

#include <QDir>
#include <QFile>

namespace report {

QList<ReportData::Row> DatasetRows(Dataset& dataset) {
    QList<ReportData::Row> rows;
    // Moving the cursor of a row being edited would post it: a print must not write.
    if (dataset.state() != Dataset::State::Browse || dataset.isEmpty()) return rows;
    const QStringList fields = dataset.fieldNames();
    // The cursor is restored afterwards, and a negative recNo lands on row 0.
    const int current = dataset.recNo();
    rows.reserve(dataset.recordCount());
    for (int i = 0; i < dataset.recordCount(); ++i) {
        dataset.moveTo(i);
        ReportData::Row row;
        for (const QString& field : fields) row.insert(field, dataset.value(field));
        rows.append(std::move(row));
    }
    dataset.moveTo(std::max(current, 0));
    return rows;
}

QByteArray LoadStoredTemplate(Connection& connection, const QString& name) {
    // The name goes in as a parameter: it is compared in upper case on both sides, so a stored
    // "Proformas.fr3" answers " proformas.FR3 ".
    const QString sql = u"select  upper(filename) filename, fileprn from %1\r\nwhere upper(filename)=:fn"_qs.arg(
        QLatin1String(obj::FastReport));
    try {
        const ExecResult result = connection.execute(sql, {{u"fn"_qs, NormalizedTemplateName(name)}});
        const ResultSet* rows = result.lastRows();
        // No result set, no row or no fileprn column each give empty bytes, which the preview
        // reports as a missing template.
        if (!rows || rows->rows.isEmpty()) return {};
        const int column = rows->indexOf(u"fileprn"_qs);
        return column < 0 ? QByteArray() : rows->rows.first().value(column).toByteArray();
    } catch (const DbError&) {
        return {};  // the preview then says the template is missing
    }
}

QByteArray LoadTemplateFile(const QString& templateFolder, const QString& name) {
    const QString path = FindTemplateFile(templateFolder, name);
    QFile file(path);
    // No matching file and an unreadable file both give empty bytes.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

bool Get_FastReport(Connection& connection, const QString& name, const ReportData& data, QWidget* parent) {
    return PreviewReport(NormalizedTemplateName(name), LoadStoredTemplate(connection, name), data, parent);
}

void DesignReport(const QString& templateFolder, const ReportData& data, QWidget* parent, const QString& name) {
    QString path = FindTemplateFile(templateFolder, name);
    // When no file exists yet but the name is a plain file name, the designer gets a new path in
    // the folder, and its save creates the file.
    if (path.isEmpty() && IsPlainFileName(name.trimmed()))
        path = QDir(templateFolder).filePath(NormalizedTemplateName(name));
    // A name that is neither found nor a plain file name opens nothing.
    if (path.isEmpty()) return;
    ReportDesigner designer(path, data, parent);
    designer.exec();
}

}  // namespace report
