/*
 * Builds the proforma entry dialog: a header of customer fields and sale terms above a grid of the
 * proforma's lines, plus line, payment and close commands. All data work goes through m_logic
 * (ProformaEntryLogic) over the dialog's main dataset, and the form turns its results into
 * display, messages and focus moves. A caller sets csID and csMode before exec, and loadRecord
 * starts the logic for that record. The main dataset's open, close, post, state and scroll signals
 * keep the commands in step. Each line is edited in a child TEnterSaleForm that shares this
 * dialog's goods search and discount dialogs, and the line grid is refreshed after every accepted
 * line.
 */
#include "proformas/EnterProformaForm.h"

#include "appsvc/DataModule.h"
#include "common/MessageBoxes.h"
#include "db/DbError.h"
#include "db/QueryRoutines.h"
#include "grid/ButtonEdit.h"
#include "grid/Columns.h"
#include "grid/Combos.h"
#include "grid/DataGrid.h"
#include "proformas/EnterDiscountForm.h"
#include "proformas/EnterSaleForm.h"
#include "proformas/ProformaGuard.h"
#include "proformas/SearchMatForm.h"

#include <QAction>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Shown when the customer search or payments runner has not been set on this dialog.
const QString kNotAvailable = QStringLiteral("این عملیات هنوز در دسترس نیست.");

// Creates a disabled line edit: these fields are display-only, filled by showCustomer rather than
// bound to the dataset.
QLineEdit* Shown(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setEnabled(false);
    return e;
}

// Creates a value combo and adds each choice with its title as text and its value as item data.
ValComboBox* Combo(QWidget* parent, const char* name, const QList<ProformaChoice>& items = {}) {
    auto* c = new ValComboBox(parent);
    c->setObjectName(QLatin1String(name));
    for (const ProformaChoice& i : items) c->addItem(i.title, i.value);
    return c;
}

// Columns of the line grid, matched by field name against the logic's detail dataset; every money
// column shares one ",0." format.
QList<GridColumn> LineColumns() {
    const QString amount = QStringLiteral(",0.");
    return {
        NumberColumn(QStringLiteral("Orders"), QStringLiteral("ردیف"), 35, QStringLiteral("0.")),
        TextColumn(QStringLiteral("mat_Code"), QStringLiteral("کد کالا"), 60),
        TextColumn(QStringLiteral("mat_Name"), QStringLiteral("نام کالا"), 165),
        TextColumn(QStringLiteral("prtr_Desc"), QStringLiteral("توضیحات"), 90),
        CheckColumn(QStringLiteral("Reserved"), QStringLiteral("رزرو"), 35),
        TextColumn(QStringLiteral("tar_Code"), QStringLiteral("تعرفه"), 40),
        TextColumn(QStringLiteral("stocksName"), QStringLiteral("انبار"), 95),
        NumberColumn(QStringLiteral("prtr_Amount"), QStringLiteral("مقدار"), 40, QStringLiteral("0.")),
        TextColumn(QStringLiteral("ut_Name"), QStringLiteral("واحد"), 40),
        NumberColumn(QStringLiteral("prtr_UnitPrice"), QStringLiteral("بهای واحد"), 90, amount),
        AmountColumn(QStringLiteral("prtr_Price"), QStringLiteral("بهای سطر"), amount, 95),
        AmountColumn(QStringLiteral("prtr_DirectDiscount"), QStringLiteral("تخفیف مستقیم"), amount, 90),
        AmountColumn(QStringLiteral("prtr_DirectTax"), QStringLiteral("مالیات برارزش افزوده"), amount, 95),
        AmountColumn(QStringLiteral("net_Price"), QStringLiteral("بهای خالص"), amount, 95),
    };
}

}  // namespace

