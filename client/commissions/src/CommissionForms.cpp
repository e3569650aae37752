/*
 * Builds the widgets for the shops' commission report and its steps dialog; queries, checks and
 * enabling rules stay in CommissionReportLogic and CommissionItemsLogic. The report window puts
 * its filter controls in the list window's top panel and takes their defaults from the logic, both
 * when it is built and when it is first shown. On each list request it turns the controls into
 * CommissionFilters and opens the dataset, showing any DbError in a box. The steps dialog binds a
 * grid to its own dataset: dataset signals re-run the row guard and the command enabling, and text
 * typed into a cell is turned into a number. Shops are loaded once, on first show, and the first
 * shop's steps are read then.
 */
#include "commissions/CommissionForms.h"

#include "appsvc/Session.h"
#include "common/MessageBoxes.h"
#include "db/DbError.h"
#include "db/QueryRoutines.h"
#include "grid/Combos.h"
#include "grid/DataGrid.h"
#include "grid/GridEditing.h"
#include "grid/NumericEdit.h"
#include "grid/SolarDateEdit.h"
#include "report/GridExport.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// --- report -------------------------------------------------------------------------------------------------

TCommissionReportForm::TCommissionReportForm(Connection& connection, const Session& session, QWidget* parent)
    : ListWindow(connection, parent), m_conn(connection), m_session(session), m_logic(session) {
    // Both constructors share build(); only the second hands the settings on to ListWindow.
    build();
}

TCommissionReportForm::TCommissionReportForm(Connection& connection, const Session& session, Settings& settings,
                                             QWidget* parent)
    : ListWindow(connection, settings, parent), m_conn(connection), m_session(session), m_logic(session) {
    build();
}

