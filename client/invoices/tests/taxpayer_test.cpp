#include "DemoSession.h"
#include "gridtest/WidgetFixture.h"

#include "invoices/TaxpayerForm.h"
#include "invoices/TaxpayerLogic.h"

#include "core/Settings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Reads the sheet with openpyxl, an independent reader: direction, every row as [value, kind] pairs, and the
// number formats of the second row.
QJsonObject ReadSheet(const QString& path) {
    // Dates are turned into strings so json.dumps can write them; data_type gives the "s" and "n"
    // kinds that isText and isNumber check; formats are read from row 2, the first data row.
    static const char* script = R"PY(
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
rows = [[[c.value if not hasattr(c.value, "isoformat") else str(c.value), c.data_type] for c in r] for r in ws.iter_rows()]
print(json.dumps({"rtl": bool(ws.sheet_view.rightToLeft), "rows": rows,
                  "formats": [ws.cell(2, i + 1).number_format for i in range(ws.max_column)]}))
)PY";
    QProcess p;
    // The script goes in with -c and the sheet path becomes sys.argv[1].
    p.start(QStringLiteral(INVOICES_PYTHON3), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    // EXPECT rather than ASSERT: on a timeout or a failed run the function still returns, and
    // unreadable output gives an empty object, so the later checks fail instead of the test
    // stopping here.
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString() << "(python3-openpyxl installed?)";
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// Converts the sheet to CSV with LibreOffice (a second, independent reader) and splits it into rows of cells.
QList<QStringList> ReadWithLibreOffice(const QString& path, const QString& outDir) {
    // Falls back to the libreoffice name; the caller skips before calling when neither is found.
    QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) soffice = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    QProcess p;
    // The user profile is placed under outDir/lo, so the conversion starts from a fresh profile
    // inside the temporary folder.
    p.start(soffice,
            {QStringLiteral("-env:UserInstallation=file://") + outDir + QStringLiteral("/lo"),
             QStringLiteral("--headless"), QStringLiteral("--convert-to"),
             QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), QStringLiteral("--outdir"), outDir, path});
    EXPECT_TRUE(p.waitForFinished(180000));
    // LibreOffice names the output after the input's base name in outdir, so 6001.xlsx becomes
    // 6001.csv.
    QFile csv(outDir + u'/' + QFileInfo(path).completeBaseName() + QStringLiteral(".csv"));
    EXPECT_TRUE(csv.open(QIODevice::ReadOnly)) << p.readAllStandardError().toStdString();
    QList<QStringList> rows;
    const QString text = QString::fromUtf8(csv.readAll());
    // Fields are quoted when they hold a comma, a quote or a line break.
    QStringList row;
    QString field;
    bool quoted = false;
    // Inside quotes a doubled quote gives one quote and a single quote ends quoting; outside, a
    // comma ends a field and a newline ends the field and the row. Example: "a,""b""",c gives the
    // cells a,"b" and c.
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << field;
            field.clear();
        } else if (c == u'\n') {
            row << field;
            field.clear();
            rows << row;
            row.clear();
        } else if (c != u'\r') {
            field += c;
        }
    }
    // Adds a last row that has no final newline; when the text ends in a newline both are empty
    // and no empty row is added.
    if (!field.isEmpty() || !row.isEmpty()) rows << (row << field);
    return rows;
}

class TaxpayerTest : public gridtest::WidgetTest {
protected:
    // The connection member is already open here, since member initialisers run before SetUp.
    void SetUp() override { FillDemoSession(session); }
    std::unique_ptr<Connection> conn = connect();
    Session session;
};

