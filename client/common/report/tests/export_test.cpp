#include "RowsModel.h"
#include "report/GridExport.h"
#include "report/XlsxExport.h"

#include <QAbstractButton>
#include "TestApp.h"
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QProcess>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace report;

namespace {

// Reads an xlsx file with openpyxl (an independent reader) and answers, per sheet: its name, direction,
// size, column widths, the first `cells` rows as [value, type] pairs, the last row, and the look of the
// header and first data cell (the look only for small files).
QJsonObject ReadXlsx(const QString& path, int cells = 8, bool big = false) {
    static const char* script = R"PY(
import json, sys, openpyxl
big = sys.argv[3] == "big"  # a long file: read streaming, names, sizes and cells only
wb = openpyxl.load_workbook(sys.argv[1], read_only=big)
out = []
for ws in wb.worksheets:
    def rows(a, b):
        return [[[c.value, c.data_type] for c in r] for r in ws.iter_rows(min_row=a, max_row=b)]
    sheet = {"name": ws.title, "rows": ws.max_row, "cols": ws.max_column,
             "cells": rows(1, min(ws.max_row, int(sys.argv[2]))), "last": rows(ws.max_row, ws.max_row)[0]}
    if not big:
        head, first = ws.cell(1, 1), ws.cell(2, 1)
        sheet.update({
            "rtl": bool(ws.sheet_view.rightToLeft),
            "widths": [ws.column_dimensions[openpyxl.utils.get_column_letter(i + 1)].width
                       for i in range(ws.max_column)],
            "headerFill": str(head.fill.fgColor.rgb), "headerBold": bool(head.font.b),
            "headerFont": head.font.name, "headerBorder": head.border.left.style,
            "cellBorder": first.border.bottom.style, "cellFont": first.font.name,
            "formats": [ws.cell(2, i + 1).number_format for i in range(ws.max_column)]})
    out.append(sheet)
print(json.dumps({"sheets": out}))
)PY";
    QProcess p;
    p.start(QStringLiteral(REPORT_PYTHON3),
            {u"-c"_qs, QString::fromUtf8(script), path, QString::number(cells), big ? u"big"_qs : u"small"_qs});
    EXPECT_TRUE(p.waitForFinished(180000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString() << "(python3-openpyxl installed?)";
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

QJsonArray Cell(const QJsonObject& sheet, int row, int col) {
    return sheet[u"cells"_qs].toArray()[row].toArray()[col].toArray();
}

}  // namespace

// A proforma list with footers: titles, widths, numbers as numbers, texts as texts, footers, hidden columns
// left out, the grid's look, a right-to-left sheet named Sheet1.
TEST(XlsxExport, ListWithFooters) {
    App();
    QStandardItemModel model(0, 4);
    const QStringList fields{u"pr_Num"_qs, u"ic_Name"_qs, u"net_Price"_qs, u"flags"_qs};
    for (int c = 0; c < 4; ++c) model.setHeaderData(c, Qt::Horizontal, fields[c], Qt::UserRole);
    const QList<QList<QVariant>> rows{{10482, u"مهدی رضایی"_qs, 145273000.0, u"2"_qs},
                                      {10483, u"زهرا کریمی"_qs, QVariant(), u"1"_qs},
                                      {10484, u"شرکت آلفا & پسران"_qs, u"n/a"_qs, u"3"_qs},
                                      {10485, QString(), -2500.0, u"4"_qs}};
    for (const auto& values : rows) {
        QList<QStandardItem*> items;
        for (const QVariant& v : values) {
            auto* item = new QStandardItem;
            item->setData(v, Qt::EditRole);
            items << item;
        }
        model.appendRow(items);
    }
    QList<ExportColumn> columns{
        {.field = u"PR_NUM"_qs, .title = u"شماره"_qs, .width = 8, .numeric = true},
        {.field = u"ic_Name"_qs, .title = u"نام مشتری"_qs, .width = 30, .footerText = u"جمع"_qs},
        {.field = u"net_Price"_qs,
         .title = u"مبلغ خالص"_qs,
         .width = 16,
         .numeric = true,
         .numberFormat = u"#,##0"_qs,
         .footerValue = 145270500.0},
        {.field = u"flags"_qs, .title = u"وضعیت"_qs, .width = 6, .visible = false},
    };

    QTemporaryDir dir;
    const QString path = dir.filePath(u"لیست پیش فاکتورها.xlsx"_qs);
    const ExportResult result = ExportToXlsx(model, columns, path);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.sheets, 1);
    EXPECT_EQ(result.rows, 4);

    const QJsonArray sheets = ReadXlsx(path)[u"sheets"_qs].toArray();
    ASSERT_EQ(sheets.size(), 1);
    const QJsonObject s = sheets[0].toObject();
    EXPECT_EQ(s[u"name"_qs].toString(), u"Sheet1"_qs);
    EXPECT_TRUE(s[u"rtl"_qs].toBool());
    EXPECT_EQ(s[u"rows"_qs].toInt(), 6);  // header, 4 rows, footer
    EXPECT_EQ(s[u"cols"_qs].toInt(), 3);  // the hidden column is left out
    const QJsonArray widths = s[u"widths"_qs].toArray();
    ASSERT_EQ(widths.size(), 3);
    const double expectedWidths[] = {8, 30, 16};
    for (int i = 0; i < 3; ++i)  // Excel stores a little padding with the character width
        EXPECT_NEAR(widths[i].toDouble(), expectedWidths[i], 1.0) << i;

    EXPECT_EQ(Cell(s, 0, 0)[0].toString(), u"شماره"_qs);
    EXPECT_EQ(Cell(s, 0, 2)[0].toString(), u"مبلغ خالص"_qs);
    EXPECT_EQ(Cell(s, 1, 0), QJsonArray({10482, u"n"_qs}));
    EXPECT_EQ(Cell(s, 1, 1), QJsonArray({u"مهدی رضایی"_qs, u"s"_qs}));
    EXPECT_EQ(Cell(s, 1, 2), QJsonArray({145273000, u"n"_qs}));
    EXPECT_TRUE(Cell(s, 2, 2)[0].isNull());  // no amount: an empty cell
    EXPECT_EQ(Cell(s, 3, 1)[0].toString(), u"شرکت آلفا & پسران"_qs);
    EXPECT_EQ(Cell(s, 3, 2), QJsonArray({u"n/a"_qs, u"s"_qs}));  // not a number: kept as text
    EXPECT_EQ(Cell(s, 4, 2), QJsonArray({-2500, u"n"_qs}));
    EXPECT_EQ(Cell(s, 5, 1), QJsonArray({u"جمع"_qs, u"s"_qs}));  // footer row
    EXPECT_EQ(Cell(s, 5, 2), QJsonArray({145270500, u"n"_qs}));
    EXPECT_EQ(s[u"formats"_qs].toArray()[2].toString(), u"#,##0"_qs);

    const ExportOptions look;
    EXPECT_TRUE(s[u"headerFill"_qs].toString().endsWith(look.headerColor.name().mid(1).toUpper()))
        << s[u"headerFill"_qs].toString().toStdString();
    EXPECT_TRUE(s[u"headerBold"_qs].toBool());
    EXPECT_EQ(s[u"headerFont"_qs].toString(), look.titleFont.family());
    EXPECT_EQ(s[u"cellFont"_qs].toString(), look.font.family());
    EXPECT_EQ(s[u"headerBorder"_qs].toString(), u"thin"_qs);
    EXPECT_EQ(s[u"cellBorder"_qs].toString(), u"thin"_qs);

    // Footers turned off; a column the list does not have is an error, not a broken file.
    ExportOptions noFooters;
    noFooters.footers = false;
    ASSERT_TRUE(ExportToXlsx(model, columns, path, noFooters).ok);
    EXPECT_EQ(ReadXlsx(path)[u"sheets"_qs].toArray()[0].toObject()[u"rows"_qs].toInt(), 5);
    columns[0].field = u"no_such_field"_qs;
    const ExportResult missing = ExportToXlsx(model, columns, dir.filePath(u"x.xlsx"_qs));
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.error.contains(u"no_such_field"_qs));
    EXPECT_FALSE(ExportToXlsx(model, ColumnsOf(model), dir.filePath(u"no/such/folder/x.xlsx"_qs)).ok);
}

