/*
 * Builds the SQL tool window, with an editor at the top and two tabs below. The Database tab holds
 * the object tree and a detail pane; the Results tab holds the result grid and a status line.
 * Every menu command is a named QAction kept in m_actions. updateActions looks up
 * CloseConnectionBtn by name, so that action must be created before the first call. The query
 * itself, its columns and the catalogue reads go through QueryExecuteLogic, which owns the two
 * datasets the grids are bound to. A text that looks like a write reaches the logic only after
 * confirm returns true.
 */
#include "tools/QueryExecute.h"

#include "appsvc/MenuModel.h"
#include "common/MessageBoxes.h"
#include "grid/Columns.h"
#include "grid/DataGrid.h"
#include "report/GridExport.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString TablesRoot = QStringLiteral("Tables");
const QString ViewsRoot = QStringLiteral("Views");

// The shortcut is added to the owner only when there is one. The WidgetWithChildrenShortcut
// context lets Ctrl+R and Ctrl+E fire whenever focus is anywhere inside the form, not just in the
// editor.
QAction* AddAction(QWidget* owner, QMenu* menu, const char* name, const QString& caption, const QKeySequence& key,
                   const std::function<void()>& run) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(QLatin1String(name));
    if (!key.isEmpty()) {
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        owner->addAction(a);
    }
    QObject::connect(a, &QAction::triggered, owner, run);
    return a;
}

}  // namespace

