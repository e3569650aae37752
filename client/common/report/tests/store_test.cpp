// The file store and stored templates against a real sqlgate over a fresh copy of the demo database.
#include "dbtest/GatewayFixture.h"
#include "PdfText.h"
#include "ProformaFixture.h"
#include "TestApp.h"
#include "db/Connection.h"
#include "db/Dataset.h"
#include "report/FileStore.h"
#include "report/FilesManageForm.h"
#include "report/Report.h"
#include "report/ReportPreview.h"
#include "report/StoredReport.h"

#include <gwtest/GatewayProcess.h>

#include <QDir>
#include <QFile>
#include <QAction>
#include <QMessageBox>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace report;

namespace {

QByteArray AllByteValues() {
    QByteArray bytes;
    for (int i = 0; i < 256; ++i) bytes.append(char(i));
    return bytes;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A scratch folder holding the template folder "FR3" (where downloads go) and "local" (the user's files).
struct Folders {
    QTemporaryDir root;
    QString fr3() const { return root.filePath(u"FR3"_qs); }
    QString local(const QString& name) const { return root.filePath(u"local/"_qs + name); }
    Folders() {
        QDir(root.path()).mkpath(u"FR3"_qs);
        QDir(root.path()).mkpath(u"local"_qs);
    }
    // Every file under the root, relative to it.
    QStringList files() const {
        QStringList found;
        const QDir dir(root.path());
        for (const QString& sub : {u"."_qs, u"FR3"_qs, u"local"_qs}) {
            for (const QString& f : QDir(dir.filePath(sub)).entryList(QDir::Files | QDir::Hidden | QDir::System))
                found << QDir::cleanPath(sub + u'/' + f);
        }
        return found;
    }
};

class StoreTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        App();
        gateway = new gwtest::GatewayProcess();
    }
    static void TearDownTestSuite() {
        delete gateway;
        gateway = nullptr;
    }
    void SetUp() override { dbtest::openDemoConnection(connection, *gateway); }

    // The stored content of `name`; null when there is no such row.
    QVariant Stored(const QString& name) {
        const ExecResult r = connection.execute(u"select fileprn from sh_sale.dbo.sh_fastreport where filename=:n"_qs,
                                                {{u"n"_qs, name}});
        return r.lastRows()->rows.isEmpty() ? QVariant() : QVariant(r.lastRows()->rows[0][0].toByteArray());
    }
    int Rows(const QString& name) {
        return int(connection
                       .execute(u"select filename from sh_sale.dbo.sh_fastreport where upper(filename)=upper(:n)"_qs,
                                {{u"n"_qs, name}})
                       .lastRows()
                       ->rows.size());
    }
    void Put(const QString& name, const QByteArray& bytes) {
        connection.execute(u"insert into sh_sale.dbo.sh_fastreport (filename, fileprn) values (:n, :p)"_qs,
                           {{u"n"_qs, name}, {u"p"_qs, bytes}});
    }

    static inline gwtest::GatewayProcess* gateway = nullptr;
    Connection connection;
};

}  // namespace

// Names a download may write: bare names only, nothing that leads out of the folder or that Windows would
// write under another name or to a device.
TEST(IsPlainFileName, RefusesFoldersAndInvalidNames) {
    for (const QString& name : {u"PROFORMAS.FR3"_qs, u"لوگو فروشگاه.JPG"_qs, u"a b.pdf"_qs, u".hidden"_qs})
        EXPECT_TRUE(IsPlainFileName(name)) << name.toStdString();
    for (const QString& name :
         {u""_qs,        u" "_qs,      u".."_qs,  u"..\\x.dll"_qs, u"../x"_qs,     u"a/b"_qs,  u"a\\b"_qs,
          u"C:x.dll"_qs, u"x?.FR3"_qs, u"x*"_qs,  u"<x>"_qs,       u"x|y"_qs,      u"a\"b"_qs, u"x."_qs,
          u"x "_qs,      u"a\tb"_qs,   u"CON"_qs, u"nul.txt"_qs,   u"LPT1.FR3"_qs, u"..."_qs})
        EXPECT_FALSE(IsPlainFileName(name)) << name.toStdString();
}