// m_logic works on mainQ(), so the logic and the editor binding see the same dataset. A save keeps
// the dialog open (setClosesOnSave(false)), so lines can be added once the header is stored.
TEnterProformaForm::TEnterProformaForm(Connection& connection, const Session& session, QWidget* parent)
    : EntryDialog(connection, parent), m_session(session), m_logic(connection, session, mainQ()) {
    setObjectName(QStringLiteral("TEnterProformaForm"));
    setWindowTitle(ProformaEntryLogic::caption());
    setSaveErrorText(ProformaEntryLogic::saveFailedMessage());
    setClosesOnSave(false);
    saveButton()->setObjectName(QStringLiteral("SaveBtn"));
    cancelButton()->setObjectName(QStringLiteral("CancelBtn"));

    // Header.
    m_header = new QWidget(panel());
    m_header->setObjectName(QStringLiteral("HeaderPanel"));
    QWidget* h = m_header;
    DBEdit1 = Shown(h, "DBEdit1");
    eDate = Shown(h, "eDate");
    eCustCode = new ButtonEdit(h);
    eCustCode->setObjectName(QStringLiteral("eCustCode"));
    eCustCode->setLayoutDirection(Qt::LeftToRight);  // codes are typed left to right
    DBEdit2 = Shown(h, "DBEdit2");
    DBEdit3 = Shown(h, "DBEdit3");
    DBEdit3->setLayoutDirection(Qt::LeftToRight);
    DBEdit4 = Shown(h, "DBEdit4");
    eNote = new QPlainTextEdit(h);
    eNote->setObjectName(QStringLiteral("eNote"));
    eNote->setTabChangesFocus(true);
    eNote->setFixedHeight(52);
    // The shop and sales-centre lists are filled once in loadRecord and only show the record's
    // values, so both stay disabled.
    cbDept = Combo(h, "cbDept");
    cbDept->setEnabled(false);
    cbCenter = Combo(h, "cbCenter");
    cbCenter->setEnabled(false);
    cbKind = Combo(h, "cbKind", ProformaEntryLogic::kindChoices());
    cbDelivery = Combo(h, "cbDelivery", ProformaEntryLogic::deliveryChoices());
    cdPay = Combo(h, "cdPay", ProformaEntryLogic::payChoices());

    // Labels sit in the even columns and editors in the odd ones; several editors span columns to
    // line up with the rows above.
    auto* g = new QGridLayout(h);
    g->setContentsMargins(0, 0, 0, 0);
    const auto label = [&](const QString& text, int row, int column) {
        g->addWidget(new QLabel(text, h), row, column);
    };
    label(QStringLiteral("شماره:"), 0, 0);
    g->addWidget(DBEdit1, 0, 1);
    label(QStringLiteral("تاریخ:"), 0, 2);
    g->addWidget(eDate, 0, 3);
    label(QStringLiteral("نام بخش:"), 0, 4);
    g->addWidget(cbDept, 0, 5);
    label(QStringLiteral("مرکز فروش:"), 0, 6);
    g->addWidget(cbCenter, 0, 7);
    label(QStringLiteral("کد تفصیلی مشتری:"), 1, 0);
    g->addWidget(eCustCode, 1, 1);
    label(QStringLiteral("عنوان:"), 1, 2);
    g->addWidget(DBEdit2, 1, 3, 1, 3);
    label(QStringLiteral("موبایل:"), 1, 6);
    g->addWidget(DBEdit3, 1, 7);
    label(QStringLiteral("آدرس:"), 2, 0);
    g->addWidget(DBEdit4, 2, 1, 1, 7);
    label(QStringLiteral("نوع فروش:"), 3, 0);
    g->addWidget(cbKind, 3, 1);
    label(QStringLiteral("شرایط تحویل:"), 3, 2);
    g->addWidget(cbDelivery, 3, 3);
    label(QStringLiteral("نحوه پرداخت:"), 3, 4);
    g->addWidget(cdPay, 3, 5);
    label(QStringLiteral("یادداشت مشتری:"), 4, 0);
    g->addWidget(eNote, 4, 1, 1, 7);
    // Only the editor columns stretch, so labels keep their natural width.
    for (int column : {1, 3, 5, 7}) g->setColumnStretch(column, 1);

    // Lines.
    DtlGrid = new DataGrid(panel());
    DtlGrid->setObjectName(QStringLiteral("DtlGrid"));
    DtlGrid->setGridStyle(0);
    DtlGrid->setColumns(LineColumns());
    // The grid shows the logic's detail dataset, not mainQ(), which holds the header record.
    DtlGrid->setDataset(&m_logic.dtlQ());

    auto* v = new QVBoxLayout(panel());
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(m_header);
    v->addWidget(DtlGrid, 1);

    // Commands.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->setLayoutDirection(Qt::RightToLeft);
    // Builds a popup-menu action wired to a member slot and returns it, so updateCommands and
    // commandForKey can reach it.
    const auto command = [this](const char* name, const QString& caption, const char* keys,
                                void (TEnterProformaForm::*run)()) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(QKeySequence(QLatin1String(keys)));
        // Run by the dialog's key filter (eventFilter); the menu shows the keys.
        a->setShortcutContext(Qt::WidgetShortcut);
        connect(a, &QAction::triggered, this, run);
        PopupMenu1->addAction(a);
        return a;
    };
    N1 = command("N1", QStringLiteral("جدید"), "Ctrl+N", &TEnterProformaForm::newLine);
    N2 = command("N2", QStringLiteral("ویرایش"), "Ctrl+E", &TEnterProformaForm::editLine);
    N3 = command("N3", QStringLiteral("حذف"), "Ctrl+Del", &TEnterProformaForm::deleteLine);
    PopupMenu1->addSeparator();
    N5 = command("N5", QStringLiteral("ثبت و ویرایش پرداختی های مشتری"), "Ctrl+W", &TEnterProformaForm::payments);

    ActionBtn = new QPushButton(QStringLiteral("عملیات"), this);
    ActionBtn->setObjectName(QStringLiteral("ActionBtn"));
    ActionBtn->setAutoDefault(false);
    ActionBtn->setMenu(PopupMenu1);
    ExitBtn = new QPushButton(QStringLiteral("بستن"), this);
    ExitBtn->setObjectName(QStringLiteral("ExitBtn"));
    ExitBtn->setAutoDefault(false);
    ExitBtn->setToolTip(QStringLiteral("Alt+X"));
    // N7 is not put in the menu, so Alt+X reaches it only through the key handling in eventFilter.
    N7 = new QAction(QStringLiteral("بستن"), this);
    N7->setObjectName(QStringLiteral("N7"));
    N7->setShortcut(QKeySequence(QStringLiteral("Alt+X")));
    N7->setShortcutContext(Qt::WidgetShortcut);
    connect(N7, &QAction::triggered, this, &TEnterProformaForm::closeDialog);
    buttonBar()->addWidget(ActionBtn);
    buttonBar()->addWidget(ExitBtn);
    connect(ExitBtn, &QPushButton::clicked, this, &TEnterProformaForm::closeDialog);

    DtlGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The context menu follows the same rule as the actions button: no actions, no menu.
    connect(DtlGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (ActionBtn->isVisible()) PopupMenu1->popup(DtlGrid->viewport()->mapToGlobal(at));
    });

    // Editors, customer and terms.
    binding().bind(cbKind, QStringLiteral("pr_SalesKindKey"));
    binding().bind(cbDelivery, QStringLiteral("pr_DeliveryCondKey"));
    binding().bind(cdPay, QStringLiteral("pr_PaymentMethodKey"));
    binding().bind(eNote, QStringLiteral("pr_DeliveryAddr"));
    connect(eCustCode, &QLineEdit::returnPressed, this, &TEnterProformaForm::findCustomerByCode);
    connect(eCustCode, &ButtonEdit::searchClicked, this, &TEnterProformaForm::searchCustomer);
    connect(eCustCode, &ButtonEdit::clearClicked, this, &TEnterProformaForm::clearCustomer);
    // The binding has written the new value when the list reports the choice.
    connect(cbKind, &QComboBox::activated, this, [this] { termsChanged(m_logic.kindChanged()); });
    // A payment change may also raise a question, which termsChanged asks only when there is one.
    connect(cdPay, &QComboBox::activated, this, [this] { termsChanged(m_logic.payChanged()); });

    Dataset& q = mainQ();
    // Each of these events can change what actionsVisible reports, so the commands are recomputed
    // after each.
    for (auto signal : {&Dataset::afterOpen, &Dataset::afterClose, &Dataset::afterPost})
        connect(&q, signal, this, &TEnterProformaForm::updateCommands);
    connect(&q, &Dataset::stateChanged, this, &TEnterProformaForm::updateCommands);
    connect(&q, &Dataset::afterScroll, this, &TEnterProformaForm::updateCommands);

    resize(1160, 580);
}

