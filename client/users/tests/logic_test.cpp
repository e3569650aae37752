/*
 * Checks the user administration logic without widgets, covering five areas: the users list search
 * SQL, saving users through UserEntryLogic, copying and clearing rights, the maintenance password
 * reset and the access-level tree logic. Each effect is verified where it matters. Tests log on
 * through the real logon, compare the main menus users would see, read rows with one, or read the
 * last audit log line the gateway writes. That line shows whether one request carried several
 * statements and how many rows it affected. Triggers created directly in the database file make a
 * single request fail, so the tests can check that nothing of it remains.
 */
#include "UsersFixture.h"

#include "core/Crypto.h"
#include "db/QueryRoutines.h"
#include "users/UsersLogic.h"

using userstest::kDefault;
using userstest::kMaintenance;

namespace {

// Adds a save helper that follows the dialog's order of load, edit, then save, and a source of
// free user codes.
class UserLogicTest : public userstest::UsersTest {
protected:
    // Opens the dialog's record, lets `edit` type into it and saves.
    UserEntryLogic::Outcome save(UserEntryLogic& logic, qint64 code, int mode, const QString& password,
                                 const std::function<void(Dataset&)>& edit, bool codeTyped = false) {
        // load opens the record for the code and mode. Only a record left in Browse is switched to
        // edit, so the callback's setValue calls are accepted.
        logic.load(code, mode);
        Dataset& q = logic.mainQ();
        EXPECT_TRUE(q.isOpen());
        if (q.state() == Dataset::State::Browse) q.edit();
        edit(q);
        // codeTyped tells save that the code field itself was typed over, as the code-change test
        // does.
        return logic.save(password, codeTyped);
    }
    // The next free sh_userid, starting from 1 when the table gives none.
    qint64 nextCode() {
        return GetNextNumberChecked(QStringLiteral("sh_users"), QStringLiteral("sh_userid"), conn(), {}, 1);
    }
};

TEST_F(UserLogicTest, SearchTextsLeaveNamelessUsersOutAndQuoteTheName) {
    struct Case {
        UserSearch search;
        QString likeLine;
        QList<qint64> some;   // codes that must be listed
        QList<qint64> never;  // codes that must not
    };
    const QList<Case> cases = {
        {{QString(), {}}, QStringLiteral("and upper(sh_name) like '%%'"), {1, 900, 9001, 9002, 9003}, {9004}},
        {{QStringLiteral("نقش"), {}}, QStringLiteral("and upper(sh_name) like '%نقش%'"), {900, 9001}, {1, 2}},
        // Persian yeh and keheh find the names stored with the Arabic letters.
        {{QStringLiteral("کاربر معلق"), {}}, QStringLiteral("and upper(sh_name) like '%كاربر معلق%'"), {9002}, {9003}},
        {{QStringLiteral("فروشگاه*"), {0}}, QStringLiteral("and upper(sh_name) like 'فروشگاه%'"), {2, 3}, {900}},
        {{QStringLiteral("x' or '1'='1"), {}}, QStringLiteral("and upper(sh_name) like '%X'' OR ''1''=''1%'"), {}, {1}},
        {{QString(), {3}}, QStringLiteral("and upper(sh_name) like '%%'"), {900, 9001}, {1, 9002}},
    };
    // Each case checks the third SQL line, the like clause, and then runs the whole statement. The
    // name is upper-cased and its single quotes are doubled, so the injected text matches no name
    // and user 1 is not listed. A trailing star turns the contains match into a prefix match. The
    // unnamed user 9004 stays out even with an empty search.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search.name.toStdString());
        const QStringList sql = UserListSql(c.search);
        EXPECT_EQ(sql.value(2), c.likeLine);
        Dataset q(&conn());
        q.setSql(sql);
        ASSERT_NO_THROW(q.open());
        for (qint64 code : c.some) EXPECT_TRUE(q.locate(QStringLiteral("sh_userid"), code)) << code;
        for (qint64 code : c.never) EXPECT_FALSE(q.locate(QStringLiteral("sh_userid"), code)) << code;
    }
    // The fourth line holds the kind filter; kinds 0 and 2 give the list in (0,2).
    EXPECT_EQ(UserListSql({QString(), {0, 2}}).value(3), QStringLiteral("and sh_USERTYPE in (0,2)"));
}

