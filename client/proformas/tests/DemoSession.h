#pragma once

#include "appsvc/Session.h"
#include "core/SolarDate.h"

#include <QDate>

// A shop user of the demo data: shops 2 and 3, every right, the demo's settlement tolerance. The demo data is
// dated relative to today, so the working period is wide and "today" is the workstation's date.
inline void FillDemoSession(Session& s, double maxRemAmount = 100000) {
    s.rightsForOwner().userDeptList = QStringLiteral("(2,3)");
    s.rightsForOwner().flags.fill(true);
    s.userForOwner().loggedOn = true;
    s.userForOwner().userCode = 2;
    s.userForOwner().userBeginDate = QStringLiteral("1390/01/01");
    s.userForOwner().userEndDate = QStringLiteral("1420/12/29");
    s.constantsForOwner().serverToday =
        GregorianToSolar(QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")), true);
    s.constantsForOwner().maxRemAmount = maxRemAmount;
}

// The tests that list or count every demo proforma take the base demo's twelve: proformas that demo files of
// other windows add (keys from 3000) are removed from their database first.
inline constexpr const char* kOnlyBaseDemoProformas =
    "DELETE FROM _ProformaTranses WHERE prtr_ProformaKey >= 3000; DELETE FROM sh_relations WHERE prkey >= 3000;"
    " DELETE FROM _Proformas WHERE pr_key >= 3000;";
