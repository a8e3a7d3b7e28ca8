#include "ribflare.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "numform.hpp"
#include "rib_design.hpp"
#include "run.hpp"
#include "units.hpp"
#include "whole_run.hpp"

namespace horn {
namespace {

bool isSingle(double v) { return sp(v) == v; }

TEST(Spline, ThreePointsWithNaturalEnds) {
    const double x[3] = {0, 1, 2}, y[3] = {0, 1, 0};
    double y2[3] = {9, 9, 9};
    rib::SPLINE(x, y, 3, sp(1e30), sp(1e30), y2);
    EXPECT_EQ(y2[0], 0);
    EXPECT_EQ(y2[1], -3);
    EXPECT_EQ(y2[2], 0);
    EXPECT_EQ(rib::SPLINT(x, y, y2, 3, 0.5), 0.6875);
    EXPECT_EQ(rib::SPLINT(x, y, y2, 3, 1), 1);  // an interior abscissa gives its ordinate
    // Beyond the ends the end intervals' cubics go on; this curve is
    // symmetric about x = 1.
    EXPECT_EQ(rib::SPLINT(x, y, y2, 3, 2.5), rib::SPLINT(x, y, y2, 3, -0.5));

    // An end derivative of exactly 9.9e29 is a clamped end, not a natural one.
    rib::SPLINE(x, y, 3, sp(9.9e29), sp(1e30), y2);
    EXPECT_NE(y2[0], 0);
}

TEST(Spline, EqualAbscissaeAreAnInternalError) {
    const double x[3] = {0, 1, 1}, y[3] = {0, 1, 2}, y2[3] = {0, 0, 0};
    EXPECT_THROW(rib::SPLINT(x, y, y2, 3, 1.5), RunError);
}

TEST(FlareGainTable, SevenCurvesAsTabulated) {
    struct Shape {
        double key;
        int count;
        double limit, firstGain, lastGain, firstRadius, lastRadius;
    } shapes[] = {
        {25, 40, 20.15, 11.05345, 20.1353, 0.6, 2.6},    {30, 32, 18.32, 10.42598, 18.32483, 0.55, 2.1},
        {35, 27, 16.9, 10.38881, 16.984394, 0.55, 1.85}, {40, 20, 15.4, 10.35766, 15.43236, 0.55, 1.5},
        {45, 18, 14.5, 10.33245, 14.50241, 0.55, 1.4},   {50, 16, 13.1, 10.31134, 13.61178, 0.55, 1.3},
        {55, 16, 12.8, 10.29345, 12.93101, 0.55, 1.3},
    };
    const auto tables = rib::builtInFlareGainTables();
    for (std::size_t k = 0; k < 7; ++k) {
        const rib::FlareGainTable& t = tables[k];
        const Shape& s = shapes[k];
        SCOPED_TRACE(s.key);
        EXPECT_EQ(t.key, s.key);
        ASSERT_EQ(t.count, s.count);
        ASSERT_EQ(t.x.size(), static_cast<std::size_t>(s.count));
        ASSERT_EQ(t.y.size(), static_cast<std::size_t>(s.count));
        EXPECT_EQ(t.gainLimit, sp(s.limit));
        EXPECT_EQ(t.x.front(), sp(s.firstGain));
        EXPECT_EQ(t.x.back(), sp(s.lastGain));
        EXPECT_EQ(t.y.front(), sp(s.firstRadius));
        EXPECT_EQ(t.y.back(), sp(s.lastRadius));
        for (int i = 1; i < t.count; ++i) {
            EXPECT_GT(t.x[i], t.x[i - 1]) << i;
            const double step = t.y[i] - t.y[i - 1];
            // Steps of 0.05, but for the missing 0.9 of the 25-degree curve.
            EXPECT_NEAR(step, (s.key == 25 && i == 6) ? 0.1 : 0.05, 1e-6) << i;
        }
    }
    EXPECT_EQ(tables[0].x[5], sp(13.64796));
    EXPECT_EQ(tables[0].y[5], sp(0.85));
    EXPECT_EQ(tables[0].x[6], sp(14.40188));
    EXPECT_EQ(tables[0].y[6], sp(0.95));
}

TEST(Outrad, ApertureFromGainAndFlareAngle) {
    struct Case {
        double flare, gain;
        bool table;                // the " Flare    Radius" table is shown
        std::vector<double> rows;  // its values, to four decimals (empty: not checked)
        std::size_t rowCount;
        double radius;  // to four decimals; -1: the single row's value; -2: not checked
    } cases[] = {
        {30, 15, false, {}, 0, 1.0934},  // a curve's own flare angle: that curve alone
        {37.5, 14, true, {0.8943, 0.9262, 0.9743, 1.0547, 1.1884}, 5, 1.0093},
        {25, 20.14, true, {}, 1, -1},  // beyond the 25-degree curve, below its limit
        {27.5, 19, true, {1.9662}, 1, 1.9662},
        {42, 12.5, true, {0.7309, 0.7481, 0.7765, 0.8068, 0.8367, 0.8756, 0.9550}, 7, 0.8186},
        {42, 12.8, true, {}, 7, -2},  // the walk stops only above a limit
        {42, 12.81, true, {}, 6, -2},
        {30, 20.16, true, {}, 0, 0},  // above every limit: heading only
    };
    const rib::ApertureCurves curves;
    // No flare, no curve.
    EXPECT_FALSE(curves.OUTRAD(0.0, 15));
    EXPECT_FALSE(curves.OUTRAD(-5, 15));
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.flare << " degrees, " << c.gain << " dB");
        const std::optional<rib::OutradResult> result = curves.OUTRAD(sp(c.flare), sp(c.gain));
        ASSERT_TRUE(result);
        const rib::OutradResult& r = *result;
        EXPECT_EQ(r.showsTable, c.table);
        ASSERT_EQ(r.rows.size(), c.rowCount);
        for (std::size_t k = 0; k < c.rows.size(); ++k) {
            EXPECT_EQ(r.rows[k].key, 25 + 5.0 * k);
            EXPECT_NEAR(r.rows[k].radius, c.rows[k], 5e-5) << k;
        }
        EXPECT_TRUE(isSingle(r.radius));
        if (c.radius >= 0) {
            EXPECT_NEAR(r.radius, c.radius, 5e-5);
        } else if (c.radius == -1) {
            EXPECT_EQ(r.radius, r.rows[0].radius);
        }
    }
    // The last point of the 25-degree curve is still on its own curve.
    EXPECT_NEAR(curves.OUTRAD(25, sp(20.1353))->radius, 2.6, 1e-6);
}

