#pragma once

// Rounds of a window measured against its bare request in one run. Each round times both sides back to back,
// the bare side first in even rounds and second in odd ones, so load on the machine falls on both alike; the
// ratio printed is the median of the rounds' own ratios, with the quartiles beside it to show the spread.

#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <vector>

namespace bench {

inline double Quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5))];
}

inline double Median(const std::vector<double>& v) { return Quantile(v, 0.5); }

inline double Ms(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

struct PairedRounds {
    std::vector<double> measured, bare, ratios;

    // One round; `round` decides which side goes first.
    void run(int round, const std::function<void()>& measuredSide, const std::function<void()>& bareSide) {
        double m = 0, b = 0;
        if (round % 2 == 0) {
            b = Ms(bareSide);
            m = Ms(measuredSide);
        } else {
            m = Ms(measuredSide);
            b = Ms(bareSide);
        }
        add(m, b);
    }
    void add(double m, double b) {
        measured.push_back(m);
        bare.push_back(b);
        ratios.push_back(b > 0 ? m / b : 0);
    }
    double ratio() const { return Median(ratios); }
    double ratioLow() const { return Quantile(ratios, 0.25); }
    double ratioHigh() const { return Quantile(ratios, 0.75); }
    double measuredMs() const { return Median(measured); }
    double bareMs() const { return Median(bare); }
};

}  // namespace bench
