/*
 * Shows the proformas of one customer. CustomerInvoiceList is the grid window: it builds its query
 * from customerCode, the row limit and the number box, and it signals details or close from its
 * context menu. TcustomersInvoiceListForm wraps the grid in a dialog and passes customerCode on
 * when shown. It also closes on the list's request and hands a proforma key to the viewer set by
 * setProformaViewer.
 */
#include "customers/CustomersInvoiceListForm.h"

#include "common/MessageBoxes.h"
#include "db/Objects.h"
#include "grid/DataGrid.h"
#include "proformas/InputProformasForm.h"

#include <QAction>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// There is one viewer for the whole process, shared by every invoice list. It stays empty until
// setProformaViewer is called.
TcustomersInvoiceListForm::ProformaViewer& Viewer() {
    static TcustomersInvoiceListForm::ProformaViewer viewer;
    return viewer;
}

const QColor kMaroon(0x80, 0x00, 0x00);

}  // namespace

CustomerInvoiceList::CustomerInvoiceList(Connection& connection, QWidget* parent) : ListWindow(connection, parent) {
    setObjectName(QStringLiteral("CustomerInvoiceList"));
    mainGrid()->setGridStyle(0);
    mainQ().setKeyFields({QStringLiteral("pr_Key")});
    // The commands are the grid's context menu only.
    actionButton()->hide();

    enableRowLimit(QStringLiteral("همه پیش فاکتورها"), false);
    m_eNum = new QLineEdit(this);
    m_eNum->setObjectName(QStringLiteral("eNum"));
    m_eNum->setPlaceholderText(QStringLiteral("شماره پیش فاکتور"));
    m_eNum->setToolTip(QStringLiteral("پس از وارد کردن شماره پیش فاکتور کلید اینتر را بزنید"));
    m_eNum->setLayoutDirection(Qt::LeftToRight);
    m_eNum->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_eNum->setFixedWidth(150);
    // The number box goes ahead of the panel's last item, and a stretch follows it.
    topPanel()->insertWidget(topPanel()->count() - 1, m_eNum);
    topPanel()->insertStretch(topPanel()->count() - 1);
    // Pressing Enter in the number box reruns the query with the typed numbers.
    connect(m_eNum, &QLineEdit::returnPressed, this, &CustomerInvoiceList::refreshList);

    mainGrid()->setColumns(ProformaListColumns());
    // Cancelled proformas in maroon text.
    mainGrid()->gridModel()->setRowTextColour([](const DatasetModel& model, int row) {
        return model.value(row, QStringLiteral("flags")).toString() == QLatin1String("4") ? kMaroon : QColor();
    });

    addCommand(QStringLiteral("RefreshBtn"), QStringLiteral("تازه کردن"), {}, [this] { refreshList(); });
    // Emits only when a row is current; the enclosing dialog decides what showing details means.
    addCommand(QStringLiteral("DetailBtn"), QStringLiteral("جزئیات"), QKeySequence(QStringLiteral("Ctrl+D")), [this] {
        if (mainQ().isOpen() && mainQ().recNo() >= 0)
            emit detailsRequested(mainQ().field(QStringLiteral("pr_Key")).asInt());
    });
    addSeparator(QStringLiteral("N1"));
    addCommand(QStringLiteral("ExitBtn"), QStringLiteral("بستن"), QKeySequence(QStringLiteral("Alt+X")),
               [this] { emit closeRequested(); });
}

void CustomerInvoiceList::firstShow() {
    // The row limit was read from ShowProformasCount; this window never writes it.
    setOrderStr(CustomerInvoicesLogic::defaultOrder());
    // The order is set before the first query, so the first load is already sorted.
    refreshList();
    mainGrid()->setFocus();
}

CustomerInvoiceFilters CustomerInvoiceList::filters() const {
    CustomerInvoiceFilters f;
    f.rowLimit = rowLimit();
    f.numbers = m_eNum->text();
    return f;
}

// customerCode must be set before this runs; the dialog copies it in setVisible.
void CustomerInvoiceList::refreshList() {
    openList(CustomerInvoicesLogic::buildSql(customerCode, filters(), orderStr()));
}

// Details follows the current row, using the same check as its own handler.
void CustomerInvoiceList::updateCommands() {
    if (QAction* details = command(QStringLiteral("DetailBtn")))
        details->setEnabled(mainQ().isOpen() && mainQ().recNo() >= 0);
}

TcustomersInvoiceListForm::TcustomersInvoiceListForm(Connection& connection, const Session&, QWidget* parent)
    : QDialog(parent), m_list(new CustomerInvoiceList(connection, this)) {
    setObjectName(QStringLiteral("TcustomersInvoiceListForm"));
    setWindowTitle(CustomerInvoicesLogic::caption());
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    resize(1100, 520);
    connect(m_list, &CustomerInvoiceList::closeRequested, this, &QDialog::reject);
    // The process-wide viewer opens the proforma with this dialog as parent. When no viewer has
    // been set, an information box appears instead.
    connect(m_list, &CustomerInvoiceList::detailsRequested, this, [this](qint64 prKey) {
        if (Viewer())
            Viewer()(prKey, this);
        else
            InfoBox(QStringLiteral("این عملیات هنوز در دسترس نیست."));
    });
}

void TcustomersInvoiceListForm::setProformaViewer(ProformaViewer viewer) { Viewer() = std::move(viewer); }

void TcustomersInvoiceListForm::setVisible(bool visible) {
    // Before the list is shown: it reads its rows when it first shows.
    if (visible) m_list->customerCode = customerCode;
    QDialog::setVisible(visible);
}

void TcustomersInvoiceListForm::showEvent(QShowEvent* event) {
    // Centred on the desktop.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
}
