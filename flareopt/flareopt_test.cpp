// Whole runs of flareopt on the stepflare and coneflare examples: with a
// stand-in analysis where the figures must be known, and with the mode
// matching itself where the search must improve a real horn.
#include "flareopt.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "design_tools.hpp"
#include "example_runs.hpp"
#include "horn_reader.hpp"
#include "horn_setup.hpp"
#include "horn_variables.hpp"
#include "modes_method.hpp"
#include "objective.hpp"
#include "output_file.hpp"
#include "simple_outline.hpp"
#include "svg_writer.hpp"
#include "test_files.hpp"
#include "tor_writer.hpp"
#include "whole_run.hpp"

namespace horn {
namespace {

namespace fs = std::filesystem;
using testing::RunResult;

// Each test that uses this gets its own scratch directory, filled by replaying the four design
// examples, so potter-gain.tor, cone-gain.tor, ribflare-gain.tor and box-gain.tor are there before
// goals() or run() is called. A run reads and writes in that directory alone, and its output files
// are looked for there.
struct OptRun {
    testing::ScratchDir dir{"flareopt"};

    // EXPECT and not ASSERT, since GoogleTest's fatal assertions return from the function and a
    // constructor cannot take them. A replay that fails is recorded under its example's name and
    // the test goes on without that horn.
    OptRun() {
        for (const char* c : {"stepflare-gain", "coneflare-gain", "ribflare-gain", "boxflare-gain"})
            EXPECT_EQ(testing::replayExample(HORN_SOURCE_DIR, c, dir).status, 0) << c;
    }
    // Every call writes the same g.goals again, so a test can run one case after another with the
    // goals of the latest call.
    void goals(const std::string& text) { testing::writeFile(dir / "g.goals", text); }
    RunResult run(const std::vector<std::string>& args, const OptEnvironment& env = {}) {
        return testing::runInProcess(
            kFlareopt, [&](Io& io) { flareoptFlow(io, env); }, "", args, dir);
    }
};

// Empty parts between two separators are kept, but a separator at the very end adds none:
// "a\r\nb\r\n" gives two parts, so a CSV file's parts are just its rows. The separator must not be
// empty, as the search would then never move on.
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
    // Two steps, as the real analysis has: the outer call takes the horn and the thread count, and
    // the function it returns is asked for the fields at a list of frequencies. The list it gives
    // back is empty whatever was asked, so a goal that reads a field cannot be judged with it.
    env.analysis = [](const HornModel&, int) {
        return
            [](const HornModel&, const std::vector<double>&) { return std::vector<sim::FrequencyField>{}; };
    };
    return env;
}

// The horn is 177.178 mm long and the bound is 500 mm, so there is no shortfall to work on and the
// search must leave every variable alone. Comparing whole files also shows that reading and
// writing the horn loses no digit.
TEST(FlareoptRun, AHornThatMeetsItsGoalsIsWrittenAgainUnchanged) {
    OptRun r;
    r.goals("band 9.5 10.5 3\nlength <= 500 mm\n");
    const RunResult out = r.run({"potter-gain.tor", "--goals", "g.goals", "-o", "best"}, withoutFields());
    ASSERT_EQ(out.status, 0) << out.err;
    // The same horn through the same writers: the file it was read from.
    EXPECT_EQ(testing::readFile(r.dir / "best.tor"), testing::readFile(r.dir / "potter-gain.tor"));
    const std::string history = testing::readFile(r.dir / "best-history.csv");
    // The header holds the four variables of a Potter horn between the evaluation's number and the
    // goal's column, then the objective and whether the horn can be built. Rows end in CR LF, so
    // the first CR LF ends the header.
    EXPECT_EQ(
        history.substr(0, history.find("\r\n")),
        "evaluation,step_z,step_inner_radius,step_outer_radius,flare_length,length_1,objective,buildable");
    // One line end for the header and one for the single evaluation.
    EXPECT_EQ(std::count(history.begin(), history.end(), '\n'), 2);  // the design alone
    EXPECT_NE(out.out.find("length                <= 500.000 mm"), std::string::npos) << out.out;
    EXPECT_NE(out.out.find("every goal met"), std::string::npos) << out.out;
    EXPECT_TRUE(fs::exists(r.dir / "best.svg"));
}

// With --margin the search aims inside the goals: a horn that only just
// meets its length goal (177.178 mm against 178) is shortened until it
// keeps the margin, and the table still judges the goal as written.
TEST(FlareoptRun, AMarginMovesAHornThatOnlyJustMeetsItsGoals) {
    OptRun r;
    r.goals("band 9.5 10.5 3\nlength <= 178 mm\n");
    // The margin turns the 178 mm bound into 178 - 5 = 173 mm for the search, so the design starts
    // 177.178 - 173 = 4.178 mm short and has to change.
    const RunResult out =
        r.run({"potter-gain.tor", "--goals", "g.goals", "--margin", "5", "-o", "m"}, withoutFields());
    ASSERT_EQ(out.status, 0) << out.err;
    const HornModel h = readHornFiles(r.dir, "m.tor", HornUse::Analysis);
    // Measured on the horn read back from the file, not on printed figures; the 0.001 mm leaves
    // room for rounding.
    EXPECT_LE(opt::hornLength(h, h.outline), 173 + 1e-3);
    // The table shows 178 and not 173: the margin steers the search but does not replace the goal.
    EXPECT_NE(out.out.find("length                <= 178.000 mm"), std::string::npos) << out.out;
    EXPECT_NE(out.out.find("every goal met"), std::string::npos) << out.out;
    // A negative margin would loosen the goals, so it is refused with an error that names the
    // option.
    const RunResult bad = r.run({"potter-gain.tor", "--goals", "g.goals", "--margin", "-1"}, withoutFields());
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("--margin"), std::string::npos) << bad.err;
}

