#include "core/Money.h"

#include <cmath>

namespace {

// Scale of the percent (four decimals) times the 100 of "per cent".
constexpr qint64 kDivisor = 10000 * 100;

}  // namespace

qint64 PercentOf(double percent, qint64 amount) {
    const qint64 scaled = std::llround(percent * 10000.0);
    // amount = high × kDivisor + low (both with the sign of amount), so
    // scaled × amount / kDivisor = scaled × high + scaled × low / kDivisor, and |scaled × low| stays far below
    // 2^63 for any percent up to ±900,000. The two parts share one sign, so the truncated quotient is their
    // integer sum and the remainder decides the rounding.
    const qint64 high = amount / kDivisor;
    const qint64 low = amount % kDivisor;
    const qint64 part = scaled * low;
    qint64 quotient = scaled * high + part / kDivisor;
    const qint64 rest = part % kDivisor;
    const qint64 twice = 2 * (rest < 0 ? -rest : rest);
    if (twice > kDivisor || (twice == kDivisor && quotient % 2 != 0)) quotient += rest < 0 ? -1 : 1;
    return quotient;
}
