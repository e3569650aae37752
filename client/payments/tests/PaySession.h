#pragma once

#include "appsvc/Session.h"
#include "core/SolarDate.h"

#include <QDate>

// The Vanak shop's user of the demo data (user 2, shop 2) in the demo's fiscal year, every right; "today" is
// the workstation's date, as the demo data is dated relative to it.
inline QString DemoToday() {
    return GregorianToSolar(QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")), true);
}

inline void FillShopSession(Session& s) {
    s.rightsForOwner().userDeptList = QStringLiteral("(2,3)");
    s.rightsForOwner().flags.fill(true);
    s.userForOwner().loggedOn = true;
    s.userForOwner().userCode = 2;
    s.userForOwner().userDept = 2;
    s.userForOwner().userYear = DemoToday().left(4).toInt();
    s.constantsForOwner().serverToday = DemoToday();
}
