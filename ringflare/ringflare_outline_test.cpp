// The written outline of a corrugated horn against its design, read back
// from the TOR or CHAMP file: the wall through the throat and the aperture
// rim at the flare angle, every slot at its pitch with its depth from the
// list file, also for 500 corrugations, whose file is written in pieces.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "outline_check.hpp"
#include "ringflare.hpp"
#include "structure_check.hpp"

namespace horn {
namespace {

using testing::distance;
using testing::distanceFromLine;
using testing::Point;

TEST(RingflareOutline, SlotsAtTheDesignedPitchAndDepthsOnTheFlaredWall) {
    struct Case {
        const char* name;
        int output, kind, nc;  // 1 GRASP / 2 CHAMP; 1 vertical / 2 slant slots
        double a0, L0, BW, TO, TW, S1;
        const char* unitAndFrequency;
        double lambda, ra, theta;
    } cases[] = {
        // The worked designs: metres at 0.2997925 GHz (a wavelength of 1 m).
        {"slant", 1, 2, 2, 0.5, 1, 0.1, 0.2, 0.25, 0.5, "5\n0.2997925\n", 1, 1.5, 30},
        {"vertical", 1, 1, 2, 0.5, 1, 0.1, 0.2, 0.25, 0.5, "5\n0.2997925\n", 1, 1.5, 30},
        {"champ", 2, 2, 2, 0.5, 1, 0.1, 0.2, 0.25, 0.5, "5\n0.2997925\n", 1, 1.5, 30},
        // 500 vertical slots at 10 GHz in mm: a TOR file of about 70 KB.  The
        // outer wall runs straight from behind the first slot to behind the
        // last: 10 mm keeps the deepest slots (15 mm against 7.5 and 12.2 at
        // the ends) inside it.
        {"500 slots", 1, 1, 500, 11.5, 30, 3, 10, 0.5, 10, "3\n10\n", 29.97925, 10, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Depths that differ from slot to slot, so that a slot out of place shows.
        std::vector<double> depth(static_cast<std::size_t>(c.nc));
        std::string list;
        for (int i = 0; i < c.nc; ++i) {
            depth[static_cast<std::size_t>(i)] =
                c.nc == 2 ? (i == 0 ? 0.3 : 0.2) : 0.25 * c.lambda * (1 + (i * 37 % 100) / 100.0);
            list += std::to_string(depth[static_cast<std::size_t>(i)]) + "\n";
        }
        const std::string replay = std::to_string(c.a0) + ", " + std::to_string(c.L0) + "\n" +
                                   c.unitAndFrequency + std::to_string(c.BW) + "\n" + std::to_string(c.TO) +
                                   "\n1\n" + std::to_string(c.ra) + "\n" + std::to_string(c.theta) +
                                   "\nhorn.out\n" + std::to_string(c.output) + "\n" + std::to_string(c.kind) +
                                   "\n" + std::to_string(c.nc) + ", " + std::to_string(c.TW) +
                                   "\n1\ndepths.txt\n" + std::to_string(c.S1) + "\n" +
                                   (c.output == 1 ? "9 11 3\n1 1 1\n0 10 1\n" : "");
        const testing::ReplayedRun run =
            testing::runReplay(kRingflare, designFlow(ringflareTool), replay, {{"depths.txt", list}});
        ASSERT_EQ(run.result.status, 0) << run.result.err;
        const std::string& file = run.files.at("horn.out");
        for (const std::string& fault : testing::checkFile(file)) ADD_FAILURE() << fault;
        if (c.nc == 500) {
            EXPECT_GT(file.size(), 65536u) << "more than two pieces of 32 KiB";
        }

        std::vector<Point> p;
        testing::CircularSetup setup;
        if (c.output == 1) {
            setup = testing::readCircularSetup(file);
            p = setup.profile;
        } else {
            p = testing::readChampRows(file);
        }
        const std::size_t front = c.output == 1 ? 4 : 0;  // backwall, port plane and throat rows
        const std::size_t back = c.kind == 1 ? 7 : 6;     // the outer wall
        ASSERT_EQ(p.size(), front + 4 * static_cast<std::size_t>(c.nc) + back);

        const double theta = c.theta * std::numbers::pi / 180;
        const double Ra = c.ra * c.lambda;
        const double LB = (Ra - c.a0) / std::sin(theta);  // length along the flared wall
        const double tol = 1e-5 * (c.L0 + LB);
        // The CHAMP outline has z = 0 at the throat and no row there.
        const Point throat = c.output == 1 ? p[3] : Point{0, c.a0};
        const Point rim = p[front + 4 * static_cast<std::size_t>(c.nc)];
        if (c.output == 1) {
            // Backwall on the axis BW behind the port plane; the waveguide
            // of radius a0 and length L0 from the port to the throat; the
            // aperture rim in the plane z = 0.
            EXPECT_NEAR(p[0].z, setup.portZ - c.BW, tol);
            EXPECT_EQ(p[0].rho, 0);
            EXPECT_NEAR(p[2].z, setup.portZ, tol);
            EXPECT_NEAR(setup.portRadius, c.a0, tol);
            for (int i : {1, 2, 3}) EXPECT_NEAR(p[static_cast<std::size_t>(i)].rho, c.a0, tol);
            EXPECT_NEAR(p[3].z - p[2].z, c.L0, tol);
            EXPECT_NEAR(rim.z, 0, tol);
        }
        EXPECT_NEAR(throat.rho, c.a0, tol);
        EXPECT_NEAR(rim.rho, Ra, tol);
        EXPECT_NEAR(distance(throat, rim), LB, tol);
        EXPECT_NEAR(std::atan2(rim.rho - throat.rho, rim.z - throat.z), theta, 1e-5);

        const double ridge = c.kind == 1 ? c.TW / std::cos(theta) : c.TW;  // along the wall
        const double pitch = (LB - c.S1) / c.nc;
        const double width = pitch - ridge;
        const Point normal{-std::sin(theta), std::cos(theta)};
        for (int i = 0; i < c.nc; ++i) {
            SCOPED_TRACE("slot " + std::to_string(i + 1));
            const std::size_t k = front + 4 * static_cast<std::size_t>(i);
            const Point A = p[k], B = p[k + 1], C = p[k + 2], D = p[k + 3];
            const double d = depth[static_cast<std::size_t>(i)];
            // The opening: on the wall, at its place along it, WR wide.
            EXPECT_NEAR(distanceFromLine(A, throat, rim), 0, tol);
            EXPECT_NEAR(distanceFromLine(D, throat, rim), 0, tol);
            EXPECT_NEAR(distance(throat, A), c.S1 + i * pitch, tol);
            EXPECT_NEAR(distance(A, D), width, tol);
            if (c.kind == 2) {
                // Slant: the bottom corners d out along the wall normal.
                EXPECT_NEAR(B.z, A.z + d * normal.z, tol);
                EXPECT_NEAR(B.rho, A.rho + d * normal.rho, tol);
                EXPECT_NEAR(C.z, D.z + d * normal.z, tol);
                EXPECT_NEAR(C.rho, D.rho + d * normal.rho, tol);
            } else {
                // Vertical: a flat bottom d above the opening's middle, WR long in z.
                const Point M{(A.z + D.z) / 2, (A.rho + D.rho) / 2};
                EXPECT_NEAR(B.rho, M.rho + d, tol);
                EXPECT_NEAR(C.rho, M.rho + d, tol);
                EXPECT_NEAR(B.z, M.z - width / 2, tol);
                EXPECT_NEAR(C.z, M.z + width / 2, tol);
            }
        }
        // The outer wall: TO outside the input waveguide, back to the port plane.
        const std::size_t outerI = p.size() - 3;
        EXPECT_NEAR(p[outerI].rho, c.a0 + c.TO, tol);
        EXPECT_NEAR(p[outerI + 1].rho, c.a0 + c.TO, tol);
        EXPECT_NEAR(p[outerI + 1].z, c.output == 1 ? setup.portZ : -c.L0, tol);
    }
}

}  // namespace
}  // namespace horn
