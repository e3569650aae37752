// Exporting a 10,000-row list to xlsx through the grid export (model reads, column lookup, value
// conversion) versus libxlsxwriter writing the same cells, with the same formats, from values prepared
// beforehand. Both runs alternate in one process; the medians are compared. Goal: export / direct <= 1.5.
//   report_export_bench [rows=10000] [repetitions=7]
#include "RowsModel.h"
#include "report/XlsxExport.h"

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The list as a grid holds it: values stored, read back by data().
class StoredModel : public QAbstractTableModel {
public:
    // Copies the source once: each column's field name (UserRole header) and title (DisplayRole
    // header), then each cell's EditRole value row by row, so later reads are plain list lookups
    // and not the source's own data().
    explicit StoredModel(const QAbstractItemModel& source) {
        for (int c = 0; c < source.columnCount(); ++c) {
            fields_ << source.headerData(c, Qt::Horizontal, Qt::UserRole);
            titles_ << source.headerData(c, Qt::Horizontal, Qt::DisplayRole);
        }
        for (int r = 0; r < source.rowCount(); ++r) {
            QVariantList row;
            for (int c = 0; c < source.columnCount(); ++c) row << source.data(source.index(r, c), Qt::EditRole);
            rows_ << row;
        }
    }
    // A flat table: any valid parent has no rows or columns, so views and the export see only
    // top-level cells.
    int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : int(fields_.size()); }
    // DisplayRole and EditRole return the same stored value; every other role gets an empty
    // QVariant.
    QVariant data(const QModelIndex& i, int role) const override {
        return role == Qt::DisplayRole || role == Qt::EditRole ? rows_[i.row()][i.column()] : QVariant();
    }
    // Orientation is ignored; value() yields an empty QVariant for a section outside the stored
    // columns.
    QVariant headerData(int s, Qt::Orientation, int role) const override {
        return role == Qt::UserRole ? fields_.value(s) : role == Qt::DisplayRole ? titles_.value(s) : QVariant();
    }

private:
    QVariantList fields_, titles_;
    QList<QVariantList> rows_;
};

// Values converted before timing, so the direct run measures only libxlsxwriter; both tables are
// full width, with empty text in numeric columns and 0.0 in the others.
struct Prepared {
    std::vector<std::string> titles;
    std::vector<std::vector<std::string>> texts;  // [row][col], empty for numeric columns
    std::vector<std::vector<double>> numbers;
};

// A default-constructed QColor is invalid and gives no fill; the mask drops the alpha byte, e.g.
// 0xFF336699 becomes 0x336699.
lxw_format* Format(lxw_workbook* wb, const QFont& font, const QColor& fill) {
    lxw_format* f = workbook_add_format(wb);
    format_set_font_name(f, font.family().toUtf8().constData());
    format_set_font_size(f, font.pointSizeF());
    if (font.bold()) format_set_bold(f);
    if (fill.isValid()) {
        format_set_pattern(f, LXW_PATTERN_SOLID);
        format_set_bg_color(f, lxw_color_t(fill.rgb() & 0xFFFFFF));
    }
    format_set_border(f, LXW_BORDER_THIN);
    format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    return f;
}