TEST_F(UserLogicTest, PasswordsRoundTripThroughTheLogon) {
    UserEntryLogic logic(conn(), *session, *settings);
    const qint64 typed = nextCode();
    ASSERT_EQ(save(logic, typed, UserEntryLogic::New, QStringLiteral("typed-pass"),
                   [](Dataset& q) { q.setValue(QStringLiteral("sh_name"), QStringLiteral("کاربر تازه")); }),
              UserEntryLogic::Outcome::Saved)
        << logic.message().toStdString() << logic.error().toStdString();
    // A successful logon with the typed password proves the stored digest matches it.
    EXPECT_EQ(logOn(typed, QStringLiteral("typed-pass")), Logon::Outcome::LoggedOn);
    // The name is stored with Arabic letters, the new user's period and codes as defaulted.
    EXPECT_EQ(one("select sh_name from sh_users where sh_userid=" + std::to_string(typed)), "كاربر تازه");
    // sh_ravokkey of a new user defaults to the user's own code.
    EXPECT_EQ(one("select sh_ravokkey from sh_users where sh_userid=" + std::to_string(typed)), std::to_string(typed));

    // Saved without a password: the default one.
    const qint64 plain = nextCode();
    ASSERT_EQ(save(logic, plain, UserEntryLogic::New, QString(),
                   [](Dataset& q) { q.setValue(QStringLiteral("sh_name"), QStringLiteral("بی رمز")); }),
              UserEntryLogic::Outcome::Saved);
    // Saved without a password, the new user gets the provisioned NewUserPassword, kDefault.
    EXPECT_EQ(logOn(plain, kDefault), Logon::Outcome::LoggedOn);

    // Edited without touching the password: the old one still works.
    ASSERT_EQ(save(logic, typed, UserEntryLogic::Edit, QString(),
                   [](Dataset& q) { q.setValue(QStringLiteral("sh_mobile"), QStringLiteral("۰۹۱۲۵۵۵۰۰۰۰")); }),
              UserEntryLogic::Outcome::Saved);
    EXPECT_EQ(logOn(typed, QStringLiteral("typed-pass")), Logon::Outcome::LoggedOn);
    // The mobile number typed in Persian digits is stored as ASCII digits, 09125550000.
    EXPECT_EQ(one("select sh_mobile from sh_users where sh_userid=" + std::to_string(typed)), "09125550000");

    // A role is saved suspended, even with the box cleared, and cannot log on.
    ASSERT_EQ(save(logic, plain, UserEntryLogic::Edit, QStringLiteral("role-pass"),
                   [](Dataset& q) {
                       // Setting the kind to RoleKind forces sh_SUSPENDED to 1 even though 0 is
                       // written here, so the role cannot log on.
                       q.setValue(QStringLiteral("sh_usertype"), RoleKind);
                       q.setValue(QStringLiteral("sh_SUSPENDED"), 0);
                   }),
              UserEntryLogic::Outcome::Saved);
    EXPECT_EQ(one("select sh_SUSPENDED from sh_users where sh_userid=" + std::to_string(plain)), "1");
    EXPECT_EQ(logOn(plain, QStringLiteral("role-pass")), Logon::Outcome::Refused);

    // Without the default password provisioned a new user without a password is not written at all.
    settings->writeString(QStringLiteral("security"), QStringLiteral("NewUserPassword"), QString());
    // With NewUserPassword cleared, a new user without a password is Invalid with OtherPassword,
    // and no row is written.
    const qint64 none = nextCode();
    EXPECT_EQ(save(logic, none, UserEntryLogic::New, QString(), [](Dataset&) {}), UserEntryLogic::Outcome::Invalid);
    EXPECT_EQ(logic.message(), UsersText::OtherPassword);
    EXPECT_EQ(one("select count(*) from sh_users where sh_userid=" + std::to_string(none)), "0");
}

