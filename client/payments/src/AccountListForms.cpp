/*
 * Two account-setup dialogs on a grid. InputChequeOwnerForm edits its rows through a record
 * navigator, and EnterBranchPosForm through a context menu of commands whose enabling follows the
 * dataset's state. Both open their logic at the first non-spontaneous show and cancel and close it
 * when the dialog closes. Their ellipsis cells run an account search through Chosen, which turns
 * the chosen account into the column values the logic returns.
 */
#include "payments/AccountListForms.h"

#include "common/MessageBoxes.h"
#include "dialogs/SearchAnyForm.h"
#include "grid/DataGrid.h"
#include "grid/GridEditing.h"
#include "grid/RecordNavigator.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Returns nullopt in two cases: the search was dismissed, or reading the values raised DbError. In
// the second case the user is told to try again, so the ellipsis edit receives no values instead
// of an exception.
std::optional<QVariantMap> Chosen(const AccountSearchRunner& search, const AccountSearch& spec,
                                  const std::function<QVariantMap(const AccountChoice&)>& values) {
    const std::optional<AccountChoice> choice = search(spec);
    if (!choice) return std::nullopt;
    try {
        return values(*choice);
    } catch (const DbError&) {
        InfoBox(QStringLiteral("نام حساب تفصیلی خوانده نشد؛ دوباره تلاش کنید."));
        return std::nullopt;
    }
}

}  // namespace

// The runner captures the connection by reference and the parent by pointer, so both must outlive
// it. Each call builds a modal SearchAnyForm positioned at s.startKey. After acceptance it returns
// the key, code and name left in the form's query; any other result gives nullopt.
AccountSearchRunner DefaultAccountSearch(Connection& connection, QWidget* parent) {
    return [&connection, parent](const AccountSearch& s) -> std::optional<AccountChoice> {
        SearchAnyForm form(connection, parent);
        form.SetInformation(s.caption, s.table, s.keyField, s.codeField, s.desField, s.orderBy, s.filter);
        form.query().csKey = s.startKey;
        if (form.exec() != QDialog::Accepted) return std::nullopt;
        return AccountChoice{form.query().csKey, form.query().csCode, form.query().csName};
    };
}

// m_search is built with this dialog as parent, so every account search opens over this dialog.
InputChequeOwnerForm::InputChequeOwnerForm(Connection& connection, QWidget* parent)
    : QDialog(parent),
      m_logic(connection),
      m_grid(new DataGrid(this)),
      m_nav(new RecordNavigator(this)),
      m_editing(nullptr),
      m_search(DefaultAccountSearch(connection, this)) {
    setWindowTitle(ChequeOwnersLogic::caption());
    setLayoutDirection(Qt::RightToLeft);
    resize(760, 380);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_nav);
    layout->addWidget(m_grid, 1);

    m_grid->setGridStyle(0);
    m_grid->setDataset(&m_logic.mainQ());
    m_grid->setColumns({
        {QStringLiteral("co_key"), QStringLiteral("سریال"), 50},
        {QStringLiteral("co_name"), QStringLiteral("عنوان"), 170},
        {QStringLiteral("co_AccCode"), QStringLiteral("حساب معین|کد"), 80},
        {QStringLiteral("co_accName"), QStringLiteral("حساب معین|نام"), 160},
        {QStringLiteral("co_detCode"), QStringLiteral("حساب تفصیلی|کد"), 80},
        {QStringLiteral("co_DetName"), QStringLiteral("حساب تفصیلی|نام"), 160},
    });
    m_editing = new GridEditing(m_grid);
    m_editing->setSwallowCtrlDelete(true);
    m_editing->setColumnEdit(QStringLiteral("co_name"), CellEdit::text(100));
    // The ledger cell hands key, code and name to ledgerValues, while the detail cell below hands
    // only key and code to detailValues.
    m_editing->setColumnEdit(QStringLiteral("co_AccCode"), CellEdit::ellipsis([this] {
                                 return Chosen(m_search, m_logic.ledgerSearch(), [this](const AccountChoice& c) {
                                     return m_logic.ledgerValues(c.key, c.code, c.name);
                                 });
                             }));
    m_editing->setColumnEdit(QStringLiteral("co_detCode"), CellEdit::ellipsis([this] {
                                 return Chosen(m_search, m_logic.detailSearch(), [this](const AccountChoice& c) {
                                     return m_logic.detailValues(c.key, c.code);
                                 });
                             }));

    m_nav->setDataset(&m_logic.mainQ());
    // Focus returns to the grid whether or not insert() succeeded; a refusal only adds the number
    // message.
    m_nav->setAction(RecordNavigator::Insert, [this] {
        if (!m_logic.insert()) InfoBox(ChequeOwnersLogic::numberMessage());
        m_grid->setFocus();
    });
    m_nav->setAction(RecordNavigator::Delete, [this] {
        if (!ConfirmBox(ChequeOwnersLogic::deleteQuestion())) return;
        m_logic.remove();
        m_nav->setFocus();
    });
    m_nav->setAction(RecordNavigator::Post, [this] {
        // A failed post keeps what was typed and says so.
        if (!m_logic.post()) InfoBox(AccountSaveMessage());
    });
    m_nav->setAction(RecordNavigator::Exit, [this] { close(); });
    // A double click closes the dialog as accepted only when pick() returns true; otherwise the
    // dialog stays open.
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] {
        if (m_logic.pick()) accept();
    });
}

void InputChequeOwnerForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, for example a restore after minimizing. Only
    // the programmatic show centers the dialog and reopens the data.
    if (event->spontaneous()) return;
    if (parentWidget()) move(parentWidget()->window()->geometry().center() - rect().center());
    // A failed open is swallowed. The navigator's mode and the grid's read-only state are still
    // set from csFormVal, so the dialog stays usable but empty.
    try {
        m_logic.open();
    } catch (const DbError&) {
    }
    m_nav->setFormVal(m_logic.csFormVal);
    m_editing->setReadOnly(!RecordNavigator::gridEditableFor(m_logic.csFormVal));
    m_nav->updateButtons();
    m_grid->setFocus();
}

void InputChequeOwnerForm::closeEvent(QCloseEvent* event) {
    // Pending edits are cancelled before the dataset closes, so an unposted row is discarded, not
    // kept.
    m_logic.mainQ().cancel();
    m_logic.close();
    QDialog::closeEvent(event);
}

EnterBranchPosForm::EnterBranchPosForm(Connection& connection, QWidget* parent)
    : QDialog(parent),
      m_logic(connection),
      m_grid(new DataGrid(this)),
      m_editing(nullptr),
      m_menu(new QMenu(this)),
      m_search(DefaultAccountSearch(connection, this)) {
    setWindowTitle(BranchPosLogic::caption());
    setLayoutDirection(Qt::RightToLeft);
    setFixedSize(620, 340);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);

    // The stored keys 0 and 1 map to the two titles. The same lists feed the pick-list editor on
    // bp_type, so the shown title and the edited key agree.
    GridColumn type{QStringLiteral("bp_type"), QStringLiteral("نوع"), 80};
    type.pickTitles = {QStringLiteral("عادی"), QStringLiteral("کیپا")};
    type.pickKeys = {0, 1};
    m_grid->setDataset(&m_logic.mainQ());
    m_grid->setColumns({
        {QStringLiteral("bp_code"), QStringLiteral("کد تفصیلی"), 100},
        {QStringLiteral("bp_name"), QStringLiteral("نام تفصیلی"), 240},
        {QStringLiteral("bp_acc"), QStringLiteral("کد معین"), 100},
        type,
    });
    m_editing = new GridEditing(m_grid);
    m_editing->setTypingIgnored(true);
    m_editing->setColumnEdit(QStringLiteral("bp_code"), CellEdit::ellipsis([this] {
                                 return Chosen(m_search, m_logic.detailSearch(), [this](const AccountChoice& c) {
                                     return m_logic.detailValues(c.key, c.code);
                                 });
                             }));
    m_editing->setColumnEdit(QStringLiteral("bp_acc"), CellEdit::ellipsis([this] {
                                 return Chosen(m_search, m_logic.ledgerSearch(), [this](const AccountChoice& c) {
                                     return m_logic.ledgerValues(c.key, c.code);
                                 });
                             }));
    m_editing->setColumnEdit(QStringLiteral("bp_type"), CellEdit::pickList(type.pickTitles, type.pickKeys));

    // Each action gets an object name so command() can find it later. A shortcut is set only when
    // keys are given, and then the action is also added to the dialog, so the window-context
    // shortcut fires without the menu open. After every run the enabling is re-evaluated.
    auto add = [this](const char* name, const QString& caption, const QString& keys, std::function<void()> run) {
        QAction* a = m_menu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        if (!keys.isEmpty()) {
            a->setShortcut(QKeySequence(keys));
            a->setShortcutContext(Qt::WindowShortcut);
            addAction(a);
        }
        connect(a, &QAction::triggered, this, [this, run] {
            run();
            updateCommands();
        });
    };
    add("NewBtn", QStringLiteral("جدید"), QStringLiteral("Ctrl+N"), [this] {
        m_logic.append();
        m_grid->setFocus();
    });
    add("EditBtn", QStringLiteral("ویرایش"), QStringLiteral("Ctrl+E"), [this] { m_logic.edit(); });
    add("DelBtn", QStringLiteral("حذف"), QStringLiteral("Ctrl+D"), [this] {
        if (ConfirmBox()) m_logic.remove();
    });
    add("CancelBtn", QStringLiteral("صرفنظر"), QStringLiteral("Ctrl+Z"), [this] { m_logic.cancel(); });
    add("SaveBtn", QStringLiteral("ذخیره"), QStringLiteral("Ctrl+S"), [this] {
        const QString message = m_logic.save();
        if (!message.isEmpty()) InfoBox(message);
    });
    m_menu->addSeparator();
    // Close has no shortcut, so it is reached only through the menu.
    add("CloseBtn", QStringLiteral("بستن"), QString(), [this] { close(); });
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // Enabling is refreshed right before the popup, so the menu reflects the current dataset
        // state even if no dataset signal fired.
        updateCommands();
        m_menu->popup(m_grid->viewport()->mapToGlobal(at));
    });
    Dataset* q = &m_logic.mainQ();
    // Every dataset event that can change browsing or editing state re-evaluates the commands.
    for (auto signal : {&Dataset::afterOpen, &Dataset::afterClose, &Dataset::afterScroll, &Dataset::afterPost,
                        &Dataset::afterDelete, &Dataset::afterRefresh})
        connect(q, signal, this, &EnterBranchPosForm::updateCommands);
    connect(q, &Dataset::stateChanged, this, &EnterBranchPosForm::updateCommands);
    connect(q, &Dataset::dataChanged, this, &EnterBranchPosForm::updateCommands);
    updateCommands();
}

