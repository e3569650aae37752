/*
 * List window of customer payments across proformas, with a filter panel, a command menu, and a
 * small panel for editing a payment's date. refreshList collects the widgets into
 * PaymentListFilters, PaymentListLogic::buildSql turns them and the current order into SQL, and
 * openList loads the main dataset. Commands are registered with visibility and enabled callbacks
 * into the logic, and all of them go through run. run works on the current row taken by
 * CurrentPayment: it opens a PaymentEntryForm, calls the logic, or shows the date panel. After a
 * write, the list is re-read and the cursor returned to the same payment. firstShow fills the shop
 * filter, applies the default filters and loads the first rows.
 */
#include "payments/ProformaPaymentsForms.h"

#include "common/MessageBoxes.h"
#include "grid/Columns.h"
#include "grid/Combos.h"
#include "grid/DataGrid.h"
#include "grid/DatasetModel.h"
#include "grid/HintEdit.h"
#include "grid/ListFilters.h"
#include "grid/SolarDateEdit.h"
#include "report/GridExport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <memory>

namespace {

using C = PaymentListLogic::Command;

}  // namespace

TInputPayCustomerForm::TInputPayCustomerForm(Connection& connection, const Session& session, Settings& settings,
                                             QWidget* parent)
    : ListWindow(connection, settings, parent), m_conn(connection), m_session(session), m_logic(connection, session) {
    setObjectName(QStringLiteral("TInputPayCustomerForm"));
    setWindowTitle(caption());
    setLayoutDirection(Qt::RightToLeft);
    // The window deletes itself when closed, so holders of the pointer from
    // CreateInputPayCustomerForm must not use it afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    mainGrid()->setGridStyle(0);
    mainGrid()->setRowNumbers(true);
    // One row is one payment, identified by the pair prkey and paynum. rereadKeeping locates by
    // this same pair.
    mainQ().setKeyFields({QStringLiteral("prkey"), QStringLiteral("paynum")});
    enableRowLimit(QStringLiteral("همه پیش فاکتورها"), true);
    // A stretch is placed before the last item of the top panel.
    topPanel()->insertStretch(topPanel()->count() - 1);

    // The filter panel.
    cbDept = new CheckedComboBox(this);
    cbDept->setObjectName(QStringLiteral("cbDept"));
    cbPayType = new QComboBox(this);
    cbPayType->setObjectName(QStringLiteral("cbPayType"));
    cbPayType->addItems(PaymentListLogic::payTypeItems());
    BDate = new SolarDateEdit(this);
    BDate->setObjectName(QStringLiteral("BDate"));
    EDate = new SolarDateEdit(this);
    EDate->setObjectName(QStringLiteral("EDate"));
    eNum = HintEdit(this, "eNum", QStringLiteral("شماره پیش فاکتور"), 140, {}, true);
    eTitle = HintEdit(this, "eTitle", QStringLiteral("نام مشتری"), 200);
    // Pressing Enter in the customer-name field runs the query at once.
    connect(eTitle, &QLineEdit::returnPressed, this, &TInputPayCustomerForm::refreshList);
    cbNoArts = new QCheckBox(QStringLiteral("فقط بدون سند حسابداری نمایش داده شوند"), this);
    cbNoArts->setObjectName(QStringLiteral("cbNoArts"));
    cbFlags = new CheckedComboBox(this);
    cbFlags->setObjectName(QStringLiteral("cbFlags"));
    // Only flag values 0 and 1 can be chosen here; the grid also shows 2.
    cbFlags->addItem(QStringLiteral("واریزی"), 0);
    cbFlags->addItem(QStringLiteral("استرداد"), 1);
    cbFlags->setPlaceholderText(QStringLiteral("ماهیت"));
    QGridLayout* fl = filterPanelLayout();
    fl->addWidget(cbDept, 0, 0, 1, 4);
    fl->addWidget(cbPayType, 1, 0, 1, 2);
    fl->addWidget(cbFlags, 1, 2, 1, 2);
    fl->addWidget(new QLabel(QStringLiteral("از تاریخ :")), 2, 0);
    fl->addWidget(BDate, 2, 1);
    fl->addWidget(new QLabel(QStringLiteral("تا تاریخ :")), 2, 2);
    fl->addWidget(EDate, 2, 3);
    fl->addWidget(eNum, 3, 0, 1, 2);
    fl->addWidget(eTitle, 3, 2, 1, 2);
    fl->addWidget(cbNoArts, 4, 0, 1, 4);

    // The date panel of "ویرایش تاریخ".
    ArtkeyPanel = new QFrame(this);
    ArtkeyPanel->setObjectName(QStringLiteral("ArtkeyPanel"));
    ArtkeyPanel->setFrameShape(QFrame::StyledPanel);
    ArtkeyPanel->setAutoFillBackground(true);
    eArtDate = new SolarDateEdit(ArtkeyPanel);
    eArtDate->setObjectName(QStringLiteral("eArtDate"));
    ArtDateOkBtn = new QPushButton(QStringLiteral("تائید"), ArtkeyPanel);
    ArtDateOkBtn->setObjectName(QStringLiteral("ArtDateOkBtn"));
    auto* dateCancel = new QPushButton(QStringLiteral("صرفنظر"), ArtkeyPanel);
    auto* dl = new QHBoxLayout(ArtkeyPanel);
    dl->addWidget(new QLabel(QStringLiteral("تاریخ مورد نظر را وارد کنید:"), ArtkeyPanel));
    dl->addWidget(eArtDate);
    dl->addWidget(ArtDateOkBtn);
    dl->addWidget(dateCancel);
    ArtkeyPanel->adjustSize();
    ArtkeyPanel->hide();
    connect(eArtDate, &SolarDateEdit::dateChanged, this,
            [this](const QString& d) { ArtDateOkBtn->setEnabled(!d.isEmpty()); });
    connect(ArtDateOkBtn, &QPushButton::clicked, this, &TInputPayCustomerForm::confirmDate);
    connect(dateCancel, &QPushButton::clicked, ArtkeyPanel, &QWidget::hide);

    const QStringList flagTitles{QStringLiteral("واریزی"), QStringLiteral("استرداد"), QStringLiteral("کنسلی کالا")};
    // Column order here is grid order, and it is also the export order used by exportColumns.
    mainGrid()->setColumns({
        TextColumn(QStringLiteral("sc_Name"), QStringLiteral("نام فروشگاه"), 110),
        TextColumn(QStringLiteral("ic_Name"), QStringLiteral("نام مشتری"), 160),
        // The card service (3) is named as in the payment-type filter.
        PickColumn(
            QStringLiteral("paytype"), QStringLiteral("روش فروش"), 90,
            {QStringLiteral("-"), QStringLiteral("نقدی"), QStringLiteral("چکی (غیر نقدی)"), QStringLiteral("کیپا")},
            {0, 1, 2, 3}),
        NumberColumn(QStringLiteral("pr_Series"), QStringLiteral("سری"), 45, QStringLiteral("0.")),
        NumberColumn(QStringLiteral("pr_Num"), QStringLiteral("شماره پیش فاکتور"), 70, QStringLiteral("0.")),
        TextColumn(QStringLiteral("paydate"), QStringLiteral("تاریخ واریز"), 80),
        TextColumn(QStringLiteral("payfishno"), QStringLiteral("شماره تگ"), 80),
        PickColumn(QStringLiteral("payflags"), QStringLiteral("ماهیت"), 70, flagTitles, {0, 1, 2}),
        PickColumn(QStringLiteral("paytype"), QStringLiteral("نوع پرداخت"), 70,
                   {QStringLiteral("نقدی"), QStringLiteral("چک"), QStringLiteral("کیپا")}, {1, 2, 3}),
        NumberColumn(QStringLiteral("payartkey"), QStringLiteral("شماره توالی سند"), 80, QStringLiteral("0.")),
        NumberColumn(QStringLiteral("paynum"), QStringLiteral("ردیف پرداخت"), 60, QStringLiteral("0.")),
        AmountColumn(QStringLiteral("payamount_f"), QStringLiteral("مبلغ واریزی"), QStringLiteral(",0;(,0)"), 110),
        CheckColumn(QStringLiteral("ChOwner1"), QStringLiteral("چک در وجه تالو"), 70),
        TextColumn(QStringLiteral("det_Name"), QStringLiteral("محل واریزی"), 150),
        NumberColumn(QStringLiteral("NetPrice"), QStringLiteral("خالص پیش فاکتور"), 105, QStringLiteral(",0.")),
        NumberColumn(QStringLiteral("CustomerPays"), QStringLiteral("وارزی مشتری"), 105, QStringLiteral(",0.")),
        NumberColumn(QStringLiteral("RemindPrice"), QStringLiteral("مانده"), 105, QStringLiteral(",0;(,0)")),
        TextColumn(QStringLiteral("paydesc"), QStringLiteral("شرح"), 160),
        TextColumn(QStringLiteral("insert_date"), QStringLiteral("تاریخ ثبت"), 80),
        TextColumn(QStringLiteral("insert_username"), QStringLiteral("کاربر ثبت"), 100),
        TextColumn(QStringLiteral("edit_date"), QStringLiteral("تاریخ ویرایش"), 80),
        TextColumn(QStringLiteral("edit_username"), QStringLiteral("کاربر ویرایش"), 100),
    });

    // Each command's visibility, enabled state and action are callbacks into the logic, evaluated
    // against the main dataset at the time they are asked.
    auto row = [this](C c, const char* name, const char* text, QKeySequence keys = {}) {
        CommandSpec s;
        s.name = QLatin1String(name);
        s.caption = QString::fromUtf8(text);
        s.shortcut = keys;
        s.right = [this, c] { return m_logic.isShown(c); };
        s.enabled = [this, c] { return m_logic.isEnabled(c, mainQ()); };
        s.run = [this, c] { run(c); };
        return s;
    };
    // A spec with only a name becomes a menu separator.
    auto sep = [](const char* name) {
        CommandSpec s;
        s.name = QLatin1String(name);
        return s;
    };
    addCommands({
        row(C::Filters, "N3", "شرایط"),
        row(C::Refresh, "RefreshBtn", "تازه کردن", QKeySequence(Qt::Key_F5)),
        sep("N1"),
        row(C::CancelItems, "CancelItemsBtn", "کنسلی کالا"),
        row(C::Refund, "ReFundBtn", "استرداد وجه"),
        sep("N2"),
        row(C::New, "NewBtn", "جدید", QKeySequence(Qt::Key_Insert)),
        row(C::Edit, "EditBtn", "ویرایش", QKeySequence(Qt::Key_F2)),
        row(C::Show, "DtlShowBtn", "نمایش جزئیات"),
        row(C::Delete, "DelBtn", "حذف", QKeySequence(Qt::CTRL | Qt::Key_Delete)),
        sep("N4"),
        row(C::GenerateArt, "GenerateArtBtn", "ایجاد سند حسابداری"),
        row(C::ShowArt, "ShowArtBtn", "مشاهد سند حسابداری"),
        row(C::DelArts, "DelArtsBtn", "حذف سند حسابداری"),
        sep("N5"),
        row(C::ShowProforma, "N7", "مشاهده پیش فاکتور"),
        row(C::PrintProforma, "N8", "چاپ پیش فاکتور"),
        sep("N6"),
        row(C::Excel, "ExcelBtn", "انتقال به اکسل"),
        sep("N9"),
        row(C::Exit, "ExitBtn", "بستن"),
    });
    // Maps commands to the actions addCommands created. The names must match those passed to
    // addCommands above.
    const std::pair<C, const char*> named[] = {
        {C::Filters, "N3"},         {C::Refresh, "RefreshBtn"}, {C::CancelItems, "CancelItemsBtn"},
        {C::Refund, "ReFundBtn"},   {C::New, "NewBtn"},         {C::Edit, "EditBtn"},
        {C::Show, "DtlShowBtn"},    {C::Delete, "DelBtn"},      {C::GenerateArt, "GenerateArtBtn"},
        {C::ShowArt, "ShowArtBtn"}, {C::DelArts, "DelArtsBtn"}, {C::ShowProforma, "N7"},
        {C::PrintProforma, "N8"},   {C::Excel, "ExcelBtn"},     {C::Exit, "ExitBtn"},
    };
    for (const auto& [c, name] : named) m_actions.insert(int(c), command(QLatin1String(name)));

    // "عملیات مرتبط با تاریخ" with its two items, before the voucher commands.
    m_dateMenu = new QMenu(QStringLiteral("عملیات مرتبط با تاریخ"), this);
    m_dateMenu->setLayoutDirection(Qt::RightToLeft);
    m_dateMenu->menuAction()->setObjectName(QStringLiteral("DateActionBtn"));
    QAction* change = m_dateMenu->addAction(QStringLiteral("ویرایش تاریخ"));
    change->setObjectName(QStringLiteral("dateChangeBtn"));
    QAction* sync = m_dateMenu->addAction(QStringLiteral("بروزآوری تاریخ ردیف جاری مطابق حسابداری مالی"));
    sync->setObjectName(QStringLiteral("CurrentRecordDateSynchBtn"));
    connect(change, &QAction::triggered, this, [this] { run(C::DateChange); });
    connect(sync, &QAction::triggered, this, [this] { run(C::DateSync); });
    m_actions.insert(int(C::DateActions), m_dateMenu->menuAction());
    m_actions.insert(int(C::DateChange), change);
    m_actions.insert(int(C::DateSync), sync);
    QAction* before = m_actions.value(int(C::GenerateArt));
    // The submenu and separator N10 go before the voucher commands, directly above GenerateArt's
    // action.
    commandMenu()->insertMenu(before, m_dateMenu);
    commandMenu()->insertSeparator(before)->setObjectName(QStringLiteral("N10"));
}