TQueryExecuteForm::TQueryExecuteForm(Connection& connection, const Session& session, QWidget* parent)
    : QWidget(parent), m_conn(connection), m_session(session), m_logic(connection) {
    setObjectName(QStringLiteral("TQueryExecuteForm"));
    setWindowTitle(ToolsText::Caption);
    setAttribute(Qt::WA_DeleteOnClose);
    setLayoutDirection(Qt::LeftToRight);
    confirm = [](const QString& text) { return ConfirmBox(text); };
    inform = [](const QString& text) { InfoBox(text); };

    m_scripts = new QPlainTextEdit;
    m_scripts->setObjectName(QStringLiteral("Scripts"));
    m_scripts->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_scripts->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scripts->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scripts->setFont(QFont(QStringLiteral("Monospace"), 10));
    m_scripts->setContextMenuPolicy(Qt::CustomContextMenu);

    auto* editorMenu = new QMenu(this);
    // This must be the first action in the list: updateActions, run at the end of the constructor,
    // looks it up by name.
    m_actions << AddAction(this, editorMenu, "CloseConnectionBtn", QStringLiteral("Close connection"), {},
                           [this] { closeConnection(); });
    m_actions << AddAction(this, editorMenu, "Runquery1", QStringLiteral("&Run query"),
                           QKeySequence(Qt::CTRL | Qt::Key_R), [this] { runQuery(); });
    m_actions << AddAction(this, editorMenu, "Runquery2", QStringLiteral("&Exceute script"),
                           QKeySequence(Qt::CTRL | Qt::Key_E), [this] { executeScript(); });
    m_actions << AddAction(this, editorMenu, "Exporttoexcel1", QStringLiteral("e&Xport to excel"), {},
                           [this] { exportToExcel(); });
    // These two actions flip only the result grid's direction; the form itself stays left to
    // right.
    m_actions << AddAction(this, editorMenu, "N2", QStringLiteral("RightToLeft"), {},
                           [this] { m_mainGrid->setLayoutDirection(Qt::RightToLeft); });
    m_actions << AddAction(this, editorMenu, "LeftToRight1", QStringLiteral("LeftToRight"), {},
                           [this] { m_mainGrid->setLayoutDirection(Qt::LeftToRight); });
    connect(m_scripts, &QWidget::customContextMenuRequested, this,
            [this, editorMenu](const QPoint& pos) { editorMenu->popup(m_scripts->viewport()->mapToGlobal(pos)); });

    // The "Database" page: the object tree and, beside it, the columns of a table or the script of a view.
    m_tree = new QTreeWidget;
    m_tree->setObjectName(QStringLiteral("MainTreeView"));
    m_tree->setHeaderHidden(true);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* treeMenu = new QMenu(this);
    m_actions << AddAction(this, treeMenu, "GenerateBtn", QStringLiteral("Generate Tables and Views"), {},
                           [this] { generateTree(); });
    m_actions << AddAction(this, treeMenu, "ShowDetailsBtn", QStringLiteral("Show details"), {},
                           [this] { showDetails(m_tree->currentItem()); });
    m_actions << AddAction(this, treeMenu, "BrowseDataBtn", QStringLiteral("Browse data"), {},
                           [this] { browseData(m_tree->currentItem()); });
    connect(m_tree, &QWidget::customContextMenuRequested, this,
            [this, treeMenu](const QPoint& pos) { treeMenu->popup(m_tree->viewport()->mapToGlobal(pos)); });
    // A double click on a tree item does the same as Show details.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* node) { showDetails(node); });

    m_dtlGrid = new DataGrid;
    m_dtlGrid->setObjectName(QStringLiteral("DtlGrid"));
    m_dtlGrid->setLayoutDirection(Qt::LeftToRight);
    m_dtlGrid->setGridStyle(0);
    m_dtlGrid->setLocalSort(true);
    // The grid shows dtlQ directly, so a readDetails call refreshes it with no further step.
    m_dtlGrid->setDataset(&m_logic.dtlQ());
    // The constraint column maps the "0" and "1" that TableDetailsSql produces to readable labels.
    GridColumn nullable = PickColumn(QStringLiteral("FIELD_NOT_NULL_CONSTRAINT"), QStringLiteral("Null|Not null"), 100,
                                     {QStringLiteral("Not null"), QStringLiteral("Nullable")},
                                     {QStringLiteral("0"), QStringLiteral("1")});
    m_dtlGrid->setColumns({TextColumn(QStringLiteral("FIELD_NAME"), QStringLiteral("Field name"), 200),
                           TextColumn(QStringLiteral("FIELD_TYPE"), QStringLiteral("Field type"), 120),
                           TextColumn(QStringLiteral("FIELD_LENGTH"), QStringLiteral("Field size"), 80), nullable});
    // A view's definition goes here instead of the grid; m_detail switches between the two.
    m_viewScript = new QPlainTextEdit;
    m_viewScript->setObjectName(QStringLiteral("eViewScript"));
    m_viewScript->setReadOnly(true);
    m_viewScript->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_detail = new QStackedWidget;
    m_detail->addWidget(m_dtlGrid);
    m_detail->addWidget(m_viewScript);
    auto* database = new QSplitter(Qt::Horizontal);
    database->addWidget(m_tree);
    database->addWidget(m_detail);
    database->setStretchFactor(1, 1);
    database->setSizes({260, 700});

    m_mainGrid = new DataGrid;
    m_mainGrid->setObjectName(QStringLiteral("MainGrid"));
    m_mainGrid->setLayoutDirection(Qt::LeftToRight);
    m_mainGrid->setGridStyle(0);
    m_mainGrid->setLocalSort(true);
    m_mainGrid->setDataset(&m_logic.mainQ());
    // Both grids' double clicks offer the sample query, but putSample acts only while no result is
    // open.
    connect(m_mainGrid, &QAbstractItemView::doubleClicked, this, &TQueryExecuteForm::putSample);
    connect(m_dtlGrid, &QAbstractItemView::doubleClicked, this, &TQueryExecuteForm::putSample);
    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("ResultStatus"));
    auto* results = new QWidget;
    auto* resultsLayout = new QVBoxLayout(results);
    resultsLayout->setContentsMargins(0, 0, 0, 0);
    resultsLayout->addWidget(m_mainGrid, 1);
    resultsLayout->addWidget(m_status);

    m_pages = new QTabWidget;
    m_pages->setObjectName(QStringLiteral("PageControl"));
    m_pages->addTab(database, QStringLiteral("Database"));
    m_pages->addTab(results, QStringLiteral("Results"));

    auto* split = new QSplitter(Qt::Vertical);
    split->addWidget(m_scripts);
    split->addWidget(m_pages);
    split->setSizes({200, 500});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(split);
    updateActions();
}

// Linear search by object name; returns nullptr when no action has that name.
QAction* TQueryExecuteForm::action(const QString& name) const {
    for (QAction* a : m_actions)
        if (a->objectName() == name) return a;
    return nullptr;
}

void TQueryExecuteForm::updateActions() {
    // Close connection makes sense only while a result is open.
    action(QStringLiteral("CloseConnectionBtn"))->setEnabled(m_logic.mainQ().isOpen());
}

bool TQueryExecuteForm::mayRun(const QString& sql) {
    // A text that does not look like a write runs with no question asked. Otherwise it runs only
    // if confirm returns true.
    return !QueryExecuteLogic::LooksLikeWrite(sql) || confirm(QString());
}

