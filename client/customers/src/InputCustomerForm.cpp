/*
 * Lists customers in a window with a row limit, a mobile filter and a name filter, and offers the
 * customer commands from one menu. refreshList passes the filters and the current order to
 * m_logic, which builds the SQL that the list then opens. Every menu action goes through run(),
 * and updateCommands turns each action on or off for the current row. The entry dialog is used in
 * new, edit and view modes. After an accepted change the list is rebuilt: a new customer's name
 * becomes the name filter, and after an edit the cursor is put back on the edited row.
 */
#include "customers/InputCustomerForm.h"

#include "common/MessageBoxes.h"
#include "customers/CustomersInvoiceListForm.h"
#include "customers/EnterCustomerForm.h"
#include "grid/DataGrid.h"
#include "report/GridExport.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include "grid/HintEdit.h"

#include <QLineEdit>

namespace {

// Sets only the field, the title and the width; the footer and the format keep their defaults
// unless the caller sets them afterwards.
GridColumn TextColumn(const char* field, const QString& title, int width) {
    GridColumn c;
    c.field = QLatin1String(field);
    c.title = title;
    c.width = width;
    return c;
}

}  // namespace

// WA_DeleteOnClose frees the form when it is closed, so a form that lives on the stack must turn
// it off first, as the tests do.
TInputCustomerForm::TInputCustomerForm(Connection& connection, const Session& session, QWidget* parent)
    : ListWindow(connection, parent), m_conn(connection), m_session(session), m_logic(session) {
    setObjectName(QStringLiteral("TInputCustomerForm"));
    setWindowTitle(caption());
    setAttribute(Qt::WA_DeleteOnClose);
    mainGrid()->setGridStyle(0);
    mainGrid()->setRowNumbers(true);
    mainQ().setKeyFields({QStringLiteral("ic_key")});

    // Right to left: the row limit, the mobile, the name, then "عملیات" at the far end.
    enableRowLimit(QStringLiteral("همه پیش فاکتورها"), false);
    m_eMobile = HintEdit(this, "eMobile", QStringLiteral("شماره موبایل"), 140,
                         QStringLiteral("پس از وارد کردن شماره موبایل کلید اینتر را بزنید"), true);
    m_eTitle = HintEdit(this, "eTitle", QStringLiteral("نام مشتری"), 200,
                        QStringLiteral("پس از وارد کردن نام مشتری کلید اینتر را بزنید"));
    // Inserting at count() - 1 keeps the panel's last item last, so the order is the row limit,
    // the mobile, the name, and then that item; Enter in either editor rebuilds the list.
    for (QLineEdit* e : {m_eMobile, m_eTitle}) {
        topPanel()->insertWidget(topPanel()->count() - 1, e);
        connect(e, &QLineEdit::returnPressed, this, &TInputCustomerForm::refreshList);
    }
    // Also goes before the last item, so the stretch pushes that item to the far end of the panel.
    topPanel()->insertStretch(topPanel()->count() - 1);

    GridColumn code = TextColumn("det_Code", QStringLiteral("کد تفصیلی"), 90);
    code.footer = FooterKind::Count;
    GridColumn counts = TextColumn("counts", QStringLiteral("تعداد خرید"), 70);
    counts.format = QStringLiteral("0.");
    mainGrid()->setColumns({
        code,
        TextColumn("dpt_Name", QStringLiteral("نام فروشگاه"), 120),
        counts,
        TextColumn("mobile", QStringLiteral("موبایل"), 110),
        TextColumn("ic_Name", QStringLiteral("عنوان"), 220),
        TextColumn("address", QStringLiteral("آدرس"), 420),
    });

    // The menu follows the order of CustomerCommands(), with a separator named "N<id>" before each
    // entry that asks for one. Each action is kept in m_actions under its command id, and the
    // lambda captures the id by value for run().
    for (const CustomerCommandInfo& info : CustomerCommands()) {
        if (info.separatorBefore) addSeparator(QStringLiteral("N%1").arg(int(info.id)));
        const CustomerCommand id = info.id;
        m_actions.insert(int(id), addCommand(QLatin1String(info.name), QString::fromUtf8(info.caption), {},
                                             [this, id] { run(id); }));
    }
}

// Index 0 of the row-limit box is the "all" entry; the test expects index 1 to give a hundred rows
// and the setting to stay untouched.
void TInputCustomerForm::firstShow() {
    showWait(CustomerListLogic::waitText());
    // This list always opens with the first hundred, whatever the other lists remember.
    rowLimitBox()->setCurrentIndex(1);
    setOrderStr(CustomerListLogic::defaultOrder());
    refreshList();
    mainGrid()->setFocus();
    hideWait();
}

