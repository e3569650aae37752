/*
 * Checks PercentOf, which takes a percent as a double and an integer amount and returns the
 * rounded share. The cases cover rounding halves to even for both signs, negative percents, zero
 * inputs, and amounts near the top of qint64 where a plain multiplication would overflow. A second
 * test checks that a percent which is not exact as a double still gives the exact decimal result.
 */
#include "core/Money.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// One table row: the percent, the amount it applies to, and the result PercentOf must return.
struct PercentCase {
    double percent;
    qint64 amount;
    qint64 expected;
};

TEST(PercentOf, RoundsHalvesToEven) {
    const qint64 big = 4'000'000'000'000'000'000LL;  // near the top of qint64: the product would overflow
    const PercentCase cases[] = {
        {5, 1'000'000, 50'000},
        {3, 1'000'000, 30'000},
        {9, 920'000, 82'800},
        {50, 5, 2},    // 2.5 -> 2
        {50, 7, 4},    // 3.5 -> 4
        {50, 9, 4},    // 4.5 -> 4
        {50, 11, 6},   // 5.5 -> 6
        {50, -5, -2},  // -2.5 -> -2
        {50, -7, -4},  // -3.5 -> -4
        {-50, 7, -4},
        {10, 26, 3},  // 2.6 -> 3
        {10, 24, 2},  // 2.4 -> 2
        {10, -26, -3},
        {9, 1'000'001, 90'000},      // 90,000.09
        {12.5, 1'000'004, 125'000},  // 125,000.5 -> even 125,000
        {12.5, 1'000'012, 125'002},  // 125,001.5 -> 125,002
        {0.0001, 10'000'000, 10},    // smallest percent step
        {2.0005, 1'000'000, 20'005},
        {0.07, 10, 0},  // 0.007
        {0, 123'456'789, 0},
        {5, 0, 0},
        {100, big, big},
        {50, big, big / 2},
        {9, big + 1, 360'000'000'000'000'000LL},  // .09 rounds down
        {9, -(big + 1), -360'000'000'000'000'000LL},
        {1, std::numeric_limits<qint64>::max(), 92'233'720'368'547'758LL},  // ...58.07 -> ...58
    };
    // The failure message names the percent and amount, so a failing row can be found among the
    // cases.
    for (const auto& c : cases)
        EXPECT_EQ(PercentOf(c.percent, c.amount), c.expected) << c.percent << "% of " << c.amount;
}

TEST(PercentOf, PercentWithDecimalsIsNotDoubleNoise) {
    // 0.1 + 0.2 is 0.30000000000000004 as a double; scaled to 1/10000 % it is exactly 3000.
    EXPECT_EQ(PercentOf(0.1 + 0.2, 1'000'000'000'000LL), 3'000'000'000LL);
    // 1.15 is 1.149999... as a double; 1.15 % of 200 is exactly 2.3.
    EXPECT_EQ(PercentOf(1.15, 200), 2);
    // 1.15 % of 2,000,000 is exactly 23,000, so a double slightly under 1.15 must still not give
    // 22,999.
    EXPECT_EQ(PercentOf(1.15, 2'000'000), 23'000);
}

}  // namespace
