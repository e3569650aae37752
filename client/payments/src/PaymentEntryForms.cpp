/*
 * Builds the payment dialog and ties its controls to PaymentEntryLogic, which owns the data and
 * does all reading and saving. The Entry kind shows a payment form with an owner combo. The
 * Advance kind adds a proforma panel, where the user picks a proforma by typed number or through
 * an injected search, and uses a check box for the owner. FieldBinding keeps the widgets in step
 * with the logic's payment dataset, and the dataset's signals keep the buttons and owner box
 * current. The dialog reads its data when first shown; Save hands the record to the logic, and
 * closing cancels any pending edit.
 */
#include "payments/PaymentEntryForms.h"

#include "common/MessageBoxes.h"
#include "grid/Combos.h"
#include "grid/FieldBinding.h"
#include "grid/NumericEdit.h"
#include "grid/SolarDateEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// Runs a read; a failure is shown with the standard error box.
template <typename F>
bool Guarded(F&& f) {
    // A DbError is shown and turned into false; any other exception passes through. No caller here
    // uses the result, and each one sets its output before the call, so a failed lookup reads as
    // "not found".
    try {
        f();
        return true;
    } catch (const DbError& e) {
        DbErrorBox(e);
        return false;
    }
}

}  // namespace

// Which members exist depends on kind. proformaPanel, eNum, SearchBtn, the three labels and
// cbCompanyOwner are created only for Advance, and cbChOwner only for Entry. Other methods test
// cbChOwner and cbCompanyOwner for null to tell the kinds apart.
PaymentEntryForm::PaymentEntryForm(PaymentEntryLogic::Kind kind, Connection& connection, const Session& session,
                                   std::function<QString()> todayReader, QWidget* parent)
    : QDialog(parent), m_logic(kind, connection, session, std::move(todayReader)) {
    const bool advance = kind == PaymentEntryLogic::Kind::Advance;
    setWindowTitle(PaymentEntryLogic::caption());
    setLayoutDirection(Qt::RightToLeft);
    auto* outer = new QVBoxLayout(this);
    // A fixed size tracks the layout's size hint, so showRecord can shrink or grow the dialog when
    // it hides or shows rows.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    if (advance) {
        proformaPanel = new QGroupBox(QStringLiteral("پیش فاکتور"), this);
        auto* pl = new QGridLayout(proformaPanel);
        SearchBtn = new QPushButton(QStringLiteral("جستجوی پیش فاکتور"), proformaPanel);
        SearchBtn->setObjectName(QStringLiteral("SearchBtn"));
        // Enter in the number edit picks by number; it must not also press a button of the dialog.
        SearchBtn->setAutoDefault(false);
        eNum = new QLineEdit(proformaPanel);
        eNum->setObjectName(QStringLiteral("eNum"));
        eNum->setPlaceholderText(QStringLiteral("شماره پیش فاکتور"));
        // Accepts up to nine Latin, Arabic-Indic or extended Arabic-Indic digits, and empty text;
        // pickByNumber converts them to Latin digits before searching. The edit runs left to right
        // so the number reads normally inside the right-to-left dialog.
        eNum->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[0-9\u06F0-\u06F9\u0660-\u0669]{0,9}")), eNum));
        eNum->setLayoutDirection(Qt::LeftToRight);
        lbCustomer = new QLabel(proformaPanel);
        lbSeries = new QLabel(proformaPanel);
        lbDate = new QLabel(proformaPanel);
        for (QLabel* l : {lbCustomer, lbSeries, lbDate}) {
            l->setFrameShape(QFrame::StyledPanel);
            l->setMinimumWidth(90);
        }
        lbCustomer->setMinimumWidth(220);
        pl->addWidget(eNum, 0, 0);
        pl->addWidget(SearchBtn, 0, 1);
        pl->addWidget(new QLabel(QStringLiteral("مشتری:")), 1, 0);
        pl->addWidget(lbCustomer, 1, 1, 1, 3);
        pl->addWidget(new QLabel(QStringLiteral("سال:")), 2, 0);
        pl->addWidget(lbSeries, 2, 1);
        pl->addWidget(new QLabel(QStringLiteral("تاریخ:")), 2, 2);
        pl->addWidget(lbDate, 2, 3);
        outer->addWidget(proformaPanel);
        // Enter looks the number up. Not found and a database error both end in
        // proformaPicked(false), which clears the proforma labels and refreshes the payment panel.
        connect(eNum, &QLineEdit::returnPressed, this, [this] {
            bool found = false;
            Guarded([&] { found = m_logic.pickByNumber(eNum->text()); });
            proformaPicked(found);
        });
        connect(SearchBtn, &QPushButton::clicked, this, &PaymentEntryForm::searchProforma);
    }

    paymentPanel = new QGroupBox(this);
    // The Entry kind has no proforma panel above the form, so the payment group is drawn without a
    // frame.
    if (!advance) paymentPanel->setFlat(true);
    paymentPanel->setMinimumWidth(380);
    auto* form = new QFormLayout(paymentPanel);
    cbPayType = new ValComboBox(paymentPanel);
    cbPayType->setObjectName(QStringLiteral("cbPayType"));
    const QStringList types = PaymentEntryLogic::payTypeTitles();
    // Item i gets value i+1, so the combo's value is the stored paytype code that the rest of the
    // code tests: 2 shows the cheque rows, and 3 selects the other account list.
    for (int i = 0; i < types.size(); ++i) cbPayType->addItem(types[i], i + 1);
    eAmount = new NumericEdit(paymentPanel);
    eAmount->setObjectName(QStringLiteral("eAmount"));
    eAmount->setKind(NumericEdit::Kind::Integer);
    eAmount->setDisplayFormat(QStringLiteral(",0."));
    eAmount->setLayoutDirection(Qt::LeftToRight);
    CTDate = new SolarDateEdit(paymentPanel);
    CTDate->setObjectName(QStringLiteral("CTDate"));
    CTDate->setMaximumWidth(150);
    eFishNo = new NumericEdit(paymentPanel);
    eFishNo->setObjectName(QStringLiteral("eFishNo"));
    eFishNo->setKind(NumericEdit::Kind::Digits);
    eFishNo->setMaxLength(20);
    eFishNo->setLayoutDirection(Qt::LeftToRight);
    lbAcc = new QLabel(QStringLiteral("شماره حساب بانک:"), paymentPanel);
    cbAcc = new ValComboBox(paymentPanel);
    cbAcc->setObjectName(QStringLiteral("cbAcc"));
    cbAcc->setMinimumWidth(220);
    eDesc = new QLineEdit(paymentPanel);
    eDesc->setObjectName(QStringLiteral("eDesc"));
    eDesc->setMaxLength(255);
    form->addRow(QStringLiteral("نوع پرداخت:"), cbPayType);
    form->addRow(QStringLiteral("مبلغ:"), eAmount);
    form->addRow(QStringLiteral("تاریخ:"), CTDate);
    form->addRow(QStringLiteral("شماره فیش/چک:"), eFishNo);
    form->addRow(lbAcc, cbAcc);
    form->addRow(QStringLiteral("توضیحات:"), eDesc);
    if (advance) {
        cbCompanyOwner = new QCheckBox(QStringLiteral("چک در وجه خواب خوش تالو است."), paymentPanel);
        cbCompanyOwner->setObjectName(QStringLiteral("cbChOwner"));
        form->addRow(cbCompanyOwner);
        // Ticked exactly for owner 1 (the company); another owner of an edited payment stays unless the box
        // is changed, so the box is not a plain 1/0 binding.
        connect(cbCompanyOwner, &QCheckBox::clicked, this,
                [this](bool ticked) { Guarded([&] { m_logic.setField(QStringLiteral("ChOwner"), ticked ? 1 : 0); }); });
    } else {
        cbChOwner = new ValComboBox(paymentPanel);
        cbChOwner->setObjectName(QStringLiteral("cbChOwner"));
        form->addRow(QStringLiteral("چک در وجه:"), cbChOwner);
    }
    outer->addWidget(paymentPanel);

    auto* buttons = new QHBoxLayout;
    SaveBtn = new QPushButton(QStringLiteral("ذخیره"), this);
    SaveBtn->setObjectName(QStringLiteral("SaveBtn"));
    // Neither Save nor Cancel is a default button, so Enter in a field never saves or closes the
    // dialog.
    SaveBtn->setAutoDefault(false);
    CancelBtn = new QPushButton(QStringLiteral("صرفنظر"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(SaveBtn);
    buttons->addWidget(CancelBtn);
    outer->addLayout(buttons);

    // Fields are bound by name to the logic's payment dataset; the owner combo is bound only in
    // the Entry kind. The description edit's 255 limit is repeated to the binding as well.
    m_binding = new FieldBinding(m_logic.payQ(), this);
    m_binding->bind(cbPayType, QStringLiteral("paytype"));
    m_binding->bind(eAmount, QStringLiteral("payamount"));
    m_binding->bind(CTDate, QStringLiteral("paydate"));
    m_binding->bind(eFishNo, QStringLiteral("payfishno"));
    m_binding->bind(cbAcc, QStringLiteral("paybpkey"));
    m_binding->bind(eDesc, QStringLiteral("paydesc"), 255);
    if (cbChOwner) m_binding->bind(cbChOwner, QStringLiteral("ChOwner"));
    // The binding has written the type by the time the choice is reported.
    connect(cbPayType, &QComboBox::activated, this, &PaymentEntryForm::typeChosen);
    connect(SaveBtn, &QPushButton::clicked, this, &PaymentEntryForm::save);
    connect(CancelBtn, &QPushButton::clicked, this, &PaymentEntryForm::reject);
    Dataset* q = &m_logic.payQ();
    // Whether Save and Cancel are enabled depends on the dataset's open state and edit state, so
    // every open, close, post, state change or field change re-checks them.
    for (auto signal : {&Dataset::afterOpen, &Dataset::afterClose, &Dataset::afterPost})
        connect(q, signal, this, &PaymentEntryForm::updateButtons);
    connect(q, &Dataset::stateChanged, this, &PaymentEntryForm::updateButtons);
    connect(q, &Dataset::dataChanged, this, &PaymentEntryForm::updateButtons);
    if (cbCompanyOwner) {
        for (auto signal : {&Dataset::afterOpen, &Dataset::afterClose, &Dataset::afterPost})
            connect(q, signal, this, &PaymentEntryForm::showOwnerBox);
        connect(q, &Dataset::stateChanged, this, &PaymentEntryForm::showOwnerBox);
        // Only a change to ChOwner redraws the owner box; other field changes are ignored here.
        connect(q, &Dataset::dataChanged, this, [this](const QString& field) {
            if (field.compare(QStringLiteral("ChOwner"), Qt::CaseInsensitive) == 0) showOwnerBox();
        });
    }
    // Nothing is open yet, so this starts both buttons disabled.
    updateButtons();
}

// Runs only for shows the program asks for, not ones the window system sends (such as restoring
// from minimized), so the data is not read again. It centres the dialog on the parent's window,
// sets view or edit access, opens the logic, then fills the lists and the record in that order.
void PaymentEntryForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    if (parentWidget()) move(parentWidget()->window()->geometry().center() - rect().center());
    const bool advance = m_logic.kind() == PaymentEntryLogic::Kind::Advance;
    // csMode 1 makes every bound control read-only and locks the date. Date editing also needs the
    // session right.
    const bool view = m_logic.csMode == 1;
    m_binding->setReadOnly(view);
    CTDate->setEnabled(m_logic.dateEditable() && !view);
    // A failed opening shows the error and leaves the dialog up with whatever the logic managed to
    // load.
    Guarded([this] { m_logic.open(); });
    showLists();
    if (advance) {
        proformaPanel->setEnabled(m_logic.csMode == 2);
        // In mode 2 the Advance logic reads no proforma at opening, so the number box stays empty
        // for the user to fill.
        if (m_logic.proformaQ().isOpen()) eNum->setText(m_logic.proformaQ().field(QStringLiteral("pr_num")).asString());
    }
    showRecord();
    // A new Advance payment starts at the proforma number; every other case starts at the amount.
    if (advance && m_logic.csMode == 2)
        eNum->setFocus();
    else
        eAmount->setFocus();
}