TEnterProformaForm::~TEnterProformaForm() = default;

// Centres the dialog on the primary screen's available area, if one exists, before the base dialog
// is shown.
void TEnterProformaForm::showEvent(QShowEvent* event) {
    // Centred on the desktop.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    EntryDialog::showEvent(event);
    // Refreshes the header and command state for whatever record the dataset now holds.
    showCustomer();
    updateCommands();
    // A new proforma (mode 2) starts on the customer code; other modes start on the line grid.
    if (csMode == 2)
        eCustCode->setFocus();
    else
        DtlGrid->setFocus();
}

// Compares the pressed key combination with each command's shortcut and returns the first enabled
// match, or null. Disabled commands are skipped so their keys reach the focused widget.
QAction* TEnterProformaForm::commandForKey(const QKeyEvent* key) const {
    const QKeySequence pressed(key->keyCombination());
    for (QAction* a : {N1, N2, N3, N5, N7})
        if (a->isEnabled() && a->shortcut() == pressed) return a;
    return nullptr;
}

bool TEnterProformaForm::eventFilter(QObject* watched, QEvent* event) {
    // The dialog sees the keys first: a command's keys run it wherever the focus is (an edit's own Ctrl+Delete
    // or a grid's keys do not swallow them); the keys of a disabled command reach the widget as usual.
    const bool override = event->type() == QEvent::ShortcutOverride;
    // Only key events for widgets inside this dialog, while it is shown, are checked.
    if ((override || event->type() == QEvent::KeyPress) && isVisible() && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        if (QAction* a = commandForKey(static_cast<QKeyEvent*>(event))) {
            // Accepting ShortcutOverride keeps the key from being taken as another shortcut so it
            // arrives as a KeyPress; the command runs only on that KeyPress, so one press runs it
            // once.
            if (override) {
                event->accept();
            } else {
                a->trigger();
            }
            return true;
        }
    }
    return EntryDialog::eventFilter(watched, event);
}

