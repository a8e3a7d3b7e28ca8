#include "optimiser.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "objective.hpp"

namespace horn::opt {
namespace {

Variable box(const char* name, double value, double low, double high) {
    Variable v;
    v.name = name;
    v.value = value;
    v.low = low;
    v.high = high;
    return v;
}

// A smooth bowl whose least value 0 lies at (0.3, -0.2, 0.7).
Evaluation bowl(const std::vector<double>& x) {
    Evaluation e;
    e.x = x;
    const double d[] = {x[0] - 0.3, x[1] + 0.2, x[2] - 0.7};
    e.objective = d[0] * d[0] + 4 * d[1] * d[1] + d[2] * d[2] + 0.01;
    return e;
}

TEST(Search, StaysInsideTheBoundsAndRepeatsWithItsSeed) {
    const std::vector<Variable> v = {box("a", 0, -1, 1), box("b", 0.5, -0.1, 1), box("c", 0, -1, 0.5)};
    SearchSettings s;
    s.evaluations = 120;
    s.restarts = 2;
    s.seed = 42;
    const SearchResult r1 = search(v, bowl, s), r2 = search(v, bowl, s);
    ASSERT_EQ(r1.history.size(), r2.history.size());
    for (std::size_t i = 0; i < r1.history.size(); ++i) {
        EXPECT_EQ(r1.history[i].x, r2.history[i].x) << i;
        for (std::size_t k = 0; k < v.size(); ++k) {
            EXPECT_GE(r1.history[i].x[k], v[k].low);
            EXPECT_LE(r1.history[i].x[k], v[k].high);
        }
    }
    EXPECT_LE(static_cast<int>(r1.history.size()), s.evaluations);
    // The bound on b holds the best at -0.1; c runs to its bound 0.5.
    EXPECT_NEAR(r1.best.x[0], 0.3, 1e-3);
    EXPECT_NEAR(r1.best.x[1], -0.1, 1e-3);
    EXPECT_NEAR(r1.best.x[2], 0.5, 1e-3);
}

// Two basins: a shallow one beside the design, where a local search
// ends, and a deeper one across the box, which the restarts' sample finds.
TEST(Search, TheRestartsFindABasinFarFromTheDesign) {
    const std::vector<Variable> v = {box("a", 0.1, 0, 1), box("b", 0.1, 0, 1)};
    const auto twoBasins = [](const std::vector<double>& x) {
        Evaluation e;
        e.x = x;
        const double near = std::pow(x[0] - 0.2, 2) + std::pow(x[1] - 0.2, 2) + 1;
        const double far = 10 * (std::pow(x[0] - 0.85, 2) + std::pow(x[1] - 0.8, 2));
        e.objective = std::min(near, far) + 1e-3;
        return e;
    };
    SearchSettings s;
    s.evaluations = 200;
    s.restarts = 0;
    EXPECT_NEAR(search(v, twoBasins, s).best.objective, 1.001, 1e-4);
    s.restarts = 2;
    const SearchResult r = search(v, twoBasins, s);
    EXPECT_NEAR(r.best.objective, 1e-3, 1e-4);
    EXPECT_NEAR(r.best.x[0], 0.85, 0.01);
    EXPECT_NEAR(r.best.x[1], 0.8, 0.01);
    // The sample is as large as asked (--sample-points): with none the far
    // basin stays unseen, with a few points it is found.
    s.restarts = 1;
    s.samples = 0;
    EXPECT_NEAR(search(v, twoBasins, s).best.objective, 1.001, 1e-4);
    s.samples = 30;
    EXPECT_NEAR(search(v, twoBasins, s).best.objective, 1e-3, 1e-4);
}

// With a margin the search goes on past the goals until the goals
// tightened by the margin are met too (or the evaluations end); the best
// is the least of what it minimises.
TEST(Search, AMarginKeepsTheSearchGoingUntilItIsMet) {
    const std::vector<Variable> v = {box("a", 0.9, 0, 1), box("b", 0.5, 0, 1)};
    const auto goal = [](double bound) {
        return [bound](const std::vector<double>& x) {
            Evaluation e;
            e.x = x;
            e.objective = std::max(0.0, x[0] + 0.1 * x[1] - bound);
            return e;
        };
    };
    SearchSettings s;
    s.evaluations = 300;
    s.restarts = 0;  // one search: what it minimises alone takes it there
    const SearchResult plain = search(v, goal(0.5), s);
    EXPECT_TRUE(plain.best.meets());
    const auto withMargin = [&](const std::vector<double>& x) {
        Evaluation e = goal(0.5)(x);
        e.margined = goal(0.05)(x).objective;
        return e;
    };
    const SearchResult r = search(v, withMargin, s);
    EXPECT_TRUE(r.best.meets());
    EXPECT_EQ(r.best.searched(), 0);
    EXPECT_LE(r.best.x[0] + 0.1 * r.best.x[1], 0.05);
    EXPECT_GT(plain.best.x[0] + 0.1 * plain.best.x[1], 0.05);
    EXPECT_GT(r.history.size(), plain.history.size());
}

// A kinked valley, where BOBYQA's quadratic models stall: the evaluations
// the restarts leave go to fresh trust regions from the best point (each
// evaluates that point again) while they lower it.
TEST(Search, TheEvaluationsLeftPolishTheBestPointWhileTheyLowerIt) {
    const std::vector<Variable> v = {box("a", 0.9, 0, 1), box("b", 0.1, 0, 1)};
    const auto kinked = [](const std::vector<double>& x) {
        Evaluation e;
        e.x = x;
        e.objective = std::max(std::abs(x[0] - 0.3), 3 * std::abs(x[0] + x[1] - 0.9)) + 0.01;
        return e;
    };
    SearchSettings s;
    s.evaluations = 600;
    s.restarts = 1;
    s.samples = 10;
    const SearchResult r = search(v, kinked, s);
    // The design is evaluated twice (alone, then as the first search's
    // start) and the one restart begins at the best point; every further
    // repeat is a polish.
    int again = 0;
    for (std::size_t i = 1; i < r.history.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (r.history[i].x == r.history[j].x) {
                ++again;
                break;
            }
    EXPECT_GT(again, 2);
    EXPECT_LT(static_cast<int>(r.history.size()), s.evaluations);  // ended when a polish lowered nothing
}

TEST(Search, ADesignThatMeetsItsGoalsIsNotMoved) {
    const std::vector<Variable> v = {box("a", 0.3, 0, 1)};
    int calls = 0;
    const auto met = [&](const std::vector<double>& x) {
        ++calls;
        Evaluation e;
        e.x = x;
        return e;  // objective 0
    };
    const SearchResult r = search(v, met, SearchSettings{});
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(r.best.meets());
    EXPECT_EQ(r.best.x[0], 0.3);
}

TEST(Search, AStopEndsItWithTheBestSoFar) {
    const std::vector<Variable> v = {box("a", 0, -1, 1), box("b", 0, -1, 1), box("c", 0, -1, 1)};
    std::atomic<bool> stop{false};
    SearchSettings s;
    s.stop = &stop;
    int seen = 0;
    const SearchResult r = search(v, bowl, s, [&](const Evaluation&) {
        if (++seen == 10) stop = true;
    });
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.history.size(), 10u);
    for (const Evaluation& e : r.history) EXPECT_GE(e.objective, r.best.objective);
}

TEST(Search, FrequenciesOnThreadsEachRunOnce) {
    std::vector<std::atomic<int>> hits(50);
    parallelFor(50, 4, [&](int i) { ++hits[i]; });
    for (const auto& h : hits) EXPECT_EQ(h.load(), 1);
    EXPECT_THROW(parallelFor(8, 3,
                             [](int i) {
                                 if (i == 5) throw std::runtime_error("no");
                             }),
                 std::runtime_error);
}

}  // namespace
}  // namespace horn::opt
