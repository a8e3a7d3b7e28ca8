// The aperture method against published figures and closed forms computed
// here on their own (Bessel functions of the standard library, Lommel's
// integrals), never against its own output.
#include "aperture_method.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

#include "pattern_figures.hpp"

// boxflare's closed forms, when boxflare is in the build.
#if __has_include("box_design.hpp")
#include "box_design.hpp"
#define HORN_WITH_BOX_DESIGN 1
#endif

namespace horn::sim {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kTe11Root = 1.8411837813406593;  // first zero of J1'
constexpr double kJ0Root = 2.4048255576957728;    // first zero of J0

double J(int n, double x) { return std::cyl_bessel_j(static_cast<double>(n), x); }
double dB(double ratio) { return 10 * std::log10(ratio); }

// Aperture efficiency: directivity over that of the uniform aperture of
// the same area, 4 pi area / lambda^2.
double efficiency(const FrequencyField& f, double area, double lambda) {
    return f.directivity / (4 * kPi * area / (lambda * lambda));
}

const Sampling kHalfDegree{0.5};

// The method's J0 and J1 against the standard library's over the range the
// method uses (arguments up to k a at the largest aperture it takes, 4096):
// within 3e-15 up to x = 25, beyond within 2e-11 / sqrt(x) (the
// standard library's own error there: the C library's j0 and j1 differ from
// it by as much).
TEST(ApertureMethod, BesselFunctionsMatchTheStandardLibrary) {
    double worstNear = 0, worstFar = 0;
    for (double x = 0; x <= 4100; x += x < 25 ? 0.0037 : 0.37) {
        const double e = std::max(std::abs(besselJ0(x) - J(0, x)), std::abs(besselJ1(x) - J(1, x)));
        if (x <= 25)
            worstNear = std::max(worstNear, e);
        else
            worstFar = std::max(worstFar, e * std::sqrt(x));
    }
    EXPECT_LT(worstNear, 3e-15);
    EXPECT_LT(worstFar, 2e-11);
}

// The uniform-phase TE11 aperture (a cone without flare error).
//   Aperture efficiency 0.836: Balanis, Antenna Theory, 3rd ed., chapter 12
//   (the circular aperture with the TE11 distribution).  Closed form: F(0) = pi a^2
//   J1(x')/x', power (pi/2) int (J0^2 + J2^2) rho d rho with Lommel's
//   int_0^a J_n(x' rho/a)^2 rho d rho = a^2/2 [J_n'(x')^2 + (1 - n^2/x'^2) J_n(x')^2].
//   Patterns (Silver, Microwave Antenna Theory and Design, 1949; Balanis
//   chapter 12), times the Huygens factor (1 + cos theta)/2: E-plane
//   2 J1(u)/u, H-plane J1'(u) / (1 - (u/x')^2) / J1'(0), u = k a sin(theta).
TEST(ApertureMethod, UniformPhaseTe11ApertureMatchesItsClosedForm) {
    const double x = kTe11Root;
    auto lommel = [&](int n) {
        const double d = n == 0 ? -J(1, x) : (J(1, x) - J(3, x)) / 2;  // J_n'(x)
        return 0.5 * (d * d + (1 - n * n / (x * x)) * J(n, x) * J(n, x));
    };
    const double closed =
        (kPi * J(1, x) / x) * (kPi * J(1, x) / x) / (kPi * (kPi / 2) * (lommel(0) + lommel(2)));
    EXPECT_NEAR(closed, 0.836, 0.001);

    for (double radius : {0.8, 2.0, 5.0}) {  // wavelengths
        SCOPED_TRACE(radius);
        const FrequencyField f = circularApertureField({CircularField::TE11, radius, kInf}, 1.0, kHalfDegree);
        EXPECT_NEAR(efficiency(f, kPi * radius * radius, 1.0), closed, 1e-9);
        const double e0 = std::norm(f.cuts[kCutE].co[360]);
        for (std::size_t i = 360; i < f.thetaDeg.size(); i += 7) {
            const double t = f.thetaDeg[i] * kPi / 180;
            const double u = 2 * kPi * radius * std::sin(t);
            const double h = (1 + std::cos(t)) / 2;
            const double e = u < 1e-9 ? 1 : 2 * J(1, u) / u;
            const double hp = u < 1e-9 ? 1 : ((J(0, u) - J(2, u)) / 2) / (1 - u * u / (x * x)) / 0.5;
            EXPECT_NEAR(std::abs(f.cuts[kCutE].co[i]) / std::sqrt(e0), std::abs(h * e), 1e-7)
                << f.thetaDeg[i];
            EXPECT_NEAR(std::abs(f.cuts[kCutH].co[i]) / std::sqrt(e0), std::abs(h * hp), 1e-7)
                << f.thetaDeg[i];
        }
    }
}

// At a fine step the angular values come from interpolants of the radial
// integrals in |sin theta| (few points, many angles): against the closed
// forms of the uniform-phase TE11 aperture above, as signed fields over
// the whole cut, within 2e-9 of the axis field (the quadrature's own 1e-9
// and the interpolant's), from 0.8 to 12 wavelengths in radius.
TEST(ApertureMethod, FineStepsMatchTheClosedFormToTheQuadraturesTolerance) {
    const double x = kTe11Root;
    for (double radius : {0.8, 2.0, 5.0, 12.0}) {
        SCOPED_TRACE(radius);
        const FrequencyField f =
            circularApertureField({CircularField::TE11, radius, kInf}, 1.0, Sampling{0.1});
        const std::complex<double> axis = f.cuts[kCutE].co[f.axis()];
        double worst = 0;
        for (std::size_t i = 0; i < f.thetaDeg.size(); ++i) {
            const double t = f.thetaDeg[i] * kPi / 180;
            const double u = 2 * kPi * radius * std::abs(std::sin(t));
            const double h = (1 + std::cos(t)) / 2;
            const double e = u < 1e-9 ? 1 : 2 * J(1, u) / u;
            const double hp = u < 1e-9 ? 1 : ((J(0, u) - J(2, u)) / 2) / (1 - u * u / (x * x)) / 0.5;
            worst = std::max({worst, std::abs(f.cuts[kCutE].co[i] / axis - h * e),
                              std::abs(f.cuts[kCutH].co[i] / axis - h * hp)});
        }
        EXPECT_LT(worst, 2e-9);
    }
}

// The balanced hybrid HE11 aperture E = J0(2.405 rho / a), uniform phase.
//   Aperture efficiency 0.692 (4 / 2.405^2): Olver, Clarricoats, Kishk and
//   Shafai, Microwave Horns and Feeds, 1994, ch. 7 (the HE11 aperture).
//   Pattern in closed form (Lommel): J0(u) / (1 - (u / 2.405)^2), times the
//   Huygens factor; no cross-polar field.
TEST(ApertureMethod, He11ApertureEfficiencyAndBeamPoints) {
    EXPECT_NEAR(4 / (kJ0Root * kJ0Root), 0.692, 0.0005);
    for (double radius : {1.0, 2.5, 6.0}) {
        SCOPED_TRACE(radius);
        const FrequencyField f =
            circularApertureField({CircularField::HE11, radius, kInf}, 1.0, Sampling{0.05});
        EXPECT_NEAR(efficiency(f, kPi * radius * radius, 1.0), 4 / (kJ0Root * kJ0Root), 1e-9);
        // The -3 dB and -10 dB half-angles of the closed form, by bisection.
        auto level = [&](double t) {
            const double u = 2 * kPi * radius * std::sin(t);
            const double p = (1 + std::cos(t)) / 2 * J(0, u) / (1 - u * u / (kJ0Root * kJ0Root));
            return dB(p * p);
        };
        auto halfAngle = [&](double target) {
            double lo = 0, hi = 0;
            while (level(hi) > target) hi += 0.001;
            lo = hi - 0.001;
            for (int i = 0; i < 60; ++i) ((level((lo + hi) / 2) > target) ? lo : hi) = (lo + hi) / 2;
            return lo * 180 / kPi;
        };
        const PatternFigures p = patternFigures(f, 1.0, std::nullopt);
        for (int cut : {kCutE, kCut45, kCutH}) {
            EXPECT_NEAR(*p.beamwidth3[cut], 2 * halfAngle(-3), 0.01);
            EXPECT_NEAR(*p.beamwidth10[cut], 2 * halfAngle(-10), 0.01);
        }
        EXPECT_FALSE(p.crossPolar45Db);
    }
}

// The Potter horn's aperture: TE11 with TM11 in phase, in the amplitude
// of equal beams (Potter, "A new horn antenna with suppressed sidelobes and
// equal beamwidths", Microwave Journal 6, 1963): the cos 2phi part of the
// far field, A2(u) = int_0^1 (J2(x' s) - alpha J2(x s)) J2(u s) s ds, least
// in the mean square over the main beam (u up to 5.3314, the H-plane
// pattern's first null), here from Lommel's closed form of
// int_0^1 J2(a s) J2(b s) s ds = (b J2(a) J2'(b) - a J2'(a) J2(b)) / (a^2 - b^2).
// As a power-normalised ratio TM11 / TE11 that is about 0.39 in phase
// (about -8 dB).  TM11 radiates nothing in the H-plane, so that plane is
// the TE11 aperture's; the E-plane beam is widened to the H-plane's and the
// cross-polar field of the 45 degree plane falls below -30 dB.
TEST(ApertureMethod, PotterApertureHasEqualBeamsAndLowCrossPolar) {
    const double x1 = kTe11Root, x2 = 3.8317059702075123;  // the first zero of J1
    auto d2 = [](double x) { return (J(1, x) - J(3, x)) / 2; };
    auto lommel = [&](double a, double b) {
        return (b * J(2, a) * d2(b) - a * d2(a) * J(2, b)) / (a * a - b * b);
    };
    double s12 = 0, s22 = 0;
    const int steps = 2000;
    for (int i = 0; i < steps; ++i) {
        const double u = (i + 0.5) / steps * 5.331442773525032;
        const double b1 = lommel(x1, u), b2 = lommel(x2, u);
        s12 += b1 * b2;
        s22 += b2 * b2;
    }
    EXPECT_NEAR(s12 / s22, kPotterTm11, 1e-6);
    // Mode powers int (J0^2 + J2^2) s ds (Lommel's integrals of each).
    auto power = [&](double x) {
        auto one = [&](int n) {
            const double d = n == 0 ? -J(1, x) : d2(x);
            return 0.5 * (d * d + (1 - n * n / (x * x)) * J(n, x) * J(n, x));
        };
        return one(0) + one(2);
    };
    EXPECT_NEAR(kPotterTm11 * std::sqrt(power(x2) / power(x1)), 0.386, 0.001);

    for (double radius : {1.5, 2.5, 4.0}) {
        SCOPED_TRACE(radius);
        const FrequencyField potter =
            circularApertureField({CircularField::Potter, radius, kInf}, 1.0, kHalfDegree);
        const FrequencyField te11 =
            circularApertureField({CircularField::TE11, radius, kInf}, 1.0, kHalfDegree);
        for (std::size_t i = 0; i < potter.thetaDeg.size(); ++i)
            EXPECT_NEAR(levelDb(potter, kCutH, i), levelDb(te11, kCutH, i), 1e-6) << potter.thetaDeg[i];
        const PatternFigures p = patternFigures(potter, 1, {});
        EXPECT_NEAR(*p.beamwidth3[kCutE] / *p.beamwidth3[kCutH], 1, 0.03);
        EXPECT_NEAR(*p.beamwidth10[kCutE] / *p.beamwidth10[kCutH], 1, 0.03);
        EXPECT_LT(*p.crossPolar45Db, -30);
    }
}

// The conical horn with the phase error of its flare against the
// optimum-horn curve of King (1950) as fitted in Balanis, Antenna Theory,
// 3rd ed., section 13.5: D = 10 log10((2 pi a / lambda)^2) - L(s),
// L(s) = 0.8 - 1.71 s + 26.25 s^2 - 17.79 s^3 dB, s = a^2 / (2 lambda l),
// l the slant length; the optimum horn (s = 3/8) is 2.91 dB below the
// uniform aperture (the aperture model gives 2.69 dB).
TEST(ApertureMethod, ConicalHornFollowsTheOptimumHornCurve) {
    const double radius = 3.0;  // wavelengths, well inside the curve's range
    for (double s : {0.1, 0.2, 0.3, 0.375, 0.45}) {
        SCOPED_TRACE(s);
        const double slant = radius * radius / (2 * s);
        const FrequencyField f =
            circularApertureField({CircularField::TE11, radius, slant}, 1.0, Sampling{1});
        const double loss = 0.8 - 1.71 * s + 26.25 * s * s - 17.79 * s * s * s;
        const double uniform = dB(std::pow(2 * kPi * radius, 2));
        // The fit follows King's curves, which the aperture model lies
        // above by up to 0.22 dB (at s = 0.375).
        EXPECT_NEAR(dB(f.directivity), uniform - loss, 0.25);
    }
}

// The phase centres of the 20 dB conical horn of examples/coneflare-gain.rpl
// (radius 1.8494 wavelengths, S = 0.2) hardly depend on the theta step:
// against the figures at 0.1 degree, the fit over the beam within 0.03
// wavelength at 5 degrees (three samples inside its -10 dB points) and
// 0.002 at 1 degree, the axis centres within 0.05 and 0.001 wavelength (a fit
// to the samples alone gave 1.94 and 2.47 wavelengths at 5 and 1 degree).
TEST(ApertureMethod, PhaseCentresHardlyDependOnTheStep) {
    const double radius = 1.8494, slant = radius * radius / (2 * 0.2);
    const CircularModel cone{CircularField::TE11, radius, slant};
    const PatternFigures fine = patternFigures(circularApertureField(cone, 1.0, Sampling{0.1}), 1, {});
    struct Case {
        double step, beam, axis;
    };
    for (const Case& c : {Case{5, 0.03, 0.05}, Case{1, 0.002, 0.001}}) {
        SCOPED_TRACE(c.step);
        const PatternFigures p = patternFigures(circularApertureField(cone, 1.0, Sampling{c.step}), 1, {});
        EXPECT_NEAR(*p.phaseCentreE, *fine.phaseCentreE, c.beam);
        EXPECT_NEAR(*p.phaseCentreH, *fine.phaseCentreH, c.beam);
        EXPECT_NEAR(*p.axisPhaseCentreE, *fine.axisPhaseCentreE, c.axis);
        EXPECT_NEAR(*p.axisPhaseCentreH, *fine.axisPhaseCentreH, c.axis);
    }
}

// The pyramidal aperture against the Fresnel-integral closed form, as
// boxflare computes and prints it (HORN), and two textbook horns:
//   the optimum horn (S_E = 1/4, S_H = 3/8) has an aperture efficiency of
//   about 0.51: Balanis, Antenna Theory, 3rd ed., section 13.4.3;
//   the design example of Balanis section 13.4: the optimum X-band horn
//   for 22.6 dB at 11 GHz
//   from WR-90, chi = 11.1157: rho_e = chi lambda, b1 = sqrt(2 chi) lambda,
//   rho_h = G0^2 / (8 pi^3 chi) lambda, a1 = sqrt(3 lambda rho_h).
TEST(ApertureMethod, PyramidalDirectivityMatchesTheFresnelClosedForm) {
    const double lambda = 1;
    // Large optimum horns tend to the efficiency of the optimum.
    for (double a1 : {8.0, 15.0}) {
        SCOPED_TRACE(a1);
        const double b1 = a1 * 0.81, rhoH = a1 * a1 / (8 * 0.375), rhoE = b1 * b1 / (8 * 0.25);
        const FrequencyField f = pyramidalApertureField({b1, a1, rhoE, rhoH}, lambda, Sampling{1});
        EXPECT_NEAR(efficiency(f, a1 * b1, lambda), 0.51, 0.01);
    }
    {
        const double g0 = std::pow(10, 2.26), chi = 11.1157;
        const double rhoE = chi, b1 = std::sqrt(2 * chi);
        const double rhoH = g0 * g0 / (8 * kPi * kPi * kPi * chi), a1 = std::sqrt(3 * rhoH);
        EXPECT_NEAR(a1, 6.002, 0.001);
        EXPECT_NEAR(b1, 4.715, 0.001);
        const FrequencyField f = pyramidalApertureField({b1, a1, rhoE, rhoH}, lambda, Sampling{1});
        EXPECT_NEAR(dB(f.directivity), 22.6, 0.05);
    }
#if HORN_WITH_BOX_DESIGN
    // Over the examples' horns (WR-90, 20 dB designs) at 9, 10 and 11 GHz,
    // in millimetres, and over a spread of phase errors.
    struct Horn {
        double A, B, rhoE, rhoH;
    } horns[] = {
        {139.763, 95.100, 185.309, 203.618},  // boxflare-gain
        {139.800, 95.100, 185.342, 203.650},  // boxflare-bell
        {60.0, 45.0, 400.0, 90.0},
        {120.0, 90.0, 60.0, 300.0},
    };
    for (const Horn& h : horns)
        for (double fGHz : {9.0, 10.0, 11.0}) {
            SCOPED_TRACE(::testing::Message() << h.A << " x " << h.B << " at " << fGHz);
            const double closed = dB(box::HORN(fGHz, h.A, h.B, h.rhoE, h.rhoH, 3));
            const FrequencyField f =
                pyramidalApertureField({h.B, h.A, h.rhoE, h.rhoH}, 299.792458 / fGHz, Sampling{1});
            EXPECT_NEAR(dB(f.directivity), closed, 0.05);
        }
#endif
}

#if HORN_WITH_BOX_DESIGN
// The phase of the pyramidal aperture's far field near the axis against
// Muehldorf's phase centres (Muehldorf, "The phase center of horn
// antennas", IEEE Trans. Antennas Propag. 18, 1970), the closed form in
// Fresnel integrals that boxflare prints (HRNPC): the distance d behind the
// aperture for which phase(theta) - phase(0) = k d (cos theta - 1) as
// theta tends to 0.
TEST(ApertureMethod, PyramidalPhaseNearTheAxisMatchesMuehldorfsPhaseCentres) {
    struct Horn {
        double A, B, rhoE, rhoH;
    } horns[] = {
        {139.763, 95.100, 185.309, 203.618},  // boxflare-gain, S_E 0.20, S_H 0.40
        {60.0, 45.0, 400.0, 90.0},
        {120.0, 90.0, 60.0, 300.0},
    };
    const double lambda = 29.9792458;  // 10 GHz in mm
    const double k = 2 * kPi / lambda;
    for (const Horn& h : horns) {
        SCOPED_TRACE(::testing::Message() << h.A << " x " << h.B);
        const FrequencyField f = pyramidalApertureField({h.B, h.A, h.rhoE, h.rhoH}, lambda, Sampling{0.05});
        const std::size_t axis = (f.thetaDeg.size() - 1) / 2;
        auto centre = [&](int cut) {
            const double t = f.thetaDeg[axis + 1] * kPi / 180;
            return std::arg(f.cuts[cut].co[axis + 1] / f.cuts[cut].co[axis]) / (k * (std::cos(t) - 1));
        };
        const box::PhaseCentres muehldorf = box::HRNPC(10, h.A, h.B, h.rhoE, h.rhoH, 3);
        EXPECT_NEAR(centre(kCutE), muehldorf.e, 1e-3 * h.rhoE);
        EXPECT_NEAR(centre(kCutH), muehldorf.h, 1e-3 * h.rhoH);
    }
}
#endif

// The further cuts of Sampling::phiDeg of a uniform-phase pyramidal
// aperture against its closed form: the field is x-polarised and separable,
// Ix(p) = 2 sin(p B / 2) / p and Iy(q) = 2 pi A cos(q A / 2) / (pi^2 - q^2 A^2)
// at p = k sin(theta) cos(phi), q = k sin(theta) sin(phi), times the Huygens
// factor (no cross-polar field in Ludwig's third definition).  The three
// cuts are among them as they are.
TEST(ApertureMethod, PyramidalPhiCutsMatchTheSeparableClosedForm) {
    const double b = 2.3, a = 3.1;  // wavelengths
    Sampling sampling(1);
    sampling.phiDeg = {0, 30, 45, 100, 135};
    const FrequencyField f = pyramidalApertureField({b, a, kInf, kInf}, 1.0, sampling);
    ASSERT_EQ(f.phiCuts.size(), 5u);
    const double axis = std::abs(f.cuts[kCutE].co[f.axis()]);
    for (const Cut& c : f.phiCuts) {
        SCOPED_TRACE(c.phiDeg);
        const double phi = c.phiDeg * kPi / 180;
        for (std::size_t i = 0; i < f.thetaDeg.size(); i += 3) {
            const double t = f.thetaDeg[i] * kPi / 180;
            const double p = 2 * kPi * std::sin(t) * std::cos(phi), q = 2 * kPi * std::sin(t) * std::sin(phi);
            const double ix = std::abs(p) < 1e-12 ? 1 : 2 * std::sin(p * b / 2) / (p * b);
            const double d = kPi * kPi - q * q * a * a;
            if (std::abs(d) < 1e-6) continue;
            const double iy = 2 * kPi * a * std::cos(q * a / 2) / d / (2 * a / kPi);
            EXPECT_NEAR(std::abs(c.co[i]) / axis, std::abs((1 + std::cos(t)) / 2 * ix * iy), 1e-9)
                << f.thetaDeg[i];
            EXPECT_EQ(c.cx[i], 0.0);
        }
    }
    EXPECT_EQ(f.phiCuts[0].co, f.cuts[kCutE].co);
    EXPECT_EQ(f.phiCuts[2].co, f.cuts[kCut45].co);
}

}  // namespace
}  // namespace horn::sim
