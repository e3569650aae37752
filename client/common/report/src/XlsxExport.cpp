/*
 * Writes a table model to an .xlsx workbook with libxlsxwriter. ExportToXlsx first matches each
 * visible export column to a model column and builds a cell format and a footer format for each.
 * It then writes a header row and the data rows, starting a new worksheet with its own header when
 * a sheet reaches the row limit. An optional footer row follows the last data row. Any failure
 * returns an ExportResult carrying the error text, and ok is set only at the very end.
 */
#include "report/XlsxExport.h"

#include "common/GridLook.h"
#include "report/NumberFormat.h"

#include <QAbstractItemModel>
#include <QFile>

#include <xlsxwriter.h>

#include <memory>

namespace report {

ExportOptions::ExportOptions() {
    const GridLook look = GridLookStyle(0);
    // The header and footer colours come from grid look style 0, and the title font is a bold copy
    // of the body font.
    headerColor = look.fixedCells;
    footerColor = look.footer;
    font = QFont(u"Tahoma"_qs, 8);
    titleFont = font;
    titleFont.setBold(true);
}

QList<ExportColumn> ColumnsOf(const QAbstractItemModel& model) {
    QList<ExportColumn> columns;
    for (int c = 0; c < model.columnCount(); ++c) {
        ExportColumn col;
        col.column = c;
        // The UserRole header names the field. When a model gives none, the visible title is used
        // as the field instead.
        col.field = model.headerData(c, Qt::Horizontal, Qt::UserRole).toString();
        col.title = model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        if (col.field.isEmpty()) col.field = col.title;
        columns << col;
    }
    return columns;
}

namespace {

struct WorkbookCloser {
    void operator()(lxw_workbook* wb) const { workbook_close(wb); }
};

// Drops the alpha byte and keeps the 0xRRGGBB value that libxlsxwriter takes.
lxw_color_t Rgb(const QColor& c) { return lxw_color_t(c.rgb() & 0xFFFFFF); }

lxw_format* CellFormat(lxw_workbook* wb, const QFont& font, const QColor& fill) {
    lxw_format* f = workbook_add_format(wb);
    format_set_font_name(f, font.family().toUtf8().constData());
    // A font sized in pixels reports pointSizeF -1, and the workbook's default size is then kept.
    if (font.pointSizeF() > 0) format_set_font_size(f, font.pointSizeF());
    if (font.bold()) format_set_bold(f);
    if (font.italic()) format_set_italic(f);
    if (fill.isValid()) {
        format_set_pattern(f, LXW_PATTERN_SOLID);
        format_set_bg_color(f, Rgb(fill));
    }
    format_set_border(f, LXW_BORDER_THIN);
    format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    return f;
}

// The model column of an export column; -1 when the field is not in the model.
int ModelColumn(const QAbstractItemModel& model, const ExportColumn& col) {
    // An explicit column index takes priority. If it is out of range the result is -1, and no
    // search by field follows.
    if (col.column >= 0) return col.column < model.columnCount() ? col.column : -1;
    for (int c = 0; c < model.columnCount(); ++c) {
        // For each column the field name is tried before the title, and the first column matching
        // either one case-insensitively is chosen.
        for (int role : {int(Qt::UserRole), int(Qt::DisplayRole)}) {
            if (model.headerData(c, Qt::Horizontal, role).toString().compare(col.field, Qt::CaseInsensitive) == 0)
                return c;
        }
    }
    return -1;
}

struct Column {
    ExportColumn desc;
    int source = -1;
    lxw_format* cell = nullptr;
    lxw_format* footer = nullptr;
};

}  // namespace

ExportResult ExportToXlsx(const QAbstractItemModel& model, const QList<ExportColumn>& columns, const QString& path,
                          const ExportOptions& options) {
    ExportResult result;
    QList<Column> cols;
    for (const ExportColumn& desc : columns) {
        if (!desc.visible) continue;
        // A single visible column missing from the model stops the whole export before any file is
        // created.
        Column c{desc, ModelColumn(model, desc)};
        if (c.source < 0) {
            result.error = u"ستون «%1» در فهرست نیست."_qs.arg(desc.field);
            return result;
        }
        cols << c;
    }
    if (cols.size() > LXW_COL_MAX) {
        result.error = u"تعداد ستون‌ها بیش از حد مجاز است."_qs;
        return result;
    }
    // Two rows of LXW_ROW_MAX are held back, one for the header and one for a footer. A limit of 0
    // or less becomes 1.
    const int perSheet = std::clamp(options.maxRowsPerSheet, 1, int(LXW_ROW_MAX) - 2);

    const QByteArray file = QFile::encodeName(path);
    lxw_workbook_options wbOptions{};
    // The closer makes any early return close the workbook. At the end, release hands it to the
    // explicit close so that its error can be read.
    std::unique_ptr<lxw_workbook, WorkbookCloser> owner(workbook_new_opt(file.constData(), &wbOptions));
    lxw_workbook* wb = owner.get();
    if (!wb) {
        result.error = u"فایل «%1» ساخته نشد."_qs.arg(path);
        return result;
    }
    lxw_format* header = CellFormat(wb, options.titleFont, options.headerColor);
    format_set_align(header, LXW_ALIGN_CENTER);
    format_set_text_wrap(header);
    for (Column& c : cols) {
        c.cell = CellFormat(wb, options.font, QColor());
        QFont footerFont = options.font;
        footerFont.setBold(true);
        c.footer = CellFormat(wb, footerFont, options.footerColor);
        if (c.desc.numeric && !c.desc.numberFormat.isEmpty()) {
            format_set_num_format(c.cell, c.desc.numberFormat.toUtf8().constData());
            format_set_num_format(c.footer, c.desc.numberFormat.toUtf8().constData());
        }
    }
    bool hasFooter = false;
    for (const Column& c : cols) hasFooter = hasFooter || c.desc.footerValue.isValid() || !c.desc.footerText.isEmpty();
    // A footer row is written only if some visible column has a footer value or text and the
    // options allow footers.
    hasFooter = hasFooter && options.footers;

    const int rows = model.rowCount();
    lxw_worksheet* sheet = nullptr;
    lxw_row_t sheetRow = 0;
    auto newSheet = [&] {
        ++result.sheets;
        QString name = options.sheetName;
        // With the default "Sheet1", the third sheet is named "Sheet3". With "Sales" it is named
        // "Sales 3".
        if (result.sheets > 1)
            name = options.sheetName == u"Sheet1" ? u"Sheet%1"_qs.arg(result.sheets)
                                                  : u"%1 %2"_qs.arg(options.sheetName).arg(result.sheets);
        sheet = workbook_add_worksheet(wb, name.toUtf8().constData());
        if (!sheet) return false;
        if (options.rightToLeft) worksheet_right_to_left(sheet);
        for (int i = 0; i < cols.size(); ++i) {
            worksheet_set_column(sheet, lxw_col_t(i), lxw_col_t(i), cols[i].desc.width, nullptr);
            const QString title = cols[i].desc.title.isEmpty() ? cols[i].desc.field : cols[i].desc.title;
            worksheet_write_string(sheet, 0, lxw_col_t(i), title.toUtf8().constData(), header);
        }
        sheetRow = 1;
        return true;
    };
    auto writeCell = [&](lxw_col_t col, const Column& c, const QVariant& value, lxw_format* format) {
        if (c.desc.numeric) {
            // A value that NumberOf turns into no number is written as text, so a numeric column
            // still keeps non-numeric entries.
            if (const auto n = NumberOf(value)) {
                worksheet_write_number(sheet, sheetRow, col, *n, format);
                return;
            }
        }
        const QString text = PlainText(value);
        // Empty text gives a blank cell that still carries the border and fill.
        if (text.isEmpty())
            worksheet_write_blank(sheet, sheetRow, col, format);
        else
            worksheet_write_string(sheet, sheetRow, col, text.toUtf8().constData(), format);
    };

    if (!newSheet()) {
        result.error = u"برگه «%1» ساخته نشد."_qs.arg(options.sheetName);
        return result;
    }
    for (int r = 0; r < rows; ++r) {
        // sheetRow counts the header, so a new sheet starts after perSheet data rows. With
        // perSheet 3, rows 1 to 3 fill the first sheet and the fourth row opens the second.
        if (int(sheetRow) > perSheet && !newSheet()) {
            result.error = u"برگه تازه ساخته نشد."_qs;
            return result;
        }
        for (int i = 0; i < cols.size(); ++i) {
            const Column& c = cols[i];
            // Numbers from the stored value, texts as the grid shows them (pick lists show their captions).
            const QModelIndex index = model.index(r, c.source);
            QVariant value = model.data(index, c.desc.numeric ? Qt::EditRole : Qt::DisplayRole);
            // A numeric column whose model has no edit value falls back to the displayed text.
            if (!value.isValid() && c.desc.numeric) value = model.data(index, Qt::DisplayRole);
            writeCell(lxw_col_t(i), c, value, c.cell);
        }
        ++sheetRow;
        ++result.rows;
    }
    // The footer goes on the last sheet, directly below the final data row, in the row perSheet
    // kept free.
    if (hasFooter) {
        for (int i = 0; i < cols.size(); ++i) {
            const Column& c = cols[i];
            writeCell(lxw_col_t(i), c, c.desc.footerValue.isValid() ? c.desc.footerValue : QVariant(c.desc.footerText),
                      c.footer);
        }
    }
    // The file is put together and written at close, so errors in writing show up only here.
    const lxw_error error = workbook_close(owner.release());
    if (error != LXW_NO_ERROR) {
        result.error = u"ذخیره فایل اکسل انجام نشد: %1"_qs.arg(QString::fromUtf8(lxw_strerror(error)));
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace report
