/*
 * Lists the stock send and receive vouchers of one chosen store for the user's working period. It
 * lets the user pair a voucher with its related one, clear a pairing, detect pairs automatically,
 * create a receipt for a transfer, open a voucher's items and export the grid. build() lays out
 * the store combo, the hidden key edit with its two save buttons, the grid columns and the actions
 * made from InventoryCommands(). Each action's visibility and enabled state are asked of
 * InventoryListLogic at the moment they are evaluated, from the session rights, m_receiptUnlocked
 * and the current row. run() dispatches commands; pairing is split between startPairing, which
 * shows the edit, and finishPairing, which runs the two-way or one-way logic and hides the edit
 * again.
 */
#include "inventory/InventoryListForm.h"

#include "inventory/InventoryItemsForm.h"

#include "common/MessageBoxes.h"
#include "core/Text.h"
#include "db/QueryRoutines.h"
#include "grid/Columns.h"
#include "grid/Combos.h"
#include "grid/DataGrid.h"
#include "report/GridExport.h"

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>

namespace {

// eArtKey takes digits only (Persian digits become Latin ones); a paste with anything else is refused whole.
class DigitsValidator : public QValidator {
public:
    using QValidator::QValidator;
    // The input is rewritten in place to Latin digits before the test, so the edit only ever holds
    // Latin digits. Returning Invalid rather than Intermediate makes QLineEdit reject the whole
    // change: inserting "12a" into an empty edit leaves it empty, and typing "a" after "0" keeps
    // "0".
    State validate(QString& input, int&) const override {
        input = LatinDigits(input);
        return IsDigits(input) ? Acceptable : Invalid;
    }
};

}  // namespace

// Both constructors build m_logic over the same connection and session and finish in build(); they
// differ only in whether ListWindow receives Settings.
TInventoryListForm::TInventoryListForm(Connection& connection, const Session& session, QWidget* parent)
    : ListWindow(connection, parent), m_conn(connection), m_session(session), m_logic(connection, session) {
    build();
}

// This is the overload CreateInventoryListForm and the tests use.
TInventoryListForm::TInventoryListForm(Connection& connection, const Session& session, Settings& settings,
                                       QWidget* parent)
    : ListWindow(connection, settings, parent), m_conn(connection), m_session(session), m_logic(connection, session) {
    build();
}