TInputPayCustomerForm* CreateInputPayCustomerForm(Connection& connection, const Session& session, Settings& settings,
                                                  QWidget* parent) {
    return new TInputPayCustomerForm(connection, session, settings, parent);
}

void TInputPayCustomerForm::firstShow() {
    showWait(PaymentListLogic::waitText());
    FillShopFilter(*cbDept, m_conn, m_session.rights().userDeptList);
    // A user with a single shop has it checked, and setDefaultFilters leaves it checked.
    if (cbDept->itemCount() == 1) cbDept->setChecked(0, true);
    setDefaultFilters();
    setOrderStr(PaymentListLogic::defaultOrder());
    // Loads the first rows with the defaults and the logic's default order.
    refreshList();
    mainGrid()->setFocus();
    hideWait();
}

void TInputPayCustomerForm::setDefaultFilters() {
    eNum->clear();
    eTitle->clear();
    // Only several shops are unchecked, so a sole shop stays selected.
    if (cbDept->itemCount() > 1) cbDept->uncheckAll();
    cbFlags->uncheckAll();
    cbPayType->setCurrentIndex(0);
    // Default dates come from the logic.
    BDate->setText(m_logic.defaultBeginDate());
    EDate->setText(m_logic.defaultEndDate());
    cbNoArts->setChecked(false);
}

