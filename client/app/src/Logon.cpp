/*
 * Checks a typed user code or name and its password against the users table, fills the session's
 * logged-on user from the matching row, and resets a forgotten password by SMS; a second class
 * replaces the logged-on user's password. logOn turns the typed text into a code through
 * resolveId, opens m_logonQ with that code and a digest of the password, and then fills the user
 * either from that row or, with the master password, from m_adminQ. It finishes by opening
 * m_userQ, putting the code on the connection and loading the rights. refuse and fillUser both
 * write the session's owner-side user.
 */
#include "Logon.h"

#include "Prompter.h"
#include "core/Crypto.h"
#include "core/ProcessorId.h"
#include "core/Settings.h"
#include "core/Text.h"
#include "db/Objects.h"
#include "db/QueryRoutines.h"

#include <QRandomGenerator>

namespace {

// The shared head of the three user queries; each setSql call adds its own where lines after it.
const QString kUserRow = QStringLiteral("select * from ") + QLatin1String(obj::Users);

// Only plain spaces are removed, so "a b" and "ab" resolve alike; the name query strips spaces
// from sh_name in the same way, so both sides compare without them.
QString WithoutSpaces(const QString& text) { return ReplaceAll(QStringLiteral(" "), QString(), text); }

}  // namespace

// By default the machine id is ProcessorId as decimal text, read on each call; setMachineIdSource
// can replace it. All three datasets use the data module's connection.
Logon::Logon(DataModule& dataModule, Session& session, Settings& settings, Prompter& prompter)
    : m_dm(dataModule),
      m_session(session),
      m_settings(settings),
      m_prompter(prompter),
      m_machineId([] { return QString::number(ProcessorId()); }),
      m_logonQ(&dataModule.connection()),
      m_adminQ(&dataModule.connection()),
      m_userQ(&dataModule.connection()) {
    // Both code and digest are in the where clause, so a wrong password gives an empty result
    // rather than a row to compare.
    m_logonQ.setSql({kUserRow, QStringLiteral("where sh_userid = :uid"), QStringLiteral("and sh_pass = :pwd")});
    // Code alone, for the master password path, which has no user digest to match.
    m_adminQ.setSql({kUserRow, QStringLiteral("where sh_userid=:p1")});
    // The same query as m_adminQ, but this one stays open after a logon for userQ() readers.
    m_userQ.setSql({kUserRow, QStringLiteral("where sh_userid=:p1")});
}

// For ByName the code comes from the database. For any other method the text itself must be a
// number: "12" gives 12 and "1a" gives nullopt.
std::optional<qint64> Logon::resolveId(int method, const QString& id) {
    if (method == ByName) {
        // No user of that name gives 0, which matches no row.
        return GetFieldValue(QLatin1String(obj::Users), QStringLiteral("sh_userid"), m_dm.connection(),
                             QStringLiteral("where replace(sh_name,' ','')=:name"), {{QStringLiteral("name"), id}})
            .toLongLong();
    }
    if (!IsNumberText(id)) return std::nullopt;
    bool ok = false;
    const qint64 code = id.toLongLong(&ok);
    // toLongLong also fails on overflow, so digits beyond the qint64 range give nullopt rather
    // than a wrapped code.
    if (!ok) return std::nullopt;
    return code;
}

// Only these four fields are reset; the others keep whatever an earlier fillUser wrote.
void Logon::refuse() {
    LoggedOnUser& u = m_session.userForOwner();
    u.loggedOn = false;
    u.userName = LogonText::NoUser;
    u.userCode = 0;
    u.userRavokKey = 0;
    // Clears the user code that a successful logon puts on the connection.
    m_dm.connection().setUserCode(std::nullopt);
}