// 70,000 rows: 65,535 on Sheet1 under its header, the rest on Sheet2 under the header again, the footer
// after the last row.
TEST(XlsxExport, LongListGoesOnTwoSheets) {
    App();
    RowsModel model(70000);
    QList<ExportColumn> columns = ColumnsOf(model);
    columns[2].numeric = true;
    columns[2].footerValue = 123.0;
    columns[3].numeric = true;
    QTemporaryDir dir;
    const QString path = dir.filePath(u"long.xlsx"_qs);
    const ExportResult result = ExportToXlsx(model, columns, path);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.sheets, 2);
    EXPECT_EQ(result.rows, 70000);

    const QJsonArray sheets = ReadXlsx(path, 2, true)[u"sheets"_qs].toArray();
    ASSERT_EQ(sheets.size(), 2);
    const QJsonObject first = sheets[0].toObject(), second = sheets[1].toObject();
    EXPECT_EQ(first[u"name"_qs].toString(), u"Sheet1"_qs);
    EXPECT_EQ(second[u"name"_qs].toString(), u"Sheet2"_qs);
    EXPECT_EQ(first[u"rows"_qs].toInt(), 65536);
    EXPECT_EQ(second[u"rows"_qs].toInt(), 1 + (70000 - 65535) + 1);
    EXPECT_EQ(Cell(first, 0, 1)[0].toString(), u"شرح کالا"_qs);
    EXPECT_EQ(Cell(second, 0, 1)[0].toString(), u"شرح کالا"_qs);
    EXPECT_EQ(first[u"last"_qs].toArray()[0].toArray()[0].toString(), QString::number(100000 + 65534));
    EXPECT_EQ(Cell(second, 1, 0)[0].toString(), QString::number(100000 + 65535));  // the row after
    EXPECT_EQ(Cell(second, 1, 2), QJsonArray({1000.0 * 65536 + 0.5, u"n"_qs}));
    EXPECT_EQ(second[u"last"_qs].toArray()[2].toArray(), QJsonArray({123, u"n"_qs}));
}