// With no tolerance all five sampled horns are the result itself, so they meet the goals together
// or fail together and no yield between 0 and 100 % can appear. A bound of 500 mm is met from the
// start; 100 mm is not reached from 177.178 mm in this search.
TEST(FlareoptRun, ToleranceZeroGivesAYieldOfExactlyOneOrNone) {
    OptRun r;
    for (const auto& [bound, want] : {std::pair{"500", "5 of 5 horns meet every goal, yield 100.0 %"},
                                      std::pair{"100", "0 of 5 horns meet every goal, yield 0.0 %"}}) {
        r.goals(std::string("band 10 10 1\nlength <= ") + bound + "\n");
        const RunResult out = r.run({"potter-gain.tor", "--goals", "g.goals", "--evaluations", "20",
                                     "--tolerance", "width 0 radius 0", "--samples", "5"},
                                    withoutFields());
        // Holds for the 100 mm case too: a goal that stays unmet is a result to report, not an
        // error.
        ASSERT_EQ(out.status, 0) << out.err;
        EXPECT_NE(out.out.find(want), std::string::npos) << out.out;
    }
}

// Runs the real mode matching, kept short by 25 evaluations and 20 modes. The seed is fixed so
// that the search takes the same path each time and the comparisons below do not depend on luck.
TEST(FlareoptRun, TheSearchImprovesAPotterHornWithinItsBounds) {
    OptRun r;
    r.goals("band 9.8 10.2 3\nbeam_equality 0.01\ncross_polar <= -40\n");
    const RunResult out = r.run({"potter-gain.tor", "--goals", "g.goals", "--evaluations", "25", "--modes",
                                 "20", "--seed", "3", "-o", "opt"});
    ASSERT_EQ(out.status, 0) << out.err;
    const std::vector<std::string> lines = splitOn(testing::readFile(r.dir / "opt-history.csv"), "\r\n");
    // The header is one of the lines, so 25 evaluations give at most 26. At least ten shows that
    // the search went on well past the design.
    ASSERT_GE(lines.size(), 10u);
    ASSERT_LE(lines.size(), 26u);
    // The objective never rises above the design's for the best, and the
    // result is the least of the history.
    const auto objective = [](const std::string& l) {
        // Counted from the end of the row, because the number of variables and goals before it
        // changes with the horn: the last field is buildable and the objective stands just before
        // it.
        const std::vector<std::string> f = splitOn(l, ",");
        return std::stod(f[f.size() - 2]);
    };
    // Row 0 is the header and row 1 the design as read, so the search has improved the horn only
    // if some later row lies strictly below row 1.
    double least = objective(lines[1]);
    for (std::size_t i = 2; i < lines.size(); ++i) least = std::min(least, objective(lines[i]));
    EXPECT_LT(least, objective(lines[1]));
    // The printed result must be the history's least value in the same four-decimal form; a search
    // that reported its last candidate instead of its best would fail here.
    EXPECT_NE(out.out.find("-> " + svg::fixedText(least, 4, "objective")), std::string::npos) << out.out;
}

