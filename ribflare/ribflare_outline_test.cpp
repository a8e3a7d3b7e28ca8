// The written outline of an axially corrugated horn against its design,
// read back from the TOR file: N ridges at the designed radii, t thick,
// their faces on the cone at the flare angle, the last one in the aperture
// plane z = 0 at the designed aperture radius.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "outline_check.hpp"
#include "ribflare.hpp"

namespace horn {
namespace {

using testing::Point;

TEST(RibflareOutline, RidgesAtTheDesignedRadiiFacesOnTheCone) {
    struct Case {
        const char* name;
        double a, Lw, t, theta, ar;
        int c;  // corrugations per wavelength
        int N;  // round((Ra - a) c / λ)
    } cases[] = {
        {"worked", 11, 40, 1, 30, 1.5, 4, 5},  // (44.969 - 11) 4 / 29.979 = 4.53
        {"wide", 12, 25, 0.5, 20, 3, 3, 8},    // (89.938 - 12) 3 / 29.979 = 7.80
        {"one ridge", 11, 40, 1, 45, 1.2, 1, 1},
    };
    const double lambda = 29.97925;  // 10 GHz in mm
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string replay = std::to_string(c.a) + ", " + std::to_string(c.Lw) + "\n3\n10\n" +
                                   std::to_string(c.t) + "\n" + std::to_string(c.theta) + "\n1\n" +
                                   std::to_string(c.ar) + "\n" + std::to_string(c.c) +
                                   "\nhorn.tor\n9 11 3\n1 1 1\n0 10 1\n";
        const testing::ReplayedRun run = testing::runReplay(kRibflare, designFlow(ribflareTool), replay);
        ASSERT_EQ(run.result.status, 0) << run.result.err;
        const testing::CircularSetup s = testing::readCircularSetup(run.files.at("horn.tor"));
        const std::vector<Point>& p = s.profile;
        ASSERT_EQ(p.size(), 4u * static_cast<std::size_t>(c.N) + 7);

        const double Ra = c.ar * lambda;
        const double dr = (Ra - c.a) / c.N;
        const double coneLength = (Ra - c.a) / std::tan(c.theta * std::numbers::pi / 180);
        const double tol = 1e-5 * (c.Lw + 2 * coneLength);
        // The input waveguide from the port plane to the throat.
        EXPECT_NEAR(p[0].z, s.portZ, tol);
        EXPECT_NEAR(p[0].rho, c.a, tol);
        EXPECT_NEAR(s.portRadius, c.a, tol);
        EXPECT_NEAR(p[1].z - p[0].z, c.Lw, tol);
        EXPECT_NEAR(p[1].rho, c.a, tol);
        const Point throat = p[1];
        const Point aperture{0, Ra};
        EXPECT_NEAR(p[2].rho, c.a + c.t, tol);  // the face of the waveguide wall
        for (int i = 1; i <= c.N; ++i) {
            SCOPED_TRACE("ridge " + std::to_string(i));
            const std::size_t k = 3 + 4 * static_cast<std::size_t>(i - 1);
            const Point bottomOuter = p[k], bottomInner = p[k + 1], face = p[k + 2];
            // Slot i: a flat bottom from ridge i - 1's outer side to ridge i's inner side.
            EXPECT_NEAR(bottomOuter.z, bottomInner.z, tol);
            EXPECT_NEAR(bottomOuter.rho, c.a + (i - 1) * dr + c.t, tol);
            EXPECT_NEAR(bottomInner.rho, c.a + i * dr, tol);
            EXPECT_LT(bottomInner.z, face.z);
            // Ridge i: its face at radius a + i Δr on the cone, t thick.
            EXPECT_NEAR(face.rho, c.a + i * dr, tol);
            EXPECT_NEAR(face.z, throat.z + i * coneLength / c.N, tol);
            EXPECT_NEAR(testing::distanceFromLine(face, throat, aperture), 0, tol);
            EXPECT_NEAR(p[k + 3].z, face.z, tol);
            EXPECT_NEAR(p[k + 3].rho, (i < c.N ? c.a + i * dr : Ra) + c.t, tol);
        }
        // The last face is the aperture, in the plane z = 0.
        const Point last = p[4 * static_cast<std::size_t>(c.N) + 1];
        EXPECT_NEAR(last.z, 0, tol);
        EXPECT_NEAR(last.rho, Ra, tol);
        // The outside: the back cone down to a + t, the back plate t behind the port plane.
        const std::size_t n = p.size();
        EXPECT_NEAR(p[n - 3].rho, c.a + c.t, tol);
        EXPECT_NEAR(p[n - 2].rho, c.a + c.t, tol);
        EXPECT_NEAR(p[n - 2].z, s.portZ - c.t, tol);
        EXPECT_NEAR(p[n - 1].z, s.portZ - c.t, tol);
        EXPECT_EQ(p[n - 1].rho, 0);
    }
}

}  // namespace
}  // namespace horn
