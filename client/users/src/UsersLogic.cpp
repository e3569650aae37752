/*
 * Holds the logic behind the user list, the user dialog and the access level window, with no
 * widgets involved. Free functions build the user list and picker SQL, copy, clear or reset access
 * rows, and reset passwords. UserEntryLogic loads one user row into m_mainQ, then save() reads it
 * into Values, checks it and writes it through a UnitOfWork with fresh SQL, not by posting the
 * dataset. AccessLevelLogic keeps two datasets on the menu and per-user access tables, and grants
 * or revokes menu ids with single-statement units whose errors land in m_error.
 */
#include "users/UsersLogic.h"

#include "core/Crypto.h"
#include "core/Settings.h"
#include "core/Text.h"
#include "db/Objects.h"
#include "db/QueryRoutines.h"
#include "db/UnitOfWork.h"

#include <QRegularExpression>

namespace {

QString Users() { return QLatin1String(obj::Users); }
QString UsersMenu() { return QLatin1String(obj::UsersMenu); }
QString Menu() { return QLatin1String(obj::Menu); }

// Returns the trimmed text of a field, or an empty string when the dataset has no such field, so
// callers never fail on a missing column.
QString Text(const Dataset& ds, const char* field) {
    const QString name = QLatin1String(field);
    return ds.hasField(name) ? ds.field(name).asString().trimmed() : QString();
}
// Returns 0 when the field is missing. Callers treat that the same as a stored zero.
qint64 Int(const Dataset& ds, const char* field) {
    const QString name = QLatin1String(field);
    return ds.hasField(name) ? ds.field(name).asInt() : 0;
}

}  // namespace

const QStringList& UserKindTitles() {
    static const QStringList t = {QStringLiteral("کاربر"), QStringLiteral("گزارشگیر"), QStringLiteral("راهبر"),
                                  QStringLiteral("نقش")};
    return t;
}

const QStringList& UserPlaceTitles() {
    static const QStringList t = {QStringLiteral("دفتر مرکزی"), QStringLiteral("فروشگاه")};
    return t;
}

// Lists every row with sh_userid above 0, so the row with code 0 never appears.
QStringList UserListInitialSql() {
    return {QStringLiteral("select * from ") + Users(), QStringLiteral("where sh_userid > 0"),
            QStringLiteral("order by sh_userid")};
}

QStringList UserListSql(const UserSearch& search) {
    // The search text is uppercased and passed through ToArabicLetters, and '*' works as a
    // wildcard. "x*" stays a prefix match, while "x" with no wildcard becomes "%x%", a substring
    // match. An empty name gives "%%", which matches every name.
    QString p = ToArabicLetters(search.name.toUpper());
    p.replace(u'*', u'%');
    if (!p.contains(u'%')) p = u'%' + p + u'%';
    QStringList sql = {QStringLiteral("select * from ") + Users(), QStringLiteral("where sh_userid > 0 "),
                       QStringLiteral("and upper(sh_name) like ") + SqlText(p)};
    // An empty kinds list means no kind filter at all. Each kind is written as a number, so
    // nothing typed reaches the in-list.
    if (!search.kinds.isEmpty()) {
        QStringList kinds;
        for (int k : search.kinds) kinds << QString::number(k);
        sql << QStringLiteral("and sh_USERTYPE in (") + kinds.join(u',') + u')';
    }
    sql << QStringLiteral("order by sh_userid");
    return sql;
}

// Refuses only when the row is the logged-on user's own, so a user cannot clear their own access.
bool ClearAccessAllowed(qint64 rowCode, qint64 loggedOnCode) { return rowCode != loggedOnCode; }

// Both pickers leave out code 0 and the target itself. This one keeps only rows with sh_usertype
// 3, while UserPickerFilter keeps all the others.
QString RolePickerFilter(qint64 target) {
    return QStringLiteral("where sh_usertype = 3 and sh_userid not in (0,") + QString::number(target) + u')';
}

QString UserPickerFilter(qint64 target) {
    return QStringLiteral("where sh_usertype <> 3 and sh_userid not in (0,") + QString::number(target) + u')';
}