// Calls hornVariables directly, without a run, to check that the slots are recognised from the
// outline alone and in the right order.
TEST(FlareoptRun, TheSlotsOfTheCorrugatedExampleAreFoundWithTheirDepths) {
    testing::ScratchDir dir("flareopt-slots");
    ASSERT_EQ(testing::replayExample(HORN_SOURCE_DIR, "ringflare-grasp", dir).status, 0);
    const HornModel horn = readHornFiles(dir, "ring-grasp.tor", HornUse::Analysis);
    opt::VariableSettings s;
    s.depthPoints = 40;  // a control point on every slot
    // With no converter slots taken out as variables of their own, the depth curve covers all the
    // slots, and each variable's value can be compared with one slot's depth.
    s.converterSlots = 0;
    const std::vector<opt::Variable> v = opt::hornVariables(horn, s, "ring-grasp.tor");
    ASSERT_EQ(v.size(), 40u);  // the example's 40 slots
    // The depth list's first slots (mm), as the written rows hold them.
    const double listed[] = {15, 14, 13, 12, 11, 10, 9, 8.25, 7.6, 7.6};
    // The 2e-3 mm allows for the rounding of the coordinates in the written rows, from which the
    // depths are worked out.
    for (int k = 0; k < 10; ++k) EXPECT_NEAR(v[k].value, listed[k], 2e-3) << k;
}

