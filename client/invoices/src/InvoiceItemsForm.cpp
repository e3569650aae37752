/*
 * Shows the lines of one sales invoice and lets two of their columns be edited.
 * InvoiceItemsLogic::open loads up to 100 lines of the sales view for an art key, with posts going
 * to a separate table keyed by mat_key. Each change the grid makes fires a queued saveNow, which
 * trims and posts the edit through InvoiceItemsLogic::save. When the same mat_key appears on
 * another line, the lines are reloaded and the cursor goes back to the edited srow. done saves any
 * pending edit before the dataset is closed.
 */
#include "invoices/InvoiceItemsForm.h"

#include "common/MessageBoxes.h"
#include "db/DbError.h"
#include "grid/Columns.h"
#include "grid/DataGrid.h"
#include "grid/GridEditing.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kPartNum = QStringLiteral("mat_PartNum");
const QString kOName = QStringLiteral("mat_OName");

// Keeps a column in the grid but out of sight; the values before VAT are held this way.
GridColumn Hidden(GridColumn c) {
    c.visible = false;
    return c;
}

// Codes are typed left to right.
GridColumn LeftToRight(GridColumn c) {
    c.leftToRight = true;
    return c;
}

}  // namespace

// Closes first so the SQL and parameters can be replaced. Rows are capped at 100 and ordered by
// srow, and posts go to the update table, matched by mat_key.
void InvoiceItemsLogic::open(Dataset& lines, qint64 artKey) {
    lines.close();
    lines.setSql({QStringLiteral("SELECT top(100) * FROM sh_Sale.dbo.sh_vwAllSales"),
                  QStringLiteral("where sart_artkey=:p1"), QStringLiteral("order by srow")});
    lines.clearParams();
    lines.setParam(QStringLiteral("p1"), artKey);
    lines.setUpdateTable(QStringLiteral("_VavIR_4rarur.dbo._mats"));
    lines.setKeyFields({QStringLiteral("mat_key")});
    lines.open();
}

bool InvoiceItemsLogic::save(Dataset& lines) {
    if (lines.state() != Dataset::State::Edit) return false;
    for (const QString& f : {kPartNum, kOName}) {
        const QVariant v = lines.value(f);
        if (!v.isNull() && v.toString() != v.toString().trimmed()) lines.setValue(f, v.toString().trimmed());
    }
    lines.post();
    const QVariant key = lines.value(QStringLiteral("mat_key"));
    const int keyField = lines.fieldIndex(QStringLiteral("mat_key"));
    // After the post the cursor is still on the edited row, so that row is skipped in the
    // comparison.
    for (int r = 0; r < lines.recordCount(); ++r)
        if (r != lines.recNo() && lines.valueAt(r, keyField) == key) return true;
    return false;
}

TInvoiceItemsForm::TInvoiceItemsForm(Connection& connection, QWidget* parent)
    : QDialog(parent), m_mainQ(&connection), m_grid(new DataGrid(this)) {
    setObjectName(QStringLiteral("TInvoiceItemsForm"));
    setWindowTitle(QStringLiteral("ریز اقلام فاکتور فروش"));
    setLayoutDirection(Qt::RightToLeft);
    m_grid->setObjectName(QStringLiteral("MainGrid"));
    m_grid->setGridStyle(0);
    m_grid->setRowNumbers(false);
    m_grid->setDataset(&m_mainQ);
    const QString before = QStringLiteral("مقادیر قبل از محاسبه مالیات برارزش افزوده|");
    m_grid->setColumns({
        NumberColumn(QStringLiteral("srow"), QStringLiteral("ردیف"), 40, QStringLiteral("0.")),
        LeftToRight(TextColumn(kPartNum, QStringLiteral("کد سامانه مودیان"), 120)),
        TextColumn(kOName, QStringLiteral("عنوان سامانه مودیان"), 180),
        LeftToRight(TextColumn(QStringLiteral("mat_Code"), QStringLiteral("کد کالا"), 70)),
        TextColumn(QStringLiteral("mat_Name"), QStringLiteral("نام کالا"), 170),
        NumberColumn(QStringLiteral("str_UnitPrice"), QStringLiteral("قیمت پایه"), 100, QStringLiteral(",0.")),
        NumberColumn(QStringLiteral("iptr_Amount"), QStringLiteral("تعداد"), 50, QStringLiteral("0.")),
        AmountColumn(QStringLiteral("str_Price"), QStringLiteral("قیمت سطر")),
        AmountColumn(QStringLiteral("str_DirectDiscount"), QStringLiteral("تخفیف"), QStringLiteral(",0."), 95),
        AmountColumn(QStringLiteral("str_DirectTax"), QStringLiteral("مالیات برارزش افزوده"), QStringLiteral(",0."),
                     95),
        Hidden(NumberColumn(QStringLiteral("prtr_UnitPrice"), before + QStringLiteral("قیمت پایه"), 100,
                            QStringLiteral(",0."))),
        Hidden(NumberColumn(QStringLiteral("prtr_Price"), before + QStringLiteral("قیمت سطر"), 100,
                            QStringLiteral(",0."))),
        Hidden(NumberColumn(QStringLiteral("prtr_DirectDiscount"), before + QStringLiteral("تخفیف"), 95,
                            QStringLiteral(",0."))),
        Hidden(NumberColumn(QStringLiteral("prtr_DirectTax"), before + QStringLiteral("مالیات برارزش افزوده"), 95,
                            QStringLiteral(",0."))),
    });
    // Only these two columns get editors, with lengths limited by the logic's constants.
    m_editing = new GridEditing(m_grid);
    m_editing->setColumnEdit(kPartNum, CellEdit::text(InvoiceItemsLogic::kPartNumLength));
    m_editing->setColumnEdit(kOName, CellEdit::text(InvoiceItemsLogic::kONameLength));
    // Every change is written at once, after the editor has handed its value over.
    connect(&m_mainQ, &Dataset::dataChanged, this, [this] { QTimer::singleShot(0, this, [this] { saveNow(); }); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_grid);
    setFixedSize(1200, 420);
}

// Returns true when there is nothing to save or a save is already running; m_saving keeps a nested
// call out. srow is read before saving so the cursor can return to the same line after a reload.
bool TInvoiceItemsForm::saveNow() {
    if (m_saving || m_mainQ.state() != Dataset::State::Edit) return true;
    m_saving = true;
    bool ok = true;
    try {
        const int srow = int(m_mainQ.value(QStringLiteral("srow")).toLongLong());
        if (InvoiceItemsLogic::save(m_mainQ)) {
            // The same good on other lines: read again so they show the new value too.
            InvoiceItemsLogic::open(m_mainQ, csArtKey);
            m_mainQ.locate(QStringLiteral("srow"), srow);
        }
    } catch (const DbError&) {
        ok = false;
        InfoBox(InvoiceItemsLogic::saveErrorText());  // the typed value stays, and so does the row
    }
    m_saving = false;
    return ok;
}

// Centres the dialog on the primary screen. csArtKey must be set before exec, since the lines are
// loaded here on each showing.
void TInvoiceItemsForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    try {
        InvoiceItemsLogic::open(m_mainQ, csArtKey);
    } catch (const DbError& e) {
        DbErrorBox(e);
    }
    m_grid->setFocus();
}

// A pending edit is saved before the dataset closes; a failed save shows its message, but the
// dialog still closes.
void TInvoiceItemsForm::done(int result) {
    if (m_mainQ.state() == Dataset::State::Edit) saveNow();
    m_mainQ.close();
    QDialog::done(result);
}