void TCommissionReportForm::build() {
    setObjectName(QStringLiteral("TCommissionReportForm"));
    setWindowTitle(caption());
    setAttribute(Qt::WA_DeleteOnClose);
    mainGrid()->setGridStyle(0);
    mainGrid()->setColumns(CommissionReportLogic::columns());
    // A report sorts the rows it has: a title click does not read them again.
    disconnect(mainGrid(), &DataGrid::titleClicked, this, nullptr);
    mainGrid()->setLocalSort(true);

    // Labels get this window as parent, so Qt frees them with it.
    auto label = [this](const QString& text) { return new QLabel(text, this); };
    m_bDate = new SolarDateEdit(this);
    m_bDate->setObjectName(QStringLiteral("BDate"));
    m_eDate = new SolarDateEdit(this);
    m_eDate->setObjectName(QStringLiteral("EDate"));
    m_cbCommision = new QComboBox(this);
    m_cbCommision->setObjectName(QStringLiteral("cbCommision"));
    m_cbCommision->addItems(CommissionReportLogic::salesCaptions());
    m_eMaxRemAmount = new NumericEdit(this);
    m_eMaxRemAmount->setObjectName(QStringLiteral("eMaxRemAmount"));
    m_eMaxRemAmount->setKind(NumericEdit::Kind::Integer);
    m_eMaxRemAmount->setFixedWidth(110);
    m_cbReback = new QComboBox(this);
    m_cbReback->setObjectName(QStringLiteral("cbReback"));
    m_cbReback->addItems(CommissionReportLogic::returnsCaptions());
    m_listBtn = new QPushButton(QStringLiteral("لیست"), this);
    m_listBtn->setObjectName(QStringLiteral("ListBtn"));
    m_closeBtn = new QPushButton(QStringLiteral("بستن"), this);
    m_closeBtn->setObjectName(QStringLiteral("CloseBtn"));

    // at counts insert positions, so the controls land in the top panel in this order, ahead of
    // what it already holds. The date label goes to 0 and the close button to 8, and the stretch
    // at 9 pushes the rest away from them.
    int at = 0;
    auto put = [this, &at](QWidget* w) { topPanel()->insertWidget(at++, w); };
    put(label(QStringLiteral("از تاریخ :")));
    put(m_bDate);
    put(label(QStringLiteral("تا تاریخ :")));
    put(m_eDate);
    put(m_cbCommision);
    put(m_eMaxRemAmount);
    put(m_cbReback);
    put(m_listBtn);
    put(m_closeBtn);
    topPanel()->insertStretch(at);

    // updateMaxRemVisibility reads only cbCommision's index, so a change of either combo just
    // re-applies the same rule.
    connect(m_cbCommision, &QComboBox::currentIndexChanged, this, &TCommissionReportForm::updateMaxRemVisibility);
    connect(m_cbReback, &QComboBox::currentIndexChanged, this, &TCommissionReportForm::updateMaxRemVisibility);
    connect(m_listBtn, &QPushButton::clicked, this, &TCommissionReportForm::refreshList);
    connect(m_closeBtn, &QPushButton::clicked, this, &QWidget::close);

    // N3 carries an enabling test, so Excel export is offered only while the report dataset is
    // open.
    addCommands({
        {QStringLiteral("N1"),
         QStringLiteral("تهیه لیست"),
         QKeySequence(QStringLiteral("Ctrl+L")),
         {},
         {},
         [this] { refreshList(); }},
        {QStringLiteral("N2"),
         QStringLiteral("اقلام پورسانت"),
         QKeySequence(QStringLiteral("Ctrl+K")),
         {},
         {},
         [this] { showItems(); }},
        {QStringLiteral("N3"),
         QStringLiteral("انتقال به اکسل"),
         QKeySequence(QStringLiteral("Ctrl+E")),
         {},
         [this] { return mainQ().isOpen(); },
         [this] { exportToExcel(); }},
        {QStringLiteral("N4"), {}, {}, {}, {}, {}},
        {QStringLiteral("N5"),
         QStringLiteral("بستن"),
         QKeySequence(QStringLiteral("Ctrl+W")),
         {},
         {},
         [this] { close(); }},
    });

    // The combo indexes are set from the enum values, which follow the caption order that
    // salesCaptions and returnsCaptions give.
    const CommissionFilters d = m_logic.defaults();
    m_bDate->setText(d.fromDate);
    m_eDate->setText(d.toDate);
    m_cbCommision->setCurrentIndex(int(d.sales));
    m_cbReback->setCurrentIndex(int(d.returns));
    m_eMaxRemAmount->setValue(double(d.maxRemAmount));
    // setCurrentIndex signals only when the index changes, and addItems has already made it 0. A
    // default of index 0 would therefore never run the slot, so the visibility is applied by hand.
    updateMaxRemVisibility();
}

// Only the dates and the tolerance are read again; the combo choices made in build stay as they
// are.
void TCommissionReportForm::firstShow() {
    // The server's day may have moved since the window was made.
    const CommissionFilters d = m_logic.defaults();
    m_bDate->setText(d.fromDate);
    m_eDate->setText(d.toDate);
    m_eMaxRemAmount->setValue(double(d.maxRemAmount));
    updateMaxRemVisibility();
    m_listBtn->setFocus();
}

void TCommissionReportForm::updateMaxRemVisibility() {
    // An index of -1 (no items) is not ByMinRemainder, so the edit is hidden.
    m_eMaxRemAmount->setVisible(CommissionReportLogic::maxRemVisible(CommissionSales(m_cbCommision->currentIndex())));
}

CommissionFilters TCommissionReportForm::filters() const {
    CommissionFilters f;
    f.fromDate = m_bDate->text();
    f.toDate = m_eDate->text();
    // qBound keeps an odd index inside the enum: -1 becomes 0, which is All. Likewise 3 becomes 2
    // for sales and 2 becomes 1 for returns.
    f.sales = CommissionSales(qBound(0, m_cbCommision->currentIndex(), 2));
    f.returns = CommissionReturns(qBound(0, m_cbReback->currentIndex(), 1));
    // llround rounds to the nearest whole amount, halves away from zero: 1500.5 becomes 1501.
    f.maxRemAmount = std::llround(m_eMaxRemAmount->value());
    return f;
}

