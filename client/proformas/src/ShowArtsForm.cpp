/*
 * Shows the lines of a single voucher in a read-only grid bound to the dialog's own dataset. The
 * constructor defines the columns once. Every showEvent sets the caption from csArtkey and reopens
 * the dataset through VoucherViewLogic, so csArtkey must be set before the dialog is shown. done()
 * closes the dataset, which means each showing starts from a fresh query.
 */
#include "proformas/ShowArtsForm.h"

#include "grid/DataGrid.h"
#include "proformas/SearchLogic.h"

#include <QVBoxLayout>

namespace {

// Unlike the search dialogs' helper, this one also takes a footer kind and a visibility flag.
GridColumn Col(const char* field, const QString& title, int width, const char* format = "",
               FooterKind footer = FooterKind::None, bool visible = true) {
    GridColumn c;
    c.field = QLatin1String(field);
    c.title = title;
    c.width = width;
    c.format = QLatin1String(format);
    c.footer = footer;
    c.visible = visible;
    return c;
}

}  // namespace

TShowArtsForm::TShowArtsForm(Connection& connection, QWidget* parent)
    : QDialog(parent), m_mainQ(&connection), m_grid(new DataGrid(this)) {
    setObjectName(QStringLiteral("TShowArtsForm"));
    setWindowTitle(QStringLiteral("اقلام سند شماره"));
    setLayoutDirection(Qt::RightToLeft);
    m_grid->setObjectName(QStringLiteral("MainGrid"));
    m_grid->setGridStyle(0);
    m_grid->setDataset(&m_mainQ);
    // Columns that belong together share a prefix ending in "|", which is then followed by the
    // code or name part.
    const QString acc = QStringLiteral("سرفصل|");
    const QString amount = QStringLiteral("مبلغ سند|");
    const QString det1 = QStringLiteral("تفصيلي 1|"), det2 = QStringLiteral("تفصيلي 2|"),
                  det3 = QStringLiteral("تفصيلي 3|");
    const QString code = QStringLiteral("کد"), name = QStringLiteral("نام");
    // Only debit and credit carry Sum footers; the third detail pair is defined but hidden.
    m_grid->setColumns({
        Col("srow", QStringLiteral("ردیف"), 40),
        Col("acc_Code", acc + code, 60),
        Col("acc_Name", acc + name, 150),
        Col("tr_DueNum", QStringLiteral("شماره فیش"), 80),
        Col("s_DueDate", QStringLiteral("تاریخ فیش"), 80),
        Col("tr_Desc", QStringLiteral("شرح"), 210),
        Col("debit", amount + QStringLiteral("بدهکار"), 110, ",0.", FooterKind::Sum),
        Col("credit", amount + QStringLiteral("بستانکار"), 110, ",0.", FooterKind::Sum),
        Col("det1code", det1 + code, 70),
        Col("det1name", det1 + name, 130),
        Col("det2code", det2 + code, 70),
        Col("det2name", det2 + name, 130),
        Col("det3code", det3 + code, 70, "", FooterKind::None, false),
        Col("det3name", det3 + name, 150, "", FooterKind::None, false),
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_grid);
    resize(1500, 380);
}

void TShowArtsForm::showEvent(QShowEvent* event) {
    // A failed open leaves the dataset closed and the grid empty, with no message.
    QDialog::showEvent(event);
    setWindowTitle(VoucherViewLogic::caption(csArtkey));
    VoucherViewLogic::open(m_mainQ, csArtkey);
    m_grid->setFocus();
}

void TShowArtsForm::done(int result) {
    // The dataset is closed whatever the result, so no rows stay open between showings.
    m_mainQ.close();
    QDialog::done(result);
}
