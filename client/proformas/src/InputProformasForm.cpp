/*
 * List window of proformas: quick filters in the top panel, more in a floating filter panel, a
 * grid of proformas and a command table taken from ProformaCommands. filters() reads the widgets
 * into ProformaFilters, and refreshList has ProformaListLogic build the query from them and the
 * sort order. Each command's visibility and enabled state are asked of the logic with the current
 * row, and running one goes through run(), which dispatches to filter actions, state commands, the
 * entry dialog or runners set from outside. The entry dialog is created once and reused; firstShow
 * does the first load.
 */
#include "proformas/InputProformasForm.h"

#include "proformas/BossDiscountForm.h"

#include "appsvc/DataModule.h"

#include "common/MessageBoxes.h"
#include "db/QueryRoutines.h"
#include "grid/Columns.h"
#include "grid/Combos.h"
#include "grid/DataGrid.h"
#include "grid/ListFilters.h"
#include "grid/NumericEdit.h"
#include "grid/SolarDateEdit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include "grid/HintEdit.h"

#include <QLineEdit>
#include <QMenu>
#include <QTime>

namespace {}  // namespace

// Both constructors differ only in the settings handed to the base list window; the rest is
// build().
TInputProformasForm::TInputProformasForm(Connection& connection, const Session& session, QWidget* parent)
    : ListWindow(connection, parent), m_conn(connection), m_session(session), m_logic(session) {
    build();
}

TInputProformasForm::TInputProformasForm(Connection& connection, const Session& session, Settings& settings,
                                         QWidget* parent)
    : ListWindow(connection, settings, parent), m_conn(connection), m_session(session), m_logic(session) {
    build();
}

void TInputProformasForm::build() {
    setObjectName(QStringLiteral("TInputProformasForm"));
    setWindowTitle(caption());
    // Closing the window also deletes it.
    setAttribute(Qt::WA_DeleteOnClose);
    mainGrid()->setGridStyle(0);
    // Rows are identified by pr_Key.
    mainQ().setKeyFields({QStringLiteral("pr_Key")});

    // Panel1: the always-visible filters.
    m_eNum = HintEdit(this, "eNum", QStringLiteral("شماره پیش فاکتور"), 130);
    m_eTitle = HintEdit(this, "eTitle", QStringLiteral("نام مشتری"), 170);
    m_eCode = HintEdit(this, "eCode", QStringLiteral("کد مشتری"), 100);
    // Each quick filter goes in before the top panel's last item, and Enter in any of them reloads
    // the list.
    for (QLineEdit* e : {m_eNum, m_eTitle, m_eCode}) {
        topPanel()->insertWidget(topPanel()->count() - 1, e);
        connect(e, &QLineEdit::returnPressed, this, &TInputProformasForm::refreshList);
    }
    enableRowLimit(QStringLiteral("همه پیش فاکتورها"), true);
    // The stretch pushes the filters apart from that last item.
    topPanel()->insertStretch(topPanel()->count() - 1);

    // FilterPanel: the floating panel with the rest.
    QGridLayout* g = filterPanelLayout();
    m_cbDept = new CheckedComboBox(filterPanel());
    m_cbDept->setObjectName(QStringLiteral("cbDept"));
    m_cbDept->setMinimumWidth(200);
    m_cbFlags = new QComboBox(filterPanel());
    m_cbFlags->setObjectName(QStringLiteral("cbFlags"));
    m_cbFlags->addItems(ProformaListLogic::stateCaptions());
    m_cbPayType = new QComboBox(filterPanel());
    m_cbPayType->setObjectName(QStringLiteral("cbPayType"));
    m_cbPayType->addItems(ProformaListLogic::payTypeCaptions());
    m_bDate = new SolarDateEdit(filterPanel());
    m_bDate->setObjectName(QStringLiteral("BDate"));
    m_eDate = new SolarDateEdit(filterPanel());
    m_eDate->setObjectName(QStringLiteral("EDate"));
    m_cbRemAmount = new QCheckBox(QStringLiteral("مانده مبلغ از : "), filterPanel());
    m_cbRemAmount->setObjectName(QStringLiteral("cbRemAmount"));
    m_bFee = new NumericEdit(filterPanel());
    m_bFee->setObjectName(QStringLiteral("bFee"));
    m_eFee = new NumericEdit(filterPanel());
    m_eFee->setObjectName(QStringLiteral("eFee"));
    m_cbReject = new QCheckBox(QStringLiteral("نمایش مرجوع شده ها"), filterPanel());
    m_cbReject->setObjectName(QStringLiteral("cbReject"));
    auto label = [this](const QString& text) { return new QLabel(text, filterPanel()); };
    g->addWidget(label(QStringLiteral("از تاریخ :")), 0, 0);
    g->addWidget(m_bDate, 0, 1);
    g->addWidget(label(QStringLiteral("تا تاریخ :")), 0, 2);
    g->addWidget(m_eDate, 0, 3);
    g->addWidget(label(QStringLiteral("وضعیت :")), 1, 0);
    g->addWidget(m_cbFlags, 1, 1);
    g->addWidget(label(QStringLiteral("روش پرداخت :")), 1, 2);
    g->addWidget(m_cbPayType, 1, 3);
    g->addWidget(m_cbRemAmount, 2, 0);
    g->addWidget(m_bFee, 2, 1);
    g->addWidget(label(QStringLiteral("تا :")), 2, 2);
    g->addWidget(m_eFee, 2, 3);
    g->addWidget(m_cbDept, 3, 0, 1, 2);
    g->addWidget(m_cbReject, 3, 2, 1, 2);
    // The remaining-amount range can be typed only while its check box is on; the call below sets
    // the starting state.
    const auto remToggled = [this] {
        m_bFee->setEnabled(m_cbRemAmount->isChecked());
        m_eFee->setEnabled(m_cbRemAmount->isChecked());
    };
    connect(m_cbRemAmount, &QCheckBox::toggled, this, remToggled);
    connect(m_cbReject, &QCheckBox::toggled, this, remToggled);
    remToggled();

    buildColumns();
    buildCommands();
}