// An empty filter lists every user, including code 0.
QStringList UserPickerSql(const QString& filter) {
    QStringList sql = {QStringLiteral("select * from ") + Users()};
    if (!filter.isEmpty()) sql << filter;
    sql << QStringLiteral("order by sh_userid");
    return sql;
}

// Both statements share one unit, so the target's old rows are gone only if the copy commits too.
// The result is tryCommit's.
bool CopyUserAccess(Connection& connection, qint64 target, qint64 source) {
    const QString columns = QStringLiteral("CS_SHOW,CS_ADD,CS_EDIT,CS_DELETE,FLAGS,HAS_PARENT");
    UnitOfWork unit(connection);
    unit.add(QStringLiteral("DELETE FROM ") + UsersMenu() + QStringLiteral(" WHERE USERSCODE=:t;"),
             {{QStringLiteral("t"), QString::number(target)}});
    unit.add(QStringLiteral("INSERT INTO ") + UsersMenu() + QStringLiteral("(USERSCODE,MENUID,PARENTID,") + columns +
                 QStringLiteral(")\n\r SELECT :t USERSCODE,MENUID,PARENTID,") + columns + QStringLiteral(" FROM ") +
                 UsersMenu() + QStringLiteral("\n\r where userscode=:s;"),
             {{QStringLiteral("t"), QString::number(target)}, {QStringLiteral("s"), QString::number(source)}});
    return unit.tryCommit();
}

bool ClearUserAccess(Connection& connection, qint64 user) {
    return ExecSql(QStringLiteral("delete from ") + UsersMenu() + QStringLiteral(" where userscode=:u;"), connection,
                   {{QStringLiteral("u"), QString::number(user)}});
}

bool MaintenanceResetAllowed(const Session& session) {
    return session.connection().developerMode && session.user().loggedOn && session.user().userType == 2;
}

// An empty list succeeds without opening a unit. Each user gets its own digest, because
// UserPasswordDigest takes the code as well as the password.
bool ResetPasswords(Connection& connection, const QList<qint64>& codes, const QString& password) {
    if (codes.isEmpty()) return true;
    UnitOfWork unit(connection);
    try {
        for (qint64 code : codes)
            unit.add(QStringLiteral("update ") + Users() + QStringLiteral(" set sh_pass = :d where sh_userid = :u"),
                     {{QStringLiteral("d"), UserPasswordDigest(code, password)}, {QStringLiteral("u"), code}});
    } catch (const std::exception&) {
        return false;
    }
    return unit.tryCommit();
}

// ---- the user dialog ----------------------------------------------------------------------------------------

struct UserEntryLogic::Values {
    // Raw sh_userid text with Latin digits. code holds its numeric value, or 0 when it is not all
    // digits, which check then rejects.
    QString codeText;
    qint64 code = 0;
    QString name;
    // Taken as stored from sh_usertype. place comes from sh_flags.
    int kind = 0;
    int place = 0;
    QString years;
    // These are the typed codes from the shc_ columns, not keys. write resolves them into the sh_
    // key columns.
    QString dept, center, stock1, stock2, detParent, centerParent;
    QString mobile;
    QString start, end;
    QString bdate, edate;
    int suspended = 0;
    int activeMac = 0;
    // For a new user, load starts this equal to the code. save moves it along with the code only
    // while the two still match.
    qint64 ravokKey = 0;
};

// The main query fetches one user by :p1, which load binds. The update table and key field are set
// on it too.
UserEntryLogic::UserEntryLogic(Connection& connection, const Session& session, const Settings& settings)
    : m_conn(connection), m_session(session), m_settings(settings), m_mainQ(&connection) {
    m_mainQ.setSql({QStringLiteral("select * from ") + Users(), QStringLiteral("where sh_userid =:p1")});
    m_mainQ.setUpdateTable(Users());
    m_mainQ.setKeyFields({QStringLiteral("sh_userid")});
}

