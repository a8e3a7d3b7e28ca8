// The objective's gradient against central differences of the objective
// itself (whole analyses), on the examples' Potter, corrugated and smooth
// horns.
#include "gradient.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "design_tools.hpp"
#include "example_runs.hpp"
#include "flareopt.hpp"
#include "horn_reader.hpp"
#include "horn_setup.hpp"
#include "modes_analysis.hpp"
#include "modes_method.hpp"
#include "test_files.hpp"
#include "whole_run.hpp"

namespace horn::opt {
namespace {

struct Problem {
    HornModel design;
    std::vector<Variable> variables;
    Goals goals;
    GradientProblem p;
};

// Reads the horn from the scratch folder, so the example that writes its file must have been
// replayed there first. The variables are made from the design just read, and the goals come from
// a text instead of a file.
Problem problemOf(const testing::ScratchDir& dir, const std::string& file, const VariableSettings& s,
                  const std::string& goals) {
    Problem q;
    q.design = readHornFiles(dir, file, HornUse::Analysis);
    q.variables = hornVariables(q.design, s, file);
    q.goals = readGoals(goals, "g.goals");
    return q;
}

// The result points into q, so q must outlive it and stay where it is. That is why the pointers
// are set here, once the caller holds its Problem, and not in problemOf, whose own Problem is
// returned by value.
GradientProblem wired(Problem& q, const testing::ScratchDir& dir, const std::string& file) {
    GradientProblem p;
    p.design = &q.design;
    p.variables = &q.variables;
    p.goals = &q.goals;
    p.file = file;
    p.folder = dir;
    p.threads = 2;
    p.modes = 20;
    return p;
}

// The modes of every section of the candidate's cascade, all told: a step
// of a variable that changes it crosses a jump of the method (a mode's
// cut-off passing the widest section's last), not a slope.
std::size_t modeCount(const GradientProblem& p, const std::vector<double>& x) {
    // Takes the same way to the cascade as the gradient does, with the band's frequencies set
    // before the staircase is made, so that the modes counted are those the gradient was solved
    // with.
    sim::HornSetup s = sim::hornSetup(candidateHorn(*p.design, *p.variables, x), p.file, p.folder);
    s.frequenciesGHz = p.goals->band.frequencies();
    const sim::ModesStaircase st = sim::modesStaircase(s, sim::ModesOptions{p.modes, 0, 1});
    modes::ModeTable table(1);
    std::size_t all = 0;
    const modes::Cascade cascade(table, st.sections, st.modes);
    for (const std::vector<modes::Mode>& m : cascade.modes()) all += m.size();
    return all;
}

// The largest difference of the gradient from central differences of the
// objective (step h of each variable's range, a tenth of it again while
// the step moves a mode count), against the gradient's largest component.
double worstDifference(const GradientProblem& p, const std::vector<double>& x, const GradientEvaluation& g,
                       double h) {
    const Analysis analysis = modesAnalysis(p.file, p.folder, p.threads, p.modes);
    const std::size_t modes = modeCount(p, x);
    double size = 0, worst = 0;
    // Differences are measured against the largest component, so that one near 0 is not judged by
    // its own size. At least one component must differ from 0, or the division below has no
    // meaning.
    for (double d : g.gradient) size = std::max(size, std::abs(d));
    for (std::size_t j = 0; j < x.size(); ++j) {
        const Variable& v = (*p.variables)[j];
        std::vector<double> up, down;
        // Ten times too large on purpose, as the loop divides before its first use.
        double step = h * (v.high - v.low) * 10;
        // Tries h, h/10, h/100 and h/1000 of the range, and stops at the first step that leaves
        // the mode count alone on both sides. For h = 1e-5 and a range of 2 these are 2e-5 down to
        // 2e-8. The last is used even if the count still moves.
        for (int tries = 0; tries < 4; ++tries) {
            step /= 10;
            up = down = x;
            up[j] += step;
            down[j] -= step;
            if (modeCount(p, up) == modes && modeCount(p, down) == modes) break;
        }
        // Two whole analyses through evaluate, which use nothing of the adjoint or of the
        // amplitude differences, so the comparison is independent of the code under test.
        const double numeric =
            (evaluate(*p.design, *p.variables, up, *p.goals, analysis, p.limits).objective -
             evaluate(*p.design, *p.variables, down, *p.goals, analysis, p.limits).objective) /
            (2 * step);
        worst = std::max(worst, std::abs(numeric - g.gradient[j]) / size);
    }
    return worst;
}

// In the order of the variables, which is the order candidateHorn and the gradient use.
std::vector<double> designValues(const std::vector<Variable>& v) {
    std::vector<double> x;
    for (const Variable& e : v) x.push_back(e.value);
    return x;
}

TEST(Gradient, IsTheCentralDifferenceOfTheObjective) {
    testing::ScratchDir dir("flareopt-gradient");
    // Replaying an example writes the horn files read below into the scratch folder; without them
    // no case could go on, hence ASSERT.
    for (const char* c : {"stepflare-gain", "coneflare-gain", "ringflare-grasp"})
        ASSERT_EQ(testing::replayExample(HORN_SOURCE_DIR, c, dir).status, 0) << c;
    // Every goal short at some frequency, so that each enters.
    const std::string goals =
        "band 9.5 10.5 3\nreturn_loss >= 40\ncross_polar <= -45\nbeam_equality 0.01\ndirectivity >= 30\n"
        "edge_taper -12 at 20 +- 1\n";
    // The Potter horn keeps the default settings. The other two set the points and slots their
    // variables are made from, which also decides how many components the gradient has.
    VariableSettings potter, corrugated, smooth;
    corrugated.depthPoints = 6;
    corrugated.converterSlots = 2;
    corrugated.highestGHz = 10.5;
    smooth.profilePoints = 4;
    struct Case {
        const char* file;
        VariableSettings settings;
    };
    const char* sweep = std::getenv("HORN_GRADIENT_SWEEP");
    for (const Case& c : {Case{"potter-gain.tor", potter}, Case{"ring-grasp.tor", corrugated},
                          Case{"cone-gain.tor", smooth}}) {
        Problem q = problemOf(dir, c.file, c.settings, goals);
        const GradientProblem p = wired(q, dir, c.file);
        // A point inside the bounds, off the design.
        std::vector<double> x = designValues(q.variables);
        // Moves every variable by 2 per cent of its range at once: over a range of 5 mm, by 0.1
        // mm.
        for (std::size_t j = 0; j < x.size(); ++j) x[j] += 0.02 * (q.variables[j].high - q.variables[j].low);
        const GradientEvaluation g = gradientEvaluation(p, x);
        ASSERT_TRUE(g.evaluation.buildable) << c.file << g.evaluation.fault;
        // Shows that every variable went through the adjoint. Had one fallen back on whole
        // analyses, the check below would compare differences with differences and prove nothing
        // about the derivatives.
        EXPECT_EQ(g.extraAnalyses, 0) << c.file;
        // The objective is the search's own.
        const Evaluation e =
            evaluate(q.design, q.variables, x, q.goals, modesAnalysis(p.file, p.folder, 2, 20), p.limits);
        // The gradient makes its fields from the sensitivities' response and the search from a
        // plain analysis. Both must give one objective, or the slope would belong to another
        // function than the one minimised.
        EXPECT_NEAR(g.evaluation.objective, e.objective, 1e-12 * e.objective) << c.file;
        // The step: the sweep (HORN_GRADIENT_SWEEP=1 prints it) agrees to
        // 6e-8 (Potter), 7e-9 (corrugated), 8e-8 (smooth) at 1e-5 of each
        // range, the differences' own error growing both ways.
        if (sweep)
            for (double h = 1e-2; h > 1e-8; h /= 10)
                std::printf("%s h %g: %.3g\n", c.file, h, worstDifference(p, x, g, h));
        // The bound is relative to the largest component, and lies more than ten times above the
        // worst figure of the sweep.
        EXPECT_LT(worstDifference(p, x, g, 1e-5), 1e-6) << c.file;
    }
}

TEST(Gradient, AWallCutIntoSlicesTakesDifferencesOfWholeAnalyses) {
    // The axially corrugated example's grooves: no staircase to
    // differentiate; each variable by central differences of the objective.
    testing::ScratchDir dir("flareopt-gradient-slices");
    ASSERT_EQ(testing::replayExample(HORN_SOURCE_DIR, "ribflare-gain", dir).status, 0);
    // One goal and two frequencies are enough here, as each variable costs two whole analyses.
    Problem q = problemOf(dir, "ribflare-gain.tor", {}, "band 9.5 10.5 2\nbeam_equality 0.01\n");
    const GradientProblem p = wired(q, dir, "ribflare-gain.tor");
    const std::vector<double> x = designValues(q.variables);
    const GradientEvaluation g = gradientEvaluation(p, x);
    ASSERT_TRUE(g.evaluation.buildable) << g.evaluation.fault;
    // Two for each variable, one on either side; the candidate's own analysis is not among them.
    EXPECT_EQ(g.extraAnalyses, 2 * static_cast<int>(x.size()));
    double largest = 0;
    for (double d : g.gradient) largest = std::max(largest, std::abs(d));
    // An all-zero gradient would pass the count above, so at least one variable must be seen to
    // change the objective.
    EXPECT_GT(largest, 0);
}

// A smooth bowl whose least value 0.01 lies at (0.3, -0.2, 0.7), with its
// gradient; b is bounded at -0.1, c at 0.5.
GradientEvaluation bowl(const std::vector<double>& x) {
    GradientEvaluation g;
    g.evaluation.x = x;
    // The distances from the least point serve both the value and the gradient; the factor 4 on
    // the second square becomes 8 in its derivative.
    const double d[] = {x[0] - 0.3, x[1] + 0.2, x[2] - 0.7};
    g.evaluation.objective = d[0] * d[0] + 4 * d[1] * d[1] + d[2] * d[2] + 0.01;
    g.gradient = {2 * d[0], 8 * d[1], 2 * d[2]};
    return g;
}

Variable box(const char* name, double value, double low, double high) {
    Variable v;
    v.name = name;
    v.value = value;
    v.low = low;
    v.high = high;
    return v;
}

TEST(GradientSearch, EveryMethodFindsTheBoundedLeastValueAndRepeats) {
    // The bowl is a sum of separate squares, so its least value inside the box is found one
    // variable at a time: a reaches 0.3, while b stops at its bound -0.1 instead of -0.2 and c at
    // 0.5 instead of 0.7. The objective there is 0.04 + 0.04 + 0.01 = 0.09.
    const std::vector<Variable> v = {box("a", 0, -1, 1), box("b", 0.5, -0.1, 1), box("c", 0, -1, 0.5)};
    SearchSettings s;
    s.evaluations = 200;
    for (const GradientMethod m :
         {GradientMethod::Mma, GradientMethod::Ccsaq, GradientMethod::Slsqp, GradientMethod::Lbfgs}) {
        // Two runs from the same start must agree point by point and exactly, since the methods
        // draw no random numbers.
        const GradientSearchResult r1 = gradientSearch(v, bowl, s, m), r2 = gradientSearch(v, bowl, s, m);
        ASSERT_EQ(r1.search.history.size(), r2.search.history.size()) << gradientMethodName(m);
        for (std::size_t i = 0; i < r1.search.history.size(); ++i) {
            EXPECT_EQ(r1.search.history[i].x, r2.search.history[i].x) << i;
            for (std::size_t k = 0; k < v.size(); ++k) {
                // Every point evaluated is checked and not only the best, because a trial outside
                // the bounds could ask for a horn that makes no sense.
                EXPECT_GE(r1.search.history[i].x[k], v[k].low);
                EXPECT_LE(r1.search.history[i].x[k], v[k].high);
            }
        }
        EXPECT_LE(static_cast<int>(r1.search.history.size()), s.evaluations);
        EXPECT_NEAR(r1.search.best.x[0], 0.3, 1e-3) << gradientMethodName(m);
        EXPECT_NEAR(r1.search.best.x[1], -0.1, 1e-3) << gradientMethodName(m);
        EXPECT_NEAR(r1.search.best.x[2], 0.5, 1e-3) << gradientMethodName(m);
        // The name and the method must lead back to each other for all four.
        EXPECT_EQ(gradientMethodNamed(gradientMethodName(m)), m);
    }
    // The budget holds.
    s.evaluations = 3;
    // The design counts as the first of the three, and the bowl is not solved by then, so the
    // search must spend exactly its allowance.
    EXPECT_EQ(gradientSearch(v, bowl, s, GradientMethod::Mma).search.history.size(), 3u);
}

struct OptRun {
    testing::ScratchDir dir{"flareopt-gradient-run"};
    // EXPECT and not ASSERT, which returns from the function on failure and so cannot be used in a
    // constructor.
    OptRun() { EXPECT_EQ(testing::replayExample(HORN_SOURCE_DIR, "stepflare-gain", dir).status, 0); }
    // Writes the goals file anew and runs the program's flow inside the test process, in the
    // scratch folder, so one OptRun can serve several runs with different goals.
    testing::RunResult run(const std::vector<std::string>& args, const std::string& goals) {
        testing::writeFile(dir / "g.goals", goals);
        return testing::runInProcess(
            kFlareopt, [&](Io& io) { flareoptFlow(io, {}); }, "", args, dir);
    }
};

TEST(GradientRun, ThePotterExampleImprovesByMma) {
    OptRun r;
    const testing::RunResult out = r.run({"potter-gain.tor", "--goals", "g.goals", "--gradient", "mma",
                                          "--evaluations", "8", "--modes", "20", "-o", "opt"},
                                         "band 9.5 10.5 3\nbeam_equality 0.02\ncross_polar <= -30\n");
    ASSERT_EQ(out.status, 0) << out.err;
    EXPECT_NE(out.out.find(" evaluations with derivatives (mma), objective "), std::string::npos) << out.out;
    const std::string history = testing::readFile(r.dir / "opt-history.csv");
    const long lines = std::count(history.begin(), history.end(), '\n');
    // The header, the design and at least one further evaluation: fewer would mean that the search
    // never left the design.
    EXPECT_GE(lines, 3);
    EXPECT_LE(lines, 9);  // the header and at most 8 evaluations
    // The objective fell: "objective D -> B".
    const std::size_t at = out.out.find("objective ", out.out.find("with derivatives"));
    double before = 0, after = 0;
    ASSERT_EQ(std::sscanf(out.out.c_str() + at, "objective %lf -> %lf", &before, &after), 2) << out.out;
    // Strictly less, as a search that found nothing better would report the design's own objective
    // twice.
    EXPECT_LT(after, before);
    EXPECT_TRUE(std::filesystem::exists(r.dir / "opt.tor"));
}

// Each case must end with status 1 and its own message at the very start of the error output, and
// leave no result behind. The goals are valid, so the refusal comes from the options alone.
TEST(GradientRun, AnUnknownMethodOrARobustSearchIsRefused) {
    OptRun r;
    for (const auto& [args, report] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"potter-gain.tor", "--goals", "g.goals", "--gradient", "newton"},
              "flareopt: option --gradient needs mma, ccsaq, slsqp or lbfgs, not \"newton\""},
             {{"potter-gain.tor", "--goals", "g.goals", "--gradient", "mma", "--tolerance", "width 1",
               "--robust"},
              "flareopt: --gradient does not take --robust"},
             {{"potter-gain.tor", "--goals", "g.goals", "--gradient", "mma", "--margin", "1"},
              "flareopt: --gradient does not take --margin"}}) {
        const testing::RunResult out = r.run(args, "band 10 11 3\nreturn_loss >= 20\n");
        EXPECT_EQ(out.status, 1) << report;
        EXPECT_EQ(out.err.rfind(report, 0), 0u) << out.err;
        EXPECT_FALSE(std::filesystem::exists(r.dir / "potter-gain-opt.tor"));
    }
}

}  // namespace
}  // namespace horn::opt