// The state column shows the first five state captions for the stored codes "0" to "4"; the
// remaining amount shows negatives in parentheses.
QList<GridColumn> ProformaListColumns() {
    const QString amountNeg = QStringLiteral(",0;(,0)");
    return {
        HiddenColumn(QStringLiteral("pr_Key")),
        PickColumn(
            QStringLiteral("flags"), QStringLiteral("وضعیت"), 95, ProformaListLogic::stateCaptions().mid(0, 5),
            {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}),
        CheckColumn(QStringLiteral("Printed"), QStringLiteral("وضعیت چاپ پیش فاکتور"), 70),
        TextColumn(QStringLiteral("dpt_Name"), QStringLiteral("فروشگاه"), 110),
        TextColumn(QStringLiteral("pr_Series"), QStringLiteral("سری"), 45),
        TextColumn(QStringLiteral("pr_Num"), QStringLiteral("شماره"), 55),
        TextColumn(QStringLiteral("sdate"), QStringLiteral("تاریخ"), 80),
        NumberColumn(QStringLiteral("counts"), QStringLiteral("تعداد اقلام"), 50, QStringLiteral("0.")),
        TextColumn(QStringLiteral("ic_Name"), QStringLiteral("مشتری"), 150),
        TextColumn(QStringLiteral("pm_Name"), QStringLiteral("روش پرداخت"), 95),
        AmountColumn(QStringLiteral("prtr_Price"), QStringLiteral("مبلغ کل")),
        AmountColumn(QStringLiteral("prtr_DirectDiscount"), QStringLiteral("تخفیف|فروشگاه")),
        AmountColumn(QStringLiteral("bossdiscount"), QStringLiteral("تخفیف|مدیریت")),
        AmountColumn(QStringLiteral("prtr_DirectTax"), QStringLiteral("مالیات برارزش افزوده")),
        AmountColumn(QStringLiteral("pr_OCNationalId"), QStringLiteral("وجه کنسلی کالا")),
        AmountColumn(QStringLiteral("net_Price"), QStringLiteral("خالص فروش")),
        AmountColumn(QStringLiteral("pr_ImpID"), QStringLiteral("استرداد وجه")),
        AmountColumn(QStringLiteral("cust_pay"), QStringLiteral("پرداختی مشتری|مالی")),
        AmountColumn(QStringLiteral("sh_payamount"), QStringLiteral("پرداختی مشتری|فروشگاه")),
        AmountColumn(QStringLiteral("rem_fee"), QStringLiteral("مبلغ مانده"), amountNeg),
        TextColumn(QStringLiteral("sh_note"), QStringLiteral("یادداشت مشتری"), 150),
        TextColumn(QStringLiteral("pr_Desc"), QStringLiteral("شرح"), 150),
        TextColumn(QStringLiteral("u_name"), QStringLiteral("کاربر"), 100),
    };
}