// A failed open returns quietly and leaves the dataset closed. Only New mode appends a row, which
// it fills with defaults. The year is the first four characters of the server's date, and the
// allowed period runs from year/01/01 to year/12/29.
void UserEntryLogic::load(qint64 code, int mode) {
    m_mode = mode;
    m_originalCode = code;
    m_mainQ.close();
    m_mainQ.setParam(QStringLiteral("p1"), code);
    try {
        m_mainQ.open();
    } catch (const DbError&) {
        return;
    }
    if (mode != New) return;
    const QString year = m_session.constants().serverToday.left(4);
    m_mainQ.append();
    m_mainQ.setValue(QStringLiteral("sh_userid"), code);
    m_mainQ.setValue(QStringLiteral("sh_ravokkey"), code);
    m_mainQ.setValue(QStringLiteral("sh_levels"), QString());
    for (const char* f : {"sh_dept", "sh_center", "sh_stock1", "sh_stock2", "sh_detparentkey", "sh_centerparentkey",
                          "sh_flags", "sh_usertype", "SH_ACTIVEMAC", "sh_SUSPENDED"})
        m_mainQ.setValue(QLatin1String(f), 0);
    for (const char* f :
         {"shc_dept", "shc_center", "shc_stock1", "shc_stock2", "shc_detparentkey", "shc_centerparentkey"})
        m_mainQ.setValue(QLatin1String(f), QStringLiteral("0"));
    m_mainQ.setValue(QStringLiteral("sh_name"), QString());
    m_mainQ.setValue(QStringLiteral("sh_years"), year);
    m_mainQ.setValue(QStringLiteral("sh_bdate"), year + QStringLiteral("/01/01"));
    m_mainQ.setValue(QStringLiteral("sh_edate"), year + QStringLiteral("/12/29"));
    m_mainQ.setValue(QStringLiteral("sh_starttime"), QStringLiteral("00:00"));
    m_mainQ.setValue(QStringLiteral("sh_endtime"), QStringLiteral("24:00"));
}

// Accepts zero-padded HH:MM from 00:00 to 23:59, plus exactly "24:00". So "7:30" and "24:01" fail.
// Zero padding lets check compare times as plain strings.
bool UserEntryLogic::IsTimeText(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^([01][0-9]|2[0-3]):[0-5][0-9]$"));
    return text == QStringLiteral("24:00") || re.match(text).hasMatch();
}

// Reads the current dataset row. Missing fields become empty text or 0, and digits are turned into
// Latin ones so the later checks and number parsing work.
UserEntryLogic::Values UserEntryLogic::read() const {
    Values v;
    v.codeText = LatinDigits(Text(m_mainQ, "sh_userid"));
    v.code = IsNumberText(v.codeText) ? v.codeText.toLongLong() : 0;
    v.name = ToArabicLetters(Text(m_mainQ, "sh_name"));
    v.kind = int(Int(m_mainQ, "sh_usertype"));
    v.place = int(Int(m_mainQ, "sh_flags"));
    v.years = LatinDigits(Text(m_mainQ, "sh_years"));
    v.dept = LatinDigits(Text(m_mainQ, "shc_dept"));
    v.center = LatinDigits(Text(m_mainQ, "shc_center"));
    v.stock1 = LatinDigits(Text(m_mainQ, "shc_stock1"));
    v.stock2 = LatinDigits(Text(m_mainQ, "shc_stock2"));
    v.detParent = LatinDigits(Text(m_mainQ, "shc_detparentkey"));
    v.centerParent = LatinDigits(Text(m_mainQ, "shc_centerparentkey"));
    v.mobile = LatinDigits(Text(m_mainQ, "sh_mobile"));
    v.start = LatinDigits(Text(m_mainQ, "sh_starttime"));
    v.end = LatinDigits(Text(m_mainQ, "sh_endtime"));
    v.bdate = Text(m_mainQ, "sh_bdate");
    v.edate = Text(m_mainQ, "sh_edate");
    // Any nonzero stored value becomes 1.
    v.activeMac = Int(m_mainQ, "SH_ACTIVEMAC") != 0 ? 1 : 0;
    // A role is always suspended.
    v.suspended = v.kind == RoleKind || Int(m_mainQ, "sh_SUSPENDED") != 0 ? 1 : 0;
    v.ravokKey = Int(m_mainQ, "sh_ravokkey");
    return v;
}

