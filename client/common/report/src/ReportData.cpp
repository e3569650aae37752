/*
 * Keeps named row lists and named image bytes for reports, with names matched regardless of case.
 * datasetNames returns the spelling last given to setRows, and image names also ignore surrounding
 * spaces.
 */
#include "report/ReportData.h"

namespace report {

void ReportData::setRows(const QString& name, QList<Row> rows) {
    const QString key = name.toLower();
    // A later call with the same name in another case replaces both the rows and the remembered
    // spelling.
    names_.insert(key, name);
    datasets_.insert(key, std::move(rows));
}

void ReportData::setImage(const QString& name, const QByteArray& bytes) {
    images_.insert(name.trimmed().toLower(), bytes);
}

QStringList ReportData::datasetNames() const { return names_.values(); }

QList<ReportData::Row> ReportData::rows(const QString& name) const { return datasets_.value(name.toLower()); }

bool ReportData::hasDataset(const QString& name) const { return datasets_.contains(name.toLower()); }

QByteArray ReportData::image(const QString& name) const { return images_.value(name.trimmed().toLower()); }

}  // namespace report
