/*
 * Loads the logged-on user's rights into the Session's Rights group. The constructor prepares a
 * menu-items query filtered by user code. GetOtherAccess reopens it for one user and reads the
 * shop tags of that user's entries under the shops menu folder. It then builds the shop list and
 * sets every flag by looking up its tag in that open query. CheckAccessItems answers only from the
 * query GetOtherAccess last opened, so it is meaningful only after a GetOtherAccess call.
 */
#include "appsvc/AccessControl.h"

#include "db/Objects.h"

AccessControl::AccessControl(Connection& connection, Session& session)
    : m_conn(connection), m_session(session), m_menuAccessQ(&connection) {
    m_menuAccessQ.setSql({QStringLiteral("select * from ") + QLatin1String(obj::VwMenuItems),
                          QStringLiteral("where userscode=:p1"), QStringLiteral("order by menu_name")});
}

// The own shop goes first unless a tag equals it after trimming, and the comparison is on the
// whole text. With dept 5: no tags give "(5)"; {"15","25"} give "(5,15,25)"; {"12","5"} give
// "(12,5)"; {"55"} gives "(5,55)".
QString AccessControl::BuildUserDeptList(qint64 userDept, const QStringList& tags) {
    const QString dept = QString::number(userDept);
    if (tags.isEmpty()) return QLatin1Char('(') + dept + QLatin1Char(')');
    const QString list = tags.join(QLatin1Char(','));
    for (const QString& t : tags)
        if (t.trimmed() == dept) return QLatin1Char('(') + list + QLatin1Char(')');
    return QLatin1Char('(') + dept + QLatin1Char(',') + list + QLatin1Char(')');
}

void AccessControl::GetOtherAccess(qint64 userCode) {
    // The query is closed before the parameter is set, so that the reopen runs with the new user
    // code.
    m_menuAccessQ.close();
    m_menuAccessQ.setParam(QStringLiteral("p1"), userCode);
    m_menuAccessQ.open();

    const QString sql =
        QStringList{
            QStringLiteral("select TAGS from ") + QLatin1String(obj::UsersMenu) + QLatin1Char(',') +
                QLatin1String(obj::Menu),
            QStringLiteral("where id=menuid"),
            QStringLiteral("and userscode=") + QString::number(userCode),
            QStringLiteral("and parentid=") + QString::number(ShopsMenuFolder),
        }
            .join(QStringLiteral("\r\n"));
    const ExecResult r = m_conn.execute(sql);
    QStringList tags;
    if (const ResultSet* rs = r.lastRows()) {
        // If no TAGS column is found, indexOf is negative and the first column is read instead.
        const int i = std::max(0, rs->indexOf(QStringLiteral("TAGS")));
        for (const QVariantList& row : rs->rows) tags.append(row.value(i).toString());
    }

    Rights& rights = m_session.rightsForOwner();
    // The shop list is built from the user's department already in the Session, so the logon must
    // have set userDept before this call.
    rights.userDeptList = BuildUserDeptList(m_session.user().userDept, tags);
    // Flag i is looked up with tag i, which keeps flags in the order of the Right enum.
    for (int i = 0; i < kRightCount; ++i)
        rights.flags[i] = CheckAccessItems(QLatin1String(kRightTags[i]), QStringLiteral("Form_Name"));
}

bool AccessControl::CheckAccessItems(const QString& value, const QString& column) {
    // Returns false if the query is not open or lacks the column. The lookup ignores letter case,
    // so "csprint" matches "CSPRINT".
    if (!m_menuAccessQ.isOpen() || !m_menuAccessQ.hasField(column)) return false;
    return m_menuAccessQ.locate(column, value.toUpper(), Qt::CaseInsensitive);
}
