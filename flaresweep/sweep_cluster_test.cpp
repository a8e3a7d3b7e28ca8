#include "sweep_cluster.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "child_process.hpp"
#include "flaresweep.hpp"
#include "slurm_cluster.hpp"
#include "test_files.hpp"
#include "whole_run.hpp"

namespace horn {
namespace {

namespace fs = std::filesystem;
using namespace sweep;
using testing::readFile;
using testing::ScratchDir;
using testing::SlurmCluster;

const fs::path kExamples = fs::path(HORN_SOURCE_DIR) / "examples";
const fs::path kProgram = HORN_TOOL_PROGRAM;

testing::RunResult sweep(const fs::path& dir, const std::vector<std::string>& args,
                         const std::atomic<bool>* interrupted = nullptr, const fs::path& program = kProgram) {
    SweepEnvironment env;
    env.program = program;
    env.interrupted = interrupted;
    return testing::runInProcess(
        kFlaresweep, [&](Io& io) { flaresweepFlow(io, env); }, "", args, dir);
}

// The sweep of every cluster test: six designs of the example cone.
const std::vector<std::string> kSweep = {"coneflare", "coneflare-gain.rpl", "--set", "frequency=8,9,10",
                                         "--set",     "S=0.2,0.3"};

// With flaresim's aperture method on every design, as a full-wave sweep
// would have it (the aperture method a cheap stand-in).
std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more);
const std::vector<std::string> kSimSweep = with(kSweep, {"--sim", "aperture"});

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// ------------------------------------------------------------ records

TEST(ClusterRecords, ARowRecordGivesTheRowBackExactly) {
    const ScratchDir dir("cluster-row");
    FigureNames names;
    RunOutcome o;
    o.status = 1;
    o.report = "coneflare: a\treport \\ with\r\nline ends";
    o.warnings = {"first\twarning", "second"};
    o.lengthUnit = "mm";
    o.figures = {{"gain", "Gain", 0.1 + 0.2, "dB"},
                 {"length", "Horn length", std::nullopt, "mm"},
                 {"ratio", "Ratio", 1.0 / 3.0, ""}};
    const SweepRow row(4, o, names);
    writeRowRecord(dir, row, names);
    FigureNames again;
    const std::optional<SweepRow> back = readRowRecord(dir, 4, again);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->index, 4u);
    EXPECT_EQ(back->status, 1);
    EXPECT_EQ(back->report, o.report);
    EXPECT_EQ(back->warnings, o.warnings);
    EXPECT_EQ(back->lengthUnit, "mm");
    ASSERT_EQ(back->figures.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(back->figures[k].second, o.figures[k].value) << k;
        EXPECT_EQ(again[back->figures[k].first].label, o.figures[k].label);
        EXPECT_EQ(again[back->figures[k].first].unit, o.figures[k].unit);
    }
    EXPECT_FALSE(readRowRecord(dir / "none", 0, again));
    fs::create_directories(dir / "bad");
    testing::writeFile(dir / "bad" / kRowRecord,
                       "flaresweep row 1\r\nstatus\t0\r\nfigure\tx\tX\tmm\t1.5zz\r\n");
    try {
        readRowRecord(dir / "bad", 0, again);
        ADD_FAILURE() << "a bad value was read";
    } catch (const RunError& e) {
        EXPECT_NE(std::string(e.what()).find("line 3: the value 1.5zz is not a number"), std::string::npos)
            << e.what();
    }
}

// ------------------------------------------------------------ the flow

TEST(ClusterSweep, OptionsOfTheClusterAreCheckedBeforeAnyRun) {
    const ScratchDir dir("cluster-usage");
    fs::copy_file(kExamples / "coneflare-gain.rpl", dir / "coneflare-gain.rpl");
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {with(kSweep, {"--partition", "long"}),
         "--partition, --tasks-at-once, --sbatch-option, --no-wait and --allow-local need --cluster slurm"},
        {with(kSweep, {"--cluster", "pbs"}), "--cluster pbs: the cluster is slurm"},
        {with(kSweep, {"--cluster", "slurm", "--jobs", "2"}),
         "--jobs is for a sweep on this machine; the cluster's is --tasks-at-once"},
        {with(kSweep, {"--cluster", "slurm", "--tasks-at-once", "0"}),
         "--tasks-at-once 0: a whole number from 1 to 100000"},
        {{"--collect", "d", "--set", "S=1"}, "--collect takes the folder of a sweep alone"},
        {{"--collect", "d", "--resume", "d"}, "--task, --collect and --resume are given alone"},
    };
    for (const auto& [args, text] : cases) {
        const auto r = sweep(dir, args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("flaresweep: " + text), std::string::npos) << r.err;
    }
    // The folder of the runs under /tmp (the scratch folder is there).
    const auto r = sweep(dir, with(kSweep, {"--cluster", "slurm"}));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(
        r.err,
        "flaresweep: coneflare-gain: the folder of the runs must be on a file system the Slurm nodes share, "
        "but it is under /tmp, which only this machine sees (--allow-local for a cluster of this machine "
        "alone)\n");
    EXPECT_FALSE(fs::exists(dir / "coneflare-gain"));
    // Slurm's commands are looked up on PATH.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir / "no-slurm-here").c_str(), 1);
    const auto noSlurm = sweep(dir, with(kSweep, {"--cluster", "slurm", "--allow-local"}));
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(noSlurm.status, 1);
    EXPECT_EQ(noSlurm.err,
              "flaresweep: sbatch cannot be started (No such file or directory); Slurm's commands must be on "
              "PATH\n");
    const auto none = sweep(dir, {"--collect", "nothing"});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("sweep.job: no such file; the folder holds no sweep submitted with --cluster"),
              std::string::npos)
        << none.err;
}

