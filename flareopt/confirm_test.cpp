// The confirmations of an optimisation: the options, the horns chosen,
// a confirmation by the search's own method (which must give the search's
// figures back through the TOR file, flaresim and its cut file), a run
// that fails, and on a Slurm cluster of this machine the local report
// again and a full-wave confirmation as one job array.
#include "confirm.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>

#include "child_process.hpp"
#include "example_runs.hpp"
#include "flareopt.hpp"
#include "slurm_cluster.hpp"
#include "test_files.hpp"
#include "whole_run.hpp"

namespace horn {
namespace {

namespace fs = std::filesystem;
using testing::RunResult;

struct PotterRun {
    testing::ScratchDir dir{"flareopt-confirm"};
    PotterRun() { EXPECT_EQ(testing::replayExample(HORN_SOURCE_DIR, "stepflare-gain", dir).status, 0); }
    RunResult run(const std::string& goals, const std::vector<std::string>& more,
                  const OptEnvironment& env = {}) {
        testing::writeFile(dir / "g.goals", goals);
        std::vector<std::string> args = {
            "potter-gain.tor", "--goals", "g.goals", "--modes", "20", "-o", "opt"};
        args.insert(args.end(), more.begin(), more.end());
        return testing::runInProcess(
            kFlareopt, [&](Io& io) { flareoptFlow(io, env); }, "", args, dir);
    }
};

// Each horn's objective in the search and by the confirming method, in
// the report's order.
std::vector<std::pair<double, double>> objectives(const std::string& report) {
    std::vector<std::pair<double, double>> found;
    const std::string before = "): objective ", between = " in the search, ";
    for (std::size_t at = 0; (at = report.find(before, at)) != std::string::npos; ++at) {
        const std::size_t second = report.find(between, at);
        if (second == std::string::npos) break;
        found.emplace_back(std::stod(report.substr(at + before.size())),
                           std::stod(report.substr(second + between.size())));
    }
    return found;
}

// The two values of each row of `goal` in the goal tables of a text.
std::vector<std::pair<double, double>> goalRows(const std::string& text, const std::string& goal) {
    std::vector<std::pair<double, double>> rows;
    std::size_t at = 0;
    while ((at = text.find("\n" + goal + " ", at)) != std::string::npos) {
        const std::size_t end = text.find('\n', at + 1);
        std::istringstream line(text.substr(at + 1, end - at - 1));
        std::vector<std::string> words;
        for (std::string w; line >> w;) words.push_back(w);
        // The goal, its bound (three words), the two values and met.
        if (words.size() == 7) rows.emplace_back(std::stod(words[4]), std::stod(words[5]));
        at = end;
    }
    return rows;
}

TEST(ConfirmOptions, FaultsAreReportedBeforeAnySearch) {
    PotterRun r;
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--confirm", "fem"}, "--confirm fem: the method is fdtd, modes or aperture"},
        {{"--confirm-top", "2"}, "--confirm-top, --confirm-option and --cluster need --confirm METHOD"},
        {{"--confirm", "fdtd", "--confirm-top", "0"},
         "option --confirm-top needs a whole number from 1 to 100, not \"0\""},
        {{"--confirm", "fdtd", "--partition", "long"},
         "--partition, --sbatch-option and --allow-local need --cluster slurm"},
        {{"--confirm", "fdtd", "--cluster", "pbs"}, "--cluster pbs: the cluster is slurm"},
        {{"--confirm", "fdtd", "--confirm-option=-o=x"},
         "--confirm-option -o=x: the confirmation names flaresim's method, frequencies, input and outputs "
         "itself"},
        // The scratch folder is under /tmp.
        {{"--confirm", "fdtd", "--cluster", "slurm"},
         "opt-confirm: the folder of the confirmations must be on a file system the Slurm nodes share, but "
         "it "
         "is under /tmp, which only this machine sees (--allow-local for a cluster of this machine alone)"},
    };
    for (const auto& [args, text] : cases) {
        const RunResult out = r.run("band 10 10 1\nlength <= 500 mm\n", args);
        EXPECT_EQ(out.status, 1) << text;
        EXPECT_NE(out.err.find("flareopt: " + text), std::string::npos) << out.err;
        EXPECT_FALSE(fs::exists(r.dir / "opt.tor"));
        EXPECT_FALSE(fs::exists(r.dir / "opt-confirm"));
    }
}

TEST(ConfirmOptions, TheBestHornsAreTheResultThenTheNextBestOthers) {
    std::vector<opt::Evaluation> h(6);
    const double objective[] = {5, 3, 3, 1, 2, 0.5};
    for (std::size_t i = 0; i < h.size(); ++i) {
        h[i].x = {double(i)};
        h[i].objective = objective[i];
        h[i].goals.resize(1);
    }
    h[2].x = h[1].x;         // the same horn again
    h[5].buildable = false;  // never a confirmed horn
    EXPECT_EQ(opt::bestEvaluations(h, h[3], 1), (std::vector<std::size_t>{3}));
    EXPECT_EQ(opt::bestEvaluations(h, h[3], 4), (std::vector<std::size_t>{3, 4, 1, 0}));
    EXPECT_EQ(opt::bestEvaluations(h, h[3], 10), (std::vector<std::size_t>{3, 4, 1, 0}));
}

// Confirmed by the search's own method (mode matching with its modes),
// each horn's figures come back as the search had them: the TOR file, the
// cut file and the goals judged again lose no more than the written
// digits.
TEST(ConfirmRun, TheSearchsOwnMethodGivesItsFiguresBack) {
    PotterRun r;
    const RunResult out = r.run(
        "band 9.5 10.5 3\nbeam_equality 0.05\ncross_polar <= -30\ndirectivity >= 30\nreturn_loss >= 40\n",
        {"--evaluations", "15", "--confirm", "modes", "--confirm-top", "3", "--confirm-option=--modes=20"});
    ASSERT_EQ(out.status, 0) << out.err;
    const auto found = objectives(out.out);
    ASSERT_EQ(found.size(), 3u) << out.out;
    for (const auto& [search, confirmed] : found) EXPECT_NEAR(confirmed, search, 1e-3 * search) << out.out;
    EXPECT_LE(found[0].first, found[1].first);
    EXPECT_LE(found[1].first, found[2].first);
    EXPECT_NE(out.out.find("horn 1 (evaluation "), std::string::npos);
    EXPECT_NE(out.out.find(", the result): objective "), std::string::npos);
    for (const char* n : {"1", "2", "3"}) {
        EXPECT_TRUE(fs::exists(r.dir / "opt-confirm" / n / "horn.tor")) << n;
        EXPECT_TRUE(fs::exists(r.dir / "opt-confirm" / n / "horn-sim.cut")) << n;
    }
    // The result's TOR file and the confirmed horn 1 are one horn.
    EXPECT_EQ(testing::readFile(r.dir / "opt-confirm/1/horn.tor"), testing::readFile(r.dir / "opt.tor"));
}

// A confirmation that gives no figures says why, and the run ends with
// the count after the result is written.
TEST(ConfirmRun, AFailedConfirmationIsReportedWithItsReason) {
    PotterRun r;
    const RunResult out = r.run("band 10 10 1\ncross_polar <= -30\n",
                                {"--evaluations", "3", "--confirm", "modes", "--confirm-option=--step=7"});
    EXPECT_EQ(out.status, 1);
    EXPECT_EQ(out.err, "flareopt: 1 of 1 confirmations gave no figures (see the confirmation report)\n");
    EXPECT_NE(out.out.find("): no confirmation: flaresim: "), std::string::npos) << out.out;
    EXPECT_TRUE(fs::exists(r.dir / "opt.tor"));
    EXPECT_TRUE(fs::exists(r.dir / "opt-confirm/1/flaresim.err"));
}

// An interrupt after the search (here: as the picture's last analysis
// ends) leaves the confirmations unrun, each one named, and the result
// written.
TEST(ConfirmRun, AnInterruptAfterTheSearchRunsNoConfirmation) {
    PotterRun r;
    std::atomic<bool> interrupted{false};
    OptEnvironment env;
    env.interrupted = &interrupted;
    auto calls = std::make_shared<int>(0);
    env.analysis = [&interrupted, calls](const HornModel&, int) {
        return [&interrupted, calls](const HornModel&, const std::vector<double>&) {
            // The design's evaluation, then the picture's design and result.
            if (++*calls == 3) interrupted = true;
            return std::vector<sim::FrequencyField>{};
        };
    };
    const RunResult out = r.run("band 10 10 1\nlength <= 500 mm\n",
                                {"--evaluations", "1", "--confirm", "modes", "--confirm-top", "2"}, env);
    EXPECT_EQ(out.status, 1);
    EXPECT_EQ(out.err, "flareopt: 1 of 1 confirmations gave no figures (see the confirmation report)\n");
    EXPECT_NE(out.out.find("horn 1 (evaluation 1, the result): no confirmation: not run (interrupted)\n"),
              std::string::npos)
        << out.out;
    EXPECT_NE(out.out.find("(interrupted: the confirmations are incomplete)"), std::string::npos);
    EXPECT_TRUE(fs::exists(r.dir / "opt.tor"));
    EXPECT_FALSE(fs::exists(r.dir / "opt-confirm/1/horn-sim.cut"));
}

// On a Slurm cluster of this machine: the confirmations as one job array
// give the report of the same confirmations here; then the result and the
// next best horn confirmed by full-wave runs (one frequency, a coarse
// mesh, two threads each), whose directivity agrees with mode matching's.
TEST(ConfirmSlurm, TheBestHornsConfirmedAsOneJobArray) {
    if (const std::string why = testing::SlurmCluster::missing(); !why.empty()) GTEST_SKIP() << why;
    PotterRun r;
    testing::SlurmCluster cluster(r.dir / "slurm");
    if (const std::string why = cluster.start(); !why.empty()) GTEST_SKIP() << why;
    const std::string goals = "band 9.5 10.5 3\nbeam_equality 0.05\ncross_polar <= -30\n";
    const std::vector<std::string> modes = {"--evaluations", "12", "--confirm", "modes",
                                            "--confirm-top", "2"};
    const RunResult here = r.run(goals, modes);
    ASSERT_EQ(here.status, 0) << here.err;
    std::vector<std::string> slurm = modes;
    for (const char* a : {"--cluster", "slurm", "--allow-local"}) slurm.push_back(a);
    const RunResult there = r.run(goals, slurm);
    ASSERT_EQ(there.status, 0) << there.err;
    EXPECT_EQ(there.out, here.out);
    std::size_t outputs = 0;
    for (const auto& e : fs::directory_iterator(r.dir / "opt-confirm"))
        outputs += e.path().filename().string().rfind("slurm-", 0) == 0;
    EXPECT_EQ(outputs, 2u) << "one array of two tasks";

    for (const char* engine : {"openEMS", "nf2ff"})
        if (process::findOnPath(engine).empty())
            GTEST_SKIP() << engine << " is not installed (Debian: openems)";
    const RunResult full = r.run("band 10 10 1\ndirectivity >= 30\n",
                                 {"--evaluations", "6", "--confirm", "fdtd", "--confirm-top", "2",
                                  "--confirm-option", "--cells-per-wavelength=12", "--confirm-option",
                                  "--threads=2", "--cluster", "slurm", "--allow-local"});
    ASSERT_EQ(full.status, 0) << full.err;
    const std::size_t at = full.out.find("Confirmation by flaresim --method fdtd (opt-confirm/):");
    ASSERT_NE(at, std::string::npos) << full.out;
    const std::string confirmed = full.out.substr(at);
    const auto rows = goalRows(confirmed, "directivity");
    EXPECT_EQ(rows.size(), 2u) << confirmed;
    for (const auto& [search, fdtd] : rows) EXPECT_NEAR(fdtd, search, 1.0) << confirmed;
}

}  // namespace
}  // namespace horn