CustomerListFilters TInputCustomerForm::filters() const {
    CustomerListFilters f;
    f.rowLimit = rowLimit();
    f.mobile = m_eMobile->text();
    f.title = m_eTitle->text();
    return f;
}

// The order comes from orderStr(), which firstShow sets to the default order before the first
// refresh.
void TInputCustomerForm::refreshList() {
    showWait(CustomerListLogic::waitText());
    openList(m_logic.buildSql(filters(), orderStr()));
    hideWait();
}

// Relies on the constructor having stored an action for every id of CustomerCommands(); a missing
// id would make value() yield a null pointer.
void TInputCustomerForm::updateCommands() {
    const CustomerKeys row = CustomerKeys::current(mainQ());
    for (const CustomerCommandInfo& info : CustomerCommands())
        m_actions.value(int(info.id))->setEnabled(CustomerListLogic::isEnabled(info.id, row));
}

// The switch has no default case, so a command it does not list does nothing.
void TInputCustomerForm::run(CustomerCommand command) {
    switch (command) {
    case CustomerCommand::New:
        newCustomer();
        return;
    case CustomerCommand::Edit:
        openCustomer(CustomerEntryLogic::Edit);
        return;
    case CustomerCommand::Show:
        openCustomer(CustomerEntryLogic::View);
        return;
    case CustomerCommand::Refresh:
        refreshList();
        return;
    case CustomerCommand::Purchases:
        purchases();
        return;
    case CustomerCommand::Excel:
        exportList();
        return;
    case CustomerCommand::Exit:
        close();
        return;
    }
}

// The clock is injected so that tests can fix the time. For example, Tajrish's hours are 09:00 to
// 21:00, so 21:01 gives a non-empty refusal, an info box, and no dialog.
void TInputCustomerForm::newCustomer() {
    const QString refusal = m_logic.workHoursRefusal(m_clock());
    if (!refusal.isEmpty()) {
        InfoBox(refusal);
        return;
    }
    // csABKey goes in as 0, and after acceptance it holds the key of the new entry, which is read
    // back below.
    TEnterCustomerForm dialog(m_conn, m_session, this);
    dialog.csABKey = 0;
    dialog.csMode = CustomerEntryLogic::New;
    dialog.csParentKey = m_logic.detParentKey();
    dialog.csICParentKey = m_logic.centerParentKey();
    if (dialog.exec() != QDialog::Accepted) return;
    // The list then shows the customers whose names match the new one.
    m_eMobile->clear();
    // The name is read back from the database under the new key, so the filter holds the stored
    // spelling rather than what was typed; the mobile is cleared so that the name alone selects.
    m_eTitle->setText(CustomerNameOf(m_conn, dialog.csABKey));
    refreshList();
}

// Does nothing without a valid current row. View mode never refreshes, even when accepted.
void TInputCustomerForm::openCustomer(int mode) {
    const CustomerKeys row = CustomerKeys::current(mainQ());
    if (!row.isValid()) return;
    TEnterCustomerForm dialog(m_conn, m_session, this);
    dialog.csABKey = row.abKey;
    dialog.csDetkey = row.detKey;
    dialog.csICKey = row.icKey;
    dialog.csMode = mode;
    if (dialog.exec() != QDialog::Accepted || mode == CustomerEntryLogic::View) return;
    refreshList();
    // The refresh reopens the query, so the cursor is moved back to the row with the same
    // address-book key, but only when the query is open.
    if (mainQ().isOpen()) mainQ().locate(QStringLiteral("det_AddressBookKey"), row.abKey);
}

void TInputCustomerForm::purchases() {
    const CustomerKeys row = CustomerKeys::current(mainQ());
    if (!row.isValid()) return;
    TcustomersInvoiceListForm dialog(m_conn, m_session, this);
    dialog.customerCode = row.icCode;
    dialog.exec();
}

// The final argument lets the export go to Excel only when the session grants Export2Excel.
void TInputCustomerForm::exportList() {
    const DatasetModel& model = *mainGrid()->gridModel();
    report::EhlibGridExport(this, model, report::ColumnsOf(model), caption(), true,
                            m_session.rights().allow(Right::Export2Excel));
}

QWidget* CreateInputCustomerForm(Connection& connection, const Session& session, QWidget* parent) {
    return new TInputCustomerForm(connection, session, parent);
}
