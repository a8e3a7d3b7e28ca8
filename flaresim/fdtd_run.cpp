/*
 * Runs a horn through the openEMS engine and the nf2ff program and gathers port and far-field
 * figures for each frequency. The horn becomes a model, the model an XML file in a work folder,
 * and the two programs run there one after the other, since the second reads what the first wrote.
 * Probe files then give the port waves and the HDF5 file the cuts, which cutField later
 * interpolates. Failures of the model, the files or the programs are turned into EngineError,
 * while a stop signal during a program ends the run with sim::Interrupted.
 */
#include "fdtd_run.hpp"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "child_process.hpp"
#include "fdtd_engine.hpp"
#include "stop_signals.hpp"

namespace horn::fdtd {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Uses the steady clock, so a change of the system time does not distort the durations.
double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// All four values go to snprintf as doubles, so a pattern may hold only floating-point
// conversions, four at most; that is why callers cast counts to double. Values without a
// conversion are ignored, and text past 255 characters is cut off.
std::string format(const char* pattern, double a, double b = 0, double c = 0, double d = 0) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, pattern, a, b, c, d);
    return buffer;
}

void writeFile(const fs::path& path, const std::string& text) {
    // Cleared first so that the message below cannot quote an error left by an earlier call.
    errno = 0;
    std::ofstream out(path, std::ios::binary);
    out << text;
    // Closing flushes the buffer, so a full disk may show only here; the stream is tested after
    // it.
    out.close();
    if (!out)
        throw EngineError("cannot write " + path.string() + " (" +
                          (errno ? std::strerror(errno) : "write failure") + ")");
}

// The work folder: kept when asked for, else removed when the run ends.
class WorkFolder {
public:
    // With a name given, that folder is made if need be and used; otherwise a new, uniquely named
    // one is made under TMPDIR, or under /tmp when that is unset or empty.
    explicit WorkFolder(const std::string& keep) : keep_(!keep.empty()) {
        std::error_code error;
        if (keep_) {
            path_ = keep;
            fs::create_directories(path_, error);
            if (error) throw EngineError("cannot make the folder " + keep + ": " + error.message());
            return;
        }
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/flaresim-XXXXXX";
        // mkdtemp overwrites the X characters in place, so it needs a writable buffer that ends in
        // a null.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!mkdtemp(name.data()))
            throw EngineError("cannot make a work folder " + pattern + " (" + std::strerror(errno) + ")");
        path_ = name.data();
    }
    ~WorkFolder() {
        if (!keep_) {
            // The error code overload keeps remove_all from throwing on a file system error, which
            // in a destructor could end the program.
            std::error_code ignored;
            fs::remove_all(path_, ignored);
        }
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
    bool keep_;
};

// The engine or the far-field program in the work folder, its output and
// errors one stream of lines (handed to `onLine`).  A signal of `stop`
// received meanwhile ends it with its process group (SIGTERM, then
// SIGKILL after five seconds) and ends the run with sim::Interrupted.
process::ChildResult runInFolder(const std::vector<std::string>& argv, const fs::path& folder,
                                 const std::function<void(const std::string&)>& onLine,
                                 sim::StopSignals& stop) {
    process::ChildSettings s;
    s.folder = folder;
    s.mergeErrors = true;
    s.onLine = onLine;
    s.stopDescriptor = stop.descriptor();
    s.stopRequested = [&stop] { return stop.received() != 0; };
    process::ChildResult r;
    try {
        r = process::runChild(argv, s);
    } catch (const process::ChildError& e) {
        throw EngineError(e.what());
    }
    // Tested before the caller looks at the exit status, so a child ended by a signal counts as an
    // interruption and not as a failed program.
    if (r.stopped) throw sim::Interrupted{stop.received()};
    return r;
}

// Quotes at most the last three lines: of five, those at index 2, 3 and 4.
std::string quoteTail(const std::vector<std::string>& tail) {
    std::string text;
    std::size_t from = tail.size() > 3 ? tail.size() - 3 : 0;
    for (std::size_t i = from; i < tail.size(); ++i) text += (text.empty() ? "\"" : ", \"") + tail[i] + "\"";
    return text.empty() ? "no output" : "its last lines: " + text;
}

void require(const process::ChildResult& result, const std::string& program) {
    if (result.status != 0)
        throw EngineError(program + " failed (exit status " + std::to_string(result.status) + "); " +
                          quoteTail(process::lastLines(result.out, 3)));
}

// Both ends are included: 0 to 180 by 1 gives 181 values. Each is computed from its index, so
// rounding errors do not add up. The last one falls on `to` only if `step` divides the range, and
// `step` must not be zero.
std::vector<double> steps(double from, double to, double step) {
    std::vector<double> values;
    int n = int(std::lround((to - from) / step));
    for (int i = 0; i <= n; ++i) values.push_back(from + i * step);
    return values;
}

// The machine's physical memory, in bytes.
double physicalMemory() {
    const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    // 0 means unknown, as sysconf gives -1 on failure. The product is taken in double so that it
    // cannot overflow a long.
    return pages > 0 && size > 0 ? double(pages) * double(size) : 0;
}

}  // namespace

