/*
 * Finds the zeros of J_m and J'_m and turns them into cutoff frequencies, gives the gain of
 * uniformly lit apertures, and refuses answers that name nothing. A zero comes by one of two
 * routes: where tabulated agrees, Newton's method starts from a table entry, and otherwise
 * scannedZeros steps along x and hands a sign change to narrowedZero. Both routes evaluate through
 * besselOrDerivative, which rests on besselTriple. circularCutoff takes its zero from besselZero,
 * and cutoffWarning compares a cutoff with the model's frequencies. The require functions stand
 * apart and pass a refusal to rejectAnswer.
 */
#include "horn_limits.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "numform.hpp"
#include "run.hpp"
#include "units.hpp"

namespace horn {

namespace {

// J_{m-1}(x), J_m(x) and J_{m+1}(x) for x > 0 (J_{-1} = -J_1), by Miller's
// backward recurrence J_{k-1} = 2k/x J_k - J_{k+1} from far enough above
// both m and x that the start's error has died away, scaled to
// J_0 + 2 (J_2 + J_4 + ...) = 1.
struct BesselTriple {
    double below, at, above;
};

BesselTriple besselTriple(int m, double x) {
    const int reach = std::max(m + 1, static_cast<int>(x) + 1);
    // The start lies at least 12 orders above m + 1, so the loop passes the orders that t has to
    // catch. For m = 0 and x = 2.4, reach is 3 and top is 3 + 12 + 10 = 25, made even as 26.
    int top = reach + 12 + static_cast<int>(std::sqrt(36.0 * reach));
    top += top & 1;
    double next = 0, current = 1, evens = 0;  // J_{k+1}, J_k, J_2 + J_4 + ... (unscaled)
    BesselTriple t{0, 0, 0};
    for (int k = top; k > 0; --k) {
        const double previous = 2 * k / x * current - next;
        next = current;
        current = previous;                  // J_{k-1}
        // The recurrence is linear, so one common factor on everything gathered so far leaves the
        // ratios as they were, and the final scale takes the factor out again. Entries of t not
        // yet met are still 0 and stay so.
        if (std::fabs(current) > 0x1p600) {  // keep the growing values in range
            current *= 0x1p-600;
            next *= 0x1p-600;
            evens *= 0x1p-600;
            t = {t.below * 0x1p-600, t.at * 0x1p-600, t.above * 0x1p-600};
        }
        const int i = k - 1;
        if (i == m + 1)
            t.above = current;
        else if (i == m)
            t.at = current;
        else if (i == m - 1)
            t.below = current;
        if (i > 0 && i % 2 == 0) evens += current;
    }
    // The loop ends with J_0 in current; evens left it out because it counts once in the sum, not
    // twice.
    const double scale = 1 / (current + 2 * evens);
    t = {t.below * scale, t.at * scale, t.above * scale};
    // The loop ends at order 0 and so never fills below for m = 0. Setting it here lets
    // besselOrDerivative use one formula for J'_m at every order.
    if (m == 0) t.below = -t.above;
    return t;
}

// J_m(x) or J'_m(x), and its derivative (J''_m from Bessel's equation).
struct BesselSlope {
    double value, slope;
};

BesselSlope besselOrDerivative(int m, double x, bool derivative) {
    const BesselTriple t = besselTriple(m, x);
    const double jPrime = (t.below - t.above) / 2;
    if (!derivative) return {t.at, jPrime};
    // Dividing m by x * x first keeps m * m from being formed as an int, which could overflow for
    // a large order.
    return {jPrime, -jPrime / x - (1 - m * (m / (x * x))) * t.at};
}

// The zeros of J_m and J'_m, m = 0 .. 9, n = 1 .. 9, to single precision:
// where Newton's method starts.
constexpr int kTabulatedOrders = 10, kTabulatedZeros = 9;
constexpr float kZerosOfJ[kTabulatedOrders][kTabulatedZeros] = {
    {2.404826f, 5.520078f, 8.653728f, 11.791534f, 14.930918f, 18.071064f, 21.211637f, 24.352472f, 27.493479f},
    {3.831706f, 7.015587f, 10.173468f, 13.323692f, 16.470630f, 19.615859f, 22.760084f, 25.903672f,
     29.046829f},
    {5.135622f, 8.417244f, 11.619841f, 14.795952f, 17.959819f, 21.116997f, 24.270112f, 27.420574f,
     30.569204f},
    {6.380162f, 9.761023f, 13.015201f, 16.223466f, 19.409415f, 22.582730f, 25.748167f, 28.908351f,
     32.064852f},
    {7.588342f, 11.064709f, 14.372537f, 17.615966f, 20.826933f, 24.019020f, 27.199088f, 30.371008f,
     33.537138f},
    {8.771484f, 12.338604f, 15.700174f, 18.980134f, 22.217800f, 25.430341f, 28.626618f, 31.811717f,
     34.988781f},
    {9.936110f, 13.589290f, 17.003820f, 20.320789f, 23.586084f, 26.820152f, 30.033722f, 33.233042f,
     36.422020f},
    {11.086370f, 14.821269f, 18.287583f, 21.641541f, 24.934928f, 28.191188f, 31.422794f, 34.637089f,
     37.838717f},
    {12.225092f, 16.037774f, 19.554536f, 22.945173f, 26.266815f, 29.545660f, 32.795800f, 36.025615f,
     39.240448f},
    {13.354300f, 17.241220f, 20.807048f, 24.233885f, 27.583749f, 30.885379f, 34.154378f, 37.400100f,
     40.628554f},
};
// J'_0 = -J_1, so the first row repeats the second row of kZerosOfJ.
constexpr float kZerosOfJPrime[kTabulatedOrders][kTabulatedZeros] = {
    {3.831706f, 7.015587f, 10.173468f, 13.323692f, 16.470630f, 19.615859f, 22.760084f, 25.903672f,
     29.046829f},
    {1.841184f, 5.331443f, 8.536316f, 11.706005f, 14.863589f, 18.015528f, 21.164370f, 24.311327f, 27.457051f},
    {3.054237f, 6.706133f, 9.969468f, 13.170371f, 16.347522f, 19.512913f, 22.671582f, 25.826037f, 28.977673f},
    {4.201189f, 8.015237f, 11.345924f, 14.585848f, 17.788748f, 20.972477f, 24.144897f, 27.310058f,
     30.470269f},
    {5.317553f, 9.282396f, 12.681908f, 15.964107f, 19.196029f, 22.401032f, 25.589760f, 28.767836f,
     31.938539f},
    {6.415616f, 10.519861f, 13.987189f, 17.312842f, 20.575515f, 23.803581f, 27.010308f, 30.202849f,
     33.385444f},
    {7.501266f, 11.734936f, 15.268181f, 18.637443f, 21.931715f, 25.183926f, 28.409776f, 31.617876f,
     34.813393f},
    {8.577836f, 12.932386f, 16.529366f, 19.941853f, 23.268053f, 26.545032f, 29.790749f, 33.015179f,
     36.224381f},
    {9.647422f, 14.115519f, 17.774012f, 21.229063f, 24.587197f, 27.889269f, 31.155327f, 34.396629f,
     37.620078f},
    {10.711434f, 15.286738f, 19.004594f, 22.501399f, 25.891277f, 29.218563f, 32.505247f, 35.763793f,
     39.001903f},
};

// A zero of J_m or J'_m near x0 and far from the neighbouring ones, by
// Newton's method.
double newtonZero(int m, double x0, bool derivative) {
    double x = x0;
    // Close to a zero each step roughly doubles the number of right digits, so starts of single
    // precision need few steps; the limit of 8 keeps rounding noise from holding the loop. The
    // step is applied before it is tested, so the last correction is not lost.
    for (int i = 0; i < 8; ++i) {
        const BesselSlope f = besselOrDerivative(m, x, derivative);
        const double step = f.value / f.slope;
        x -= step;
        if (std::fabs(step) <= 1e-12 * x) break;
    }
    return x;
}

// Any other zero: a step of 0.25 from m on (no zero lies below m, and
// neighbouring zeros lie more than 2.9 apart) brackets each one, the
// Illinois form of false position narrows it to the last digits.  The
// first `count` zeros by one scan, those before the `from`-th left at 0.
double narrowedZero(int m, bool derivative, double lo, double hi, double flo, double fhi) {
    // side tells which end moved last: -1 for lo, 1 for hi, 0 for neither yet. flo and fhi must
    // differ in sign on entry, as scannedZeros ensures, and each replacement keeps the sign change
    // between lo and hi.
    int side = 0;
    for (int i = 0; i < 60 && hi - lo > 1e-13 * hi; ++i) {
        const double x = (lo * fhi - hi * flo) / (fhi - flo);
        const double fx = besselOrDerivative(m, x, derivative).value;
        if (fx == 0) return x;
        if ((fx < 0) == (flo < 0)) {
            lo = x;
            flo = fx;
            // When lo moves twice running, hi is stuck and plain false position would only creep.
            // Halving the value kept for the idle end draws the next x towards that end, so the
            // bracket shrinks from both sides.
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

std::vector<double> scannedZeros(int m, int count, bool derivative, int from) {
    const double step = 0.25;
    std::vector<double> zeros;
    // For m = 0 the start at 0.25 steps past the uncounted zero of J'_0 at x = 0. The samples of
    // J_0 then run 0.25, 0.5 and so on, and the first sign change falls between 2.25 and 2.5,
    // around 2.4048.
    double x0 = std::max(static_cast<double>(m), step);
    double f0 = besselOrDerivative(m, x0, derivative).value;
    while (static_cast<int>(zeros.size()) < count) {
        const double x1 = x0 + step;
        const double f1 = besselOrDerivative(m, x1, derivative).value;
        // A sample of exactly 0 counts as not negative, so a zero that falls on a sample is still
        // counted once. A zero's place in the list is its number, which is why a skipped one is
        // pushed too.
        if ((f0 < 0) != (f1 < 0))
            zeros.push_back(
                static_cast<int>(zeros.size()) + 1 < from ? 0 : narrowedZero(m, derivative, x0, x1, f0, f1));
        x0 = x1;
        f0 = f1;
    }
    return zeros;
}

// Orders count from 0 and zeros from 1, hence the n - 1 in tabulatedZero. The lookup there has no
// range check of its own and relies on this one.
bool tabulated(int m, int n) { return m >= 0 && m < kTabulatedOrders && n >= 1 && n <= kTabulatedZeros; }

double tabulatedZero(int m, int n, bool derivative) {
    return newtonZero(m, (derivative ? kZerosOfJPrime : kZerosOfJ)[m][n - 1], derivative);
}

std::string modeName(int kind, int m, int n) {
    return std::string(kind == 2 ? "TM" : "TE") + std::to_string(m) + std::to_string(n);
}

}  // namespace

double besselZero(int m, int n, bool derivative) {
    if (tabulated(m, n)) return tabulatedZero(m, n, derivative);
    // With n as both count and from, the earlier zeros are only counted and the last one alone is
    // narrowed.
    return scannedZeros(m, n, derivative, n).back();
}

std::vector<double> besselZeros(int m, int count, bool derivative) {
    if (count < 1) return {};
    std::vector<double> zeros;
    // For m = 4 and count = 50 the scan narrows zeros 10 to 50 and the loop below fills in the
    // first nine; for m = 12 the scan narrows all 50; for m = 4 and count = 5 there is no scan.
    // Each zero thus takes the same route as in besselZero, which keeps the two results equal.
    if (!tabulated(m, count))
        zeros = scannedZeros(m, count, derivative, tabulated(m, 1) ? kTabulatedZeros + 1 : 1);
    // Without a scan the vector is still empty and gets its length here; after one it already
    // holds count entries.
    zeros.resize(count);
    for (int n = 1; n <= count; ++n)
        if (tabulated(m, n)) zeros[n - 1] = tabulatedZero(m, n, derivative);
    return zeros;
}

double circularCutoff(int kind, int m, int n, double radius, int unit) {
    // A kind other than 1 takes the zero of J_m. For TE11 the zero is 1.8412, and a radius of 12.7
    // mm gives 6.917 GHz.
    const double x = besselZero(m, n, kind == 1);
    return kLightSpeed * x / (2 * kPi * radius * lengthUnit(unit).factor);
}

double rectangularCutoff(int mx, int my, double xSide, double ySide, int unit) {
    // An index of 0 drops its side from the sum: mode (0, 1) with a Y side of 22.86 mm gives c /
    // (2 * 22.86 mm) = 6.557 GHz. Both sides share one unit, so one division by its factor after
    // the root is enough.
    const double kx = mx / xSide, ky = my / ySide;
    return kLightSpeed / 2 * std::sqrt(kx * kx + ky * ky) / lengthUnit(unit).factor;
}

// The diameter is twice ra, and the square turns 10 log10 into 20 log10: ra = 5 gives 29.943 dB.
double uniformCircularGainDb(double raWavelengths) { return 20 * std::log10(2 * kPi * raWavelengths); }

// A, B and lambda must share one length unit, which then cancels: 300 by 300 at 30 gives 4 pi 100,
// or 30.992 dB.
double uniformRectangularGainDb(double A, double B, double lambda) {
    return 10 * std::log10(4 * kPi * A * B / (lambda * lambda));
}

std::string decibelText(double dB) {
    const std::string field = formF(dB, 12, 1);
    return field.substr(field.find_first_not_of(' ')) + " dB";
}

void requireFrequencyRange(double start, double stop, int count) {
    // Written as a negated comparison so that a NaN is refused too. The order of start and stop is
    // not checked: a range from 13 down to 11 passes, which is why cutoffWarning takes the smaller
    // of the two.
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
    if (m.output != HornOutput::Tor) return std::nullopt;
    const WaveguidePort& p = m.port;
    const bool rectangular = m.rectangular();
    const double cutoff = rectangular
                              ? rectangularCutoff(m.mode.m, m.mode.n, p.xSide, p.ySide, m.unit)
                              : circularCutoff(m.mode.te ? 1 : 2, m.mode.m, m.mode.n, p.radius, m.unit);
    const double lowest = std::min(m.frequencies.start, m.frequencies.stop);
    // A frequency equal to the cutoff raises no warning. With a cutoff of 6.917 GHz, a design at 8
    // GHz and a range of 6 to 10 GHz, only analysed is true and the text names the 6 GHz alone.
    const bool design = m.frequency < cutoff, analysed = lowest < cutoff;
    if (!design && !analysed) return std::nullopt;
    // unitText brings its own leading blank, so none is put between a number and its unit.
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
