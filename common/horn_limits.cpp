#include "horn_limits.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "numform.hpp"
#include "run.hpp"
#include "units.hpp"

namespace horn {

namespace {

double besselOrDerivative(int m, double x, bool derivative) {
    if (!derivative) return std::cyl_bessel_j(m, x);
    if (m == 0) return -std::cyl_bessel_j(1, x);
    return (std::cyl_bessel_j(m - 1, x) - std::cyl_bessel_j(m + 1, x)) / 2;
}

std::string modeName(int kind, int m, int n) {
    return std::string(kind == 2 ? "TM" : "TE") + std::to_string(m) + std::to_string(n);
}

}  // namespace

double besselZero(int m, int n, bool derivative) {
    // Neighbouring zeros lie more than 2.9 apart: a step of 0.25 brackets
    // each one, the Illinois form of false position narrows it to the last
    // digits.
    const double step = 0.25;
    double x0 = step;
    double f0 = besselOrDerivative(m, x0, derivative);
    for (int found = 0;;) {
        const double x1 = x0 + step;
        const double f1 = besselOrDerivative(m, x1, derivative);
        if ((f0 < 0) != (f1 < 0) && ++found == n) {
            double lo = x0, hi = x1, flo = f0, fhi = f1;
            int side = 0;
            for (int i = 0; i < 60 && hi - lo > 1e-13 * hi; ++i) {
                const double x = (lo * fhi - hi * flo) / (fhi - flo);
                const double fx = besselOrDerivative(m, x, derivative);
                if (fx == 0) return x;
                if ((fx < 0) == (flo < 0)) {
                    lo = x;
                    flo = fx;
                    if (side == -1) fhi /= 2;
                    side = -1;
                } else {
                    hi = x;
                    fhi = fx;
                    if (side == 1) flo /= 2;
                    side = 1;
                }
            }
            return (lo * fhi - hi * flo) / (fhi - flo);
        }
        x0 = x1;
        f0 = f1;
    }
}

double circularCutoff(int kind, int m, int n, double radius, int unit) {
    const double x = besselZero(m, n, kind == 1);
    return kLightSpeed * x / (2 * kPi * radius * lengthUnit(unit).factor);
}

double rectangularCutoff(int mx, int my, double xSide, double ySide, int unit) {
    const double kx = mx / xSide, ky = my / ySide;
    return kLightSpeed / 2 * std::sqrt(kx * kx + ky * ky) / lengthUnit(unit).factor;
}

double uniformCircularGainDb(double raWavelengths) { return 20 * std::log10(2 * kPi * raWavelengths); }

double uniformRectangularGainDb(double A, double B, double lambda) {
    return 10 * std::log10(4 * kPi * A * B / (lambda * lambda));
}

std::string decibelText(double dB) {
    const std::string field = formF(dB, 12, 1);
    return field.substr(field.find_first_not_of(' ')) + " dB";
}

void requireFrequencyRange(double start, double stop, int count) {
    if (!(start > 0)) rejectAnswer("start frequency", plainReal(start) + " GHz", "is not above 0");
    if (!(stop > 0)) rejectAnswer("stop frequency", plainReal(stop) + " GHz", "is not above 0");
    if (count < 1) rejectAnswer("number of frequencies", std::to_string(count), "is below 1");
}

void requireCircularMode(int kind, int m, int n) {
    if (n < 1)
        rejectAnswer("radial mode index", std::to_string(n),
                     "is below 1: there is no circular waveguide mode " + modeName(kind, m, n));
}

void requireRectangularMode(int kind, int mx, int my) {
    if (kind == 1 && mx == 0 && my == 0)
        rejectAnswer("waveguide mode", "TE00", "does not exist: a TE mode needs an index above 0");
    if (kind == 2 && (mx == 0 || my == 0))
        rejectAnswer("waveguide mode", modeName(kind, mx, my),
                     "does not exist: a TM mode needs both indices above 0");
}

void requireCircularExpansion(int mMin, int nMax, int mMax) {
    if (nMax < 1) rejectAnswer("highest radial mode", std::to_string(nMax), "is below 1");
    if (mMin > mMax)
        rejectAnswer("lowest azimuthal mode", std::to_string(mMin),
                     "is above the highest azimuthal mode " + std::to_string(mMax));
}

std::optional<std::string> cutoffWarning(const HornModel& m) {
    if (m.output != HornOutput::Tor || m.mode.kind < 1 || m.mode.kind > 2) return std::nullopt;
    const WaveguidePort& p = m.port;
    const bool rectangular = m.rectangular();
    const double cutoff = rectangular ? rectangularCutoff(m.mode.m, m.mode.n, p.xSide, p.ySide, m.unit)
                                      : circularCutoff(m.mode.kind, m.mode.m, m.mode.n, p.radius, m.unit);
    const double lowest = std::min(m.frequencies.start, m.frequencies.stop);
    const bool design = m.frequency < cutoff, analysed = lowest < cutoff;
    if (!design && !analysed) return std::nullopt;
    const std::string guide = rectangular ? "X-axis " + plainReal(p.xSide) + ", Y-axis " +
                                                plainReal(p.ySide) + std::string(m.unitText()) +
                                                "; the Y-axis is taken as the width, in the H-plane"
                                          : "radius " + plainReal(p.radius) + std::string(m.unitText());
    std::string below;
    if (design) below = "the design frequency " + plainReal(m.frequency) + " GHz";
    if (design && analysed) below += " and ";
    if (analysed) below += "the lowest analysed frequency " + plainReal(lowest) + " GHz";
    return "mode " + m.mode.name() + " of the input waveguide (" + guide + ") is below cutoff at " + below +
           ": it propagates only above " + plainReal(sp(cutoff)) + " GHz";
}

}  // namespace horn
