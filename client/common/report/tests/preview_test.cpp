#include "ProformaFixture.h"
#include "report/ReportDesigner.h"
#include "report/ReportPreview.h"
#include "report/StoredReport.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include "TestApp.h"
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace report;

namespace {

const QString kTemplate =
    uR"(<!--page A4 portrait margins=10-->
<!--footer--><p>صفحه {{page}} از {{pages}}</p><!--/footer-->
{{#mFactor}}<h2>پیش فاکتور {{pr_Num}}</h2><p>{{ic_Name}}: {{net_Price|amount}}</p>{{/mFactor}})"_qs;

bool IsPdf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(5) == "%PDF-";
}

}  // namespace

// A missing, empty or broken template is a message naming it, never a crash or an empty preview.
TEST(PreviewReport, TemplateProblemsAreMessages) {
    App();
    struct Case {
        QByteArray bytes;
        const char16_t* says;
    };
    const Case cases[] = {
        {QByteArray(), u"پیدا نشد یا خالی است"},
        {"\xEF\xBB\xBF \n", u"پیدا نشد یا خالی است"},
        {"{{#mFactor}}open", u"قابل استفاده نیست"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        QString said;
        auto answer = AnswerBox(said);
        EXPECT_FALSE(PreviewReport(u" proformas.fr3"_qs, c.bytes, ProformaData()));
        EXPECT_TRUE(said.contains(QString::fromUtf16(c.says))) << said.toStdString();
        EXPECT_TRUE(said.contains(u"PROFORMAS.FR3"_qs));
    }
}

// The printed flag: closing the preview or saving a PDF leaves it false; printing sets it and says so once,
// straight to the printer or through the printer dialog when that is on; a cancelled dialog does not.
TEST(ReportPreviewDialog, PrintedOnlyWhenReallyPrinted) {
    App();
    Report report(kTemplate, ProformaData());
    ASSERT_TRUE(report.ok());
    QTemporaryDir dir;

    {  // closed without printing, through the stored-template entry point
        auto close = WhenModal([](QWidget* w) {
            auto* d = qobject_cast<ReportPreviewDialog*>(w);
            if (d) d->reject();
            return d != nullptr;
        });
        EXPECT_FALSE(PreviewReport(u"PROFORMAS.FR3"_qs, kTemplate.toUtf8(), ProformaData()));
    }

    // Printers that write PDF files stand in for paper ones.
    auto pdfPrinter = [&](ReportPreviewDialog& d, const QString& name) {
        d.printer()->setOutputFormat(QPrinter::PdfFormat);
        d.printer()->setOutputFileName(dir.filePath(name));
        return dir.filePath(name);
    };
    {
        ReportPreviewDialog dialog(report, u"PROFORMAS.FR3"_qs);
        QSignalSpy printed(&dialog, &ReportPreviewDialog::reportPrinted);
        dialog.show();
        EXPECT_EQ(dialog.preview()->pageCount(), 1);
        EXPECT_TRUE(dialog.saveAsPdf(dir.filePath(u"copy.pdf"_qs)));
        EXPECT_TRUE(IsPdf(dir.filePath(u"copy.pdf"_qs)));
        EXPECT_FALSE(dialog.printed());

        const QString out = pdfPrinter(dialog, u"straight.pdf"_qs);
        dialog.printAction()->trigger();  // no dialog: straight to the printer
        EXPECT_TRUE(dialog.printed());
        EXPECT_EQ(printed.count(), 1);
        EXPECT_TRUE(IsPdf(out));
    }

    ReportPreviewDialog dialog(report, u"PROFORMAS.FR3"_qs);
    dialog.setPrinterDialog(true);
    QSignalSpy printed(&dialog, &ReportPreviewDialog::reportPrinted);
    dialog.show();
    const QString out = pdfPrinter(dialog, u"printed.pdf"_qs);
    auto cancel = WhenModal([](QWidget* w) {
        auto* d = qobject_cast<QPrintDialog*>(w);
        if (d) d->reject();
        return d != nullptr;
    });
    dialog.printAction()->trigger();
    EXPECT_FALSE(dialog.printed());
    EXPECT_EQ(printed.count(), 0);
    EXPECT_FALSE(QFileInfo::exists(out));

    auto accept = WhenModal([](QWidget* w) {
        auto* d = qobject_cast<QPrintDialog*>(w);
        if (d) QMetaObject::invokeMethod(d, "accept");
        return d != nullptr;
    });
    dialog.printAction()->trigger();
    EXPECT_TRUE(dialog.printed());
    EXPECT_EQ(printed.count(), 1);
    EXPECT_TRUE(IsPdf(out));
}

// The designer shows the local file beside its preview, keeps the last good preview while the text is
// broken, and saves to the file it was opened on.
TEST(ReportDesigner, EditPreviewAndSave) {
    App();
    QTemporaryDir dir;
    const QString path = dir.filePath(u"PROFORMAS.FR3"_qs);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kTemplate.toUtf8());
    }
    ReportDesigner designer(path, ProformaData());
    designer.show();
    EXPECT_EQ(designer.text(), kTemplate);
    EXPECT_FALSE(designer.isModified());
    EXPECT_TRUE(designer.problem().isEmpty());
    EXPECT_EQ(designer.previewPages(), 1);

    designer.setText(kTemplate + u"{{#fFactor}}"_qs);
    designer.refreshPreview();
    EXPECT_TRUE(designer.problem().contains(u"fFactor"_qs, Qt::CaseInsensitive)) << designer.problem().toStdString();
    EXPECT_EQ(designer.previewPages(), 1);  // the last good one

    const QString longer = kTemplate + u"<p style=\"page-break-before: always\">دوم</p>"_qs;
    designer.setText(longer);
    designer.refreshPreview();
    EXPECT_TRUE(designer.problem().isEmpty());
    EXPECT_EQ(designer.previewPages(), 2);
    EXPECT_TRUE(designer.isModified());

    ASSERT_TRUE(designer.save());
    EXPECT_FALSE(designer.isModified());
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), longer);

    // Closing with unsaved changes asks; No closes without writing.
    designer.setText(u"<p>draft</p>"_qs);
    QString asked;
    auto answer = AnswerBox(asked, QMessageBox::No);
    EXPECT_TRUE(designer.close());
    EXPECT_FALSE(asked.isEmpty());
    saved.seek(0);
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), longer);
}

// The design command opens the proforma template of the template folder whatever the case of its file name,
// and a folder without it gives an empty designer whose saving creates "PROFORMAS.FR3" there.
TEST(DesignReport, OpensTheFolderTemplate) {
    App();
    QTemporaryDir dir;
    QString opened, text;
    auto look = [&] {
        return WhenModal([&](QWidget* w) {
            auto* d = qobject_cast<ReportDesigner*>(w);
            if (!d) return false;
            opened = d->path();
            text = d->text();
            d->reject();
            return true;
        });
    };
    {
        auto designer = look();
        DesignReport(dir.path(), ProformaData());
    }
    EXPECT_EQ(opened, QDir(dir.path()).filePath(u"PROFORMAS.FR3"_qs));
    EXPECT_TRUE(text.isEmpty());

    QFile f(dir.filePath(u"proformas.fr3"_qs));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kTemplate.toUtf8());
    f.close();
    {
        auto designer = look();
        DesignReport(dir.path(), ProformaData());
    }
    EXPECT_EQ(opened, f.fileName());
    EXPECT_EQ(text, kTemplate);
}