PaymentListFilters TInputPayCustomerForm::filters() const {
    PaymentListFilters f;
    f.rowLimit = rowLimit();
    f.noArts = cbNoArts->isChecked();
    f.bDate = BDate->text();
    f.eDate = EDate->text();
    // The pay-type filter is the combo index, so the order of payTypeItems defines the values sent
    // to buildSql.
    f.payType = cbPayType->currentIndex();
    f.shops = cbDept->checkedNumbers();
    f.flags = cbFlags->checkedNumbers();
    f.num = eNum->text();
    f.title = eTitle->text();
    return f;
}

void TInputPayCustomerForm::refreshList() {
    openList(m_logic.buildSql(filters(), orderStr()));
    // Hides the wait panel that firstShow opened; when nothing is showing, the call is made
    // anyway.
    hideWait();
}

void TInputPayCustomerForm::updateCommands() {
    // The base class handles the commands from addCommands. The three date actions are not among
    // them and are updated here.
    ListWindow::updateCommands();
    for (C c : {C::DateActions, C::DateChange, C::DateSync})
        m_actions.value(int(c))->setEnabled(m_logic.isEnabled(c, mainQ()));
}

void TInputPayCustomerForm::afterWrite(const PaymentRow& row, bool ok, const QString& message) {
    if (!message.isEmpty()) InfoBox(message);
    // The list is reloaded even when the write failed, so the grid shows what the database now
    // holds.
    Q_UNUSED(ok);
    rereadKeeping(row);
}

