// flaresim under faults: the output folder given to -o, a full disk at
// every page count, an output folder that cannot take the files refused
// before the engine starts, a signal at every named point of a run (and
// during the engine's and the far-field program's runs, with stand-in
// programs on PATH), the engine's memory estimate and its refusal, the
// warnings of a doubtful full-wave run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "example_runs.hpp"
#include "fdtd_method.hpp"
#include "fdtd_results.hpp"
#include "fdtd_run.hpp"
#include "flaresim.hpp"
#include "horn_setup.hpp"
#include "program_checks.hpp"
#include "stop_signals.hpp"
#include "whole_run.hpp"

namespace horn {
namespace {

namespace fs = std::filesystem;
using testing::fileNames;
using testing::readFile;
using testing::RunResult;
using testing::scratchDir;
using testing::writeFile;

const fs::path kSmall = fs::path(HORN_SOURCE_DIR) / "flaresim" / "fdtd-small";

RunResult sim(const fs::path& dir, const std::vector<std::string>& args,
              const std::function<void(const char*)>& atPoint = {}) {
    return testing::runInProcess(
        kFlaresim, [&](Io& io) { flaresimFlowAt(io, atPoint); }, "", args, dir);
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A folder with the small conical horn and an older set of outputs.
fs::path hornFolder(const std::string& name) {
    const fs::path dir = scratchDir(name);
    fs::copy_file(kSmall / "cone14.tor", dir / "cone14.tor");
    for (const char* ext : {".cut", ".csv", ".svg"})
        writeFile(dir / (std::string("cone14-sim") + ext), "older\n");
    return dir;
}

// The folder holds the horn and the older outputs, each as it was, and
// nothing else (no temporary file).
void expectOlderSetOnly(const fs::path& dir) {
    EXPECT_EQ(fileNames(dir),
              (std::set<std::string>{"cone14.tor", "cone14-sim.cut", "cone14-sim.csv", "cone14-sim.svg"}));
    for (const char* ext : {".cut", ".csv", ".svg"})
        EXPECT_EQ(readFile(dir / (std::string("cone14-sim") + ext)), "older\n") << ext;
}

// ------------------------------------------------------------ -o FOLDER

TEST(FlaresimOutputs, AFolderGivenToOutputTakesTheRunsOwnNames) {
    for (const char* folder : {"out/", "out"}) {
        SCOPED_TRACE(folder);
        const fs::path dir = scratchDir("flaresim-o-folder");
        fs::copy_file(kSmall / "cone14.tor", dir / "cone14.tor");
        fs::create_directories(dir / "out");
        const RunResult r = sim(dir, {"cone14.tor", "--step", "5", "-o", folder});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(fileNames(dir / "out"),
                  (std::set<std::string>{"cone14-sim.cut", "cone14-sim.csv", "cone14-sim.svg"}));
        fs::remove_all(dir);
    }
}

// ------------------------------------------------------------ a full disk

// A small file system of its own (tmpfs; needs the right to mount), made
// full at every page count from too small for anything to large enough for
// the run: each run ends either with exit 0 and the new set, or with exit 1,
// a write failure named, the table printed and the older set untouched,
// never a mix and never a temporary left.
TEST(FlaresimOutputs, AFullDiskLeavesTheOlderSetOrTheNewOne) {
    const fs::path mountPoint = scratchDir("flaresim-full-disk");
    const fs::path source = hornFolder("flaresim-full-disk-source");
    if (mount("flaresim-test", mountPoint.c_str(), "tmpfs", 0, "size=8k") != 0)
        GTEST_SKIP() << "no small file system for the test (mount tmpfs: " << std::strerror(errno)
                     << "; it needs root or CAP_SYS_ADMIN)";
    umount(mountPoint.c_str());
    bool completed = false, failed = false;
    for (int pages = 2; pages < 400 && !completed; ++pages) {
        SCOPED_TRACE(::testing::Message() << pages << " pages");
        const std::string size = "size=" + std::to_string(4 * pages) + "k";
        ASSERT_EQ(mount("flaresim-test", mountPoint.c_str(), "tmpfs", 0, size.c_str()), 0)
            << std::strerror(errno);
        struct Unmount {
            const fs::path& at;
            ~Unmount() { umount(at.c_str()); }
        } unmount{mountPoint};
        // (too small a file system for the inputs themselves: the next size)
        std::error_code full;
        for (const auto& e : fs::directory_iterator(source))
            if (!full) fs::copy_file(e.path(), mountPoint / e.path().filename(), full);
        if (full) continue;
        const RunResult r = sim(mountPoint, {"cone14.tor", "--step", "2"});
        if (r.status == 0) {
            completed = true;
            EXPECT_EQ(fileNames(mountPoint).size(), 4u);
            for (const char* ext : {".cut", ".csv", ".svg"})
                EXPECT_NE(readFile(mountPoint / (std::string("cone14-sim") + ext)), "older\n") << ext;
        } else {
            failed = true;
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find("write failure (No space left on device)"), std::string::npos) << r.err;
            EXPECT_NE(r.out.find("    f GHz"), std::string::npos) << "the table is printed: " << r.out;
            expectOlderSetOnly(mountPoint);
        }
    }
    EXPECT_TRUE(completed && failed);
    fs::remove_all(mountPoint);
    fs::remove_all(source);
}

// ------------------------------------------------------------ stand-in engine

// openEMS and nf2ff on PATH as small shell programs (PIDS in their text
// names a file they may write process ids into), and TMPDIR (where the
// engine's work folder is made) a folder of the test's own; both restored
// afterwards.
class StandInEngine {
public:
    StandInEngine(const std::string& openEMS, const std::string& nf2ff = "exit 0\n")
        : root_(scratchDir("flaresim-stand-in")) {
        fs::create_directories(root_ / "bin");
        fs::create_directories(root_ / "tmp");
        const std::map<std::string, std::string> programs = {{"openEMS", openEMS}, {"nf2ff", nf2ff}};
        for (auto [name, text] : programs) {
            for (std::size_t at; (at = text.find("PIDS")) != std::string::npos;)
                text.replace(at, 4, pidFile());
            writeFile(root_ / "bin" / name, "#!/bin/sh\n" + text);
            fs::permissions(root_ / "bin" / name, fs::perms::owner_all);
        }
        oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        oldTmp_ = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
        setenv("PATH", ((root_ / "bin").string() + ":" + oldPath_).c_str(), 1);
        setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
    }
    ~StandInEngine() {
        setenv("PATH", oldPath_.c_str(), 1);
        if (oldTmp_.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", oldTmp_.c_str(), 1);
        fs::remove_all(root_);
    }
    StandInEngine(const StandInEngine&) = delete;
    StandInEngine& operator=(const StandInEngine&) = delete;
    std::string pidFile() const { return (root_ / "pids").string(); }
    // Has the engine started (written a process id)?
    bool started() const { return fs::exists(pidFile()); }
    std::vector<pid_t> pids() const {
        std::vector<pid_t> out;
        std::istringstream in(started() ? readFile(pidFile()) : "");
        for (pid_t p; in >> p;) out.push_back(p);
        return out;
    }
    // The work folders left in TMPDIR.
    std::set<std::string> workFolders() const { return fileNames(root_ / "tmp"); }

private:
    fs::path root_;
    std::string oldPath_, oldTmp_;
};

// Does the process run (neither gone nor a zombie)?
bool running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z' &&
           text[close + 2] != 'X';
}

// An engine that writes two port probes of a few samples, its progress
// lines (the energy falling to `energy` dB) and its closing count, and ends.
std::string quickEngine(const std::string& energy = "-51.90", bool closingCount = true) {
    return "echo $$ >> PIDS\n"
           "printf '%% t v\\n0 0\\n1e-11 1\\n2e-11 0.5\\n3e-11 0\\n' > port_ut\n"
           "printf '%% t v\\n0 0\\n1e-11 0.01\\n2e-11 0.005\\n3e-11 0\\n' > port_it\n"
           "echo '[@        4s] Timestep:          240 || Speed:  189.8 MC/s (2.1e-03 s/TS) || Energy: "
           "~6.10e-11 "
           "(-10.00dB)'\n"
           "echo '[@        8s] Timestep:          480 || Speed:  189.8 MC/s (2.1e-03 s/TS) || Energy: "
           "~6.10e-13 "
           "(" +
           energy + "dB)'\n" +
           (closingCount ? "echo 'Time for 480 iterations with 2000.00 cells : 8.00 sec'\n" : "") +
           "exit 0\n";
}

bool fullWaveBuilt() { return fdtd::farFieldReadable(); }

const std::vector<std::string> kFullWave = {"cone14.tor", "--method",  "fdtd", "--cells-per-wavelength",
                                            "8",          "--threads", "1"};

// ------------------------------------------------------------ signals

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The run ended by the signal: its message last, no temporary, the older
// outputs untouched, no work folder, the engine and its children ended.
void expectInterrupted(const RunResult& r, int sig, const fs::path& dir, const StandInEngine* engine) {
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(endsWith(r.err, "flaresim: interrupted (" + sim::signalName(sig) + ")\n")) << r.err;
    expectOlderSetOnly(dir);
    if (!engine) return;
    EXPECT_EQ(engine->workFolders(), std::set<std::string>{});
    // Each was sent its signal before the run ended; the kernel ends it a
    // moment later (a busy machine may take that moment after the run).
    for (pid_t pid : engine->pids()) {
        for (int wait = 0; wait < 500 && running(pid); ++wait) usleep(10000);
        EXPECT_FALSE(running(pid)) << "process " << pid << " still runs 5 s after the run";
    }
}

// A signal while the engine runs (the stand-in engine and a child of its
// own wait, after the engine has sent the signal to flaresim): the run ends
// with its message, the engine and its child ended; the estimate of cells
// and memory was said before the engine started.
TEST(FlaresimSignals, DuringTheEngineEndTheRunTheEngineAndItsChildren) {
    if (!fullWaveBuilt()) GTEST_SKIP() << "flaresim built without HDF5: no full-wave method";
    for (int sig : kSignals) {
        SCOPED_TRACE(sim::signalName(sig));
        const fs::path dir = hornFolder("flaresim-signal-engine");
        StandInEngine engine("sleep 60 &\necho $! >> PIDS\necho $$ >> PIDS\nkill -" +
                             sim::signalName(sig).substr(3) + " $PPID\nwait\n");
        const RunResult r = sim(dir, kFullWave);
        EXPECT_EQ(engine.pids().size(), 2u);
        EXPECT_NE(r.err.find("million cells, about "), std::string::npos) << r.err;
        expectInterrupted(r, sig, dir, &engine);
        fs::remove_all(dir);
    }
}

// A signal at each named point of a run, the aperture method's and the
// full-wave method's (between the engine and the far-field program, after
// it, between frequencies, after the far field, with the files written but
// not yet in place), each of the three signals.
TEST(FlaresimSignals, AtEveryNamedPointEndTheRunWithNothingWritten) {
    struct Point {
        const char* name;
        bool fullWave;
    };
    const Point points[] = {
        {"outputs created", false},        {"frequency computed", false}, {"far field computed", false},
        {"files written", false},          {"model built", true},         {"engine ended", true},
        {"far-field program ended", true}, {"far field computed", true},
    };
    for (const Point& p : points) {
        if (p.fullWave && !fullWaveBuilt()) continue;
        for (int sig : kSignals) {
            SCOPED_TRACE(::testing::Message()
                         << p.name << (p.fullWave ? " (fdtd) " : " ") << sim::signalName(sig));
            const fs::path dir = hornFolder("flaresim-signal-point");
            std::optional<StandInEngine> engine;
            if (p.fullWave) engine.emplace(quickEngine());
            bool reached = false;
            const RunResult r = sim(dir, p.fullWave ? kFullWave : std::vector<std::string>{"cone14.tor"},
                                    [&](const char* at) {
                                        if (reached || std::string(at) != p.name) return;
                                        reached = true;
                                        raise(sig);
                                    });
            if (std::string(p.name) == "far field computed" && p.fullWave) {
                // The stand-in far-field program writes no far field: the
                // run ends at the far field's reading.
                EXPECT_FALSE(reached);
                EXPECT_NE(r.err.find("nf2ff ended without results"), std::string::npos) << r.err;
                fs::remove_all(dir);
                continue;
            }
            EXPECT_TRUE(reached);
            expectInterrupted(r, sig, dir, engine ? &*engine : nullptr);
            fs::remove_all(dir);
        }
    }
}

// ------------------------------------------------------------ before the engine

// An output folder that cannot take the files refuses the run before the
// engine starts, naming the file.
TEST(FlaresimFullWave, AFolderThatCannotTakeTheOutputsIsRefusedBeforeTheEngine) {
    if (!fullWaveBuilt()) GTEST_SKIP() << "flaresim built without HDF5: no full-wave method";
    const fs::path dir = hornFolder("flaresim-before-engine");
    StandInEngine engine(quickEngine());
    std::vector<std::string> args = kFullWave;
    args.insert(args.end(), {"-o", "missing/cone"});
    const RunResult r = sim(dir, args);
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(engine.started());
    EXPECT_EQ(r.err.rfind("flaresim: open failure"), r.err.rfind("flaresim: ")) << r.err;
    EXPECT_NE(r.err.find("open failure (No such file or directory), unit 31, file missing/cone.cut"),
              std::string::npos)
        << r.err;
    expectOlderSetOnly(dir);
    EXPECT_EQ(engine.workFolders(), std::set<std::string>{});
    fs::remove_all(dir);
}

// The engine's memory for a mesh beyond the machine's memory is refused
// before the engine starts, with the estimate: the 20 dB conical example
// at 200 cells a wavelength (some 1.3 billion cells); and the limit itself
// (a 100 MB limit for the small horn's mesh at 8 cells a wavelength).
TEST(FlaresimFullWave, AMeshBeyondTheMachinesMemoryIsRefusedBeforeTheEngine) {
    if (!fullWaveBuilt()) GTEST_SKIP() << "flaresim built without HDF5: no full-wave method";
    const fs::path dir = scratchDir("flaresim-memory");
    ASSERT_EQ(testing::replayExample(HORN_SOURCE_DIR, "coneflare-gain", dir).status, 0);
    std::string tor;
    for (const std::string& f : fileNames(dir))
        if (fs::path(f).extension() == ".tor") tor = f;
    const std::set<std::string> before = fileNames(dir);
    StandInEngine engine(quickEngine());
    const RunResult r = sim(dir, {tor, "--method", "fdtd", "--cells-per-wavelength", "200"});
    const double memory = double(sysconf(_SC_PHYS_PAGES)) * double(sysconf(_SC_PAGESIZE));
    if (memory > 250e9) GTEST_SKIP() << "this machine has memory for a mesh of 1.3 billion cells";
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(engine.started());
    EXPECT_NE(r.err.find(" million cells, about "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("flaresim: " + tor + ": the mesh of "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("GB of memory, more than the "), std::string::npos) << r.err;
    EXPECT_EQ(fileNames(dir), before);

    fdtd::RunOptions options;
    options.memoryLimit = 100e6;
    try {
        fdtd::runFullWave(sim::fdtdSetup(sim::readHornSetup(kSmall, "cone14.tor"), 8), options);
        ADD_FAILURE() << "not refused";
    } catch (const fdtd::EngineError& e) {
        EXPECT_NE(std::string(e.what()).find("more than the 0.1 GB of this machine"), std::string::npos)
            << e.what();
    }
    EXPECT_FALSE(engine.started());
    fs::remove_all(dir);
}

// The engine's end criterion not reached (its energy still at -30 dB when
// it ended, no closing count) is warned about; a run that reached it is
// not.
TEST(FlaresimFullWave, WarnsWhenTheEndCriterionWasNotReached) {
    if (!fullWaveBuilt()) GTEST_SKIP() << "flaresim built without HDF5: no full-wave method";
    for (bool reached : {false, true}) {
        const fs::path dir = hornFolder("flaresim-end-criterion");
        StandInEngine engine(reached ? quickEngine() : quickEngine("-30.00", false));
        const RunResult r = sim(dir, kFullWave);
        // (the stand-in far-field program writes no far field)
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.find("flaresim: warning: the engine ended before the energy fell to -50 dB") !=
                      std::string::npos,
                  !reached)
            << r.err;
        fs::remove_all(dir);
    }
}

// A gain beyond the directivity by more than the method's spread (the
// 32 dBi beside 11 dBi of a run at 8 cells a wavelength) is warned about;
// the spread the example horns show (D 19.84, G 20.12 dBi at 30 cells a
// wavelength) is not.
TEST(FlaresimFullWave, GainBeyondTheDirectivityIsWarnedAbout) {
    auto ratio = [](double db) { return std::pow(10.0, db / 10); };
    struct Case {
        double d, g;
        bool warned;
    };
    const Case cases[] = {{11, 32, true},        {19.84, 20.12, false},
                          {19.28, 19.73, false}, {19.0, 19.0 + sim::kGainSpreadDb - 0.01, false},
                          {19.0, 20.2, true},    {19, 19 - 3, false}};
    for (const Case& c : cases) {
        const std::optional<std::string> w = sim::gainBeyondDirectivity(10, ratio(c.d), ratio(c.g));
        EXPECT_EQ(w.has_value(), c.warned) << c.d << " " << c.g;
    }
    const std::optional<std::string> w = sim::gainBeyondDirectivity(10, ratio(11), ratio(32));
    ASSERT_TRUE(w);
    EXPECT_EQ(*w,
              "at 10 GHz the gain 32.00 dBi exceeds the directivity 11.00 dBi by more than the full-wave "
              "method's spread (1.0 dB): the mesh is too coarse for this horn; give more cells a wavelength");
}

// ------------------------------------------------------------ reasons

// A failure names the file and the reason: the mode by its own indices
// beside a name that says another, the work folder with the system's
// reason.
TEST(FlaresimReasons, EachFailureNamesTheFileAndTheReason) {
    const fs::path dir = hornFolder("flaresim-reasons");
    std::string tor = readFile(dir / "cone14.tor");
    const std::size_t m = tor.find("m_index"), n = tor.find("n_index");
    ASSERT_NE(m, std::string::npos);
    tor.replace(tor.find("1", m), 1, "0");
    tor.replace(tor.find("1", n), 1, "0");
    writeFile(dir / "zero.tor", tor);
    const RunResult r = sim(dir, {"zero.tor", "--method", "aperture"});
    EXPECT_EQ(r.err,
              "flaresim: zero.tor: the port mode TE00 is not TE11, the mode the smooth conical "
              "horn is designed for\n");
    fs::remove(dir / "zero.tor");
    if (fullWaveBuilt()) {
        StandInEngine engine(quickEngine());
        setenv("TMPDIR", (dir / "missing").c_str(), 1);
        const RunResult f = sim(dir, kFullWave);
        EXPECT_TRUE(endsWith(f.err, "flaresim: cone14.tor: cannot make a work folder " +
                                        (dir / "missing").string() +
                                        "/flaresim-XXXXXX (No such file or directory)\n"))
            << f.err;
        EXPECT_FALSE(engine.started());
    }
    expectOlderSetOnly(dir);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace horn
