#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace report {

// The data a template is filled from: named datasets (the printing window publishes "mFactor", the proforma
// header with one row, and "fFactor", its lines), plus named images (a logo read from the file store).
// Dataset and field names are matched without regard to case, so "pr_Num", "PR_NUM" and "pr_num" are one
// field; the data layer may hand columns over in whatever case the server spells them.
class ReportData {
public:
    using Row = QVariantMap;

    // Replaces the dataset `name` (an empty list is a dataset without rows).
    void setRows(const QString& name, QList<Row> rows);
    void setImage(const QString& name, const QByteArray& bytes);

    QStringList datasetNames() const;            // as given
    QList<Row> rows(const QString& name) const;  // empty for an unknown name
    bool hasDataset(const QString& name) const;
    // The bytes of the image `name` (the file name used in the template, matched without regard to case);
    // empty when unknown.
    QByteArray image(const QString& name) const;

private:
    QMap<QString, QString> names_;        // lower-case name -> name as given
    QMap<QString, QList<Row>> datasets_;  // keyed by lower-case name
    QMap<QString, QByteArray> images_;    // keyed by lower-case name
};

}  // namespace report
