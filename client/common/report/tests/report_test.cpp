#include "PdfText.h"
#include "ProformaFixture.h"
#include "report/NumberFormat.h"
#include "report/Report.h"

#include <QAbstractTextDocumentLayout>
#include "TestApp.h"
#include <QBuffer>
#include <QImage>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QUrl>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace report;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

QString Fill(const QString& text, const ReportData& data = ProformaData()) {
    Report r(text, data);
    EXPECT_TRUE(r.ok()) << r.error().toStdString();
    return r.bodyHtml();
}

QString TemplateFile(const QString& name) {
    QFile f(QStringLiteral(REPORT_TEMPLATES_DIR) + u'/' + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return TemplateText(f.readAll());
}

// How many times `what` occurs in `text`.
int Count(const QString& text, const QString& what) { return int(text.count(what)); }

// A logo of 120x60 pixels as PNG bytes.
QByteArray Logo() {
    QImage image(120, 60, QImage::Format_RGB32);
    image.fill(QColor(20, 60, 140));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The sizes ("120x60") of the images poppler finds in a PDF.
QStringList PdfImageSizes(const QByteArray& pdf) {
    QTemporaryDir dir;
    QFile f(dir.filePath(u"i.pdf"_qs));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pdf);
    f.close();
    QProcess p;
    p.start(u"pdfimages"_qs, {u"-list"_qs, f.fileName()});
    EXPECT_TRUE(p.waitForFinished(30000));
    QStringList sizes;
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : lines.mid(2)) {  // two title lines
        const QStringList cells = line.simplified().split(u' ');
        if (cells.size() > 4 && cells[2] == u"image")  // not the transparency masks
            sizes << cells[3] + u'x' + cells[4];
    }
    return sizes;
}

int PdfImages(const QByteArray& pdf) { return int(PdfImageSizes(pdf).size()); }

}  // namespace