// Works on m_logonQ and m_adminQ alike, since both select every column of the users table.
void Logon::fillUser(const Dataset& row) {
    LoggedOnUser& u = m_session.userForOwner();
    u.userCode = row.field(QStringLiteral("sh_userid")).asInt();
    u.userRavokKey = row.field(QStringLiteral("sh_ravokkey")).asInt();
    u.userName = row.field(QStringLiteral("sh_name")).asString();
    u.userMobile = row.field(QStringLiteral("sh_mobile")).asString();
    u.workStartTime = row.field(QStringLiteral("sh_starttime")).asString();
    u.workEndTime = row.field(QStringLiteral("sh_endtime")).asString();
    u.defaultDept = row.field(QStringLiteral("sh_dept")).asInt();
    u.defaultCenter = row.field(QStringLiteral("sh_center")).asInt();
    u.userStock1 = row.field(QStringLiteral("sh_stock1")).asInt();
    u.userStock2 = row.field(QStringLiteral("sh_stock2")).asInt();
    u.userDept = row.field(QStringLiteral("sh_dept")).asInt();
    u.userDetParentKey = row.field(QStringLiteral("sh_detparentkey")).asInt();
    u.userCenterParentKey = row.field(QStringLiteral("sh_centerparentkey")).asInt();
    u.userYear = int(row.field(QStringLiteral("sh_years")).asInt());
    u.userBeginDate = row.field(QStringLiteral("sh_bdate")).asString();
    u.userEndDate = row.field(QStringLiteral("sh_edate")).asString();
    // Only a sh_flags of 0 makes the user unrestricted; any other value restricts them.
    u.unrestrictedUser = row.field(QStringLiteral("sh_flags")).asInt() == 0;
    u.userType = int(row.field(QStringLiteral("sh_usertype")).asInt());
}

Logon::Outcome Logon::logOn(int method, const QString& nameText, const QString& password) {
    // Closed first, so a refused attempt leaves no earlier user's row open.
    m_userQ.close();
    // Checked before any query, against the settings value rather than the user's row.
    const bool master = m_settings.masterPasswordMatches(password);
    // Zeroed from the start, so a refusal or a DbError raised midway does not keep the previous
    // user's code.
    m_session.userForOwner().userCode = 0;

    // For ByCode, resolveId then needs the cleaned text to be digits only.
    const QString id = WithoutSpaces(ToArabicLetters(nameText));
    const std::optional<qint64> code = resolveId(method, id);
    if (!code) {
        m_prompter.info(LogonText::Refused);
        return Outcome::StayOpen;
    }
    // The text compared with the row's sh_userid. For ByName it is the looked-up code in decimal;
    // for ByCode it is the typed text itself, so a typed "07" queries code 7 but compares "07"
    // with the row's "7".
    const QString idText = method == ByName ? QString::number(*code) : id;

    // The digest is made from the numeric code as well as the password, so the same password gives
    // a different digest for each user.
    const QString digest = UserPasswordDigest(*code, password);
    m_logonQ.close();
    m_logonQ.setParam(QStringLiteral("uid"), *code);
    m_logonQ.setParam(QStringLiteral("pwd"), digest);
    m_logonQ.open();
    // Stored before the checks: it is compared with sh_macaddress below and written back to the
    // row after a logon.
    m_session.userForOwner().machineId = m_machineId();

    // Needs a row, the same id text, and a non-null stored digest equal to the one just made.
    bool valid = !m_logonQ.isEmpty() && m_logonQ.field(QStringLiteral("sh_userid")).asString() == idText &&
                 !m_logonQ.field(QStringLiteral("sh_pass")).isNull() &&
                 m_logonQ.field(QStringLiteral("sh_pass")).asString() == digest;
    // When SH_ACTIVEMAC is 1, the user may log on only from the machine id last written to
    // sh_macaddress; a null or any other value skips this check.
    if (valid && !m_logonQ.field(QStringLiteral("SH_ACTIVEMAC")).isNull() &&
        m_logonQ.field(QStringLiteral("SH_ACTIVEMAC")).asInt() == 1)
        valid = m_logonQ.field(QStringLiteral("sh_macaddress")).asString() == m_session.user().machineId;
    // A sh_SUSPENDED of 1 refuses an otherwise valid logon.
    if (valid && m_logonQ.field(QStringLiteral("sh_SUSPENDED")).asInt() == 1) valid = false;

    // valid is not consulted on this path, so neither the workstation check nor the suspension
    // check applies here.
    if (master) {
        // The administrators' override: any workstation, any hours, but only for a user that exists.
        m_adminQ.close();
        m_adminQ.setParam(QStringLiteral("p1"), *code);
        m_adminQ.open();
        // No row for the code means a refusal, even with the master password.
        if (m_adminQ.isEmpty()) {
            m_adminQ.close();
            m_prompter.info(LogonText::Refused);
            refuse();
            return Outcome::Refused;
        }
        fillUser(m_adminQ);
        m_adminQ.close();
        LoggedOnUser& u = m_session.userForOwner();
        // These hours replace the ones fillUser just read.
        u.workStartTime = QStringLiteral("00:00");
        u.workEndTime = QStringLiteral("24:00");
    } else if (!valid) {
        m_prompter.info(LogonText::Refused);
        refuse();
        return Outcome::Refused;
    } else {
        fillUser(m_logonQ);
    }
    // The non-master refusal returns before this line with the query still open; the next attempt
    // closes it before reopening.
    m_logonQ.close();

    // Read back from the session, so this is the row's code, not the typed text.
    const qint64 userCode = m_session.user().userCode;
    m_userQ.setParam(QStringLiteral("p1"), userCode);
    // Left open after the logon; userQ() hands it to other windows.
    m_userQ.open();

    // The raw typed text and method are saved, so the logon dialog can refill them on its next
    // show.
    m_settings.setLastLogin(nameText);
    m_settings.setLastLoginType(method);

    m_dm.connection().setUserCode(userCode);
    m_dm.access().GetOtherAccess(userCode);
    // Records this workstation for the user, so with SH_ACTIVEMAC set, the next logon passes only
    // from here. ExecSql's result is not checked.
    ExecSql(QStringLiteral("update ") + QLatin1String(obj::Users) +
                QStringLiteral(" set sh_macaddress=:mac where sh_userid=:uid;"),
            m_dm.connection(),
            {{QStringLiteral("mac"), m_session.user().machineId}, {QStringLiteral("uid"), userCode}});
    // Reached only after the rights query and the update; a DbError before this skips it, and the
    // dialog's handler then clears loggedOn.
    m_session.userForOwner().loggedOn = true;
    m_dm.GetConstant();
    return Outcome::LoggedOn;
}

