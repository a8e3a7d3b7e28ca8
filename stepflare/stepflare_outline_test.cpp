// The written outline of a Potter horn against its design, read back from
// the TOR file: the step from 0.51 to 0.65 wavelength, the cone from it to
// the aperture radius in the plane z = 0, the port at the start of the
// input waveguide.
#include <gtest/gtest.h>

#include <string>

#include "outline_check.hpp"
#include "stepflare.hpp"

namespace horn {
namespace {

using testing::Point;

TEST(StepflareOutline, StepAtItsRadiiConeToTheApertureAtZero) {
    struct Case {
        const char* name;
        const char* design;  // design input and its answer
        double a, Lw, t;
        double ar, Lf, Ls;  // aperture (wavelengths), flare length, taper length
    } cases[] = {
        // The worked designs at 10 GHz in mm: a gain of 16.25 dB, and an
        // aperture of 1.5 wavelengths.
        {"gain", "2\n16.25\n", 11.5, 30, 1, 1.215475, 117.9709, 29.20718},
        {"aperture", "1\n1.5\n", 11.5, 30, 1, 1.5, 145.1238, 23.90274},
    };
    const double lambda = 29.97925;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string replay = "10\n3\n" + std::to_string(c.a) + ", " + std::to_string(c.Lw) + "\n" +
                                   std::to_string(c.t) + "\n" + c.design +
                                   "horn.tor\n9 11 3\n1 1 1\n0 10 1\n";
        const testing::ReplayedRun run = testing::runReplay(kStepflare, designFlow(stepflareTool), replay);
        ASSERT_EQ(run.result.status, 0) << run.result.err;
        const testing::CircularSetup s = testing::readCircularSetup(run.files.at("horn.tor"));
        const std::vector<Point>& p = s.profile;
        ASSERT_EQ(p.size(), 11u);
        const double tol = 2e-5 * (c.Lw + c.Ls + c.Lf);
        // The input waveguide, then the taper to the inner step radius.
        EXPECT_NEAR(p[0].z, s.portZ, tol);
        EXPECT_NEAR(p[0].rho, c.a, tol);
        EXPECT_NEAR(s.portRadius, c.a, tol);
        EXPECT_NEAR(p[1].z - p[0].z, c.Lw, tol);
        EXPECT_NEAR(p[1].rho, c.a, tol);
        EXPECT_NEAR(p[2].z - p[1].z, c.Ls, tol);
        // The step: radial, from 0.51 to 0.65 wavelength, Lf behind the aperture.
        EXPECT_NEAR(p[2].rho, 0.51 * lambda, tol);
        EXPECT_NEAR(p[3].rho, 0.65 * lambda, tol);
        EXPECT_NEAR(p[2].z, -c.Lf, tol);
        EXPECT_NEAR(p[3].z, -c.Lf, tol);
        // The cone to the aperture in the plane z = 0, the rim t thick.
        EXPECT_NEAR(p[4].z, 0, tol);
        EXPECT_NEAR(p[4].rho, c.ar * lambda, tol);
        EXPECT_NEAR(p[5].z, 0, tol);
        EXPECT_NEAR(p[5].rho, c.ar * lambda + c.t, tol);
        // The outside t off the inside, the back plate t behind the port plane.
        EXPECT_NEAR(p[6].rho, p[3].rho + c.t, tol);
        EXPECT_NEAR(p[7].rho, p[2].rho + c.t, tol);
        EXPECT_NEAR(p[8].rho, c.a + c.t, tol);
        EXPECT_NEAR(p[9].rho, c.a + c.t, tol);
        EXPECT_NEAR(p[9].z, s.portZ - c.t, tol);
        EXPECT_NEAR(p[10].z, s.portZ - c.t, tol);
        EXPECT_EQ(p[10].rho, 0);
    }
}

}  // namespace
}  // namespace horn