void PaymentEntryForm::showLists() {
    // Filled without the binding noticing; it shows the record's values in the new items afterwards.
    {
        const QSignalBlocker blockAccounts(cbAcc);
        const ValueList& accounts = m_logic.accounts();
        cbAcc->clearItems();
        for (int i = 0; i < accounts.itemCount(); ++i) cbAcc->addItem(accounts.titles[i], accounts.values[i]);
    }
    if (cbChOwner) {
        const QSignalBlocker blockOwners(cbChOwner);
        const ValueList& owners = m_logic.owners();
        cbChOwner->clearItems();
        for (int i = 0; i < owners.itemCount(); ++i) cbChOwner->addItem(owners.titles[i], owners.values[i]);
    }
    // The combos were refilled with signals blocked, so the binding must be told to reselect the
    // record's values among the new items.
    m_binding->refresh();
}

// Ticks the box only when ChOwner is exactly 1. A null value, another owner key, or a closed or
// empty dataset with no edit in progress all leave it unticked; for example, ChOwner 2 shows
// unticked.
void PaymentEntryForm::showOwnerBox() {
    const Dataset& q = m_logic.payQ();
    const bool has = q.isOpen() && (m_logic.isEditing() || !q.isEmpty());
    const QVariant owner = has ? q.field(QStringLiteral("ChOwner")).value() : QVariant();
    cbCompanyOwner->setChecked(!owner.isNull() && owner.toLongLong() == 1);
}