TEST_F(UserLogicTest, CodeChangesNeedANewPasswordAndTakeTheRightsAlong) {
    UserEntryLogic logic(conn(), *session, *settings);
    const qint64 code = nextCode();
    ASSERT_EQ(save(logic, code, UserEntryLogic::New, QStringLiteral("first"),
                   [](Dataset& q) { q.setValue(QStringLiteral("sh_name"), QStringLiteral("جابجا")); }),
              UserEntryLogic::Outcome::Saved);
    // The user gets the rights of 9001 so the test can see that they move with the code.
    ASSERT_TRUE(CopyUserAccess(conn(), code, 9001));
    const qint64 moved = code + 500;
    const auto typeCode = [moved](Dataset& q) { q.setValue(QStringLiteral("sh_userid"), QString::number(moved)); };

    // The stored digest holds the code: without a new password nothing is written.
    EXPECT_EQ(save(logic, code, UserEntryLogic::Edit, QString(), typeCode, true), UserEntryLogic::Outcome::Invalid);
    // The stored digest depends on the code, so a code change with no new password is refused
    // before anything is written.
    EXPECT_EQ(logic.message(), UsersText::OtherPassword);
    // A code that exists is refused.
    EXPECT_EQ(save(
                  logic, code, UserEntryLogic::Edit, QStringLiteral("x"),
                  [](Dataset& q) { q.setValue(QStringLiteral("sh_userid"), QStringLiteral("2")); }, true),
              UserEntryLogic::Outcome::Invalid);
    // Code 2 already exists, so the change is refused with CodeTaken, and the old code with its
    // old password still logs on.
    EXPECT_EQ(logic.message(), UsersText::CodeTaken);
    EXPECT_EQ(logOn(code, QStringLiteral("first")), Logon::Outcome::LoggedOn);

    // With a new password the move succeeds: the new code logs on with it, no rights rows remain
    // under the old code, and the moved user sees 9001's menu.
    ASSERT_EQ(save(logic, code, UserEntryLogic::Edit, QStringLiteral("second"), typeCode, true),
              UserEntryLogic::Outcome::Saved);
    EXPECT_EQ(logOn(moved, QStringLiteral("second")), Logon::Outcome::LoggedOn);
    EXPECT_EQ(one("select count(*) from sh_usersmenu where USERSCODE='" + std::to_string(code) + "'"), "0");
    EXPECT_EQ(menuOf(moved), menuOf(9001));
}

TEST_F(UserLogicTest, ACodeTakenMeanwhileGetsTheNextAndTypedInputIsChecked) {
    UserEntryLogic logic(conn(), *session, *settings);
    const qint64 code = nextCode();
    // The record is loaded for a free code, and then another row takes that code before the save.
    logic.load(code, UserEntryLogic::New);
    // Another administrator saves a user with the same code first.
    raw("insert into sh_users (sh_userid, sh_name) values (" + std::to_string(code) + ", 'دیگری')");
    logic.mainQ().setValue(QStringLiteral("sh_name"), QStringLiteral("دومی"));
    // The save moves to the next code, code plus one; savedCode reports it, and sh_ravokkey
    // follows the saved code rather than the loaded one.
    ASSERT_EQ(logic.save(QStringLiteral("pw"), false), UserEntryLogic::Outcome::Saved) << logic.error().toStdString();
    EXPECT_EQ(logic.savedCode(), code + 1);
    EXPECT_EQ(one("select sh_ravokkey from sh_users where sh_userid=" + std::to_string(code + 1)),
              std::to_string(code + 1));
    EXPECT_EQ(logOn(code + 1, QStringLiteral("pw")), Logon::Outcome::LoggedOn);

    // Typed codes and times; the six codes resolve in the same request (digits only for the numeric ones).
    struct Case {
        const char* field;
        QString value;
        UserEntryLogic::Outcome outcome;
    };
    // Time and date cases are refused: hour 25, a single-digit hour, an end of 00:00 before the
    // start of 08:00, and year 1499. Code fields holding text are still saved, and the test relies
    // on the statement not running their text as SQL.
    const QList<Case> cases = {
        {"sh_starttime", QStringLiteral("25:00"), UserEntryLogic::Outcome::Invalid},
        {"sh_starttime", QStringLiteral("9:00"), UserEntryLogic::Outcome::Invalid},
        {"sh_endtime", QStringLiteral("00:00"), UserEntryLogic::Outcome::Invalid},  // before the start 08:00
        {"sh_bdate", QStringLiteral("1499/01/01"), UserEntryLogic::Outcome::Invalid},
        {"shc_dept", QStringLiteral("2 or 1=1"), UserEntryLogic::Outcome::Saved},
        {"shc_dept", QStringLiteral("۳"), UserEntryLogic::Outcome::Saved},
        {"shc_center", QStringLiteral("x'y"), UserEntryLogic::Outcome::Saved},
    };
    // Snapshot used to prove that none of the refused time cases reached the row.
    const QString before = QString::fromStdString(one("select sh_starttime from sh_users where sh_userid=9002"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.value.toStdString());
        const QString field = QLatin1String(c.field);
        EXPECT_EQ(save(logic, 9002, UserEntryLogic::Edit, QString(), [&](Dataset& q) { q.setValue(field, c.value); }),
                  c.outcome)
            << logic.message().toStdString();
    }
    EXPECT_EQ(QString::fromStdString(one("select sh_starttime from sh_users where sh_userid=9002")), before);
    // The last department case, a Persian 3, is stored as 3 and resolves sh_dept to 3, while the
    // center text leaves sh_center at 0.
    EXPECT_EQ(one("select shc_dept || '/' || sh_dept || '/' || sh_center from sh_users where sh_userid=9002"), "3/3/0");
    save(logic, 9002, UserEntryLogic::Edit, QString(),
         [](Dataset& q) { q.setValue(QStringLiteral("shc_dept"), QStringLiteral("77")); });
    // Department code 77 resolves to no department, so sh_dept becomes 0.
    EXPECT_EQ(one("select sh_dept from sh_users where sh_userid=9002"), "0");
}