// The dialog can be reused for several records, so each load resets the result and the changed
// flag and restarts the logic for csID and csMode.
void TEnterProformaForm::loadRecord() {
    // If loading a list fails the combo stays empty, and showCustomer then shows no selection.
    if (!m_listsFilled) {
        // Once: the shops and sales centres of the shop users.
        m_listsFilled = true;
        try {
            FillValComboBox(ProformaEntryLogic::deptListSql(), *cbDept, connection(), false);
            FillValComboBox(ProformaEntryLogic::centerListSql(), *cbCenter, connection(), false);
        } catch (const DbError&) {
        }
    }
    setMode(csMode);
    // Mode 1 is view only: the header is disabled, save and cancel are hidden and the customer
    // code cannot be typed.
    const bool view = csMode == 1;
    m_header->setEnabled(!view);
    saveButton()->setVisible(!view);
    cancelButton()->setVisible(!view);
    eCustCode->setReadOnly(view);
    // csModalresult is what closing returns; it starts at 2 for each record.
    csModalresult = 2;
    m_changed = false;
    try {
        m_logic.start(csID, csMode);
    } catch (const DbError& e) {
        DbErrorBox(e);
    }
}

void TEnterProformaForm::newRecord() { m_logic.newRecordDefaults(); }

// The customer key is kept in the code edit's "Tag" property next to its code.
void TEnterProformaForm::showCustomer() {
    eCustCode->setText(m_logic.customerCode());
    eCustCode->setProperty("Tag", m_logic.customerKey());
    DBEdit2->setText(m_logic.customerName());
    DBEdit3->setText(m_logic.customerMobile());
    DBEdit4->setText(m_logic.customerAddress());
    const Dataset& q = mainQ();
    // A row is shown while inserting or when the dataset is on a record; otherwise the number,
    // date, shop and centre are blanked.
    const bool row = q.isOpen() && (m_logic.isInserting() || q.recNo() >= 0);
    DBEdit1->setText(row ? q.field(QStringLiteral("pr_Num")).asString() : QString());
    eDate->setText(row ? m_logic.dateText() : QString());
    // setValue returns false when the record's value is not in the list, so the combo is cleared
    // instead of showing an older choice.
    if (!row || !cbDept->setValue(q.field(QStringLiteral("pr_Dept")).value())) cbDept->setCurrentIndex(-1);
    if (!row || !cbCenter->setValue(q.field(QStringLiteral("pr_SalesCenterKey")).value()))
        cbCenter->setCurrentIndex(-1);
}