// The command: without the right it says so and writes nothing; with it the save dialog suggests the
// name with the xlsx extension, and a cancel writes nothing.
TEST(EhlibGridExport, RightAndSaveDialog) {
    App();
    RowsModel model(3);
    QString said;
    auto answer = AnswerBox(said);
    EXPECT_FALSE(EhlibGridExport(nullptr, model, ColumnsOf(model), u"noname"_qs, false, false));
    EXPECT_EQ(said, u"شما مجوز ارسال به اکسل ندارید."_qs);

    QTemporaryDir dir;
    QString suffix, suggested;
    answer = WhenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        if (!dialog) return false;
        suffix = dialog->defaultSuffix();
        suggested = dialog->selectedFiles().value(0);
        dialog->reject();
        return true;
    });
    EXPECT_FALSE(EhlibGridExport(nullptr, model, ColumnsOf(model), u"لیست فاکتورهای فروش"_qs, false, true));
    EXPECT_EQ(suffix.toLower(), u"xlsx"_qs);
    EXPECT_EQ(QFileInfo(suggested).fileName(), u"لیست فاکتورهای فروش.xlsx"_qs);

    const QString target = dir.filePath(u"Report"_qs);  // no extension typed: the default one is added
    answer = WhenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        if (!dialog) return false;
        dialog->selectFile(target);
        QMetaObject::invokeMethod(dialog, "accept");
        return true;
    });
    EXPECT_TRUE(EhlibGridExport(nullptr, model, ColumnsOf(model), u"Report"_qs, false, true));
    EXPECT_TRUE(QFileInfo::exists(target + u".XLSX"_qs) || QFileInfo::exists(target + u".xlsx"_qs));
}
