/*
 * Describes the main menu as a static two-level table, builds a mutable MenuModel tree from it,
 * and applies visibility rules. SetUsersLevels shows a leaf item when the user holds it. It shows
 * a group item when any of its children is held, and a top item when any of its items is visible.
 * The query-execute item also needs developer mode. LockLevels keeps only top items whose tag is 0
 * or less, and leaves inner items as they are.
 */
#include "appsvc/MenuModel.h"

namespace {

// Searches depth-first, testing each item before its children, and returns the first match
// regardless of letter case.
MenuItem* findIn(QList<MenuItem>& items, const QString& name) {
    for (MenuItem& m : items) {
        if (m.name.compare(name, Qt::CaseInsensitive) == 0) return &m;
        if (MenuItem* f = findIn(m.items, name)) return f;
    }
    return nullptr;
}

}  // namespace

// The static table is built on the first call. The returned reference and pointers into the table
// stay valid for the life of the process.
const QList<MenuTopEntry>& MainMenuTable() {
    // Captions exactly as the shops know them; the tab captions differ from them in places (Arabic yeh and kaf).
    static const QList<MenuTopEntry> table = {
        {"N1000",
         "ویژه کاربر",
         0,
         {{"N1001", "اتصال به سرور", nullptr},
          {"N1002", "ورود به سامانه", nullptr},
          {"N1003", "تغییر رمز عبور", nullptr, false},
          {"N1006", "بررسی نسخه جدید", nullptr, false},
          {"N10031", nullptr, nullptr},
          {"N1004", "خروج از سامانه", nullptr},
          {"N1005", "قفل کردن ویندوز", nullptr}}},
        {"N2000",
         "عملیات روزانه",
         1,
         {{"N2001", "ثبت و ویرایش مشتریان", "ليست مشتريان"},
          {"N2002", "ثبت و ویرایش پیش فاکتورها", "ليست پيش فاکتور"},
          {"N2003", "ثبت و ویرایش واریزی های مشتریان", "ليست واريزي هاي مشتريان"},
          {"N2004", "لیست فاکتورهای فروش", "ليست فاکتورهای فروش"},
          {"N2005", "لیست نقل و انتقال انبار", "لیست نقل و انتقال انبار"}}},
        {"N4000",
         "گزارشات",
         1,
         {{"N4001", "گزارش موجودی کالاها", "گزارش موجودي کالاها"},
          {"N4002", "گزارش پورسانت فروشگاه ها", "گزارش پورسانت فروشگاه ها"},
          {"N4003", "گزارش 3", nullptr},
          {"N4004", "گزارش پویا", "گزارش پویا"}}},
        {"N3000",
         "ویژه راهبر",
         1,
         {{"N3002", "تعریف کاربران", "تعريف کاربران"},
          {"N3001", "تنضیمات سامانه", nullptr},
          {"N3003", "مدیریت فایل های جانبی", nullptr},
          {QueryExecuteItem, "Query execute", "Query Execute Form"}}},
    };
    return table;
}

// Matches only second-level entries, with case-sensitive equality; top-level names are not found
// here.
const MenuEntry* FindMenuEntry(const QString& name) {
    for (const MenuTopEntry& t : MainMenuTable())
        for (const MenuEntry& e : t.items)
            if (name == QLatin1String(e.name)) return &e;
    return nullptr;
}

MenuItem* MenuModel::find(const QString& name) { return findIn(topItems, name); }

MenuModel DefaultMainMenu() {
    MenuModel m;
    for (const MenuTopEntry& t : MainMenuTable()) {
        // Top items start visible and carry the table's tag. Their children get tag 0 and take
        // their visibility from startVisible.
        MenuItem top{QString::fromLatin1(t.name), t.tag, true, {}};
        for (const MenuEntry& e : t.items)
            top.items.append(MenuItem{QString::fromLatin1(e.name), 0, e.startVisible, {}});
        m.topItems.append(top);
    }
    return m;
}

void SetUsersLevels(MenuModel& menu, const std::function<bool(const QString&)>& holds, bool developerMode,
                    bool administrator, const std::function<void()>& afterEachItem) {
    // Every top item is hidden first, then shown below only if one of its items ends visible.
    for (MenuItem& t : menu.topItems) t.visible = false;
    for (MenuItem& t : menu.topItems) {
        bool shown = false;
        for (MenuItem& c : t.items) {
            // Only the items and their direct children are examined; anything deeper keeps its
            // visibility.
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
            // For the query-execute item, the holds result counts only together with developer
            // mode, or the administrator flag replaces it.
            if (c.name.compare(QLatin1String(QueryExecuteItem), Qt::CaseInsensitive) == 0)
                c.visible = QueryExecutorAllowed(developerMode, c.visible, administrator);
            shown = shown || c.visible;
            // The callback runs once per second-level item, after its visibility is set.
            if (afterEachItem) afterEachItem();
        }
        t.visible = shown;
    }
}

bool QueryExecutorAllowed(bool developerMode, bool holdsItem, bool administrator) {
    return developerMode && (holdsItem || administrator);
}

// For example, N1000 (tag 0) stays visible while the tag-1 top items are hidden.
void LockLevels(MenuModel& menu) {
    for (MenuItem& t : menu.topItems) t.visible = t.tag <= 0;
}