void TEnterProformaForm::updateCommands() {
    // Hiding the button also disables N1 to N5, which makes commandForKey skip their keys; N7
    // stays enabled.
    const bool actions = m_logic.actionsVisible();
    ActionBtn->setVisible(actions);
    for (QAction* a : {N1, N2, N3, N5}) a->setEnabled(actions);
}

// None means the change needs no answer; otherwise the user's yes or no goes to the logic, which
// may rewrite fields, so the editors and header are redrawn.
void TEnterProformaForm::termsChanged(TermsQuestion question) {
    if (question == TermsQuestion::None) return;
    m_logic.answerTermsQuestion(ConfirmBox(ProformaEntryLogic::questionText(question)));
    binding().refresh();
    showCustomer();
}

// Saved copies the stored id into csID, so the list window can locate the proforma after a New,
// then falls through to the display shared with NothingToSave.
bool TEnterProformaForm::save() {
    const ProformaEntryLogic::SaveResult result = m_logic.save();
    switch (result) {
    case ProformaEntryLogic::SaveResult::Saved:
        m_changed = true;
        csID = m_logic.id();
        [[fallthrough]];
    case ProformaEntryLogic::SaveResult::NothingToSave:
        showCustomer();
        updateCommands();
        DtlGrid->setFocus();
        return true;
    // A missing customer sends focus to the customer code; other failures only show their message
    // and keep the edit open.
    case ProformaEntryLogic::SaveResult::NoCustomer:
        InfoBox(ProformaEntryLogic::messageFor(result));
        eCustCode->setFocus();
        return false;
    default:
        InfoBox(ProformaEntryLogic::messageFor(result));
        return false;
    }
}

// cancel() returns true for a new proforma that was never saved, so there is nothing left to show
// and the dialog closes; otherwise the editors show the restored record.
void TEnterProformaForm::cancelEdit() {
    if (m_logic.cancel()) {
        done(2);  // a new proforma that was never saved
        return;
    }
    binding().refresh();
    showCustomer();
}

// The close button, Alt+X and Escape all return csModalresult.
void TEnterProformaForm::closeDialog() { done(csModalresult); }

void TEnterProformaForm::reject() {
    // Escape closes as "بستن" does.
    done(csModalresult);
}

// The base dialog closes first, then the logic is told the session is over.
void TEnterProformaForm::done(int result) {
    EntryDialog::done(result);
    m_logic.finish();
}

void TEnterProformaForm::findCustomerByCode() {
    // Ignored in view mode.
    if (csMode == 1) return;
    bool found = false;
    try {
        found = m_logic.findCustomerByCode(eCustCode->text());
    } catch (const DbError& e) {
        DbErrorBox(e);
        return;
    }
    // An unknown code opens the search dialog; in both cases focus then moves to the note.
    if (found)
        showCustomer();
    else
        searchCustomer();
    eNote->setFocus();
}

// m_customerSearch is set from outside; without it only the notice is shown.
void TEnterProformaForm::searchCustomer() {
    if (csMode == 1) return;
    if (!m_customerSearch) {
        InfoBox(kNotAvailable);
        return;
    }
    const std::optional<ProformaCustomerChoice> chosen = m_customerSearch(this);
    // A cancelled search or a key of 0 or less leaves the customer as it was.
    if (!chosen || chosen->key <= 0) return;
    try {
        m_logic.chooseCustomer(chosen->key);
    } catch (const DbError& e) {
        DbErrorBox(e);
    }
    // The header is redrawn even after a failed choice; if the logic then holds no code, the code
    // from the search is shown.
    showCustomer();
    if (m_logic.customerCode().isEmpty()) eCustCode->setText(chosen->detCode);
}