// Returns the first problem's message, or an empty string when valid. Times and dates are compared
// as text, so "08:00" < "17:30" holds. Empty dates or years skip their checks, but a years value
// must be exactly 4 digits.
QString UserEntryLogic::check(const Values& v) const {
    if (v.code <= 0) return UsersText::BadCode;
    if (!IsTimeText(v.start) || !IsTimeText(v.end) || v.start > v.end) return UsersText::BadTimes;
    if (!v.bdate.isEmpty() && !v.edate.isEmpty() && v.bdate > v.edate) return UsersText::BadPeriod;
    if (!v.years.isEmpty() && (v.years.size() != 4 || !IsNumberText(v.years))) return UsersText::BadYear;
    return {};
}

// Counts rows with the code. Any count above 0 means the code is taken.
bool UserEntryLogic::codeExists(qint64 code) {
    return GetFieldValueChecked(Users(), QStringLiteral("count(*)"), m_conn, QStringLiteral("where sh_userid = :c"),
                                {{QStringLiteral("c"), code}})
               .toLongLong() > 0;
}

// Queues all statements in one unit, so the row, the moved access rights and the resolved keys
// commit together or not at all. In New mode the insert always carries the digest. In edit mode
// the password changes only when a digest is given, and the row is found by m_originalCode, so the
// code itself can change.
bool UserEntryLogic::write(const Values& v, qint64 code, const QString& digest) {
    Params p = {
        {QStringLiteral("code"), code},          {QStringLiteral("name"), v.name},
        {QStringLiteral("kind"), v.kind},        {QStringLiteral("place"), v.place},
        {QStringLiteral("years"), v.years},      {QStringLiteral("cdept"), v.dept},
        {QStringLiteral("ccenter"), v.center},   {QStringLiteral("cstock1"), v.stock1},
        {QStringLiteral("cstock2"), v.stock2},   {QStringLiteral("cdet"), v.detParent},
        {QStringLiteral("cic"), v.centerParent}, {QStringLiteral("bdate"), v.bdate},
        {QStringLiteral("edate"), v.edate},      {QStringLiteral("st"), v.start},
        {QStringLiteral("et"), v.end},           {QStringLiteral("mobile"), v.mobile},
        {QStringLiteral("susp"), v.suspended},   {QStringLiteral("mac"), v.activeMac},
        {QStringLiteral("ravok"), v.ravokKey},
    };
    UnitOfWork unit(m_conn);
    if (m_mode == New) {
        p.insert(QStringLiteral("pass"), digest);
        unit.add(QStringLiteral("insert into ") + Users() +
                     QStringLiteral(
                         " (sh_userid, sh_name, sh_pass, sh_usertype, sh_flags, sh_years, shc_dept, shc_center,"
                         " shc_stock1, shc_stock2, shc_detparentkey, shc_centerparentkey, sh_bdate, sh_edate,"
                         " sh_starttime, sh_endtime, sh_mobile, sh_SUSPENDED, SH_ACTIVEMAC, sh_ravokkey, sh_levels)"
                         " values (:code, :name, :pass, :kind, :place, :years, :cdept, :ccenter, :cstock1,"
                         " :cstock2, :cdet, :cic, :bdate, :edate, :st, :et, :mobile, :susp, :mac, :ravok, '')"),
                 p);
    } else {
        p.insert(QStringLiteral("old"), m_originalCode);
        QString set = QStringLiteral(
            "sh_userid = :code, sh_name = :name, sh_usertype = :kind, sh_flags = :place, sh_years = :years,"
            " shc_dept = :cdept, shc_center = :ccenter, shc_stock1 = :cstock1, shc_stock2 = :cstock2,"
            " shc_detparentkey = :cdet, shc_centerparentkey = :cic, sh_bdate = :bdate, sh_edate = :edate,"
            " sh_starttime = :st, sh_endtime = :et, sh_mobile = :mobile, sh_SUSPENDED = :susp, SH_ACTIVEMAC = :mac,"
            " sh_ravokkey = :ravok");
        if (!digest.isEmpty()) {
            set += QStringLiteral(", sh_pass = :pass");
            p.insert(QStringLiteral("pass"), digest);
        }
        unit.add(QStringLiteral("update ") + Users() + QStringLiteral(" set ") + set +
                     QStringLiteral(" where sh_userid = :old"),
                 p);
        // The rights go with the user: left behind, whoever gets the old code would inherit them.
        if (code != m_originalCode)
            unit.add(QStringLiteral("update ") + UsersMenu() +
                         QStringLiteral(" set USERSCODE = :new where USERSCODE = :old"),
                     {{QStringLiteral("new"), QString::number(code)},
                      {QStringLiteral("old"), QString::number(m_originalCode)}});
    }
    // The six codes resolve to their keys in the same request; a code that matches nothing gives 0. The numeric
    // ones only when they are digits, bound as numbers.
    Params r = {{QStringLiteral("code"), code},
                {QStringLiteral("center"), v.center},
                {QStringLiteral("det"), v.detParent},
                {QStringLiteral("ic"), v.centerParent}};
    // For a code that is not all digits, the SQL gets the literal 0 and no parameter is bound. For
    // example, dept "12" binds :dept as 12 and yields an isnull subselect, while dept "" yields
    // "0". center, det and ic are always bound, as text.
    auto numeric = [&r](const QString& typed, const QString& param, const QString& select) {
        if (!IsNumberText(typed)) return QStringLiteral("0");
        r.insert(param, typed.toLongLong());
        return QStringLiteral("isnull((") + select + QStringLiteral("), 0)");
    };
    const QString dept = numeric(v.dept, QStringLiteral("dept"),
                                 QStringLiteral("select dpt_Num from _VavIR_4rarur.dbo._depts where dpt_code = :dept"));
    const QString stock1 = numeric(v.stock1, QStringLiteral("s1"),
                                   QStringLiteral("select st_key from _VavIR_4rarur.dbo._Stocks where st_code = :s1"));
    const QString stock2 = numeric(v.stock2, QStringLiteral("s2"),
                                   QStringLiteral("select st_key from _VavIR_4rarur.dbo._Stocks where st_code = :s2"));
    unit.add(
        QStringLiteral("update ") + Users() + QStringLiteral(" set sh_dept = ") + dept +
            QStringLiteral(
                ", sh_center = isnull((select sc_key from _VavIR_4rarur.dbo._SalesCenters where sc_code = :center), 0)"
                ", sh_stock1 = ") +
            stock1 + QStringLiteral(", sh_stock2 = ") + stock2 +
            QStringLiteral(
                ", sh_detparentkey = isnull((select det_key from _VavIR_4rarur.dbo._dets where det_code = :det), 0)"
                ", sh_centerparentkey = isnull((select ic_key from _VavIR_4rarur.dbo._InvCenters where ic_code = :ic), 0)"
                " where sh_userid = :code"),
        r);
    // On failure, m_error gets the unit's error class and message. save then reports SaveFailed.
    if (unit.tryCommit()) return true;
    m_error = unit.lastErrorClass() + QStringLiteral(": ") + unit.lastErrorMessage();
    return false;
}