TEST_F(TaxpayerTest, TemplateAndSeller) {
    const QStringList lines = TaxpayerLogic::templateLines();
    ASSERT_EQ(lines.size(), 34);
    EXPECT_EQ(lines[0], QStringLiteral("select top 1000"));
    EXPECT_EQ(lines[32], QStringLiteral("[CONDITION]"));
    for (int i = 1; i <= 28; ++i) EXPECT_TRUE(lines[i].startsWith(u' ')) << i;

    // The seller goes in as literals; a bad one is refused before anything is shown.
    const TaxpayerSeller odd{QStringLiteral("فروشگاه 'نمونه'"), QStringLiteral("01234567890")};
    EXPECT_TRUE(odd.isValid());
    const QString sql = TaxpayerLogic::buildSql(QStringLiteral("and s.sart_key=1"), odd).join(u'\n');
    EXPECT_TRUE(sql.contains(QStringLiteral("cast('فروشگاه ''نمونه''' as nvarchar(150)) SELLER_NAME")));
    EXPECT_EQ(sql.count(QStringLiteral("'01234567890'")), 2);
    // The condition replaces the placeholder as a line of its own.
    EXPECT_TRUE(sql.contains(QStringLiteral("\nand s.sart_key=1\n")));
    // Refused cases: an empty name, a 151-character name, a 10-digit code and an 11-character code
    // holding a letter.
    for (const TaxpayerSeller& bad : {TaxpayerSeller{QString(), QStringLiteral("10860947513")},
                                      TaxpayerSeller{QString(151, u'a'), QStringLiteral("10860947513")},
                                      TaxpayerSeller{QStringLiteral("x"), QStringLiteral("1086094751")},
                                      TaxpayerSeller{QStringLiteral("x"), QStringLiteral("1086094751a")}})
        EXPECT_FALSE(bad.isValid());
    // The seller the forms use by default must itself pass.
    EXPECT_TRUE(TaxpayerLogic::templateSeller().isValid());
}

TEST_F(TaxpayerTest, CheckCountsRowsAndNamesInvoicesWithoutRows) {
    // 6001 gives its 3 lines and 6007 gives 101; 6006 gives none and is the only key named in
    // missing.
    const TaxpayerLogic::Check c = TaxpayerLogic::check(*conn, QStringLiteral("and s.sart_key in (6001,6006,6007)"));
    EXPECT_EQ(c.rows, 3 + 101);
    EXPECT_EQ(c.missing, QStringList{QStringLiteral("6006")});
    EXPECT_FALSE(c.tooMany());
}

