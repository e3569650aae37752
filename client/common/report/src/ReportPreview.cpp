/*
 * Builds the print preview widget used for reports, and a dialog around it with a toolbar to
 * print, set up pages, save a PDF, zoom and move between pages. The dialog works on a Report owned
 * by the caller and copies its page layout to the dialog's own printer. Each preview repaint calls
 * print at kPreviewDpi. PreviewReport turns template bytes into a Report and shows a message box
 * for a missing or broken template. Otherwise it shows the dialog and returns whether anything was
 * printed.
 */
#include "report/ReportPreview.h"

#include "common/MessageBoxes.h"

#include <QAction>
#include <QFileDialog>
#include <QGraphicsView>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace report {

QPrintPreviewWidget* NewReportPreview(QPrinter* printer, QWidget* parent) {
    auto* preview = new QPrintPreviewWidget(printer, parent);
    preview->setLayoutDirection(Qt::LeftToRight);  // pages run top to bottom; only the toolbars are mirrored
    // The pages are pictures: scaled down without smoothing, thin strokes of the letters would vanish.
    if (auto* view = preview->findChild<QGraphicsView*>())
        view->setRenderHints(view->renderHints() | QPainter::SmoothPixmapTransform | QPainter::Antialiasing);
    return preview;
}

ReportPreviewDialog::ReportPreviewDialog(Report& report, const QString& title, QWidget* parent)
    : QDialog(parent), report_(report) {
    setWindowTitle(title);
    setLayoutDirection(Qt::RightToLeft);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    printer_.setPageLayout(report_.pageLayout());
    printer_.setDocName(title);

    preview_ = NewReportPreview(&printer_, this);
    connect(preview_, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter* p) { report_.print(p, kPreviewDpi); });
    // previewChanged fires after page moves and re-renders, which keeps the label's page counts
    // current.
    connect(preview_, &QPrintPreviewWidget::previewChanged, this, &ReportPreviewDialog::updatePageLabel);

    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    printAction_ = bar->addAction(u"چاپ"_qs, this, &ReportPreviewDialog::askAndPrint);
    printAction_->setShortcut(QKeySequence::Print);
    pageSetupAction_ = bar->addAction(u"تنظیم صفحه"_qs, this, &ReportPreviewDialog::pageSetup);
    pdfAction_ = bar->addAction(u"ذخیره PDF"_qs, this, &ReportPreviewDialog::askAndSavePdf);
    bar->addSeparator();
    bar->addAction(u"بزرگ‌نمایی"_qs, preview_, [this] { preview_->zoomIn(); })
        ->setShortcut(QKeySequence::ZoomIn);
    bar->addAction(u"کوچک‌نمایی"_qs, preview_, [this] { preview_->zoomOut(); })
        ->setShortcut(QKeySequence::ZoomOut);
    bar->addAction(u"تمام صفحه"_qs, preview_, &QPrintPreviewWidget::fitInView);
    bar->addAction(u"هم‌عرض پنجره"_qs, preview_, &QPrintPreviewWidget::fitToWidth);
    bar->addSeparator();
    bar->addAction(u"صفحه قبل"_qs, preview_, [this] { preview_->setCurrentPage(preview_->currentPage() - 1); });
    pageLabel_ = new QLabel(this);
    bar->addWidget(pageLabel_);
    bar->addAction(u"صفحه بعد"_qs, preview_, [this] { preview_->setCurrentPage(preview_->currentPage() + 1); });
    bar->addSeparator();
    bar->addAction(u"بستن"_qs, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(preview_, 1);
    resize(900, 1000);
}

void ReportPreviewDialog::updatePageLabel() {
    // On page 2 of 5 the label reads " 2 / 5 ".
    pageLabel_->setText(u" %1 / %2 "_qs.arg(preview_->currentPage()).arg(preview_->pageCount()));
}

bool ReportPreviewDialog::printTo(QPrinter* printer) {
    // Real printing calls print without the preview DPI. printed_ and reportPrinted are set only
    // when that print succeeds.
    if (!report_.print(printer)) return false;
    printed_ = true;
    emit reportPrinted();
    return true;
}

// The PDF uses this dialog's printer layout, so changes made in page setup carry into it.
bool ReportPreviewDialog::saveAsPdf(const QString& path) { return report_.writePdf(path, printer_.pageLayout()); }

void ReportPreviewDialog::askAndPrint() {
    // Without the printer dialog, the job goes straight to the printer's current settings.
    if (printerDialog_) {
        QPrintDialog dialog(&printer_, this);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange);
        // The page range is bounded by the report's page count under the current layout, for
        // example 1 to 3 for a three-page report.
        dialog.setMinMax(1, report_.pageCount(printer_.pageLayout()));
        if (dialog.exec() != QDialog::Accepted) return;
    }
    if (!printTo(&printer_)) InfoBox(u"چاپ انجام نشد."_qs);
    // The preview is rebuilt because the print dialog may have changed the printer's settings.
    preview_->updatePreview();
}

void ReportPreviewDialog::askAndSavePdf() {
    QString path = QFileDialog::getSaveFileName(this, u"ذخیره PDF"_qs, windowTitle() + u".pdf"_qs, u"PDF (*.pdf)"_qs);
    if (path.isEmpty()) return;
    // A name typed as "invoice" is saved as "invoice.pdf", while "A.PDF" is kept as it is.
    if (!path.endsWith(u".pdf", Qt::CaseInsensitive)) path += u".pdf"_qs;
    if (!saveAsPdf(path)) InfoBox(u"فایل PDF ذخیره نشد."_qs);
}

void ReportPreviewDialog::pageSetup() {
    QPageSetupDialog dialog(&printer_, this);
    // Only an accepted dialog changes the layout, so only then are the pages rendered again.
    if (dialog.exec() == QDialog::Accepted) preview_->updatePreview();
}

QString TemplateProblemMessage(const QString& name, const QString& error, bool missing) {
    // missing means the template text was empty, and in that case the error text is not shown.
    if (missing)
        return u"قالب چاپ «%1» پیدا نشد یا خالی است. قالب را از مدیریت فایل های جانبی بارگذاری کنید."_qs.arg(
            NormalizedTemplateName(name));
    return u"قالب چاپ «%1» قابل استفاده نیست:\n%2"_qs.arg(NormalizedTemplateName(name), error);
}

bool PreviewReport(const QString& name, const QByteArray& templateBytes, const ReportData& data, QWidget* parent) {
    const QString text = TemplateText(templateBytes);
    // A template of only whitespace counts as missing, not as broken.
    if (text.trimmed().isEmpty()) {
        InfoBox(TemplateProblemMessage(name, QString(), true));
        return false;
    }
    Report report(text, data);
    if (!report.ok()) {
        InfoBox(TemplateProblemMessage(name, report.error(), false));
        return false;
    }
    ReportPreviewDialog dialog(report, NormalizedTemplateName(name), parent);
    dialog.exec();
    // The Report lives in this function's frame and outlasts the dialog that refers to it.
    return dialog.printed();
}

}  // namespace report
