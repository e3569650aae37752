#pragma once

#include "report/ReportData.h"

#include <QDialog>
#include <QPrinter>
#include <QTimer>

#include <memory>

class QLabel;
class QPlainTextEdit;
class QPrintPreviewWidget;

namespace report {

class Report;

// The template designer: the template's text beside a live preview over the given data (the current
// proforma). Saving writes the local file the designer was opened on (the template folder + its name);
// the file-management window uploads it to the store. A template that cannot be filled keeps the last good
// preview and shows why underneath.
class ReportDesigner : public QDialog {
    Q_OBJECT
public:
    ReportDesigner(const QString& path, const ReportData& data, QWidget* parent = nullptr);
    ~ReportDesigner() override;

    QString path() const { return path_; }
    QString text() const;
    void setText(const QString& text);
    bool isModified() const;
    // The message under the preview: empty while the template fills, otherwise why it does not.
    QString problem() const;
    int previewPages() const;

    // Writes the text to the file (UTF-8); false with a message box when it cannot be written.
    bool save();
    // Fills the template again now instead of waiting for the typing pause.
    void refreshPreview();
    // Opens the preview window over the current text (from which it may be printed).
    void openPreview();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QString path_;
    ReportData data_;
    std::unique_ptr<Report> report_;  // the last one that filled
    QPrinter printer_{QPrinter::HighResolution};
    QPlainTextEdit* editor_ = nullptr;
    QPrintPreviewWidget* preview_ = nullptr;
    QLabel* problem_ = nullptr;
    QTimer pause_;
};

}  // namespace report
