#pragma once

#include "db/Dataset.h"

#include <QKeySequence>
#include <QWidget>

#include <functional>

class DataGrid;
class QAction;
class QComboBox;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QMenu;
class QPushButton;
class QToolButton;

// The base of the list windows: a filter bar on top, the grid over the list dataset `MainQ`, one command menu
// that is both the grid's context menu and the drop-down of the "عملیات" button, a floating filter panel, the
// row-limit drop-down remembered in the settings, and server-side sorting through OrderStr.
//
// A subclass builds its filters and columns in its constructor, adds its commands with addCommand, and
// implements refreshList (build the SQL from the filters, then openList) and updateCommands (enable the
// commands from the current row). updateCommands runs after every scroll, open and close of MainQ.
class ListWindow : public QWidget {
    Q_OBJECT
public:
    explicit ListWindow(Connection& connection, QWidget* parent = nullptr);
    ~ListWindow() override;

    Dataset& mainQ() { return m_mainQ; }
    DataGrid* mainGrid() const { return m_grid; }

    QString orderStr() const { return m_orderStr; }
    void setOrderStr(const QString& order) { m_orderStr = order; }

    virtual void refreshList() = 0;
    // Re-reads the list and returns to the row whose `keyField` had the current value.
    void refreshAndReturn(const QString& keyField);

    QMenu* commandMenu() const { return m_menu; }
    QToolButton* actionButton() const { return m_actionBtn; }
    QAction* command(const QString& name) const;

    // The row-limit drop-down (absent until enableRowLimit). Items: `allCaption` (no limit), then
    // "100 مورد اول" .. "500 مورد اول" and "1000 مورد اول". The selected item is read from ShowProformasCount
    // when the window is first shown, and written back on close when `remember` is set.
    void enableRowLimit(const QString& allCaption, bool remember);
    QComboBox* rowLimitBox() const { return m_rowLimit; }
    // The selected limit, 0 for none.
    int rowLimit() const;
    static QList<int> rowLimitValues();

    QFrame* filterPanel() const { return m_filterPanel; }
    void showFilterPanel();

    // Wait window hooks: the main window passes its wait window's show and hide.
    void setWaitHooks(std::function<void(const QString&)> show, std::function<void()> hide);

signals:
    // Emitted after every open of MainQ (successful or not).
    void listOpened(bool ok);

protected:
    // Filter bar on top (Panel1), always visible; the window adds its controls.
    QHBoxLayout* topPanel() const { return m_topPanel; }
    // The floating panel's content area, above its three buttons.
    QGridLayout* filterPanelLayout() const { return m_filterLayout; }

    // A menu command. Shortcuts work anywhere in the window.
    QAction* addCommand(const QString& name, const QString& caption, const QKeySequence& shortcut,
                        std::function<void()> handler);
    QAction* addSeparator(const QString& name);

    // Closes MainQ, sets its SQL and opens it under the loading note. Failures are not reported: the list
    // stays closed. Returns whether the open succeeded.
    bool openList(const QStringList& sql);

    virtual void updateCommands() {}
    virtual void setDefaultFilters() {}
    // Called once, when the window is first shown (after the row limit is read).
    virtual void firstShow() {}
    // Runs before every refresh and after every open (the multi-select rule lives here).
    virtual void aroundRefresh() {}

    void showWait(const QString& text);
    void hideWait();

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    Dataset m_mainQ;
    DataGrid* m_grid;
    QHBoxLayout* m_topPanel;
    QMenu* m_menu;
    QToolButton* m_actionBtn;
    QComboBox* m_rowLimit = nullptr;
    bool m_rememberRowLimit = false;
    QFrame* m_filterPanel;
    QGridLayout* m_filterLayout;
    QString m_orderStr;
    bool m_shown = false;
    std::function<void(const QString&)> m_showWait;
    std::function<void()> m_hideWait;
};
