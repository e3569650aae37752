/*
 * Turns an HTML template with Mustache tags into paged output for screen, printer or PDF. The
 * constructor reads the page line, cuts out the header and footer blocks, and compiles them, to be
 * filled again on each page with page and pages values. It also fills the body once with the
 * report data. layOut loads the body into a QTextDocument at a fixed 600 dpi for the page's
 * content size, measures the frames, and paginates the body into slices of the height left between
 * them; the result is cached per content size. paintPage draws one page's header, body slice and
 * footer scaled to the device. print runs paintPage over all pages or a printer's ranges, and pdf
 * and writePdf run print on a PDF writer.
 */
#include "report/Report.h"

#include "Fill.h"
#include "Mirror.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QUrl>

namespace report {

// ---- Names and files ----------------------------------------------------------------------------------

QString NormalizedTemplateName(const QString& name) { return name.trimmed().toUpper(); }

// Names match when trimmed and case-folded, so "a.fr3 " equals "A.FR3".
bool SameTemplateName(const QString& a, const QString& b) {
    return NormalizedTemplateName(a) == NormalizedTemplateName(b);
}

QString TemplateText(const QByteArray& bytes) {
    QByteArray b = bytes;
    // A leading UTF-8 byte-order mark is dropped so it does not become a character at the start of
    // the text.
    if (b.startsWith("\xEF\xBB\xBF")) b.remove(0, 3);
    return QString::fromUtf8(b);
}

QString FindTemplateFile(const QString& folder, const QString& name) {
    const QString wanted = name.trimmed();
    // A name carrying a path separator or ".." returns empty, so only entries directly in `folder`
    // can be found.
    if (wanted.isEmpty() || wanted.contains(u'/') || wanted.contains(u'\\') || wanted.contains(u"..")) return {};
    const QDir dir(folder);
    // The exact name is tried first, then a case-insensitive scan that returns the first entry in
    // entryList order.
    if (QFileInfo(dir.filePath(wanted)).isFile()) return dir.filePath(wanted);
    for (const QString& entry : dir.entryList(QDir::Files)) {
        if (SameTemplateName(entry, wanted)) return dir.filePath(entry);
    }
    return {};
}

// ---- Documents ----------------------------------------------------------------------------------------

namespace {

// Layout happens on this resolution whatever the target, so a report has the same pages on screen, on paper
// and in a PDF; painting scales to the device.
constexpr qreal kLayoutDpi = 600;

// The paint device every report document is laid out on (only its resolution matters).
QPaintDevice* LayoutDevice() {
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        // 600 dpi is about 23622 dots per meter.
        const int dotsPerMeter = qRound(kLayoutDpi / 0.0254);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return &device;
}

// A report document reads images only from the report's data (by file name) or from data: URIs in the
// template; it never touches the disk or the network. An image it cannot find is left blank rather than
// drawn as a broken-image icon.
class ReportDocument : public QTextDocument {
public:
    explicit ReportDocument(const ReportData& data) : data_(data) {
        // Lengths in the document are measured against the 600 dpi device, not the screen.
        documentLayout()->setPaintDevice(LayoutDevice());
        QFont font;
        font.setFamilies({u"Tahoma"_qs, u"Noto Sans Arabic"_qs, u"Noto Naskh Arabic"_qs});
        font.setPointSizeF(10);
        setDefaultFont(font);
        QTextOption option = defaultTextOption();
        // Paragraphs default to right to left; SettleDirections makes this explicit per block
        // after loading.
        option.setTextDirection(Qt::RightToLeft);
        setDefaultTextOption(option);
        setDocumentMargin(0);
    }

protected:
    QVariant loadResource(int type, const QUrl& name) override {
        if (type != QTextDocument::ImageResource) return QVariant();
        QImage image;
        const QString text = name.toString();
        if (text.startsWith(u"data:", Qt::CaseInsensitive)) {
            const qsizetype comma = text.indexOf(u',');
            if (comma > 0) {
                // The payload after the comma is percent-decoded, then base64-decoded when the
                // header ends in ";base64".
                const QByteArray payload = QByteArray::fromPercentEncoding(text.mid(comma + 1).toLatin1());
                const bool base64 = text.left(comma).endsWith(u";base64", Qt::CaseInsensitive);
                image = QImage::fromData(base64 ? QByteArray::fromBase64(payload) : payload);
            }
        } else {
            // Any other name is looked up in the report data by its full URL text.
            image = QImage::fromData(data_.image(text));
        }
        // A transparent 1x1 image takes the place of one that could not be read.
        if (image.isNull()) {
            image = QImage(1, 1, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
        }
        return image;
    }

private:
    const ReportData& data_;
};

// Every paragraph without a dir of its own runs right to left. The alignments were swapped before loading
// (SwapTextSides); a paragraph marked left to right gets its author's sides back.
void SettleDirections(QTextDocument& doc) {
    QTextCursor cursor(&doc);
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat current = block.blockFormat();
        QTextBlockFormat format;
        // A paragraph with no dir of its own is made right to left.
        if (current.layoutDirection() == Qt::LayoutDirectionAuto) {
            format.setLayoutDirection(Qt::RightToLeft);
        } else if (current.layoutDirection() == Qt::LeftToRight) {
            // In a left-to-right paragraph, SwapTextSides has already turned the author's left
            // into right. Here it is turned back, because such a paragraph reads the sides as they
            // stand. Centered, justified and absolute alignments are left alone.
            const Qt::Alignment a = current.alignment();
            const Qt::Alignment horizontal = a & Qt::AlignHorizontal_Mask;
            if ((horizontal == Qt::AlignLeft || horizontal == Qt::AlignRight) && !(a & Qt::AlignAbsolute))
                format.setAlignment((a & ~Qt::AlignHorizontal_Mask) |
                                    (horizontal == Qt::AlignLeft ? Qt::AlignRight : Qt::AlignLeft));
            else
                continue;
        } else {
            continue;
        }
        // mergeBlockFormat changes only the direction or alignment set above and keeps the rest of
        // the block's format.
        cursor.setPosition(block.position());
        cursor.mergeBlockFormat(format);
    }
}

struct PageLine {
    QPageLayout layout;
    QString error;
};

// "<!--page A4 portrait margins=12,10,12,10-->": paper, orientation and margins in millimetres (one value
// for all four sides, or top,right,bottom,left as in CSS).
PageLine ParsePageLine(const QString& text) {
    PageLine out;
    // A4 portrait with 10 mm margins applies whether or not a page line is present.
    out.layout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                             QPageLayout::Millimeter);
    // "<!--page" written together, so an ordinary comment that begins with the word is not taken for it.
    static const QRegularExpression line(
        uR"(<!--page\s(.*?)-->)"_qs,
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const auto m = line.match(text);
    if (!m.hasMatch()) return out;
    // Words may come in any order and later ones win, so "a5 landscape a4" ends as A4 landscape.
    for (const QString& word : m.captured(1).split(QRegularExpression(uR"(\s+)"_qs), Qt::SkipEmptyParts)) {
        const QString w = word.toLower();
        if (w == u"a4")
            out.layout.setPageSize(QPageSize(QPageSize::A4));
        else if (w == u"a5")
            out.layout.setPageSize(QPageSize(QPageSize::A5));
        else if (w == u"a3")
            out.layout.setPageSize(QPageSize(QPageSize::A3));
        else if (w == u"letter")
            out.layout.setPageSize(QPageSize(QPageSize::Letter));
        else if (w == u"portrait")
            out.layout.setOrientation(QPageLayout::Portrait);
        else if (w == u"landscape")
            out.layout.setOrientation(QPageLayout::Landscape);
        else if (w.startsWith(u"margins=")) {
            QList<qreal> mm;
            for (const QString& v : w.mid(8).split(u',')) {
                bool ok = false;
                const qreal n = v.toDouble(&ok);
                // Each margin must be a number from 0 to 100 millimetres.
                if (!ok || n < 0 || n > 100) {
                    out.error = u"حاشیه نادرست در سطر صفحه: %1"_qs.arg(word);
                    return out;
                }
                mm << n;
            }
            // A single value stands for all four sides.
            if (mm.size() == 1) mm = {mm[0], mm[0], mm[0], mm[0]};
            if (mm.size() != 4) {
                out.error =
                    u"حاشیه‌ها یک عدد یا چهار عدد (بالا، راست، پایین، چپ) هستند: %1"_qs
                        .arg(word);
                return out;
            }
            // Clearing the minimum margins keeps the given margins from being refused for falling
            // under a minimum.
            out.layout.setMinimumMargins(QMarginsF());
            // CSS order top, right, bottom, left is mapped to left, top, right, bottom.
            // "12,10,14,8" gives left 8, top 12, right 10, bottom 14.
            out.layout.setMargins(QMarginsF(mm[3], mm[0], mm[1], mm[2]));
        } else {
            // Any unknown word rejects the whole template.
            out.error = u"واژه ناشناخته در سطر صفحه: %1"_qs.arg(word);
            return out;
        }
    }
    return out;
}

// Cuts the block "<!--name--> ... <!--/name-->" out of `text`; returns its inside (empty when absent).
QString TakeBlock(QString& text, const QString& name) {
    // Built on each call because the name varies. The non-greedy match pairs the first opening
    // with the first closing, and only that block is removed.
    const QRegularExpression block(
        uR"(<!--\s*%1\s*-->(.*?)<!--\s*/%1\s*-->)"_qs.arg(name),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const auto m = block.match(text);
    if (!m.hasMatch()) return {};
    const QString inside = m.captured(1);
    text.remove(m.capturedStart(), m.capturedLength());
    return inside;
}

QString StyleSheets(const QString& text) {
    // The frames are loaded as separate documents, so they need the template's CSS gathered from
    // every <style> element.
    static const QRegularExpression style(
        uR"(<style[^>]*>(.*?)</style>)"_qs,
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    QString css;
    for (auto it = style.globalMatch(text); it.hasNext();) css += it.next().captured(1) + u'\n';
    return css;
}

QVariantMap PageValues(int page, int pages) { return {{u"page"_qs, page}, {u"pages"_qs, pages}}; }

}  // namespace

struct Report::Part {
    detail::Compiled compiled;
    bool present = false;
};

struct Report::Layout {
    // The cache key: content size in inches. Every other length here is in 600 dpi layout units.
    QSizeF contentInches;  // what it was laid out for
    std::unique_ptr<QTextDocument> body;
    qreal width = 0, height = 0, headerHeight = 0, footerHeight = 0, bodyHeight = 0;
    int pages = 0;
};

Report::Report(const QString& templateText, const ReportData& data)
    : data_(data), header_(std::make_unique<Part>()), footer_(std::make_unique<Part>()) {
    if (templateText.trimmed().isEmpty()) {
        error_ = u"قالب چاپ خالی است."_qs;
        return;
    }
    // The page layout is kept even when the page line has an error.
    const PageLine page = ParsePageLine(templateText);
    pageLayout_ = page.layout;
    if (!page.error.isEmpty()) {
        error_ = page.error;
        return;
    }
    QString body = templateText;
    const QString css = StyleSheets(templateText);
    // Header and footer are cut from the body text before it is filled, so they never appear in
    // the body.
    for (auto [part, name] : {std::pair{header_.get(), u"header"_qs}, std::pair{footer_.get(), u"footer"_qs}}) {
        const QString inside = TakeBlock(body, name);
        part->present = !inside.trimmed().isEmpty();
        if (part->present) {
            // Each frame becomes a document of its own, with the shared CSS and a right-to-left
            // body.
            const QString wrapped = u"<html><head><style>"_qs + css + u"</style></head><body dir=\"rtl\">"_qs + inside +
                                    u"</body></html>"_qs;
            part->compiled = detail::Compile(wrapped);
            if (!part->compiled.error.isEmpty()) {
                error_ = part->compiled.error;
                return;
            }
        }
    }
    // The body gets no root values, so a {{page}} tag in the body renders empty.
    bodyHtml_ = detail::Fill(detail::Compile(body), data_, {}, &error_);
    if (!error_.isEmpty()) return;
    // Filling the frames once here reports their errors before anything is shown.
    for (Part* part : {header_.get(), footer_.get()}) {
        // The text is thrown away; this fill only surfaces errors that would otherwise appear page
        // by page.
        if (part->present) detail::Fill(part->compiled, data_, PageValues(1, 1), &error_);
        if (!error_.isEmpty()) return;
    }
}

Report::~Report() = default;

QString Report::headerHtml(int page, int pages) const {
    // No error pointer: the constructor has already reported fill errors, and a failure here
    // leaves the frame blank.
    return header_->present ? detail::Fill(header_->compiled, data_, PageValues(page, pages), nullptr) : QString();
}

QString Report::footerHtml(int page, int pages) const {
    return footer_->present ? detail::Fill(footer_->compiled, data_, PageValues(page, pages), nullptr) : QString();
}

std::unique_ptr<QTextDocument> Report::frameDocument(const QString& html, qreal width) const {
    auto doc = std::make_unique<ReportDocument>(data_);
    // The order matters: tables mirrored, sides swapped, HTML loaded, directions settled, and only
    // then the width set for layout.
    doc->setHtml(detail::SwapTextSides(detail::MirrorTables(html)));
    SettleDirections(*doc);
    doc->setTextWidth(width);
    return doc;
}

void Report::layOut(const QPageLayout& layout) {
    const QSizeF inches = layout.paintRect(QPageLayout::Inch).size();
    // Only a change of content size triggers a new layout. Different margins that leave the same
    // content size reuse the cached one.
    if (layout_ && layout_->contentInches == inches) return;
    auto l = std::make_unique<Layout>();
    l->contentInches = inches;
    l->width = inches.width() * kLayoutDpi;
    l->height = inches.height() * kLayoutDpi;
    // The frames are measured with a page number as wide as any the report will have.
    if (header_->present) l->headerHeight = frameDocument(headerHtml(999, 999), l->width)->size().height();
    if (footer_->present) l->footerHeight = frameDocument(footerHtml(999, 999), l->width)->size().height();
    // The body keeps at least one inch (600 units). A4 with 10 mm margins has about 10.9 inches,
    // or 6543 units; a 600-unit header and 400-unit footer leave 5543.
    l->bodyHeight = std::max<qreal>(l->height - l->headerHeight - l->footerHeight, kLayoutDpi);
    l->body = frameDocument(bodyHtml_, l->width);
    // The page size makes QTextDocument split the body into slices of bodyHeight.
    l->body->setPageSize(QSizeF(l->width, l->bodyHeight));
    l->pages = ok() ? l->body->pageCount() : 0;
    layout_ = std::move(l);
}

QTextDocument* Report::body(const QPageLayout& layout) {
    layOut(layout);
    return layout_->body.get();
}

int Report::pageCount(const QPageLayout& layout) {
    if (!ok()) return 0;
    layOut(layout);
    return layout_->pages;
}

void Report::paintPage(QPainter& painter, const QPageLayout& layout, int index, qreal unitsPerInch) {
    layOut(layout);
    const Layout& l = *layout_;
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, Qt::black);

    painter.save();
    // Scales from layout units to the device; a 1200 dpi device gives a factor of 2.
    painter.scale(unitsPerInch / kLayoutDpi, unitsPerInch / kLayoutDpi);
    if (header_->present) {
        // The frame is rebuilt for each page so it carries that page's number.
        auto doc = frameDocument(headerHtml(index + 1, l.pages), l.width);
        context.clip = QRectF(0, 0, l.width, l.headerHeight);
        painter.save();
        painter.setClipRect(context.clip);
        doc->documentLayout()->draw(&painter, context);
        painter.restore();
    }
    painter.save();
    // The body is drawn as one continuous document shifted up by `index` slices under a clip. With
    // index 2 and bodyHeight 5000, document y 10000 to 15000 lands just below the header.
    painter.translate(0, l.headerHeight);
    painter.setClipRect(QRectF(0, 0, l.width, l.bodyHeight));
    painter.translate(0, -index * l.bodyHeight);
    context.clip = QRectF(0, index * l.bodyHeight, l.width, l.bodyHeight);
    l.body->documentLayout()->draw(&painter, context);
    painter.restore();
    if (footer_->present) {
        auto doc = frameDocument(footerHtml(index + 1, l.pages), l.width);
        painter.save();
        // The footer sits at the bottom of the content area, whatever the body slice holds.
        painter.translate(0, l.height - l.footerHeight);
        context.clip = QRectF(0, 0, l.width, l.footerHeight);
        painter.setClipRect(context.clip);
        doc->documentLayout()->draw(&painter, context);
        painter.restore();
    }
    painter.restore();
}

bool Report::print(QPagedPaintDevice* device, qreal pictureDpi) {
    if (!ok() || !device) return false;
    const QPageLayout layout = device->pageLayout();
    const int pages = pageCount(layout);
    QPageRanges ranges;
    // Only a QPrinter carries page ranges; with none, every page is printed.
    if (auto* printer = dynamic_cast<QPrinter*>(device)) ranges = printer->pageRanges();
    QPainter painter;
    if (!painter.begin(device)) return false;
    bool first = true;
    for (int i = 0; i < pages; ++i) {
        // Ranges are 1-based, while `i` counts from 0.
        if (!ranges.isEmpty() && !ranges.contains(i + 1)) continue;
        // A new page is started before every printed page except the first.
        if (!first && !device->newPage()) return false;
        first = false;
        // A zero or negative pictureDpi draws straight onto the device.
        if (pictureDpi <= 0) {
            paintPage(painter, layout, i, device->logicalDpiY());
            continue;
        }
        const QSizeF inches = layout.paintRect(QPageLayout::Inch).size();
        // Otherwise the page is rendered to a white image at pictureDpi and drawn stretched over
        // the content area in device units.
        QImage page((inches * pictureDpi).toSize(), QImage::Format_RGB32);
        page.fill(Qt::white);
        page.setDotsPerMeterX(qRound(pictureDpi / 0.0254));
        page.setDotsPerMeterY(qRound(pictureDpi / 0.0254));
        {
            QPainter onPage(&page);
            onPage.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                                  QPainter::SmoothPixmapTransform);
            paintPage(onPage, layout, i, pictureDpi);
        }
        painter.drawImage(QRectF(QPointF(0, 0), inches * device->logicalDpiY()), page);
    }
    // The result reports whether the painter finished cleanly.
    return painter.end();
}

QByteArray Report::pdf(const QPageLayout& layout) {
    if (!ok()) return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setCreator(u"vezured"_qs);
        // The writer is set to 1200 dpi, so paintPage scales layout units by 2.
        writer.setResolution(1200);
        writer.setPageLayout(layout);
        // The writer lives in its own scope so it finishes the PDF before the bytes are returned.
        // A failed print gives an empty result.
        if (!print(&writer)) return {};
    }
    return bytes;
}

bool Report::writePdf(const QString& path, const QPageLayout& layout) {
    const QByteArray bytes = pdf(layout);
    if (bytes.isEmpty()) return false;
    QFile file(path);
    // Returns false for an empty PDF, a file that will not open, a short write or a failed flush.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

}  // namespace report
