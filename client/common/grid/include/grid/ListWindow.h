#pragma once

#include "db/Dataset.h"

#include <QKeySequence>
#include <QWidget>

#include <functional>
#include <memory>

class DataGrid;
class Settings;
class QAction;
class QComboBox;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QMenu;
class QPushButton;
class QToolButton;

// One row of a list window's command table. A row without a caption is a separator.
struct CommandSpec {
    QString name;                   // object name of the menu item
    QString caption;                // empty: a separator
    QKeySequence shortcut;          // works anywhere in the window while the item is visible and enabled
    std::function<bool()> right;    // shown when it answers true (asked once, on first show); empty: always
    std::function<bool()> enabled;  // asked after every scroll, open and close of MainQ; empty: always
    std::function<void()> run;      // what the item does
};

// The base of the list windows: a filter bar on top, the grid over the list dataset `MainQ`, one command menu
// that is both the grid's context menu and the drop-down of the "عملیات" button, a floating filter panel, the
// row-limit drop-down remembered in the settings, and server-side sorting through OrderStr.
//
// A subclass builds its filters and columns in its constructor, describes its commands with addCommands (or
// adds them one by one with addCommand), and implements refreshList (build the SQL from the filters, then
// openList). updateCommands runs after every scroll, open and close of MainQ; the base applies the command
// table's enabling rules there (a subclass that overrides it calls the base first).
//
// Shortcuts of visible, enabled commands win over the keys of the window's own widgets (an edit's Ctrl+Z, the
// MDI frame's Ctrl+W) wherever the focus is inside the window, as the menu of a shop's list always did.
class ListWindow : public QWidget {
    Q_OBJECT
public:
    // The row-limit choice is read from and written to `settings`; the first form uses a Settings of its own.
    explicit ListWindow(Connection& connection, QWidget* parent = nullptr);
    ListWindow(Connection& connection, Settings& settings, QWidget* parent = nullptr);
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
    // Puts the row-limit drop-down back to the stored choice (the default filters do this).
    void resetRowLimit();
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
    // The command table, in menu order. Returns the actions in table order (separators included).
    QList<QAction*> addCommands(const QList<CommandSpec>& table);
    // Shows exactly the table's commands whose right holds (done on first show; call again when rights change).
    void applyCommandRights();

    // Sets MainQ's SQL and opens it under the loading note; the rows shown before stay until the answer
    // replaces them. Failures are not reported: the list is closed. Returns whether the open succeeded.
    bool openList(const QStringList& sql);
    // The same, except that a failure keeps the rows shown before (and the SQL that read them) instead of
    // closing the list.
    bool openListKeepingRows(const QStringList& sql);

    virtual void updateCommands();
    virtual void setDefaultFilters() {}
    // Called once, when the window is first shown (after the row limit is read).
    virtual void firstShow() {}
    // Runs before every refresh and after every open (the multi-select rule lives here).
    virtual void aroundRefresh() {}

    void showWait(const QString& text);
    void hideWait();

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void init();
    // The visible, enabled command whose shortcut is `key`, if any.
    QAction* commandForKey(const QKeyCombination& key) const;
    int storedRowLimit() const;

    struct TableRow {
        QAction* action;
        std::function<bool()> right;
        std::function<bool()> enabled;
    };

    Dataset m_mainQ;
    std::unique_ptr<Settings> m_ownSettings;
    Settings* m_settings;
    QList<TableRow> m_table;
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
