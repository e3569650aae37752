#pragma once

#include "DemoSession.h"

// The Tajrish shop user of the demo: shop stock 31, central stock 10, Ravok key 102, every right.
inline void FillTajrishSession(Session& s) {
    FillDemoSession(s);
    s.userForOwner().userCode = 3;
    s.userForOwner().userRavokKey = 102;
    s.userForOwner().userStock1 = 31;
    s.userForOwner().userStock2 = 10;
}
