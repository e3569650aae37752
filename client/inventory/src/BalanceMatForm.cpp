/*
 * A stock balance report window built on ListWindow. build() lays out the filter controls, the
 * grid columns and the popup commands, and firstShow() fills the store combo. filters() copies the
 * controls into a BalanceFilters. refreshList() is reached from the list button, Enter in either
 * edit box or the refresh command; it hands those filters to BalanceMatLogic, which rebuilds the
 * grid's dataset and opens it. After that, title clicks re-sort only the rows already read.
 */
#include "inventory/BalanceMatForm.h"

#include "common/KeyboardLayout.h"
#include "common/MessageBoxes.h"
#include "db/QueryRoutines.h"
#include "grid/Columns.h"
#include "grid/Combos.h"
#include "grid/DataGrid.h"
#include "grid/HintEdit.h"
#include "report/GridExport.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// The index of mat_code in the column list that build() sets, where st_name is 0; it is used for
// the initial sort marker.
constexpr int kCodeColumn = 1;

// The firm, reserved and total balance columns all share width 80 and the format 0.##.
GridColumn BalanceColumn(const QString& field, const QString& title) {
    return NumberColumn(field, title, 80, QStringLiteral("0.##"));
}

}  // namespace

TBalanceMatForm::TBalanceMatForm(Connection& connection, const Session& session, QWidget* parent)
    : ListWindow(connection, parent), m_conn(connection), m_session(session), m_logic(session) {
    build();
}

TBalanceMatForm::TBalanceMatForm(Connection& connection, const Session& session, Settings& settings, QWidget* parent)
    : ListWindow(connection, settings, parent), m_conn(connection), m_session(session), m_logic(session) {
    build();
}

void TBalanceMatForm::build() {
    setObjectName(QStringLiteral("TBalanceMatForm"));
    setWindowTitle(tabCaption());
    setAttribute(Qt::WA_DeleteOnClose);
    mainGrid()->setGridStyle(0);
    // Title clicks sort the rows already read; they never re-read the report.
    disconnect(mainGrid(), &DataGrid::titleClicked, this, nullptr);
    // Rows are sorted in memory, so a title click sends no new query.
    mainGrid()->setLocalSort(true);
    actionButton()->hide();  // the commands are the grid's popup menu and the two buttons

    m_eCode = HintEdit(this, "eCode", QStringLiteral("کد کالا"), 110, {}, true);
    m_eTitle = HintEdit(this, "eTitle", QStringLiteral("نام کالا"), 200);
    m_cbStocks = new CheckedComboBox(this);
    m_cbStocks->setObjectName(QStringLiteral("cbStocks"));
    m_cbStocks->setMinimumWidth(200);
    m_cbShow = new CheckedComboBox(this);
    m_cbShow->setObjectName(QStringLiteral("cbShow"));
    m_cbShow->setMinimumWidth(170);
    m_cbShow->setPlaceholderText(QStringLiteral("همه کالاها"));
    // Items are added in showCaptions() order, and filters() reads them back by index into show[].
    // That order must match showLines(), or a ticked caption would add another balance's
    // condition.
    for (int i = 0; i < BalanceMatLogic::showCaptions().size(); ++i)
        m_cbShow->addItem(BalanceMatLogic::showCaptions().at(i), i);
    m_listBtn = new QPushButton(QStringLiteral("لیست"), this);
    m_listBtn->setObjectName(QStringLiteral("ListBtn"));
    auto* closeBtn = new QPushButton(QStringLiteral("بستن"), this);
    closeBtn->setObjectName(QStringLiteral("CloseBtn"));
    for (QWidget* w :
         {static_cast<QWidget*>(m_eCode), static_cast<QWidget*>(m_eTitle), static_cast<QWidget*>(m_cbStocks),
          static_cast<QWidget*>(m_cbShow), static_cast<QWidget*>(m_listBtn), static_cast<QWidget*>(closeBtn)})
        topPanel()->addWidget(w);
    topPanel()->addStretch();
    // Pressing Enter in either edit box runs the report, just as the list button does.
    for (QLineEdit* e : {m_eCode, m_eTitle}) connect(e, &QLineEdit::returnPressed, this, &TBalanceMatForm::refreshList);
    connect(m_listBtn, &QPushButton::clicked, this, &TBalanceMatForm::refreshList);
    connect(closeBtn, &QPushButton::clicked, this, &QWidget::close);

    GridColumn code = TextColumn(QStringLiteral("mat_code"), QStringLiteral("کد کالا"), 110);
    code.leftToRight = true;
    mainGrid()->setColumns({
        TextColumn(QStringLiteral("st_name"), QStringLiteral("نام انبار / فروشگاه"), 170),
        code,
        TextColumn(QStringLiteral("mat_name"), QStringLiteral("نام کالا"), 260),
        TextColumn(QStringLiteral("ut_name"), QStringLiteral("واحد کالا"), 70),
        BalanceColumn(QStringLiteral("matbalance10"), QStringLiteral("موجودی|قطعی")),
        BalanceColumn(QStringLiteral("matbalance12"), QStringLiteral("موجودی|رزروی")),
        BalanceColumn(QStringLiteral("matbalance11"), QStringLiteral("موجودی|کل")),
    });
    // The rows come in the query's order, which is by store and code: the code column shows it.
    mainGrid()->setSortMarker(kCodeColumn, DataGrid::SortMarker::Up);

    addCommands({
        {QStringLiteral("RefreshBtn"), QStringLiteral("تهیه لیست"), {}, {}, {}, [this] { refreshList(); }},
        {QStringLiteral("ExcelBtn"),
         QStringLiteral("انتقال به اکسل"),
         {},
         {},
         {},
         [this] {
             // The export takes the grid's current model and its columns. The last argument, from
             // the Export2Excel right, says whether export is allowed.
             const DatasetModel& model = *mainGrid()->gridModel();
             report::EhlibGridExport(this, model, report::ColumnsOf(model), QStringLiteral("noname"), true,
                                     m_session.rights().allow(Right::Export2Excel));
         }},
        {QStringLiteral("ExitBtn"),
         QStringLiteral("بستن"),
         QKeySequence(QStringLiteral("Alt+X")),
         {},
         {},
         [this] { close(); }},
    });
}

