/*
 * A fixed-size dialog that lists the lines of one inventory voucher. The constructor binds a grid
 * to the dialog's own dataset, which has a parameterised query. showEvent() centres the dialog,
 * puts csArtKey into :p1 and opens the query, and done() closes it again. Callers must set
 * csArtKey before showing the dialog.
 */
#include "inventory/InventoryItemsForm.h"

#include "common/MessageBoxes.h"
#include "grid/Columns.h"
#include "grid/DataGrid.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

TInventoryItemsForm::TInventoryItemsForm(Connection& connection, QWidget* parent)
    : QDialog(parent), m_mainQ(&connection), m_grid(new DataGrid(this)) {
    setObjectName(QStringLiteral("TInventoryItemsForm"));
    setWindowTitle(caption());
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    m_grid->setObjectName(QStringLiteral("MainGrid"));
    m_grid->setGridStyle(0);
    m_grid->setDataset(&m_mainQ);
    m_grid->setColumns({
        NumberColumn(QStringLiteral("itr_Order"), QStringLiteral("ردیف"), 50, QString()),
        TextColumn(QStringLiteral("mat_Code"), QStringLiteral("کد کالا"), 90),
        TextColumn(QStringLiteral("mat_Name"), QStringLiteral("نام کالا"), 220),
        TextColumn(QStringLiteral("ut_Name"), QStringLiteral("واحد"), 60),
        NumberColumn(QStringLiteral("itr_Amount"), QStringLiteral("مقدار"), 70, QStringLiteral("0.")),
    });
    layout->addWidget(m_grid);
    // Only the SQL is set here; :p1 is bound each time the dialog is shown.
    m_mainQ.setSql(sql());
    setFixedSize(660, 360);
}

// The grid is a child widget, deleted only after m_mainQ is destroyed. It is detached first so it
// never holds a dataset that no longer exists.
TInventoryItemsForm::~TInventoryItemsForm() { m_grid->setDataset(nullptr); }

QStringList TInventoryItemsForm::sql() {
    return {QStringLiteral("SELECT * FROM sh_Sale.dbo.sh_vwInvTranses"), QStringLiteral("where itr_ArtKey =:p1 "),
            QStringLiteral("order by itr_order")};
}

void TInventoryItemsForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    m_mainQ.setParam(QStringLiteral("p1"), csArtKey);
    try {
        m_mainQ.open();
    } catch (const DbError& e) {
        // A failed open shows the error but leaves the dialog open.
        DbErrorBox(e);
    }
}

void TInventoryItemsForm::done(int result) {
    // Closing the dataset here makes the next showing read the voucher again.
    m_mainQ.close();
    QDialog::done(result);
}