// 10 GHz in millimetres, waveguide 11 by 40, ridges 1 thick, 30 degrees,
// aperture 1.5 wavelengths, 4 corrugations per wavelength.
struct WorkedHorn {
    double lambda = wavelength(10, 3);
    double Ra = sp(sp(1.5) * lambda);
    int N = static_cast<int>(rib::corrugationCountValue(Ra, 11, 4, lambda));
    rib::AxialCorrugationDesign d = rib::corrugationLayout(Ra, 11, 40, lambda, 30, N);
};

TEST(CorrugationLayout, WorkedHorn) {
    const WorkedHorn h;
    EXPECT_NEAR(h.lambda, 29.97925, 5e-6);
    EXPECT_NEAR(h.Ra, 44.96887, 5e-5);
    ASSERT_EQ(h.d.N, 5);
    EXPECT_NEAR(h.d.L, 98.83581, 5e-6);
    EXPECT_NEAR(h.d.dr, 6.793775, 5e-6);
    const double R[] = {17.7938, 24.5875, 31.3813, 38.1751, 44.9689};
    const double Z[] = {11.7672, 23.5343, 35.3015, 47.0686, 58.8358};
    const double D[] = {8.3357, 8.0680, 7.9255, 7.8378, 7.7786};
    EXPECT_EQ(h.d.Z[0], 0);
    EXPECT_EQ(h.d.D[0], 0);
    for (int i = 1; i <= 5; ++i) {
        EXPECT_NEAR(h.d.R[i], R[i - 1], 5e-5) << i;
        EXPECT_NEAR(h.d.Z[i], Z[i - 1], 5e-5) << i;
        EXPECT_NEAR(h.d.D[i], D[i - 1], 5e-5) << i;
        EXPECT_TRUE(isSingle(h.d.R[i]) && isSingle(h.d.Z[i]) && isSingle(h.d.D[i])) << i;
    }
    EXPECT_TRUE(isSingle(h.d.L) && isSingle(h.d.dr));
    const rib::BackCone b = rib::backCone(h.d, 11, 40, 1);
    EXPECT_NEAR(b.zb, 16.4835, 5e-5);
}

TEST(CorrugationLayout, CountRoundsHalvesUp) {
    // (Ra - a) c / lambda of 4.5 and 4.49.
    EXPECT_EQ(static_cast<int>(rib::corrugationCountValue(sp(4.5), 0, 1, 1)), 5);
    EXPECT_EQ(static_cast<int>(rib::corrugationCountValue(sp(4.49), 0, 1, 1)), 4);
    EXPECT_EQ(static_cast<int>(rib::corrugationCountValue(sp(22.5), sp(0.0), 2, 10)), 5);
}