TEST(NumberFormat, AmountsRemaindersWordsDigits) {
    struct Case {
        double value;
        const char16_t* amount;
        const char16_t* remainder;
        const char16_t* words;
    };
    const Case cases[] = {
        {0, u"0", u"0", u"صفر"},
        {999, u"999", u"999", u"نهصد و نود و نه"},
        {1000, u"1,000", u"1,000", u"یک هزار"},
        {1500.5, u"1,501", u"1,501", u"یک هزار و پانصد و یک"},  // halves away from zero
        {-1500.5, u"-1,501", u"(1,501)", u"منفی یک هزار و پانصد و یک"},
        {1250000, u"1,250,000", u"1,250,000", u"یک میلیون و دویست و پنجاه هزار"},
        {2013000017, u"2,013,000,017", u"2,013,000,017", u"دو میلیارد و سیزده میلیون و هفده"},
        {7300000000000, u"7,300,000,000,000", u"7,300,000,000,000", u"هفت تریلیون و سیصد میلیارد"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(FormatAmount(c.value), QString::fromUtf16(c.amount));
        EXPECT_EQ(FormatRemainder(c.value), QString::fromUtf16(c.remainder));
        EXPECT_EQ(PersianWords(c.value), QString::fromUtf16(c.words));
    }
    EXPECT_EQ(PersianDigits(u"1,250.5 و 1403/05/21"_qs), u"۱٬۲۵۰٫۵ و ۱۴۰۳/۰۵/۲۱"_qs);

    EXPECT_EQ(NumberOf(u" -3.5 "_qs), -3.5);
    EXPECT_FALSE(NumberOf(u"1403/05/21"_qs));
    EXPECT_FALSE(NumberOf(QVariant()));
    EXPECT_EQ(PlainText(3.0e10), u"30000000000"_qs);  // no exponent for big whole amounts
    EXPECT_EQ(PlainText(2.50), u"2.5"_qs);
    EXPECT_EQ(PlainText(QVariant()), QString());
}

TEST(TemplateNames, ComparedTrimmedWithoutCase) {
    EXPECT_TRUE(SameTemplateName(u" proformas.fr3 "_qs, u"PROFORMAS.FR3"_qs));
    EXPECT_FALSE(SameTemplateName(u"PROFORMAS.FR3"_qs, u"SENDPROFORMAS.FR3"_qs));
    EXPECT_EQ(NormalizedTemplateName(u"  SendProformas.fr3\t"_qs), u"SENDPROFORMAS.FR3"_qs);

    QTemporaryDir dir;
    QFile f(dir.filePath(u"PROFORMAS.FR3"_qs));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xEF\xBB\xBF<p>\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85</p>");  // UTF-8 with a byte-order mark
    f.close();
    const QString found = FindTemplateFile(dir.path(), u"proformas.fr3 "_qs);
    EXPECT_EQ(QFileInfo(found).fileName(), u"PROFORMAS.FR3"_qs);
    QFile in(found);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(TemplateText(in.readAll()), u"<p>سلام</p>"_qs);
    EXPECT_TRUE(FindTemplateFile(dir.path(), u"SENDPROFORMAS.FR3"_qs).isEmpty());
    EXPECT_TRUE(FindTemplateFile(dir.path(), u"../PROFORMAS.FR3"_qs).isEmpty());
}

TEST(Fill, FieldsSectionsAndFormats) {
    App();
    ReportData data;
    data.setRows(u"mFactor"_qs, {{{u"IC_NAME"_qs, u"<علی & رضا>"_qs},
                                  {u"net_Price"_qs, 1250000.0},
                                  {u"cust_pay"_qs, 1300000},
                                  {u"bossdiscount"_qs, 0},
                                  {u"pr_Desc"_qs, QString()},
                                  {u"sdate"_qs, u"1403/05/21"_qs}}});
    data.setRows(u"fFactor"_qs, {{{u"val"_qs, 1}, {u"mat_Name"_qs, u"تشک"_qs}},
                                 {{u"val"_qs, 1}, {u"mat_Name"_qs, u"بالش"_qs}},
                                 {{u"val"_qs, 2}, {u"mat_Name"_qs, u"تخفیف"_qs}}});
    struct Case {
        const char16_t* text;
        const char16_t* filled;
    };
    const Case cases[] = {
        // names without regard to case; data text is escaped
        {u"{{#mfactor}}{{ic_Name}}{{/MFACTOR}}", u"&lt;علی &amp; رضا&gt;"},
        {u"{{#mFactor}}{{net_price}}|{{net_Price|amount}}|{{net_Price|amount|fa}}{{/mFactor}}",
         u"1250000|1,250,000|۱٬۲۵۰٬۰۰۰"},
        {u"{{#mFactor}}{{net_Price-cust_pay|remain}} {{net_Price - cust_pay|amount}}{{/mFactor}}", u"(50,000) -50,000"},
        {u"{{#mFactor}}{{net_Price|words}}{{/mFactor}}", u"یک میلیون و دویست و پنجاه هزار"},
        {u"{{#mFactor}}{{sdate|fa}}{{/mFactor}}", u"۱۴۰۳/۰۵/۲۱"},
        // sections: rows, number literals to pick rows, zero and empty values are false
        {u"{{#fFactor}}{{_row}}.{{mat_Name}} {{/fFactor}}", u"1.تشک 2.بالش 3.تخفیف "},
        {u"{{#fFactor}}{{^val-1|nonzero}}{{mat_Name}},{{/val-1|nonzero}}{{/fFactor}}", u"تشک,بالش,"},
        {u"{{#mFactor}}[{{#bossdiscount|nonzero}}B{{/bossdiscount|nonzero}}]{{/mFactor}}", u"[]"},
        {u"{{#mFactor}}[{{#pr_Desc}}D{{/pr_Desc}}{{^pr_Desc}}-{{/pr_Desc}}]{{/mFactor}}", u"[-]"},
        // the header row's fields are visible inside the lines
        {u"{{#mFactor}}{{#fFactor}}{{sdate}} {{/fFactor}}{{/mFactor}}", u"1403/05/21 1403/05/21 1403/05/21 "},
        // unknown fields and datasets print nothing
        {u"[{{nothing}}{{#noSuchSet}}x{{/noSuchSet}}]", u"[]"},
        // an ordinary comment is not the page line
        {u"<!-- page numbers are in the footer -->ok", u"<!-- page numbers are in the footer -->ok"},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(Fill(text, data), QString::fromUtf16(c.filled));
    }
}

TEST(Fill, BrokenTemplatesReportAnErrorInsteadOfFailing) {
    App();
    const char16_t* broken[] = {
        u"",
        u"   \n ",
        u"{{#fFactor}}open",
        u"{{#fFactor}}x{{/mFactor}}",
        u"x{{/fFactor}}",
        u"{{net_Price|money}}",
        u"{{net_Price * 2}}",
        u"{{net_Price",
        u"{{=<% %>=}}",
        u"<!--page A4 portrait margins=10,10-->",
        u"<!--page B7-->",
    };
    for (const char16_t* text : broken) {
        SCOPED_TRACE(QString::fromUtf16(text).toStdString());
        Report r(QString::fromUtf16(text), ProformaData());
        EXPECT_FALSE(r.ok());
        EXPECT_FALSE(r.error().isEmpty());
        EXPECT_EQ(r.pageCount(), 0);
        EXPECT_TRUE(r.pdf().isEmpty());
    }
}

// Both shipped templates over a proforma: everything the customer and the warehouse read is in the PDF, on
// one A4 page. (The dispatch note is printed over the goods lines only.)
TEST(Templates, ProformaAndDispatchNoteFillAnA4Page) {
    App();
    ReportData data = ProformaData();
    data.setImage(u"logo.jpg"_qs, Logo());
    Report proforma(TemplateFile(u"PROFORMAS.FR3"_qs), data);
    ASSERT_TRUE(proforma.ok()) << proforma.error().toStdString();
    EXPECT_EQ(proforma.pageLayout().pageSize().id(), QPageSize::A4);
    EXPECT_EQ(proforma.pageLayout().orientation(), QPageLayout::Portrait);
    EXPECT_EQ(proforma.pageCount(), 1);
    const QByteArray pdf = proforma.pdf();
    QString text = PdfText(pdf, 0, 0, QStringLiteral(REPORT_OUTPUT_DIR "/PROFORMAS.FR3.pdf"));
    for (const QString& expected : {u"مهدی رضایی"_qs, u"فروشگاه ونک"_qs, u"10482"_qs, u"1403/05/21"_qs, u"310457"_qs,
                                    u"بالش طبی مموری فوم"_qs, u"128,500,000"_qs,  // a line's unit price
                                    u"147,200,000"_qs, u"13,770,000"_qs, u"1,500,000"_qs, u"13,343,000"_qs,  // totals
                                    u"145,273,000"_qs, u"100,000,000"_qs, u"45,273,000"_qs,  // net, paid, remainder
                                    u"صد و چهل و پنج میلیون و دویست و هفتاد و سه هزار"_qs, u"صفحه 1 از 1"_qs})
        EXPECT_TRUE(Holds(text, expected)) << expected.toStdString() << "\n" << text.toStdString();
    EXPECT_EQ(PdfImages(pdf), 1);  // the logo

    ReportData goodsOnly = data;
    QList<ReportData::Row> lines;
    for (const ReportData::Row& row : data.rows(u"fFactor"_qs))
        if (row.value(u"prtr_TransKind"_qs).toInt() == 0) lines << row;
    goodsOnly.setRows(u"fFactor"_qs, lines);
    Report note(TemplateFile(u"SENDPROFORMAS.FR3"_qs), goodsOnly);
    ASSERT_TRUE(note.ok()) << note.error().toStdString();
    EXPECT_EQ(note.pageCount(), 1);
    text = PdfText(note.pdf(), 0, 0, QStringLiteral(REPORT_OUTPUT_DIR "/SENDPROFORMAS.FR3.pdf"));
    for (const QString& expected : {u"حواله ارسال کالا"_qs, u"مهدی رضایی"_qs, u"10482"_qs, u"8831"_qs, u"20431"_qs,
                                    u"روتختی دونفره نخی"_qs, u"سعادت"_qs})
        EXPECT_TRUE(Holds(text, expected)) << expected.toStdString() << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(u"128,500,000"_qs));  // no prices on a dispatch note
}

