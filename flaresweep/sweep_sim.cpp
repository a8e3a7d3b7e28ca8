/*
 * Runs flaresim as a child process for one run of a sweep and turns the CSV file it leaves into
 * further figures for that run's row. simulate builds the command line, waits for the child, sorts
 * the way it ended into a report, and on a normal end hands the CSV text to simFigures, which
 * picks one line of it. simFigures signals an unusable table by throwing RunError, which simulate
 * catches and keeps as the outcome's report. simulate does not call simOptionFault, so the extra
 * arguments have to be screened before they reach it.
 */
#include "sweep_sim.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "child_process.hpp"
#include "file_error.hpp"
#include "run.hpp"
#include "text_io.hpp"

namespace horn::sweep {

namespace fs = std::filesystem;

namespace {

// What is kept of each stream of a run: its last megabyte.
constexpr std::size_t kKeptOutput = 1 << 20;
// A CSV file of flaresim holds at most 1000 frequencies of a few hundred
// characters.
constexpr std::uintmax_t kLargestCsv = 16 << 20;
// After SIGTERM, the time flaresim has to end (its engine with it) before
// SIGKILL.
constexpr auto kGrace = std::chrono::seconds(10);

// The figure's unit from the ending of flaresim's column name.
std::pair<std::string, std::string> splitUnit(const std::string& column) {
    // Each ending begins with its underscore, so none is the ending of another ("x_mm" does not
    // end in "_m") and the order of the entries does not matter.
    static const std::pair<const char*, const char*> endings[] = {
        {"_ghz", "GHz"}, {"_dbi", "dBi"}, {"_db", "dB"},          {"_deg", "degrees"},
        {"_pct", "%"},   {"_mm", "mm"},   {"_cm", "cm"},          {"_m", "m"},
        {"_in", "in"},   {"_ft", "ft"},   {"_wl", "wavelengths"},
    };
    for (const auto& [ending, unit] : endings) {
        const std::string e(ending);
        // The strict comparison keeps a column that consists of an ending alone, such as "_mm",
        // whole and without unit, so the name is not left empty.
        if (column.size() > e.size() && column.compare(column.size() - e.size(), e.size(), e) == 0)
            return {column.substr(0, column.size() - e.size()), unit};
    }
    return {column, ""};
}

// An empty field is an absent value, not an error. Otherwise strtod must consume the whole field
// and give a finite value, so "1.5x", "nan" and an overflowing "1e999" all throw.
std::optional<double> number(const std::string& s) {
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size() || !std::isfinite(v)) throw RunError("\"" + s + "\" is not a number");
    return v;
}

}  // namespace

fs::path findFlaresim() { return process::findProgram("flaresim"); }

std::optional<std::string> simOptionFault(const std::vector<std::string>& options) {
    for (std::size_t i = 0; i < options.size(); ++i) {
        const std::string& a = options[i];
        // Without a '=' find gives npos and the whole argument is the name, so "--keep=x" and
        // "--keep x" are recognised alike.
        const std::string name = a.substr(0, a.find('='));
        if (name == "-o" || name == "--output" || name == "--cut")
            return a +
                   ": the sweep names flaresim's input and outputs itself (each run's TOR file, its "
                   "outputs beside it)";
        if (name == "-h" || name == "--help" || name == "--version") return a + ": gives no figures";
        if (name == "--method") return a + ": name the method with --sim";
        if (name == "--keep") {
            // The folder is the text after '=' or else the next argument. A --keep with nothing
            // after it gives an empty path, which passes the test below.
            const std::string dir = a.size() > name.size()   ? a.substr(name.size() + 1)
                                    : i + 1 < options.size() ? options[i + 1]
                                                             : std::string();
            const fs::path p(dir);
            // The search compares whole path components: "a..b" is allowed, while "a/../b" is
            // refused even though it would stay inside the folder.
            if (p.is_absolute() || std::find(p.begin(), p.end(), fs::path("..")) != p.end())
                return (a.size() > name.size() ? a : a + " " + dir) +
                       ": the folder is named inside each run's folder, where every run keeps its own";
        }
    }
    return std::nullopt;
}

