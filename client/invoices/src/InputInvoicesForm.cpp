/*
 * Runs the sales invoice list window. The filter edits and checked boxes are read by filters(),
 * InvoiceListLogic turns them into the list query, and refreshList opens it. Every command in the
 * InvoiceCommands table becomes an action: its enabled state is asked of InvoiceListLogic for the
 * current row, and run() dispatches it. The tax commands work on the marked rows, or on the
 * current row when none is marked, and go through m_tax under the m_running guard. m_accessAll is
 * set and cleared by key presses in eventFilter and is reset whenever the window is shown.
 */
#include "invoices/InputInvoicesForm.h"

#include "invoices/InvoiceItemsForm.h"
#include "invoices/TaxpayerForm.h"
#include "invoices/TaxpayerLogic.h"
#include "grid/ExportColumns.h"
#include "grid/DatasetModel.h"

#include "common/KeyboardLayout.h"
#include "common/MessageBoxes.h"
#include "core/Settings.h"
#include "db/DbError.h"
#include "dialogs/GetSingleTextForm.h"
#include "grid/Columns.h"
#include "grid/Combos.h"
#include "grid/DataGrid.h"
#include "grid/HintEdit.h"
#include "grid/ListFilters.h"
#include "grid/SolarDateEdit.h"
#include "report/GridExport.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace {

// Key field of the list dataset; it is also handed to refreshAndReturn after each writing command
// and read in taxpayerCondition for the marked rows.
const QString kKey = QStringLiteral("sart_Key");
const QString kSelectAll = QStringLiteral("انتخاب همه گزینه ها");
const QString kClearAll = QStringLiteral("حذف همه گزینه ها");
const QString kFailed = QStringLiteral("ایراد در اجرای عملیات");

// Each caption's index becomes its item's data, so the captions {a, b, c} give the numbers 0, 1
// and 2, the values the flags and art_state columns are filtered on.
CheckedComboBox* FixedChecks(QWidget* parent, const char* name, const QStringList& titles) {
    auto* box = new CheckedComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setSelectAllCaptions(kSelectAll, kClearAll);
    for (int i = 0; i < titles.size(); ++i) box->addItem(titles[i], i);
    box->setMinimumWidth(170);
    return box;
}

}  // namespace

// Fields come from the list view; the flags column shows flagCaptions for the stored values 0, 1
// and 2.
QList<GridColumn> InvoiceListColumns() {
    return {
        CheckColumn(QStringLiteral("art_state"), QStringLiteral("وضعیت عملیاتی"), 60),
        PickColumn(QStringLiteral("flags"), QStringLiteral("وضعیت مالیات برارزش افزوده"), 115,
                   InvoiceListLogic::flagCaptions(), {0, 1, 2}),
        TextColumn(QStringLiteral("dpt_Name"), QStringLiteral("فروشگاه"), 110),
        TextColumn(QStringLiteral("sart_Series"), QStringLiteral("سری"), 45),
        TextColumn(QStringLiteral("sart_ArtKey"), QStringLiteral("شماره توالی"), 70),
        TextColumn(QStringLiteral("sdate"), QStringLiteral("تاریخ"), 80),
        TextColumn(QStringLiteral("sart_Num"), QStringLiteral("شماره فاکتور"), 70),
        NumberColumn(QStringLiteral("items_count"), QStringLiteral("تعداد اقلام"), 55, QStringLiteral("0.")),
        TextColumn(QStringLiteral("ic_Name"), QStringLiteral("مشتری"), 170),
        AmountColumn(QStringLiteral("amounts"), QStringLiteral("مبلغ کل"), QStringLiteral(",0."), 115),
        AmountColumn(QStringLiteral("tax_amount"), QStringLiteral("مالیات برارزش افزوده"), QStringLiteral(",0."), 105),
        TextColumn(QStringLiteral("ReferenceNumber"), QStringLiteral("شماره رهگیری سامانه مودیان"), 150),
    };
}

// m_logic is built from the session and m_tax from the connection, and both exist before build()
// wires commands that call them.
TInputInvoicesForm::TInputInvoicesForm(Connection& connection, const Session& session, Settings& settings,
                                       QWidget* parent)
    : ListWindow(connection, settings, parent),
      m_conn(connection),
      m_session(session),
      m_settings(settings),
      m_logic(session),
      m_tax(connection) {
    build();
}