void TQueryExecuteForm::runQuery() {
    const QString sql = m_scripts->toPlainText();
    // Empty or whitespace-only text, or a declined confirmation, leaves the previous result
    // untouched.
    if (sql.trimmed().isEmpty() || !mayRun(sql)) return;
    // The old result is closed before the Results tab is shown, so the grid never shows stale rows
    // under the loading state.
    m_logic.mainQ().close();
    m_pages->setCurrentIndex(1);
    m_status->clear();
    m_mainGrid->setLoading(true);
    // The loading state gets painted, while mouse and key input wait, so the user cannot start a
    // second query mid-request.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    try {
        m_logic.runQuery(sql);
        m_mainGrid->setColumns(QueryExecuteLogic::ShapeColumns(m_logic.mainQ()));
        // The footer of the new columns is laid out with the grid's next resize: give it one now.
        const QSize size = m_mainGrid->size();
        // Shrinking by one pixel and restoring is a real resize, which makes the grid lay out the
        // new footer.
        m_mainGrid->resize(size.width(), size.height() - 1);
        m_mainGrid->resize(size);
        // With no columns returned, the status line reports the rows changed instead.
        if (m_logic.mainQ().fieldCount() == 0)
            m_status->setText(ToolsText::NoResult + u' ' + ToolsText::RowsChanged(m_logic.rowsAffected()));
    } catch (const DbError& e) {
        // On failure the grid stops loading and Close connection is disabled again, since runQuery
        // closed the dataset first. The gateway's error is then shown.
        m_mainGrid->setLoading(false);
        updateActions();
        inform(DbErrorText(e));
        return;
    }
    m_mainGrid->setLoading(false);
    m_mainGrid->setFocus();
    updateActions();
}

void TQueryExecuteForm::executeScript() {
    const QString sql = m_scripts->toPlainText();
    if (sql.trimmed().isEmpty() || !mayRun(sql)) return;
    // The script runs without touching the result grid; only a message reports the outcome, with
    // the gateway's words on failure.
    if (m_logic.executeScript(sql))
        inform(ToolsText::Done);
    else
        inform(ToolsText::Failed + u'\n' + m_logic.lastError());
}

void TQueryExecuteForm::closeConnection() {
    m_logic.mainQ().close();
    updateActions();
}

void TQueryExecuteForm::exportToExcel() {
    const DatasetModel& model = *m_mainGrid->gridModel();
    // The session's Export2Excel right is passed through to the export call.
    report::EhlibGridExport(this, model, report::ColumnsOf(model), QStringLiteral("Report"), true,
                            m_session.rights().allow(Right::Export2Excel));
}

void TQueryExecuteForm::generateTree() {
    m_tree->clear();
    // Tables are listed first, then views; a failed catalogue read gives an empty root.
    for (bool views : {false, true}) {
        auto* root = new QTreeWidgetItem(m_tree, {views ? ViewsRoot : TablesRoot});
        for (const QString& name : m_logic.objectNames(views)) new QTreeWidgetItem(root, {name});
    }
}

void TQueryExecuteForm::showDetails(QTreeWidgetItem* node) {
    // Only the children of "Tables" and "Views".
    if (!node || !node->parent() || node->parent()->parent()) return;
    const bool view = node->parent()->text(0) == ViewsRoot;
    if (!view && node->parent()->text(0) != TablesRoot) return;
    m_logic.readDetails(node->text(0), view);
    if (view) {
        const Dataset& q = m_logic.dtlQ();
        // The script is read only when the query opened and sits on a record. A failed read or an
        // unknown view empties the pane.
        m_viewScript->setPlainText(q.isOpen() && q.recNo() >= 0 ? q.field(QStringLiteral("View_script")).asString()
                                                                : QString());
        m_detail->setCurrentWidget(m_viewScript);
    } else {
        m_detail->setCurrentWidget(m_dtlGrid);
    }
}

void TQueryExecuteForm::browseData(QTreeWidgetItem* node) {
    // Every item except the roots is browsed. The bracket-quoted select starts with "select" and
    // hides the name inside brackets, so mayRun does not ask for confirmation.
    if (!node || !node->parent()) return;
    m_scripts->setPlainText(QueryExecuteLogic::BrowseSql(node->text(0)));
    runQuery();
}

void TQueryExecuteForm::putSample() {
    if (m_logic.mainQ().isOpen()) return;
    m_scripts->setPlainText(QueryExecuteLogic::SampleQuery());
}

TQueryExecuteForm* CreateQueryExecuteForm(Connection& connection, const Session& session, bool holdsItem,
                                          QWidget* parent) {
    const LoggedOnUser& u = session.user();
    // The last argument needs the user to be logged on with userType 2; a refusal returns nullptr
    // and builds no window.
    if (!QueryExecutorAllowed(session.connection().developerMode, u.loggedOn && holdsItem,
                              u.loggedOn && u.userType == 2))
        return nullptr;
    return new TQueryExecuteForm(connection, session, parent);
}