std::vector<DesignFigure> simFigures(const std::string& csv, double designFrequency) {
    std::istringstream in(csv);
    std::string line;
    if (!std::getline(in, line)) throw RunError("it is empty");
    const std::vector<std::string> heading = csvFields(line);
    if (heading.empty() || heading[0] != "frequency_ghz")
        throw RunError("its first column is not frequency_ghz");
    // Empty until a data line has been taken. A line must have as many fields as the heading,
    // which is at least one, so the test after the loop can rely on it.
    std::vector<std::string> chosen;
    double distance = INFINITY;
    for (int n = 2; std::getline(in, line); ++n) {
        if (line.empty() || line == "\r") continue;
        std::vector<std::string> f = csvFields(line);
        if (f.size() != heading.size())
            throw RunError("line " + std::to_string(n) + " has " + std::to_string(f.size()) +
                           " fields, not " + std::to_string(heading.size()));
        // The width and frequency of every data line are checked, but the other fields are parsed
        // only for the chosen line.
        const std::optional<double> ghz = number(f[0]);
        if (!ghz) throw RunError("line " + std::to_string(n) + " has no frequency");
        // Without a design frequency the growing line number serves as the distance, so the first
        // data line stays chosen. With 10 GHz and lines at 9.5, 10.2 and 10.5 the distances are
        // 0.5, 0.2 and 0.5, and 10.2 is taken; on a tie the earlier line stays.
        const double d = designFrequency > 0 ? std::abs(*ghz - designFrequency) : n;
        if (d < distance) {
            distance = d;
            chosen = std::move(f);
        }
    }
    if (chosen.empty()) throw RunError("it holds no frequency");
    std::vector<DesignFigure> figures;
    for (std::size_t k = 0; k < heading.size(); ++k) {
        // The frequency column becomes a figure too: frequency_ghz gives the key "sim_frequency",
        // the label "Simulated frequency" and the unit GHz. Only the label has its underscores
        // replaced.
        auto [name, unit] = splitUnit(heading[k]);
        std::string words = name;
        std::replace(words.begin(), words.end(), '_', ' ');
        figures.push_back({"sim_" + name, "Simulated " + words, number(chosen[k]), unit});
    }
    return figures;
}

SimOutcome simulate(const SimSettings& settings, const fs::path& dir, const std::string& tor,
                    double designFrequency, const std::atomic<bool>* interrupted) {
    SimOutcome o;
    // A name that starts with '-' would be read as an option.
    const std::string file = tor.rfind('-', 0) == 0 ? "./" + tor : tor;
    // Only the last extension is dropped: "horn.v2.tor" gives "horn.v2-sim". The prefix is
    // relative to the run's folder, which is why the CSV is later looked up under dir.
    const std::string prefix = fs::path(file).replace_extension().string() + "-sim";
    std::vector<std::string> argv{settings.program.string(), file};
    // Both an empty method and "default" leave --method out, so that flaresim chooses for itself.
    if (!settings.method.empty() && settings.method != "default") {
        argv.push_back("--method");
        argv.push_back(settings.method);
    }
    argv.insert(argv.end(), settings.options.begin(), settings.options.end());
    argv.push_back("-o");
    argv.push_back(prefix);
    process::ChildSettings run;
    run.folder = dir;
    run.searchPath = false;
    // It stays in the sweep's process group, so that an interrupt from the
    // terminal reaches it as well.
    run.ownGroup = false;
    run.keptBytes = kKeptOutput;
    run.timeLimit = std::chrono::seconds(settings.timeLimit);
    run.grace = kGrace;
    // The lambda holds the caller's pointer, so the flag must live until runChild returns. With a
    // null pointer no stop test is installed.
    if (interrupted) run.stopRequested = [interrupted] { return interrupted->load(); };
    process::ChildResult r;
    try {
        r = process::runChild(argv, run);
    } catch (const process::ChildError& e) {
        // started stays false on this path, which tells the caller that there are no transcripts
        // to keep.
        o.report =
            "flaresweep: flaresim (" + settings.program.string() + ") cannot be started: " + e.reason();
        return o;
    }
    // The streams are moved out before the kind of ending is examined, so they are kept for failed
    // runs as well, and the code below must read o.err instead of r.err.
    o.started = true;
    o.out = std::move(r.out);
    o.err = std::move(r.err);
    // The time limit and the interrupt are tested before the signal, because a child ended for
    // either reason may also have died of a signal; the report then names the cause.
    if (r.timedOut) {
        o.report = "flaresweep: flaresim did not end within " + std::to_string(settings.timeLimit) +
                   " s (--sim-time-limit) and was ended";
    } else if (r.stopped) {
        o.report = "flaresweep: flaresim was ended by the sweep's interrupt";
    } else if (r.signal != 0) {
        o.report = "flaresweep: flaresim ended by signal " + process::signalName(r.signal);
    } else if (r.status != 0) {
        // The last line on the error stream is taken as the reason; the status is reported only
        // when there is no such line.
        const std::string why = process::lastLine(o.err);
        o.report = why.empty() ? "flaresweep: flaresim ended with status " + std::to_string(r.status) : why;
    } else {
        const std::string csvName = prefix + ".csv";
        try {
            std::error_code ec;
            // The size is tested before reading so that an oversized file is not loaded. An error
            // in finding the size is ignored here and left to the read that follows.
            const std::uintmax_t size = fs::file_size(dir / csvName, ec);
            if (!ec && size > kLargestCsv) throw RunError("it is larger than flaresim writes");
            o.figures = simFigures(readWholeFile(dir / csvName, csvName), designFrequency);
        } catch (const RunError& e) {
            // A message that already begins with the file's name is not given it twice. "it is
            // empty" from simFigures becomes "flaresweep: horn-sim.csv of flaresim: it is empty".
            const std::string what = e.what();
            o.report = "flaresweep: " +
                       (what.rfind(csvName + ":", 0) == 0 ? what : csvName + " of flaresim: " + what);
        }
    }
    return o;
}

}  // namespace horn::sweep