// A long proforma runs over pages: the lines' title row and the page frames repeat, each page is numbered,
// and every line is printed once.
TEST(Templates, LongProformaRunsOverNumberedPages) {
    App();
    Report r(TemplateFile(u"PROFORMAS.FR3"_qs), ProformaData(70));
    ASSERT_TRUE(r.ok());
    const int pages = r.pageCount();
    ASSERT_GE(pages, 2);
    const QByteArray pdf = r.pdf();
    PdfText(pdf, 1, 1, QStringLiteral(REPORT_OUTPUT_DIR "/PROFORMAS-long.pdf"));  // kept to be looked at
    int goodsLines = 0;
    for (int page = 1; page <= pages; ++page) {
        SCOPED_TRACE(page);
        const QString text = PdfText(pdf, page, page);
        EXPECT_TRUE(Holds(text, u"صفحه %1 از %2"_qs.arg(page).arg(pages)));
        EXPECT_TRUE(Holds(text, u"شرح کالا"_qs));          // the title row of the lines
        EXPECT_TRUE(Holds(text, u"پیش فاکتور شماره"_qs));  // the page header
        goodsLines += Count(text, u"عدد"_qs);              // the unit of every goods line
    }
    EXPECT_EQ(goodsLines, 70);
    EXPECT_TRUE(PdfText(pdf, pages, pages).contains(u"مانده"_qs));  // totals after the last line
}