// The order is read, check, password rules, taken-code check, then write. A DbError from a lookup
// ends in Failed with m_error set. A failed write in edit mode also ends in Failed.
UserEntryLogic::Outcome UserEntryLogic::save(const QString& password, bool codeTyped) {
    m_message.clear();
    m_error.clear();
    Values v = read();
    m_message = check(v);
    if (!m_message.isEmpty()) return Outcome::Invalid;
    qint64 code = v.code;
    const bool codeChanged = code != m_originalCode;

    // The stored digest holds the code: a new code needs a new password typed with it.
    if (m_mode != New && codeChanged && password.isEmpty()) {
        m_message = UsersText::OtherPassword;
        return Outcome::Invalid;
    }
    // A new user with no typed password takes the settings preset. With no preset, saving is
    // refused.
    QString plain = password;
    if (m_mode == New && plain.isEmpty()) {
        const std::optional<QString> preset = m_settings.newUserPassword();
        if (!preset) {
            m_message = UsersText::OtherPassword;
            return Outcome::Invalid;
        }
        plain = *preset;
    }
    try {
        // In edit mode and for a typed new code, a code already in use is refused before writing.
        // A proposed new code is not checked up front. A failed insert is handled by the retry
        // loop below.
        if (codeChanged && (m_mode != New || codeTyped) && codeExists(code)) {
            m_message = UsersText::CodeTaken;
            return Outcome::Invalid;
        }
        // A proposed code another administrator took meanwhile: the next free one, a few times at most.
        for (int attempt = 0; attempt < 5; ++attempt) {
            // Recomputed on each attempt, because the digest depends on the code, which may
            // change.
            QString digest;
            try {
                if (!plain.isEmpty()) digest = UserPasswordDigest(code, plain);
            } catch (const std::exception&) {
                m_message = UsersText::OtherPassword;
                return Outcome::Invalid;
            }
            if (write(v, code, digest)) {
                m_savedCode = code;
                // The row was written by SQL, so the dataset's pending edit or appended row is
                // dropped rather than posted. m_savedCode can differ from the loaded code when a
                // later number was taken.
                if (m_mainQ.state() == Dataset::State::Edit || m_mainQ.state() == Dataset::State::Insert)
                    m_mainQ.cancel();
                return Outcome::Saved;
            }
            // A retry makes sense only when a new user's insert failed because the code now
            // exists. Any other failure ends the loop and goes to SaveFailed, as does running out
            // of five attempts.
            if (m_mode != New || !codeExists(code)) break;
            if (codeTyped) {
                m_message = UsersText::CodeTaken;
                return Outcome::Invalid;
            }
            // Asks for the next free sh_userid.
            const qint64 next = GetNextNumberChecked(Users(), QStringLiteral("sh_userid"), m_conn, QString(), 1);
            if (v.ravokKey == code) v.ravokKey = next;
            code = next;
        }
    } catch (const DbError& e) {
        m_error = e.errorClass() + QStringLiteral(": ") + e.message();
    }
    m_message = UsersText::SaveFailed;
    return Outcome::Failed;
}