// Clears the customer code in the logic and blanks the customer's fields on screen.
void TEnterProformaForm::clearCustomer() {
    if (csMode == 1) return;
    m_logic.clearCustomerCode();
    eCustCode->clear();
    DBEdit2->clear();
    DBEdit3->clear();
    DBEdit4->clear();
}

// Created on first use as a child of this dialog and then handed to every line dialog, so each
// line reuses it.
TSearchMatForm* TEnterProformaForm::goodsSearch() {
    if (!m_goodsSearch) m_goodsSearch = new TSearchMatForm(connection(), m_session, this);
    return m_goodsSearch;
}

TEnterDiscountForm* TEnterProformaForm::discountDialog() {
    if (!m_discount) m_discount = new TEnterDiscountForm(connection(), m_session, this);
    return m_discount;
}

// An edit needs a current line; a new line needs only the actions to be available.
void TEnterProformaForm::openLine(bool newLine) {
    if (!m_logic.actionsVisible() || (!newLine && !m_logic.hasCurrentLine())) return;
    SaleLineArgs args;
    try {
        args = m_logic.lineArgs(newLine);
    } catch (const DbError&) {
        // Without the largest order a new line could be given a wrong one: nothing is opened.
        InfoBox(ProformaEntryLogic::saveFailedMessage());
        return;
    }
    // The line dialog lives only for this call; the logic's arguments are copied into its cs
    // fields before exec.
    TEnterSaleForm line(connection(), m_session, this);
    line.setGoodsSearch(goodsSearch());
    line.setDiscountDialog(discountDialog());
    line.csProformaKey = args.proformaKey;
    line.csID = args.id;
    line.csMode = args.mode;
    line.csOrder = args.order;
    line.csKind = args.kind;
    line.csDelivery = args.delivery;
    line.csPay = args.pay;
    line.csCustCalcGroupKey = args.custCalcGroupKey;
    // Only an accepted line marks the proforma changed and reloads the line grid.
    if (line.exec() != QDialog::Accepted) return;
    m_changed = true;
    m_logic.refreshLines();
}

void TEnterProformaForm::newLine() { openLine(true); }

void TEnterProformaForm::editLine() { openLine(false); }

void TEnterProformaForm::deleteLine() {
    // Nothing is deleted unless actions are available, a line is current and the user confirms.
    if (!m_logic.actionsVisible() || !m_logic.hasCurrentLine() || !ConfirmBox()) return;
    switch (m_logic.deleteCurrentLine()) {
    case ProformaEntryLogic::DeleteResult::Deleted:
        m_changed = true;
        break;
    // Changed means the proforma changed since it was read; the line is kept and a notice is
    // shown.
    case ProformaEntryLogic::DeleteResult::Changed:
        InfoBox(ProformaChangedMessage());
        break;
    default:
        break;  // other failures leave the line as it was, without a message
    }
}

// The payments runner gets the arguments the logic builds for the current proforma.
void TEnterProformaForm::payments() {
    if (!m_logic.actionsVisible()) return;
    if (!m_payments) {
        InfoBox(kNotAvailable);
        return;
    }
    const ProformaPaymentArgs a = m_logic.paymentArgs();
    m_payments(a.prKey, a.mode, a.dept, a.artDept, a.payType, this);
}

// Runs the entry dialog once for prKey in the given mode and returns whether anything was saved.
// The server date is refreshed first unless the mode is view or no DataModule is given.
bool RunEnterProformaForm(Connection& connection, const Session& session, DataModule* dm, qint64 prKey, int mode,
                          QWidget* parent) {
    if (dm && mode != 1) dm->RefreshServerToday();
    TEnterProformaForm form(connection, session, parent);
    form.csID = prKey;
    form.csMode = mode;
    form.exec();
    return form.changed();
}
