/*
 * Dialog listing the payments of one proforma, shown in a grid over ProformaPaymentsLogic's main
 * dataset. A table of commands becomes a menu, opened from the grid's context menu or a tool
 * button, whose actions call run. run hands each command to the logic, to a PaymentEntryForm
 * through openEntry, or to one of two inline panels confirmed by confirmArtkey and confirmSendPay.
 * Which actions are visible is set on each non-spontaneous show from isShown. Whether they are
 * enabled follows isEnabled each time the dataset opens, scrolls, closes or changes state.
 * RunEnterPayForm and RunEnterPayFormFromEntry fill the logic's cs fields, run the dialog modally
 * and return csEdited.
 */
#include "payments/ProformaPaymentsForms.h"

#include "appsvc/DataModule.h"
#include "common/MessageBoxes.h"
#include "db/QueryRoutines.h"
#include "grid/Columns.h"
#include "grid/Combos.h"
#include "grid/DataGrid.h"
#include "grid/NumericEdit.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// One menu entry. A row with a null caption becomes a named separator, and its command is never
// read.
struct CommandRow {
    ProformaPaymentsLogic::Command command;
    const char* name;
    const char* caption;  // nullptr: a separator before the next item
    const char* keys = "";
};

using C = ProformaPaymentsLogic::Command;
// Array order is menu order. Each command has exactly one captioned row, so m_actions holds one
// action per command.
const CommandRow kCommands[] = {
    {C::CancelItems, "CancelItemsBtn", "کنسلی کالا"},
    {C::Refund, "RefundBtn", "استرداد وجه"},
    {C::Refund, "N1", nullptr},
    {C::New, "NewBtn", "جدید", "Ins"},
    {C::Edit, "EditBtn", "ویرایش", "F2"},
    {C::Delete, "DelBtn", "حذف", "Ctrl+Del"},
    {C::Delete, "N3", nullptr},
    {C::SelectArtkey, "SelectArtkeyBtn", "انتخاب سند حسابداری ثبت شده در مالی"},
    {C::GenerateArt, "GenerateArtBtn", "ایجاد اسناد حسابداری"},
    {C::ShowArt, "ShowArtBtn", "مشاهد سند حسابداری"},
    {C::DelArts, "DelArtsBtn", "حذف سند حسابداری از مالی"},
    {C::EraseArts, "EraseArtsBtn", "حذف سند حسابداری از فروش"},
    {C::EraseArts, "N4", nullptr},
    {C::SendPay, "SendPayBtn", "انتقال مازاد پرداختی به سایر خریدهای مشتری"},
    {C::SendPay, "N5", nullptr},
    {C::Close, "N2", "بستن"},
};

QFrame* Panel(QWidget* parent, const char* name) {
    auto* f = new QFrame(parent);
    f->setObjectName(QLatin1String(name));
    f->setFrameShape(QFrame::StyledPanel);
    f->setAutoFillBackground(true);
    f->hide();
    return f;
}

}  // namespace