void TInputProformasForm::buildColumns() { mainGrid()->setColumns(ProformaListColumns()); }

// Every command row gets lambdas that ask the logic each time, and the separators before Final and
// Reject have their own visibility rules.
void TInputProformasForm::buildCommands() {
    QList<CommandSpec> table;
    // Reads the current row each time it is called, not when the table is built.
    const auto row = [this] { return ProformaRow::current(mainQ()); };
    for (const ProformaCommandInfo& info : ProformaCommands()) {
        if (info.id == ProformaCommand::Final)
            table.append({QStringLiteral("N10"), {}, {}, [this] { return m_logic.finalSeparatorVisible(); }, {}, {}});
        if (info.id == ProformaCommand::Reject)
            table.append(
                {QStringLiteral("RejectDash"), {}, {}, [this] { return m_logic.rejectSeparatorVisible(); }, {}, {}});
        // The id is copied so each lambda keeps its own command.
        const ProformaCommand id = info.id;
        table.append({QLatin1String(info.name), QString::fromUtf8(info.caption),
                      QKeySequence(QLatin1String(info.shortcut)), [this, id] { return m_logic.isVisible(id); },
                      [this, id, row] { return m_logic.isEnabled(id, row()); }, [this, id] { run(id); }});
    }
    const QList<QAction*> actions = addCommands(table);
    // Actions are matched back to their commands by object name and kept by id in m_actions.
    for (QAction* a : actions)
        for (const ProformaCommandInfo& info : ProformaCommands())
            if (a->objectName() == QLatin1String(info.name)) m_actions.insert(int(info.id), a);
}

void TInputProformasForm::firstShow() {
    // The wait window covers the first load (shops and the first list); the main window sets its hooks
    // between creating the window and showing it.
    showWait(loadingMessage());
    filterPanel()->move(5, 40);
    filterPanel()->hide();
    // The commands' visibility by rights was set by the base from the command table.
    FillShopFilter(*m_cbDept, m_conn, m_session.rights().userDeptList);
    // The sort order and default filters are set before the first refresh, so the first list
    // already uses them.
    setOrderStr(ProformaListLogic::defaultOrder());
    setDefaultFilters();
    refreshList();
    mainGrid()->setFocus();
    hideWait();
}

// The logic derives the defaults from the current filters; the shops are all unchecked and the
// dates are kept inside the user's allowed range.
void TInputProformasForm::setDefaultFilters() {
    resetRowLimit();
    const ProformaFilters d = m_logic.defaults(filters());
    m_eNum->setText(d.numbers);
    m_eTitle->setText(d.title);
    m_eCode->setText(d.code);
    m_cbDept->uncheckAll();
    m_cbFlags->setCurrentIndex(d.state);
    m_cbPayType->setCurrentIndex(d.payType);
    SetDateRange(*m_bDate, *m_eDate, m_session.user().userBeginDate, m_session.user().userEndDate, d.fromDate,
                 d.toDate);
    m_cbRemAmount->setChecked(d.remaining);
    m_bFee->setValue(d.remFrom);
    m_eFee->setValue(d.remTo);
}

ProformaFilters TInputProformasForm::filters() const {
    ProformaFilters f;
    f.numbers = m_eNum->text();
    f.title = m_eTitle->text();
    f.code = m_eCode->text();
    f.rowLimit = rowLimit();
    f.shops = m_cbDept->checkedNumbers();
    f.state = m_cbFlags->currentIndex();
    f.payType = m_cbPayType->currentIndex();
    f.fromDate = m_bDate->text();
    f.toDate = m_eDate->text();
    f.remaining = m_cbRemAmount->isChecked();
    f.remFrom = m_bFee->value();
    f.remTo = m_eFee->value();
    f.showCancelled = m_cbReject->isChecked();
    return f;
}

