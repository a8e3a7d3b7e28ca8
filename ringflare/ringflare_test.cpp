#include "ringflare.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "numform.hpp"
#include "ring_design.hpp"
#include "units.hpp"
#include "whole_run.hpp"

namespace horn {
namespace {

using ring::DepthTable;
using ring::ProfileRows;

TEST(HCCGN, LossPolynomialAndGainDesigns) {
    EXPECT_NEAR(ring::corrugatedGainLoss(0), 1.6012, 5e-5);
    EXPECT_NEAR(ring::corrugatedGainLoss(sp(0.25)), 2.1609, 5e-5);
    EXPECT_NEAR(ring::corrugatedGainLoss(sp(0.5)), 3.8527, 5e-5);

    struct Case {
        double G, A, L, theta, AW;
    } cases[] = {
        {20, 2.40908, 9.83438, 14.1798, 2.0411},
        {10, 0.76182, 0.98344, 50.7732, 0.6455},
    };
    for (const Case& c : cases) {
        const ring::GainCone cone = ring::gainCone(10, c.G, sp(0.25));
        EXPECT_NEAR(cone.A, c.A, 5e-6) << c.G;
        EXPECT_NEAR(cone.L, c.L, 5e-5) << c.G;
        EXPECT_NEAR(cone.theta, c.theta, 5e-5) << c.G;
        EXPECT_NEAR(cone.AW, c.AW, 5e-5) << c.G;
    }
}

TEST(BellLengths, ThirtyDegreeBell) {
    const double theta = sp(30 * kDegToRad);
    EXPECT_NEAR(ring::lengthAlongBell(1.5, 0.5, theta), 2.0, 1e-6);
    EXPECT_NEAR(ring::axialBellLength(1.5, 0.5, theta), 1.7320508, 1e-6);
}

TEST(AXRTA, RotationAboutEachAxis) {
    const double a = sp(0.5);
    const double c = sp(std::cos(a)), s = sp(std::sin(a));
    // Row by row, as a row vector multiplied from the left turns.
    const double expected[3][3][3] = {
        {{1, 0, 0}, {0, c, s}, {0, -s, c}},
        {{c, 0, -s}, {0, 1, 0}, {s, 0, c}},
        {{c, s, 0}, {-s, c, 0}, {0, 0, 1}},
    };
    for (int axis = 1; axis <= 3; ++axis) {
        double R[9];
        ring::AXRTA(a, axis, R);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_EQ(R[j * 3 + i], expected[axis - 1][i][j]) << axis << " " << i << j;
    }
}

TEST(MTMULT, ColumnByColumnProduct) {
    // A 2 x 3 times B 3 x 2.
    const double A[6] = {1, 4, 2, 5, 3, 6};     // rows (1 2 3), (4 5 6)
    const double B[6] = {7, 9, 11, 8, 10, 12};  // rows (7 8), (9 10), (11 12)
    double C[4];
    ring::MTMULT(A, B, C, 2, 3, 2);
    EXPECT_EQ(C[0], 58);
    EXPECT_EQ(C[1], 139);
    EXPECT_EQ(C[2], 64);
    EXPECT_EQ(C[3], 154);
}

TEST(LinearTaper, DepthsOfTheTaper) {
    struct Case {
        int NC, NT;
        std::vector<double> depths;
    } cases[] = {
        {5, 2, {0.5, 0.375, 0.25, 0.25, 0.25}},
        {1, 2, {0.25}},                        // one slot: the final depth
        {2, 7, {0.5, 0.25}},                   // both as entered, NT has no effect
        {5, 5, {0.5, 0.45, 0.4, 0.35, 0.25}},  // NT >= NC: the last slot keeps the final depth
        {5, 8, {0.5, 0.46875, 0.4375, 0.40625, 0.25}},
        {5, 4, {0.5, 0.4375, 0.375, 0.3125, 0.25}},  // NT = NC - 1: equal steps to the last slot
        {4, 0, {0.5, 0.25, 0.25, 0.25}},             // NT = 0: every later slot gets the final depth
    };
    for (const Case& c : cases) {
        DepthTable D{};
        ring::linearTaper(D, c.NC, sp(0.5), sp(0.25), c.NT);
        for (int i = 0; i < c.NC; ++i)
            EXPECT_NEAR(D[i], c.depths[i], 1e-7) << c.NC << " " << c.NT << " " << i;
    }
}

// The worked horn: a0 0.5, L0 1, backwall 0.1, outer wall 0.2, 30 degrees,
// aperture radius 1.5, two slots 0.3 and 0.2 deep, wall 0.25, S1 0.5.
ring::CorrugatedHorn workedHorn(int kind) {
    ring::CorrugatedHorn h;
    h.a0 = 0.5;
    h.L0 = 1;
    h.BW = sp(0.1);
    h.TO = sp(0.2);
    h.thetaRad = sp(30 * kDegToRad);
    h.LB = ring::lengthAlongBell(1.5, h.a0, h.thetaRad);
    h.LZ = ring::axialBellLength(1.5, h.a0, h.thetaRad);
    h.kind = kind;
    h.NC = 2;
    h.ridge = ring::ridgeAlongWall(kind, 0.25, h.thetaRad);
    h.S1 = 0.5;
    return h;
}

DepthTable workedDepths() {
    DepthTable D{};
    D[0] = sp(0.3);
    D[1] = sp(0.2);
    return D;
}

TEST(CorrugationLayout, PitchSlotWidthAndOffset) {
    const ring::CorrugationLayout slant =
        ring::corrugationLayout(workedHorn(ring::kSlantSlots), ProfileRows::Analysis);
    EXPECT_NEAR(slant.ridge, 0.25, 1e-7);
    EXPECT_NEAR(slant.P, 0.75, 1e-7);
    EXPECT_NEAR(slant.WR, 0.5, 1e-7);
    EXPECT_NEAR(slant.ZOFF, 2.7320508, 1e-6);
    const ring::CorrugationLayout vertical =
        ring::corrugationLayout(workedHorn(ring::kVerticalSlots), ProfileRows::Exterior);
    EXPECT_NEAR(vertical.ridge, 0.2886751, 1e-7);
    EXPECT_NEAR(vertical.WR, 0.4613249, 1e-7);
    EXPECT_EQ(vertical.ZOFF, 1);
    EXPECT_EQ(ring::corrugationLayout(workedHorn(ring::kVerticalSlots), ProfileRows::ExteriorOpen).ZOFF, 1);
}

// The conditional rows of the outline, against the worked horn's 18 slant
// rows: the opening start of the first slot (S1 > 0, S1 = 0, S1 < 0), the
// outer wall (TO > 0, TO <= 0), G1 for vertical slots, and J, K but for
// the open exterior.
TEST(CorrugatedProfile, ConditionalRows) {
    struct Case {
        const char* what;
        int kind;
        ProfileRows set;
        double S1, TO;
        std::size_t rows;
    } cases[] = {
        {"slant, GRASP", 2, ProfileRows::Analysis, 0.5, 0.2, 18},
        {"vertical, GRASP: G1", 1, ProfileRows::Analysis, 0.5, 0.2, 19},
        {"slant, CHAMP", 2, ProfileRows::Exterior, 0.5, 0.2, 14},
        {"slant, open exterior: no J, K", 2, ProfileRows::ExteriorOpen, 0.5, 0.2, 12},
        {"S1 = 0: the throat twice", 2, ProfileRows::Analysis, 0.0, 0.2, 18},
        {"S1 < 0: no first opening start", 2, ProfileRows::Analysis, -0.1, 0.2, 17},
        {"no outer wall", 2, ProfileRows::Analysis, 0.5, 0.0, 12},
        {"negative outer wall", 1, ProfileRows::Exterior, 0.5, -0.2, 8},
    };
    for (const Case& c : cases) {
        ring::CorrugatedHorn h = workedHorn(c.kind);
        h.S1 = c.S1;
        h.TO = sp(c.TO);
        const std::vector<ProfilePoint> rows = ring::corrugatedProfile(h, workedDepths(), c.set);
        ASSERT_EQ(rows.size(), c.rows) << c.what;
        const ring::CorrugationLayout lay = ring::corrugationLayout(h, c.set);
        const std::size_t first = c.set == ProfileRows::Analysis ? 4 : 0;  // first corrugation row
        if (c.S1 == 0) {
            EXPECT_EQ(rows[3].z, rows[4].z) << c.what;
            EXPECT_EQ(rows[3].rho, rows[4].rho) << c.what;
        }
        if (c.S1 < 0) {  // slot 1 starts with its bottom corner B, the point (S1, D(1))
            const double cs = std::cos(h.thetaRad), sn = std::sin(h.thetaRad);
            EXPECT_NEAR(rows[first].z, h.L0 + c.S1 * cs - sp(0.3) * sn - lay.ZOFF, 1e-6) << c.what;
            EXPECT_NEAR(rows[first].rho, h.a0 + c.S1 * sn + sp(0.3) * cs, 1e-6) << c.what;
        }
        if (c.TO <= 0) {  // ends at the end of the last opening, T' short of the rim
            const double rimU = h.S1 + h.NC * lay.P;
            EXPECT_NEAR(rows.back().rho, h.a0 + (rimU - lay.ridge) * 0.5, 1e-6) << c.what;
        } else if (c.set != ProfileRows::ExteriorOpen) {  // J and K at the port plane
            EXPECT_NEAR(rows.back().z, -lay.ZOFF, 1e-6) << c.what;
            EXPECT_EQ(rows.back().rho, h.a0) << c.what;
            EXPECT_NEAR(rows[rows.size() - 2].rho, h.a0 + h.TO, 1e-7) << c.what;
        } else {  // the CHAMP rows without J and K
            const std::vector<ProfilePoint> champRows =
                ring::corrugatedProfile(h, workedDepths(), ProfileRows::Exterior);
            for (std::size_t i = 0; i < rows.size(); ++i) {
                EXPECT_EQ(rows[i].z, champRows[i].z) << c.what << " " << i;
                EXPECT_EQ(rows[i].rho, champRows[i].rho) << c.what << " " << i;
            }
        }
    }
}

// The parts of the worked slant outline, by the node their segments start
// at: back wall, waveguide, the wall before slot 1, each slot and ridge,
// the aperture face and the outer wall.
TEST(CorrugatedProfile, PartsNameTheNodesOfEachPieceOfTheHorn) {
    std::vector<OutlinePart> parts;
    const std::vector<ProfilePoint> rows =
        ring::corrugatedProfile(workedHorn(ring::kSlantSlots), workedDepths(), ProfileRows::Analysis, &parts);
    ASSERT_EQ(rows.size(), 18u);
    const std::vector<std::pair<int, std::string>> want = {
        {1, "the back wall (backwall distance 0.1)"},
        {2, "the bore behind the port (backwall distance 0.1)"},
        {3, "the input waveguide (radius 0.5, length 1)"},
        {4, "the flared wall before slot 1 (length along slant to first corrugation 0.5)"},
        {5, "slot 1 (depth 0.3)"},
        {8, "the ridge after slot 1"},
        {9, "slot 2 (depth 0.2)"},
        {12, "the ridge after slot 2"},
        {13, "the aperture face (outer wall thickness 0.2)"},
        {14, "the outer wall (outer wall thickness 0.2)"},
        {15, "the back face of the outer wall (outer wall thickness 0.2)"},
        {16, "the outside of the input waveguide (outer wall thickness 0.2)"},
        {17, "the outer wall's end at the port plane (outer wall thickness 0.2)"},
    };
    ASSERT_EQ(parts.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) {
        EXPECT_EQ(parts[k].from, want[k].first) << want[k].second;
        EXPECT_EQ(parts[k].name, want[k].second);
    }
}

// Answers that are rejected, each in place of answers of the worked slant
// run: the run ends with one error line, and a TOR file of an earlier run
// is left as it was.
TEST(RingflareRejects, AnswersOutOfRange) {
    const std::vector<std::string> base = {
        "0.5, 1", "5",       "0.2997925", "0.1",      "0.2", "1",   "1.5",     "30",    "horn.tor", "1",
        "2",      "2, 0.25", "2",         "0.3, 0.2", "1",   "0.5", "10 12 3", "1 1 1", "0 10 1"};
    struct Case {
        std::size_t line, replaced;  // the answers in place of base[line] .. base[line + replaced - 1]
        std::vector<std::string> answers;
        const char* error;
    } cases[] = {
        {5, 1, {"3"}, "design input 3 is not 1 (aperture) or 2 (gain)"},
        {7, 1, {"0"}, "horn bell flare angle 0 degrees is not between 0 and 90 degrees"},
        {7, 1, {"90"}, "horn bell flare angle 90 degrees is not between 0 and 90 degrees"},
        // A gain design in place of the aperture answers.
        {5, 3, {"2", "20", "0"}, "quadratic factor S 0 is not above 0"},
        {5, 3, {"2", "20", "-0.25"}, "quadratic factor S -0.25 is not above 0"},
        {5,
         3,
         {"2", "10", "0.5"},
         "quadratic factor S 0.5 gives no cone for this aperture (2 S / aperture radius above 1)"},
        // After the output file is opened.
        {10, 1, {"3"}, "corrugation type 3 is not 1 (vertical) or 2 (slant)"},
        {11, 1, {"0, 0.25"}, "number of corrugations 0 is not between 1 and 500"},
        {11, 1, {"501, 0.25"}, "number of corrugations 501 is not between 1 and 500"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = base;
        lines.erase(lines.begin() + static_cast<long>(c.line),
                    lines.begin() + static_cast<long>(c.line + c.replaced));
        lines.insert(lines.begin() + static_cast<long>(c.line), c.answers.begin(), c.answers.end());
        std::string replay;
        for (const std::string& l : lines) replay += l + "\n";

        const auto dir = testing::scratchDir("ringflare-rejected");
        testing::writeFile(dir / "horn.rpl", replay);
        testing::writeFile(dir / "horn.tor", "a TOR file of an earlier run\n");
        const testing::RunResult r =
            testing::runInProcess(kRingflare, designFlow(ringflareTool), "y\nhorn.rpl\n", {}, dir);
        EXPECT_EQ(r.status, kExitError) << c.error;
        EXPECT_EQ(r.err, std::string("ringflare: ") + c.error + "\n");
        EXPECT_EQ(testing::readFile(dir / "horn.tor"), "a TOR file of an earlier run\n") << c.error;
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++files;
        EXPECT_EQ(files, 2u) << c.error;  // the replay and the earlier TOR file, nothing else
        std::filesystem::remove_all(dir);
    }
}

// Whole runs: every folder of ringflare/testdata is one replayed dialogue
// with its console transcript and files.
HORN_WHOLE_RUN_TESTS(RingflareRun, ringflareTool);

}  // namespace
}  // namespace horn
