#pragma once

#include "report/ReportData.h"

#include <QByteArray>
#include <QMarginsF>
#include <QPageLayout>
#include <QSizeF>
#include <QString>

#include <memory>

class QPagedPaintDevice;
class QPainter;
class QPrinter;
class QTextDocument;

namespace report {

// ---- Template names and files --------------------------------------------------------------------------

// Template names are compared trimmed and without regard to case: " proformas.fr3" names "PROFORMAS.FR3".
QString NormalizedTemplateName(const QString& name);  // trimmed, upper case
bool SameTemplateName(const QString& a, const QString& b);

// Template bytes as text: UTF-8 with or without a byte-order mark.
QString TemplateText(const QByteArray& bytes);
// The file in `folder` whose name is the same template name as `name` (an exact match first, otherwise any
// case); an empty text when there is none. Only names inside the folder are considered: a name with a path
// separator or ".." finds nothing.
QString FindTemplateFile(const QString& folder, const QString& name);

// ---- A filled report -----------------------------------------------------------------------------------

// One template filled with one ReportData, laid out on pages. The template format is described in
// docs/reports.md: an HTML page with Mustache fields and sections over the datasets, optional header and
// footer blocks repeated on every page, and a page line giving paper, orientation and margins.
//
// Nothing here needs a screen (a QGuiApplication is enough): widgets show what this class paints.
class Report {
public:
    // Fills `templateText` with `data`. Failures (an empty template, a Mustache syntax error, an unknown
    // format name) leave the report not ok() with a message in error(); such a report has no pages.
    Report(const QString& templateText, const ReportData& data);
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    bool ok() const { return error_.isEmpty(); }
    QString error() const { return error_; }

    // The page the template asks for (A4 portrait with 10 mm margins unless its page line says otherwise).
    QPageLayout pageLayout() const { return pageLayout_; }

    // The filled HTML of the body and, for page `page` of `pages`, of the header and footer.
    QString bodyHtml() const { return bodyHtml_; }
    QString headerHtml(int page, int pages) const;
    QString footerHtml(int page, int pages) const;

    // Number of pages on the given page layout (the template's own when none is given).
    int pageCount(const QPageLayout& layout);
    int pageCount() { return pageCount(pageLayout_); }

    // Paints the pages on a printer or PDF writer, using its page layout (what the user chose in the page
    // setup) and, for a printer, its page range. False when the report is not ok or the device cannot be
    // painted on. With `pictureDpi`, each page goes to the device as one picture of that resolution: the
    // print preview needs that, because it records text runs and lays them out again one by one, which
    // loses the blanks and mirrored brackets at direction changes in right-to-left text.
    bool print(QPagedPaintDevice* device, qreal pictureDpi = 0);
    // Writes a PDF file / PDF bytes on the given layout (the template's own when none is given).
    bool writePdf(const QString& path, const QPageLayout& layout);
    bool writePdf(const QString& path) { return writePdf(path, pageLayout_); }
    QByteArray pdf(const QPageLayout& layout);
    QByteArray pdf() { return pdf(pageLayout_); }

    // Paints page `index` (0-based) of `layout` with the painter's origin at the top left corner of the
    // printable area and `unitsPerInch` device units to an inch.
    void paintPage(QPainter& painter, const QPageLayout& layout, int index, qreal unitsPerInch);

    // The body document laid out on `layout` (owned by the report).
    QTextDocument* body(const QPageLayout& layout);

private:
    struct Part;
    struct Layout;
    void layOut(const QPageLayout& layout);
    std::unique_ptr<QTextDocument> frameDocument(const QString& html, qreal width) const;

    ReportData data_;
    QString error_;
    QPageLayout pageLayout_;
    QString bodyHtml_;
    std::unique_ptr<Part> header_, footer_;
    std::unique_ptr<Layout> layout_;
};

}  // namespace report
