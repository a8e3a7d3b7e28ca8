#include "stepflare.hpp"

#include <gtest/gtest.h>

#include "algip.hpp"
#include "numform.hpp"
#include "potter_design.hpp"
#include "units.hpp"
#include "whole_run.hpp"

namespace horn {
namespace {

TEST(ALINP, WindowAndExtrapolation) {
    const double up[] = {1, 2, 3, 4};
    const double squares[] = {1, 4, 9, 16};
    const double down[] = {4, 3, 2, 1};
    const double downSquares[] = {16, 9, 4, 1};
    struct Case {
        double x;
        double expected;
    } cases[] = {
        {2.5, 6.25},  // points 2 to 4
        {0, 0},       // below the table: points 1 to 3, extrapolated
        {4, 16},      // beyond the second last abscissa: points 2 to 4
        {5, 25},      // beyond the table: the end quadratic
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(potter::ALINP(c.x, up, squares, 4, 3), c.expected) << c.x;
        // A decreasing table is read the same way.
        EXPECT_DOUBLE_EQ(potter::ALINP(c.x, down, downSquares, 4, 3), c.expected) << c.x;
    }
    // The window shows on y = |x - 2|: at 1.5 the points 1 to 3 give the
    // parabola (x - 2)^2, at 2.5 the points 2 to 4 give the line x - 2.
    const double kink[] = {1, 0, 1, 2};
    EXPECT_DOUBLE_EQ(potter::ALINP(2.5, up, kink, 4, 3), 0.5);
    EXPECT_DOUBLE_EQ(potter::ALINP(1.5, up, kink, 4, 3), 0.25);
}

TEST(ALINP, DesignTableWindowForGains) {
    // Each gain against the rows (counted from 1) whose quadratic it must
    // use; the strict comparisons keep 23.5 on rows 21 to 23.
    const auto& t = potter::PotterDesignTable;
    struct Case {
        double G;
        int firstRow;
    } cases[] = {{13, 1}, {16.25, 7}, {23.5, 21}, {24, 21}, {16.5, 7}, {12, 1}, {25, 21}};
    for (const Case& c : cases) {
        const int k = c.firstRow - 1;
        const double xt[] = {t.gain[k], t.gain[k + 1], t.gain[k + 2]};
        const double yt[] = {t.radius[k], t.radius[k + 1], t.radius[k + 2]};
        EXPECT_EQ(potter::ALINP(c.G, t.gain.data(), t.radius.data(), 23, 3), ALGIP(c.G, xt, yt, 3)) << c.G;
    }
    EXPECT_NEAR(potter::ALINP(13, t.gain.data(), t.radius.data(), 23, 3), 0.8254, 1e-6);
    EXPECT_NEAR(potter::ALINP(13, t.gain.data(), t.length.data(), 23, 3), 2.3116, 1e-6);
    EXPECT_NEAR(potter::ALINP(24, t.gain.data(), t.radius.data(), 23, 3), 3.7211, 1e-6);
    EXPECT_NEAR(potter::ALINP(24, t.gain.data(), t.length.data(), 23, 3), 12.501, 1e-5);
}

TEST(PotterDesign, WorkedDesignsAtTenGigahertzInMillimetres) {
    const double lambda = wavelength(10, 3);
    EXPECT_EQ(formF(lambda, 10, 5), "  29.97925");
    const potter::PotterHornDesign g = potter::designFromGain(lambda, 16.25);
    EXPECT_EQ(formF(g.Ri, 10, 5), "  15.28942");
    EXPECT_EQ(formF(g.ar, 10, 6), "  1.215475");
    EXPECT_EQ(formF(g.Lf, 10, 4), "  117.9709");
    EXPECT_EQ(formF(g.Ra, 10, 5), "  36.43903");
    EXPECT_EQ(formF(g.Rs, 10, 5), "  19.48651");
    EXPECT_EQ(formF(g.Ls, 10, 5), "  29.20718");
    EXPECT_EQ(formF(potter::potterOutline(g, 11.5, 30, 1).L, 10, 4), "  177.1781");

    const potter::PotterHornDesign a = potter::designFromAperture(lambda, sp(1.5));
    EXPECT_EQ(formF(a.Lf, 10, 4), "  145.1238");
    EXPECT_EQ(formF(a.Ls, 10, 5), "  23.90274");
    EXPECT_EQ(formF(potter::potterOutline(a, 11.5, 30, 1).L, 10, 4), "  199.0265");
}

TEST(PotterDesign, ApertureMustLieOutsideTheStep) {
    const double lambda = wavelength(10, 3);
    EXPECT_FALSE(potter::flareRunsOutward(potter::designFromAperture(lambda, sp(0.65))));
    EXPECT_FALSE(potter::flareRunsOutward(potter::designFromAperture(lambda, sp(0.5))));
    EXPECT_TRUE(potter::flareRunsOutward(potter::designFromAperture(lambda, sp(0.66))));
    // Extrapolated below the table, a gain of 11 dB gives about 0.59.
    EXPECT_FALSE(potter::flareRunsOutward(potter::designFromGain(lambda, 11)));
}

// Whole runs: every folder of stepflare/testdata is one replayed dialogue
// with its console transcript and files.
HORN_WHOLE_RUN_TESTS(StepflareRun, stepflareTool);

}  // namespace
}  // namespace horn