// Unlike logOn, this function never touches the session: it only reads the row, sends the message
// and updates sh_pass.
void Logon::forgotPassword(int method, const QString& nameText, const SmsAccount& account) {
    // The text is uppercased as well, which logOn does not do; for a code made of digits this
    // changes nothing.
    const QString id = WithoutSpaces(ToArabicLetters(nameText).toUpper());
    const std::optional<qint64> code = resolveId(method, id);
    if (!code) {
        m_prompter.info(LogonText::Refused);
        return;
    }
    // The row decides: its code feeds the digest and the update, so " 7" and "07" reach user 7 alike.
    Dataset row(&m_dm.connection());
    row.setSql({QStringLiteral("select sh_userid, sh_mobile from ") + QLatin1String(obj::Users),
                QStringLiteral("where sh_userid=:uid")});
    row.setParam(QStringLiteral("uid"), *code);
    QString mobile;
    qint64 userCode = 0;
    // A DbError during the read is handled like a row without a mobile.
    try {
        row.open();
        if (!row.isEmpty()) {
            mobile = row.field(QStringLiteral("sh_mobile")).asString();
            userCode = row.field(QStringLiteral("sh_userid")).asInt();
        }
    } catch (const DbError&) {
        mobile.clear();
    }
    // An absent row, a failed query and a mobile of any length other than 11 characters all end
    // here with the same message.
    if (mobile.size() != 11) {
        m_prompter.info(LogonText::ProfileIncomplete);
        return;
    }
    // Four asterisks, then the first seven characters: "12345678901" is shown as "****1234567".
    const QString masked = QStringLiteral("****") + mobile.left(7);
    if (!m_prompter.confirm(QStringLiteral("رمز جديد به ") + masked +
                            QStringLiteral(" ارسال خواهد شد. ادامه مي دهيد؟")))
        return;

    // bounded(999999) gives 0 to 999998, written without leading zeros, so the new password has
    // one to six digits.
    const QString newPassword = QString::number(QRandomGenerator::system()->bounded(999999));
    // Uses the row's code, the same value logOn feeds into the digest.
    const QString digest = UserPasswordDigest(userCode, newPassword);
    int result = 0;
    try {
        // Only a result of 1 counts as accepted; an SmsError is treated like any other failure.
        result = SendGroupSmsSimple(account, {mobile}, QStringLiteral("سلام رمز جديد شما ") + newPassword);
    } catch (const SmsError&) {
        result = 0;
    }
    // Until this point the stored password is unchanged.
    if (result != 1) {
        m_prompter.info(LogonText::TryAgain);
        return;
    }
    const bool stored =
        ExecSql(QStringLiteral("update ") + QLatin1String(obj::Users) +
                    QStringLiteral(" set sh_pass=:pwd where sh_userid=:uid;"),
                m_dm.connection(), {{QStringLiteral("pwd"), digest}, {QStringLiteral("uid"), userCode}});
    // The message with the new password is already out: say so when it could not be stored.
    m_prompter.info(stored ? LogonText::NewPasswordSent : LogonText::TryAgain);
}