void PaymentEntryForm::showRecord() {
    const Dataset& q = m_logic.payQ();
    const bool has = q.isOpen() && (m_logic.isEditing() || !q.isEmpty());
    // With no record to read, csPayType decides which rows are visible, so a new dialog is laid
    // out for its default type.
    const int type = has ? int(q.field(QStringLiteral("paytype")).asInt()) : m_logic.csPayType;
    const bool cheque = type == 2;
    if (cbChOwner) cbChOwner->setVisible(cheque);
    if (cbCompanyOwner) {
        cbCompanyOwner->setVisible(cheque);
        showOwnerBox();
    }
    // For a cheque (type 2), the account row is hidden and the owner control is shown; every other
    // type shows the reverse.
    if (auto* form = qobject_cast<QFormLayout*>(paymentPanel->layout())) {
        form->setRowVisible(cbAcc, !cheque);
        if (cbChOwner) form->setRowVisible(cbChOwner, cheque);
    }
    if (m_logic.kind() == PaymentEntryLogic::Kind::Advance) {
        const Dataset& pq = m_logic.proformaQ();
        const bool open = pq.isOpen() && !pq.isEmpty();
        lbCustomer->setText(open ? pq.field(QStringLiteral("ic_Name")).asString() : QString());
        lbSeries->setText(open ? pq.field(QStringLiteral("pr_Series")).asString() : QString());
        lbDate->setText(open ? pq.field(QStringLiteral("sdate")).asString() : QString());
        // In the Advance kind the labels are cleared whenever no proforma row is loaded, and the
        // logic decides whether the payment fields can be used.
        paymentPanel->setEnabled(m_logic.paymentPanelEnabled());
    }
    updateButtons();
    // Rows shown or hidden: the fixed border follows the controls.
    layout()->activate();
    adjustSize();
}

