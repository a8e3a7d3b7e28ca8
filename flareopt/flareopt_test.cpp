// Whole runs of flareopt on the stepflare and coneflare examples: with a
// stand-in analysis where the figures must be known, and with the mode
// matching itself where the search must improve a real horn.
#include "flareopt.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "example_runs.hpp"
#include "horn_reader.hpp"
#include "horn_variables.hpp"
#include "svg_writer.hpp"
#include "test_files.hpp"
#include "whole_run.hpp"

namespace horn {
namespace {

namespace fs = std::filesystem;
using testing::RunResult;

struct OptRun {
    testing::ScratchDir dir{"flareopt"};

    OptRun() {
        for (const char* c : {"stepflare-gain", "coneflare-gain"})
            EXPECT_EQ(testing::replayExample(HORN_SOURCE_DIR, c, dir).status, 0) << c;
    }
    void goals(const std::string& text) { testing::writeFile(dir / "g.goals", text); }
    RunResult run(const std::vector<std::string>& args, const OptEnvironment& env = {}) {
        return testing::runInProcess(
            kFlareopt, [&](Io& io) { flareoptFlow(io, env); }, "", args, dir);
    }
};

std::vector<std::string> splitOn(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    for (std::size_t next; (next = text.find(separator, at)) != std::string::npos;
         at = next + separator.size())
        parts.push_back(text.substr(at, next - at));
    if (at < text.size()) parts.push_back(text.substr(at));
    return parts;
}

// No far field at all: for the goals that need none (the horn's length).
OptEnvironment withoutFields() {
    OptEnvironment env;
    env.analysis = [](const HornModel&, int) {
        return
            [](const HornModel&, const std::vector<double>&) { return std::vector<sim::FrequencyField>{}; };
    };
    return env;
}

TEST(FlareoptRun, AHornThatMeetsItsGoalsIsWrittenAgainUnchanged) {
    OptRun r;
    r.goals("band 9.5 10.5 3\nlength <= 500 mm\n");
    const RunResult out = r.run({"potter-gain.tor", "--goals", "g.goals", "-o", "best"}, withoutFields());
    ASSERT_EQ(out.status, 0) << out.err;
    // The same horn through the same writers: the file it was read from.
    EXPECT_EQ(testing::readFile(r.dir / "best.tor"), testing::readFile(r.dir / "potter-gain.tor"));
    const std::string history = testing::readFile(r.dir / "best-history.csv");
    EXPECT_EQ(
        history.substr(0, history.find("\r\n")),
        "evaluation,step_z,step_inner_radius,step_outer_radius,flare_length,length_1,objective,buildable");
    EXPECT_EQ(std::count(history.begin(), history.end(), '\n'), 2);  // the design alone
    EXPECT_NE(out.out.find("length                <= 500.000 mm"), std::string::npos) << out.out;
    EXPECT_NE(out.out.find("every goal met"), std::string::npos) << out.out;
    EXPECT_TRUE(fs::exists(r.dir / "best.svg"));
}

TEST(FlareoptRun, ToleranceZeroGivesAYieldOfExactlyOneOrNone) {
    OptRun r;
    for (const auto& [bound, want] : {std::pair{"500", "5 of 5 horns meet every goal, yield 100.0 %"},
                                      std::pair{"100", "0 of 5 horns meet every goal, yield 0.0 %"}}) {
        r.goals(std::string("band 10 10 1\nlength <= ") + bound + "\n");
        const RunResult out = r.run({"potter-gain.tor", "--goals", "g.goals", "--evaluations", "20",
                                     "--tolerance", "width 0 radius 0", "--samples", "5"},
                                    withoutFields());
        ASSERT_EQ(out.status, 0) << out.err;
        EXPECT_NE(out.out.find(want), std::string::npos) << out.out;
    }
}

TEST(FlareoptRun, TheSearchImprovesAPotterHornWithinItsBounds) {
    OptRun r;
    r.goals("band 9.8 10.2 3\nbeam_equality 0.01\ncross_polar <= -40\n");
    const RunResult out = r.run({"potter-gain.tor", "--goals", "g.goals", "--evaluations", "25", "--modes",
                                 "20", "--seed", "3", "-o", "opt"});
    ASSERT_EQ(out.status, 0) << out.err;
    const std::vector<std::string> lines = splitOn(testing::readFile(r.dir / "opt-history.csv"), "\r\n");
    ASSERT_GE(lines.size(), 10u);
    ASSERT_LE(lines.size(), 26u);
    // The objective never rises above the design's for the best, and the
    // result is the least of the history.
    const auto objective = [](const std::string& l) {
        const std::vector<std::string> f = splitOn(l, ",");
        return std::stod(f[f.size() - 2]);
    };
    double least = objective(lines[1]);
    for (std::size_t i = 2; i < lines.size(); ++i) least = std::min(least, objective(lines[i]));
    EXPECT_LT(least, objective(lines[1]));
    EXPECT_NE(out.out.find("-> " + svg::fixedText(least, 4, "objective")), std::string::npos) << out.out;
}

TEST(FlareoptRun, TheSlotsOfTheCorrugatedExampleAreFoundWithTheirDepths) {
    testing::ScratchDir dir("flareopt-slots");
    ASSERT_EQ(testing::replayExample(HORN_SOURCE_DIR, "ringflare-grasp", dir).status, 0);
    const HornModel horn = readHornFiles(dir, "ring-grasp.tor", HornUse::Analysis);
    opt::VariableSettings s;
    s.depthPoints = 40;  // a control point on every slot
    s.converterSlots = 0;
    const std::vector<opt::Variable> v = opt::hornVariables(horn, s, "ring-grasp.tor");
    ASSERT_EQ(v.size(), 40u);  // the example's 40 slots
    // The depth list's first slots (mm), as the written rows hold them.
    const double listed[] = {15, 14, 13, 12, 11, 10, 9, 8.25, 7.6, 7.6};
    for (int k = 0; k < 10; ++k) EXPECT_NEAR(v[k].value, listed[k], 2e-3) << k;
}

TEST(FlareoptRun, WhatItCannotTakeIsReportedAndNothingIsWritten) {
    OptRun r;
    const struct {
        std::vector<std::string> args;
        const char* goals;
        const char* report;
    } cases[] = {
        {{"potter-gain.tor", "--goals", "g.goals"},
         "band 10 11 3\nreturn_los >= 20\n",
         "flareopt: g.goals: line 2: no goal \"return_los\""},
        {{"potter-gain.tor", "--goals", "g.goals"}, "return_loss >= 20\n", "flareopt: g.goals: no band"},
        {{"cone-gain.tor", "--goals", "g.goals"},
         "band 10 11 3\nreturn_loss >= 20\n",
         "flareopt: cone-gain.tor: flareopt varies Potter and corrugated horns (stepflare, ringflare), not a "
         "smooth "
         "conical horn"},
        {{"potter-gain.tor", "--goals", "g.goals", "--vary", "depth"},
         "band 10 11 3\nreturn_loss >= 20\n",
         "flareopt: --vary depth: no such variable of this horn (step_z, step_inner_radius, "
         "step_outer_radius, "
         "flare_length)"},
        {{"potter-gain.tor", "--goals", "g.goals", "--samples", "4"},
         "band 10 11 3\nreturn_loss >= 20\n",
         "flareopt: --samples belongs to --tolerance"},
        {{"potter-gain.tor"}, "", "flareopt: no --goals file"},
    };
    for (const auto& c : cases) {
        r.goals(c.goals);
        const RunResult out = r.run(c.args, withoutFields());
        EXPECT_EQ(out.status, 1) << c.report;
        EXPECT_EQ(out.err.rfind(c.report, 0), 0u) << out.err;
        for (const char* made : {"potter-gain-opt.tor", "potter-gain-opt-history.csv", "cone-gain-opt.tor"})
            EXPECT_FALSE(fs::exists(r.dir / made)) << made;
    }
}

}  // namespace
}  // namespace horn