void TCommissionReportForm::refreshList() {
    m_eMaxRemAmount->clearFocus();  // takes a number still being typed
    const CommissionFilters f = filters();
    // Loading is cleared on both paths before any box appears, so the grid is not left loading
    // under a modal error. updateCommands also runs on both paths, so N3 follows whether the
    // dataset opened.
    mainGrid()->setLoading(true);
    try {
        CommissionReportLogic::open(mainQ(), f);
    } catch (const DbError& e) {
        mainGrid()->setLoading(false);
        DbErrorBox(e);
        updateCommands();
        return;
    }
    mainGrid()->setLoading(false);
    updateCommands();
    mainGrid()->setFocus();
}

void TCommissionReportForm::showItems() {
    // The dialog lives on the stack: exec blocks until it closes, and it is freed on return.
    TEnterCommissionItemsForm dialog(m_conn, m_session, this);
    dialog.exec();
}

void TCommissionReportForm::exportToExcel() {
    const DatasetModel& model = *mainGrid()->gridModel();
    // Every column of the model is exported. The last argument passes whether the user holds the
    // Export2Excel right.
    report::EhlibGridExport(this, model, report::ColumnsOf(model), QStringLiteral("noname"), true,
                            m_session.rights().allow(Right::Export2Excel));
}

QWidget* CreateCommissionReportForm(Connection& connection, const Session& session, Settings& settings,
                                    QWidget* parent) {
    // WA_DeleteOnClose, set in build, frees the window when it is closed.
    return new TCommissionReportForm(connection, session, settings, parent);
}

// --- steps --------------------------------------------------------------------------------------------------