// The binding has already written the new type (see the connect). applyPayType reloads the
// accounts and puts the first one in the record; showLists and showRecord then redraw the combo
// and the cheque rows.
void PaymentEntryForm::typeChosen() {
    const int type = cbPayType->value().toInt();
    Guarded([&] { m_logic.applyPayType(type); });
    showLists();
    showRecord();
}

void PaymentEntryForm::proformaPicked(bool found) {
    showLists();
    showRecord();
    // Focus moves to the amount only when a proforma was found and its payment can be edited;
    // otherwise it stays where the user was.
    if (found && m_logic.paymentPanelEnabled()) eAmount->setFocus();
}

// m_proformaSearch is set by setProformaSearch; without one, the user is told the search is not
// available. The callback returns the chosen proforma key, or nothing if the user cancelled, in
// which case nothing changes.
void PaymentEntryForm::searchProforma() {
    if (!m_proformaSearch) {
        InfoBox(notAvailableMessage());
        return;
    }
    const std::optional<qint64> key = m_proformaSearch(this);
    if (!key) return;
    bool found = false;
    Guarded([&] { found = m_logic.openProforma(*key); });
    if (found) eNum->setText(m_logic.proformaQ().field(QStringLiteral("pr_num")).asString());
    proformaPicked(found);
}

