/*
 * Implements two search dialogs on top of SearchDialog, one for goods and one for proformas. Each
 * constructor puts two hint edits into the top bar, names the buttons and grid, and sets the grid
 * columns. search() passes the edit texts to the matching buildSql and hands the result to
 * openSearch. choose() copies fields of the current row into the dialog's cs* members and accepts.
 * In the goods dialog, which central-stock columns are visible comes from m_logic, so those
 * columns are rebuilt each time the dialog is shown.
 */
#include "proformas/SearchMatForm.h"

#include "grid/DataGrid.h"

#include <QHBoxLayout>
#include "grid/HintEdit.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

// format defaults to an empty string; footer and visible keep the GridColumn defaults.
GridColumn Col(const char* field, const QString& title, int width, const char* format = "") {
    GridColumn c;
    c.field = QLatin1String(field);
    c.title = title;
    c.width = width;
    c.format = QLatin1String(format);
    return c;
}

// The goods grid; which central-stock column shows depends on the user's stock and rights.
QList<GridColumn> GoodsColumns(const GoodsSearchLogic& logic) {
    GridColumn code = Col("mat_code", QStringLiteral("کد کالا"), 90);
    // The code column carries the Count footer, so the footer shows how many goods the search
    // returned.
    code.footer = FooterKind::Count;
    // The field names must match the aliases that GoodsSearchLogic::buildSql gives to the balance
    // columns.
    GridColumn balance2 = Col("matbalance2", QStringLiteral("موجودی انبار"), 90, "0.");
    balance2.visible = logic.balance2Visible();
    GridColumn caption = Col("matStockCaption", QStringLiteral("وضعیت موجودی انبار مرکزی"), 160);
    // Exactly one of balance2 and caption is visible unless the user has the CentralStock right,
    // which shows both.
    caption.visible = logic.stockCaptionVisible();
    return {code,
            Col("mat_name", QStringLiteral("نام کالا"), 250),
            Col("ut_name", QStringLiteral("واحد کالا"), 70),
            Col("matbalance1", QStringLiteral("موجودی فروشگاه"), 100, "0."),
            balance2,
            caption};
}

}  // namespace

TSearchMatForm::TSearchMatForm(Connection& connection, const Session& session, QWidget* parent)
    : SearchDialog(connection, parent), m_logic(session) {
    setObjectName(QStringLiteral("TSearchMatForm"));
    setWindowTitle(GoodsSearchLogic::caption());
    eCode = HintEdit(this, "eCode", QStringLiteral("کد کالا"), 120);
    eTitle = HintEdit(this, "eTitle", QStringLiteral("نام کالا"), 260);
    topBar()->addWidget(eCode);
    topBar()->addWidget(eTitle);
    topBar()->addStretch();
    // The name box is handed to SearchDialog as its title edit, while the code box is only placed
    // in the bar.
    setTitleEdit(eTitle);
    searchButton()->setObjectName(QStringLiteral("SearchBtn"));
    chooseButton()->setObjectName(QStringLiteral("SelectBtn"));

    // These columns are built again in showEvent, so a dialog constructed once still follows
    // m_logic when it is shown later.
    mainGrid()->setColumns(GoodsColumns(m_logic));
    mainGrid()->setObjectName(QStringLiteral("MainGrid"));
    resize(840, 480);
}

void TSearchMatForm::showEvent(QShowEvent* event) {
    // The columns are replaced before the base showEvent runs, so the grid already has the current
    // visibility when it appears.
    mainGrid()->setColumns(GoodsColumns(m_logic));
    SearchDialog::showEvent(event);
}

// Both texts go to the logic unprocessed; trimming and digit conversion happen in buildSql.
void TSearchMatForm::search() { openSearch(m_logic.buildSql(eCode->text(), eTitle->text())); }

void TSearchMatForm::choose() {
    Dataset& q = mainQ();
    // With a closed dataset or no current record, nothing is copied and the dialog stays open.
    if (!q.isOpen() || q.recNo() < 0) return;
    csTitle = q.field(QStringLiteral("mat_name")).asString();
    csMatCode = q.field(QStringLiteral("mat_code")).asString();
    // All three outputs come from the same row; the caller reads csKey, csMatCode and csTitle
    // after accept.
    csKey = q.field(QStringLiteral("mat_key")).asInt();
    accept();
}

TSearchPreformaForm::TSearchPreformaForm(Connection& connection, QWidget* parent) : SearchDialog(connection, parent) {
    setObjectName(QStringLiteral("TSearchPreformaForm"));
    setWindowTitle(ProformaSearchLogic::caption());
    eNum = HintEdit(this, "eNum", QStringLiteral("شماره پیش فاکتور"), 130);
    eTitle = HintEdit(this, "eTitle", QStringLiteral("نام مشتری"), 220);
    topBar()->addWidget(eNum);
    topBar()->addWidget(eTitle);
    topBar()->addStretch();
    setTitleEdit(eTitle);
    searchButton()->setObjectName(QStringLiteral("SearchBtn"));
    chooseButton()->setObjectName(QStringLiteral("SelectBtn"));

    // The flags field holds one of the keys "0", "1" or "2", and the grid shows the title at the
    // same position.
    GridColumn flags = Col("flags", QStringLiteral("وضعیت"), 90);
    flags.pickTitles = ProformaSearchLogic::flagTitles();
    flags.pickKeys = ProformaSearchLogic::flagKeys();
    // The tax column is defined but starts hidden.
    GridColumn tax = Col("prtr_DirectTax", QStringLiteral("مالیات برارزش افزوده"), 100, ",0;(,0)");
    tax.visible = false;
    mainGrid()->setColumns({
        flags,
        Col("pr_Series", QStringLiteral("سری"), 45),
        Col("pr_Num", QStringLiteral("شماره"), 50),
        Col("sdate", QStringLiteral("تاریخ"), 80),
        Col("u_name", QStringLiteral("فروشگاه"), 100),
        Col("ic_Name", QStringLiteral("نام مشتری"), 150),
        Col("pm_Name", QStringLiteral("روش فروش"), 90),
        Col("prtr_Price", QStringLiteral("مبلغ کل"), 100, ",0;(,0)"),
        Col("prtr_DirectDiscount", QStringLiteral("تخفیف"), 90, ",0;(,0)"),
        tax,
        Col("cust_pay", QStringLiteral("پرداختی مشتری"), 100, ",0."),
        Col("net_Price", QStringLiteral("مانده"), 100, ",0;(,0)"),
    });
    mainGrid()->setObjectName(QStringLiteral("MainGrid"));
    resize(1180, 480);
}

void TSearchPreformaForm::search() {
    // An empty list here only comes from a number box that holds text which is not a number.
    const QStringList sql = ProformaSearchLogic::buildSql(eNum->text(), eTitle->text());
    if (sql.isEmpty()) {
        // Not a number: nothing is sent, the grid stays empty.
        mainQ().close();
        return;
    }
    openSearch(sql);
}

void TSearchPreformaForm::choose() {
    Dataset& q = mainQ();
    if (!q.isOpen() || q.recNo() < 0) return;
    // Only the key of the chosen proforma is passed back.
    csprKey = q.field(QStringLiteral("pr_key")).asInt();
    accept();
}