void TInputPayCustomerForm::rereadKeeping(const PaymentRow& row) {
    refreshList();
    // Locates only when the row was valid, using both key fields.
    if (mainQ().isOpen() && row.isValid())
        mainQ().locate({QStringLiteral("prkey"), QStringLiteral("paynum")}, {row.prKey, row.payNum});
}

void TInputPayCustomerForm::run(C c) {
    const QAction* a = m_actions.value(int(c));
    // The visibility check is skipped for the two date-menu items, which live in the submenu.
    if (a && (!a->isVisible() && c != C::DateChange && c != C::DateSync)) return;
    if (!m_logic.isEnabled(c, mainQ())) return;
    m_once.run([&] {
        // The row is captured once, before any dialog or reload can move the cursor.
        const PaymentRow row = CurrentPayment(mainQ());
        switch (c) {
        case C::Filters:
            showFilterPanel();
            return;
        case C::Refresh:
            refreshList();
            return;
        case C::CancelItems:
            // Mode 2 with refund 2 (cancelled goods), 1 (refund) or 0 (deposit). No current row is
            // passed, so the entry form starts without a proforma.
            openEntry(2, 2, false);
            return;
        case C::Refund:
            openEntry(2, 1, false);
            return;
        case C::New:
            openEntry(2, 0, false);
            return;
        case C::Edit:
            // Edit opens the current payment in mode 4 with its own flags.
            openEntry(4, row.payFlags, true);
            return;
        case C::Show:
            // Show opens mode 1 on the current payment; openEntry returns after it without
            // reloading.
            openEntry(1, 0, true);
            return;
        case C::Delete:
            if (ConfirmBox()) {
                const PaymentCommandResult r = m_logic.removePayment(row);
                if (!r.message.isEmpty()) InfoBox(r.message);
                // The list is reloaded only after a successful delete.
                if (r.ok) refreshList();
            }
            return;
        case C::DateActions:
            // The submenu's own action does nothing when run.
            return;
        case C::DateChange:
            eArtDate->setText(row.payDate);
            ArtDateOkBtn->setEnabled(!eArtDate->text().isEmpty());
            ArtkeyPanel->adjustSize();
            // The panel is sized first so its width is current, then centred horizontally 40
            // pixels from the top.
            ArtkeyPanel->move((width() - ArtkeyPanel->width()) / 2, 40);
            ArtkeyPanel->show();
            ArtkeyPanel->raise();
            eArtDate->setFocus();
            return;
        case C::DateSync: {
            if (!ConfirmBox(VoucherStore::syncQuestion())) return;
            const VoucherOutcome o = m_logic.dateFromAccounting(row);
            InfoBox(o.message);
            // The list is reloaded only when the logic reports success.
            if (o.ok) rereadKeeping(row);
            return;
        }
        case C::GenerateArt: {
            if (VoucherStore::refusedFor(row, m_session.user().unrestrictedUser)) {
                InfoBox(VoucherStore::refundRefusedMessage());
                return;
            }
            if (!ConfirmBox()) return;
            const PaymentCommandResult r = m_logic.makeVoucher(row);
            // afterWrite shows any message and reloads whatever the outcome.
            afterWrite(row, r.ok, r.message);
            return;
        }
        case C::ShowArt:
            if (!m_showArts)
                InfoBox(PaymentEntryForm::notAvailableMessage());
            else
                m_showArts(row.artKey, this);
            return;
        case C::DelArts: {
            if (!ConfirmBox(VoucherStore::removeQuestion())) return;
            const PaymentCommandResult r = m_logic.removeVoucher(row);
            afterWrite(row, r.ok, r.message);
            return;
        }
        case C::ShowProforma:
            if (!m_showProforma)
                InfoBox(PaymentEntryForm::notAvailableMessage());
            else
                m_showProforma(row.prKey, this);
            return;
        case C::PrintProforma:
            if (!m_print)
                InfoBox(PaymentEntryForm::notAvailableMessage());
            else
                m_print(row.prKey, this);
            return;
        case C::Excel:
            exportList();
            return;
        case C::Exit:
            close();
            return;
        }
    });
}

