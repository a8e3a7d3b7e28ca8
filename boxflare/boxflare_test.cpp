#include "boxflare.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "box_design.hpp"
#include "box_mesh.hpp"
#include "mesh_writer.hpp"
#include "numform.hpp"
#include "prompted_input.hpp"
#include "units.hpp"
#include "whole_run.hpp"

namespace horn {
namespace {

// The Fresnel integrals by composite Simpson quadrature in double
// precision, tabulated at z = 0, dz, 2 dz, ...
struct FresnelQuadrature {
    std::vector<double> C, S;
    FresnelQuadrature(double dz, int count) : C(count + 1), S(count + 1) {
        const int sub = 200;  // Simpson panels per step
        const double h = dz / sub;
        auto c = [](double t) { return std::cos(M_PI * t * t / 2); };
        auto s = [](double t) { return std::sin(M_PI * t * t / 2); };
        for (int k = 0; k < count; ++k) {
            double sc = 0, ss = 0;
            for (int j = 0; j < sub; j += 2) {
                const double t0 = k * dz + j * h;
                sc += c(t0) + 4 * c(t0 + h) + c(t0 + 2 * h);
                ss += s(t0) + 4 * s(t0 + h) + s(t0 + 2 * h);
            }
            C[k + 1] = C[k] + sc * h / 3;
            S[k + 1] = S[k] + ss * h / 3;
        }
    }
};

TEST(FRNL2, AgreesWithQuadratureAndIsOdd) {
    const double dz = 0.01;
    const FresnelQuadrature q(dz, 1000);  // z from 0 to 10
    double worst = 0;
    for (int k = 0; k <= 1000; ++k) {
        const double z = k * dz;
        const box::Fresnel f = box::FRNL2(z);
        worst = std::max({worst, std::abs(f.C - q.C[k]), std::abs(f.S - q.S[k])});
        EXPECT_NEAR(f.C, q.C[k], 1e-6) << "C at z = " << z;
        EXPECT_NEAR(f.S, q.S[k], 1e-6) << "S at z = " << z;
        const box::Fresnel m = box::FRNL2(-z);
        EXPECT_EQ(m.C, -f.C) << z;
        EXPECT_EQ(m.S, -f.S) << z;
    }
    // Both sides of x = pi z^2 / 2 = 4, where the two expansions meet.
    for (double z : {1.5957, 1.5958, 1.5959, 1.596}) {
        const box::Fresnel f = box::FRNL2(z);
        const int k = static_cast<int>(z / dz);
        EXPECT_NEAR(f.C, q.C[k], 0.01) << z;  // neighbouring table point: a coarse check
    }
    const box::Fresnel one = box::FRNL2(1);
    EXPECT_NEAR(one.S, 0.4383, 5e-5);
    EXPECT_NEAR(one.C, 0.7799, 5e-5);
    EXPECT_EQ(box::FRNL2(0).C, 0);
    EXPECT_LT(worst, 1e-6);
}

TEST(DesignTables, WindowsAtAndBetweenTheEntries) {
    struct Case {
        double sE, sH;
        double lossE, pointE, lossH, pointH;
    } cases[] = {
        // Table abscissae give the tabulated values.
        {0.26, 0.4, 1.048, 0.472983, 1.142, 0.695118},
        {0.0, 0.0, 0, 0.442955, 0, 0.59448},
        {0.46, 1.0, 3.391, 0.713751, 5.252, 1.897},
        // S_E = 0.5 extrapolates the quadratic through entries 22 to 24:
        // 2.805 + 4 (0.285) + 6 (0.016) = 4.041; S_H = 1.08 that through
        // entries 24 to 26: 4.782 + 4 (0.245) + 6 (-0.020) = 5.642.
        {0.5, 1.08, 4.041, 0.7135, 5.642, 1.897 + 2 * 0.09788 + 3 * 0.0059},
    };
    for (const Case& c : cases) {
        const box::DesignTableValues v = box::designTableValues(sp(c.sE), sp(c.sH));
        EXPECT_NEAR(v.lossE, c.lossE, 2e-6) << c.sE;
        EXPECT_NEAR(v.lossH, c.lossH, 2e-6) << c.sH;
        EXPECT_NEAR(v.pointH, c.pointH, 2e-6) << c.sH;
        if (c.sE <= 0.46) {
            EXPECT_NEAR(v.pointE, c.pointE, 2e-6) << c.sE;
        }
    }
}

TEST(SSHRN, TwentyDecibelsAtTenGigahertzWithEitherFixer) {
    struct Case {
        int fixer;
        double A, B, L, rhoE, rhoH, lE, lH;
    } cases[] = {
        {box::kFixerEPlane, 139.763, 95.100, 159.970, 185.309, 203.618, 165.511, 170.314},
        {box::kFixerHPlane, 158.447, 107.813, 161.625, 186.406, 204.817, 168.839, 175.267},
    };
    for (const Case& c : cases) {
        box::PyramidalHornDesign d;
        d.b = sp(10.16);
        d.a = sp(22.86);
        box::SSHRN(100, 10, sp(0.26), sp(0.4), c.fixer, 3, d);
        EXPECT_NEAR(d.A, c.A, 5e-4) << c.fixer;
        EXPECT_NEAR(d.B, c.B, 5e-4) << c.fixer;
        EXPECT_NEAR(d.L, c.L, 5e-4) << c.fixer;
        EXPECT_NEAR(d.rhoE, c.rhoE, 5e-4) << c.fixer;
        EXPECT_NEAR(d.rhoH, c.rhoH, 5e-4) << c.fixer;
        EXPECT_NEAR(d.lE, c.lE, 5e-4) << c.fixer;
        EXPECT_NEAR(d.lH, c.lH, 5e-4) << c.fixer;
        EXPECT_NEAR(box::designGainDb(d.D), 20.0, 5e-3) << c.fixer;
        // The fixed plane keeps its phase error exactly; the other follows.
        const double lambda = wavelength(10, 3);
        const double sE = d.B * d.B / (8 * lambda * d.rhoE);
        const double sH = d.A * d.A / (8 * lambda * d.rhoH);
        if (c.fixer == box::kFixerEPlane) {
            EXPECT_NEAR(sH, 0.4, 1e-6);
            EXPECT_NEAR(sE, 0.2035, 5e-5);
        } else {
            EXPECT_NEAR(sE, 0.26, 1e-6);
            EXPECT_NEAR(sH, 0.511, 5e-4);
        }
    }
}

TEST(HRNBW, ApertureWithoutPhaseErrorAndAnApertureTooSmall) {
    const double lambda = wavelength(10, 3);
    const double size = sp(10 * lambda);
    const box::Beamwidths wide = box::HRNBW(10, size, size, 1e12, 1e12, 3);
    ASSERT_TRUE(wide.e3 && wide.h3 && wide.e10 && wide.h10);
    EXPECT_NEAR(*wide.e3, 5.08, 0.005);
    EXPECT_NEAR(*wide.h3, 6.82, 0.005);
    // Phase centres shrink towards the aperture as the slant radii grow
    // (S = 0.0375 and 0.00375 here).
    const box::PhaseCentres near = box::HRNPC(10, size, size, 1e4, 1e4, 3);
    const box::PhaseCentres far = box::HRNPC(10, size, size, 1e5, 1e5, 3);
    EXPECT_GT(far.e, 0);
    EXPECT_GT(far.h, 0);
    EXPECT_LT(far.e, near.e / 5);
    EXPECT_LT(far.h, near.h / 5);
    EXPECT_LT(far.e, lambda / 2);
    EXPECT_LT(far.h, lambda / 2);

    // Half a wavelength across: the 3 dB points lie inside 90 degrees, the
    // 10 dB points (u = 0.738 and 1.019 over 0.5) beyond it.
    const double half = sp(0.5 * lambda);
    const box::Beamwidths narrow = box::HRNBW(10, half, half, 1e12, 1e12, 3);
    EXPECT_TRUE(narrow.e3.has_value());
    EXPECT_FALSE(narrow.h3.has_value());  // 0.59448 / 0.5 > 1
    EXPECT_FALSE(narrow.e10.has_value());
    EXPECT_FALSE(narrow.h10.has_value());
}

TEST(MeshRecords, NodeAndPatchNumberFields) {
    const std::string text = testing::writtenText([](OutputFile& f) {
        WRNODE(f, 9, 1, -2, 0);
        WRNODE(f, 10, 0, 0, 0);
        WRNODE(f, 100, 0, 0, 0);
        WRNODE(f, 100000, 0, 0, 0);  // left out
        PATCH4(f, 7, {1, 2, 6, 5});
        PATCH4(f, 13, {13, 14, 15, 16});
    });
    EXPECT_EQ(text,
              "[node] 9\r\n  1.0000000E+00 -2.0000000E+00  0.0000000E+00\r\n"
              "[node] 10\r\n  0.0000000E+00  0.0000000E+00  0.0000000E+00\r\n"
              "[node] 100\r\n  0.0000000E+00  0.0000000E+00  0.0000000E+00\r\n"
              "[patch]   7\r\n 4    0   0  0.0000  0.0000\r\n     1     2     6     5\r\n"
              "[patch]  13\r\n 4    0   0  0.0000  0.0000\r\n    13    14    15    16\r\n");
}

TEST(MeshRecords, SkinOnlyWithAPositiveWallThickness) {
    auto count = [](double t) {
        int nodes = 0, patches = 0;
        for (const MeshRecord& r : box::hornMesh({96, 140, 10, 20, 150, 50, 3, t}))
            (std::holds_alternative<MeshNode>(r) ? nodes : patches)++;
        return std::make_pair(nodes, patches);
    };
    EXPECT_EQ(count(0), std::make_pair(16, 13));
    EXPECT_EQ(count(-1), std::make_pair(16, 13));
    EXPECT_EQ(count(0.5), std::make_pair(28, 25));
}

// Answers that the run refuses before any file is opened, and answers at
// the edge of what it accepts.  Every answer file starts from the WR-90
// 20 dB design in millimetres.
TEST(BoxflareAnswers, RefusedBeforeAnyFileIsOpened) {
    struct Case {
        const char* name;
        const char* design;  // the answers from the input mode to the length fixer
        int status;
        const char* report;
    } cases[] = {
        {"mode", "3\n", 1, "boxflare: input mode 3 is not 1 (bell dimensions) or 2 (gain)\n"},
        {"fixer", "2\n20\n0.26 0.4\n0\n", 1, "boxflare: length fixer 0 is not 1 (E plane) or 2 (H plane)\n"},
        {"negative", "2\n20\n-0.1 0.4\n", 1, "boxflare: E-plane S -0.1 is negative\n"},
        {"divisor", "2\n20\n0.26 0\n1\n", 1,
         "boxflare: H-plane S 0 leaves no H-plane flare to fix the length (length fixer 1)\n"},
        {"divisor2", "2\n20\n0 0.4\n2\n", 1,
         "boxflare: E-plane S 0 leaves no E-plane flare to fix the length (length fixer 2)\n"},
        {"aperture", "1\n10 139.8\n", 1,
         "boxflare: aperture X-axis height 10 is not larger than the waveguide X-axis 10.16\n"},
        {"aperture2", "1\n95.1 22.86\n", 1,
         "boxflare: aperture Y-axis width 22.86 is not larger than the waveguide Y-axis 22.86\n"},
        // The square root of a negative number in the first pass.
        {"no horn", "2\n20\n0.26 3\n1\n", 1,
         "boxflare: E-plane slant radius is not a number: these answers give no horn\n"},
        {"no length", "1\n95.1 139.8\n0\n", 1,
         "boxflare: axial bell length 0 is not a positive finite number: these answers give no horn\n"},
        // The other S may be 0.
        {"zero other", "2\n20\n0 0.4\n1\n", 0, ""},
    };
    for (const Case& c : cases) {
        const auto dir = testing::scratchDir("boxflare-answers");
        testing::writeFile(dir / "a.rpl", std::string("10.16 22.86 50\n3\n10\n") + c.design +
                                              "3\n0\nh.tor\nh.msh\n9 11 3\n1 0 1\n6 6\n");
        const testing::RunResult r =
            testing::runInProcess(kBoxflare, designFlow(boxflareTool), "y\na.rpl\n", {}, dir);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.err, c.report) << c.name;
        EXPECT_EQ(std::filesystem::exists(dir / "h.tor"), c.status == 0) << c.name;
        EXPECT_EQ(std::filesystem::exists(dir / "h.msh"), c.status == 0) << c.name;
    }
}

// Whole runs: every folder of boxflare/testdata is one replayed dialogue
// with its console transcript, mesh file and TOR file.
HORN_WHOLE_RUN_TESTS(BoxflareRun, boxflareTool);

}  // namespace
}  // namespace horn