BalanceFilters TBalanceMatForm::filters() const {
    BalanceFilters f;
    f.code = m_eCode->text();
    f.title = m_eTitle->text();
    f.stores = m_cbStocks->checkedNumbers();
    // The loop stops at the smaller of the three show flags and the combo's item count. Any flag
    // without an item stays false.
    for (int i = 0; i < int(f.show.size()) && i < m_cbShow->itemCount(); ++i) f.show[i] = m_cbShow->isChecked(i);
    return f;
}

void TBalanceMatForm::firstShow() {
    // Loads the store choices from storeListSql() over the window's connection before the user can
    // tick any.
    FillCheckedComboBox(BalanceMatLogic::storeListSql(), *m_cbStocks, m_conn, BalanceMatLogic::storeHint());
    SetKeyboardLayout(1);
    m_eCode->clear();
    m_eTitle->clear();
    m_eTitle->setFocus();
}

void TBalanceMatForm::refreshList() {
    const BalanceFilters f = filters();
    // With no store ticked, the report would cover every store. If the user declines the question,
    // the method returns and the grid is left as it was.
    if (BalanceMatLogic::needsQuestion(f) && !ConfirmBox(BalanceMatLogic::questionText())) return;
    // The loading state is cleared on both paths before any error box appears.
    mainGrid()->setLoading(true);
    try {
        m_logic.open(mainQ(), f);
        mainGrid()->setLoading(false);
    } catch (const DbError& e) {
        mainGrid()->setLoading(false);
        // openErrorText() gives a hint only for row, size or time limit errors. Otherwise its
        // empty text leaves the box's default.
        DbErrorBox(e, BalanceMatLogic::openErrorText(e));
    }
    // This runs after both success and failure, so the commands follow whatever the dataset now
    // holds.
    updateCommands();
}

QWidget* CreateBalanceMatForm(Connection& connection, const Session& session, Settings& settings, QWidget* parent) {
    return new TBalanceMatForm(connection, session, settings, parent);
}