// Upload adds a row, uploading the same name (any letter case) replaces its content instead of adding a
// second row, a download writes the exact bytes into the template folder, delete removes the row.
TEST_F(StoreTest, UploadReplaceDownloadDeleteRoundTrip) {
    Folders dirs;
    FileStore store(connection, dirs.fr3());
    store.open();
    EXPECT_TRUE(store.names().contains(u"PROFORMAS.FR3"_qs));
    EXPECT_TRUE(store.names().contains(u"SENDPROFORMAS.FR3"_qs));

    const QByteArray first = AllByteValues();
    QByteArray second = first;
    std::reverse(second.begin(), second.end());
    WriteFile(dirs.local(u"LOGO.BIN"_qs), first);
    QDir(dirs.local(QString())).mkpath(u"other"_qs);
    WriteFile(dirs.local(u"other/logo.bin"_qs), second);

    const FileStore::Result added = store.upload(dirs.local(u"LOGO.BIN"_qs));
    ASSERT_TRUE(added.ok) << added.message.toStdString();
    EXPECT_EQ(store.currentName(), u"LOGO.BIN"_qs);
    EXPECT_EQ(Stored(u"LOGO.BIN"_qs).toByteArray(), first);

    const FileStore::Result replaced = store.upload(dirs.local(u"other/logo.bin"_qs));
    ASSERT_TRUE(replaced.ok) << replaced.message.toStdString();
    EXPECT_EQ(Rows(u"logo.bin"_qs), 1);
    EXPECT_EQ(store.currentName(), u"LOGO.BIN"_qs);  // the stored spelling stays
    EXPECT_EQ(Stored(u"LOGO.BIN"_qs).toByteArray(), second);

    WriteFile(dirs.fr3() + u"/LOGO.BIN"_qs,
              "an older copy, longer than the stored file ............................"
              "................................................................"
              "................................................................"
              "................................................................");
    const FileStore::Result written = store.downloadCurrent();
    ASSERT_TRUE(written.ok) << written.message.toStdString();
    EXPECT_EQ(written.path, QDir(dirs.fr3()).absoluteFilePath(u"LOGO.BIN"_qs));
    EXPECT_EQ(ReadFile(written.path), second);

    EXPECT_TRUE(store.removeCurrent());
    EXPECT_FALSE(store.names().contains(u"LOGO.BIN"_qs));
    EXPECT_EQ(Rows(u"LOGO.BIN"_qs), 0);

    // An upload whose name a download would refuse is refused too, and stores nothing.
    WriteFile(dirs.local(u"a\\b.FR3"_qs), "x");
    EXPECT_FALSE(store.upload(dirs.local(u"a\\b.FR3"_qs)).ok);
    EXPECT_EQ(Rows(u"a\\b.FR3"_qs), 0);
}

// A stored name with a folder part never leads a download out of the template folder: it is refused and
// nothing is written anywhere.
TEST_F(StoreTest, HostileStoredNamesAreRefused) {
    Folders dirs;
    const QStringList hostile = {u"..\\x.dll"_qs, u"../x"_qs, u"a/b"_qs, u"C:evil.dll"_qs};
    for (const QString& name : hostile) Put(name, "MZ-not-a-template");
    FileStore store(connection, dirs.fr3());
    store.open();
    for (const QString& name : hostile) {
        SCOPED_TRACE(name.toStdString());
        const int row = int(store.names().indexOf(name));
        ASSERT_GE(row, 0);
        store.setCurrent(row);
        const FileStore::Result r = store.downloadCurrent();
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.message.isEmpty());
    }
    EXPECT_EQ(dirs.files(), QStringList());
    EXPECT_FALSE(QFileInfo::exists(QDir(dirs.root.path()).filePath(u"../x"_qs)));
    for (const QString& name : hostile)
        connection.execute(u"delete from sh_sale.dbo.sh_fastreport where filename=:n"_qs, {{u"n"_qs, name}});
}