// Opens the query built from the current filters and sort order.
void TInputProformasForm::refreshList() { openList(m_logic.buildSql(filters(), orderStr())); }

// Runs when a load ends: closes the wait window, updates the commands, and allows row marks only
// when the logic accepts the remaining-amount range.
void TInputProformasForm::aroundRefresh() {
    hideWait();
    updateCommands();
    mainGrid()->setMarksEnabled(m_logic.multiSelect(m_bFee->value(), m_eFee->value()));
}

// The customer code is read before the filters are reset; a row without one gives an empty code
// filter.
void TInputProformasForm::filterByCustomer() {
    const QString code = ProformaRow::current(mainQ()).customerCode.value_or(QString());
    setDefaultFilters();
    m_eCode->setText(code);
    refreshList();
}

void TInputProformasForm::run(ProformaCommand command) {
    switch (command) {
    case ProformaCommand::Conditions:
        showFilterPanel();
        return;
    case ProformaCommand::Defaults:
        setDefaultFilters();
        refreshList();
        return;
    case ProformaCommand::FilterByCustomer:
        filterByCustomer();
        return;
    case ProformaCommand::Refresh:
        refreshList();
        return;
    case ProformaCommand::Exit:
        close();
        return;
    case ProformaCommand::Excel:
        return;  // no action in this window
    case ProformaCommand::CustomerNote:
    case ProformaCommand::CustomerInfo: {
        const std::optional<qint64> key = ProformaRow::current(mainQ()).key;
        if (!key) return;  // an empty list: nothing to open
        if (command == ProformaCommand::CustomerNote && m_editNote) {
            // After a note is saved the list is reloaded and returns to the same proforma.
            if (m_editNote(*key)) refreshAndReturn(QStringLiteral("pr_Key"));
            return;
        }
        // Without the matching runner, the notice below is shown.
        if (command == ProformaCommand::CustomerInfo && m_showCustomer) {
            m_showCustomer(*key);
            return;
        }
        InfoBox(QStringLiteral("این عملیات هنوز در دسترس نیست."));
        return;
    }
    // The dialog gets the proforma key and its current shop discount; only an accepted change
    // reloads the list.
    case ProformaCommand::BossDiscount: {
        const std::optional<qint64> key = ProformaRow::current(mainQ()).key;
        if (!key) return;  // an empty list: no proforma to discount
        TBossDiscountForm dialog(m_conn, m_session, this);
        dialog.csprKey = *key;
        dialog.csprDiscount = mainQ().field(QStringLiteral("prtr_DirectDiscount")).asFloat();
        if (dialog.exec() == QDialog::Accepted) refreshAndReturn(QStringLiteral("pr_Key"));
        return;
    }
    case ProformaCommand::Delete:
    case ProformaCommand::GeneratePreInv:
    case ProformaCommand::BackToEdit:
    case ProformaCommand::Final:
    case ProformaCommand::UnFinal:
    case ProformaCommand::Clearing:
    case ProformaCommand::Reject:
    case ProformaCommand::UnReject:
    case ProformaCommand::Print:
    case ProformaCommand::CancelPrint:
    case ProformaCommand::SendPrint:
    case ProformaCommand::EditPrintForm:
        runStateCommand(command);
        return;
    // New, Edit and View all go through the shared entry dialog.
    case ProformaCommand::New:
    case ProformaCommand::Edit:
    case ProformaCommand::View:
        openEntry(command);
        return;
    case ProformaCommand::Payments:
        openPayments();
        return;
    default:
        // The proforma actions arrive with the state-action, entry and payment windows.
        InfoBox(QStringLiteral("این عملیات هنوز در دسترس نیست."));
        return;
    }
}

// The entry dialog, if it already exists, gets the new search runner at once.
void TInputProformasForm::setCustomerSearch(CustomerSearchRunner search) {
    m_customerSearch = std::move(search);
    if (m_entry) m_entry->setCustomerSearch(m_customerSearch);
}