void TInventoryListForm::build() {
    setObjectName(QStringLiteral("TInventoryListForm"));
    setWindowTitle(caption());
    // Closing the window, including through the Exit command, destroys the form.
    setAttribute(Qt::WA_DeleteOnClose);
    mainGrid()->setGridStyle(0);
    mainGrid()->setRowNumbers(true);
    // artKey identifies a row of the list; the pairing logic also finds rows by artKey.
    mainQ().setKeyFields({QStringLiteral("artKey")});

    m_cbStore = new ValComboBox(this);
    m_cbStore->setObjectName(QStringLiteral("cbStore"));
    m_cbStore->setMinimumWidth(180);
    // The list is re-read when the drop-down closes, not on each index change, so browsing the
    // list of stores does not re-query.
    connect(m_cbStore, &ValComboBox::dropDownClosed, this, &TInventoryListForm::refreshList);

    m_eArtKey = new QLineEdit(this);
    m_eArtKey->setObjectName(QStringLiteral("eArtKey"));
    m_eArtKey->setPlaceholderText(QStringLiteral("شماره توالی مرتبط"));
    m_eArtKey->setToolTip(m_eArtKey->placeholderText());
    m_eArtKey->setLayoutDirection(Qt::LeftToRight);
    m_eArtKey->setFixedWidth(130);
    m_eArtKey->setValidator(new DigitsValidator(m_eArtKey));
    m_saveBtn = new QPushButton(QStringLiteral("ذخیره"), this);
    m_saveBtn->setObjectName(QStringLiteral("SaveBtn"));
    m_directSaveBtn = new QPushButton(QStringLiteral("ذخیره"), this);
    m_directSaveBtn->setObjectName(QStringLiteral("directSaveBtn"));
    for (QWidget* w : {static_cast<QWidget*>(m_cbStore), static_cast<QWidget*>(m_eArtKey),
                       static_cast<QWidget*>(m_saveBtn), static_cast<QWidget*>(m_directSaveBtn)})
        topPanel()->addWidget(w);
    topPanel()->addStretch();
    // The edit and both buttons stay hidden until startPairing shows the edit with exactly one
    // button.
    m_eArtKey->hide();
    m_saveBtn->hide();
    m_directSaveBtn->hide();
    connect(m_eArtKey, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Only one save button is shown at a time, so this picks the shown one; with both hidden,
        // m_directSaveBtn receives the state. Empty text and "0" disable it; "6" enables it.
        QPushButton* visible = m_saveBtn->isVisible() ? m_saveBtn : m_directSaveBtn;
        visible->setEnabled(InventoryListLogic::canSaveKey(text));
    });
    connect(m_eArtKey, &QLineEdit::returnPressed, this, [this] {
        QPushButton* visible = m_saveBtn->isVisible() ? m_saveBtn : m_directSaveBtn;
        // Enter only acts when the chosen button is both shown and enabled, so pressing Enter on
        // empty text or "0" does nothing.
        if (visible->isVisible() && visible->isEnabled()) visible->click();
    });
    // m_saveBtn finishes a two-way pairing, m_directSaveBtn a one-way pairing.
    connect(m_saveBtn, &QPushButton::clicked, this, [this] { finishPairing(true); });
    connect(m_directSaveBtn, &QPushButton::clicked, this, [this] { finishPairing(false); });

    // Column order fixes header positions: art_RefNum is column 7.
    mainGrid()->setColumns({
        TextColumn(QStringLiteral("iakName"), QStringLiteral("نوع سند"), 120),
        TextColumn(QStringLiteral("stName"), QStringLiteral("انبار"), 150),
        TextColumn(QStringLiteral("icName"), QStringLiteral("انبار"), 150),
        NumberColumn(QStringLiteral("artKey"), QStringLiteral("شماره توالی"), 90, QString()),
        TextColumn(QStringLiteral("sdate"), QStringLiteral("تاریخ"), 85),
        NumberColumn(QStringLiteral("cnt"), QStringLiteral("تعداد آرتیکل"), 80, QString()),
        NumberColumn(QStringLiteral("matSum"), QStringLiteral("کنترل سیستم"), 100, QString()),
        NumberColumn(QStringLiteral("art_RefNum"), QStringLiteral(" توالی مرتبط"), 90, QString()),
        NumberColumn(QStringLiteral("iartKey"), QStringLiteral("سریال انبار"), 80, QString()),
    });

    QList<CommandSpec> table;
    // The row is read when a rule is evaluated, not now, so enabled states follow whichever row is
    // current at that time.
    const auto row = [this] { return TransferRow::current(mainQ()); };
    for (const InventoryCommandInfo& info : InventoryCommands()) {
        const InventoryCommand id = info.id;
        // The visibility lambda reads m_receiptUnlocked each time it runs, so a later Ctrl+F7
        // takes effect once the rights are applied again.
        table.append({QLatin1String(info.name), QString::fromUtf8(info.caption),
                      QKeySequence(QLatin1String(info.shortcut)),
                      [this, id] { return m_logic.isVisible(id, m_receiptUnlocked); },
                      [this, id, row] { return m_logic.isEnabled(id, row()); }, [this, id] { run(id); }});
        // A separator entry is named after its command with "Dash" appended and has no caption,
        // shortcut or callbacks; in the table, GenerateReceive and Excel are followed by one.
        if (info.separatorAfter) table.append({QLatin1String(info.name) + QStringLiteral("Dash"), {}, {}, {}, {}, {}});
    }
    // Returned actions are matched back to their command by objectName and stored by id; an action
    // whose name matches no command is not stored.
    for (QAction* a : addCommands(table))
        for (const InventoryCommandInfo& info : InventoryCommands())
            if (a->objectName() == QLatin1String(info.name)) m_actions.insert(int(info.id), a);

    // Ctrl+F7 has no menu entry. WidgetWithChildrenShortcut lets it fire while the focus is
    // anywhere inside the form, for example on the grid.
    auto* unlock = new QAction(this);
    unlock->setObjectName(QStringLiteral("CtrlF7"));
    unlock->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F7));
    unlock->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(unlock, &QAction::triggered, this, &TInventoryListForm::unlockReceipt);
    addAction(unlock);
}

// Gives 0 when the combo holds no value that converts to a number.
qint64 TInventoryListForm::store() const { return m_cbStore->value().toLongLong(); }

void TInventoryListForm::unlockReceipt() {
    m_receiptUnlocked = true;
    // Re-applying the rights re-runs the visibility lambdas, so GenerateReceive appears even for a
    // user without a key in the accounting system.
    applyCommandRights();
}

void TInventoryListForm::firstShow() {
    showWait(InventoryListLogic::loadingMessage());
    // The commands' visibility by rights was set by the base from the command table.
    try {
        FillValComboBox(m_logic.storeListSql(), *m_cbStore, m_conn, false);
    } catch (const DbError& e) {
        // The wait indicator is hidden before the error box so it does not cover it; the list is
        // still read afterwards, with whatever store the combo holds.
        hideWait();
        DbErrorBox(e);
    }
    // With one store or none there is nothing to choose, so the combo is disabled; a dept list of
    // "(3)" gives one store.
    m_cbStore->setEnabled(m_cbStore->count() > 1);
    refreshList();
    mainGrid()->setFocus();
    hideWait();
}