// Each case must end with status 1, start its error with the given report and leave no result
// behind. The cases cover a fault in the goals file, a horn of a kind that is not varied, and
// options that do not suit the horn or lack the option they belong to.
TEST(FlareoptRun, WhatItCannotTakeIsReportedAndNothingIsWritten) {
    OptRun r;
    // The arguments, the text put in g.goals before the run, and the beginning of the expected
    // error.
    const struct {
        std::vector<std::string> args;
        const char* goals;
        const char* report;
    } cases[] = {
        {{"potter-gain.tor", "--goals", "g.goals"},
         "band 10 11 3\nreturn_los >= 20\n",
         "flareopt: g.goals: line 2: no goal \"return_los\""},
        {{"potter-gain.tor", "--goals", "g.goals"}, "return_loss >= 20\n", "flareopt: g.goals: no band"},
        {{"box-gain.tor", "--goals", "g.goals"},
         "band 10 11 3\nreturn_loss >= 20\n",
         "flareopt: box-gain.tor: flareopt varies the circular horns (coneflare, stepflare, ringflare, "
         "ribflare), not a pyramidal horn"},
        {{"potter-gain.tor", "--goals", "g.goals", "--champ"},
         "band 10 11 3\nreturn_loss >= 20\n",
         "flareopt: --champ: ringflare writes CHAMP outlines of corrugated horns; potter-gain.tor is a "
         "Potter "
         "(dual-mode) horn"},
        {{"potter-gain.tor", "--goals", "g.goals", "--monotone"},
         "band 10 11 3\nreturn_loss >= 20\n",
         "flareopt: --monotone: only a smooth horn's flare is a curve of its radii; potter-gain.tor is a "
         "Potter "
         "(dual-mode) horn"},
        {{"cone-gain.tor", "--goals", "g.goals", "--vary", "radius", "--bounds", "flare_length 150 250"},
         "band 10 11 3\nreturn_loss >= 20\n",
         "flareopt: --bounds flare_length: no such variable varied (radius_1, radius_2, radius_3, radius_4)"},
        {{"cone-gain.tor", "--goals", "g.goals", "--vary", "ridge_z"},
         "band 10 11 3\nreturn_loss >= 20\n",
         "flareopt: --vary ridge_z: no such variable of this horn (radius_1, radius_2, radius_3, radius_4, "
         "flare_length)"},
        {{"potter-gain.tor", "--goals", "g.goals", "--robust"},
         "band 10 11 3\nreturn_loss >= 20\n",
         "flareopt: --robust needs the --tolerance of its horns"},
        {{"potter-gain.tor", "--goals", "g.goals", "--tolerance", "width 1", "--robust-samples", "3"},
         "band 10 11 3\nreturn_loss >= 20\n",
         "flareopt: --robust-samples belongs to --robust"},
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
        // Also done for the last case, whose arguments name no goals file: its empty g.goals is
        // written but must play no part in the report.
        r.goals(c.goals);
        const RunResult out = r.run(c.args, withoutFields());
        EXPECT_EQ(out.status, 1) << c.report;
        // rfind from position 0 can match only at the start, so this is a prefix test: what
        // follows the report, such as the list of known goals, may change without breaking it.
        EXPECT_EQ(out.err.rfind(c.report, 0), 0u) << out.err;
        // No case gives -o, so a result would take its name from the input file with "-opt" added.
        // The directory is shared by the cases, so a file left by one would fail the later ones
        // too.
        for (const char* made : {"potter-gain-opt.tor", "potter-gain-opt-history.csv", "potter-gain-opt.dat",
                                 "cone-gain-opt.tor", "box-gain-opt.tor"})
            EXPECT_FALSE(fs::exists(r.dir / made)) << made;
    }
}

// The horn a run wrote, read back as flaresim reads it for an analysis.
sim::HornSetup readBack(const fs::path& dir, const std::string& name) {
    return sim::hornSetup(readHornFiles(dir, name, HornUse::Analysis), name, dir);
}

// The same search is run twice under two prefixes and must write the same bytes, history included.
// No --seed is given, so this holds the default seed to be a fixed one.
TEST(FlareoptRun, ASmoothHornBecomesAProfiledHornThatReadsBackTheSameWithItsSeed) {
    OptRun r;
    r.goals("band 9.5 10.5 3\nbeam_equality 0.02\n");
    std::string written[2];
    for (const std::string prefix : {"a", "b"}) {
        const RunResult out = r.run({"cone-gain.tor", "--goals", "g.goals", "--evaluations", "12", "--modes",
                                     "20", "--restarts", "1", "--monotone", "-o", prefix});
        ASSERT_EQ(out.status, 0) << out.err;
        EXPECT_NE(out.out.find("radius_4"), std::string::npos) << out.out;
        // The comparison serves as the index: false is 0 for "a" and true is 1 for "b".
        written[prefix == "b"] = testing::readFile(r.dir / (prefix + ".tor")) +
                                 testing::readFile(r.dir / (prefix + "-history.csv"));
    }
    EXPECT_EQ(written[0], written[1]);
    // A smooth horn of the flare's 32 segments, which the analysis takes.
    const sim::HornSetup back = readBack(r.dir, "a.tor");
    // The varied horn must still be recognised as a smooth one from its outline, or a later
    // analysis would treat it as another kind.
    EXPECT_EQ(back.kind, HornKind::SmoothConical);
    EXPECT_EQ(back.horn.outline.size(), 69u);
    EXPECT_FALSE(outlineFault(back.horn.outline));
    EXPECT_FALSE(sim::modesNotBuilt(back, 0));
    // --monotone asks for a flare that never narrows: points 1 to 34 are compared in neighbouring
    // pairs. Equal radii pass, so a cylindrical stretch is allowed.
    for (std::size_t i = 1; i < 34; ++i)
        EXPECT_GE(back.horn.outline[i + 1].rho, back.horn.outline[i].rho) << i;
}

