// Renders a search dialog with results and an entry dialog (edit and view) over the demo data into PNGs in the
// folder given as argument 1 (default: the current folder): search_dialog.png, entry_dialog.png,
// entry_dialog_view.png, and a grid with row numbers, marks and a row text colour: grid_rows.png.
#include "dbtest/GatewayFixture.h"

#include "core/Text.h"
#include "db/QueryRoutines.h"
#include "dialogs/SearchDialog.h"
#include "grid/ButtonEdit.h"
#include "grid/Combos.h"
#include "grid/DataGrid.h"
#include "grid/EntryDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFont>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

// Searches the demo goods in _Mats joined to _Units by unit number, ordered by name; the code and
// title edits filter it the same way as the test dialog does.
class GoodsSearch : public SearchDialog {
public:
    explicit GoodsSearch(Connection& c) : SearchDialog(c) {
        setWindowTitle(QStringLiteral("فرم جستجوی کالاها"));
        eCode->setPlaceholderText(QStringLiteral("کد کالا"));
        eCode->setMaximumWidth(120);
        eTitle->setPlaceholderText(QStringLiteral("نام کالا"));
        topBar()->addWidget(eCode);
        topBar()->addWidget(eTitle, 1);
        setTitleEdit(eTitle);
        GridColumn code{QStringLiteral("mat_code"), QStringLiteral("کد کالا"), 90};
        code.footer = FooterKind::Count;
        code.footerFormat = QStringLiteral("0.");
        mainGrid()->setColumns({code, GridColumn{QStringLiteral("mat_name"), QStringLiteral("نام کالا"), 260},
                                GridColumn{QStringLiteral("ut_name"), QStringLiteral("واحد کالا"), 80}});
    }
    void search() override {
        QStringList sql{QStringLiteral("select mat_key, mat_code, mat_name, ut_name from _Mats, _Units"),
                        QStringLiteral("where mat_Unit = ut_Num")};
        if (!eCode->text().isEmpty())
            sql << QStringLiteral("and mat_code like ") + SqlText(u'%' + LatinDigits(eCode->text()) + u'%');
        sql << BuildLikeCondition(QStringLiteral("mat_name"), eTitle->text(), QStringLiteral("And"));
        sql << QStringLiteral("order by mat_name");
        // The result is not checked; a failed search would only leave the screenshot empty.
        openSearch(sql);
    }
    QLineEdit* eCode = new QLineEdit;
    QLineEdit* eTitle = new QLineEdit;
};

// An entry form for the one _Mats row whose key is given. The update table and key field tell the
// dataset where to write, and each bound widget maps to a field, with lengths 25 or 255 where
// given.
class GoodsEntry : public EntryDialog {
public:
    GoodsEntry(Connection& c, int key) : EntryDialog(c), m_key(key) {
        setWindowTitle(QStringLiteral("فرم ثبت و ویرایش کالا"));
        auto* form = new QFormLayout(panel());
        code->setLayoutDirection(Qt::LeftToRight);
        form->addRow(QStringLiteral("کد کالا:"), code);
        form->addRow(QStringLiteral("نام کالا:"), name);
        form->addRow(QStringLiteral("واحد:"), unit);
        form->addRow(QString(), sellable);
        form->addRow(QStringLiteral("نام دیگر:"), other);
        other->setMaximumHeight(70);
        // The unit list is filled before binding, so the record's mat_unit value can select an
        // item.
        FillValComboBox(QStringLiteral("select ut_num as vid, ut_name as vtitle from _Units order by ut_num"), *unit, c,
                        false);
        mainQ().setUpdateTable(QStringLiteral("_Mats"));
        mainQ().setKeyFields({QStringLiteral("mat_key")});
        binding().bind(code, QStringLiteral("mat_code"), 25);
        binding().bind(name, QStringLiteral("mat_name"), 255);
        binding().bind(unit, QStringLiteral("mat_unit"));
        binding().bind(sellable, QStringLiteral("mat_IsSellable"));
        binding().bind(other, QStringLiteral("mat_OName"), 255);
        resize(460, 280);
    }
    ButtonEdit* code = new ButtonEdit;
    QLineEdit* name = new QLineEdit;
    ValComboBox* unit = new ValComboBox;
    QCheckBox* sellable = new QCheckBox(QStringLiteral("قابل فروش"));
    QPlainTextEdit* other = new QPlainTextEdit;

protected:
    // The key goes in as parameter p1 instead of being spliced into the SQL text.
    void loadRecord() override {
        mainQ().sql() = {QStringLiteral("select * from _Mats where mat_key = :p1")};
        mainQ().setParam(QStringLiteral("p1"), m_key);
        mainQ().open();
    }

private:
    int m_key;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setFont(QFont(QStringLiteral("Noto Sans Arabic"), 9));
    // Argument 1 names the output folder; without it, files go to the current folder.
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    gwtest::GatewayProcess gateway;
    Connection conn;
    dbtest::openDemoConnection(conn, gateway);

    GoodsSearch search(conn);
    search.show();
    // Called directly because the dialog searches nothing until asked; processEvents lets layout
    // and painting finish before grab.
    search.search();
    app.processEvents();
    bool ok = search.grab().save(out.filePath(QStringLiteral("search_dialog.png")));
    search.reject();

    // The smallest goods key; with no rows, value(0) gives an invalid QVariant and the entry opens
    // with key 0.
    const QVariant key =
        conn.execute(QStringLiteral("select min(mat_key) from _Mats"), {}).takeLastRows().rows.value(0).value(0);
    GoodsEntry entry(conn, key.toInt());
    entry.setMode(EntryDialog::Edit);
    entry.show();
    entry.name->setFocus();
    // end(false) moves the cursor to the end without selecting, so insert appends the text instead
    // of replacing the name.
    entry.name->end(false);
    entry.name->insert(QStringLiteral(" ویژه"));  // typed: the record is being edited
    app.processEvents();
    // save comes before && ok, so every file is still written after an earlier save fails.
    ok = entry.grab().save(out.filePath(QStringLiteral("entry_dialog.png"))) && ok;
    entry.reject();

    GoodsEntry view(conn, key.toInt());
    view.setMode(EntryDialog::View);
    view.show();
    app.processEvents();
    ok = view.grab().save(out.filePath(QStringLiteral("entry_dialog_view.png"))) && ok;
    view.reject();

    Dataset goods(&conn);
    // mat_cdc is read only for the row colour and has no column.
    goods.sql() = {QStringLiteral("select mat_code, mat_name, mat_cdc from _Mats order by mat_code")};
    DataGrid grid;
    grid.setColumns({GridColumn{QStringLiteral("mat_code"), QStringLiteral("کد کالا"), 90},
                     GridColumn{QStringLiteral("mat_name"), QStringLiteral("نام کالا"), 260}});
    grid.setDataset(&goods);
    grid.setRowNumbers(true);
    grid.setMarksEnabled(true);
    // Rows with a nonzero mat_cdc get dark red text; an invalid QColor leaves the default colour.
    grid.gridModel()->setRowTextColour([](const DatasetModel& m, int row) {
        return m.value(row, QStringLiteral("mat_cdc")).toInt() != 0 ? QColor(0x80, 0, 0) : QColor();
    });
    grid.resize(460, 280);
    grid.show();
    goods.open();
    // Marks the second row so a ticked mark box appears in the picture.
    grid.gridModel()->setMarked(1, true);
    app.processEvents();
    ok = grid.grab().save(out.filePath(QStringLiteral("grid_rows.png"))) && ok;
    // Exits with 0 only when all four images were saved.
    return ok ? 0 : 1;
}