// Selects the user's row by code and old digest, and is set up to write back to the users table
// keyed on sh_userid, so post updates that row.
ChangePassword::ChangePassword(Connection& connection, const Session& session, Prompter& prompter)
    : m_session(session), m_prompter(prompter), m_mainQ(&connection) {
    m_mainQ.setSql({QStringLiteral("select * from sh_sale.dbo.SH_USERS"), QStringLiteral("where sh_userid = :uid"),
                    QStringLiteral("and sh_pass = :pwd")});
    m_mainQ.setUpdateTable(QLatin1String(obj::Users));
    m_mainQ.setKeyFields({QStringLiteral("sh_userid")});
}

ChangePassword::Outcome ChangePassword::change(const QString& oldPass, const QString& newPass,
                                               const QString& confirmPass) {
    // Checked before any query; StayOpen lets the user type the confirmation again.
    if (newPass != confirmPass) {
        m_prompter.info(QStringLiteral(".تكرار رمز را دوباره وارد كنيد"));
        return Outcome::StayOpen;
    }
    const qint64 userCode = m_session.user().userCode;
    const QString oldDigest = UserPasswordDigest(userCode, oldPass);
    m_mainQ.close();
    m_mainQ.setParam(QStringLiteral("uid"), userCode);
    m_mainQ.setParam(QStringLiteral("pwd"), oldDigest);
    m_mainQ.open();
    // No row gives an empty string, which does not equal the digest, so a wrong old password falls
    // into the next branch.
    const QString stored = m_mainQ.isEmpty() ? QString() : m_mainQ.field(QStringLiteral("sh_pass")).asString();
    if (stored != oldDigest) {
        m_prompter.info(QStringLiteral(".اطلاعات وارده نادرست است"));
        // A wrong old password closes the dialog instead of allowing another try.
        return Outcome::Close;
    }
    const QString newDigest = UserPasswordDigest(userCode, newPass);
    m_mainQ.edit();
    m_mainQ.setValue(QStringLiteral("sh_userid"), userCode);
    m_mainQ.setValue(QStringLiteral("sh_pass"), newDigest);
    try {
        m_mainQ.post();
    } catch (const DbError&) {
        m_mainQ.cancel();
        m_prompter.info(QStringLiteral("لطفا رمز عبور ديگري را وارد کنيد."));
        return Outcome::StayOpen;
    }
    // Read back after post; if the field does not hold the new digest, the change counts as
    // failed.
    if (m_mainQ.field(QStringLiteral("sh_pass")).asString() != newDigest) {
        m_prompter.info(QStringLiteral("لطفا رمز عبور ديگري را وارد کنيد."));
        return Outcome::StayOpen;
    }
    return Outcome::Changed;
}