// A fixed 120 MB plus 140 bytes a cell: 10 million cells give 1.52 GB.
double engineMemory(long long cells) { return 120e6 + 140.0 * double(cells); }

// Cheap checks come first (programs, model, memory), before any folder is made or engine started.
// A positive options.threads is taken as given; otherwise the hardware's count is held between 1
// and defaultThreads, which also covers a reported count of 0.
RunResult runFullWave(const HornSetup& setup, const RunOptions& options) {
    auto start = Clock::now();
    // Both programs are looked for before the engine starts, so a missing nf2ff does not show only
    // after a long engine run.
    for (const char* program : {"openEMS", "nf2ff"})
        if (process::findOnPath(program).empty())
            throw EngineError(
                std::string("the full-wave method needs the openEMS engine (Debian package openems): ") +
                program + " is not on PATH");
    // The engine's threads wait for each other at every half step: past
    // four threads it gains little (a fifth at eight, with the memory
    // bandwidth far from used) and loses on a loaded machine.
    int threads = options.threads > 0
                      ? options.threads
                      : int(std::clamp(std::thread::hardware_concurrency(), 1u, defaultThreads));
    Model model;
    try {
        model = buildModel(setup);
    } catch (const std::invalid_argument& e) {
        throw EngineError(std::string("cannot model the horn: ") + e.what());
    }
    // Made only when the caller passes no signal object. It lives in this scope because `stop`
    // refers to it until the function returns.
    std::optional<sim::StopSignals> ownSignals;
    if (!options.stop) ownSignals.emplace();
    sim::StopSignals& stop = options.stop ? *options.stop : *ownSignals;
    RunResult result;
    result.cells = model.cells();
    result.notes = model.notes;
    for (const std::string& note : model.notes) options.report(note);
    const double memory = engineMemory(result.cells);
    options.report(format("mesh %.0f x %.0f x %.0f = %.2f million cells", double(model.x.size()),
                          double(model.y.size()), double(model.z.size()), double(result.cells) / 1e6) +
                   format(", about %.2f GB of memory for the engine", memory / 1e9));
    // A limit of 0 here means that the machine's memory is unknown, and the check is then skipped.
    const double limit = options.memoryLimit > 0 ? options.memoryLimit : physicalMemory();
    if (limit > 0 && memory > limit)
        throw EngineError(
            format("the mesh of %.0f million cells needs about %.1f GB of memory, more than "
                   "the %.1f GB of this machine; give fewer cells a wavelength",
                   double(result.cells) / 1e6, memory / 1e9, limit / 1e9));
    stop.check("model built");

    // Must outlive the reading of the probes and the far field. As a local object it also clears a
    // temporary folder when an exception leaves the function.
    WorkFolder folder(options.keep);
    writeFile(folder.path() / "horn.xml", model.engineXml);

    // The engine, its progress passed on as it comes.
    std::vector<Progress> history;
    EngineSummary summary;
    const process::ChildResult engine = runInFolder(
        {"openEMS", "horn.xml", "--numThreads=" + std::to_string(threads)}, folder.path(),
        [&](const std::string& line) {
            Progress p;
            // The summary is tried first, and a line that is neither summary nor progress is
            // dropped. Whatever reaches the code below is a progress line.
            if (parseSummary(line, summary) || !parseProgress(line, p)) return;
            history.push_back(p);
            // The whole history goes in, not just the last line; a negative result means that
            // there is no estimate to show.
            double left = secondsLeft(history, model.endEnergyDb);
            std::string text = format("fdtd: step %.0f, energy %.1f dB, %.0f Mcells/s", double(p.timestep),
                                      p.energyDb, p.megacellsPerSecond);
            if (left >= 0) text += format(", about %.0f s left", left);
            options.report(text);
        },
        stop);
    stop.check("engine ended");
    require(engine, "openEMS");
    // The engine ends at its end criterion (the energy that far below its
    // peak) or at its limit of time steps: its closing count says which,
    // else the energy of its last progress line.
    const bool criterionReached = summary.timesteps > 0
                                      ? summary.timesteps < model.stepLimit
                                      : !history.empty() && history.back().energyDb <= model.endEnergyDb;
    // Only a warning: the results are still worked out. With a step limit of 100000, a closing
    // count of 42000 means the criterion was reached and 100000 means it was not. Without a
    // summary or any progress line it counts as not reached.
    if (!criterionReached)
        options.report(
            format("warning: the engine ended before the energy fell to %.0f dB (its end criterion; "
                   "limit %.0f time steps)",
                   model.endEnergyDb, double(model.stepLimit)) +
            (history.empty() ? std::string()
                             : format(" at %.1f dB: the field still in the horn is left out of "
                                      "the figures",
                                      history.back().energyDb)));
    result.engineSeconds = engine.seconds;
    result.timesteps = summary.timesteps;
    result.megacellsPerSecond = summary.megacellsPerSecond;

    // The port waves at each frequency.
    Series u, i;
    try {
        u = readProbe((folder.path() / voltageProbe).string());
        i = readProbe((folder.path() / currentProbe).string());
    } catch (const std::runtime_error& e) {
        throw EngineError(std::string("openEMS ended without results: ") + e.what());
    }

    auto farStart = Clock::now();
    const std::vector<double> cutTheta = steps(0, 180, options.cutThetaStep);
    std::vector<double> cutPhi = options.cutPhi;
    // Theta runs from 0 to 180 only, so a full cut needs the opposite half plane too: cuts at 0
    // and 90 become 0, 90, 180 and 270. cutField looks for these added planes at negative theta.
    // The loop reads options.cutPhi and not the growing copy, which push_back may reallocate.
    for (double phi : options.cutPhi) cutPhi.push_back(phi + 180);
    // The far field of every frequency from one call of the far-field
    // program (it reads the near-field files once).
    std::vector<FarField> far;
    if (!setup.straightGuide) {
        writeFile(folder.path() / "farfield.xml",
                  farFieldXml(setup.frequencies, cutTheta, cutPhi, "farfield.h5", threads));
        const process::ChildResult program = runInFolder({"nf2ff", "farfield.xml"}, folder.path(), {}, stop);
        stop.check("far-field program ended");
        require(program, "nf2ff");
        try {
            far = readFarFields((folder.path() / "farfield.h5").string());
        } catch (const std::runtime_error& e) {
            throw EngineError(std::string("nf2ff ended without results: ") + e.what());
        }
        // The loop below indexes `far` by frequency, so the counts must agree.
        if (far.size() != setup.frequencies.size())
            throw EngineError(format("nf2ff gave %.0f far fields for %.0f frequencies", double(far.size()),
                                     double(setup.frequencies.size())));
    }
    for (std::size_t k = 0; k < setup.frequencies.size(); ++k) {
        FrequencyResult r;
        r.frequency = setup.frequencies[k];
        // The impedance depends on the frequency, so it is worked out anew each time; a value of
        // zero or less is taken to mean that the mode does not propagate.
        double z = waveImpedance(setup.mode.te, model.mode.cutoffWavenumber, r.frequency);
        if (z <= 0)
            throw EngineError(format("the port mode does not propagate at %.4g GHz", r.frequency / 1e9));
        PortWaves waves = portWaves(spectrum(u, r.frequency), spectrum(i, r.frequency), z);
        r.s11 = waves.s11;
        r.acceptedPower = waves.acceptedPower;
        if (!setup.straightGuide) {
            // Moves the field out, so from here on its data are read through r.cuts and not
            // far[k].
            r.cuts = std::move(far[k]);
            // The radiated power as the far-field program integrates it over
            // the near-field surface.
            r.radiatedPower = r.cuts.radiatedPower;
            // Written as negated comparisons so that a NaN power is refused as well as zero or a
            // negative one.
            if (!(r.radiatedPower > 0) || !(r.acceptedPower > 0))
                throw EngineError(format("the run radiated no power at %.4g GHz", r.frequency / 1e9));
        }
        result.frequencies.push_back(std::move(r));
    }
    result.farFieldSeconds = since(farStart);
    result.totalSeconds = since(start);
    return result;
}

