#include "coneflare.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "cone_design.hpp"
#include "numform.hpp"
#include "units.hpp"
#include "whole_run.hpp"

namespace horn {
namespace {

TEST(ConeGainLoss, TableWindowAndInterpolation) {
    struct Case {
        double S;
        double V;
    } cases[] = {
        {0.8, 10.777},  // last three points
        {0.04, 0.795},  // index 3: points 3, 4, 5
        {0.2, 1.304},
        {0.0, 0.774},
    };
    for (const Case& c : cases) EXPECT_NEAR(cone::coneGainReduction(sp(c.S)), c.V, 5e-6) << c.S;
    // Between 0.04 and 0.06, with 0.08 as the third point.
    const double v = cone::coneGainReduction(sp(0.05));
    EXPECT_GT(v, 0.795);
    EXPECT_LT(v, 0.821);
}

TEST(HCRGN, GainDesignAtTenGigahertz) {
    const std::optional<cone::ConeBell> bell = cone::HCRGN(10, 20, sp(0.2));
    ASSERT_TRUE(bell);
    const double a = bell->a, L = bell->L;
    EXPECT_NEAR(a, 2.18277, 5e-6);
    EXPECT_NEAR(L, 10.0918, 5e-5);
    const double lambdaIn = wavelengthInches(10);
    EXPECT_NEAR(a / lambdaIn, 1.84935, 5e-6);
    EXPECT_NEAR(std::asin(a / L) / kDegToRad, 12.491, 5e-4);
    EXPECT_NEAR(L / lambdaIn, 8.550, 5e-4);
    // S above the table: no cone.
    EXPECT_FALSE(cone::HCRGN(10, 20, sp(0.81)));
    EXPECT_TRUE(cone::HCRGN(10, 20, sp(0.8)));
}

TEST(ConeOutline, ZeroWallThicknessFoldsTheWallOntoTheBore) {
    const cone::ConeOutline o = cone::coneOutline(0.5, 1, 2, 45, 0);
    EXPECT_EQ(o.nodes[3].z, o.nodes[2].z);
    EXPECT_EQ(o.nodes[3].rho, o.nodes[2].rho);
    EXPECT_EQ(o.nodes[4].z, o.nodes[1].z);
    EXPECT_EQ(o.nodes[5].z, o.nodes[0].z);
    EXPECT_EQ(o.nodes[6].rho, 0);
    EXPECT_EQ(o.portZ, o.nodes[0].z);
}

// --help and --version as the only argument; with a second argument both
// are file names again.
TEST(ConeflareRun, HelpAndVersion) {
    const std::filesystem::path dir = testing::scratchDir("coneflare-help");
    const testing::RunResult help =
        testing::runInProcess(kConeflare, designFlow(coneflareTool), "", {"--help"}, dir);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    // What it designs, the replay file, the exit statuses and the manual page.
    for (const char* part : {"Usage: coneflare [FILE...]\nDesigns a smooth conical horn", "replay file",
                             "Exit status: 0", "\"coneflare: warning: ...\"", "See man coneflare."})
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    const testing::RunResult version =
        testing::runInProcess(kConeflare, designFlow(coneflareTool), "", {"--version"}, dir);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("coneflare ", 0), 0u) << version.out;
    const testing::RunResult names =
        testing::runInProcess(kConeflare, designFlow(coneflareTool), "n\n", {"--help", "x"}, dir);
    EXPECT_EQ(names.status, 1);
    EXPECT_EQ(names.out.rfind(" File input? ", 0), 0u);
    std::filesystem::remove_all(dir);
}

// Whole runs: every folder of coneflare/testdata is one replayed dialogue
// with its console transcript and files.
HORN_WHOLE_RUN_TESTS(ConeflareRun, coneflareTool);

}  // namespace
}  // namespace horn
