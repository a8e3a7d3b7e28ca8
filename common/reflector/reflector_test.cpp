// The reflector figures against closed forms: Kildal's efficiencies of a
// cos^q feed, the focus of a displaced point source, the Gaussian coupling
// of known apertures, the polarisation efficiency of a known mixture and
// the offset rim written out point by point.
#include <gtest/gtest.h>

#include <cmath>

#include "efficiency.hpp"
#include "gaussian_beam.hpp"
#include "kildal_closed_form.hpp"
#include "reflector_geometry.hpp"

namespace horn::reflector {
namespace {

// A feed pattern on the cuts `phis` (degrees), theta from `from` to 180 in
// steps of `step`, with the field (co, cx) of f(theta) in every direction.
template <class F>
FeedPattern pattern(const std::vector<double>& phis, double from, double step, double wavelength, F&& f) {
    FeedPattern p;
    p.wavelength = wavelength;
    for (double t = from; t <= 180 + 1e-9; t += step) p.thetaDeg.push_back(t);
    for (double phi : phis) {
        PatternCut c;
        c.phiDeg = phi;
        for (double t : p.thetaDeg) {
            const std::array<Complex, 2> g = f(std::abs(t) * kDeg);
            c.co.push_back(g[0]);
            c.cx.push_back(g[1]);
        }
        p.cuts.push_back(c);
    }
    return p;
}

// cos^q(theta) in front of the aperture plane, zero behind it.
double cosineQ(double theta, double q) { return std::cos(theta) > 0 ? std::pow(std::cos(theta), q) : 0; }

// The two cut layouts: the BOR1 cuts of flaresim through the axis, and
// eight half cuts from theta = 0 of another program (the trapezoid in phi).
const std::vector<double> kBor1 = {0, 45, 90};
const std::vector<double> kEight = {0, 45, 90, 135, 180, 225, 270, 315};

TEST(Reflector, CosineFeedEfficienciesAreKildalsClosedForms) {
    for (int q : {2, 6, 12})
        for (double fOverD : {0.3, 0.5, 0.8})
            for (const std::vector<double>* phis : {&kBor1, &kEight}) {
                const double from = phis == &kBor1 ? -180 : 0;
                const FeedField feed(pattern(*phis, from, 0.5, 1, [q](double t) {
                    return std::array<Complex, 2>{cosineQ(t, q), 0.0};
                }));
                const Paraboloid dish = Paraboloid::centreFed(fOverD);
                const double theta0 = 2 * std::atan(1 / (4 * fOverD));
                EXPECT_NEAR(rimAngles(dish).halfAngle, theta0, 1e-15);
                const testing::Kildal k = testing::kildalCosine(q, theta0);
                const Efficiencies e = Illumination(feed, dish).efficiencies(CoPolar::x, 0);
                SCOPED_TRACE("q " + std::to_string(q) + ", f/D " + std::to_string(fOverD) + ", " +
                             std::to_string(phis->size()) + " cuts");
                EXPECT_NEAR(e.spillover, k.spillover, 1e-4);
                EXPECT_NEAR(e.aperture, k.aperture, 1e-4);
                EXPECT_NEAR(e.illumination, k.aperture / k.spillover, 1e-4);
                EXPECT_NEAR(e.phase, 1, 1e-12);
                EXPECT_NEAR(e.polarisation, 1, 1e-12);
                EXPECT_NEAR(e.spillover * e.illumination * e.phase * e.polarisation, e.aperture, 1e-12);
                // Edge taper 20 q log10(cos theta0); with the space loss
                // 20 log10((1 + cos theta0) / 2).
                const EdgeFigures edge = edgeFigures(feed, dish);
                const double taper = 20 * q * std::log10(std::cos(theta0));
                ASSERT_TRUE(edge.taperDb && edge.illuminationUpperDb && edge.illuminationLowerDb);
                EXPECT_NEAR(*edge.taperDb, taper, 1e-3 + 1e-4 * std::abs(taper));
                EXPECT_NEAR(*edge.illuminationUpperDb, taper + 20 * std::log10((1 + std::cos(theta0)) / 2),
                            1e-3 + 1e-4 * std::abs(taper));
                EXPECT_NEAR(*edge.illuminationLowerDb, *edge.illuminationUpperDb, 1e-9);
            }
}

// The offset paraboloid written out point by point: the surface point
// rho from the axis lies F - rho^2 / (4 F) from the focus towards the
// vertex.  F = 1, D = 1, h = 0.1: the upper rim (1.1, 0, 0.6975) at
// atan(1.1 / 0.6975) = 57.621587 deg, the lower (0.1, 0, 0.9975) at
// 5.724810 deg, bisector 31.673199, half-angle 25.948389.  F = 0.5,
// D = 1.2, h = 0.25: the upper rim (1.45, 0, -0.55125) beyond the focal
// plane, at 180 - atan(1.45 / 0.55125) = 110.815423 deg, the lower
// (0.25, 0, 0.46875) at 28.072487, bisector 69.443955, half-angle 41.371468.
TEST(Reflector, OffsetRimAnglesAreTheGeometryWrittenOut) {
    struct Case {
        Paraboloid dish;
        double upper, lower, tilt, half;
    };
    for (const Case& c : {Case{{1, 1, 0.1}, 57.621587, 5.724810, 31.673199, 25.948389},
                          Case{{0.5, 1.2, 0.25}, 110.815423, 28.072487, 69.443955, 41.371468}}) {
        const RimAngles r = rimAngles(c.dish);
        EXPECT_NEAR(r.upper / kDeg, c.upper, 1e-6);
        EXPECT_NEAR(r.lower / kDeg, c.lower, 1e-6);
        EXPECT_NEAR(r.feedTilt / kDeg, c.tilt, 1e-6);
        EXPECT_NEAR(r.halfAngle / kDeg, c.half, 1e-6);
        // Every rim point lies half-angle from the feed axis (the rim is
        // seen on a circular cone about the bisector).
        const double F = c.dish.focalLength, D = c.dish.diameter, h = c.dish.clearance;
        for (double a = 0; a < 2 * kPi; a += kPi / 7) {
            const double x = h + D / 2 + D / 2 * std::cos(a), y = D / 2 * std::sin(a);
            const double z = F - (x * x + y * y) / (4 * F), size = std::sqrt(x * x + y * y + z * z);
            const double cosine = (x * std::sin(r.feedTilt) + z * std::cos(r.feedTilt)) / size;
            EXPECT_NEAR(std::acos(cosine), r.halfAngle, 1e-12) << a;
        }
    }
}

// The spillover past a circular cone about the feed axis is the cos^q
// feed's own, 1 - cos^(2q + 1)(theta_E), offset or not; the centre-fed
// case h = -D/2 gives the centre-fed efficiencies.
TEST(Reflector, OffsetSpilloverIsTheConesAndTheCentredOffsetIsCentreFed) {
    const FeedField feed(pattern(kBor1, -180, 0.5, 1, [](double t) {
        return std::array<Complex, 2>{cosineQ(t, 8), 0.0};
    }));
    const Paraboloid offset{1, 1, 0.1};
    const double half = rimAngles(offset).halfAngle;
    EXPECT_NEAR(Illumination(feed, offset).efficiencies(CoPolar::x, 0).spillover,
                1 - std::pow(std::cos(half), 17), 1e-6);
    const Efficiencies centred = Illumination(feed, Paraboloid{0.4, 1, -0.5}).efficiencies(CoPolar::x, 0);
    EXPECT_NEAR(centred.aperture, testing::kildalCosine(8, 2 * std::atan(1 / 1.6)).aperture, 1e-4);
    // An offset dish loses to polarisation (the tilted feed's field is not
    // x in the dish's frame) but none to a co-polar choice of max.
    const Efficiencies x = Illumination(feed, offset).efficiencies(CoPolar::x, 0);
    const Efficiencies best = Illumination(feed, offset).efficiencies(CoPolar::max, 0);
    EXPECT_LT(x.polarisation, 1);
    EXPECT_GE(best.aperture, x.aperture - 1e-12);

    // The same dish integrated over its projected aperture instead: the
    // point (x, y) of the aperture lies on the surface r = F + rho^2/(4F)
    // from the focus, its direction at theta' from the feed axis, and a
    // field of one polarisation would give e = (Int_A f(theta') / r dA)^2 /
    // (A P), P = 2 pi / (2q + 1): the tilted feed's field, nearly of one
    // polarisation, gives within a per cent of it and no more.
    const double F = offset.focalLength, D = offset.diameter, h = offset.clearance,
                 psi = rimAngles(offset).feedTilt;
    double sum = 0;
    const int n = 400;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double rho = D / 2 * (i + 0.5) / n, a = 2 * kPi * (j + 0.5) / n;
            const double px = h + D / 2 + rho * std::cos(a), py = rho * std::sin(a);
            const double pz = F - (px * px + py * py) / (4 * F), r = std::sqrt(px * px + py * py + pz * pz);
            const double cosine = (px * std::sin(psi) + pz * std::cos(psi)) / r;
            sum += std::pow(cosine, 8) / r * rho * (D / 2 / n) * (2 * kPi / n);
        }
    const double scalar = sum * sum / (kPi * D * D / 4 * 2 * kPi / 17);
    EXPECT_LE(best.aperture, scalar * (1 + 1e-4));
    EXPECT_GE(best.aperture, scalar * 0.99);
}

// A point source d behind the reference point radiates exp(i k d cos theta):
// moving the feed d towards the dish restores the phase efficiency to 1,
// at one frequency and over a band.
TEST(Reflector, FocusShiftOfADisplacedPointSourceIsItsOffset) {
    const double d = 37.5;  // mm
    std::vector<PhaseProfile> band, bandMax;
    for (double lambda : {30.0, 25.0, 20.0}) {
        const double k = 2 * kPi / lambda;
        const FeedField feed(pattern(kBor1, -180, 0.5, lambda, [k, d](double t) {
            return std::array<Complex, 2>{std::polar(cosineQ(t, 6), k * d * std::cos(t) + 0.4), 0.0};
        }));
        const Illumination dish(feed, Paraboloid::centreFed(0.5));
        EXPECT_LT(dish.efficiencies(CoPolar::x, 0).phase, 0.9);
        EXPECT_NEAR(dish.efficiencies(CoPolar::x, d).phase, 1, 1e-12);
        band.push_back(dish.phaseProfile(CoPolar::x));
        bandMax.push_back(dish.phaseProfile(CoPolar::max));
        EXPECT_NEAR(bestFocusShift({band.back()}, CoPolar::x), d, 1e-4);
    }
    EXPECT_NEAR(bestFocusShift(band, CoPolar::x), d, 1e-4);
    EXPECT_NEAR(bestFocusShift(bandMax, CoPolar::max), d, 1e-4);
}

// The field cos^q (1, r) in every direction: of its power 1 / (1 + r^2)
// is x, r^2 / (1 + r^2) y, half of it either circular polarisation, all of
// it the field's own; (1, -i)/sqrt 2, the feed's left-hand field, is all
// right-hand in the secondary beam.
TEST(Reflector, PolarisationEfficiencyOfAKnownCrossPolarRatio) {
    struct Case {
        Complex r;
        CoPolar copolar;
        double expected;
    };
    for (const Case& c :
         {Case{0.2, CoPolar::x, 1 / 1.04}, Case{0.2, CoPolar::y, 0.04 / 1.04}, Case{0.2, CoPolar::rhcp, 0.5},
          Case{0.2, CoPolar::lhcp, 0.5}, Case{0.2, CoPolar::max, 1}, Case{Complex(0, -1), CoPolar::rhcp, 1},
          Case{Complex(0, -1), CoPolar::lhcp, 0}}) {
        const FeedField feed(pattern(kEight, 0, 1, 1, [&](double t) {
            return std::array<Complex, 2>{cosineQ(t, 4), c.r * cosineQ(t, 4)};
        }));
        EXPECT_NEAR(Illumination(feed, Paraboloid::centreFed(0.4)).efficiencies(c.copolar, 0).polarisation,
                    c.expected, 1e-12)
            << c.r << " " << static_cast<int>(c.copolar);
    }
}

// Gaussian apertures: exp(-rho^2/w^2) over three beam radii couples fully
// at w; the beam of waist w0 seen z beyond its waist, with the radius
// w0 sqrt(1 + (z/zR)^2) and the curvature radius z (1 + (zR/z)^2), zR =
// pi w0^2 / lambda, gives back w0 and z.  The uniform aperture:
// 2 (w/a)^2 (1 - exp(-(a/w)^2))^2, at most 0.8145 at w = 0.892 a; the
// balanced hybrid J0(2.405 rho/a): 0.98 at w = 0.644 a (Wylde, IEE Proc.
// H 131, 1984).
TEST(Reflector, ApertureGaussicityOfKnownApertures) {
    auto sampled = [](double a, auto&& f) {
        ApertureField ap;
        ap.radius = a;
        for (int i = 0; i <= 400; ++i) ap.field.push_back(f(a * i / 400));
        return ap;
    };
    const double lambda = 1, w0 = 2, z = 5, zR = kPi * w0 * w0 / lambda, k = 2 * kPi / lambda;
    const GaussianFit plane = apertureGaussicity(
        sampled(3 * w0, [&](double r) { return Complex(std::exp(-r * r / (w0 * w0))); }), lambda);
    EXPECT_NEAR(plane.coupling, 1, 1e-7);  // exp(-18) of the power beyond 3 w
    EXPECT_NEAR(plane.waist, w0, 1e-5);
    EXPECT_NEAR(plane.waistPosition, 0, 1e-4);
    const double w = w0 * std::sqrt(1 + z * z / (zR * zR)), R = z * (1 + zR * zR / (z * z));
    const GaussianFit beyond = apertureGaussicity(
        sampled(3 * w, [&](double r) { return std::polar(std::exp(-r * r / (w * w)), k * r * r / (2 * R)); }),
        lambda);
    EXPECT_NEAR(beyond.coupling, 1, 1e-7);
    EXPECT_NEAR(beyond.waist, w0, 1e-5);
    EXPECT_NEAR(beyond.waistPosition, z, 1e-4);

    const GaussianFit uniform = apertureGaussicity(sampled(1, [](double) { return Complex(1); }), lambda);
    EXPECT_NEAR(uniform.coupling, 0.8145, 1e-4);
    EXPECT_NEAR(uniform.waist, 0.892, 5e-4);
    EXPECT_NEAR(uniform.waistPosition, 0, 1e-6);
    const GaussianFit hybrid = apertureGaussicity(
        sampled(1, [](double r) { return Complex(std::cyl_bessel_j(0.0, 2.405 * r)); }), lambda);
    EXPECT_NEAR(hybrid.coupling, 0.98, 2e-3);
    EXPECT_NEAR(hybrid.waist, 0.644, 1e-3);
}

// Far fields of the same apertures as Huygens sources: the Gaussian's
// ((1 + cos)/2) exp(-(k w0 sin/2)^2) couples fully at w0 (and at the
// waist 2.5 wavelengths behind when its phase says so); the uniform
// aperture of radius 10 wavelengths, ((1 + cos)/2) 2 J1(u)/u with
// u = k a sin theta, gives the aperture's 0.8145 at w0 = 0.892 a (the
// same integral by Parseval for a large aperture).
TEST(Reflector, FarFieldGaussicityOfKnownApertures) {
    const double lambda = 3, k = 2 * kPi / lambda;
    for (double behind : {0.0, 7.5}) {
        const double w0 = 2 * lambda;
        const GaussianFit g = farFieldGaussicity(FeedField(pattern(kBor1, -180, 0.25, lambda, [&](double t) {
            const double a = k * w0 * std::sin(t) / 2;
            return std::array<Complex, 2>{
                std::polar((1 + std::cos(t)) / 2 * std::exp(-a * a), k * behind * std::cos(t)), 0.0};
        })));
        EXPECT_NEAR(g.coupling, 1, 1e-9);
        EXPECT_NEAR(g.waist, w0, 1e-4);
        EXPECT_NEAR(g.waistPosition, behind, 1e-4);
    }
    const double a = 40 * lambda;
    const GaussianFit uniform =
        farFieldGaussicity(FeedField(pattern(kBor1, -180, 0.05, lambda, [&](double t) {
            const double u = k * a * std::sin(t);
            return std::array<Complex, 2>{
                (1 + std::cos(t)) / 2 * (u < 1e-9 ? 1 : 2 * std::cyl_bessel_j(1.0, u) / u), 0.0};
        })));
    EXPECT_NEAR(uniform.coupling, 0.8145, 2e-3);
    EXPECT_NEAR(uniform.waist / a, 0.892, 5e-3);
    EXPECT_NEAR(uniform.waistPosition, 0, 1e-3 * lambda);
}

TEST(Reflector, PatternsThatCannotBeIntegratedAreRefused) {
    FeedPattern none;
    none.thetaDeg = {0, 1, 2};
    EXPECT_THROW(FeedField{none}, std::invalid_argument);
    FeedPattern uneven = pattern(kBor1, 0, 1, 1, [](double) { return std::array<Complex, 2>{1.0, 0.0}; });
    uneven.thetaDeg[5] += 0.5;
    EXPECT_THROW(FeedField{uneven}, std::invalid_argument);
    FeedPattern offAxis = pattern(kBor1, 0.5, 1, 1, [](double) { return std::array<Complex, 2>{1.0, 0.0}; });
    EXPECT_THROW(FeedField{offAxis}, std::invalid_argument);
    FeedPattern shortRange = pattern(kBor1, 0, 1, 1, [](double) { return std::array<Complex, 2>{1.0, 0.0}; });
    shortRange.thetaDeg.resize(41);
    for (PatternCut& c : shortRange.cuts) c.co.resize(41), c.cx.resize(41);
    EXPECT_THROW(Illumination(FeedField(shortRange), Paraboloid::centreFed(0.4)), std::invalid_argument);
    const FeedPattern dark = pattern(kBor1, 0, 1, 1, [](double) { return std::array<Complex, 2>{0.0, 0.0}; });
    EXPECT_THROW(Illumination(FeedField(dark), Paraboloid::centreFed(0.4)), std::invalid_argument);
}

}  // namespace
}  // namespace horn::reflector
