/*
 * A dialog for editing a report template's text beside a live preview of it, rendered with the
 * given data. Each edit restarts a 400 ms single-shot timer, and its timeout rebuilds the Report.
 * A template that fails to build leaves the last good report on show and puts its error in the red
 * label. save writes the text back through QSaveFile, and closing offers to save unsaved changes
 * first.
 */
#include "report/ReportDesigner.h"

#include "common/MessageBoxes.h"
#include "report/Report.h"
#include "report/ReportPreview.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QVBoxLayout>

namespace report {

ReportDesigner::ReportDesigner(const QString& path, const ReportData& data, QWidget* parent)
    : QDialog(parent), path_(path), data_(data) {
    setWindowTitle(u"طراحی قالب چاپ - %1"_qs.arg(QFileInfo(path).fileName()));
    setLayoutDirection(Qt::RightToLeft);
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    editor_ = new QPlainTextEdit(this);
    editor_->setLayoutDirection(Qt::LeftToRight);  // markup reads left to right
    // Not a fixed-pitch font: those draw the Persian texts of a template letter by letter, unjoined.
    editor_->setLineWrapMode(QPlainTextEdit::NoWrap);

    preview_ = NewReportPreview(&printer_, this);
    // The preview asks for pages whenever it updates. Until a template has built, report_ is null
    // and the pages stay blank.
    connect(preview_, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* p) {
        if (report_) report_->print(p, kPreviewDpi);
    });
    problem_ = new QLabel(this);
    problem_->setWordWrap(true);
    problem_->setStyleSheet(u"color: #a00000"_qs);

    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(preview_, 1);
    preview_->fitToWidth();
    rightLayout->addWidget(problem_);
    auto* splitter = new QSplitter(this);
    splitter->addWidget(editor_);
    splitter->addWidget(right);
    splitter->setSizes({700, 700});

    auto* saveBtn = new QPushButton(u"ذخیره"_qs, this);
    auto* previewBtn = new QPushButton(u"پیش نمایش و چاپ"_qs, this);
    auto* closeBtn = new QPushButton(u"بستن"_qs, this);
    connect(saveBtn, &QPushButton::clicked, this, &ReportDesigner::save);
    connect(previewBtn, &QPushButton::clicked, this, &ReportDesigner::openPreview);
    connect(closeBtn, &QPushButton::clicked, this, &QDialog::close);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(saveBtn);
    buttons->addWidget(previewBtn);
    buttons->addStretch();
    buttons->addWidget(closeBtn);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);
    resize(1400, 900);

    pause_.setSingleShot(true);
    pause_.setInterval(400);
    connect(&pause_, &QTimer::timeout, this, &ReportDesigner::refreshPreview);
    // Each keystroke restarts the timer, so the report is rebuilt only after typing has paused for
    // 400 ms.
    connect(editor_, &QPlainTextEdit::textChanged, &pause_, qOverload<>(&QTimer::start));

    QFile file(path_);
    if (file.open(QIODevice::ReadOnly)) editor_->setPlainText(TemplateText(file.readAll()));
    // Filling the editor marked the document modified. Clearing the flag here means that closing
    // an untouched template does not ask to save.
    editor_->document()->setModified(false);
    refreshPreview();
}

ReportDesigner::~ReportDesigner() = default;

QString ReportDesigner::text() const { return editor_->toPlainText(); }

void ReportDesigner::setText(const QString& text) {
    editor_->setPlainText(text);
    editor_->document()->setModified(true);
}

bool ReportDesigner::isModified() const { return editor_->document()->isModified(); }

QString ReportDesigner::problem() const { return problem_->text(); }

int ReportDesigner::previewPages() const { return report_ ? report_->pageCount(printer_.pageLayout()) : 0; }

void ReportDesigner::refreshPreview() {
    // Stopping the timer drops a rebuild already queued by typing or by setPlainText, since this
    // call covers it.
    pause_.stop();
    auto next = std::make_unique<Report>(text(), data_);
    // A failed build keeps the previous report_ and preview, so the pages show the last text that
    // worked while the label names the problem.
    if (!next->ok()) {
        problem_->setText(next->error());
        return;
    }
    problem_->clear();
    report_ = std::move(next);
    // The printer takes the template's page layout before the preview repaints, so page size and
    // margins follow the template.
    printer_.setPageLayout(report_->pageLayout());
    preview_->updatePreview();
}

bool ReportDesigner::save() {
    QSaveFile file(path_);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old template intact.
    if (!file.open(QIODevice::WriteOnly) || file.write(text().toUtf8()) < 0 || !file.commit()) {
        InfoBox(u"ذخیره قالب در «%1» انجام نشد: %2"_qs.arg(path_, file.errorString()));
        return false;
    }
    editor_->document()->setModified(false);
    return true;
}

void ReportDesigner::openPreview() {
    refreshPreview();
    // The label is checked too, because report_ may still hold an earlier good build while the
    // current text fails.
    if (!report_ || !problem_->text().isEmpty()) {
        InfoBox(TemplateProblemMessage(QFileInfo(path_).fileName(), problem_->text(), text().trimmed().isEmpty()));
        return;
    }
    ReportPreviewDialog dialog(*report_, QFileInfo(path_).fileName(), this);
    dialog.setPrinterDialog(true);
    dialog.exec();
}

void ReportDesigner::closeEvent(QCloseEvent* event) {
    // Closing is refused only when the user chose to save and the save failed. Declining the
    // question discards the edits.
    if (isModified() && ConfirmBox(u"تغییرات قالب ذخیره شود؟"_qs) && !save()) {
        event->ignore();
        return;
    }
    event->accept();
}

}  // namespace report
