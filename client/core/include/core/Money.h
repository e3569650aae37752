#pragma once

#include <QtGlobal>

// Money arithmetic in whole rials.

// percent × amount / 100, rounded to whole rials with halves going to the even neighbour (2.5 -> 2, 3.5 -> 4,
// -2.5 -> -2). The percent may carry up to four decimals; it is scaled to an integer (1/10000 of a percent)
// first and the product is computed in integers, so no floating-point error reaches the result and amounts
// up to the full 64-bit range do not overflow unless the result itself does not fit.
qint64 PercentOf(double percent, qint64 amount);