// Looks the action up by the object name given in add. Names that were never added give null, so
// updateCommands must use only the names registered in the constructor.
QAction* EnterBranchPosForm::command(const QString& name) const { return m_menu->findChild<QAction*>(name); }

// New, Edit and Delete are enabled only while browsing, and Cancel and Save only while editing.
// The two groups switch over together with the dataset's state.
void EnterBranchPosForm::updateCommands() {
    const bool browsing = m_logic.isBrowsing();
    for (const char* name : {"NewBtn", "EditBtn", "DelBtn"}) command(QLatin1String(name))->setEnabled(browsing);
    for (const char* name : {"CancelBtn", "SaveBtn"}) command(QLatin1String(name))->setEnabled(m_logic.isEditing());
}

void EnterBranchPosForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    // Unlike the cheque owner dialog, this one centers on its screen's available area, not on the
    // parent window.
    if (const QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
    try {
        m_logic.open();
    } catch (const DbError&) {
    }
    m_grid->setFocus();
}

void EnterBranchPosForm::closeEvent(QCloseEvent* event) {
    // Cancel runs before close, so an unsaved row is dropped rather than carried into closing.
    m_logic.cancel();
    m_logic.close();
    QDialog::closeEvent(event);
}

// csGetData is set before the dialog is shown, because showEvent is where the logic opens.
InputChequeOwnerForm* CreateInputChequeOwnerForm(Connection& connection, bool csGetData, QWidget* parent) {
    auto* form = new InputChequeOwnerForm(connection, parent);
    form->logic().csGetData = csGetData;
    return form;
}

// csDept is likewise set on the logic before the first show opens it.
EnterBranchPosForm* CreateEnterBranchPosForm(Connection& connection, qint64 csDept, QWidget* parent) {
    auto* form = new EnterBranchPosForm(connection, parent);
    form->logic().csDept = csDept;
    return form;
}