TEnterPayForm::TEnterPayForm(Connection& connection, const Session& session, QWidget* parent)
    : QDialog(parent), m_conn(connection), m_session(session), m_logic(connection, session) {
    setObjectName(QStringLiteral("TEnterPayForm"));
    setWindowTitle(ProformaPaymentsLogic::caption());
    setLayoutDirection(Qt::RightToLeft);
    // Removes the title-bar help button.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("MainGrid"));
    m_grid->setGridStyle(0);
    m_grid->setDataset(&m_logic.mainQ());
    const QStringList typeTitles{QStringLiteral("نقدی"), QStringLiteral("چک"), QStringLiteral("کیپا")};
    const QStringList flagTitles{QStringLiteral("واریزی"), QStringLiteral("استرداد"), QStringLiteral("کنسلی کالا")};
    // Pick columns show titles for stored codes: paytype 1, 2, 3 and payflags 0, 1, 2 map position
    // for position to the titles above.
    m_grid->setColumns({
        NumberColumn(QStringLiteral("paynum"), QStringLiteral("شماره"), 45, QStringLiteral("0.")),
        PickColumn(QStringLiteral("paytype"), QStringLiteral("نوع پرداخت"), 70, typeTitles, {1, 2, 3}),
        TextColumn(QStringLiteral("ChOwner_Name"), QStringLiteral("چک در وجه"), 120),
        PickColumn(QStringLiteral("payflags"), QStringLiteral("ماهیت"), 70, flagTitles, {0, 1, 2}),
        AmountColumn(QStringLiteral("payamount_f"), QStringLiteral("مبلغ به ریال"), QStringLiteral(",0;(,0)"), 110),
        TextColumn(QStringLiteral("paydate"), QStringLiteral("تاریخ"), 80),
        TextColumn(QStringLiteral("payfishno"), QStringLiteral("شماره فیش/چک"), 95),
        TextColumn(QStringLiteral("paydesc"), QStringLiteral("توضیحات"), 160),
        NumberColumn(QStringLiteral("payartkey"), QStringLiteral("سند توالی راوک"), 85, QStringLiteral("0.")),
        TextColumn(QStringLiteral("paybpkey"), QStringLiteral("شماره حساب بانکی"), 150),
        TextColumn(QStringLiteral("insert_date"), QStringLiteral("تاریخ ثبت"), 80),
        TextColumn(QStringLiteral("insert_username"), QStringLiteral("کاربر ثبت"), 100),
        TextColumn(QStringLiteral("edit_date"), QStringLiteral("تاریخ ویرایش"), 80),
        TextColumn(QStringLiteral("edit_username"), QStringLiteral("کاربر ویرایش"), 100),
    });

    m_menu = new QMenu(this);
    m_menu->setLayoutDirection(Qt::RightToLeft);
    for (const CommandRow& row : kCommands) {
        if (!row.caption) {
            m_menu->addSeparator()->setObjectName(QLatin1String(row.name));
            continue;
        }
        QAction* a = m_menu->addAction(QString::fromUtf8(row.caption));
        a->setObjectName(QLatin1String(row.name));
        // A row with empty keys yields an empty key sequence, meaning no shortcut.
        a->setShortcut(QKeySequence(QLatin1String(row.keys)));
        const Command c = row.command;
        connect(a, &QAction::triggered, this, [this, c] { run(c); });
        m_actions.insert(int(c), a);
        // Adding the action to the dialog keeps its shortcut working while the menu is closed.
        addAction(a);
    }
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_menu->popup(m_grid->viewport()->mapToGlobal(pos)); });
    auto* actionBtn = new QToolButton(this);
    actionBtn->setObjectName(QStringLiteral("ActionBtn"));
    actionBtn->setText(QStringLiteral("عملیات"));
    actionBtn->setPopupMode(QToolButton::InstantPopup);
    actionBtn->setToolButtonStyle(Qt::ToolButtonTextOnly);
    actionBtn->setMenu(m_menu);

    // Voucher selection.
    ArtkeyPanel = Panel(this, "ArtkeyPanel");
    eArtkey = new NumericEdit(ArtkeyPanel);
    eArtkey->setObjectName(QStringLiteral("eArtkey"));
    eArtkey->setDisplayFormat(QStringLiteral("0."));
    eArtkey->setLayoutDirection(Qt::LeftToRight);
    eArtkey->setFixedWidth(120);
    ArtkeyOkBtn = new QPushButton(QStringLiteral("تائید"), ArtkeyPanel);
    ArtkeyOkBtn->setObjectName(QStringLiteral("ArtkeyOkBtn"));
    ArtkeyOkBtn->setEnabled(false);
    auto* artCancel = new QPushButton(QStringLiteral("صرفنظر"), ArtkeyPanel);
    auto* al = new QHBoxLayout(ArtkeyPanel);
    al->addWidget(new QLabel(QStringLiteral("شماره سند مالی را وارد کنید:"), ArtkeyPanel));
    al->addWidget(eArtkey);
    al->addWidget(ArtkeyOkBtn);
    al->addWidget(artCancel);
    al->addStretch();
    // Both signals drive the OK button: valueChanged for parsed values, and textEdited for
    // keystrokes as they are typed.
    connect(eArtkey, &NumericEdit::valueChanged, this, [this](double v) { ArtkeyOkBtn->setEnabled(v > 0); });
    connect(eArtkey, &QLineEdit::textEdited, this,
            [this](const QString& t) { ArtkeyOkBtn->setEnabled(t.toDouble() > 0); });
    connect(ArtkeyOkBtn, &QPushButton::clicked, this, &TEnterPayForm::confirmArtkey);
    connect(artCancel, &QPushButton::clicked, ArtkeyPanel, &QWidget::hide);

    // Surplus transfer.
    SendPayPanel = Panel(this, "SendPayPanel");
    cbSendPay = new ValComboBox(SendPayPanel);
    cbSendPay->setObjectName(QStringLiteral("cbSendPay"));
    cbSendPay->setFixedWidth(220);
    eSendAmount = new NumericEdit(SendPayPanel);
    eSendAmount->setObjectName(QStringLiteral("eSendAmount"));
    eSendAmount->setDisplayFormat(QStringLiteral(",0;(,0)"));
    eSendAmount->setLayoutDirection(Qt::LeftToRight);
    eSendAmount->setFixedWidth(140);
    SendPayOkBtn = new QPushButton(QStringLiteral("تائید"), SendPayPanel);
    SendPayOkBtn->setObjectName(QStringLiteral("SendPayOkBtn"));
    SendPayOkBtn->setEnabled(false);
    auto* sendCancel = new QPushButton(QStringLiteral("صرفنظر"), SendPayPanel);
    auto* sl = new QHBoxLayout(SendPayPanel);
    sl->addWidget(new QLabel(QStringLiteral("مبلغ قابل انتقال:"), SendPayPanel));
    sl->addWidget(cbSendPay);
    sl->addWidget(eSendAmount);
    sl->addWidget(SendPayOkBtn);
    sl->addWidget(sendCancel);
    sl->addStretch();
    connect(eSendAmount, &NumericEdit::valueChanged, this, [this](double v) { SendPayOkBtn->setEnabled(v > 0); });
    connect(eSendAmount, &QLineEdit::textEdited, this,
            [this](const QString& t) { SendPayOkBtn->setEnabled(QString(t).remove(u',').toDouble() > 0); });
    connect(SendPayOkBtn, &QPushButton::clicked, this, &TEnterPayForm::confirmSendPay);
    connect(sendCancel, &QPushButton::clicked, SendPayPanel, &QWidget::hide);

    auto* top = new QHBoxLayout;
    top->addWidget(actionBtn);
    top->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(top);
    layout->addWidget(ArtkeyPanel);
    layout->addWidget(SendPayPanel);
    layout->addWidget(m_grid);
    resize(1100, 420);

    Dataset& q = m_logic.mainQ();
    // Enabled state is recomputed on each of these dataset events, so the menu follows the current
    // row and edit state.
    for (auto signal : {&Dataset::afterOpen, &Dataset::afterScroll, &Dataset::afterClose})
        connect(&q, signal, this, &TEnterPayForm::updateCommands);
    connect(&q, &Dataset::stateChanged, this, &TEnterPayForm::updateCommands);
}

void TEnterPayForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Shows that come from the window system, such as restoring from minimized, are skipped. Only
    // the dialog's own show reloads the data.
    if (event->spontaneous()) return;
    // Everything is made visible before the logic opens, then each action is set from isShown once
    // the data is loaded.
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) it.value()->setVisible(true);
    m_logic.open();
    // Flag-controlled items, fixed for the dialog's life.
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it)
        it.value()->setVisible(m_logic.isShown(Command(it.key())));
    cbSendPay->clearItems();
    const ValueList& others = m_logic.sendPayList();
    for (int i = 0; i < others.itemCount(); ++i) cbSendPay->addItem(others.titles.at(i), others.values.at(i));
    cbSendPay->setCurrentIndex(0);
    // The transfer cap is the absolute remaining amount. For example, a csAmount of -250000
    // (overpaid) allows up to 250000.
    eSendAmount->setMaximum(std::fabs(m_logic.csAmount));
    const ValueList& accounts = m_logic.pickList();
    // The bank-account column gets a pick list from the logic, and the last argument is its item
    // count capped at 20.
    m_grid->setColumnPickList(m_grid->columnIndexOfField(QStringLiteral("paybpkey")), accounts.titles, accounts.values,
                              std::min(accounts.itemCount(), 20));
    updateCommands();
    m_grid->setFocus();
}

void TEnterPayForm::closeEvent(QCloseEvent* event) {
    // The logic is closed before the dialog's own close handling.
    m_logic.close();
    QDialog::closeEvent(event);
}

void TEnterPayForm::updateCommands() {
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it)
        it.value()->setEnabled(m_logic.isEnabled(Command(it.key())));
}

