#pragma once

#include "report/Report.h"

#include <QDialog>
#include <QPrinter>

class QAction;
class QLabel;
class QPrintPreviewWidget;

namespace report {

// Resolution of the page pictures the on-screen preview shows (see Report::print).
inline constexpr qreal kPreviewDpi = 200;

// A print preview widget over `printer` that shows a report's pages as pictures, smoothly scaled, for the
// preview window and the designer.
QPrintPreviewWidget* NewReportPreview(QPrinter* printer, QWidget* parent);

// The preview window of a filled report: print, page setup, zoom, page turning and saving as PDF. Print goes
// straight to the default printer unless the printer dialog is switched on (the designer does). printed() is
// true, and the printed signal fires, only after the report was really sent to a printer from here;
// closing the window, cancelling the printer dialog, saving a PDF or changing the page set nothing.
class ReportPreviewDialog : public QDialog {
    Q_OBJECT
public:
    // The report must stay alive as long as the window.
    ReportPreviewDialog(Report& report, const QString& title, QWidget* parent = nullptr);

    bool printed() const { return printed_; }
    void setPrinterDialog(bool on) { printerDialog_ = on; }
    QPrinter* printer() { return &printer_; }
    QPrintPreviewWidget* preview() const { return preview_; }
    QAction* printAction() const { return printAction_; }
    QAction* pdfAction() const { return pdfAction_; }
    QAction* pageSetupAction() const { return pageSetupAction_; }

    // Paints the report on `printer` as it is set up; on success marks the report printed. The print
    // command calls this (after the printer dialog, when that is on).
    bool printTo(QPrinter* printer);
    // Saves the report as a PDF file on the current page setup.
    bool saveAsPdf(const QString& path);

signals:
    void reportPrinted();

private:
    void askAndPrint();
    void askAndSavePdf();
    void pageSetup();
    void updatePageLabel();

    Report& report_;
    QPrinter printer_{QPrinter::HighResolution};
    QPrintPreviewWidget* preview_ = nullptr;
    QLabel* pageLabel_ = nullptr;
    QAction* printAction_ = nullptr;
    QAction* pdfAction_ = nullptr;
    QAction* pageSetupAction_ = nullptr;
    bool printed_ = false;
    bool printerDialog_ = false;
};

// Shows a stored template filled with `data` in the preview window and answers whether the user printed it.
// `name` is the template's name for messages; an empty or missing template, or one that cannot be filled,
// is reported with InfoBox and nothing is shown.
bool PreviewReport(const QString& name, const QByteArray& templateBytes, const ReportData& data,
                   QWidget* parent = nullptr);

// The message PreviewReport shows for a template that is missing, empty or broken.
QString TemplateProblemMessage(const QString& name, const QString& error, bool missing);

}  // namespace report