// Every task's run by `--task`, then `--collect`: the table of the local
// sweep, byte for byte (the cluster's tasks do exactly this).
TEST(ClusterSweep, TheTasksRowsGiveTheLocalSweepsTable) {
    const ScratchDir dir("cluster-tasks");
    fs::copy_file(kExamples / "coneflare-gain.rpl", dir / "coneflare-gain.rpl");
    ASSERT_EQ(sweep(dir, with(kSweep, {"--out", "local"})).status, 0);
    SweepJob job;
    job.tool = "coneflare";
    job.start = dir.path();
    job.replay = "coneflare-gain.rpl";
    job.sets = {{"frequency", {"8", "9", "10"}}, {"S", {"0.2", "0.3"}}};
    job.program = kProgram;
    const fs::path runs = dir / "tasks";
    fs::create_directories(runs);
    writeJob(runs, job);
    writeRunInputs(runs, job, Grid(job.sets));
    EXPECT_EQ(readFile(runs / "2-frequency=8-S=0.3/run.inputs"), "frequency=8\r\nS=0.3\r\n");
    // In another order than the grid's.
    for (const char* n : {"6", "1", "5", "2", "4", "3"}) {
        const auto t = sweep(fs::path("/"), {"--task", runs.string(), n});
        ASSERT_EQ(t.status, 0) << t.err;
        EXPECT_EQ(t.out, "");
    }
    const auto c = sweep(dir, {"--collect", "tasks"});
    ASSERT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(readFile(runs / "sweep.csv"), readFile(dir / "local/sweep.csv"));
    EXPECT_EQ(readFile(runs / "3-frequency=9-S=0.2/cone-gain.tor"),
              readFile(dir / "local/3-frequency=9-S=0.2/cone-gain.tor"));
    const auto bad = sweep(dir, {"--task", "tasks", "7"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("--task tasks 7: a run from 1 to 6"), std::string::npos) << bad.err;
}

// ------------------------------------------------------------ a real Slurm

// The tasks run flaresweep through this script, which first waits while
// the file "slow-N" (or "slow-all") is in the sweep's folder, so that a
// task is running when it is cancelled, and fails at once where "fail-N"
// is.
fs::path slowProgram(const fs::path& dir) {
    const fs::path slow = dir / "slow-flaresweep";
    testing::writeFile(
        slow,
        "#!/bin/sh\nwhile [ -e \"$2/slow-$3\" ] || [ -e \"$2/slow-all\" ]; do sleep 0.2; done\n"
        "if [ -e \"$2/fail-$3\" ]; then echo 'no room left' >&2; exit 3; fi\nexec '" +
            kProgram.string() + "' \"$@\"\n");
    fs::permissions(slow, fs::perms::owner_all);
    return slow;
}

// One test for most of the cluster, so that one set of daemons serves it: a
// six-run sweep against the local one, a cancelled task's failed row and
// its resumption, and an interrupt that cancels the array.
TEST(ClusterSlurm, ASweepAsAJobArrayGivesTheLocalTableAndResumesACancelledTask) {
    if (const std::string why = SlurmCluster::missing(); !why.empty()) GTEST_SKIP() << why;
    const ScratchDir dir("cluster-slurm");
    SlurmCluster cluster(dir / "slurm");
    if (const std::string why = cluster.start(); !why.empty()) GTEST_SKIP() << why;
    fs::copy_file(kExamples / "coneflare-gain.rpl", dir / "coneflare-gain.rpl");
    ASSERT_EQ(sweep(dir, with(kSimSweep, {"--out", "local"})).status, 0);
    const fs::path slow = slowProgram(dir);

    // The whole sweep, followed to its end.
    const auto r = sweep(dir, with(kSimSweep, {"--out", "array", "--cluster", "slurm", "--allow-local",
                                               "--tasks-at-once", "3"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(dir / "array/sweep.csv"), readFile(dir / "local/sweep.csv"));

    // Run 4 cancelled while it runs, run 2's task failing: their rows fail
    // with Slurm's word.
    fs::create_directories(dir / "cancelled");
    testing::writeFile(dir / "cancelled/slow-4", "");
    testing::writeFile(dir / "cancelled/fail-2", "");
    const auto held = sweep(
        dir, with(kSimSweep, {"--out", "cancelled", "--cluster", "slurm", "--allow-local", "--no-wait"}),
        nullptr, slow);
    ASSERT_EQ(held.status, 0) << held.err;
    const std::string id = held.out.substr(0, held.out.find('\n'));
    ASSERT_FALSE(id.empty());
    const std::string running =
        "squeue --noheader --array --jobs=" + id + " --format=%i=%T | grep -qx " + id + "_4=RUNNING";
    bool started = false;
    for (int tick = 0; tick < 150 && !started; ++tick) {
        started = SlurmCluster::run({"/usr/bin/sh", "-c", running});
        if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ASSERT_TRUE(started) << "task 4 did not start";
    // Nothing is submitted again into a sweep whose array still runs.
    const auto again = sweep(
        dir, with(kSimSweep, {"--out", "cancelled", "--cluster", "slurm", "--allow-local"}), nullptr, slow);
    EXPECT_EQ(again.err, "flaresweep: cancelled: the array " + id +
                             " of an earlier sweep into it has tasks pending or running\n");
    const auto early = sweep(dir, {"--resume", "cancelled"});
    EXPECT_EQ(early.err, "flaresweep: cancelled: its array " + id +
                             " has tasks pending or running; flaresweep --collect cancelled follows it\n");
    ASSERT_TRUE(SlurmCluster::run({"/usr/bin/scancel", id + "_4"}));
    const auto collected = sweep(dir, {"--collect", "cancelled"});
    EXPECT_EQ(collected.status, 1);
    EXPECT_EQ(collected.err,
              "flaresweep: 2 of 6 runs did not end normally (see the status and report columns)\n");
    const std::string table = readFile(dir / "cancelled/sweep.csv");
    EXPECT_NE(table.find("\r\n4,4-frequency=9-S=0.3,9,0.3,1,flaresweep: Slurm task " + id +
                         "_4 ended CANCELLED,,,,,"),
              std::string::npos)
        << table;
    EXPECT_NE(table.find("\r\n2,2-frequency=8-S=0.3,8,0.3,1,flaresweep: Slurm task " + id +
                         "_2 ended FAILED (NonZeroExitCode) with exit code 3:0: no room left,,,,,"),
              std::string::npos)
        << table;
    fs::remove(dir / "cancelled/slow-4");
    fs::remove(dir / "cancelled/fail-2");
    const auto resumed = sweep(dir, {"--resume", "cancelled"});
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_EQ(readFile(dir / "cancelled/sweep.csv"), readFile(dir / "local/sweep.csv"));
    const std::string job = readFile(dir / "cancelled/sweep.job");
    EXPECT_NE(job.find("submitted\t" + id + "\t1\t2\t3\t4\t5\t6\r\nsubmitted\t"), std::string::npos) << job;
    EXPECT_EQ(job.substr(job.size() - 6), "\t2\t4\r\n") << "only the failed runs again";

    // An interrupt while following: the array is cancelled, no row is
    // claimed, and a resumption does all six.
    fs::create_directories(dir / "stopped");
    testing::writeFile(dir / "stopped/slow-all", "");
    std::atomic<bool> interrupted{true};
    const auto stopped =
        sweep(dir, with(kSimSweep, {"--out", "stopped", "--cluster", "slurm", "--allow-local"}), &interrupted,
              slow);
    EXPECT_EQ(stopped.status, 1);
    EXPECT_EQ(stopped.err, "flaresweep: interrupted after 0 of 6 runs; the table holds the finished ones\n");
    fs::remove(dir / "stopped/slow-all");
    ASSERT_EQ(sweep(dir, {"--resume", "stopped"}).status, 0);
    EXPECT_EQ(readFile(dir / "stopped/sweep.csv"), readFile(dir / "local/sweep.csv"));
}

// The fields of a table's heading and its rows, in one list.
std::vector<std::string> fieldsOf(const std::string& table) {
    std::vector<std::string> f(1);
    for (char c : table)
        if (c == ',' || c == '\n')
            f.emplace_back();
        else if (c != '\r')
            f.back() += c;
    return f;
}

// A full-wave run on the cluster gives the row of the same run on this
// machine (the smallest horn of the full-wave tests at a coarse mesh, on
// four threads), and a task past its time limit (a minute, the least Slurm
// takes) is a failed row with Slurm's reason.  The time-out's array is
// submitted first and runs meanwhile.
TEST(ClusterSlurm, AFullWaveRunGivesTheLocalRowAndATaskPastItsTimeLimitFails) {
    if (const std::string why = SlurmCluster::missing(); !why.empty()) GTEST_SKIP() << why;
    for (const char* engine : {"openEMS", "nf2ff"})
        if (process::findOnPath(engine).empty())
            GTEST_SKIP() << engine << " is not installed (Debian: openems)";
    const ScratchDir dir("cluster-slurm-fdtd");
    SlurmCluster cluster(dir / "slurm");
    if (const std::string why = cluster.start(); !why.empty()) GTEST_SKIP() << why;
    fs::copy_file(kExamples / "coneflare-gain.rpl", dir / "coneflare-gain.rpl");
    fs::copy_file(fs::path(HORN_SOURCE_DIR) / "flaresim/fdtd-small/cone14.rpl", dir / "cone14.rpl");
    const fs::path slow = slowProgram(dir);

    fs::create_directories(dir / "timeout");
    testing::writeFile(dir / "timeout/slow-all", "");
    const auto late = sweep(dir,
                            {"coneflare", "coneflare-gain.rpl", "--set", "frequency=10", "--out", "timeout",
                             "--cluster", "slurm", "--allow-local", "--no-wait", "--sbatch-option=--time=1"},
                            nullptr, slow);
    ASSERT_EQ(late.status, 0) << late.err;
    const std::string lateId = late.out.substr(0, late.out.find('\n'));

    const std::vector<std::string> fullWave = {
        "coneflare",    "cone14.rpl", "--set",        "gain=14",
        "--sim",        "fdtd",       "--sim-option", "--cells-per-wavelength=12",
        "--sim-option", "--threads=4"};
    // One engine of four threads at a time: the cluster's run, then this
    // machine's.
    const auto array = sweep(dir, with(fullWave, {"--out", "array", "--cluster", "slurm", "--allow-local"}));
    ASSERT_EQ(array.status, 0) << array.err;
    const auto local = sweep(dir, with(fullWave, {"--out", "local"}));
    ASSERT_EQ(local.status, 0) << local.err;
    const std::string row = readFile(dir / "local/sweep.csv");
    EXPECT_NE(row.find(",sim_directivity [dBi],"), std::string::npos) << row;
    // The engine looks at its end criterion by the clock, so that two runs
    // of one horn may end a few time steps apart: every field the same but
    // the engine's figures, which agree to 1e-3 (the phase centre, fitted
    // to the phase over the beam, to 1e-2: it moved 1.1e-3 between two
    // runs on a loaded machine).
    const std::string other = readFile(dir / "array/sweep.csv");
    const std::vector<std::string> a = fieldsOf(row), b = fieldsOf(other);
    ASSERT_EQ(a.size(), b.size()) << other;
    const std::size_t columns =
        static_cast<std::size_t>(std::count(row.begin(), row.begin() + row.find('\n'), ',')) + 1;
    for (std::size_t k = 0; k < a.size(); ++k) {
        const std::string& heading = a[k % columns];
        if (k < columns || heading.rfind("sim_", 0) != 0 || heading == "sim_frequency [GHz]") {
            EXPECT_EQ(a[k], b[k]) << heading;
        } else {
            const double x = std::strtod(a[k].c_str(), nullptr);
            const double relative = heading.find("phase_centre") != std::string::npos ? 1e-2 : 1e-3;
            EXPECT_NEAR(std::strtod(b[k].c_str(), nullptr), x, relative * std::max(1.0, std::abs(x)))
                << heading;
        }
    }

    const auto timedOut = sweep(dir, {"--collect", "timeout"});
    EXPECT_EQ(timedOut.status, 1);
    EXPECT_EQ(timedOut.err,
              "flaresweep: 1 of 1 runs did not end normally (see the status and report columns)\n");
    const std::string table = readFile(dir / "timeout/sweep.csv");
    EXPECT_NE(table.find("\r\n1,1-frequency=10,10,1,flaresweep: Slurm task " + lateId + "_1 ended TIMEOUT"),
              std::string::npos)
        << table;
}

}  // namespace
}  // namespace horn
