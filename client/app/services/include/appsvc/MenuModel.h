#pragma once

#include <QList>
#include <QString>

#include <functional>

// The main menu as plain data: top items holding items, which may hold items of their own. The main window
// builds it from its real menu, lets the rules below set the visibility and copies it back.
struct MenuItem {
    QString name;  // component name, e.g. "N2001"; separators have names too ("N10031")
    int tag = 0;   // top items: 0 = stays visible while nobody is logged on
    bool visible = true;
    QList<MenuItem> items;
};

struct MenuModel {
    QList<MenuItem> topItems;
    MenuItem* find(const QString& name);
};

// The one table of the main menu: every item's number, caption, and the child window it opens. The right that
// shows an item is named after its number (CheckAccessItems over Menu_Name). An item with a tab caption opens
// a child window, keyed by that caption; the window itself is registered by the main window under the item's
// number (MainMenuForm::setChildFactory). Items without a tab caption run a command of the main window.
struct MenuEntry {
    const char* name;        // component name, e.g. "N2002"
    const char* caption;     // nullptr: a separator
    const char* tabCaption;  // child windows: the tab caption, which differs from the caption in places
    bool startVisible = true;
};
struct MenuTopEntry {
    const char* name;
    const char* caption;
    int tag;  // 0 = stays visible while nobody is logged on
    QList<MenuEntry> items;
};
const QList<MenuTopEntry>& MainMenuTable();
// The table's entry of an item (not of a top item); nullptr when there is none.
const MenuEntry* FindMenuEntry(const QString& name);

// The main menu as the table defines it, with the start-up visibility (N1003 and N1006 hidden).
MenuModel DefaultMainMenu();

// Shows exactly the items the user holds. `holds` answers whether the user holds the right named after an
// item (CheckAccessItems over Menu_Name). An item that holds items is visible when one of them is; a top item
// when one of its items is. `afterEachItem` lets the window repaint while the menu is rebuilt.
// The query executor item ("QueryexecuteBtn") is visible only in developer mode and only for a user who holds
// its right or is an administrator.
void SetUsersLevels(MenuModel& menu, const std::function<bool(const QString&)>& holds, bool developerMode,
                    bool administrator, const std::function<void()>& afterEachItem = {});

// Top items with tag <= 0 visible, the others hidden; the items inside keep their visibility.
void LockLevels(MenuModel& menu);

inline constexpr const char* QueryExecuteItem = "QueryexecuteBtn";

// The one rule for the query executor: developer mode, and the user holds the QueryexecuteBtn item or is an
// administrator. The menu (SetUsersLevels) and the window's factory both ask it.
bool QueryExecutorAllowed(bool developerMode, bool holdsItem, bool administrator);
