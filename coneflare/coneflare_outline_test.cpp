// The written outline of a conical horn against its design, read back from
// the TOR file: the horn the file describes is the horn that was designed.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "coneflare.hpp"
#include "outline_check.hpp"

namespace horn {
namespace {

using testing::Point;

TEST(ConeflareOutline, WallThroughTheDesignedRadiiApertureAtZeroPortAtMinusZ) {
    struct Case {
        const char* name;
        const char* design;  // unit, frequency, wall thickness, design input and its answers
        double r0, w0, t;
        double lambda, ra, theta;  // wavelength in the unit, aperture radius (wavelengths), flare angle
    } cases[] = {
        // The worked design: inches, a wavelength of one inch.
        {"inches", "1\n11.80285\n0.1\n1\n2\n45\n", 0.5, 1, 0.1, 1, 2, 45},
        {"mm", "3\n10\n1\n1\n3.3\n12\n", 11.5, 30, 1, 29.97925, 3.3, 12},
        // The gain design of 20 dB at S = 0.2 gives 1.84935 wavelengths and
        // 12.491 degrees (the worked design's figures).
        {"gain", "3\n10\n1\n2\n20\n0.2\n", 11.5, 30, 1, 29.97925, 1.84935, 12.491},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string replay = std::to_string(c.r0) + ", " + std::to_string(c.w0) + "\n" + c.design +
                                   "horn.tor\n9 11 3\n1 1 1\n0 10 1\n";
        const testing::ReplayedRun run = testing::runReplay(kConeflare, designFlow(coneflareTool), replay);
        ASSERT_EQ(run.result.status, 0) << run.result.err;
        const testing::CircularSetup s = testing::readCircularSetup(run.files.at("horn.tor"));
        ASSERT_EQ(s.profile.size(), 7u);
        const std::vector<Point>& p = s.profile;
        const double Ra = c.ra * c.lambda;
        const double tol = 2e-5 * (c.w0 + Ra / std::tan(c.theta * std::numbers::pi / 180));
        // The input waveguide: from the port plane, radius r0, length w0.
        EXPECT_NEAR(p[0].z, s.portZ, tol);
        EXPECT_NEAR(p[0].rho, c.r0, tol);
        EXPECT_NEAR(s.portRadius, c.r0, tol);
        EXPECT_NEAR(p[1].rho, c.r0, tol);
        EXPECT_NEAR(p[1].z - p[0].z, c.w0, tol);
        // The cone at the flare angle up to the aperture radius, in the plane z = 0.
        EXPECT_NEAR(p[2].z, 0, tol);
        EXPECT_NEAR(p[2].rho, Ra, tol);
        EXPECT_NEAR(std::atan2(p[2].rho - p[1].rho, p[2].z - p[1].z) * 180 / std::numbers::pi, c.theta, 2e-3);
        // The wall: the rim t off the cone, the outer wall t outside the
        // waveguide, the back plate t behind the port plane down to the axis.
        EXPECT_NEAR(testing::distance(p[3], p[2]), c.t, tol);
        EXPECT_NEAR(testing::distanceFromLine(p[3], p[1], p[2]), c.t, tol);
        EXPECT_NEAR(p[4].rho, c.r0 + c.t, tol);
        EXPECT_NEAR(p[5].rho, c.r0 + c.t, tol);
        EXPECT_NEAR(p[5].z, s.portZ - c.t, tol);
        EXPECT_NEAR(p[6].z, s.portZ - c.t, tol);
        EXPECT_EQ(p[6].rho, 0);
        for (const Point& q : p) EXPECT_LE(q.z, tol) << "behind the aperture plane";
    }
}

}  // namespace
}  // namespace horn