void TEnterPayForm::tell(const PaymentCommandResult& r) {
    // Success without a message stays silent.
    if (!r.message.isEmpty()) InfoBox(r.message);
}

void TEnterPayForm::run(Command c) {
    const QAction* a = command(c);
    // A command is ignored if its action is missing or hidden, or if the logic rejects it now.
    // This also covers a trigger that arrives before updateCommands has run.
    if (!a || !a->isVisible() || !m_logic.isEnabled(c)) return;
    m_once.run([&] {
        switch (c) {
        case Command::New: {
            const QString refusal = m_logic.newPaymentRefusal();
            if (!refusal.isEmpty()) {
                InfoBox(refusal);
                return;
            }
            // A new payment: flags 0, cash type 1, mode 2, which makes openEntry allocate the
            // number.
            openEntry(0, 0, 1, 2);
            return;
        }
        case Command::Refund:
            // Refund (flags 1) and cancelled goods (flags 2) both use the proforma's pay type.
            openEntry(1, 0, m_logic.csPayType, 2);
            return;
        case Command::CancelItems:
            openEntry(2, 0, m_logic.csPayType, 2);
            return;
        case Command::Edit: {
            const PaymentRow row = m_logic.current();
            // Editing reopens the current row in mode 4 with its own flags, number and type.
            openEntry(row.payFlags, row.payNum, row.payType, 4);
            return;
        }
        case Command::Delete:
            if (ConfirmBox()) tell(m_logic.removePayment());
            return;
        case Command::SelectArtkey:
            eArtkey->setValue(0);
            ArtkeyOkBtn->setEnabled(false);
            ArtkeyPanel->show();
            eArtkey->setFocus();
            return;
        case Command::GenerateArt: {
            const PaymentRow row = m_logic.current();
            // VoucherStore::refusedFor decides from the row and the user's unrestrictedUser flag
            // whether a voucher may be made.
            if (VoucherStore::refusedFor(row, m_session.user().unrestrictedUser)) {
                InfoBox(VoucherStore::refundRefusedMessage());
                return;
            }
            if (ConfirmBox()) tell(m_logic.makeVoucher());
            return;
        }
        case Command::ShowArt:
            if (!m_showArts) {
                InfoBox(PaymentEntryForm::notAvailableMessage());
                return;
            }
            // m_showArts is the optional viewer set through setVoucherViewer. Without it the user
            // only gets notAvailableMessage.
            m_showArts(m_logic.current().artKey, this);
            return;
        case Command::DelArts:
            if (ConfirmBox(VoucherStore::removeQuestion())) tell(m_logic.removeVoucher());
            return;
        case Command::EraseArts:
            if (ConfirmBox()) tell(m_logic.unlinkVoucher());
            return;
        case Command::SendPay:
            SendPayPanel->show();
            eSendAmount->setFocus();
            return;
        case Command::Close:
            close();
            return;
        }
    });
}

void TEnterPayForm::openEntry(int refund, qint64 num, int payType, int mode) {
    // Only mode 2 takes a fresh number. If allocation fails, the error is shown and no entry
    // dialog opens.
    if (mode == 2) {
        try {
            num = m_logic.nextPayNum();
        } catch (const DbError& e) {
            DbErrorBox(e);
            return;
        }
    }
    std::unique_ptr<PaymentEntryForm> dialog(CreateEnterCustomerPayForm(
        m_conn, m_session, m_today ? m_today : [this] { return m_session.constants().serverToday; }, this));
    PaymentEntryLogic& l = dialog->logic();
    l.csRefund = refund;
    l.csprKey = m_logic.csprKey;
    l.csNum = num;
    l.csPayType = payType;
    l.csMode = mode;
    l.csDept = m_logic.csDept;
    // Nothing is refreshed when the entry dialog is cancelled.
    if (dialog->exec() != QDialog::Accepted) return;
    // After an accept, csEdited is set so RunDialog reports a change, and the list is reloaded.
    m_logic.edited();
    m_logic.reread();
    // A new payment is located by the number read back from the entry logic after it closed.
    if (mode == 2) m_logic.mainQ().locate(QStringLiteral("paynum"), l.csNum);
}