TEnterCommissionItemsForm::TEnterCommissionItemsForm(Connection& connection, const Session& session, QWidget* parent)
    : QDialog(parent), m_conn(connection), m_logic(session), m_steps(&connection) {
    setObjectName(QStringLiteral("TEnterCommissionItemsForm"));
    setWindowTitle(CommissionItemsLogic::caption());
    setLayoutDirection(Qt::RightToLeft);
    resize(460, 420);
    // The dataset is configured before the grid is bound to it.
    CommissionItemsLogic::configure(m_steps);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout();
    m_cbDept = new ValComboBox(this);
    m_cbDept->setObjectName(QStringLiteral("cbDept"));
    m_cbDept->setMinimumWidth(200);
    top->addWidget(new QLabel(QStringLiteral("فروشگاه :"), this));
    top->addWidget(m_cbDept);
    top->addStretch();
    layout->addLayout(top);

    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("MainGrid"));
    m_grid->setGridStyle(0);
    m_grid->setDataset(&m_steps);
    m_grid->setColumns({
        GridColumn{QStringLiteral("sale_Commission"), QStringLiteral("درصد"), 110, QStringLiteral("0.##")},
        GridColumn{QStringLiteral("sale_amount"), QStringLiteral("مبلغ فروش"), 200, QStringLiteral(",0.")},
    });
    m_grid->setLocalSort(true);
    m_editing = new GridEditing(m_grid);
    // Both cells are edited as text, so typed separators and Persian digits reach takeTypedNumber
    // instead of being refused by a numeric editor.
    m_editing->setColumnEdit(QStringLiteral("sale_Commission"), CellEdit::text(8));
    m_editing->setColumnEdit(QStringLiteral("sale_amount"), CellEdit::text(18));
    layout->addWidget(m_grid, 1);

    // The popup commands, also as a row of buttons under the grid.
    struct StepCommand {
        CommissionItemsLogic::Command id;
        const char* name;
        QString caption;
        QKeySequence keys;
        void (TEnterCommissionItemsForm::*run)();
    };
    // The entries follow the Command enum order. command() and updateCommands rely on an action's
    // index in m_actions being equal to its Command value.
    const StepCommand commands[] = {
        {CommissionItemsLogic::Command::New, "NewBtn", QStringLiteral("جدید"), QKeySequence(Qt::Key_Insert),
         &TEnterCommissionItemsForm::newStep},
        {CommissionItemsLogic::Command::Save, "SaveBtn", QStringLiteral("ذخیره"),
         QKeySequence(QStringLiteral("Ctrl+S")), &TEnterCommissionItemsForm::saveStep},
        {CommissionItemsLogic::Command::Cancel, "CancelBtn", QStringLiteral("صرفنظر"),
         QKeySequence(QStringLiteral("Ctrl+Z")), &TEnterCommissionItemsForm::cancelStep},
        {CommissionItemsLogic::Command::Delete, "DeleteBtn", QStringLiteral("حذف"),
         QKeySequence(QStringLiteral("Ctrl+Del")), &TEnterCommissionItemsForm::deleteStep},
        {CommissionItemsLogic::Command::Exit, "ExitBtn", QStringLiteral("بستن"), QKeySequence(), nullptr},
    };
    auto* menu = new QMenu(this);
    auto* buttons = new QHBoxLayout();
    for (const StepCommand& s : commands) {
        auto* a = new QAction(s.caption, this);
        a->setObjectName(QLatin1String(s.name));
        a->setShortcut(s.keys);
        // The action is added to the dialog as well as to the menu, so its shortcut works anywhere
        // in the window even while the menu is closed.
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        menu->addAction(a);
        // Exit has no handler of its own and rejects the dialog.
        if (s.run)
            connect(a, &QAction::triggered, this, s.run);
        else
            connect(a, &QAction::triggered, this, &QDialog::reject);
        auto* b = new QToolButton(this);
        // Each button shares its action, so it follows the action's enabling and caption.
        b->setDefaultAction(a);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setMinimumWidth(70);
        buttons->addWidget(b);
        m_actions.append(a);
    }
    buttons->addStretch();
    layout->addLayout(buttons);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area the request position is in viewport coordinates, hence the mapping from
    // the viewport.
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& at) { menu->popup(m_grid->viewport()->mapToGlobal(at)); });

    // activated fires only on a user's choice, not on setCurrentIndex, which is why showEvent
    // calls readSteps itself.
    connect(m_cbDept, &QComboBox::activated, this, &TEnterCommissionItemsForm::readSteps);
    for (auto signal :
         {&Dataset::afterOpen, &Dataset::afterClose, &Dataset::afterScroll, &Dataset::afterPost, &Dataset::afterDelete})
        connect(&m_steps, signal, this, &TEnterCommissionItemsForm::updateCommands);
    // The guard is brought up to date first, then the commands are re-enabled for the new state.
    connect(&m_steps, &Dataset::stateChanged, this, [this] {
        CommissionItemsLogic::guardRow(m_steps);
        updateCommands();
    });
    // The second pass, made with the number, finds nothing more to convert, and guardRow checks
    // the row again after each change.
    connect(&m_steps, &Dataset::dataChanged, this, [this](const QString& field) {
        CommissionItemsLogic::takeTypedNumber(m_steps, field);  // emits again, with the number
        CommissionItemsLogic::guardRow(m_steps);
    });
    // Leaving an edited row posts it; when that post is refused the grid stays on the row: say why.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // A row change while browsing means no edit was pending, so nothing was refused.
                if (!current.isValid() || m_steps.state() == Dataset::State::Browse) return;
                const DatasetModel* model = m_grid->gridModel();
                // Landing on the edit row, or on the dataset's current record, is not a refused
                // move. Otherwise the dataset is still in edit while the grid points elsewhere.
                // The message is deferred so the selection change can finish first.
                if (current.row() == model->editRow() || model->datasetRow(current.row()) == m_steps.recNo()) return;
                QTimer::singleShot(0, this, &TEnterCommissionItemsForm::showRefusal);
            });
    updateCommands();
}