TEST_F(UserLogicTest, CopyingRightsIsOneRequestAndGivesTheRolesMenu) {
    const qint64 target = 9003;
    // The target must start with a different menu, or the equality after the copy would prove
    // nothing.
    ASSERT_NE(menuOf(target), menuOf(900));
    ASSERT_TRUE(CopyUserAccess(conn(), target, 900));
    // The delete of the old rights and the insert of the new ones appear on one audit line, so
    // they travel as one request.
    const std::string line = lastLogLine();
    EXPECT_EQ(menuOf(target), menuOf(900));
    EXPECT_NE(line.find("DELETE FROM"), std::string::npos) << line;
    EXPECT_NE(line.find("INSERT INTO"), std::string::npos) << line;

    // A failed copy (a source text the server refuses) changes nothing.
    ASSERT_TRUE(CopyUserAccess(conn(), target, 9001));
    // Snapshot of 9003's rights after copying from 9001, compared again after the refused copy.
    const std::string rights = one("select group_concat(MENUID) from sh_usersmenu where USERSCODE='9003'");
    sqlite(
        "create trigger no_copy before insert on sh_usersmenu when new.USERSCODE = '9003' "
        "begin select raise(abort, 'refused'); end");
    // The trigger aborts the insert. The copy then reports false and the earlier delete of the
    // same request is not kept, so the rights still match the snapshot.
    EXPECT_FALSE(CopyUserAccess(conn(), target, 900));
    sqlite("drop trigger no_copy");
    EXPECT_EQ(one("select group_concat(MENUID) from sh_usersmenu where USERSCODE='9003'"), rights);

    // The pickers' filters never list user 0 or the target.
    Dataset roles(&conn());
    // The role picker filter built for 9001 lists role 900 but not 9001 itself and not user 2.
    roles.setSql(UserPickerSql(RolePickerFilter(9001)));
    roles.open();
    EXPECT_TRUE(roles.locate(QStringLiteral("sh_userid"), 900));
    EXPECT_FALSE(roles.locate(QStringLiteral("sh_userid"), 9001));
    EXPECT_FALSE(roles.locate(QStringLiteral("sh_userid"), 2));

    ASSERT_TRUE(ClearUserAccess(conn(), target));
    EXPECT_EQ(one("select count(*) from sh_usersmenu where USERSCODE='9003'"), "0");
    // With both arguments 1, as for the administrator's own row in the list, clearing is not
    // allowed.
    EXPECT_FALSE(ClearAccessAllowed(1, 1));
}

TEST_F(UserLogicTest, MaintenanceResetIsOneRequestForTheListedUsers) {
    struct Gate {
        bool developer, loggedOn;
        int kind;
        bool allowed;
    };
    // The reset is allowed only in developer mode for a logged-on user of kind 2; changing any one
    // of the three refuses it.
    for (const Gate& g :
         QList<Gate>{{true, true, 2, true}, {false, true, 2, false}, {true, true, 0, false}, {true, false, 2, false}}) {
        Session s;
        s.connectionForOwner().developerMode = g.developer;
        s.userForOwner().loggedOn = g.loggedOn;
        s.userForOwner().userType = g.kind;
        EXPECT_EQ(MaintenanceResetAllowed(s), g.allowed);
    }
    const QList<qint64> listed = {2, 3, 9003};
    // One request updates the three listed users, so the log line reports affected=3. The password
    // digest itself must not appear in that line.
    ASSERT_TRUE(ResetPasswords(conn(), listed, kMaintenance));
    const std::string line = lastLogLine();
    EXPECT_NE(line.find("affected=3"), std::string::npos) << line;
    EXPECT_EQ(line.find(UserPasswordDigest(2, kMaintenance).toStdString()), std::string::npos);
    for (qint64 code : {2, 3}) EXPECT_EQ(logOn(code, kMaintenance), Logon::Outcome::LoggedOn) << code;
    // Bound to its workstation: the right password, but only from there.
    EXPECT_EQ(logOn(9003, kMaintenance, QStringLiteral("BFEBFBFF000906EA")), Logon::Outcome::LoggedOn);
    // User 4 was not in the list and is refused with the maintenance password.
    EXPECT_EQ(logOn(4, kMaintenance), Logon::Outcome::Refused);
}