TEST(FlareoptRun, ARobustSearchMovesAHornThatOnlyJustMeetsItsGoalsUntilItsTolerancesDoToo) {
    OptRun r;
    // The Potter horn is 177.178 mm long; made to 1 mm, many of its horns
    // would not be.
    r.goals("band 10 10 1\nlength <= 178 mm\n");
    // Only the flare length is varied, so any change in the horn's length comes from that one
    // variable. The yield is taken over 50 horns.
    const std::vector<std::string> args = {
        "potter-gain.tor", "--goals", "g.goals",       "--vary", "flare_length", "--tolerance", "width 1",
        "--samples",       "50",      "--evaluations", "60"};
    RunResult out = r.run(args, withoutFields());
    ASSERT_EQ(out.status, 0) << out.err;
    // Without --robust the design already meets its goal, 177.178 against 178 mm, so it is written
    // again unchanged, although some of the horns made to the tolerance miss the goal.
    EXPECT_EQ(testing::readFile(r.dir / "potter-gain-opt.tor"), testing::readFile(r.dir / "potter-gain.tor"));
    EXPECT_EQ(out.out.find("yield 100.0 %"), std::string::npos) << out.out;
    // The same arguments with one option added, so the difference between the two results is due
    // to --robust alone.
    std::vector<std::string> robust = args;
    robust.push_back("--robust");
    out = r.run(robust, withoutFields());
    ASSERT_EQ(out.status, 0) << out.err;
    EXPECT_NE(out.out.find("every goal met"), std::string::npos) << out.out;
    // Eight is the number used when --robust-samples is not given; it is separate from the 50
    // samples of the yield.
    EXPECT_NE(out.out.find("The objective is the mean over the horn and 8 horns made to the tolerance"),
              std::string::npos)
        << out.out;
    const HornModel shorter = readHornFiles(r.dir, "potter-gain-opt.tor", HornUse::Analysis);
    // More than 1 mm shorter, that is below 176.178 mm: a token change would not take the horns
    // made too long back under 178 mm.
    EXPECT_LT(opt::hornLength(shorter, shorter.outline), 177.178 - 1);
    // Its horns made to the tolerance meet the goal more often.
    const std::size_t at = out.out.find("yield ");
    // Must stop the test here: with npos the sum below would wrap round and read from the wrong
    // place.
    ASSERT_NE(at, std::string::npos);
    // Six characters are skipped, the length of "yield ", and stod stops at the blank before the
    // percent sign.
    EXPECT_GT(std::stod(out.out.substr(at + 6)), 90) << out.out;
}