void TInputInvoicesForm::build() {
    setObjectName(QStringLiteral("TInputInvoicesForm"));
    setWindowTitle(caption());
    setAttribute(Qt::WA_DeleteOnClose);
    mainGrid()->setGridStyle(0);
    mainGrid()->setRowNumbers(true);
    mainGrid()->setMarksEnabled(true);
    // Rows are identified by sart_Key, which the marks and refreshAndReturn rely on.
    mainQ().setKeyFields({kKey});

    const QString keyTip = QStringLiteral("پس از وارد کردن شماره توالی کلید اینتر را بزنید");
    m_eArtkey = HintEdit(this, "eArtkey", QStringLiteral("شماره سند"), 110, keyTip);
    m_eNum = HintEdit(this, "eNum", QStringLiteral("شماره فاکتور"), 110, keyTip);
    m_eTitle = HintEdit(this, "eTitle", QStringLiteral("نام مشتری"), 170,
                        QStringLiteral("پس از وارد کردن نام مشتری کلید اینتر را بزنید"));
    // Each edit goes in before the panel's last item, keeping that item at the end, and pressing
    // Enter in it reruns the query.
    for (QLineEdit* e : {m_eArtkey, m_eNum, m_eTitle}) {
        topPanel()->insertWidget(topPanel()->count() - 1, e);
        connect(e, &QLineEdit::returnPressed, this, &TInputInvoicesForm::refreshList);
    }
    enableRowLimit(QStringLiteral("همه موارد"), true);
    // The stretch is also inserted before the last item, so the edits stay grouped apart from it.
    topPanel()->insertStretch(topPanel()->count() - 1);

    QGridLayout* g = filterPanelLayout();
    m_cbDept = new CheckedComboBox(filterPanel());
    m_cbDept->setObjectName(QStringLiteral("cbDept"));
    m_cbDept->setSelectAllCaptions(kSelectAll, kClearAll);
    m_cbDept->setMinimumWidth(200);
    m_bDate = new SolarDateEdit(filterPanel());
    m_bDate->setObjectName(QStringLiteral("BDate"));
    m_eDate = new SolarDateEdit(filterPanel());
    m_eDate->setObjectName(QStringLiteral("EDate"));
    m_cbFlags = FixedChecks(filterPanel(), "cbFlags", InvoiceListLogic::flagCaptions());
    m_cbFlags->setToolTip(QStringLiteral("وضعیت مالیات برارش افزوده"));
    m_cbState = FixedChecks(filterPanel(), "cbState", InvoiceListLogic::stateCaptions());
    m_cbState->setPlaceholderText(QStringLiteral("وضعیت عملیاتی سند"));
    auto label = [this](const QString& text) { return new QLabel(text, filterPanel()); };
    g->addWidget(label(QStringLiteral("از تاریخ :")), 0, 0);
    g->addWidget(m_bDate, 0, 1);
    g->addWidget(label(QStringLiteral("تا تاریخ :")), 0, 2);
    g->addWidget(m_eDate, 0, 3);
    g->addWidget(m_cbFlags, 1, 0, 1, 2);
    g->addWidget(m_cbState, 1, 2, 1, 2);
    g->addWidget(m_cbDept, 2, 0, 1, 4);

    mainGrid()->setColumns(InvoiceListColumns());
    buildCommands();
}

// Builds one CommandSpec per table entry. Its enabled lambda is evaluated again for the current
// row, the open state of the list and m_accessAll each time commands are updated. Entries flagged
// separatorAfter add a separator spec named with a "Dash" suffix. The returned actions are then
// matched back to their command ids by object name, so m_actions holds only the table's own
// actions and none of the separators.
void TInputInvoicesForm::buildCommands() {
    QList<CommandSpec> table;
    for (const InvoiceCommandInfo& info : InvoiceCommands()) {
        const InvoiceCommand id = info.id;
        table.append(
            {QLatin1String(info.name),
             QString::fromUtf8(info.caption),
             QKeySequence(QLatin1String(info.shortcut)),
             {},
             [this, id] { return m_logic.isEnabled(id, InvoiceRow::current(mainQ()), mainQ().isOpen(), m_accessAll); },
             [this, id] { run(id); }});
        if (info.separatorAfter) table.append({QLatin1String(info.name) + QStringLiteral("Dash"), {}, {}, {}, {}, {}});
    }
    const QList<QAction*> actions = addCommands(table);
    for (QAction* a : actions)
        for (const InvoiceCommandInfo& info : InvoiceCommands())
            if (a->objectName() == QLatin1String(info.name)) m_actions.insert(int(info.id), a);
}

