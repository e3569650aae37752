#pragma once

#include "appsvc/Session.h"

// The demo's users as the logon would load them: the Vanak and Tajrish shops (restricted to their own
// customers) and the head office (every shop).
enum class DemoUser { Vanak, Tajrish, HeadOffice };

inline void FillCustomerSession(Session& s, DemoUser who) {
    LoggedOnUser& u = s.userForOwner();
    u.loggedOn = true;
    switch (who) {
    case DemoUser::Vanak:
        u.userCode = 2;
        u.userDept = 2;
        u.userDetParentKey = 3;
        u.userCenterParentKey = 200;
        u.unrestrictedUser = false;
        u.workStartTime = QStringLiteral("00:00");
        u.workEndTime = QStringLiteral("24:00");
        break;
    case DemoUser::Tajrish:
        u.userCode = 3;
        u.userDept = 3;
        u.userDetParentKey = 4;
        u.userCenterParentKey = 300;
        u.unrestrictedUser = false;
        u.workStartTime = QStringLiteral("09:00");
        u.workEndTime = QStringLiteral("21:00");
        break;
    case DemoUser::HeadOffice:
        u.userCode = 1;
        u.userDept = 1;
        u.userDetParentKey = 2;
        u.userCenterParentKey = 100;
        u.unrestrictedUser = true;
        u.workStartTime = QStringLiteral("00:00");
        u.workEndTime = QStringLiteral("24:00");
        break;
    }
    s.rightsForOwner().userDeptList = QStringLiteral("(2,3)");
    s.rightsForOwner().flags.fill(true);
}