// Right to left as a browser shows it: a row's first cell on the right, align and text-align meaning the
// physical side, paragraphs right to left unless marked otherwise.
TEST(Layout, TablesAndAlignmentRightToLeft) {
    App();
    const QString html =
        uR"(<table width="100%"><tr><td width="30%">اول</td><td>دوم</td></tr></table>
<table width="100%" dir="ltr"><tr><td width="30%">first</td><td>second</td></tr></table>
<p>سطر</p><p style="text-align: left">چپ</p><p align="left">چپ۲</p><p dir="ltr" style="text-align: right">R</p>)"_qs;
    Report r(html, ReportData());
    ASSERT_TRUE(r.ok());
    QTextDocument* doc = r.body(r.pageLayout());
    const qreal width = doc->pageSize().width();
    auto where = [&](const QString& text) {  // horizontal centre of the text, 0 left .. 1 right
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            if (b.text() == text) {
                const QRectF box = doc->documentLayout()->blockBoundingRect(b);
                const QRectF line = b.layout()->lineAt(0).naturalTextRect();
                return (box.x() + line.center().x()) / width;
            }
        }
        ADD_FAILURE() << text.toStdString() << " not found";
        return -1.0;
    };
    EXPECT_GT(where(u"اول"_qs), 0.7);
    EXPECT_LT(where(u"دوم"_qs), 0.7);
    EXPECT_LT(where(u"first"_qs), 0.3);
    EXPECT_GT(where(u"سطر"_qs), 0.9);
    EXPECT_LT(where(u"چپ"_qs), 0.1);
    EXPECT_LT(where(u"چپ۲"_qs), 0.1);
    EXPECT_GT(where(u"R"_qs), 0.9);
}

// The preview's pages go as one picture each (the preview re-lays text runs and spoils right-to-left text).
TEST(Layout, PagesAsPictures) {
    App();
    Report r(u"<p>یک</p><p style=\"page-break-before: always\">دو</p>"_qs, ReportData());
    ASSERT_EQ(r.pageCount(), 2);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageLayout(r.pageLayout());
        ASSERT_TRUE(r.print(&writer, 72));
    }
    EXPECT_EQ(PdfImages(bytes), 2);
    EXPECT_TRUE(PdfText(bytes).trimmed().isEmpty());
}

// Images come from the report's data or from data: URIs in the template, never from the disk: a template
// naming a local file gets a blank, as does a name the data does not have.
TEST(Layout, ImagesOnlyFromTheReportData) {
    App();
    QTemporaryDir dir;
    QImage onDisk(300, 200, QImage::Format_RGB32);
    onDisk.fill(Qt::red);
    const QString file = dir.filePath(u"secret.png"_qs);
    ASSERT_TRUE(onDisk.save(file));
    ReportData data;
    data.setImage(u"LOGO.PNG"_qs, Logo());
    const QString html =
        u"<img src=\"logo.png\"><img src=\"data:image/png;base64,%1\">"
        "<img src=\"%2\"><img src=\"%3\"><img src=\"NOLOGO.JPG\">"_qs.arg(QString::fromLatin1(Logo().toBase64()),
                                                                          QUrl::fromLocalFile(file).toString(), file);
    Report r(html, data);
    ASSERT_TRUE(r.ok());
    QStringList sizes = PdfImageSizes(r.pdf());
    sizes.sort();
    EXPECT_EQ(sizes, QStringList({u"120x60"_qs, u"120x60"_qs, u"1x1"_qs, u"1x1"_qs, u"1x1"_qs}));
}