void TInputPayCustomerForm::openEntry(int mode, int refund, bool useRow) {
    const PaymentRow row = CurrentPayment(mainQ());
    std::unique_ptr<PaymentEntryForm> dialog(CreateEnterAdvCustomerPayForm(
        m_conn, m_session, m_today ? m_today : [this] { return m_session.constants().serverToday; }, m_search, this));
    PaymentEntryLogic& l = dialog->logic();
    l.csprKey = useRow ? row.prKey : 0;
    l.csNum = useRow ? row.payNum : 0;
    l.csMode = mode;
    l.csRefund = refund;
    // The list is not refreshed after a cancel, or after view-only mode 1.
    if (dialog->exec() != QDialog::Accepted || mode == 1) return;
    // The proforma key is read back after the dialog closes, so a new payment is located under the
    // proforma it was recorded against.
    const qint64 prKey = l.csprKey;
    refreshList();
    if (mainQ().isOpen()) mainQ().locate(QStringLiteral("prkey"), prKey);
}

void TInputPayCustomerForm::confirmDate() {
    const QString date = eArtDate->text();
    if (date.isEmpty()) return;
    m_once.run([&] {
        const PaymentRow row = CurrentPayment(mainQ());
        const VoucherOutcome o = m_logic.editDate(row, date);
        // The panel closes and the list reloads whatever the outcome; only the message tells
        // success from failure.
        ArtkeyPanel->hide();
        InfoBox(o.message);
        rereadKeeping(row);
    });
}

