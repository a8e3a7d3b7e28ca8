// The mode-matching method against results it does not compute itself: an
// aperture integral with the exact spherical phase done here by plain
// quadrature, and what corrugations of quarter-wave and of shallow depth
// do to a horn's beam.
#include "modes_method.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "example_runs.hpp"
#include "pattern_figures.hpp"
#include "test_files.hpp"

namespace horn::sim {
namespace {

namespace fs = std::filesystem;

constexpr double kPi = std::numbers::pi;
constexpr double kTe11Root = 1.8411837813406593;  // first zero of J1'

double J(int n, double x) { return std::cyl_bessel_j(static_cast<double>(n), x); }

// A smooth cone in millimetres: the port guide of radius 11.5 from z0 to
// the throat, the cone to the aperture of radius a at z = 0.
HornSetup cone(double a, double halfAngleDeg, double frequencyGHz) {
    HornSetup s;
    s.file = "cone.tor";
    s.kind = HornKind::SmoothConical;
    s.geometryName = "smooth_cir_horn";
    s.unit = "mm";
    s.unitMetres = 1e-3;
    s.mode = {true, 1, 1};
    s.portRadius = 11.5;
    const double length = (a - 11.5) / std::tan(halfAngleDeg * kPi / 180);
    s.horn.outline = {{-length - 30, 11.5}, {-length, 11.5}, {0, a}, {0, a + 1}, {-length - 31, 12.5}};
    s.frequenciesGHz = {frequencyGHz};
    s.circular.radius = a;
    s.circular.node = 2;
    return s;
}

// The directivity of the TE11 aperture field with the phase of a spherical
// wave from the cone's apex, k (sqrt(L^2 + rho^2) - L) with L the axial
// distance from the apex to the aperture, radiating as a Huygens source
// whose magnetic field is that of the TE11 mode (wave admittance beta / k
// of free space's): the radiation integrals by the midpoint rule over the
// aperture, the radiated power by the midpoint rule over theta in the E-
// and H-planes (the field of azimuthal order 1 goes as cos phi, sin phi).
double sphericalPhaseDirectivity(double a, double halfAngleDeg, double lambda) {
    const double k = 2 * kPi / lambda, p = kTe11Root / a, zeta = std::sqrt(1 - p * p / (k * k));
    const double axial = a / std::tan(halfAngleDeg * kPi / 180);
    const int nr = 300, nphi = 64;
    struct Point {
        double x, y;
        std::complex<double> ex, ey;
    };
    std::vector<Point> points;
    for (int i = 0; i < nr; ++i) {
        const double rho = (i + 0.5) * a / nr, area = rho * (a / nr) * (2 * kPi / nphi);
        const double er = J(1, p * rho) / rho, ephi = p * (J(0, p * rho) - J(2, p * rho)) / 2;
        const std::complex<double> phase =
            std::polar(area, -k * (std::sqrt(axial * axial + rho * rho) - axial));
        for (int j = 0; j < nphi; ++j) {
            const double phi = (j + 0.5) * 2 * kPi / nphi, c = std::cos(phi), s = std::sin(phi);
            points.push_back(
                {rho * c, rho * s, (er * c * c + ephi * s * s) * phase, (er - ephi) * c * s * phase});
        }
    }
    // E_theta in the E-plane and E_phi in the H-plane at theta.
    auto fields = [&](double theta, std::complex<double>& eE, std::complex<double>& eH) {
        const double u = k * std::sin(theta), c = std::cos(theta);
        std::complex<double> fxE = 0, fxH = 0;
        for (const Point& q : points) {
            fxE += q.ex * std::polar(1.0, -u * q.x);
            fxH += q.ex * std::polar(1.0, -u * q.y);
        }
        eE = (1 + zeta * c) * fxE;
        eH = (c + zeta) * fxH;
    };
    const int nt = 360;
    double power = 0;
    for (int i = 0; i < nt; ++i) {
        const double theta = (i + 0.5) * kPi / nt;
        std::complex<double> eE, eH;
        fields(theta, eE, eH);
        power += kPi * (std::norm(eE) + std::norm(eH)) * std::sin(theta) * kPi / nt;
    }
    std::complex<double> e0, h0;
    fields(0, e0, h0);
    return 4 * kPi * std::norm(e0) / power;
}

TEST(ModesMethod, SmallFlareConeMatchesTheSphericalPhaseApertureIntegral) {
    // Flares of 3 and 5 degrees, apertures of 2 and 3 wavelengths across.
    for (const auto& [a, angle] : {std::pair{45.0, 3.0}, {45.0, 5.0}, {30.0, 5.0}}) {
        SCOPED_TRACE(::testing::Message() << "a " << a << " flare " << angle);
        const HornSetup s = cone(a, angle, 10);
        ModesOptions o;
        o.modes = 30;
        const FrequencyField f = modesMethod(s, Sampling{1}, o).at(0);
        const double reference = sphericalPhaseDirectivity(a, angle, s.wavelength(10));
        EXPECT_NEAR(10 * std::log10(f.directivity / reference), 0, 0.05);
    }
}

// The corrugated example at its design frequency, and the same horn with
// its slots cut to 1 mm deep (every wall node beyond the cone of the slot
// tips pulled in to 1 mm beyond it).
struct CorrugatedCase {
    HornSetup setup;
    PatternFigures figures;
};

PatternFigures figuresOf(const HornSetup& s) {
    ModesOptions o;
    o.modes = 40;
    const FrequencyField f = modesMethod(s, Sampling{0.5}, o).at(0);
    return patternFigures(f, s.wavelength(f.frequencyGHz), std::nullopt);
}

TEST(ModesMethod, QuarterWaveSlotsGiveEqualBeamsAndShallowSlotsACone) {
    const fs::path dir = testing::scratchDir("modes-corrugated");
    ASSERT_EQ(testing::replayExample(HORN_SOURCE_DIR, "ringflare-grasp", dir).status, 0);
    HornSetup deep = readHornSetup(dir, "ring-grasp.tor");
    deep.frequenciesGHz = {10};
    const PatternFigures d = figuresOf(deep);
    ASSERT_TRUE(d.beamwidth10[kCutE] && d.beamwidth10[kCutH] && d.crossPolar45Db);
    EXPECT_NEAR(*d.beamwidth10[kCutE] / *d.beamwidth10[kCutH], 1, 0.05);
    EXPECT_LT(*d.crossPolar45Db, -30);

    HornSetup shallow = deep;
    const double a = deep.circular.radius, slope = std::tan(deep.circular.flareHalfAngleDeg * kPi / 180);
    double zAperture = -1e300;
    for (const ProfilePoint& n : deep.horn.outline) zAperture = std::max(zAperture, n.z);
    int cut = 0;
    for (ProfilePoint& n : shallow.horn.outline) {
        const double tip = a - (zAperture - n.z) * slope;
        if (n.z < zAperture && n.rho > tip + 1 && n.rho > deep.portRadius + 1.5 && n.rho < a + 10) {
            n.rho = tip + 1;
            ++cut;
        }
    }
    EXPECT_GT(cut, 40);  // the slot bottoms' corners
    const PatternFigures s = figuresOf(shallow);
    ASSERT_TRUE(s.beamwidth10[kCutE] && s.beamwidth10[kCutH] && s.crossPolar45Db);
    // A smooth cone's beam: the E-plane clearly narrower than the H-plane,
    // cross-polar near -20 dB.
    EXPECT_LT(*s.beamwidth10[kCutE] / *s.beamwidth10[kCutH], 0.9);
    EXPECT_GT(*s.crossPolar45Db, -25);
    fs::remove_all(dir);
}

// The axially corrugated example with its grooves cut to `depth` behind
// the ridge faces (0: solid ridges, a stepped horn without grooves, which
// the circular cascade analyses).
HornSetup groovesOf(const HornSetup& horn, double depth) {
    HornSetup s = horn;
    std::vector<ProfilePoint>& wall = s.horn.outline;
    for (std::size_t i = 1; i + 2 <= s.circular.node; ++i)
        if (wall[i + 1].z < wall[i].z - 1e-6) {  // down a ridge's side to a groove's bottom
            const double face = wall[i].z;
            wall[i + 1].z = wall[i + 2].z = face - depth;
            i += 2;
        }
    return s;
}

// The same horn as a smooth cone: the port guide, then straight to the
// aperture rim.
HornSetup smoothConeOf(const HornSetup& horn) {
    HornSetup s = horn;
    const std::vector<ProfilePoint>& w = horn.horn.outline;
    std::vector<ProfilePoint> cone(w.begin(), w.begin() + 2);
    cone.insert(cone.end(), w.begin() + static_cast<std::ptrdiff_t>(horn.circular.node), w.end());
    s.horn.outline = cone;
    s.circular.node = 2;
    return s;
}

struct RibFigures {
    double directivityDb, s11Db, beamRatio10, crossPolarDb;
};

RibFigures ribFigures(const HornSetup& s, double sectionLength) {
    ModesOptions o;
    o.modes = 40;
    o.sectionLength = sectionLength;
    const FrequencyField f = modesMethod(s, Sampling{0.5}, o).at(0);
    const PatternFigures p = patternFigures(f, s.wavelength(f.frequencyGHz), std::nullopt);
    double s11 = 0;
    for (const ExtraFigure& e : f.extra)
        if (e.name == "s11_db") s11 = e.value;
    EXPECT_TRUE(p.beamwidth10[kCutE] && p.beamwidth10[kCutH] && p.crossPolar45Db);
    return {10 * std::log10(f.directivity), s11,
            p.beamwidth10[kCutE].value_or(0) / p.beamwidth10[kCutH].value_or(1),
            p.crossPolar45Db.value_or(0)};
}

TEST(ModesMethod, AxialGroovesThinToSolidRidgesAndQuarterWaveOnesBalanceTheBeam) {
    const fs::path dir = testing::scratchDir("modes-ribflare");
    ASSERT_EQ(testing::replayExample(HORN_SOURCE_DIR, "ribflare-aperture", dir).status, 0);
    HornSetup horn = readHornSetup(dir, "ribflare-aperture.tor");
    horn.frequenciesGHz = {10};
    // Grooves 0.1 and 0.01 mm deep (coaxial slices) against solid ridges
    // (the circular cascade): the difference shrinks with the depth, ten
    // times for a tenth (the horn with solid ridges is a resonant stepped
    // horn, 1.7 dB of directivity a 1 % of frequency, so a tenth of a
    // millimetre still shows).  The walls are all along the axis or across
    // it: a short section length costs nothing.
    const RibFigures solid = ribFigures(groovesOf(horn, 0), 0.005);
    const RibFigures tenth = ribFigures(groovesOf(horn, 0.1), 0.005);
    const RibFigures hundredth = ribFigures(groovesOf(horn, 0.01), 0.005);
    const double dTenth = tenth.directivityDb - solid.directivityDb;
    const double dHundredth = hundredth.directivityDb - solid.directivityDb;
    EXPECT_LT(std::abs(dHundredth), 0.1);
    EXPECT_NEAR(dTenth / dHundredth, 10, 1.5);
    EXPECT_LT(std::abs(hundredth.s11Db - solid.s11Db), 0.01);
    EXPECT_LT(std::abs(hundredth.beamRatio10 / solid.beamRatio10 - 1), 0.002);
    // The designed quarter-wave grooves against the smooth cone of the same
    // throat, aperture and length: equal E- and H-plane beams where the
    // cone's differ by a quarter, cross-polar some 9 dB lower, and the
    // directivity of the design curve (16.95 dB for 1.5 wavelengths at 30
    // degrees) within 0.2 dB.
    const RibFigures deep = ribFigures(horn, 0), cone = ribFigures(smoothConeOf(horn), 0);
    EXPECT_NEAR(deep.beamRatio10, 1, 0.03);
    EXPECT_GT(std::abs(cone.beamRatio10 - 1), 0.2);
    EXPECT_LT(deep.crossPolarDb, cone.crossPolarDb - 6);
    EXPECT_LT(deep.crossPolarDb, -24);
    EXPECT_NEAR(deep.directivityDb, 16.95, 0.2);
    EXPECT_LT(deep.s11Db, -15);
    fs::remove_all(dir);
}

TEST(ModesMethod, SlantSlotsLeaningOverTheWallBalanceTheBeamAsVerticalOnes) {
    // The corrugated example with its slots standing on the wall (slant)
    // instead of across the axis: quarter-wave slots either way, so the
    // same balanced hybrid beam.
    const fs::path dir = testing::scratchDir("modes-slant");
    ASSERT_EQ(testing::replayExample(HORN_SOURCE_DIR, "ringflare-grasp", dir).status, 0);
    std::string answers = testing::readFile(dir / "ringflare-grasp.rpl");
    const std::string vertical = "ring-grasp.tor\n1\n1\n";  // file, GRASP output, vertical slots
    ASSERT_NE(answers.find(vertical), std::string::npos);
    answers.replace(answers.find(vertical), vertical.size(), "ring-slant.tor\n1\n2\n");
    testing::writeFile(dir / "slant.rpl", answers);
    const DesignTool& tool = *findDesignTool("ringflare");
    ASSERT_EQ(testing::runInProcess("ringflare", designFlow(tool), "y\nslant.rpl\n", {}, dir).status, 0);
    HornSetup slant = readHornSetup(dir, "ring-slant.tor"), straight = readHornSetup(dir, "ring-grasp.tor");
    slant.frequenciesGHz = straight.frequenciesGHz = {10};
    // Its slots lean back along the axis by far more than a section length.
    double lean = 0;
    for (std::size_t i = 0; i + 1 < slant.circular.node; ++i)
        lean = std::max(lean, slant.horn.outline[i].z - slant.horn.outline[i + 1].z);
    EXPECT_GT(lean, 4 * slant.wavelength(10) / kDefaultSectionsPerWavelength);
    const RibFigures s = ribFigures(slant, 0), v = ribFigures(straight, 0);
    EXPECT_NEAR(s.beamRatio10, 1, 0.05);
    EXPECT_LT(s.crossPolarDb, -30);
    EXPECT_NEAR(s.directivityDb, v.directivityDb, 0.1);
    EXPECT_LT(s.s11Db, -25);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace horn::sim
