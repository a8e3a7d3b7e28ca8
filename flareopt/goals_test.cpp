/*
 * Checks the reading and scoring of goals, and the random side of the tolerance analysis. Goals
 * read from text or built by goal() pass through shortfall, withMargin and leastPth, and the
 * results are compared with values worked out by hand. The tolerance tests go from the reader
 * through the 64-bit generator and the normal deviates to the yield interval, held against known
 * values or laws. The tests share no state, so their order does not matter.
 */
#include "goals.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "run.hpp"
#include "tolerance.hpp"

namespace horn::opt {
namespace {

// The text mixes the forms the reader must take: a comment line, a trailing comment, a blank line,
// one CR LF ending, a weight, and a length with and without its unit.
TEST(Goals, ReadsEveryGoalOfTheManualPage) {
    const Goals g = readGoals(
        "# a Ku-band feed\n"
        "band 10.7 12.75 11\r\n"
        "return_loss >= 25\n"
        "cross_polar <= -30 weight 2\n"
        "edge_taper -12 at 64 +- 1\n"
        "\n"
        "beam_equality 0.05   # E/H\n"
        "directivity >= 20\n"
        "phase_centre_spread <= 5 mm\n"
        "length <= 300\n",
        "ku.goals");
    EXPECT_DOUBLE_EQ(g.band.startGHz, 10.7);
    EXPECT_DOUBLE_EQ(g.band.stopGHz, 12.75);
    ASSERT_EQ(g.band.count, 11);
    EXPECT_DOUBLE_EQ(g.band.frequencies().back(), 12.75);
    ASSERT_EQ(g.goals.size(), 7u);
    EXPECT_EQ(g.goals[0].kind, GoalKind::ReturnLoss);
    EXPECT_EQ(g.goals[1].weight, 2);
    EXPECT_EQ(g.goals[2].kind, GoalKind::EdgeTaper);
    EXPECT_EQ(g.goals[2].target, -12);
    EXPECT_EQ(g.goals[2].angleDeg, 64);
    EXPECT_EQ(g.goals[2].tolerance, 1);
    EXPECT_EQ(g.goals[3].line, 7);
    EXPECT_EQ(g.goals[5].unit, "mm");
    EXPECT_EQ(g.goals[6].unit, "");
}

TEST(Goals, AFaultNamesTheFileAndItsLine) {
    const struct {
        const char* text;
        const char* report;
    } cases[] = {
        {"band 10 12 3\nreturn_los >= 25\n", "g: line 2: no goal \"return_los\""},
        {"band 10 12 3\nreturn_loss > 25\n", "g: line 2: expected \">=\" after return_loss, not \">\""},
        {"band 10 12 3\ncross_polar <= x\n", "g: line 2: cross_polar's bound must be a number, not \"x\""},
        {"band 10 12 3\nedge_taper -12 at 64\n", "g: line 2: after the edge angle is missing"},
        {"band 10 12 3\ndirectivity >= 20 weight 0\n", "g: line 2: a weight must be above 0"},
        {"band 10 12 3\nlength <= 300 mm extra\n",
         "g: line 2: expected \"weight\" or the end of the line, not \"extra\""},
        {"band 12 10 3\nlength <= 3\n", "g: line 1: the band must run"},
        {"band 10 12 0\nlength <= 3\n", "g: line 1: the band's frequency count must be a whole number"},
        {"band 10 12 3\n", "g: no goal"},
        {"length <= 3\n", "g: no band"},
        {"band 10 12 3\nband 10 12 3\n", "g: line 2: a second band"},
    };
    for (const auto& c : cases) {
        try {
            readGoals(c.text, "g");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const RunError& e) {
            // rfind from position 0 finds the report only at the very start of the message, so a
            // case may leave out the end of a long reason. A missing band or goal is a fault of
            // the whole text and carries no line number.
            EXPECT_EQ(std::string(e.what()).rfind(c.report, 0), 0u) << e.what();
        }
    }
}

Goal goal(GoalKind kind, double target, double angleDeg = 0, double tolerance = 0) {
    Goal g;
    g.kind = kind;
    g.target = target;
    g.angleDeg = angleDeg;
    g.tolerance = tolerance;
    return g;
}

TEST(Goals, AMetGoalCountsNothingAndTheObjectiveTendsToTheLargestShortfall) {
    const Goal rl = goal(GoalKind::ReturnLoss, 25);
    EXPECT_EQ(shortfall(rl, 30), 0);
    EXPECT_DOUBLE_EQ(shortfall(rl, 22), 3);
    const Goal taper = goal(GoalKind::EdgeTaper, -12, 64, 1);
    EXPECT_EQ(shortfall(taper, -11.5), 0);
    // The range runs from -13 to -11, and only the part outside it counts: -14 lies 1 dB below the
    // lower edge, not 2 dB below the target.
    EXPECT_DOUBLE_EQ(shortfall(taper, -14), 1);
    const Goal beams = goal(GoalKind::BeamEquality, 0.05);
    EXPECT_NEAR(shortfall(beams, 0.08), 3, 1e-12);  // per cent

    EXPECT_EQ(leastPth({0, 0, 0}), 0);
    EXPECT_DOUBLE_EQ(leastPth({0, 2, 0}), 2);
    const double f = leastPth({3, 1, 2});
    EXPECT_GT(f, 3);
    // Three terms, none above 3, sum to at most 3 * 3^p, which bounds the result by 3 * 3^(1/8),
    // about 3.44. The value here is 6818^(1/8), about 3.014.
    EXPECT_LT(f, 3 * std::pow(3.0, 1 / kLeastPth) + 1e-12);
    EXPECT_NEAR(leastPth({3, 1, 2}, 200), 3, 0.02);
    // The eighth power of 1e300 overflows a double, so this holds only if the largest shortfall is
    // taken out before the powers are summed.
    EXPECT_DOUBLE_EQ(leastPth({1e300, 1e300}), 1e300 * std::pow(2.0, 1 / kLeastPth));
}

TEST(Goals, AMarginMovesEveryBoundInwardsByItsOwnMeasure) {
    const Goals g = readGoals(
        "band 10 11 3\nreturn_loss >= 25\ncross_polar <= -30\nedge_taper -12 at 64 +- 1\n"
        "beam_equality 0.05\ndirectivity >= 20\nphase_centre_spread <= 5 mm\nlength <= 300\n",
        "m.goals");
    const Goals m = withMargin(g, 1.5);
    ASSERT_EQ(m.goals.size(), g.goals.size());
    // A lower bound rises and an upper one falls by 1.5; beam_equality moves by 1.5 per cent, from
    // 0.05 to 0.035. The edge taper keeps its target, since its margin comes off the tolerance.
    const double want[] = {26.5, -31.5, -12, 0.035, 21.5, 3.5, 298.5};
    for (std::size_t i = 0; i < m.goals.size(); ++i) {
        EXPECT_NEAR(m.goals[i].target, want[i], 1e-12) << i;
        // A figure on the old bound falls short of the new one by the
        // margin, in the measure the objective counts (the edge taper's
        // by its whole +- 1).
        const bool taper = g.goals[i].kind == GoalKind::EdgeTaper;
        const double onBound = taper ? -13 : g.goals[i].target;
        EXPECT_NEAR(shortfall(m.goals[i], onBound), taper ? 1 : 1.5, 1e-9) << i;
        EXPECT_EQ(shortfall(g.goals[i], onBound), 0) << i;
    }
    EXPECT_EQ(m.goals[2].tolerance, 0);  // the +- range narrowed, never below 0
    EXPECT_EQ(withMargin(g, 0).goals[3].target, 0.05);
}

TEST(Tolerance, ReadsItsClassesAndRefusesOthers) {
    const Tolerance t = readTolerance("depth 0.02 width 0.03 radius 0.01");
    EXPECT_EQ(t.depth, 0.02);
    EXPECT_EQ(t.of(ToleranceClass::Width), 0.03);
    EXPECT_EQ(t.radius, 0.01);
    for (const char* bad : {"", "depth", "depth -1", "length 0.1", "depth 0.1 depth 0.2", "depth x"})
        EXPECT_THROW(readTolerance(bad), RunError) << bad;
}

TEST(Tolerance, TheGeneratorIsTheStandardSixtyFourBitTwister) {
    // The standard fixes the 10,000th value of mt19937_64 with its default
    // seed: the deviates are the same on every machine and library.
    Twister64 ours(5489);
    std::mt19937_64 library(5489);
    // Compares 9,999 draws, so that the next one is the 10,000th.
    for (int i = 1; i < 10000; ++i) ASSERT_EQ(ours(), library()) << i;
    EXPECT_EQ(ours(), 9981545732273789042ULL);
}

TEST(Tolerance, DeviatesAreStandardNormalAndRepeatWithTheSeed) {
    NormalSource a(7), b(7);
    double sum = 0, squares = 0;
    const int n = 200000;
    for (int i = 0; i < n; ++i) {
        const double x = a.next();
        ASSERT_EQ(x, b.next());
        sum += x;
        squares += x * x;
    }
    // The mean of 200,000 deviates scatters by about 0.0022 and their mean square by about 0.0032,
    // so 0.01 leaves room for both. The seed is fixed, so the outcome does not vary between runs.
    EXPECT_NEAR(sum / n, 0, 0.01);
    EXPECT_NEAR(squares / n, 1, 0.01);
}

TEST(Tolerance, TheYieldIntervalIsWilsonsAndShrinksAsOneOverRootN) {
    const YieldEstimate none = estimateYield(0, 100), all = estimateYield(100, 100);
    EXPECT_EQ(none.yield, 0);
    EXPECT_EQ(none.low, 0);
    EXPECT_EQ(all.yield, 1);
    EXPECT_EQ(all.high, 1);
    // Wilson's interval for 50 of 100: 0.4038 to 0.5962.
    const YieldEstimate half = estimateYield(50, 100);
    EXPECT_NEAR(half.low, 0.4038, 5e-5);
    EXPECT_NEAR(half.high, 0.5962, 5e-5);
    const YieldEstimate small = estimateYield(300, 1000), large = estimateYield(30000, 100000);
    // Both have a yield of 0.3, and a hundred times the samples narrows the interval by the root
    // of 100. Wilson's terms in 1/N still count at 1000 samples and bring the ratio to about 9.98,
    // hence the tolerance.
    EXPECT_NEAR((small.high - small.low) / (large.high - large.low), 10, 0.02);
}

}  // namespace
}  // namespace horn::opt
