/*
 * Holds the cutoff, gain and refusal functions to published figures, known waveguides and exact
 * report texts. The Bessel zeros are measured three ways: against table values, against
 * referenceZero, which searches the standard library's functions independently, and by comparing
 * besselZeros with besselZero. A refusal is observed as a thrown RunError.
 */
#include "horn_limits.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "run.hpp"

namespace horn {
namespace {

// The tolerance is relative, and wide enough for the shortest entry: at 10.71143 it is 5.4e-6,
// which covers the digits that value leaves off. The entry 3.8317060 for J'_0 and n = 1 also pins
// down that the zero at x = 0 is not counted.
TEST(WaveguideModes, BesselZerosAreThePublishedOnes) {
    // Abramowitz and Stegun, Table 9.5: zeros of J_m and J'_m.
    struct Zero {
        int m, n;
        bool derivative;
        double x;
    } zeros[] = {{0, 1, false, 2.4048256}, {0, 2, false, 5.5200781},  {1, 1, false, 3.8317060},
                 {2, 1, false, 5.1356223}, {1, 2, false, 7.0155867},  {0, 1, true, 3.8317060},
                 {1, 1, true, 1.8411838},  {2, 1, true, 3.0542369},   {1, 2, true, 5.3314428},
                 {0, 2, true, 7.0155867},  {0, 9, false, 27.4934791}, {9, 1, true, 10.71143},
                 {3, 1, false, 6.3801619}, {5, 1, false, 8.7714838},  {3, 1, true, 4.2011889},
                 {5, 1, true, 6.4156164}};
    for (const Zero& z : zeros)
        EXPECT_NEAR(besselZero(z.m, z.n, z.derivative), z.x, 5e-7 * z.x)
            << z.m << " " << z.n << " " << z.derivative;
}

// The n-th sign change of J_m (or J'_m) of the standard library, found by
// a fine scan and bisection.
double referenceZero(int m, int n, bool derivative) {
    // The general formula needs order m - 1, and std::cyl_bessel_j takes no negative order, so m =
    // 0 goes through -J_1.
    auto f = [&](double x) {
        if (!derivative) return std::cyl_bessel_j(m, x);
        return m == 0 ? -std::cyl_bessel_j(1, x)
                      : (std::cyl_bessel_j(m - 1, x) - std::cyl_bessel_j(m + 1, x)) / 2;
    };
    double lo = 0.05;
    // found rises only on a sign change, and the break comes before lo moves on, so lo is left at
    // the start of the n-th bracket.
    for (int found = 0;; lo += 0.05)
        if ((f(lo) < 0) != (f(lo + 0.05) < 0) && ++found == n) break;
    double hi = lo + 0.05;
    // A hundred halvings of 0.05 go far below the spacing of doubles, so the accuracy rests on the
    // library functions alone.
    for (int i = 0; i < 100; ++i) {
        const double mid = (lo + hi) / 2;
        ((f(mid) < 0) == (f(lo) < 0) ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}

// Orders up to 13 and zeros up to 12 cross both edges of the tables, so Newton's route and the
// scan are both compared with the reference.
TEST(WaveguideModes, BesselZerosOfEveryModeIndexToTenDigits) {
    // The one-digit indices of the TOR fields, and beyond them.
    for (int m = 0; m <= 13; ++m)
        for (int n = 1; n <= 12; ++n)
            for (bool derivative : {false, true}) {
                const double want = referenceZero(m, n, derivative);
                EXPECT_NEAR(besselZero(m, n, derivative), want, 1e-10 * want)
                    << m << " " << n << " " << derivative;
            }
}

TEST(WaveguideModes, ManyBesselZerosAtOnceAreTheZerosOneByOne) {
    for (int m : {0, 1, 4, 12})
        for (bool derivative : {false, true}) {
            const std::vector<double> zeros = besselZeros(m, 50, derivative);
            ASSERT_EQ(zeros.size(), 50u);
            // Equality is exact here, not near, so both functions must reach each zero by the same
            // steps. Orders 0, 1 and 4 pass from table to scan after the ninth zero; order 12 is
            // scanned throughout.
            for (int n = 1; n <= 50; ++n)
                EXPECT_EQ(zeros[n - 1], besselZero(m, n, derivative)) << m << " " << n << " " << derivative;
        }
}

TEST(WaveguideModes, CutoffsOfKnownWaveguides) {
    // WR-90 (22.86 x 10.16 mm): TE10 6.557 GHz, TE01 14.753 GHz, TE20 13.114 GHz.
    EXPECT_NEAR(rectangularCutoff(0, 1, 10.16, 22.86, 3), 6.557, 0.001);
    // The half wave now lies along the shorter side: 6.557 * 22.86 / 10.16 = 14.753.
    EXPECT_NEAR(rectangularCutoff(1, 0, 10.16, 22.86, 3), 14.753, 0.001);
    EXPECT_NEAR(rectangularCutoff(0, 2, 10.16, 22.86, 3), 13.114, 0.001);
    // WR-112 (28.499 x 12.624 mm): TE10 5.260 GHz; across 12.624 mm 11.874 GHz.
    EXPECT_NEAR(rectangularCutoff(1, 0, 28.499, 12.624, 3), 5.260, 0.001);
    EXPECT_NEAR(rectangularCutoff(0, 1, 28.499, 12.624, 3), 11.874, 0.001);
    // A circular guide of 1 inch diameter: TE11 6.917 GHz, TM01 9.035 GHz;
    // the same radius in millimetres gives the same frequencies.
    EXPECT_NEAR(circularCutoff(1, 1, 1, 0.5, 1), 6.917, 0.001);
    // TM01 uses the first zero of J_0 in place of that of J'_1, so the cutoff rises by 2.4048 /
    // 1.8412.
    EXPECT_NEAR(circularCutoff(2, 0, 1, 0.5, 1), 9.035, 0.001);
    EXPECT_NEAR(circularCutoff(1, 1, 1, 12.7, 3), 6.917, 0.001);
}

TEST(Apertures, UniformlyLitGain) {
    // D = 10 wavelengths: (pi D / lambda)^2 = 986.96, 29.943 dB; a 10 by 10
    // wavelength square: 4 pi 100 = 1256.6, 30.992 dB.
    EXPECT_NEAR(uniformCircularGainDb(5), 29.943, 0.001);
    EXPECT_NEAR(uniformRectangularGainDb(300, 300, 30), 30.992, 0.001);
}

TEST(Answers, ThatNameNothingAreRefused) {
    // The call is stored, not made, so that it throws inside the try below.
    struct Case {
        std::function<void()> check;
        const char* report;
    } cases[] = {
        {[] { requireFrequencyRange(13, 11, 0); }, "number of frequencies 0 is below 1"},
        {[] { requireFrequencyRange(0, 11, 3); }, "start frequency 0 GHz is not above 0"},
        {[] { requireFrequencyRange(9, -1, 3); }, "stop frequency -1 GHz is not above 0"},
        {[] { requireCircularMode(1, 1, 0); },
         "radial mode index 0 is below 1: there is no circular waveguide mode TE10"},
        {[] { requireRectangularMode(1, 0, 0); },
         "waveguide mode TE00 does not exist: a TE mode needs an index above 0"},
        {[] { requireRectangularMode(2, 1, 0); },
         "waveguide mode TM10 does not exist: a TM mode needs both indices above 0"},
        {[] { requireCircularExpansion(0, 0, 1); }, "highest radial mode 0 is below 1"},
        {[] { requireCircularExpansion(2, 10, 1); },
         "lowest azimuthal mode 2 is above the highest azimuthal mode 1"},
    };
    for (const Case& c : cases) {
        try {
            c.check();
            // Reached only when the check returns normally, so an answer wrongly accepted fails
            // the test by name.
            ADD_FAILURE() << "not refused: " << c.report;
        } catch (const RunError& e) {
            EXPECT_STREQ(e.what(), c.report);
        }
    }
    // Answers at the edge must still pass: a single frequency, a radial index of 1, and a TE mode
    // with one index at 0.
    EXPECT_NO_THROW(requireFrequencyRange(9, 11, 1));
    EXPECT_NO_THROW(requireCircularMode(2, 0, 1));
    EXPECT_NO_THROW(requireRectangularMode(1, 0, 1));
    EXPECT_NO_THROW(requireCircularExpansion(0, 10, 1));
}

}  // namespace
}  // namespace horn
