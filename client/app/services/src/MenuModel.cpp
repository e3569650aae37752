#include "appsvc/MenuModel.h"

namespace {

MenuItem* findIn(QList<MenuItem>& items, const QString& name) {
    for (MenuItem& m : items) {
        if (m.name.compare(name, Qt::CaseInsensitive) == 0) return &m;
        if (MenuItem* f = findIn(m.items, name)) return f;
    }
    return nullptr;
}

MenuItem leaf(const char* name, bool visible = true) { return MenuItem{QString::fromLatin1(name), 0, visible, {}}; }

MenuItem top(const char* name, int tag, QList<MenuItem> items) {
    return MenuItem{QString::fromLatin1(name), tag, true, std::move(items)};
}

}  // namespace

MenuItem* MenuModel::find(const QString& name) { return findIn(topItems, name); }

MenuModel DefaultMainMenu() {
    MenuModel m;
    m.topItems = {
        top("N1000", 0,
            {leaf("N1001"), leaf("N1002"), leaf("N1003", false), leaf("N1006", false), leaf("N10031"), leaf("N1004"),
             leaf("N1005")}),
        top("N2000", 1, {leaf("N2001"), leaf("N2002"), leaf("N2003"), leaf("N2004"), leaf("N2005")}),
        top("N4000", 1, {leaf("N4001"), leaf("N4002"), leaf("N4003"), leaf("N4004")}),
        top("N3000", 1, {leaf("N3002"), leaf("N3001"), leaf("N3003"), leaf(QueryExecuteItem)}),
    };
    return m;
}

void SetUsersLevels(MenuModel& menu, const std::function<bool(const QString&)>& holds, bool developerMode,
                    bool administrator, const std::function<void()>& afterEachItem) {
    for (MenuItem& t : menu.topItems) t.visible = false;
    for (MenuItem& t : menu.topItems) {
        bool shown = false;
        for (MenuItem& c : t.items) {
            if (c.items.isEmpty()) {
                c.visible = holds(c.name);
            } else {
                bool any = false;
                for (MenuItem& g : c.items) {
                    g.visible = holds(g.name);
                    any = any || g.visible;
                }
                c.visible = any;
            }
            if (c.name.compare(QLatin1String(QueryExecuteItem), Qt::CaseInsensitive) == 0)
                c.visible = developerMode && (c.visible || administrator);
            shown = shown || c.visible;
            if (afterEachItem) afterEachItem();
        }
        t.visible = shown;
    }
}

void LockLevels(MenuModel& menu) {
    for (MenuItem& t : menu.topItems) t.visible = t.tag <= 0;
}
