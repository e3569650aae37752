#pragma once

#include "appsvc/Session.h"
#include "db/Dataset.h"
#include "grid/GridColumn.h"

#include <QPlainTextEdit>
#include <QStringList>
#include <QWidget>

#include <functional>

class DataGrid;
class QAction;
class QLabel;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace ToolsText {
inline const QString Caption = QStringLiteral("Query Execute Form");
inline const QString Done = QStringLiteral("عملیات با موفقیت انجام شد");
inline const QString Failed = QStringLiteral("ایراد در اجرای عملیات");
inline const QString NoResult = QStringLiteral("درخواست نتیجه ای برنگرداند.");
// Under NoResult: how many rows the request changed.
inline QString RowsChanged(qint64 rows) { return QStringLiteral("تعداد سطرهای تغییر یافته: %1").arg(rows); }
}  // namespace ToolsText

// TQueryExecuteForm without its widgets: the classification of a typed text, the shaping of result columns and
// the catalogue reads of the object tree.
class QueryExecuteLogic {
public:
    explicit QueryExecuteLogic(Connection& connection);

    // The gateway's own rule: a text may write when its first word is not SELECT or WITH, or when any of its
    // words outside literals, quoted names and comments is a writing word (INSERT, UPDATE, EXEC, SET, INTO, ...).
    static bool LooksLikeWrite(const QString& sql);

    // Columns for a result, by the gateway's column type: plain text by its longest value, integers "0;(0)",
    // floats ",0;(,0)" with a sum footer, date-times, Unicode text; other types keep the defaults.
    static QList<GridColumn> ShapeColumns(const Dataset& result);

    // MainQ: the typed query. Throws DbError (the gateway's class and message) on failure.
    Dataset& mainQ() { return m_mainQ; }
    void runQuery(const QString& sql);
    // The typed text as a statement batch; false on failure, with the gateway's words in lastError().
    bool executeScript(const QString& sql);
    QString lastError() const { return m_error; }
    // Rows changed by the last script or query.
    qint64 rowsAffected() const { return m_rows; }

    // The object tree: table and view names (failures give an empty list).
    QStringList objectNames(bool views);
    // DtlQ: the columns of a table or the script of a view; the name goes in as a literal. Errors leave it closed.
    Dataset& dtlQ() { return m_dtlQ; }
    void readDetails(const QString& name, bool view);
    static QStringList TableDetailsSql(const QString& name);
    static QStringList ViewScriptSql(const QString& name);
    // "select * from " + the name bracket-quoted.
    static QString BrowseSql(const QString& name);

    // The sample text a double click puts in the editor while no result is open.
    static QString SampleQuery();

private:
    Connection& m_conn;
    Dataset m_mainQ;
    Dataset m_dtlQ;
    QString m_error;
    qint64 m_rows = 0;
};

// TQueryExecuteForm: an administrator's SQL tool, left to right inside the right-to-left client.
class TQueryExecuteForm : public QWidget {
    Q_OBJECT
public:
    TQueryExecuteForm(Connection& connection, const Session& session, QWidget* parent = nullptr);

    // Questions and messages; tests replace them.
    std::function<bool(const QString&)> confirm;
    std::function<void(const QString&)> inform;

    QueryExecuteLogic& logic() { return m_logic; }
    QPlainTextEdit* scripts() const { return m_scripts; }
    QTabWidget* pages() const { return m_pages; }
    DataGrid* mainGrid() const { return m_mainGrid; }
    DataGrid* dtlGrid() const { return m_dtlGrid; }
    QPlainTextEdit* viewScript() const { return m_viewScript; }
    QTreeWidget* tree() const { return m_tree; }
    QAction* action(const QString& name) const;

    void runQuery();
    void executeScript();
    void closeConnection();
    void exportToExcel();
    void generateTree();
    void showDetails(QTreeWidgetItem* node);
    void browseData(QTreeWidgetItem* node);
    void putSample();

private:
    // A text that may write is sent only after a Yes.
    bool mayRun(const QString& sql);
    void updateActions();

    Connection& m_conn;
    const Session& m_session;
    QueryExecuteLogic m_logic;
    QPlainTextEdit* m_scripts;
    QTabWidget* m_pages;
    QTreeWidget* m_tree;
    QStackedWidget* m_detail;
    DataGrid* m_dtlGrid;
    QPlainTextEdit* m_viewScript;
    DataGrid* m_mainGrid;
    QLabel* m_status;
    QList<QAction*> m_actions;
};

// For the main window: the executor when the rule holds (developer mode, and the item's right or an
// administrator), else nullptr.
TQueryExecuteForm* CreateQueryExecuteForm(Connection& connection, const Session& session, bool holdsItem,
                                          QWidget* parent = nullptr);