// ringflare is run as a tool to write a CHAMP outline of the example, and flareopt must write the
// same outline for the same horn. The goal is loose enough for the horn to stay as it is, so the
// two files describe one geometry.
TEST(FlareoptRun, TheChampOutlineIsRingflaresOwnAndReadsBack) {
    testing::ScratchDir dir("flareopt-champ");
    ASSERT_EQ(testing::replayExample(HORN_SOURCE_DIR, "ringflare-grasp", dir).status, 0);
    // The same answers for ringflare's CHAMP output (type 2, which asks no
    // frequencies, mode or expansion).
    const std::vector<std::string> answers = splitOn(testing::readFile(dir / "ringflare-grasp.rpl"), "\n");
    std::string champ;
    // Keeps the first fifteen recorded answers, counted from 0, but for two: answer 8 becomes the
    // output file's name and answer 9 the output type. The order must stay that of ringflare's
    // questions.
    for (std::size_t i = 0; i < 15; ++i) champ += (i == 8 ? "ring.dat" : i == 9 ? "2" : answers[i]) + "\n";
    testing::writeFile(dir / "champ.rpl", champ);
    const DesignTool& ringflare = *findDesignTool("ringflare");
    // The two lines of input accept a file of answers and name it.
    const RunResult tool =
        testing::runInProcess("ringflare", designFlow(ringflare), "y\nchamp.rpl\n", {}, dir);
    ASSERT_EQ(tool.status, 0) << tool.err;
    testing::writeFile(dir / "g.goals", "band 10 10 1\nlength <= 1000\n");
    const RunResult out = testing::runInProcess(
        kFlareopt, [&](Io& io) { flareoptFlow(io, withoutFields()); }, "",
        {"ring-grasp.tor", "--goals", "g.goals", "--champ", "-o", "best"}, dir);
    ASSERT_EQ(out.status, 0) << out.err;
    const HornModel mine = readHornFiles(dir, "best.dat"), tools = readHornFiles(dir, "ring.dat");
    EXPECT_EQ(fileKind(mine), HornFileKind::Champ);
    // Stops the test when the sizes differ, since the loop uses one index for both outlines.
    ASSERT_EQ(mine.outline.size(), tools.outline.size());
    // Within the TOR file's last digit (the result is written from it).
    for (std::size_t i = 0; i < mine.outline.size(); ++i) {
        EXPECT_NEAR(mine.outline[i].z, tools.outline[i].z, 1.01e-3) << i;
        EXPECT_NEAR(mine.outline[i].rho, tools.outline[i].rho, 1.01e-3) << i;
    }
    // Shows that the search changed nothing, without which the comparison with ringflare's outline
    // would mean little.
    EXPECT_EQ(testing::readFile(dir / "best.tor"), testing::readFile(dir / "ring-grasp.tor"));
}

// Eight evaluations without restarts need not reach 30 dB, so the test does not ask for it. It
// checks that the ridges' depths and places are among the variables and that the result is still a
// sound horn of its kind.
TEST(FlareoptRun, AnAxiallyCorrugatedHornIsReshapedByModeMatching) {
    OptRun r;
    r.goals("band 9.5 10.5 3\nreturn_loss >= 30\n");
    const RunResult out = r.run({"ribflare-gain.tor", "--goals", "g.goals", "--evaluations", "8", "--modes",
                                 "20", "--restarts", "0", "-o", "rib"});
    ASSERT_EQ(out.status, 0) << out.err;
    EXPECT_NE(out.out.find("ridge_depth_3"), std::string::npos) << out.out;
    EXPECT_NE(out.out.find("ridge_z_1"), std::string::npos) << out.out;
    const sim::HornSetup back = readBack(r.dir, "rib.tor");
    EXPECT_EQ(back.kind, HornKind::AxiallyCorrugated);
    EXPECT_EQ(back.horn.outline.size(), 19u);
    EXPECT_FALSE(outlineFault(back.horn.outline));
}

