#pragma once

#include "appsvc/Session.h"
#include "db/Dataset.h"

// The logged-on user's rights, read once per logon through sh_vwmenuitems (kept open as MenuAccessQ) and the
// shop items under menu folder 97. The server does not check these rights again; windows decide from them.
class AccessControl {
public:
    AccessControl(Connection& connection, Session& session);

    // Loads the user's rights and computes UserDeptList (from the session's UserDept) and the right flags into
    // the session. A failing query raises DbError to the logon, which then stops.
    void GetOtherAccess(qint64 userCode);

    // True when the loaded rights hold a row whose `column` equals the value, ignoring letter case.
    // Used with "Form_Name" for command tags and "Menu_Name" for menu items.
    bool CheckAccessItems(const QString& value, const QString& column);

    // "(dept)" when there are no shop tags; "(tags)" when the user's own shop is among them; else
    // "(dept,tags)". Tags keep the order the server returned.
    static QString BuildUserDeptList(qint64 userDept, const QStringList& tags);

    const Dataset& menuAccess() const { return m_menuAccessQ; }

private:
    Connection& m_conn;
    Session& m_session;
    Dataset m_menuAccessQ;
};
