/*
 * A dialog that lists the taxpayer-file rows in a grid bound to the dataset m_taxpayerQ, with a
 * right-click menu to export to a spreadsheet or close. showRows opens the dataset with SQL lines
 * from the caller, centres the dialog and runs it modally, and done closes the dataset however the
 * dialog ends. The grid columns and the export columns both come from TaxpayerLogic::columns, so
 * the grid and the sheet share captions and order.
 */
#include "invoices/TaxpayerForm.h"

#include "invoices/TaxpayerLogic.h"

#include "appsvc/Session.h"
#include "common/MessageBoxes.h"
#include "db/DbError.h"
#include "grid/Columns.h"
#include "grid/DataGrid.h"
#include "report/GridExport.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// exportTo and exportRows both pass these options.
report::ExportOptions SheetOptions() {
    // The sheet has no footer row; set for this export only.
    report::ExportOptions options;
    options.footers = false;
    return options;
}

}  // namespace

// Grid columns follow TaxpayerLogic::columns in order: amounts at width 105 with a grouped format,
// numbers at 70 and text at 120.
TTaxpayerForm::TTaxpayerForm(Connection& connection, const Session& session, QWidget* parent)
    : QDialog(parent),
      m_session(session),
      m_taxpayerQ(&connection),
      m_grid(new DataGrid(this)),
      m_menu(new QMenu(this)) {
    setObjectName(QStringLiteral("TTaxpayerForm"));
    setWindowTitle(QStringLiteral("لیست قالب سامانه مودیان"));
    setLayoutDirection(Qt::RightToLeft);
    m_grid->setObjectName(QStringLiteral("MainGrid"));
    m_grid->setGridStyle(0);
    m_grid->setRowNumbers(true);
    m_grid->setDataset(&m_taxpayerQ);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    QList<GridColumn> cols;
    for (const TaxpayerColumn& c : TaxpayerLogic::columns()) {
        switch (c.kind) {
        case TaxpayerColumn::Kind::Amount:
            cols << NumberColumn(c.field, c.caption, 105, QStringLiteral(",0."));
            break;
        case TaxpayerColumn::Kind::Number:
            cols << NumberColumn(c.field, c.caption, 70, QStringLiteral("0."));
            break;
        case TaxpayerColumn::Kind::Text:
            cols << TextColumn(c.field, c.caption, 120);
            break;
        }
    }
    m_grid->setColumns(cols);

    QAction* exportBtn = m_menu->addAction(QStringLiteral("انتقال به اکسل"));
    exportBtn->setObjectName(QStringLiteral("ExportBtn"));
    connect(exportBtn, &QAction::triggered, this, &TTaxpayerForm::exportRows);
    QAction* close = m_menu->addAction(QStringLiteral("بستن"));
    close->setObjectName(QStringLiteral("N4"));
    connect(close, &QAction::triggered, this, &QDialog::reject);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The requested point is in viewport coordinates and is mapped to the screen before the popup.
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { m_menu->popup(m_grid->viewport()->mapToGlobal(p)); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_grid);
    resize(1200, 520);
}

// Closing first lets a second call reopen with the new SQL; a DbError reaches the caller.
void TTaxpayerForm::openRows(const QStringList& sql) {
    m_taxpayerQ.close();
    m_taxpayerQ.setSql(sql);
    m_taxpayerQ.open();
}

// When opening fails the error box is shown and false is returned without showing the dialog;
// otherwise true follows exec whatever the dialog's result.
bool TTaxpayerForm::showRows(const QStringList& sql) {
    try {
        openRows(sql);
    } catch (const DbError& e) {
        DbErrorBox(e);
        return false;
    }
    // Centres using the dialog's current size; with no primary screen the position is left as it
    // is.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    exec();
    return true;
}

report::ExportResult TTaxpayerForm::exportTo(const QString& path) const {
    const DatasetModel& model = *m_grid->gridModel();
    // Export columns are matched to the model's columns by field name before writing.
    return report::ExportToXlsx(model, TaxpayerLogic::exportColumns(model), path, SheetOptions());
}

void TTaxpayerForm::exportRows() {
    const DatasetModel& model = *m_grid->gridModel();
    QString name = QStringLiteral("taxpayer");
    // The current row's sart_Num names the file; a closed dataset or no current row (recNo below
    // 0) keeps "taxpayer".
    if (m_taxpayerQ.isOpen() && m_taxpayerQ.recNo() >= 0)
        name = m_taxpayerQ.value(QStringLiteral("sart_Num")).toString();
    // The session's Export2Excel right is passed along to the export call.
    report::EhlibGridExport(this, model, TaxpayerLogic::exportColumns(model), name, true,
                            m_session.rights().allow(Right::Export2Excel), SheetOptions());
}

// Closing the dataset here covers accept, reject and the Close action alike, since all of them end
// through done.
void TTaxpayerForm::done(int result) {
    m_taxpayerQ.close();
    QDialog::done(result);
}