TEnterCommissionItemsForm::~TEnterCommissionItemsForm() = default;

QAction* TEnterCommissionItemsForm::command(CommissionItemsLogic::Command command) const {
    // QList::value answers nullptr for an index outside the list.
    return m_actions.value(int(command));
}

void TEnterCommissionItemsForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The shop list is filled on the first show only; a later show keeps the user's shop.
    if (m_shownOnce) return;
    m_shownOnce = true;
    try {
        // A failed fill shows the error and goes on with an empty combo. readSteps then finds no
        // shop and closes the dataset.
        FillValComboBox(m_logic.shopsSql(), *m_cbDept, m_conn, false);
    } catch (const DbError& e) {
        DbErrorBox(e);
    }
    // Setting the index in code emits no activated, so readSteps is called directly next.
    if (m_cbDept->itemCount() > 0) m_cbDept->setCurrentIndex(0);
    readSteps();
    m_grid->setFocus();
}

void TEnterCommissionItemsForm::closeEvent(QCloseEvent* event) {
    m_steps.close();
    QDialog::closeEvent(event);
}

void TEnterCommissionItemsForm::readSteps() {
    const QVariant shop = m_cbDept->value();
    // With no valid shop the dataset is closed, and afterClose refreshes the commands.
    if (!shop.isValid()) {
        m_steps.close();
        return;
    }
    try {
        CommissionItemsLogic::open(m_steps, shop.toLongLong());
    } catch (const DbError& e) {
        DbErrorBox(e);
    }
}

void TEnterCommissionItemsForm::updateCommands() {
    // Command(i) is valid because m_actions was filled in enum order.
    for (int i = 0; i < m_actions.size(); ++i)
        m_actions[i]->setEnabled(CommissionItemsLogic::isEnabled(CommissionItemsLogic::Command(i), m_steps));
    // Another shop only while no step is being edited.
    m_cbDept->setEnabled(m_steps.state() == Dataset::State::Browse || !m_steps.isOpen());
}

void TEnterCommissionItemsForm::newStep() {
    // Each command checks isEnabled again, because these public methods can be called directly as
    // well as through the disabled actions.
    if (!CommissionItemsLogic::isEnabled(CommissionItemsLogic::Command::New, m_steps)) return;
    CommissionItemsLogic::newStep(m_steps, m_cbDept->value().toLongLong());
    m_grid->setFocus();
}

void TEnterCommissionItemsForm::saveStep() {
    if (!CommissionItemsLogic::isEnabled(CommissionItemsLogic::Command::Save, m_steps)) return;
    // A refused or failed save leaves the row in edit, and the message says why.
    if (const std::optional<QString> message = CommissionItemsLogic::save(m_steps)) InfoBox(*message);
}

void TEnterCommissionItemsForm::cancelStep() {
    if (CommissionItemsLogic::isEnabled(CommissionItemsLogic::Command::Cancel, m_steps)) m_steps.cancel();
}

void TEnterCommissionItemsForm::deleteStep() {
    if (!CommissionItemsLogic::isEnabled(CommissionItemsLogic::Command::Delete, m_steps)) return;
    // Deletion waits for the user to confirm; a failed delete is not reported.
    if (ConfirmBox()) CommissionItemsLogic::deleteStep(m_steps);
}

void TEnterCommissionItemsForm::showRefusal() {
    // By the time this deferred call runs, the post may have gone through. A row still in edit
    // gets the checks' message, or the general save error when the checks pass.
    if (m_steps.state() == Dataset::State::Browse) return;
    InfoBox(CommissionItemsLogic::checkRow(m_steps).value_or(CommissionItemsLogic::saveErrorText()));
}
