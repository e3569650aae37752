#pragma once

#include "appsvc/Session.h"

// Vanak's shop user of the demo data with both demo shops visible, every right and a key in the accounting
// system; the working period is wide because the demo data is dated relative to today.
inline void FillInventorySession(Session& s) {
    s.rightsForOwner().userDeptList = QStringLiteral("(2,3)");
    s.rightsForOwner().flags.fill(true);
    s.userForOwner().loggedOn = true;
    s.userForOwner().userCode = 2;
    s.userForOwner().userRavokKey = 101;
    s.userForOwner().userBeginDate = QStringLiteral("1390/01/01");
    s.userForOwner().userEndDate = QStringLiteral("1420/12/29");
}

// Centre keys of the demo stores as cbStore holds them.
inline constexpr qint64 kVanakStore = 92;
inline constexpr qint64 kTajrishStore = 93;
