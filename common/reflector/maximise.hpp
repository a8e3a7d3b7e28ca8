// The maximum of a function of one variable on an interval: the best of
// equally spaced samples, then golden-section search in the interval
// around it.
#pragma once

#include <cmath>
#include <utility>

namespace horn::reflector {

// Returns (x, f(x)) at the maximum found; `samples` >= 2.
template <class F>
std::pair<double, double> maximise(F&& f, double lo, double hi, int samples, double tolerance) {
    double best = lo, bestValue = f(lo);
    const double h = (hi - lo) / (samples - 1);
    for (int i = 1; i < samples; ++i) {
        const double x = lo + h * i, v = f(x);
        if (v > bestValue) best = x, bestValue = v;
    }
    double a = std::max(lo, best - h), b = std::min(hi, best + h);
    const double r = (std::sqrt(5.0) - 1) / 2;
    double x1 = b - r * (b - a), x2 = a + r * (b - a);
    double f1 = f(x1), f2 = f(x2);
    while (b - a > tolerance) {
        if (f1 > f2) {
            b = x2, x2 = x1, f2 = f1;
            x1 = b - r * (b - a), f1 = f(x1);
        } else {
            a = x1, x1 = x2, f1 = f2;
            x2 = a + r * (b - a), f2 = f(x2);
        }
    }
    const double x = (a + b) / 2, v = f(x);
    return v >= bestValue ? std::pair{x, v} : std::pair{best, bestValue};
}

}  // namespace horn::reflector