void TInventoryListForm::refreshList() {
    // A list that cannot be read keeps the rows it showed.
    if (openListKeepingRows(m_logic.buildSql(store()))) mainQ().last();
}

void TInventoryListForm::aroundRefresh() { updateCommands(); }

void TInventoryListForm::run(InventoryCommand command) {
    // The row is read once, before dispatch, so each case sees the row that was current when the
    // command fired.
    const TransferRow row = TransferRow::current(mainQ());
    switch (command) {
    case InventoryCommand::Refresh:
        refreshList();
        return;
    case InventoryCommand::Items: {
        if (!row.artKey) return;  // an empty list: no voucher to show
        TInventoryItemsForm items(m_conn, this);
        items.csArtKey = *row.artKey;
        items.exec();
        return;
    }
    case InventoryCommand::Detect:
        // Events other than user input are processed between rows, so the window keeps painting
        // during a long scan but takes no clicks or keys.
        m_logic.detectRelatedVouchers(mainQ(), store(),
                                      [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
        return;
    case InventoryCommand::DeleteArtKey:
        // Without a current voucher nothing is asked; a declined confirmation changes nothing.
        if (!row.artKey || !ConfirmBox()) return;
        m_logic.clearPairing(row);
        refreshList();
        return;
    case InventoryCommand::EnterDirectArtKey:
        startPairing(m_directSaveBtn);
        return;
    case InventoryCommand::EnterArtKey:
        startPairing(m_saveBtn);
        return;
    case InventoryCommand::GenerateReceive:
        makeReceipt();
        return;
    case InventoryCommand::Excel: {
        const DatasetModel& model = *mainGrid()->gridModel();
        // The final argument tells the export whether the user holds the Excel export right.
        report::EhlibGridExport(this, model, report::ColumnsOf(model), QStringLiteral("لیست فاکتورهای فروش"), true,
                                m_session.rights().allow(Right::Export2Excel));
        return;
    }
    case InventoryCommand::Exit:
        close();
        return;
    }
}

void TInventoryListForm::startPairing(QPushButton* button) {
    QPushButton* other = button == m_saveBtn ? m_directSaveBtn : m_saveBtn;
    other->hide();
    button->show();
    // clear() on an already empty edit emits no textChanged, so the button is disabled here
    // explicitly until a valid key is typed.
    button->setEnabled(false);
    m_eArtKey->show();
    m_eArtKey->clear();
    button->setEnabled(false);
    m_eArtKey->setFocus();
}

void TInventoryListForm::finishPairing(bool twoWay) {
    // The text is read before the edit is hidden. The logic may move the list's current row to the
    // typed voucher, and unless the pairing succeeds and the list is re-read, it stays there.
    const QString typed = m_eArtKey->text();
    const PairOutcome outcome = twoWay ? m_logic.pairTwoWay(mainQ(), typed) : m_logic.pairOneWay(mainQ(), typed);
    m_eArtKey->hide();
    m_saveBtn->hide();
    m_directSaveBtn->hide();
    const QString message = InventoryListLogic::messageOf(outcome);
    // Paired and Failed map to an empty message, so neither shows a box.
    if (!message.isEmpty()) InfoBox(message);
    if (outcome == PairOutcome::Paired) refreshList();
    mainGrid()->setFocus();
}

// The checks run in order: current voucher, key in the accounting system, an existing matching
// receipt, confirmation, generation. The list is re-read only when generation succeeds.
void TInventoryListForm::makeReceipt() {
    const TransferRow row = TransferRow::current(mainQ());
    if (!row.artKey) return;
    // Without a key in the accounting system nothing is sent, even after Ctrl+F7.
    if (!m_logic.canMakeReceipt()) {
        InfoBox(InventoryListLogic::noRavokKeyText());
        return;
    }
    if (const qint64 existing = m_logic.existingReceipt(row, store()); existing > 0) {
        InfoBox(InventoryListLogic::receiptExistsText(existing));
        return;
    }
    if (!ConfirmBox()) return;
    if (m_logic.generateReceipt(row)) refreshList();
}

// Builds the Settings-aware form; the caller owns the returned widget until it is closed, since
// closing deletes it.
QWidget* CreateInventoryListForm(Connection& connection, const Session& session, Settings& settings, QWidget* parent) {
    return new TInventoryListForm(connection, session, settings, parent);
}