// The analysis is left to the mode matching on purpose, as it is its limits that are tested; the
// refusal must come before any file is written.
TEST(FlareoptRun, AHornTheModeMatchingDoesNotTakeIsRefusedNamingTheMethodsThatDo) {
    OptRun r;
    // The Potter horn excited in TE21.
    std::string tor = testing::readFile(r.dir / "potter-gain.tor");
    const std::size_t at = tor.find("m_index          : 1");
    ASSERT_NE(at, std::string::npos);
    // The digit stands 19 characters into the text found: seven for the name, ten blanks, the
    // colon and one more blank. Replacing one character with another keeps the rest of the file in
    // place.
    tor[at + 19] = '2';
    testing::writeFile(r.dir / "te21.tor", tor);
    r.goals("band 10 10 1\nreturn_loss >= 30\n");
    const RunResult out = r.run({"te21.tor", "--goals", "g.goals"});
    EXPECT_EQ(out.status, 1);
    EXPECT_EQ(
        out.err,
        "flareopt: te21.tor: flareopt analyses by mode matching: the port mode TE21 is not of azimuthal "
        "order 1; this horn needs flaresim's aperture or fdtd method\n");
    EXPECT_FALSE(fs::exists(r.dir / "te21-opt.tor"));
    EXPECT_FALSE(fs::exists(r.dir / "te21-opt-history.csv"));
}

// Works on the variables and candidateHorn directly, so that the corners of the box are tried
// whether or not a search would go there.
TEST(FlareoptRun, RidgeCandidatesWithinTheirBoundsAreWrittenAndReadBackAsTheirKind) {
    OptRun r;
    const HornModel design = readHornFiles(r.dir, "ribflare-gain.tor", HornUse::Analysis);
    opt::VariableSettings s;
    s.highestGHz = 11;
    const std::vector<opt::Variable> v = opt::hornVariables(design, s, "ribflare-gain.tor");
    // The loops below count on this number: six variables with two ends each give 2^6 = 64
    // corners.
    ASSERT_EQ(v.size(), 6u);
    // Every corner of the box half way from the design to its bounds, and
    // every corner of the bounds themselves.
    int simple = 0, corners = 0;
    for (const double reach : {0.5, 1.0})
        for (int corner = 0; corner < 64; ++corner) {
            std::vector<double> x;
            // Bit i of the corner sends variable i to its high bound when set and to its low one
            // when clear: corner 5, binary 000101, takes variables 0 and 2 up and the other four
            // down. A reach of 0.5 stops half way between the design's value and the bound.
            for (int i = 0; i < 6; ++i)
                x.push_back(v[i].value + reach * ((corner >> i & 1 ? v[i].high : v[i].low) - v[i].value));
            const HornModel h = opt::candidateHorn(design, v, x);
            ++corners;
            // Half way every candidate can be made; at the bounds' corners
            // the search's penalty turns it back.
            if (outlineFault(h.outline)) {
                // A faulty outline is accepted at the full bounds only; half way it fails the
                // test. Either way there is nothing to write, so the corner is skipped.
                EXPECT_EQ(reach, 1.0) << corner << " " << outlineFault(h.outline)->text;
                continue;
            }
            ++simple;
            {
                // The inner block ends the output file's life before the horn is read back by the
                // same name.
                OutputFile f(r.dir, "candidate.tor", 25);
                writeTorFile(h, f);
                f.commit();
            }
            const sim::HornSetup back = readBack(r.dir, "candidate.tor");
            EXPECT_EQ(back.kind, HornKind::AxiallyCorrugated);
            ASSERT_EQ(back.horn.outline.size(), h.outline.size());
            for (std::size_t n = 0; n < h.outline.size(); ++n) {
                // The tolerance is relative for large coordinates and absolute for small ones:
                // 2e-3 mm at 200 mm, but never less than 1e-5 mm, so that a coordinate of 0 can be
                // compared.
                EXPECT_NEAR(back.horn.outline[n].z, h.outline[n].z,
                            1e-5 * std::max(1.0, std::abs(h.outline[n].z)));
                EXPECT_NEAR(back.horn.outline[n].rho, h.outline[n].rho,
                            1e-5 * std::max(1.0, h.outline[n].rho));
            }
            EXPECT_EQ(back.portZ, h.port.z);
        }
    // All 64 corners half way must have been written and read back; those at the bounds may add to
    // the count, up to 128.
    EXPECT_GE(simple, 64) << simple << " of " << corners;
}

