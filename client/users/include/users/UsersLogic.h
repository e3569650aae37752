#pragma once

#include "appsvc/Session.h"
#include "db/Dataset.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Settings;

namespace UsersText {
inline const QString ListCaption = QStringLiteral("فرم تعریف کاربران سامانه");
inline const QString ListTab = QStringLiteral("تعريف کاربران");
inline const QString EntryCaption = QStringLiteral("فرم ثبت و ویرایش مشخصات کاربر");
inline const QString PickerCaption = QStringLiteral("لیست کاربران سامانه");
inline const QString RavokCaption = QStringLiteral("فرم جستجوی کاربران مالی");
inline const QString OtherPassword = QStringLiteral("لطفا، گذرواژه دیگری را انتخاب کنید.");
inline const QString CodeTaken = QStringLiteral("این کد کاربر قبلا ثبت شده است.");
inline const QString SaveFailed = QStringLiteral("ایراد در ذخیره اطلاعات، با راهبر سامانه تماس بگیرید.");
inline const QString NotYet = QStringLiteral("این عملیات هنوز در دسترس نیست.");
inline const QString BadTimes =
    QStringLiteral("زمان شروع و پایان فروشگاه را به صورت HH:MM بین 00:00 و 24:00 وارد کنید؛ شروع بعد از پایان نباشد.");
inline const QString BadPeriod = QStringLiteral("تاریخ شروع دوره نباید بعد از تاریخ پایان آن باشد.");
inline const QString BadCode = QStringLiteral("کد کاربر باید عدد مثبت باشد.");
inline const QString BadYear = QStringLiteral("دوره مالی جاری باید سال چهار رقمی باشد.");
inline const QString NoMaintenancePassword = QStringLiteral("گذرواژه نگهداری در تنظیمات سامانه تعریف نشده است.");
}  // namespace UsersText

// sh_usertype and sh_flags as the windows name them.
const QStringList& UserKindTitles();   // 0 کاربر, 1 گزارشگیر, 2 راهبر, 3 نقش
const QStringList& UserPlaceTitles();  // 0 دفتر مرکزی, 1 فروشگاه
inline constexpr int RoleKind = 3;

// The user list's search: the name pattern and the ticked kinds.
struct UserSearch {
    QString name;
    QList<int> kinds;
};

// The list's text on show, and the search's text line by line. The name pattern is upper-cased, "*" becomes
// "%", it is wrapped in "%" when it holds none, normalised to the stored Arabic letters and written as a
// literal; an empty name gives '%%', so users without a name are left out. Kinds go in as whole numbers.
QStringList UserListInitialSql();
QStringList UserListSql(const UserSearch& search);

// "حذف کلیه دسترسی ها" is not offered on the logged-on user's own row.
bool ClearAccessAllowed(qint64 rowCode, qint64 loggedOnCode);

// The picker's WHERE line for copying rights: roles, or users that are not roles; never user 0 or the target.
QString RolePickerFilter(qint64 target);
QString UserPickerFilter(qint64 target);
// The picker's query: "select * from sh_users", the filter when given, "order by sh_userid".
QStringList UserPickerSql(const QString& filter);

// Replaces the target's rights by the source's: the delete and the copy are one request. False (and nothing
// changed) on failure.
bool CopyUserAccess(Connection& connection, qint64 target, qint64 source);
// Deletes every right of the user. False on failure.
bool ClearUserAccess(Connection& connection, qint64 user);

// The maintenance reset of the picker: allowed only in developer mode for a logged-on administrator.
bool MaintenanceResetAllowed(const Session& session);
// Sets every listed user's password to `password` (each digest from that user's own code), as one request.
// False on failure (nothing changed).
bool ResetPasswords(Connection& connection, const QList<qint64>& codes, const QString& password);

// TEnterUsersForm without its widgets: the record (MainQ over sh_users), the new user's defaults, the checks of
// the typed values and the save as one request.
class UserEntryLogic {
public:
    enum Mode { New = 2, Edit = 4 };
    enum class Outcome { Saved, Invalid, Failed };

    UserEntryLogic(Connection& connection, const Session& session, const Settings& settings);

    Dataset& mainQ() { return m_mainQ; }

    // Opens the record of `code` ("select * from sh_users where sh_userid =:p1"); for a new user appends a row
    // with the defaults (code and sh_ravokkey = `code`, the year and period from the server's date). Errors
    // leave the record closed.
    void load(qint64 code, int mode);
    int mode() const { return m_mode; }
    // The code the record was read with (the new code proposed for a new user).
    qint64 originalCode() const { return m_originalCode; }

    // Writes the record. `password` is what the password edit holds: empty keeps the stored digest (a new user
    // gets the default password's); `codeTyped` is true when the code was unlocked and typed (Ctrl+F7).
    // Invalid: a check failed and `message()` says which; Failed: the request failed (message() is the save
    // failure text, error() the gateway's words); nothing was written in either case. On Saved, savedCode()
    // is the code the user got (a new user may get the next free one when another administrator took it).
    Outcome save(const QString& password, bool codeTyped);
    const QString& message() const { return m_message; }
    const QString& error() const { return m_error; }
    qint64 savedCode() const { return m_savedCode; }

    // The six typed codes; Persian digits are read as Latin where the column takes numbers.
    static bool IsTimeText(const QString& text);

private:
    struct Values;
    Values read() const;
    QString check(const Values& v) const;
    bool codeExists(qint64 code);
    bool write(const Values& v, qint64 code, const QString& digest);

    Connection& m_conn;
    const Session& m_session;
    const Settings& m_settings;
    Dataset m_mainQ;
    int m_mode = Edit;
    qint64 m_originalCode = 0;
    qint64 m_savedCode = 0;
    QString m_message;
    QString m_error;
};

// TDefineUsersAccessLevelForm without its widgets: the two trees' queries and the writes, each one request.
class AccessLevelLogic {
public:
    AccessLevelLogic(Connection& connection, const QString& usersCode);

    const QString& usersCode() const { return m_usersCode; }
    // MainQ: the items the user can still get (folders always); SubQ: the user's rows with their titles.
    Dataset& mainQ() { return m_mainQ; }
    Dataset& subQ() { return m_subQ; }
    // Opens both (errors leave a tree empty).
    void refresh();

    // Sends items: each with every missing ancestor folder, and a folder with every item below it; rows the
    // user has already are skipped. One request. False on failure.
    bool send(const QStringList& ids);
    // Deletes items with everything below them (by id prefix). One request. False on failure.
    bool remove(const QStringList& ids);
    // Writes one of the four flags (CS_SHOW, CS_ADD, CS_EDIT, CS_DELETE) of one row. False on failure or for
    // another field.
    bool setFlag(const QString& menuId, const QString& field, bool on);
    // On close: the log-on and log-off items (with their folder) come back when missing.
    bool restoreMandatory();

    static QStringList MandatoryItems() { return {QStringLiteral("1004"), QStringLiteral("1002")}; }
    // The ids of an item's ancestor folders, nearest first ("980201" -> "9802", "98").
    static QStringList Ancestors(const QString& id);

    QString lastError() const { return m_error; }

private:
    bool run(const QString& sql, const Params& params);

    Connection& m_conn;
    QString m_usersCode;
    Dataset m_mainQ;
    Dataset m_subQ;
    QString m_error;
};