// Every new showing starts with the override off.
void TInputInvoicesForm::showEvent(QShowEvent* event) {
    m_accessAll = false;
    ListWindow::showEvent(event);
}

// Only key presses aimed at this window or one of its children change m_accessAll. After the base
// filter has had the event, overrideAfterKey decides: Ctrl+Shift+F3 by an allowed user turns the
// flag on, a modifier key pressed alone leaves it as it is, and any other key turns it off.
bool TInputInvoicesForm::eventFilter(QObject* watched, QEvent* event) {
    const bool keyPress = event->type() == QEvent::KeyPress;
    auto* widget = qobject_cast<QWidget*>(watched);
    const bool mine = keyPress && widget && (widget == this || isAncestorOf(widget));
    // The command of a shortcut runs first, so Ctrl+A still runs under the flag its own A key then clears.
    const bool handled = ListWindow::eventFilter(watched, event);
    if (mine) {
        const auto* key = static_cast<QKeyEvent*>(event);
        m_accessAll = m_logic.overrideAfterKey(m_accessAll, key->key(), key->modifiers());
    }
    return handled;
}

// The filter panel is placed and hidden before the shop list is filled from the user's
// departments. With exactly one shop, that shop is ticked at once. processEvents lets the wait
// message paint before the first query runs.
void TInputInvoicesForm::firstShow() {
    showWait(loadingMessage());
    filterPanel()->move(5, 40);
    filterPanel()->hide();
    FillShopFilter(*m_cbDept, m_conn, m_session.rights().userDeptList);
    m_cbDept->setSelectAllCaptions(kSelectAll, kClearAll);
    if (m_cbDept->itemCount() == 1) m_cbDept->setChecked(0, true);
    QApplication::processEvents();
    setOrderStr(InvoiceListLogic::defaultOrder());
    setDefaultFilters();
    refreshList();
    mainGrid()->setFocus();
    hideWait();
}

// Matches InvoiceListLogic::defaults: only the first flag value (0) is ticked, and the dates come
// from d, bounded by the range 1390/01/01 to 1430/12/29.
void TInputInvoicesForm::setDefaultFilters() {
    const InvoiceFilters d = m_logic.defaults(filters());
    m_eArtkey->clear();
    m_eNum->clear();
    m_eTitle->clear();
    // A single shop stays ticked: it is the only one and its box is hidden.
    if (m_cbDept->itemCount() != 1) m_cbDept->uncheckAll();
    m_cbState->uncheckAll();
    m_cbFlags->uncheckAll();
    m_cbFlags->setChecked(0, true);
    SetDateRange(*m_bDate, *m_eDate, QStringLiteral("1390/01/01"), QStringLiteral("1430/12/29"), d.fromDate, d.toDate);
}

// The typed texts are passed on untrimmed; InvoiceListLogic strips and checks them.
InvoiceFilters TInputInvoicesForm::filters() const {
    InvoiceFilters f;
    f.artKeys = m_eArtkey->text();
    f.numbers = m_eNum->text();
    f.title = m_eTitle->text();
    f.rowLimit = rowLimit();
    f.shops = m_cbDept->checkedNumbers();
    f.flags = m_cbFlags->checkedNumbers();
    f.states = m_cbState->checkedNumbers();
    f.fromDate = m_bDate->text();
    f.toDate = m_eDate->text();
    return f;
}

void TInputInvoicesForm::refreshList() { openList(m_logic.buildSql(filters(), orderStr())); }

// Hides the wait message and re-evaluates which commands are enabled for the newly opened rows.
void TInputInvoicesForm::aroundRefresh() {
    hideWait();
    updateCommands();
}

// When nothing is marked, the current row is marked so the command acts on it. The mark stays, so
// callers clear it with unmarkCurrent on cancel or unmarkAll after a run.
QList<int> TInputInvoicesForm::markedOrCurrent() {
    DatasetModel* model = mainGrid()->gridModel();
    if (model->markedRows().isEmpty() && mainQ().isOpen() && mainQ().recNo() >= 0)
        model->setMarked(model->viewRow(mainQ().recNo()), true);
    return model->markedRowsInOrder();
}