// The general runner reaches the entry dialog only while no entry-specific runner is set.
void TInputProformasForm::setPaymentsDialog(ProformaPaymentsRunner payments) {
    m_payments = std::move(payments);
    if (m_entry && !m_entryPayments) m_entry->setPaymentsDialog(m_payments);
}

// The entry dialog uses the entry-specific runner when one is set, otherwise the general one.
void TInputProformasForm::setEntryPaymentsDialog(ProformaPaymentsRunner payments) {
    m_entryPayments = std::move(payments);
    if (m_entry) m_entry->setPaymentsDialog(m_entryPayments ? m_entryPayments : m_payments);
}

// Created on first use as a child of this window, given the runners then current, and reused for
// every later open.
TEnterProformaForm* TInputProformasForm::entryForm() {
    if (!m_entry) {
        m_entry = new TEnterProformaForm(m_conn, m_session, this);
        m_entry->setCustomerSearch(m_customerSearch);
        m_entry->setPaymentsDialog(m_entryPayments ? m_entryPayments : m_payments);
    }
    return m_entry;
}

void TInputProformasForm::openEntry(ProformaCommand command) {
    const std::optional<qint64> key = ProformaRow::current(mainQ()).key;
    // New needs no current row; Edit and View do.
    if (command != ProformaCommand::New && !key) return;  // an empty list: no proforma to open
    // The server date is refreshed before any open except View.
    if (command != ProformaCommand::View && m_dm) m_dm->RefreshServerToday();
    if (command == ProformaCommand::New) {
        const LoggedOnUser& u = m_session.user();
        // A new proforma can be started only within the user's working hours; otherwise the hours
        // are shown and nothing opens.
        if (!DataModule::CheckWorkTimes(u.workStartTime, u.workEndTime, QTime::currentTime())) {
            InfoBox(QStringLiteral("ساعت کار فروشگاه از ") + u.workStartTime + QStringLiteral(" تا ") + u.workEndTime +
                    QStringLiteral(" است."));
            return;
        }
    }
    TEnterProformaForm* entry = entryForm();
    entry->csID = command == ProformaCommand::New ? 0 : *key;
    // New opens mode 2 with id 0, Edit mode 4 and View mode 1.
    entry->csMode = command == ProformaCommand::New ? 2 : command == ProformaCommand::Edit ? 4 : 1;
    entry->exec();
    if (command == ProformaCommand::View) return;
    // Refresh, and return to the proforma the dialog holds (the new one after New).
    refreshList();
    // After a save the entry dialog holds the stored id in csID, so the list returns to that
    // proforma, including one just created.
    if (entry->csID > 0 && mainQ().isOpen()) mainQ().locate(QStringLiteral("pr_Key"), entry->csID);
}

void TInputProformasForm::openPayments() {
    const ProformaRow row = ProformaRow::current(mainQ());
    if (!row.key) return;  // an empty list: no proforma
    if (!m_payments) {
        InfoBox(QStringLiteral("این عملیات هنوز در دسترس نیست."));
        return;
    }
    if (m_dm) m_dm->RefreshServerToday();
    // The runner gets mode 4, the user's shop, the row's shop from dpt_num and the payment type
    // from pm_code.
    const qint64 artDept = mainQ().field(QStringLiteral("dpt_num")).asInt();
    const int payType = int(mainQ().field(QStringLiteral("pm_code")).asInt());
    // When the runner reports a change, the list is reloaded and returns to the same proforma.
    if (m_payments(*row.key, 4, m_session.user().userDept, artDept, payType, this)) {
        refreshList();
        if (mainQ().isOpen()) mainQ().locate(QStringLiteral("pr_Key"), *row.key);
    }
}

// Returns a new list window; WA_DeleteOnClose deletes it when it is closed.
QWidget* CreateInputProformasForm(Connection& connection, const Session& session, QWidget* parent) {
    return new TInputProformasForm(connection, session, parent);
}

QWidget* CreateInputProformasForm(Connection& connection, const Session& session, Settings& settings, QWidget* parent) {
    return new TInputProformasForm(connection, session, settings, parent);
}