// Header titles go in row 0, centred and wrapped, and data starts in row 1 on a right-to-left
// sheet.
void WriteDirect(const Prepared& p, const QList<report::ExportColumn>& cols, const report::ExportOptions& o,
                 const std::string& path) {
    lxw_workbook_options options{};
    lxw_workbook* wb = workbook_new_opt(path.c_str(), &options);
    lxw_format* header = Format(wb, o.titleFont, o.headerColor);
    format_set_align(header, LXW_ALIGN_CENTER);
    format_set_text_wrap(header);
    std::vector<lxw_format*> cell;
    for (const auto& c : cols) {
        cell.push_back(Format(wb, o.font, QColor()));
        Format(wb, o.font, o.footerColor);  // the footer format the export also makes
        // Only numeric columns with a non-empty format get one; the others keep the plain cell
        // format.
        if (c.numeric && !c.numberFormat.isEmpty())
            format_set_num_format(cell.back(), c.numberFormat.toUtf8().constData());
    }
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Sheet1");
    worksheet_right_to_left(ws);
    for (lxw_col_t c = 0; c < cols.size(); ++c) {
        worksheet_set_column(ws, c, c, cols[c].width, nullptr);
        worksheet_write_string(ws, 0, c, p.titles[c].c_str(), header);
    }
    // Row r of the prepared data goes to sheet row r + 1, below the header, e.g. p.texts[0] to row
    // 1.
    for (size_t r = 0; r < p.texts.size(); ++r) {
        for (lxw_col_t c = 0; c < cols.size(); ++c) {
            if (cols[c].numeric)
                worksheet_write_number(ws, lxw_row_t(r + 1), c, p.numbers[r][c], cell[c]);
            else
                worksheet_write_string(ws, lxw_row_t(r + 1), c, p.texts[r][c].c_str(), cell[c]);
        }
    }
    // Closing writes the file to disk, so the timed direct run includes the write.
    workbook_close(wb);
}

// Takes a copy to sort; with an even count it picks the upper middle, e.g. index 2 of four values,
// and it needs at least one value.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // Both arguments are clamped to at least 1; a non-numeric argument reads as 0 through atoi and
    // becomes 1.
    const int rows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;

    // The temporary RowsModel is copied into stored values, so the export reads cells the way a
    // grid would hold them.
    const StoredModel model{RowsModel(rows)};
    QList<report::ExportColumn> columns = report::ColumnsOf(model);
    // Columns 2 and 3 become numeric with a thousands-separated format, which needs ColumnsOf to
    // return at least four columns.
    for (int c : {2, 3}) {
        columns[c].numeric = true;
        columns[c].numberFormat = QStringLiteral("#,##0");
    }
    const report::ExportOptions options;

    // Conversion happens here, outside the timed loop, from the same EditRole values the export
    // reads.
    Prepared p;
    for (const auto& c : columns) p.titles.push_back(c.title.toStdString());
    for (int r = 0; r < rows; ++r) {
        p.texts.emplace_back();
        p.numbers.emplace_back();
        for (int c = 0; c < columns.size(); ++c) {
            const QVariant v = model.data(model.index(r, c), Qt::EditRole);
            p.texts.back().push_back(columns[c].numeric ? std::string() : v.toString().toStdString());
            p.numbers.back().push_back(columns[c].numeric ? v.toDouble() : 0.0);
        }
    }

    QTemporaryDir dir;
    const QString exported = dir.filePath(QStringLiteral("export.xlsx"));
    const std::string direct = dir.filePath(QStringLiteral("direct.xlsx")).toStdString();
    std::vector<double> exportMs, directMs;
    QElapsedTimer t;
    // Each repetition runs the export and then the direct write, so both medians come from
    // interleaved runs; start() resets the timer before each.
    for (int i = 0; i < repetitions; ++i) {
        t.start();
        // A failed export prints only the error line and exits with 1, before any timing output.
        if (!report::ExportToXlsx(model, columns, exported, options).ok) {
            std::printf("report.export.error=1\n");
            return 1;
        }
        exportMs.push_back(t.nsecsElapsed() / 1e6);
        t.start();
        WriteDirect(p, columns, options, direct);
        directMs.push_back(t.nsecsElapsed() / 1e6);
    }
    const double e = Median(exportMs), d = Median(directMs);
    std::printf("report.export.rows=%d\n", rows);
    std::printf("report.export.repetitions=%d\n", repetitions);
    std::printf("report.export.export_ms=%.1f\n", e);
    std::printf("report.export.direct_ms=%.1f\n", d);
    // A ratio of, for example, 150 ms over 120 ms gives 1.25, which meets the 1.5 goal.
    std::printf("report.export.export_to_direct=%.3f\n", e / d);
    std::printf("report.export.goal_1_5=%s\n", e / d <= 1.5 ? "met" : "missed");
    return 0;
}