TEST(AxialProfile, NodeCountAndBackCone) {
    const WorkedHorn h;
    for (int N : {1, 5, 100}) {
        SCOPED_TRACE(N);
        const double t = N == 100 ? sp(0.1) : 1.0;
        const rib::AxialCorrugationDesign d = rib::corrugationLayout(h.Ra, 11, 40, h.lambda, 30, N);
        const std::vector<ProfilePoint> nodes = rib::axialProfile(d, 11, 40, t);
        ASSERT_EQ(nodes.size(), static_cast<std::size_t>(4 * N + 7));
        for (const ProfilePoint& n : nodes) EXPECT_TRUE(isSingle(n.z) && isSingle(n.rho));
        EXPECT_EQ(nodes.front().z, -d.L);
        EXPECT_EQ(nodes.back().rho, 0);
        const rib::BackCone b = rib::backCone(d, 11, 40, t);
        EXPECT_EQ(nodes[nodes.size() - 3].z, sp(b.zb - d.L));
        // One corrugation: the back cone is the point t behind slot 1.
        if (N == 1) {
            EXPECT_EQ(b.zb, b.z1);
        }
    }
}

// Answers that are rejected before the TOR file is opened, and the stops.
TEST(RibflareRun, RejectedAnswersAndStops) {
    struct Case {
        const char* name;
        const char* replay;  // from the waveguide answer up to the corrugations
        int status;
        const char* report;  // the error report, or the end of the transcript
        const char* stopReason = "";
    } cases[] = {
        {"kind", "11,40\n3\n10\n1\n30\n3\n", 1, "ribflare: design input 3 is not 1 (aperture) or 2 (gain)\n"},
        {"flare90", "11,40\n3\n10\n1\n90\n", 1,
         "ribflare: horn bell flare angle 90 degrees is not below 90 degrees\n"},
        {"flare0", "11,40\n3\n10\n1\n0\n1\n", 1,
         "ribflare: horn bell flare angle 0 degrees is not between 0 and 90 degrees\n"},
        {"c0", "11,40\n3\n10\n1\n30\n1\n1.5\n0\n", 1,
         "ribflare: number of corrugations per wavelength 0 is not above 0\n"},
        {"cnegative", "11,40\n3\n10\n1\n30\n1\n0.2\n-4\n", 1,
         "ribflare: number of corrugations per wavelength -4 is not above 0\n"},
        {"narrow", "11,40\n3\n10\n1\n30\n1\n0.3\n4\n", 1,
         "ribflare: number of corrugations 0 is not between 1 and 100 (aperture radius 8.993774, "
         "input waveguide radius 11, 4 per wavelength)\n"},
        {"many", "1,40\n3\n10\n0.1\n30\n1\n26\n4\n", 1,
         "ribflare: number of corrugations 104 is not between 1 and 100 (aperture radius 779.4604, "
         "input waveguide radius 1, 4 per wavelength)\n"},
        {"thick", "11,40\n3\n10\n7\n30\n1\n1.5\n4\n", 1,
         "ribflare: ridge thickness 7 is not below the radial pitch 6.793775 of the corrugations\n"},
        {"ridge0", "11,40\n3\n10\n0\n", 1, "ribflare: ridge thickness 0 is not above 0\n"},
        {"gainflare0", "11,40\n3\n10\n1\n0\n2\n15\n", 2,
         " Enter design frequency gain (dB)           15.0000\n"
         " Aperture radius (wavelengths) =  0.0000\nStop - Program terminated.\n",
         "ribflare: no design curve has the flare angle of 0 degrees, which is not above 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path dir = testing::scratchDir(std::string("ribflare-") + c.name);
        testing::writeFile(dir / "horn.rpl", std::string(c.replay) + "horn.tor\n9 11 3\n1 1 1\n0 10 1\n");
        const testing::RunResult r =
            testing::runInProcess(kRibflare, designFlow(ribflareTool), "y\nhorn.rpl\n", {}, dir);
        EXPECT_EQ(r.status, c.status);
        const std::string want = c.report;
        if (c.status == 1) {
            EXPECT_EQ(r.err, want);
        } else {
            EXPECT_EQ(r.err, c.stopReason);
            ASSERT_GE(r.out.size(), want.size());
            EXPECT_EQ(r.out.substr(r.out.size() - want.size()), want);
        }
        EXPECT_EQ(r.out.find("TOR edit output file"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(dir / "horn.tor"));
        std::filesystem::remove_all(dir);
    }
}

// Whole runs: every folder of ribflare/testdata is one replayed dialogue
// with its console transcript and files.
HORN_WHOLE_RUN_TESTS(RibflareWholeRun, ribflareTool);

}  // namespace
}  // namespace horn