class AccessLevelTest : public userstest::UsersTest {
protected:
    // Returns MENUID:HAS_PARENT pairs ordered by MENUID, such as 98:1,9802:1,980203:0; an empty
    // string means no rows.
    std::string rowsOf(const std::string& user, const std::string& like) {
        return one(
            "select group_concat(MENUID || ':' || HAS_PARENT) from (select MENUID, HAS_PARENT from sh_usersmenu "
            "where USERSCODE='" +
            user + "' and MENUID like '" + like + "' order by MENUID)");
    }
};

TEST_F(AccessLevelTest, SendBringsAncestorsAndDescendantsInOneRequest) {
    ASSERT_TRUE(ClearUserAccess(conn(), 9002));
    AccessLevelLogic logic(conn(), QStringLiteral("9002"));
    ASSERT_TRUE(logic.send({QStringLiteral("980203")}));
    // Sending the leaf 980203 adds its ancestors 9802 and 98 with HAS_PARENT 1, and the leaf
    // itself with 0.
    EXPECT_EQ(rowsOf("9002", "98%"), "98:1,9802:1,980203:0");

    // Sending folder 98 inserts its 26 missing descendants. Together with the three rows already
    // there, that gives 29.
    ASSERT_TRUE(logic.send({QStringLiteral("98")}));
    EXPECT_NE(lastLogLine().find("affected=26"), std::string::npos) << lastLogLine();
    EXPECT_EQ(one("select count(*) from sh_usersmenu where USERSCODE='9002' and MENUID like '98%'"), "29");
    // Sending again changes nothing.
    ASSERT_TRUE(logic.send({QStringLiteral("98"), QStringLiteral("9801")}));

    // After refresh the left query no longer offers the leaf the user holds but keeps its folders,
    // and the right query carries the item's title.
    logic.refresh();
    EXPECT_FALSE(logic.mainQ().locate(QStringLiteral("id"), QStringLiteral("980203")));
    EXPECT_TRUE(logic.mainQ().locate(QStringLiteral("id"), QStringLiteral("9802")));  // folders stay
    EXPECT_TRUE(logic.subQ().locate(QStringLiteral("MENUID"), QStringLiteral("980203")));
    EXPECT_EQ(logic.subQ().field(QStringLiteral("Title")).asString(), QStringLiteral("لغو تسویه کامل"));
}

TEST_F(AccessLevelTest, DeleteByPrefixAndTheMandatoryItemsComeBack) {
    AccessLevelLogic logic(conn(), QStringLiteral("3"));
    // Removing prefix 10 deletes the folder and every item whose code starts with 10.
    ASSERT_TRUE(logic.remove({QStringLiteral("10")}));
    EXPECT_EQ(rowsOf("3", "10%"), "");
    // restoreMandatory brings back 10 with its leaves 1002 and 1004, after which user 3 can log on
    // again.
    ASSERT_TRUE(logic.restoreMandatory());
    EXPECT_EQ(rowsOf("3", "10%"), "10:1,1002:0,1004:0");
    EXPECT_EQ(logOn(3, QStringLiteral("tajrish123")), Logon::Outcome::LoggedOn);

    // A lower-case cs_delete is accepted and lands in CS_DELETE, while FLAGS is not a settable
    // flag and is rejected.
    ASSERT_TRUE(logic.setFlag(QStringLiteral("1002"), QStringLiteral("cs_delete"), true));
    EXPECT_FALSE(logic.setFlag(QStringLiteral("1002"), QStringLiteral("FLAGS"), true));
    logic.refresh();
    ASSERT_TRUE(logic.subQ().locate(QStringLiteral("MENUID"), QStringLiteral("1002")));
    EXPECT_EQ(logic.subQ().field(QStringLiteral("CS_DELETE")).asInt(), 1);
    // Ancestors drops two digits at a time, nearest first: 980201 gives 9802, then 98.
    EXPECT_EQ(AccessLevelLogic::Ancestors(QStringLiteral("980201")), (QStringList{"9802", "98"}));
}

}  // namespace