// Undoes the mark markedOrCurrent may have added when the user cancels the confirmation.
void TInputInvoicesForm::unmarkCurrent() {
    DatasetModel* model = mainGrid()->gridModel();
    if (mainQ().isOpen() && mainQ().recNo() >= 0) model->setMarked(model->viewRow(mainQ().recNo()), false);
}

void TInputInvoicesForm::unmarkAll() { mainGrid()->gridModel()->clearMarks(); }

// The first switch handles the commands that only show or read and returns; only the writing tax
// commands reach the guard below.
void TInputInvoicesForm::run(InvoiceCommand command) {
    switch (command) {
    case InvoiceCommand::Conditions:
        showFilterPanel();
        return;
    case InvoiceCommand::Defaults:
        setDefaultFilters();
        refreshList();
        return;
    case InvoiceCommand::Refresh:
        refreshList();
        return;
    case InvoiceCommand::Exit:
        close();
        return;
    case InvoiceCommand::Customer:
        showCustomer();
        return;
    case InvoiceCommand::ViewArticle:
        showItems();
        return;
    case InvoiceCommand::Taxpayer:
        showTaxpayerRows();
        return;
    case InvoiceCommand::Excel:
        exportList();
        return;
    default:
        break;
    }
    // The tax commands write: one activation at a time (a second Ctrl+A or menu choice while one runs is
    // ignored).
    if (m_running) return;
    m_running = true;
    switch (command) {
    case InvoiceCommand::CalcTax:
        calculateTax();
        break;
    case InvoiceCommand::AcceptTax:
        acceptTax();
        break;
    case InvoiceCommand::Moadian:
        fetchTrackingNumbers();
        break;
    case InvoiceCommand::EditMoadian:
        editTrackingNumber();
        break;
    default:
        break;
    }
    m_running = false;
}

// Rows without an art key are skipped. For each remaining row, vatDue() is sent with its key. The
// override is passed only when the flag is on and the user is allowed it. calculateAll gets a
// callback asking whether to save again and one that keeps the window responsive. After the run,
// marks are cleared, the result message is shown and the list is reloaded.
void TInputInvoicesForm::calculateTax() {
    if (!mainQ().isOpen() || mainQ().isEmpty()) return;
    const QList<int> rows = markedOrCurrent();
    if (!ConfirmBox()) {
        unmarkCurrent();
        return;
    }
    const bool override = m_accessAll && m_logic.overrideAllowed();
    QList<TaxLogic::Item> items;
    for (int r : rows) {
        mainQ().moveTo(r);
        const InvoiceRow row = InvoiceRow::current(mainQ());
        if (row.artKey) items.append({*row.artKey, row.vatDue()});
    }
    const TaxLogic::RunResult result = m_tax.calculateAll(
        items, override, [] { return ConfirmBox(TaxLogic::resaveQuestion()); }, [] { QApplication::processEvents(); });
    unmarkAll();
    InfoBox(TaxLogic::runMessage(result));
    refreshAndReturn(kKey);
}

// With several rows, each row that has an art key and is vatAcceptable is accepted, with no
// message per row. With one row, the current row is accepted: a return of 1 shows acceptText and
// reloads the list, and any other value shows the failure text.
void TInputInvoicesForm::acceptTax() {
    if (!mainQ().isOpen() || mainQ().isEmpty()) return;
    const QList<int> rows = markedOrCurrent();
    if (!ConfirmBox()) {
        unmarkCurrent();
        return;
    }
    if (rows.size() > 1) {
        for (int r : rows) {
            mainQ().moveTo(r);
            const InvoiceRow row = InvoiceRow::current(mainQ());
            if (row.artKey && row.vatAcceptable()) m_tax.accept(*row.artKey);
            QApplication::processEvents();
        }
        unmarkAll();
        refreshAndReturn(kKey);
        return;
    }
    const InvoiceRow row = InvoiceRow::current(mainQ());
    unmarkAll();
    if (!row.artKey) return;
    if (m_tax.accept(*row.artKey) == 1) {
        InfoBox(TaxLogic::acceptText());
        refreshAndReturn(kKey);
    } else {
        InfoBox(kFailed);
    }
}

// A false return shows the failure text and leaves the list as it is.
void TInputInvoicesForm::fetchTrackingNumbers() {
    if (!m_tax.fetchTrackingNumbers()) {
        InfoBox(kFailed);
        return;
    }
    InfoBox(TaxLogic::fetchText());
    refreshAndReturn(kKey);
}