// `theta` is signed: negative angles lie on the half plane at phi + 180. In the cut at 0, theta
// -30 is read at phi 180, theta 30. `phi` must be one of the requested cut angles. Between samples
// the complex fields are interpolated linearly.
std::pair<Complex, Complex> cutField(const FrequencyResult& result, double phi, double theta) {
    const FarField& f = result.cuts;
    double plane = theta < 0 ? phi + 180 : phi;
    double t = std::abs(theta);
    std::size_t p = 0;
    while (p < f.phi.size() && std::abs(f.phi[p] - plane) > 1e-6 * 360) ++p;
    // Planes match within 0.00036 degrees and are not wrapped by 360, so -90 does not find a plane
    // stored as 270.
    if (p == f.phi.size()) throw std::invalid_argument("no cut at that plane");
    // Relies on an even theta grid that starts at 0 and has at least two samples. With a step of
    // 0.5, theta 12.25 gives position 24.5: samples 24 and 25, half of each.
    double pos = t / (f.theta[1] - f.theta[0]);
    // Capped so that lo + 1 stays in the grid: at 180 degrees with 181 samples, `lo` is 179 and
    // the weight 1 picks the last sample.
    std::size_t lo = std::min(std::size_t(pos), f.theta.size() - 2);
    double w = pos - double(lo);
    Complex et = (1 - w) * f.at(f.eTheta, p, lo) + w * f.at(f.eTheta, p, lo + 1);
    Complex ep = (1 - w) * f.at(f.ePhi, p, lo) + w * f.at(f.ePhi, p, lo + 1);
    // On the far side of the axis the plane's theta and phi vectors point
    // the other way.
    if (theta < 0) return {-et, -ep};
    return {et, ep};
}

}  // namespace horn::fdtd