void TEnterPayForm::confirmArtkey() {
    // The edit's value is rounded to a whole number, so an empty or zero entry is ignored even if
    // the typed text had enabled OK.
    const qint64 art = std::llround(eArtkey->value());
    if (art <= 0) return;
    m_once.run([&] {
        if (!ConfirmBox()) return;
        const PaymentCommandResult r = m_logic.selectVoucher(art);
        tell(r);
        // On failure the panel stays open so the number can be corrected.
        if (r.ok) ArtkeyPanel->hide();
    });
}

void TEnterPayForm::confirmSendPay() {
    const qint64 amount = std::llround(eSendAmount->value());
    // The target is the combo's stored value for the chosen purchase, and only the amount is
    // checked here.
    const qint64 target = cbSendPay->value().toLongLong();
    if (amount <= 0) return;
    m_once.run([&] {
        // Declining the confirmation closes the panel without transferring anything.
        if (!ConfirmBox()) {
            SendPayPanel->hide();
            return;
        }
        const PaymentCommandResult r = m_logic.transfer(target, amount);
        tell(r);
        // When the logic asks for it, the panel stays open with focus on the amount for another
        // try.
        if (r.focusAmount) {
            eSendAmount->setFocus();
            return;
        }
        SendPayPanel->hide();
    });
}

namespace {

// Shared tail of both entry points. With a DataModule, the date reader and paymentLength come from
// it; without one, the session's server date is used. exec is modal, and the result is whether any
// payment was changed.
bool RunDialog(TEnterPayForm& form, DataModule* dm, VoucherViewer viewer) {
    if (dm) {
        form.setTodayReader([dm] { return dm->Get_TodayDate(); });
        form.logic().paymentLength = [dm](const QString& date) { return dm->getPaymentLength(date); };
    }
    form.setVoucherViewer(std::move(viewer));
    form.exec();
    return form.logic().csEdited;
}

}  // namespace

bool RunEnterPayForm(Connection& connection, const Session& session, DataModule* dm, qint64 prKey, int mode,
                     qint64 dept, qint64 artDept, int payType, QWidget* parent, VoucherViewer voucherViewer) {
    // Server today is refreshed first, so the date reader installed in RunDialog sees the current
    // value.
    if (dm) dm->RefreshServerToday();
    TEnterPayForm form(connection, session, parent);
    ProformaPaymentsLogic& l = form.logic();
    l.csprKey = prKey;
    l.csMode = mode;
    l.csDept = dept;
    l.csArtDept = artDept;
    l.csPayType = payType;
    try {
        // Loads the customer, the remaining amount, flags and date of the proforma. The remaining
        // amount is net minus paid with nulls taken as 0: net 1000000 and paid 1200000 gives
        // -200000.
        const ExecResult r = connection.execute(
            QStringLiteral("select pr_CustKey, isnull(net_Price,0) - isnull(cust_pay,0), flags, sdate from "
                           "sh_sale.dbo.sh_vwProformas where pr_key = :p"),
            {{QStringLiteral("p"), prKey}});
        const ResultSet* rs = r.lastRows();
        // If no proforma row comes back, these fields are left as the logic holds them.
        if (rs && !rs->rows.isEmpty()) {
            const QVariantList& row = rs->rows.first();
            l.csCustKey = row.value(0).toLongLong();
            l.csAmount = row.value(1).toDouble();
            // Editing is refused only when flags, trimmed, is "3".
            l.csCanEdit = row.value(2).toString().trimmed() != QLatin1String("3");
            l.csDate = row.value(3).toString().trimmed();
        }
    } catch (const DbError& e) {
        // A failed query shows the error, and the dialog is never opened.
        DbErrorBox(e);
        return false;
    }
    return RunDialog(form, dm, std::move(voucherViewer));
}

// Skips the proforma query and the server-date refresh and always sets csCanEdit to false.
// csCustKey, csAmount and csDate are not set here.
bool RunEnterPayFormFromEntry(Connection& connection, const Session& session, DataModule* dm, qint64 prKey, int mode,
                              qint64 dept, qint64 artDept, int payType, QWidget* parent, VoucherViewer voucherViewer) {
    TEnterPayForm form(connection, session, parent);
    ProformaPaymentsLogic& l = form.logic();
    l.csprKey = prKey;
    l.csMode = mode;
    l.csDept = dept;
    l.csArtDept = artDept;
    l.csPayType = payType;
    l.csCanEdit = false;
    return RunDialog(form, dm, std::move(voucherViewer));
}