// Get_FastReport's load: the name in another letter case with blanks finds the stored template; an unknown
// name or a failed query gives no bytes at all.
TEST_F(StoreTest, StoredTemplateByNameIgnoringCaseAndBlanks) {
    QFile shipped(QStringLiteral(REPORT_TEMPLATES_DIR "/PROFORMAS.FR3"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    const QByteArray stored = LoadStoredTemplate(connection, u" proformas.Fr3  "_qs);
    EXPECT_EQ(stored, shipped.readAll());
    EXPECT_TRUE(LoadStoredTemplate(connection, u"NOSUCH.FR3"_qs).isEmpty());

    Connection down;  // never opened: the query fails
    down.setServerUri(connection.serverUri());
    EXPECT_TRUE(LoadStoredTemplate(down, u"PROFORMAS.FR3"_qs).isEmpty());

    Folders dirs;
    WriteFile(dirs.fr3() + u"/PROFORMAS.FR3"_qs, "local");
    EXPECT_EQ(LoadTemplateFile(dirs.fr3(), u" proformas.fr3"_qs), QByteArray("local"));
    EXPECT_TRUE(LoadTemplateFile(dirs.fr3(), u"../local/PROFORMAS.FR3"_qs).isEmpty());
}

// The proforma template as the demo database stores it fills over a proforma and prints the customer.
TEST_F(StoreTest, StoredProformaTemplateRendersToPdf) {
    Report report(TemplateText(LoadStoredTemplate(connection, u"PROFORMAS.FR3"_qs)), ProformaData());
    ASSERT_TRUE(report.ok()) << report.error().toStdString();
    const QString text = PdfText(report.pdf());
    EXPECT_TRUE(Holds(text, u"مهدی رضایی"_qs)) << text.toStdString();
    EXPECT_TRUE(Holds(text, u"10482"_qs) || Holds(text, u"۱۰۴۸۲"_qs));
}

// Get_FastReport previews the stored template found by name in any case and answers the printed flag: true
// once the user printed from the preview; a name without a template is a message and false.
TEST_F(StoreTest, GetFastReportPreviewsTheStoredTemplateAndAnswersPrinted) {
    QTemporaryDir dir;
    const QString out = dir.filePath(u"printed.pdf"_qs);
    int pages = 0;
    {
        auto print = WhenModal([&](QWidget* w) {
            auto* d = qobject_cast<ReportPreviewDialog*>(w);
            if (!d) return false;
            pages = d->preview()->pageCount();
            d->printer()->setOutputFormat(QPrinter::PdfFormat);  // a printer that writes a PDF file
            d->printer()->setOutputFileName(out);
            d->printAction()->trigger();
            d->accept();
            return true;
        });
        EXPECT_TRUE(Get_FastReport(connection, u" proformas.fr3 "_qs, ProformaData()));
    }
    EXPECT_GE(pages, 1);
    QFile printed(out);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(Holds(PdfText(printed.readAll()), u"مهدی رضایی"_qs));

    QString said;
    auto answer = AnswerBox(said);
    EXPECT_FALSE(Get_FastReport(connection, u"nosuch.fr3"_qs, ProformaData()));
    EXPECT_TRUE(said.contains(u"NOSUCH.FR3"_qs)) << said.toStdString();
}

// The printing window's datasets become report rows with their own field names; the cursor stays.
TEST_F(StoreTest, DatasetRowsReadEveryRowAndKeepTheCursor) {
    Dataset files(&connection);
    files.setSql({u"select filename, 7 as n from sh_sale.dbo.sh_fastreport"_qs, u"order by filename"_qs});
    files.open();
    files.moveTo(1);
    const QList<ReportData::Row> rows = DatasetRows(files);
    ASSERT_EQ(rows.size(), files.recordCount());
    EXPECT_EQ(rows[0].value(u"filename"_qs).toString(), u"PROFORMAS.FR3"_qs);
    EXPECT_EQ(rows[1].value(u"filename"_qs).toString(), u"SENDPROFORMAS.FR3"_qs);
    EXPECT_EQ(rows[1].value(u"n"_qs).toInt(), 7);
    EXPECT_EQ(files.recNo(), 1);
}

// The window: lists the stored files on show, uploads the picked file, deletes only after a Yes, refuses a
// hostile name on double click with a message. Leaves a picture of itself in the build folder.
TEST_F(StoreTest, FilesManageFormListsUploadsAndDeletesAfterAsking) {
    Folders dirs;
    WriteFile(dirs.local(u"BANNER.JPG"_qs), AllByteValues());
    Put(u"../x"_qs, "x");
    FilesManageForm form(connection, dirs.fr3());
    form.setFilePicker([&](QWidget*) { return dirs.local(u"BANNER.JPG"_qs); });
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.windowTitle(), u"مدیریت فایل های جانبی"_qs);
    EXPECT_EQ(form.layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(form.grid()->layoutDirection(), Qt::LeftToRight);
    const int listed = form.grid()->model()->rowCount();
    EXPECT_GE(listed, 3);

    form.newOrEdit();
    EXPECT_EQ(form.grid()->model()->rowCount(), listed + 1);
    EXPECT_EQ(form.grid()->currentIndex().data().toString(), u"BANNER.JPG"_qs);
    EXPECT_TRUE(form.deleteButton()->isEnabled());
    form.grab().save(QStringLiteral(REPORT_OUTPUT_DIR "/FilesManageForm.png"));

    QString asked;
    {
        auto answer = AnswerBox(asked, QMessageBox::No);
        form.deleteCurrent();
    }
    EXPECT_EQ(asked, u"مطمئن هستید؟"_qs);
    EXPECT_EQ(Rows(u"BANNER.JPG"_qs), 1);
    {
        auto answer = AnswerBox(asked, QMessageBox::Yes);
        form.deleteCurrent();
    }
    EXPECT_EQ(Rows(u"BANNER.JPG"_qs), 0);
    EXPECT_EQ(form.grid()->model()->rowCount(), listed);

    QString refused;
    {
        auto answer = AnswerBox(refused);
        form.downloadRow(int(form.store().names().indexOf(u"../x"_qs)));
    }
    EXPECT_TRUE(refused.contains(u"مجاز نیست"_qs)) << refused.toStdString();
    EXPECT_EQ(dirs.files(), QStringList{u"local/BANNER.JPG"_qs});
    form.reject();
    connection.execute(u"delete from sh_sale.dbo.sh_fastreport where filename=:n"_qs, {{u"n"_qs, u"../x"_qs}});
}
