#pragma once

#include "report/ReportData.h"

#include <QByteArray>
#include <QString>

class Connection;
class Dataset;
class QWidget;

namespace report {

// The name of the proforma template, the one the designer command opens.
inline constexpr const char16_t* kProformaTemplate = u"PROFORMAS.FR3";

// Every row of an open dataset as report rows (field name -> value), for the printing window's mFactor and
// fFactor: data.setRows("fFactor", DatasetRows(printQ)). The dataset's current row is kept. Only a browsing
// dataset is read (none while a row is edited or inserted).
QList<ReportData::Row> DatasetRows(Dataset& dataset);

// The bytes of the template stored in sh_fastreport under `name` (trimmed, without regard to case). Empty
// when there is no such row, its content is null, or the query fails: a failed load never hands back an
// older template's content.
QByteArray LoadStoredTemplate(Connection& connection, const QString& name);

// The bytes of the template `name` in the local template folder (trimmed, without regard to case); empty
// when there is no such file there or it cannot be read.
QByteArray LoadTemplateFile(const QString& templateFolder, const QString& name);

// Get_FastReport: previews the stored template `name` filled with `data` (the printing window's mFactor and
// fFactor) and answers the printed flag: true only when the user sent it to a printer from the preview. A
// missing, empty or broken template is a message, not a preview, and answers false.
bool Get_FastReport(Connection& connection, const QString& name, const ReportData& data, QWidget* parent = nullptr);

// The design command: opens the local template `name` (the template folder + name) in the designer over
// `data`; saving writes that file. A template not yet in the folder starts empty and is created by saving.
void DesignReport(const QString& templateFolder, const ReportData& data, QWidget* parent = nullptr,
                  const QString& name = QString::fromUtf16(kProformaTemplate));

}  // namespace report