QList<report::ExportColumn> TInputPayCustomerForm::exportColumns() const {
    // The visible columns as the grid shows them; amounts as numbers with the grid's sum under them.
    const DatasetModel& model = *mainGrid()->gridModel();
    QList<report::ExportColumn> out;
    for (int i = 0; i < model.columns().size(); ++i) {
        const GridColumn& g = model.columns().at(i);
        report::ExportColumn c;
        c.field = g.field;
        c.title = g.lowerTitle();
        // The grid width is divided by 8 for the export, so a 160-wide column gives 20.
        c.width = g.width / 8.0;
        c.visible = g.visible;
        c.column = i;
        // Only plain formatted columns export as numbers; pick, check and unformatted columns stay
        // as text.
        if (g.pickKeys.isEmpty() && !g.checkBox && !g.format.isEmpty()) {
            c.numeric = true;
            // ",0;(,0)" becomes "#,##0;(#,##0)", ",0." becomes "#,##0", and "0." becomes "0".
            c.numberFormat = g.format.startsWith(u',')
                                 ? (g.format.contains(u'(') ? QStringLiteral("#,##0;(#,##0)") : QStringLiteral("#,##0"))
                                 : QStringLiteral("0");
        }
        // The footer carries the grid's own sum for that column.
        if (g.footer == FooterKind::Sum) c.footerValue = model.footerValue(i);
        out << c;
    }
    return out;
}

void TInputPayCustomerForm::exportList() {
    // Whether the export may go ahead comes from the user's Export2Excel right.
    report::EhlibGridExport(this, *mainGrid()->gridModel(), exportColumns(), caption(), true,
                            m_session.rights().allow(Right::Export2Excel));
}