// The corrugated example's candidates half way from the design to their
// bounds (every variable towards its lowest, its highest, and alternately):
// simple outlines of walls no narrower than allowed, written and read back
// as corrugated horns the mode matching takes.
TEST(FlareoptRun, CorrugatedCandidatesHalfWayToTheirBoundsAreWrittenAndReadBackAsTheirKind) {
    testing::ScratchDir dir("flareopt-widths");
    ASSERT_EQ(testing::replayExample(HORN_SOURCE_DIR, "ringflare-grasp", dir).status, 0);
    const HornModel design = readHornFiles(dir, "ring-grasp.tor", HornUse::Analysis);
    opt::VariableSettings s;
    s.highestGHz = 12.75;
    s.converterSlots = 8;
    // Set a little below the design's own narrowest wall, so that the design lies inside the limit
    // and the widths have room to move both ways.
    s.minimumWall = 0.9 * opt::narrowestWall(design.outline);
    const std::vector<opt::Variable> v = opt::hornVariables(design, s, "ring-grasp.tor");
    // The order matters below: 0 to 3 are the depth curve, 4 to 11 the converter's depths and 12
    // to 19 its widths.
    ASSERT_EQ(v.size(), 4u + 8 + 8);  // the depth curve, the converter's eight depths and widths
    EXPECT_EQ(v[12].name, "first_width_1");
    EXPECT_EQ(v[19].name, "first_width_8");
    for (int pattern = 0; pattern < 4; ++pattern) {
        std::vector<double> x;
        for (std::size_t i = 0; i < v.size(); ++i) {
            // Pattern 0 sends all variables low and pattern 1 all high; 2 sends the even ones high
            // and 3 the odd ones. The alternating patterns put neighbouring slots at opposite
            // ends, wide beside narrow, which is hardest on the walls between them.
            const bool high = pattern == 1 || (pattern == 2 && i % 2 == 0) || (pattern == 3 && i % 2 == 1);
            x.push_back(v[i].value + 0.5 * ((high ? v[i].high : v[i].low) - v[i].value));
        }
        const HornModel h = opt::candidateHorn(design, v, x);
        // Unlike the ridge candidates at their bounds, none of these may have a faulty outline, so
        // the test stops at the first.
        ASSERT_FALSE(outlineFault(h.outline)) << pattern << " " << outlineFault(h.outline)->text;
        EXPECT_GE(opt::narrowestWall(h.outline), s.minimumWall) << pattern;
        {
            OutputFile f(dir, "candidate.tor", 25);
            writeTorFile(h, f);
            f.commit();
        }
        const sim::HornSetup back = readBack(dir, "candidate.tor");
        EXPECT_EQ(back.kind, HornKind::Corrugated);
        EXPECT_FALSE(sim::modesNotBuilt(back, 0)) << pattern;
        ASSERT_EQ(back.horn.outline.size(), h.outline.size());
        for (std::size_t n = 0; n < h.outline.size(); ++n) {
            EXPECT_NEAR(back.horn.outline[n].z, h.outline[n].z,
                        1e-5 * std::max(1.0, std::abs(h.outline[n].z)));
            EXPECT_NEAR(back.horn.outline[n].rho, h.outline[n].rho, 1e-5 * std::max(1.0, h.outline[n].rho));
        }
        // Checked first because the next line reads the value, which may be absent.
        ASSERT_TRUE(back.portZ);
        EXPECT_NEAR(*back.portZ, h.port.z, 1e-5 * std::abs(h.port.z));
        // The same variables, read from it, hold its slots' widths.
        const std::vector<opt::Variable> again = opt::hornVariables(back.horn, s, "candidate.tor");
        ASSERT_EQ(again.size(), v.size());
        // From 12 on only the widths are compared, each with the value the candidate was built
        // from, which closes the circle from variable to file and back.
        for (std::size_t i = 12; i < v.size(); ++i) EXPECT_NEAR(again[i].value, x[i], 2e-3) << i;
    }
}

}  // namespace
}  // namespace horn