// The tracking number is typed left to right, up to kTrackingMaxLength characters, after the
// keyboard layout is switched to 0. It is stored by the invoice number text and date of the
// current row.
void TInputInvoicesForm::editTrackingNumber() {
    const InvoiceRow row = InvoiceRow::current(mainQ());
    if (!row.key) return;
    GetSingleTextForm form(this);
    form.ML->setText(QStringLiteral("لطفا مقدار شماره رهگیری را وارد کنید"));
    form.csText.clear();
    form.eText->setLayoutDirection(Qt::LeftToRight);
    form.eText->setMaxLength(TaxLogic::kTrackingMaxLength);
    SetKeyboardLayout(0);
    if (form.exec() != QDialog::Accepted) return;
    switch (m_tax.setTrackingNumber(row.numberText, row.sdate, form.csText)) {
    case TaxLogic::TrackingResult::Saved:
        refreshAndReturn(kKey);
        return;
    case TaxLogic::TrackingResult::Empty:
        return;  // an empty entry never wipes a stored tracking number
    default:
        InfoBox(kFailed);
        return;
    }
}

// Collects the sart_Key of every marked row; with the list closed, keyField is -1 and the current
// key is used instead. For example, marked keys 12 and 15 give "and s.sart_key in (12,15)", only
// current key 7 gives "and s.sart_key=7", and neither gives "and 1=0". The const_cast is needed
// because mainQ() is not const.
QString TInputInvoicesForm::taxpayerCondition() const {
    const DatasetModel* model = mainGrid()->gridModel();
    QList<qint64> keys;
    const Dataset& ds = const_cast<TInputInvoicesForm*>(this)->mainQ();
    const int keyField = ds.isOpen() ? ds.fieldIndex(kKey) : -1;
    if (keyField >= 0)
        for (int r : model->markedRowsInOrder()) keys << ds.valueAt(r, keyField).toLongLong();
    return InvoiceListLogic::taxpayerCondition(keys, InvoiceRow::current(ds).key);
}

// Steps run in order: the seller must be valid, then one check request counts the rows. More than
// kMaxRows (1000) rows stops here, while invoices missing from the file only warn. The taxpayer
// window is created once, as a child of this window, and is reused on later runs.
void TInputInvoicesForm::showTaxpayerRows() {
    const TaxpayerSeller seller = TaxpayerLogic::sellerFrom(m_settings);
    if (!seller.isValid()) {
        InfoBox(TaxpayerLogic::invalidSellerText());
        return;
    }
    const QString condition = taxpayerCondition();
    TaxpayerLogic::Check check;
    try {
        check = TaxpayerLogic::check(m_conn, condition);
    } catch (const DbError& e) {
        DbErrorBox(e);
        return;
    }
    if (check.tooMany()) {
        InfoBox(TaxpayerLogic::tooManyText());
        return;
    }
    if (!check.missing.isEmpty()) InfoBox(TaxpayerLogic::missingText(check.missing));
    if (!m_taxpayer) m_taxpayer = new TTaxpayerForm(m_conn, m_session, this);
    m_taxpayer->showRows(TaxpayerLogic::buildSql(condition, seller));
}

// Opens the invoice's lines modally for the current art key; rows without one do nothing.
void TInputInvoicesForm::showItems() {
    const InvoiceRow row = InvoiceRow::current(mainQ());
    if (!row.artKey) return;
    TInvoiceItemsForm form(m_conn, this);
    form.csArtKey = *row.artKey;
    form.exec();
}

// Keys the row lacks are passed as 0. With no editor callable set, only a message is shown.
void TInputInvoicesForm::showCustomer() {
    const InvoiceRow row = InvoiceRow::current(mainQ());
    if (!row.icDetKey) return;
    if (!m_customerEditor) {
        InfoBox(QStringLiteral("این عملیات هنوز در دسترس نیست."));
        return;
    }
    m_customerEditor(row.addressBookKey.value_or(0), qint64(*row.icDetKey), row.icKey.value_or(0));
}

// The last argument tells the export whether the user holds the Export2Excel right.
void TInputInvoicesForm::exportList() {
    const DatasetModel& model = *mainGrid()->gridModel();
    report::EhlibGridExport(this, model, GridExportColumns(model), QStringLiteral("لیست فاکتورهای فروش"), true,
                            m_session.rights().allow(Right::Export2Excel));
}