// S2 (a firm buyer without economic code), the three-line invoice and the 1402/1403 pair, written to a file
// and read back: headers byte for byte, numbers as numbers, ids and codes as texts, one row per line.
TEST_F(TaxpayerTest, SheetReadBackByAnIndependentReader) {
    // The same invoices and template seller as the screenshot tool.
    TTaxpayerForm form(*conn, session);
    form.openRows(TaxpayerLogic::buildSql(QStringLiteral("and s.sart_key in (2,6001,6002,6003)"),
                                          TaxpayerLogic::templateSeller()));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("6001.xlsx"));
    ASSERT_TRUE(form.exportTo(path).ok);
    const QJsonObject sheet = ReadSheet(path);
    EXPECT_TRUE(sheet[QStringLiteral("rtl")].toBool());
    const QJsonArray rows = sheet[QStringLiteral("rows")].toArray();
    // Seven rows: the header, S2, the three lines of 6001 and the two invoices of the 1402/1403
    // pair.
    ASSERT_EQ(rows.size(), 1 + 1 + 3 + 1 + 1);  // header, S2, three lines, the pair; no footer row

    const QJsonArray header = rows[0].toArray();
    ASSERT_EQ(header.size(), 30);
    // Captions must match columns() in order; the two checks below pin a leading and a trailing
    // space that must survive.
    for (int i = 0; i < 30; ++i) EXPECT_EQ(header[i].toArray()[0].toString(), TaxpayerLogic::columns()[i].caption) << i;
    EXPECT_EQ(header[11].toArray()[0].toString(), QStringLiteral(" مجموع مبلغ پس از کسر تخفیف"));
    EXPECT_EQ(header[25].toArray()[0].toString(), QStringLiteral("الگوی صورتحساب "));

    // Maps a field name to its column index through columns(), -1 when absent.
    auto col = [](const QString& field) {
        for (int i = 0; i < TaxpayerLogic::columns().size(); ++i)
            if (TaxpayerLogic::columns()[i].field == field) return i;
        return -1;
    };
    auto cell = [&](int row, const char* field) { return rows[row].toArray()[col(QLatin1String(field))].toArray(); };
    auto isText = [&](int row, const char* field, const QString& value) {
        EXPECT_EQ(cell(row, field)[1].toString(), QStringLiteral("s")) << field;
        EXPECT_EQ(cell(row, field)[0].toString(), value) << field;
    };
    auto isNumber = [&](int row, const char* field, double value) {
        EXPECT_EQ(cell(row, field)[1].toString(), QStringLiteral("n")) << field;
        EXPECT_EQ(cell(row, field)[0].toDouble(), value) << field;
    };
    // S2: the firm C3 without economic code gets its firm national id.
    isText(1, "cust_econo", QStringLiteral("10320765432"));
    isNumber(1, "cust_type", 2);
    isNumber(1, "amount", 145000000);
    isNumber(1, "tax_amount", 14500000);
    isNumber(1, "taxfee", 10);
    // The three lines of 6001 repeat the invoice; C1's national id and postal code keep their zeros.
    for (int r = 2; r <= 4; ++r) {
        isNumber(r, "sart_Num", 6001);
        isText(r, "CUST_NATIONALID", QStringLiteral("0012345679"));
        isText(r, "cust_postcode", QStringLiteral("1969833111"));
        // 200,000,000 - 10,000,000 + 125,000,000 + 4,500,000 = 319,500,000, repeated on each line
        // of 6001.
        isNumber(r, "amount", 200000000 - 10000000 + 125000000 + 4500000);
        isText(r, "SELLER_NATIONALID", QStringLiteral("10860947513"));
    }
    isText(2, "items_code", QStringLiteral("0710000138679"));
    isNumber(2, "items_counts", 2);
    // Line tax 19,000,000 is 10 % of 200,000,000 less the 10,000,000 discount; the third line (row
    // 4) carries no tax at rate 0.
    isNumber(2, "fee_discount", 200000000);
    isNumber(2, "items_tax", 19000000);
    isNumber(2, "taxfee", 10);
    isNumber(4, "items_tax", 0);
    isNumber(4, "taxfee", 0);
    // The last day of 1402 at 9 %, the first of 1403 at 10 %.
    isText(5, "sdate", QStringLiteral("1402/12/29"));
    isNumber(5, "taxfee", 9);
    isText(6, "sdate", QStringLiteral("1403/01/01"));
    isNumber(6, "taxfee", 10);
    // This format is what makes LibreOffice print the amount as 319,500,000 below.
    EXPECT_EQ(sheet[QStringLiteral("formats")].toArray()[col(QStringLiteral("amount"))].toString(),
              QStringLiteral("#,##0"));

    // The second reader: LibreOffice's own CSV of the sheet, cells as the sheet formats them.
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty() &&
        QStandardPaths::findExecutable(QStringLiteral("libreoffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice (libreoffice-calc-nogui) is not installed";
    const QList<QStringList> csv = ReadWithLibreOffice(path, dir.path());
    // The CSV must show the same seven rows as openpyxl read.
    ASSERT_EQ(csv.size(), 7);
    // value() gives an empty string for a missing cell, so a short row fails the comparison
    // instead of reading past the end.
    for (int i = 0; i < 30; ++i) EXPECT_EQ(csv[0].value(i), TaxpayerLogic::columns()[i].caption) << i;
    const auto at = [&](int row, const char* field) { return csv[row].value(col(QLatin1String(field))); };
    EXPECT_EQ(at(1, "cust_econo"), QStringLiteral("10320765432"));
    EXPECT_EQ(at(2, "CUST_NATIONALID"), QStringLiteral("0012345679"));
    EXPECT_EQ(at(2, "items_code"), QStringLiteral("0710000138679"));
    EXPECT_EQ(at(2, "amount"), QStringLiteral("319,500,000"));
    EXPECT_EQ(at(2, "items_tax"), QStringLiteral("19,000,000"));
    EXPECT_EQ(at(5, "taxfee"), QStringLiteral("9"));
    EXPECT_EQ(at(6, "taxfee"), QStringLiteral("10"));
    // A zero rate must still appear as 0, not as an empty cell.
    EXPECT_EQ(at(4, "taxfee"), QStringLiteral("0"));
}

}  // namespace