// Cancel is disabled along with Save in view mode and after a completed save. Escape and the
// window's close button still reach reject.
void PaymentEntryForm::updateButtons() {
    const bool editing = m_logic.payQ().isOpen() && m_logic.isEditing() && !m_done;
    SaveBtn->setEnabled(editing);
    CancelBtn->setEnabled(editing);
}

void PaymentEntryForm::save() {
    // Clicks made while a save is on the wire arrive afterwards: only the first one runs.
    if (m_done || m_logic.isSaving()) return;
    // A number or date still being typed goes into the record first.
    m_binding->commitPending();
    // With nothing being edited, the Advance dialog closes as if saved, while the Entry dialog
    // stays open.
    if (!m_logic.isEditing()) {
        if (m_logic.kind() == PaymentEntryLogic::Kind::Advance) {
            m_done = true;
            accept();
        }
        return;
    }
    // Only the Entry kind refuses a type 1 payment dated after the server's day.
    if (m_logic.kind() == PaymentEntryLogic::Kind::Entry && m_logic.isFutureCash(m_logic.input())) {
        InfoBox(PaymentEntryLogic::futureCashMessage());
        return;
    }
    // The button is disabled during the call; updateButtons re-enables it after a refusal or
    // failure.
    SaveBtn->setEnabled(false);
    const PaymentSaveResult r = m_logic.save();
    switch (r.outcome) {
    case PaymentSaveResult::Saved:
        m_done = true;
        // The store moved the row to a free number because another user took the planned one; the
        // user is told the number actually used.
        if (r.numberChanged)
            InfoBox(QStringLiteral("شماره پرداخت را کاربر دیگری گرفته بود؛ پرداخت با شماره %1 ثبت شد.").arg(r.payNum));
        accept();
        return;
    case PaymentSaveResult::Refused:
        InfoBox(r.message);
        break;
    case PaymentSaveResult::Failed:
        // The class and text are rebuilt into a DbError so the failure shows in the same box as
        // read errors.
        DbErrorBox(DbError(r.errorClass, r.errorMessage));
        break;
    }
    updateButtons();
}

// Any pending edit is dropped before closing. The Advance kind also closes its proforma, which
// closes the payment dataset too.
void PaymentEntryForm::reject() {
    m_logic.payQ().cancel();
    if (m_logic.kind() == PaymentEntryLogic::Kind::Advance) m_logic.closeProforma();
    QDialog::reject();
}

PaymentEntryForm* CreateEnterCustomerPayForm(Connection& connection, const Session& session,
                                             std::function<QString()> todayReader, QWidget* parent) {
    // Entry kind without a proforma search; csMode and the cs* keys are set on the logic before
    // the dialog is shown.
    return new PaymentEntryForm(PaymentEntryLogic::Kind::Entry, connection, session, std::move(todayReader), parent);
}

PaymentEntryForm* CreateEnterAdvCustomerPayForm(Connection& connection, const Session& session,
                                                std::function<QString()> todayReader,
                                                ProformaSearchFactory proformaSearch, QWidget* parent) {
    auto* form =
        new PaymentEntryForm(PaymentEntryLogic::Kind::Advance, connection, session, std::move(todayReader), parent);
    // Only the Advance kind gets the search callback; without it, SearchBtn shows the
    // not-available message.
    form->setProformaSearch(std::move(proformaSearch));
    return form;
}