// ---- the access level window --------------------------------------------------------------------------------

AccessLevelLogic::AccessLevelLogic(Connection& connection, const QString& usersCode)
    : m_conn(connection), m_usersCode(usersCode), m_mainQ(&connection), m_subQ(&connection) {
    // Always lists folders, meaning top rows (parent_id '0') and rows with has_parent = 1. It adds
    // leaf items only when the user has no access row for them yet. checks is 1 for those non-top
    // leaf rows. :P1 is bound as a number here, while :p1 below is bound as text.
    m_mainQ.setSql({
        QStringLiteral(
            "select distinct id,parent_id,title,has_parent,iif(PARENT_ID<>0 and HAS_PARENT = 0,1,0) checks from ("),
        QStringLiteral("select id,parent_id,title,has_parent from ") + Menu(),
        QStringLiteral("where (parent_id='0' or has_parent=1)"),
        QStringLiteral("union all"),
        QStringLiteral("select id,parent_id,title,has_parent from ") + Menu(),
        QStringLiteral("where ID not in "),
        QStringLiteral("(select MENUID from ") + UsersMenu() + u' ',
        QStringLiteral("where userscode=:P1)"),
        QStringLiteral("and not (parent_id='0' or has_parent=1)) Q"),
        QStringLiteral("order by ID"),
    });
    // Lists the user's access rows, each with its menu title. checks is 1 for non-top leaf rows
    // whose FLAGS is nonzero.
    m_subQ.setSql({
        QStringLiteral("select ") + UsersMenu() + QStringLiteral(".*, (select title from ") + Menu() +
            QStringLiteral(" where ") + Menu() +
            QStringLiteral(".id=menuid) Title,iif(PARENTID<>0 and FLAGS<>0  and "
                           "HAS_PARENT = 0,1,0) checks from ") +
            UsersMenu(),
        QStringLiteral("where userscode=:p1"),
        QStringLiteral("order by menuid"),
    });
    m_mainQ.setParam(QStringLiteral("P1"), m_usersCode.toLongLong());
    m_subQ.setParam(QStringLiteral("p1"), m_usersCode);
}

// Each dataset is reopened on its own. A failed open is swallowed and leaves that one closed, and
// the other is still refreshed.
void AccessLevelLogic::refresh() {
    for (Dataset* q : {&m_mainQ, &m_subQ}) {
        q->close();
        try {
            q->open();
        } catch (const DbError&) {
        }
    }
}

// Drops two characters at a time while more than two remain. For example, "010203" gives "0102"
// and then "01".
QStringList AccessLevelLogic::Ancestors(const QString& id) {
    QStringList up;
    QString s = id;
    while (s.size() > 2) {
        s.chop(2);
        up << s;
    }
    return up;
}

