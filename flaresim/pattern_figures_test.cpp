// The figures of a far field from its samples, whatever method made them:
// on fields whose figures are known in closed form.
#include "pattern_figures.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace horn::sim {
namespace {

constexpr double kPi = 3.14159265358979323846;

// A field cos^q(theta) in every cut (zero behind the aperture plane), with
// the phase of a point source d behind the aperture, exp(i k d cos theta),
// and a cross-polar field c sin(2 theta) in the 45 degree cut.
FrequencyField cosineField(double q, double d, double wavelength, double c, double step) {
    FrequencyField f;
    f.frequencyGHz = 10;
    f.directivity = 2 * (q + 1);  // the directivity of cos^q(theta) over the forward half space
    f.thetaDeg = Sampling{step}.thetas();
    const double k = 2 * kPi / wavelength;
    for (int cut = 0; cut < 3; ++cut) {
        f.cuts[cut].phiDeg = kCutPhiDeg[cut];
        for (double t : f.thetaDeg) {
            const double th = t * kPi / 180, ct = std::cos(th);
            const double amplitude = ct > 0 ? std::pow(ct, q) : 0;
            f.cuts[cut].co.push_back(std::polar(amplitude, k * d * ct + 0.3));
            f.cuts[cut].cx.push_back(cut == kCut45 ? c * std::sin(2 * th) : 0.0);
        }
    }
    return f;
}

// cos^q falls to -L dB at acos(10^(-L / (20 q))).
double halfAngle(double q, double level) { return std::acos(std::pow(10, -level / (20 * q))) * 180 / kPi; }

TEST(PatternFigures, BeamwidthsPhaseCentreTaperAndCrossPolarOfAKnownField) {
    for (double q : {2.0, 9.0, 40.0})
        for (double step : {0.25, 1.0}) {
            SCOPED_TRACE(::testing::Message() << "q " << q << " step " << step);
            const FrequencyField f = cosineField(q, 0.37, 0.03, 0.05, step);
            const PatternFigures p = patternFigures(f, 0.03, 20.0);
            EXPECT_NEAR(p.directivityDbi, 10 * std::log10(2 * (q + 1)), 1e-12);
            for (int cut = 0; cut < 3; ++cut) {
                // Linear interpolation in dB between samples: an error that
                // falls as the step squared over the half-width (0.03 degree
                // on a 15 degree beam at 1 degree steps).
                for (const auto& [bw, level] :
                     {std::pair{p.beamwidth3[cut], 3.0}, std::pair{p.beamwidth10[cut], 10.0}})
                    EXPECT_NEAR(*bw, 2 * halfAngle(q, level), 0.6 * step * step / halfAngle(q, level));
                EXPECT_NEAR(*p.edgeTaperDb[cut], 20 * q * std::log10(std::cos(20 * kPi / 180)), 1e-9);
            }
            EXPECT_NEAR(*p.phaseCentreE, 0.37, 1e-9);
            EXPECT_NEAR(*p.phaseCentreH, 0.37, 1e-9);
            EXPECT_NEAR(*p.axisPhaseCentreE, 0.37, 1e-9);
            EXPECT_NEAR(*p.axisPhaseCentreH, 0.37, 1e-9);
            EXPECT_NEAR(*p.crossPolar45Db, 20 * std::log10(0.05), 1e-6);
        }
}

// A field that never falls 10 dB has no 10 dB beamwidth; without any
// cross-polar field there is no cross-polar level; an edge taper is given
// only when asked for.
TEST(PatternFigures, AbsentFigures) {
    FrequencyField f = cosineField(0.3, 0, 1, 0, 1);
    for (Cut& c : f.cuts)
        for (std::complex<double>& v : c.co) v = 1;
    const PatternFigures p = patternFigures(f, 1, std::nullopt);
    EXPECT_FALSE(p.beamwidth3[kCutE]);
    EXPECT_FALSE(p.beamwidth10[kCutH]);
    EXPECT_FALSE(p.edgeTaperDb[kCutE]);
    EXPECT_FALSE(p.crossPolar45Db);
    EXPECT_NEAR(*p.phaseCentreE, 0, 1e-12);
}

// The cross-polar peak within the main beam: out to the co-polar's first
// null, not the sidelobe's higher cross-polar beyond it; a beam without a
// null is judged out to 90 degrees; none without a cross-polar field.
TEST(PatternFigures, MainBeamCrossPolarEndsAtTheFirstNull) {
    for (double step : {0.5, 1.0}) {
        SCOPED_TRACE(::testing::Message() << "step " << step);
        FrequencyField f = cosineField(2, 0, 1, 0, step);
        for (std::size_t i = 0; i < f.thetaDeg.size(); ++i) {
            const double t = f.thetaDeg[i], th = t * kPi / 180;
            // cos(3 theta): the first null at 30 degrees, a sidelobe beyond.
            f.cuts[kCut45].co[i] = std::abs(t) <= 90 ? std::cos(3 * th) : 0;
            f.cuts[kCut45].cx[i] = std::abs(t) <= 30 ? 0.05 * std::sin(2 * th) : 0.3;
        }
        EXPECT_NEAR(*mainBeamCrossPolar45Db(f), 20 * std::log10(0.05 * std::sin(kPi / 3)), 1e-9);
        EXPECT_NEAR(*patternFigures(f, 1, std::nullopt).crossPolar45Db, 20 * std::log10(0.3), 1e-9);
    }
    const FrequencyField smooth = cosineField(9, 0, 1, 0.05, 1);
    EXPECT_NEAR(*mainBeamCrossPolar45Db(smooth), 20 * std::log10(0.05), 1e-6);
    EXPECT_FALSE(mainBeamCrossPolar45Db(cosineField(9, 0, 1, 0, 1)));
}

}  // namespace
}  // namespace horn::sim
