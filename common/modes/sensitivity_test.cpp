// The cascade's derivatives against central finite differences of whole
// solutions, and against what a uniform guide's must be.
#include "sensitivity.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <optional>

namespace horn::modes {
namespace {

constexpr double kPi = std::numbers::pi;

struct Outputs {
    cplx reflected;
    std::vector<cplx> forward;
};

// The solution, or none when the change moved a section's mode count (a
// jump the derivatives do not see).
std::optional<Outputs> solved(ModeTable& table, const std::vector<Section>& sections, double k, int modes,
                              std::size_t sizes) {
    const Cascade c(table, sections, modes);
    std::size_t all = 0;
    for (const std::vector<Mode>& m : c.modes()) all += m.size();
    if (all != sizes) return std::nullopt;
    const Response r = c.solve(k, {true, 1});
    return Outputs{r.reflected[r.portIndex], r.forward};
}

// The largest difference of the analytic derivatives from central
// differences of step h (relative to each section's radius or length),
// over every section's radius and length, each against the largest
// derivative (of the reflection or any aperture mode) of that variable;
// NaN when a step moves a mode count.
double worstDifference(const std::vector<Section>& horn, double k, int modes, double h) {
    ModeTable table(1);
    const Cascade c(table, horn, modes);
    std::size_t sizes = 0;
    for (const std::vector<Mode>& m : c.modes()) sizes += m.size();
    const Sensitivities s = sensitivities(c, k, {true, 1});
    double worst = 0;
    for (std::size_t i = 0; i < horn.size(); ++i)
        for (const bool radius : {true, false}) {
            std::vector<Section> up = horn, down = horn;
            const double step = h * (radius ? horn[i].radius : horn[i].length);
            (radius ? up[i].radius : up[i].length) += step;
            (radius ? down[i].radius : down[i].length) -= step;
            const std::optional<Outputs> po = solved(table, up, k, modes, sizes),
                                         mo = solved(table, down, k, modes, sizes);
            if (!po || !mo) return NAN;
            const Outputs &p = *po, &m = *mo;
            std::vector<cplx> analytic = {radius ? s.reflectedByRadius[i] : s.reflectedByLength[i]};
            std::vector<cplx> numeric = {(p.reflected - m.reflected) / (2 * step)};
            const std::vector<cplx>& f = radius ? s.forwardByRadius[i] : s.forwardByLength[i];
            for (std::size_t q = 0; q < f.size(); ++q) {
                analytic.push_back(f[q]);
                numeric.push_back((p.forward[q] - m.forward[q]) / (2 * step));
            }
            double size = 0, difference = 0;
            for (const cplx d : analytic) size = std::max(size, std::abs(d));
            for (std::size_t q = 0; q < analytic.size(); ++q)
                difference = std::max(difference, std::abs(analytic[q] - numeric[q]));
            worst = std::max(worst, difference / std::max(size, 1e-300));
        }
    return worst;
}

// A Potter horn's throat: an 11.5 guide, a step to 14.7, a short guide
// and a cone to 30 as a staircase of six sections, at 10 GHz (mm).
std::vector<Section> potter() {
    std::vector<Section> h = {{11.5, 20}, {14.7, 12}};
    for (int j = 0; j < 6; ++j) h.push_back({16 + (30 - 16) * (j + 0.5) / 6, 10});
    return h;
}

// Three slots of a corrugated horn (teeth 0.6, slots 1.4 wide), a quarter
// to a half wave deep, at lambda 10.
std::vector<Section> corrugated() {
    std::vector<Section> h = {{6, 10}};
    for (int i = 0; i < 3; ++i) {
        h.push_back({6.5 + 0.5 * i, 0.6});
        h.push_back({6.5 + 0.5 * i + 5 - 1.25 * i, 1.4});
    }
    h.push_back({8, 5});
    return h;
}

// A smooth cone from 6 to 15 over 40 as the staircase of ten sections.
std::vector<Section> flare() {
    std::vector<Section> h;
    for (int j = 0; j < 10; ++j) h.push_back({6 + 9 * (j + 0.5) / 10, 4});
    return h;
}

// The step: the sweep (HORN_SENSITIVITY_SWEEP=1 prints it) falls as h^2
// from 1e-2 (where steps of 1e-2 and 1e-3 move mode counts) to 5e-10 to
// 5e-9 at h = 1e-6, rounding growing below (1e-6 at h = 1e-9).
TEST(Sensitivity, DerivativesAreCentralDifferencesOfWholeSolutions) {
    struct Case {
        const char* name;
        std::vector<Section> horn;
        double k;
        int modes;
    };
    const std::vector<Case> cases = {{"Potter step", potter(), 2 * kPi / 30, 20},
                                     {"corrugated slots", corrugated(), 2 * kPi / 10, 20},
                                     {"smooth flare", flare(), 2 * kPi / 10, 16}};
    const char* sweep = std::getenv("HORN_SENSITIVITY_SWEEP");
    for (const Case& c : cases) {
        if (sweep)
            for (double h = 1e-2; h > 1e-9; h /= 10)
                std::printf("%s h %g: %.3g\n", c.name, h, worstDifference(c.horn, c.k, c.modes, h));
        EXPECT_LT(worstDifference(c.horn, c.k, c.modes, 1e-6), 2e-8) << c.name;
    }
}

TEST(Sensitivity, UniformGuideLengthDerivativeIsIBetaTimesTheOutput) {
    ModeTable table(1);
    const double a = 12, k = 2 * kPi / 30, length = 100;
    const Cascade c(table, {{a, length}}, 8);
    const Sensitivities s = sensitivities(c, k, {true, 1});
    const GuideModes g = guideModes(a, c.modes()[0], k);
    EXPECT_EQ(s.reflectedByLength[0], 0.0);
    EXPECT_EQ(s.reflectedByRadius[0], 0.0);
    for (int q = 0; q < g.size(); ++q) {
        const cplx expected = cplx(0, 1) * g.beta[q] * s.response.forward[q];
        EXPECT_LT(std::abs(s.forwardByLength[0][q] - expected), 1e-14) << q;
        // The radius moves the phase by L d beta / d a = L x^2 / (a^3 beta).
        const double x = g.modes[q].x;
        const cplx byRadius = cplx(0, 1) * length * x * x / (a * a * a) / g.beta[q] * s.response.forward[q];
        EXPECT_LT(std::abs(s.forwardByRadius[0][q] - byRadius), 1e-14) << q;
    }
}

TEST(Sensitivity, CouplingSlopeMeetsItsLimitWhereTheWavenumbersMeet) {
    // Where t reaches the small mode's own zero the closed form is 0 / 0:
    // its limit lies between the slopes just either side of it.
    ModeTable table(1);
    for (const Mode& md : table.first(6)) {
        auto slopeAt = [&](double t) {
            return couplingSlope(1, md, md, t, std::cyl_bessel_j(1, t),
                                 (std::cyl_bessel_j(0, t) - std::cyl_bessel_j(2, t)) / 2);
        };
        const double limit = slopeAt(md.x),
                     near = (slopeAt(md.x * (1 + 1e-4)) + slopeAt(md.x * (1 - 1e-4))) / 2;
        EXPECT_NEAR(limit, near, 1e-7 * std::max(1.0, std::abs(limit))) << md.te << md.n;
    }
}

// Two guides whose radii nearly meet (a slot bottom the writers' six
// digits leave a few 1e-8 off flat): the coupling integrals change
// linearly with the larger radius, without the closed forms' loss of
// digits (which made the corrugated example's return loss jump by 1e-3 dB
// for moves of 1e-6 mm), and continuously where the closed forms take over.
TEST(Coupling, IsSmoothWhereTwoRadiiNearlyMeet) {
    ModeTable table(1);
    const double a = 28.7;
    for (const Mode& md : table.first(6)) {
        auto at = [&](double rho) { return coupling(1, md, a, md, a * (1 + rho)); };
        const double x0 = at(0), x10 = at(1e-8);
        for (int k = 1; k < 10; ++k)
            EXPECT_NEAR(at(k * 1e-9), x0 + (x10 - x0) * k / 10, 1e-14) << md.te << md.n << " " << k;
        const double edge = kSameWavenumber / (1 - kSameWavenumber);
        EXPECT_NEAR(at(edge * (1 - 1e-9)), at(edge * (1 + 1e-9)), 1e-10) << md.te << md.n;
    }
}

}  // namespace
}  // namespace horn::modes
