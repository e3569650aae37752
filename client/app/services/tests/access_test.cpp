/*
 * Tests the shop-list text, the menu visibility rules and the loading of rights from the gateway
 * database. The first three tests need no server. AccessTest inserts menu rows for a user code of
 * its own, calls GetOtherAccess, and checks what lands in the Session.
 */
#include "dbtest/GatewayFixture.h"

#include "appsvc/AccessControl.h"
#include "appsvc/MenuModel.h"

#include <QSet>

using dbtest::GatewayTest;

namespace {

TEST(UserDeptList, HasTheThreeForms) {
    struct Case {
        qint64 dept;
        QStringList tags;
        const char* expected;
    } cases[] = {
        {5, {}, "(5)"},        {5, {"15", "25"}, "(5,15,25)"}, {5, {"5", "12"}, "(5,12)"}, {5, {"12", "5"}, "(12,5)"},
        {5, {"55"}, "(5,55)"},  // a code that merely contains the shop's digits is another shop
    };
    for (const Case& c : cases)
        EXPECT_EQ(AccessControl::BuildUserDeptList(c.dept, c.tags), QLatin1String(c.expected)) << c.expected;
}

// Collects visible names of top items and their direct children in table order; deeper items are
// not listed.
QStringList visibleNames(const MenuModel& m) {
    QStringList out;
    for (const MenuItem& t : m.topItems) {
        if (t.visible) out.append(t.name);
        for (const MenuItem& c : t.items)
            if (c.visible) out.append(c.name);
    }
    return out;
}

TEST(MenuRules, ShowExactlyTheHeldItems) {
    MenuModel menu = DefaultMainMenu();
    // A submenu inside a top item, to check the second level.
    menu.find(QStringLiteral("N4000"))
        ->items.append(MenuItem{QStringLiteral("N4100"), 0, true, {MenuItem{QStringLiteral("N4101"), 0, true, {}}}});

    const QSet<QString> held{QStringLiteral("n1002"), QStringLiteral("N1004"), QStringLiteral("N2002")};
    // The held set mixes letter case, so the predicate tries both the upper and the lower form of
    // each name.
    auto holds = [&](const QString& name) { return held.contains(name.toUpper()) || held.contains(name.toLower()); };
    int repaints = 0;
    SetUsersLevels(menu, holds, false, false, [&] { ++repaints; });
    // N1000 and N2000 appear only because they hold visible children; N3000 and N4000 hold none
    // and stay hidden.
    EXPECT_EQ(visibleNames(menu), (QStringList{"N1000", "N1002", "N1004", "N2000", "N2002"}));
    EXPECT_FALSE(menu.find(QStringLiteral("N4100"))->visible);   // submenu of nothing held
    EXPECT_FALSE(menu.find(QStringLiteral("N10031"))->visible);  // separator without its right
    EXPECT_GT(repaints, 0);

    // Logging on again or cancelling: only tag-0 top items stay, inner items keep their visibility.
    LockLevels(menu);
    // N2000 has tag 1 and is hidden, while its child N2002 keeps its visibility and is still
    // listed.
    EXPECT_EQ(visibleNames(menu), (QStringList{"N1000", "N1002", "N1004", "N2002"}));
}

TEST(MenuRules, QueryExecutorNeedsDeveloperModeAndARightOrAdministrator) {
    struct Case {
        bool developer, holdsRight, admin, visible;
    } cases[] = {
        {false, true, true, false},
        {true, false, false, false},
        {true, true, false, true},
        {true, false, true, true},
    };
    // The cases follow QueryExecutorAllowed. N3000 follows the item because none of its other
    // children is held.
    for (const Case& c : cases) {
        MenuModel menu = DefaultMainMenu();
        auto holds = [&](const QString& n) { return c.holdsRight && n == QLatin1String(QueryExecuteItem); };
        SetUsersLevels(menu, holds, c.developer, c.admin);
        EXPECT_EQ(menu.find(QLatin1String(QueryExecuteItem))->visible, c.visible)
            << c.developer << c.holdsRight << c.admin;
        EXPECT_EQ(menu.find(QStringLiteral("N3000"))->visible, c.visible);
    }
}

class AccessTest : public GatewayTest {};

// Rows 9901 to 9903 carry a menu name or form name for the rights lookup. Rows 9781 and 9782 carry
// the shop tags 15 and 25 that the expected list shows.
TEST_F(AccessTest, LoadsRightsAndShopsOfTheUser) {
    // A user of its own, so the demo users' rights do not matter.
    raw("insert into sh_menu (id, parent_id, title, has_parent, TAGS, menu_name, form_name) values "
        "('9901', '99', 't', 0, null, 'N2002', null), ('9902', '99', 't', 0, null, null, 'csprint'), "
        "('9903', '99', 't', 0, null, null, 'BossDiscount'), ('9781', '97', 's', 0, '15', null, null), "
        "('9782', '97', 's', 0, '25', null, null)");
    raw("insert into sh_usersmenu (USERSCODE, MENUID, PARENTID) values ('88001', '9901', '99'), "
        "('88001', '9902', '99'), ('88001', '9903', '99'), ('88001', '9781', '97'), ('88001', '9782', '97')");

    auto conn = connect();
    Session session;
    // The shop list is built from this department, so it is set before GetOtherAccess.
    session.userForOwner().userDept = 5;
    AccessControl access(*conn, session);
    access.GetOtherAccess(88001);

    EXPECT_EQ(session.rights().userDeptList, QStringLiteral("(5,15,25)"));
    EXPECT_TRUE(session.rights().allow(Right::Print));         // "csprint": tags ignore letter case
    EXPECT_TRUE(session.rights().allow(Right::BossDiscount));  // "BossDiscount"
    int granted = 0;
    for (bool f : session.rights().flags) granted += f;
    // Only two flags are granted: the 9901 row has a menu name but no form name.
    EXPECT_EQ(granted, 2);
    // CheckAccessItems searches the query GetOtherAccess left open, here by another column and in
    // lower case.
    EXPECT_TRUE(access.CheckAccessItems(QStringLiteral("n2002"), QStringLiteral("Menu_Name")));
    EXPECT_FALSE(access.CheckAccessItems(QStringLiteral("N2001"), QStringLiteral("Menu_Name")));

    // A user without rows: only the own shop, no flags.
    session.userForOwner().userDept = 7;
    // A second call for another user replaces both the list and the flags.
    access.GetOtherAccess(88002);
    EXPECT_EQ(session.rights().userDeptList, QStringLiteral("(7)"));
    EXPECT_FALSE(session.rights().allow(Right::Print));
}

}  // namespace