// Clears m_error first, so after a call it describes only this statement's failure.
bool AccessLevelLogic::run(const QString& sql, const Params& params) {
    m_error.clear();
    UnitOfWork unit(m_conn);
    unit.add(sql, params);
    if (unit.tryCommit()) return true;
    m_error = unit.lastErrorClass() + QStringLiteral(": ") + unit.lastErrorMessage();
    return false;
}

// Each id brings its ancestors too, so granting an item also grants the folders above it.
// Parameter names come from p.size(). With ids {"0102", …}, the first id uses :i1 and :i2 ("0102",
// "01"), then d0 and f0, and the next id starts at :i5. The not-exists clause skips items the user
// already has, so repeated or overlapping ids insert nothing twice. New rows get CS_SHOW 1, the
// other rights 0, and FLAGS 1.
bool AccessLevelLogic::send(const QStringList& ids) {
    if (ids.isEmpty()) return true;
    Params p = {{QStringLiteral("u"), m_usersCode}};
    QStringList items;
    QStringList below;
    for (int i = 0; i < ids.size(); ++i) {
        for (const QString& id : QStringList{ids[i]} + Ancestors(ids[i])) {
            const QString name = QStringLiteral("i%1").arg(p.size());
            p.insert(name, id);
            items << u':' + name;
        }
        const QString d = QStringLiteral("d%1").arg(i);
        const QString f = QStringLiteral("f%1").arg(i);
        p.insert(d, ids[i] + u'%');
        p.insert(f, ids[i]);
        // A folder brings every item whose id starts with its own.
        below << QStringLiteral(" or (m.id like :") + d + QStringLiteral(" and exists (select 1 from ") + Menu() +
                     QStringLiteral(" f where f.id = :") + f + QStringLiteral(" and f.has_parent = 1))");
    }
    const QString sql = QStringLiteral("insert into ") + UsersMenu() +
                        QStringLiteral(
                            " (USERSCODE,MENUID,PARENTID,CS_SHOW,CS_ADD,CS_EDIT,CS_DELETE,FLAGS,HAS_PARENT)\r\n"
                            "select :u, m.id, m.parent_id, 1, 0, 0, 0, 1, m.has_parent from ") +
                        Menu() + QStringLiteral(" m\r\nwhere (m.id in (") + items.join(u',') + u')' +
                        below.join(QString()) + QStringLiteral(")\r\nand not exists (select 1 from ") + UsersMenu() +
                        QStringLiteral(" x where x.USERSCODE = :u and x.MENUID = m.id)");
    return run(sql, p);
}

// Removes each id together with every menu id that starts with it, so revoking a folder also
// revokes everything beneath it. Ancestors are left as they are.
bool AccessLevelLogic::remove(const QStringList& ids) {
    if (ids.isEmpty()) return true;
    Params p = {{QStringLiteral("u"), m_usersCode}};
    QStringList terms;
    for (int i = 0; i < ids.size(); ++i) {
        const QString name = QStringLiteral("m%1").arg(i);
        p.insert(name, ids[i] + u'%');
        terms << QStringLiteral("menuid like :") + name;
    }
    return run(QStringLiteral("delete from ") + UsersMenu() + QStringLiteral(" where USERSCODE = :u and (") +
                   terms.join(QStringLiteral(" or ")) + u')',
               p);
}

// The column name is put into the SQL text, so only the four listed rights are accepted, in any
// letter case. Any other name returns false without touching the database.
bool AccessLevelLogic::setFlag(const QString& menuId, const QString& field, bool on) {
    static const QStringList flags = {QStringLiteral("CS_SHOW"), QStringLiteral("CS_ADD"), QStringLiteral("CS_EDIT"),
                                      QStringLiteral("CS_DELETE")};
    const QString f = field.toUpper();
    if (!flags.contains(f)) return false;
    return run(QStringLiteral("update ") + UsersMenu() + QStringLiteral(" set ") + f +
                   QStringLiteral(" = :v where USERSCODE = :u and MENUID = :m"),
               {{QStringLiteral("v"), on ? 1 : 0}, {QStringLiteral("u"), m_usersCode}, {QStringLiteral("m"), menuId}});
}

// Goes through send, so ancestors and folder contents come along, and items the user already has
// keep their current rights.
bool AccessLevelLogic::restoreMandatory() { return send(MandatoryItems()); }
