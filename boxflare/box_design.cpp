/*
 * Turns the dimensions of a pyramidal horn into directivity, beamwidths and phase centres, and
 * searches for the horn with a wanted directivity. HORN holds the directivity formula, built on
 * FRNL2; bellAnalysis calls it once, SSHRN in a loop that rescales the aperture. Losses and
 * pattern points come from one constant table through three-entry windows, read by SSHRN at the
 * phase errors asked for and by HRNBW at those of the finished horn. Impossible dimensions are not
 * rejected here: they come out as negative, infinite or NaN results for the caller to test.
 */
#include "box_design.hpp"

#include <cmath>

#include "algip.hpp"
#include "numform.hpp"
#include "units.hpp"

namespace horn::box {

namespace {

// Each entry keeps the rounding it got as a float: 0.006 stays the float nearest to it, not the
// nearest double. N comes from the argument, so a column declared with the wrong length does not
// compile.
template <std::size_t N>
std::array<double, N> singles(const float (&t)[N]) {
    std::array<double, N> a{};
    for (std::size_t j = 0; j < N; ++j) a[j] = t[j];
    return a;
}

}  // namespace

const PhaseErrorTables kPhaseErrorTables = [] {
    const float lossE[24] = {0,     0.006, 0.024, 0.055, 0.098, 0.153, 0.22,  0.3,
                             0.393, 0.498, 0.616, 0.747, 0.891, 1.048, 1.218, 1.403,
                             1.601, 1.813, 2.039, 2.28,  2.535, 2.805, 3.09,  3.391};
    const float point3E[24] = {0.442955, 0.443096, 0.443522, 0.444237, 0.445254, 0.446587,
                               0.448253, 0.450295, 0.452736, 0.455623, 0.45901,  0.462968,
                               0.467587, 0.472983, 0.479307, 0.48676,  0.495618, 0.506263,
                               0.519264, 0.53552,  0.556518, 0.585109, 0.628132, 0.713751};
    // The jump between S_E = 0.22 and 0.24 is part of the data.
    const float point10E[24] = {0.73803, 0.73865, 0.74053, 0.74375, 0.74843, 0.75477, 0.76307, 0.77383,
                                0.78793, 0.80658, 0.83262, 0.87291, 1.4592,  1.50496, 1.54158, 1.57368,
                                1.60337, 1.63199, 1.66051, 1.68993, 1.72145, 1.75702, 1.80045, 1.8611};
    const float lossH[26] = {0,     0.012, 0.047, 0.106, 0.187, 0.292, 0.419, 0.568, 0.739,
                             0.93,  1.142, 1.371, 1.619, 1.881, 2.158, 2.445, 2.742, 3.044,
                             3.349, 3.652, 3.952, 4.241, 4.52,  4.782, 5.027, 5.252};
    const float point3H[26] = {0.59448,  0.595252, 0.597591, 0.601566, 0.607297, 0.614962, 0.624814,
                               0.637197, 0.65258,  0.671601, 0.695118, 0.724323, 0.76086,  0.806985,
                               0.865649, 0.940063, 1.03172,  1.13653,  1.24454,  1.34726,  1.44247,
                               1.53203,  1.61912,  1.70714,  1.79912,  1.897};
    const float point10H[26] = {1.01936, 1.02201, 1.03011, 1.0442,  1.06524, 1.09489, 1.13577,
                                1.1921,  1.26995, 1.37422, 1.49589, 1.61228, 1.71428, 1.8062,
                                1.89468, 1.98612, 2.08716, 2.20473, 2.34178, 2.48764, 2.62458,
                                2.74757, 2.86176, 2.97438, 3.09235, 3.22077};
    PhaseErrorTables t;
    t.lossE = singles(lossE);
    t.point3E = singles(point3E);
    t.point10E = singles(point10E);
    t.lossH = singles(lossH);
    t.point3H = singles(point3H);
    t.point10H = singles(point10H);
    return t;
}();

namespace {

const double kHalfPi = sp(1.5707963);
const double kSqrt2 = sp(1.4142135);
const double kEightPi = sp(25.13274);
const double kFourPi = sp(12.566371);
const double kStepE = sp(0.02);      // S_E spacing of the E-plane tables
const double kStepH = sp(0.04);      // S_H spacing of the H-plane tables
const double kTaperLoss = sp(0.91);  // dB, cosine field across the width
const double kTenOverLn10 = sp(4.34294);
const double kTwoOverPiDeg = sp(114.5916);   // 360 / pi
const double kFourOverPiDeg = sp(229.1831);  // 720 / pi
const double kHalfLn10 = sp(1.151293);

// Boersma's approximation of the Fresnel integrals (J. Boersma, "Computation
// of Fresnel integrals", Mathematics of Computation 14 (1960), p. 380): the
// coefficients a_n, b_n for x <= 4 and c_n, d_n for x > 4, n = 0 .. 11.
const float kBoersmaA[12] = {1.595769140f, -0.000001702f, -6.808568854f, -0.000576361f,
                             6.920691902f, -0.016898657f, -3.050485660f, -0.075752419f,
                             0.850663781f, -0.025639041f, -0.150230960f, 0.034404779f};
const float kBoersmaB[12] = {-0.000000033f, 4.255387524f, -0.000092810f, -7.780020400f,
                             -0.009520895f, 5.075161298f, -0.138341947f, -1.363729124f,
                             -0.403349276f, 0.702222016f, -0.216195929f, 0.019547031f};
const float kBoersmaC[12] = {0.0f,         -0.024933975f, 0.000003936f,  0.005770956f,
                             0.000689892f, -0.009497136f, 0.011948809f,  -0.006748873f,
                             0.000246420f, 0.002102967f,  -0.001217930f, 0.000233939f};
const float kBoersmaD[12] = {0.199471140f,  0.000000023f, -0.009351341f, 0.000023006f,
                             0.004851466f,  0.001903218f, -0.017122914f, 0.029064067f,
                             -0.027928955f, 0.016497308f, -0.005598515f, 0.000838386f};

double horner(const float (&c)[12], double y) {
    double s = c[11];
    for (int n = 10; n >= 0; --n) s = sp(s * y + c[n]);
    return s;
}

// A three-point window of a table: entries first .. first + 2 (0-based),
// the abscissa of entry k being k * step.
double interpolate(double S, const double* column, int first, double step) {
    double xt[3], yt[3];
    for (int k = 0; k < 3; ++k) {
        xt[k] = sp((first + k) * step);
        yt[k] = column[first + k];
    }
    return ALGIP(S, xt, yt, 3);
}

// The window index trunc(S / step + offset), kept within first .. last so
// that the window never leaves the table (beyond its end the quadratic
// through the last three entries is extrapolated).
int windowIndex(double S, double step, double offset, int first, int last) {
    const double at = S / step + offset;
    // The limits come before the cast, as converting NaN or a value outside the range of int is
    // undefined. S_E 0.5 gives 25 + 0.1, past last = 21, so entries 21 to 23 serve.
    if (!(at < last)) return last;  // also when S is not a number
    return at > first ? static_cast<int>(at) : first;
}

// Half-angle of a pattern point p = sin(theta), as asin by the arctangent;
// empty at or beyond 90 degrees.
std::optional<double> halfAngle(double p) {
    // From p = 1 on, the root is zero or of a negative number; the negated test also catches NaN.
    // For p = 0.5 the quotient is 0.577 and the angle 30 degrees.
    if (!(p < 1)) return std::nullopt;
    return std::atan(p / std::sqrt(1 - p * p));
}

}  // namespace

// Both integrals are odd in z, but x depends on z squared, so sigma puts the sign back. The switch
// at x = 4, |z| about 1.596, keeps y between 0 and 1 in either branch.
Fresnel FRNL2(double z) {
    const double x = sp(kHalfPi * (z * z));
    const double sigma = z < 0 ? -1.0 : 1.0;
    const double cx = sp(std::cos(x));
    const double sx = sp(std::sin(x));
    Fresnel r;
    if (x <= 4) {
        const double y = sp(x / 4);
        const double P = horner(kBoersmaA, y);
        const double Q = horner(kBoersmaB, y);
        const double ry = sp(std::sqrt(y));
        r.C = sp(sigma * ry * (P * cx + Q * sx));
        r.S = sp(sigma * ry * (P * sx - Q * cx));
    } else {
        const double y = sp(4 / x);
        const double P = horner(kBoersmaC, y);
        const double Q = horner(kBoersmaD, y);
        const double ry = sp(std::sqrt(y));
        r.C = sp(sigma * (0.5 + ry * (P * cx + Q * sx)));
        r.S = sp(sigma * (0.5 - ry * (Q * cx - P * sx)));
    }
    return r;
}

double HORN(double f, double A, double B, double rhoE, double rhoH, int unit) {
    const double lambda = wavelength(f, unit);
    const double x = sp(std::sqrt(lambda * rhoH) / A);
    const double u = sp((x + 1 / x) / kSqrt2);
    const double v = sp((x - 1 / x) / kSqrt2);
    const double w = sp(B / std::sqrt(2 * lambda * rhoE));
    const Fresnel f1 = FRNL2(u);
    const Fresnel f2 = FRNL2(v);
    const Fresnel f3 = FRNL2(w);
    return sp((f3.C * f3.C + f3.S * f3.S) * ((f1.C - f2.C) * (f1.C - f2.C) + (f1.S - f2.S) * (f1.S - f2.S)) *
              rhoH * rhoE * kEightPi / (A * B));
}

DesignTableValues designTableValues(double sE, double sH) {
    const PhaseErrorTables& t = kPhaseErrorTables;
    // The offset 0.1 moves on to the next window slightly before S reaches an entry. At S_E 0.119
    // it gives 5.95 + 0.1 and a window from entry 6, where HRNBW starts at entry 5.
    const int iE = windowIndex(sE, kStepE, sp(0.1), 0, PhaseErrorTables::kEntriesE - 3);
    const int iH = windowIndex(sH, kStepH, sp(0.1), 0, PhaseErrorTables::kEntriesH - 3);
    return {interpolate(sE, t.lossE.data(), iE, kStepE), interpolate(sE, t.point3E.data(), iE, kStepE),
            interpolate(sH, t.lossH.data(), iH, kStepH), interpolate(sH, t.point3H.data(), iH, kStepH)};
}

// Iterates on G, the gain put into the aperture formula, to bring the directivity from HORN
// towards G0. The phase error of the plane that is not the fixer is kept and must not be 0; the
// fixer's radius follows from the common axial length, so its phase error generally ends up
// different from the one given.
void SSHRN(double G0, double f, double sE, double sH, int fixer, int unit, PyramidalHornDesign& d) {
    const DesignTableValues tv = designTableValues(sE, sH);
    const double lossE = tv.lossE, pE = tv.pointE, lossH = tv.lossH, pH = tv.pointH;

    // At S_E 0.26 and S_H 0.4 the sum is 1.048 + 1.142 + 0.91 = 3.1 dB, so eta is about 0.49.
    const double Lt = sp(lossE + lossH + kTaperLoss);
    const double eta = sp(std::pow(10.0, -Lt / 10));
    const double r = sp(pE / pH);  // B / A: equal 3 dB beamwidths in both planes
    // Solves G = 4 pi eta A B / lambda^2 with B = r A. For the 3.1 dB above, r = 0.473 / 0.695 =
    // 0.680, and G = 100 gives an aperture of about 4.89 by 3.33 wavelengths.
    const double cA = sp(1 / std::sqrt(kFourPi * eta * r));
    const double cB = sp(std::sqrt(r / (kFourPi * eta)));
    // Slant radius in wavelengths per unit of G, from the definition of S. A zero sE makes kE
    // infinite, but kE is not read when the E-plane is the fixer; likewise kH for the H-plane.
    const double kE = sp(cB * cB / (8 * sE));
    const double kH = sp(cA * cA / (8 * sH));
    const double lambda = wavelength(f, unit);

    const double a = d.a, b = d.b;
    double G = G0;
    double A = 0, B = 0, L = 0, rhoE = 0, rhoH = 0, D = 0;
    for (int pass = 0; pass < 12; ++pass) {
        A = sp(std::sqrt(G) * cA * lambda);
        B = sp(std::sqrt(G) * cB * lambda);
        if (fixer == kFixerEPlane) {
            // With rhoH 5, A 6 and a 2 the apex lies sqrt(25 - 9) = 4 behind the aperture and L =
            // 4 * 4 / 6 = 2.667. With B 5 and b 1 the E-plane wall is then 3.333 long and rhoE =
            // 3.333 * 5 / 4 = 4.167.
            rhoH = sp(kH * G * lambda);
            L = sp(std::sqrt(rhoH * rhoH - A * A / 4) * (A - a) / A);
            rhoE = sp(std::sqrt((B - b) * (B - b) / 4 + L * L) * B / (B - b));
        } else if (fixer == kFixerHPlane) {
            rhoE = sp(kE * G * lambda);
            L = sp(std::sqrt(rhoE * rhoE - B * B / 4) * (B - b) / B);
            rhoH = sp(std::sqrt((A - a) * (A - a) / 4 + L * L) * A / (A - a));
        }
        D = HORN(f, A, B, rhoE, rhoH, unit);
        // If D comes out 5 percent low, the next aperture area grows by about 5 percent. As the
        // last step of a pass it leaves the dimensions and D of the final pass belonging to one
        // horn.
        G = sp(G * G0 / D);
    }
    d.A = A;
    d.B = B;
    d.L = L;
    d.rhoE = rhoE;
    d.rhoH = rhoH;
    d.D = D;
    d.lE = sp((B - b) * rhoE / B);
    d.lH = sp((A - a) * rhoH / A);
}

// Needs B > b and A > a, since equal sides divide by zero. L enters squared, so its sign has no
// effect on the results, and lE and lH are left untouched.
void bellAnalysis(double f, int unit, PyramidalHornDesign& d) {
    const double A = d.A, B = d.B, L = d.L, a = d.a, b = d.b;
    d.rhoE = sp(std::sqrt(((B - b) / 2) * ((B - b) / 2) + L * L) * B / (B - b));
    d.rhoH = sp(std::sqrt(((A - a) / 2) * ((A - a) / 2) + L * L) * A / (A - a));
    d.D = HORN(f, A, B, d.rhoE, d.rhoH, unit);
}

double bellGainDb(double D) { return sp(10 * std::log10(D)); }

// Not interchangeable with bellGainDb: the six-digit factor gives about 19.99998 dB for D = 100,
// not 20.
double designGainDb(double D) { return sp(kTenOverLn10 * std::log(D)); }

PhaseErrors phaseErrors(double f, double A, double B, double rhoE, double rhoH, int unit) {
    const double lambda = wavelength(f, unit);
    return {sp(B * B / (lambda * 8 * rhoE)), sp(A * A / (lambda * 8 * rhoH))};
}

double lastTabledPhaseErrorE() { return sp((PhaseErrorTables::kEntriesE - 1) * kStepE); }
double lastTabledPhaseErrorH() { return sp((PhaseErrorTables::kEntriesH - 1) * kStepH); }

// Takes rhoH before rhoE, the reverse of HORN, phaseErrors and HRNPC; a swap of two doubles
// compiles unnoticed.
Beamwidths HRNBW(double f, double A, double B, double rhoH, double rhoE, int unit) {
    const PhaseErrorTables& t = kPhaseErrorTables;
    const double lambda = wavelength(f, unit);
    const auto [sE, sH] = phaseErrors(f, A, B, rhoE, rhoH, unit);
    // The windows begin at entry kE and kH (counted from 1).
    const int kE = windowIndex(sE, kStepE, 1, 1, PhaseErrorTables::kEntriesE - 2) - 1;
    const int kH = windowIndex(sH, kStepH, 1, 1, PhaseErrorTables::kEntriesH - 2) - 1;
    const double pE3 = sp(interpolate(sE, t.point3E.data(), kE, kStepE) * lambda / B);
    // A window across the jump blends both sides: at S_E 0.23 it holds 0.87291, 1.4592 and
    // 1.50496, and the quadratic gives about 1.234.
    const double pE10 = sp(interpolate(sE, t.point10E.data(), kE, kStepE) * lambda / B);
    const double pH3 = sp(interpolate(sH, t.point3H.data(), kH, kStepH) * lambda / A);
    const double pH10 = sp(interpolate(sH, t.point10H.data(), kH, kStepH) * lambda / A);

    auto width3 = [](double p) -> std::optional<double> {
        const std::optional<double> half = halfAngle(p);
        if (!half) return std::nullopt;
        return sp(kTwoOverPiDeg * *half);
    };
    // The aperture's own pattern is 10 dB down at theta; the field law
    // cos^n(theta/2) with the factor cos^2(theta/2) gives the width.
    auto width10 = [](double p) -> std::optional<double> {
        const std::optional<double> half = halfAngle(p);
        if (!half) return std::nullopt;
        const double theta = sp(*half);
        // n makes cos^n(theta/2) equal to 10^(-1/2), a field 10 dB down. Q is the power exponent
        // with the extra factor, and x the cosine of half the new angle; four such halves make the
        // full width. For theta = 30 degrees n is about 33.2, Q 70.4, x 0.968 and the width 58.3
        // degrees.
        const double n = sp(-kHalfLn10 / std::log(std::cos(theta / 2)));
        const double Q = sp(2 * (2 + n));
        const double x = sp(std::pow(sp(0.1), 1 / Q));
        return sp(kFourOverPiDeg * std::atan(std::sqrt(1 - x * x) / x));
    };
    return {width3(pE3), width3(pH3), width10(pE10), width10(pH10)};
}

PhaseCentres HRNPC(double f, double A, double B, double rhoE, double rhoH, int unit) {
    const double P = kHalfPi;
    const double lambda = wavelength(f, unit);

    const double q = sp(std::sqrt(lambda * rhoH / 2));
    const double u = sp(q / A + A / (2 * q));
    const double v = sp(q / A - A / (2 * q));
    const Fresnel fu = FRNL2(u);
    const Fresnel fv = FRNL2(v);
    // The differences are taken in opposite order, S at v minus u but C at u minus v. The signs
    // matter in N, while M squares them away.
    const double N = sp((u * std::sin(P * v * v) - v * std::sin(P * u * u)) * (fv.S - fu.S) +
                        (v * std::cos(P * u * u) - u * std::cos(P * v * v)) * (fu.C - fv.C));
    const double M = sp((fv.S - fu.S) * (fv.S - fu.S) + (fu.C - fv.C) * (fu.C - fv.C));
    PhaseCentres c;
    c.h = sp((N / M + 1) * rhoH);

    const double w = sp(B / (2 * std::sqrt(lambda * rhoE / 2)));
    const Fresnel fw = FRNL2(w);
    // For small w, C is close to w and S close to 0, so the bracket tends to 0 and the phase
    // centre to the aperture.
    c.e =
        sp((1 - w * (fw.C * std::cos(P * w * w) + fw.S * std::sin(P * w * w)) / (fw.C * fw.C + fw.S * fw.S)) *
           rhoE);
    return c;
}

}  // namespace horn::box
