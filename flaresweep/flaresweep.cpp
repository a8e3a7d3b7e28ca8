/*
 * Runs one dialogue program over a full grid of answers and gathers the outcomes into tables and
 * plots. Options are parsed and checked against each other first; then a trial run in a scratch
 * folder shows whether the replay stays inside its folder and asks for the keys being set, and
 * only after that do the designs run. They run either on a pool of threads here or as tasks of a
 * cluster array, which find the sweep through a job record in its folder and each leave a row
 * record. Both ways use the same function for a single run and the same writer of results, which
 * commits the tables before it reports missing or failed runs. Rows refer to their figures by
 * number, so rows and the FigureNames they were made with belong together.
 */
#include "flaresweep.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

#include "build_info.hpp"
#include "child_process.hpp"
#include "command_line.hpp"
#include "output_file.hpp"
#include "prompted_input.hpp"
#include "sweep_cluster.hpp"
#include "sweep_grid.hpp"
#include "sweep_plot.hpp"
#include "sweep_sim.hpp"
#include "sweep_table.hpp"
#include "text_io.hpp"

namespace horn {

namespace fs = std::filesystem;
using namespace sweep;

namespace {

// File numbers of the sweep's own files in a failure report.
constexpr int kTableUnit = 60;
constexpr int kPlotUnit = 61;
constexpr int kTranscriptUnit = 62;

// The console transcript in each run's folder, and beside it what the run
// showed on its error stream (warnings, its report or the reason of a stop).
const char* const kTranscript = "console.out";
// The warning note in writeResults spells this name out in its text, so the two have to change
// together.
const char* const kErrorTranscript = "console.err";

// HORN_TOOL_NAMES is joined to the literals around it, so it has to expand to a string literal
// itself.
const char* const kUsage =
    "Usage: flaresweep TOOL REPLAY [--set KEY=VALUES]... [--out DIR] [--csv FILE]\n"
    "                  [--json FILE] [--plot KEY]... [--jobs N]\n"
    "                  [--sim METHOD [--sim-option ARG]... [--sim-time-limit S]]\n"
    "                  [--cluster slurm [--partition P] [--tasks-at-once N]\n"
    "                   [--sbatch-option OPT]... [--no-wait] [--allow-local]]\n"
    "       flaresweep --collect DIR\n"
    "       flaresweep --resume DIR [--no-wait]\n"
    "       flaresweep --task DIR N\n"
    "       flaresweep TOOL --keys\n"
    "Runs the dialogue of TOOL from the replay file REPLAY once for every\n"
    "combination of the values set, each run in its own folder\n"
    "DIR/<n>-<key>=<value>..., and writes a table of every design: the values\n"
    "set, the exit status and report, and the design figures.\n"
    "TOOL is " HORN_TOOL_NAMES
    ".\n"
    "\n"
    "  --set KEY=VALUES  answer the question KEY with each of VALUES: a list 8,9,10\n"
    "                    or a range START:END:STEP (END included); several --set\n"
    "                    give the full grid, the last one varying fastest\n"
    "  --keys            list the keys of TOOL's questions with their prompts\n"
    "  --out DIR         the folder of the runs (default: REPLAY without extension)\n"
    "  --csv FILE        write the table as CSV to FILE (default: DIR/sweep.csv when\n"
    "                    no --json is given)\n"
    "  --json FILE       write the table as JSON to FILE\n"
    "  --plot KEY        draw each design figure against the set KEY as\n"
    "                    DIR/<figure>-vs-<KEY>.svg\n"
    "  --jobs N          run N designs at once (default: the number of cores, at\n"
    "                    most 4)\n"
    "  --sim METHOD      run flaresim on each run's TOR file with --method METHOD\n"
    "                    (aperture, modes, fdtd; default: flaresim's own) and add\n"
    "                    its figures at the design frequency as columns sim_...\n"
    "  --sim-option ARG  pass ARG to flaresim (repeat for each argument:\n"
    "                    --sim-option --reflector --sim-option 0.4)\n"
    "  --sim-time-limit S\n"
    "                    end a flaresim run after S seconds (default 3600)\n"
    "  --cluster slurm   run every design as a task of one Slurm job array; DIR\n"
    "                    must be on a file system the nodes share\n"
    "  --partition P     the Slurm partition of the array\n"
    "  --tasks-at-once N at most N tasks of the array at once\n"
    "  --sbatch-option OPT  one more argument of sbatch (--time=30, --mem=4G, ...)\n"
    "  --no-wait         print the array's job id and end; --collect writes the table\n"
    "  --allow-local     let DIR be under /tmp or another place only this machine\n"
    "                    sees (a cluster of this machine alone)\n"
    "  --collect DIR     follow the array of the sweep in DIR to its end and write\n"
    "                    its table\n"
    "  --resume DIR      submit the runs of the sweep in DIR without a finished row\n"
    "  --task DIR N      run N (from 1) of the sweep in DIR: what each task does\n"
    "  -h, --help        show this help and end\n"
    "      --version     show the version and end\n"
    "\n"
    "Exit status: 0 every run ended normally, 1 a run failed, the sweep was\n"
    "interrupted or an error report.\n";

// What the command line said, before any of it is acted upon. An empty optional means the option
// was not given, which the checks for repeated and conflicting options rely on.
struct Options {
    bool help = false, version = false, keys = false;
    std::vector<std::string> positional;
    std::vector<std::string> sets;
    std::optional<std::string> out, csv, json;
    std::vector<std::string> plots;
    std::optional<unsigned> jobs;
    // --task takes two values: task holds the folder and taskRun the run's number, still as text
    // because its upper bound is known only once the grid has been read.
    std::optional<std::string> cluster, collect, resume, task, taskRun;
    ClusterOptions slurm;
    bool clusterOption = false;  // an option of a cluster sweep was given
    bool noWait = false, allowLocal = false;
    std::optional<std::string> sim;
    std::vector<std::string> simOptions;
    std::optional<int> simTimeLimit;
};

[[noreturn]] void usageError(const std::string& text) { horn::usageError("flaresweep", text); }

// A whole number from 1 to `most`, or the usage error `fault`.
unsigned parseWhole(const std::string& text, unsigned most, const std::string& fault) {
    unsigned n = 0;
    // The length is held to that of `most`, so the sum cannot overflow for a text that passes. For
    // 1024 that allows four characters: "0008" gives 8, "00008" is refused.
    bool ok = !text.empty() && text.size() <= std::to_string(most).size();
    for (char c : text) {
        if (c < '0' || c > '9') ok = false;
        // Goes on after a bad character too; the unsigned arithmetic may then wrap, but ok is
        // already false and the number is not used.
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    if (!ok || n < 1 || n > most) usageError(fault);
    return n;
}

unsigned parseJobs(const std::string& text) {
    return parseWhole(text, 1024, "--jobs " + text + ": a whole number from 1 to 1024");
}

int parseTimeLimit(const std::string& text) {
    return static_cast<int>(parseWhole(
        text, 1000000, "--sim-time-limit " + text + ": a whole number of seconds from 1 to 1000000"));
}

unsigned parseTasksAtOnce(const std::string& text) {
    return parseWhole(text, static_cast<unsigned>(kMaxRuns),
                      "--tasks-at-once " + text + ": a whole number from 1 to " + std::to_string(kMaxRuns));
}

// One pass over the arguments, in which each branch fetches its value through value() or once().
// The first fault met ends the program's run as a usage error. Rules that need the whole command
// line, such as --sim-option without --sim, wait until after the loop or are left to the flow
// functions.
Options parseOptions(const std::vector<std::string>& args) {
    Options o;
    bool onlyPositional = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // --opt=value as well as --opt value.
        const auto inlined = onlyPositional ? std::nullopt : inlineValue(args[i]);
        // Refers to the argument itself and not to a position, so it still names the option after
        // value() has moved i on to the next argument.
        const std::string& a = inlined ? inlined->first : args[i];
        // Set by value() and tested after the chain of branches: with --keys=x there is an inline
        // value that no branch took, and the option is refused for it.
        bool valueTaken = false;
        auto value = [&]() -> const std::string& {
            valueTaken = true;
            if (inlined) return inlined->second;
            if (i + 1 >= args.size()) usageError("option " + a + " needs a value");
            return args[++i];
        };
        // For options that may be given once and whose value may not be empty. The slot doubles as
        // the record that the option was seen.
        auto once = [&](std::optional<std::string>& slot) {
            if (slot) usageError("option " + a + " is given twice");
            slot = value();
            if (slot->empty()) usageError("option " + a + " needs a file name");
        };
        // An empty argument and a lone "-" count as positional, and after "--" so does everything
        // else, so a replay file whose name begins with a dash can still be given.
        if (onlyPositional || a.empty() || a[0] != '-' || a == "-") {
            o.positional.push_back(a);
        } else if (a == "--") {
            onlyPositional = true;
        } else if (a == "-h" || a == "--help") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--keys") {
            o.keys = true;
        } else if (a == "--set") {
            o.sets.push_back(value());
        } else if (a == "--out") {
            once(o.out);
        } else if (a == "--csv") {
            once(o.csv);
        } else if (a == "--json") {
            once(o.json);
        } else if (a == "--plot") {
            o.plots.push_back(value());
        } else if (a == "--jobs") {
            if (o.jobs) usageError("option --jobs is given twice");
            o.jobs = parseJobs(value());
        } else if (a == "--sim") {
            if (o.sim) usageError("option --sim is given twice");
            o.sim = value();
            const auto& methods = sweep::kSimMethods;
            if (std::find(std::begin(methods), std::end(methods), *o.sim) == std::end(methods))
                usageError("--sim " + *o.sim + ": the method is aperture, modes, fdtd or default");
        } else if (a == "--sim-option") {
            o.simOptions.push_back(value());
        } else if (a == "--sim-time-limit") {
            if (o.simTimeLimit) usageError("option --sim-time-limit is given twice");
            o.simTimeLimit = parseTimeLimit(value());
        } else if (a == "--cluster") {
            once(o.cluster);
            if (*o.cluster != "slurm") usageError("--cluster " + *o.cluster + ": the cluster is slurm");
        } else if (a == "--partition") {
            if (o.slurm.partition) usageError("option --partition is given twice");
            o.slurm.partition = value();
            o.clusterOption = true;
        } else if (a == "--tasks-at-once") {
            if (o.slurm.tasksAtOnce) usageError("option --tasks-at-once is given twice");
            o.slurm.tasksAtOnce = parseTasksAtOnce(value());
            o.clusterOption = true;
        } else if (a == "--sbatch-option") {
            o.slurm.sbatchOptions.push_back(value());
            o.clusterOption = true;
        } else if (a == "--no-wait") {
            o.noWait = true;
        } else if (a == "--allow-local") {
            o.allowLocal = true;
            o.clusterOption = true;
        } else if (a == "--collect") {
            once(o.collect);
        } else if (a == "--resume") {
            once(o.resume);
        } else if (a == "--task") {
            once(o.task);
            // With --task=DIR the second call of value() would return DIR again instead of the
            // run's number, so the inline form is refused.
            if (inlined) usageError("option --task takes DIR and N");
            o.taskRun = value();
        } else {
            usageError("unknown option " + a);
        }
        if (inlined && !valueTaken) usageError("option " + a + " takes no value");
    }
    // When both options lack --sim, the message names --sim-option.
    if (!o.sim && (!o.simOptions.empty() || o.simTimeLimit))
        usageError(std::string(o.simOptions.empty() ? "--sim-time-limit" : "--sim-option") +
                   " needs --sim METHOD");
    if (const auto fault = simOptionFault(o.simOptions)) usageError("--sim-option " + *fault);
    return o;
}

std::string joined(const std::vector<std::string>& names) {
    std::string s;
    for (const std::string& n : names) s += (s.empty() ? "" : ", ") + n;
    return s;
}

// The pointer leads into the tool's own list, so it is good only as long as the tool is; a null
// means that the tool has no such question.
const QuestionKey* findKey(const SweepTool& tool, const std::string& key) {
    for (const QuestionKey& k : tool.keys)
        if (k.key == key) return &k;
    return nullptr;
}

// The prompt as a label: its lines joined, without the blanks around.
std::string promptLabel(const std::string& prompt) {
    // Line breaks become blanks, a blank is kept only after something that is not blank, and the
    // trailing one is cut at the end. A prompt "\n  Length\n(mm) " gives "Length (mm)".
    std::string label;
    for (char c : prompt) {
        const char b = c == '\n' || c == '\r' ? ' ' : c;
        if (b != ' ' || (!label.empty() && label.back() != ' ')) label += b;
    }
    while (!label.empty() && label.back() == ' ') label.pop_back();
    return label;
}

// The question in words, or by its key.
std::string labelOf(const QuestionKey& k) { return k.label.empty() ? k.key : k.label; }

void listKeys(Io& io, const SweepTool& tool) {
    // The widest key sets the column, and two blanks follow it, so that the prompts line up.
    std::size_t width = 0;
    for (const QuestionKey& k : tool.keys) width = std::max(width, k.key.size());
    std::string text;
    for (const QuestionKey& k : tool.keys) {
        text += k.key;
        text.append(width + 2 - k.key.size(), ' ');
        text += promptLabel(k.prompt) + "\n";
    }
    io.out.write(text);
}

// A console transcript written as it is, complete or not at all (beside a
// transcript of another sweep into the same folder): `name` in `dir`, as
// a failure report names it.
void writeTranscript(const fs::path& dir, const std::string& name, const std::string& text) {
    OutputFile file(dir, name, kTranscriptUnit);
    file.text(text);
    file.commit();
}

// An output file of a run that is not inside the run's folder: every run
// would replace the one before it.
std::optional<std::string> escapingFile(const RunOutcome& o) {
    // Looks at the path component by component: "../a.tor" escapes and "a..b" does not.
    // "plots/../a.tor" is refused as well, although it would end up inside. The first such name is
    // returned, for the report.
    for (const std::string& name : o.files) {
        const fs::path p(name);
        if (p.is_absolute() || std::find(p.begin(), p.end(), fs::path("..")) != p.end()) return name;
    }
    return std::nullopt;
}

std::string escapeReport(const std::string& name) {
    return "the dialogue writes " + name +
           " outside the run's folder, where every run would replace the last one's; name it without a "
           "folder";
}

// One run of the grid in its folder.
// The run's TOR file, or none.
std::optional<std::string> torFile(const RunOutcome& o) {
    for (const std::string& name : o.files) {
        std::string ext = fs::path(name).extension().string();
        // The extension is compared in lower case, so HORN.TOR counts too. The parameter is
        // unsigned char because tolower is undefined for negative values.
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        if (ext == ".tor") return name;
    }
    return std::nullopt;
}

// flaresim on the run's TOR file: its figures after the design's, or the
// row's failure with flaresim's reason.
void simulateRun(const SimSettings& sim, const fs::path& runDir, const std::string& folder,
                 const fs::path& dir, const std::atomic<bool>* interrupted, RunOutcome& o) {
    // Works on the outcome in place: it may turn a normal end into a failure, and it adds the
    // figures. `runDir` is where the TOR file lies, while `dir` is the folder of all the runs,
    // from which the transcripts are named.
    const auto tor = torFile(o);
    if (!tor) {
        o.status = kExitError;
        o.report = "flaresweep: the run wrote no TOR file for flaresim";
        return;
    }
    SimOutcome s = simulate(sim, runDir, *tor, o.frequency, interrupted);
    // A simulation that never started has nothing to show. One that started and failed still gets
    // its transcripts, written before the report is looked at.
    if (s.started) {
        const process::StreamFiles kept = process::streamFiles("flaresim");
        writeTranscript(dir, folder + "/" + kept.out, s.out);
        writeTranscript(dir, folder + "/" + kept.err, s.err);
    }
    if (!s.report.empty()) {
        o.status = kExitError;
        o.report = s.report;
    }
    // Appended even beside a failure report, so whatever figures came back stay in the row, behind
    // those of the design.
    o.figures.insert(o.figures.end(), s.figures.begin(), s.figures.end());
}

// Does one design from folder to finished row. An exception from the dialogue or the simulation
// becomes the row's status and report, so one bad design does not end the sweep; on a worker
// thread an exception that got out would end the whole program. `names` is shared by all the
// workers and is used outside runGrid's mutex.
SweepRow runOne(const SweepTool& tool, const Grid& grid, const RunRequest& dialogue, const fs::path& dir,
                std::size_t i, const SimSettings* sim, const std::atomic<bool>* interrupted,
                FigureNames& names) {
    const std::vector<std::string> values = grid.values(i);
    // A copy for each run: the folder and the answers added below must not reach the other runs,
    // which start from the same dialogue.
    RunRequest request = dialogue;
    request.dir = dir / grid.folderName(i);
    for (std::size_t k = 0; k < grid.sets().size(); ++k)
        request.answers.emplace_back(grid.sets()[k].key, values[k]);
    RunOutcome o;
    try {
        // The folder by one call: the runs' folders are made one at a time
        // under the lock of the folder of the runs, and a look-up of the
        // name before (as create_directories does) waits for that lock too.
        // A folder of an earlier sweep is used again; any other failure is
        // reported as create_directories reports it.
        if (::mkdir(request.dir.c_str(), 0777) != 0) fs::create_directories(request.dir);
        o = tool.run(request);
        // Unless the run named a file of its own so.
        for (const auto& [name, text] :
             {std::pair{kTranscript, &o.console}, std::pair{kErrorTranscript, &o.errors}})
            if (std::find(o.files.begin(), o.files.end(), name) == o.files.end())
                writeTranscript(dir, grid.folderName(i) + "/" + name, *text);
    } catch (const std::exception& e) {
        o.status = kExitError;
        o.report = std::string("flaresweep: ") + e.what();
    }
    // Tested whatever the status is, so an escaping file replaces the report of a run that failed
    // for another reason.
    if (const auto outside = escapingFile(o)) {
        o.status = kExitError;
        o.report = "flaresweep: " + escapeReport(*outside);
    } else if (o.status == kExitNormal) {
        // Another set value took the dialogue down a branch without this
        // question: the run is not the design the row claims.
        for (const SetValues& s : grid.sets())
            if (std::find(o.askedKeys.begin(), o.askedKeys.end(), s.key) == o.askedKeys.end()) {
                o.status = kExitError;
                o.report = "flaresweep: the run did not ask " + s.key + ", so its value was not used";
                break;
            }
        // The status is read again because the loop above may have changed it: only a design that
        // ended normally and asked for each key of the grid is worth simulating.
        if (o.status == kExitNormal && sim) {
            try {
                simulateRun(*sim, request.dir, grid.folderName(i), dir, interrupted, o);
            } catch (const std::exception& e) {
                o.status = kExitError;
                o.report = std::string("flaresweep: ") + e.what();
            }
        }
    }
    return SweepRow(i, o, names);
}

std::string duration(double seconds) {
    // Rounded before it is split, so the seconds cannot come out as 60: 59.4 gives "59 s", 59.6
    // gives "1 min 00 s" and 65 gives "1 min 05 s".
    const long s = std::lround(seconds);
    if (s < 60) return std::to_string(s) + " s";
    const std::string sec = std::to_string(s % 60);
    return std::to_string(s / 60) + " min " + (sec.size() < 2 ? "0" : "") + sec + " s";
}

// Every run of the grid, `jobs` at a time; the finished rows in the
// grid's order.  No run starts after an interrupt.
std::vector<SweepRow> runGrid(Io& io, const SweepEnvironment& env, const SweepTool& tool, const Grid& grid,
                              const RunRequest& dialogue, const fs::path& dir, unsigned jobs,
                              const SimSettings* sim, FigureNames& names) {
    const std::size_t total = grid.size();
    // One slot per run, filled in whatever order the workers finish and read in the grid's order
    // at the end. A slot left empty is a run that an interrupt kept from starting.
    std::vector<std::optional<SweepRow>> slots(total);
    std::mutex mutex;
    std::condition_variable changed;
    // These counters, `active` and the slots are guarded by `mutex` while workers live. `next` is
    // the first run not handed out yet, `done` counts the rows stored, and `active` counts the
    // workers that have not left their loop.
    std::size_t next = 0, done = 0;
    unsigned active = 0;
    // The flag may be absent, in which case nothing interrupts the grid.
    auto stopped = [&] { return env.interrupted && env.interrupted->load(); };

    auto worker = [&] {
        for (;;) {
            std::size_t i;
            {
                std::lock_guard lock(mutex);
                // The break also leaves the block that owns the lock, so taking the mutex again
                // after the loop does not deadlock. A worker already in a run finishes it and
                // stores its row before it comes back here and sees the interrupt.
                if (next == total || stopped()) break;
                i = next++;
            }
            // Done without the mutex; held here, it would make the runs follow one another instead
            // of overlapping.
            SweepRow row = runOne(tool, grid, dialogue, dir, i, sim, env.interrupted, names);
            std::lock_guard lock(mutex);
            slots[i] = std::move(row);
            ++done;
            // A wake-up per run serves the progress line alone; the end of the work is announced
            // when a worker lowers `active`.
            if (env.progress) changed.notify_all();
        }
        std::lock_guard lock(mutex);
        --active;
        changed.notify_all();
    };

    // Never more threads than runs: 8 jobs for a grid of 3 start 3.
    const unsigned threads = static_cast<unsigned>(std::min<std::size_t>(jobs, total));
    std::vector<std::thread> pool;
    {
        std::lock_guard lock(mutex);
        // Set to the full number before a thread exists, so a worker that finishes at once cannot
        // take it below zero, and the loop below cannot see zero while threads are still being
        // started.
        active = threads;
    }
    for (unsigned t = 0; t < threads; ++t) {
        try {
            pool.emplace_back(worker);
        } catch (const std::system_error&) {
            // No more threads to be had: the ones started do the work.
            std::lock_guard lock(mutex);
            // Threads t and later will never run, so they must not be waited for: with 4 wanted
            // and a failure at t = 2, two are taken off and two remain. Throwing is possible only
            // while the pool is empty, because destroying a thread that was not joined ends the
            // program.
            active -= threads - t;
            if (pool.empty()) throw RunError("no thread can be started for the runs");
            break;
        }
    }

    const auto start = std::chrono::steady_clock::now();
    {
        std::unique_lock lock(mutex);
        // A count that `done` cannot have, so the first pass already shows "0 of N runs".
        std::size_t shown = static_cast<std::size_t>(-1);
        for (;;) {
            // Read before the line is written and tested after it, all under one lock, so the
            // final count is shown before the loop ends.
            const bool finished = active == 0;
            if (env.progress && done != shown) {
                shown = done;
                const double elapsed =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                std::string line =
                    "\rflaresweep: " + std::to_string(done) + " of " + std::to_string(total) + " runs";
                // The time left is the mean time per finished run so far times the runs still to
                // finish: 10 of 40 runs in 50 s give 50 / 10 * 30 = 150, "about 2 min 30 s left".
                // Before the first run ends there is no mean, and after the last one nothing is
                // left.
                if (done > 0 && done < total)
                    line +=
                        ", about " +
                        duration(elapsed / static_cast<double>(done) * static_cast<double>(total - done)) +
                        " left";
                // Erases the rest of the line, where a longer text written before would otherwise
                // show through behind a shorter one.
                line += "\x1b[K";
                io.err.write(line);
                io.err.flush();
            }
            if (finished) break;
            // Gives up the mutex while it waits, so that workers can store their rows. Waking
            // early or by the time limit does no harm, since the loop tests everything afresh.
            changed.wait_for(lock, std::chrono::milliseconds(200));
        }
    }
    // Every worker uses the locals of this function by reference, so all of them have to end
    // before the slots are moved out and the function returns.
    for (std::thread& t : pool) t.join();
    if (env.progress) {
        io.err.write("\n");
        io.err.flush();
    }

    std::vector<SweepRow> rows;
    for (std::optional<SweepRow>& s : slots)
        if (s) rows.push_back(std::move(*s));
    return rows;
}

// A file of lines among the sweep's files, committed with them.
void writeLines(std::deque<OutputFile>& files, const fs::path& dir, const std::string& name, int unit,
                const std::vector<std::string>& lines) {
    // A deque leaves the files it already holds in place when another is added at its end. The
    // lines are only gathered here; the commit is left to writeResults.
    OutputFile& file = files.emplace_back(dir, name, unit);
    for (const std::string& l : lines) file.line(l);
}

// The table written by `format` (csvLines or jsonLines).
void writeTable(OutputFile& file, const SweepTable& table,
                void (*format)(const SweepTable&, const std::function<void(const std::string&)>&)) {
    format(table, [&](const std::string& l) { file.line(l); });
}

// An axis: the quantity in words and its unit, "10 dB E-plane beamwidth
// (deg)".
std::string axisName(const std::string& name, const std::string& unit) {
    // A figure without unit keeps its bare name, so no empty brackets appear on the axis.
    if (unit.empty()) return name;
    return name + " (" + (unit == "degrees" ? std::string("deg") : unit) + ")";
}

// The pictures of every figure against `key` that any run gave a value.
void writePlots(std::deque<OutputFile>& files, const fs::path& dir, const SweepTool& tool,
                const std::string& replayName, const Grid& grid, const FigureNames& names,
                const std::vector<SweepRow>& rows, const std::string& key) {
    const std::vector<SetValues>& sets = grid.sets();
    // The key has to be one of the grid's sets, since the search has no end of its own;
    // flaresweepFlow refuses any --plot key that is not.
    std::size_t keyAt = 0;
    while (sets[keyAt].key != key) ++keyAt;

    // The figures in the table's order, with the label and unit of their
    // first appearance.
    const SweepTable table(grid, names, rows);
    std::vector<std::string> order;
    std::map<std::string, FigureName> first;
    // Only finite values count, so a figure that no run produced gets no picture. The emplace
    // succeeds once per key, which keeps the label and unit of the first run that had a value.
    for (const SweepRow& r : rows)
        for (const auto& [number, value] : r.figures)
            if (value && std::isfinite(*value) && first.emplace(names[number].key, names[number]).second)
                order.push_back(names[number].key);
    std::vector<std::string> ordered;
    // A heading belongs to a figure when it is the key itself or the key followed by " [". The
    // bracket is part of the test so that one key cannot match a longer one that merely begins
    // with it.
    for (const std::string& h : table.header())
        for (const std::string& k : order)
            if (h == k || h.rfind(k + " [", 0) == 0) ordered.push_back(k);

    // The series: one a combination of the other set values, in the grid's
    // order of first appearance.
    std::vector<std::string> seriesNames;
    std::map<std::string, std::size_t> seriesAt;
    std::vector<std::size_t> rowSeries;
    std::vector<double> xs;
    // A series is named by the set values other than the plotted one. With a=1,2 and b=5,6 plotted
    // against a, the four rows fall into the series "b=5" and "b=6"; with a single --set the name
    // is empty and all the rows form one series.
    for (const SweepRow& r : rows) {
        const std::vector<std::string> values = grid.values(r.index);
        std::string name;
        for (std::size_t k = 0; k < sets.size(); ++k)
            if (k != keyAt) name += (name.empty() ? "" : ", ") + sets[k].key + "=" + values[k];
        auto [it, added] = seriesAt.emplace(name, seriesNames.size());
        if (added) seriesNames.push_back(name);
        rowSeries.push_back(it->second);
        // No test of the text is needed here: flaresweepFlow has already passed each value of a
        // plotted key through isNumber.
        xs.push_back(std::strtod(values[keyAt].c_str(), nullptr));
    }

    // The swept answer in words with its unit: a length in the runs' unit.
    const QuestionKey& question = *findKey(tool, key);
    std::string xUnit = question.unit;
    // kLengthAnswer is a marker in place of a unit, so the unit is looked up in the rows; a row
    // that has none is passed over.
    if (xUnit == kLengthAnswer) {
        for (const SweepRow& r : rows)
            if (!r.lengthUnit.empty() && xUnit != r.lengthUnit)
                xUnit = xUnit == kLengthAnswer ? r.lengthUnit : std::string(kLengthAnswer);
    }
    // The article is dropped for the axis, "the flare length" becoming "flare length", and a
    // question without a label goes by its key.
    std::string xName = question.label.rfind("the ", 0) == 0 ? question.label.substr(4) : question.label;
    if (xName.empty()) xName = key;

    for (const std::string& fk : ordered) {
        const FigureName& f = first.at(fk);
        PlotSpec spec;
        spec.title = f.label;
        spec.xLabel = axisName(xName, xUnit);
        spec.xNote = promptLabel(question.prompt);
        spec.yLabel = axisName(f.label, f.unit);
        spec.about = tool.name + ", " + replayName + ": " + std::to_string(rows.size()) +
                     (rows.size() == 1 ? " run" : " runs");
        for (const std::string& n : seriesNames) spec.series.push_back({n, {}});
        for (std::size_t r = 0; r < rows.size(); ++r) {
            // Stays empty when the run has no finite value of this figure, or has it in a unit
            // other than the one on the axis. The point is added all the same, so each row has its
            // place in its series.
            std::optional<double> y;
            for (const auto& [number, value] : rows[r].figures)
                if (names[number].key == fk && names[number].unit == f.unit && value && std::isfinite(*value))
                    y = value;
            spec.series[rowSeries[r]].points.emplace_back(xs[r], y);
        }
        // The values of a --set may be listed in any order, such as 10,8,9, so the points are
        // sorted by x; points of equal x keep the order of the rows.
        for (PlotSeries& s : spec.series)
            std::stable_sort(s.points.begin(), s.points.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
        writeLines(files, dir, fk + "-vs-" + key + ".svg", kPlotUnit, drawPlot(spec));
    }
}

// The table files, opened before the first run, so that a name that
// cannot be written is reported before the work is done: CSV and JSON
// named relative to `base`, DIR/sweep.csv when neither is named.
struct TableFiles {
    std::optional<OutputFile> csv, json;
};

TableFiles openTables(const fs::path& base, const fs::path& dir, const std::optional<std::string>& csv,
                      const std::optional<std::string>& json) {
    TableFiles t;
    if (csv)
        t.csv.emplace(base, *csv, kTableUnit);
    else if (!json)
        t.csv.emplace(dir, "sweep.csv", kTableUnit);
    if (json) t.json.emplace(base, *json, kTableUnit);
    return t;
}

// The table and pictures of the rows, and the sweep's end: an error report
// when runs are missing (an interrupt) or failed, a warning for warnings.
void writeResults(Io& io, const SweepTool& tool, const std::string& replayName, const Grid& grid,
                  const FigureNames& names, const std::vector<SweepRow>& rows, const fs::path& dir,
                  TableFiles& tables, const std::vector<std::string>& plotKeys) {
    const SweepTable table(grid, names, rows);
    // The tables and the pictures, replaced together.
    OutputSet files;
    // Both formats are written from the same table, and each only if openTables opened a file for
    // it.
    if (tables.csv) {
        writeTable(*tables.csv, table, csvLines);
        files.add(*tables.csv);
    }
    if (tables.json) {
        writeTable(*tables.json, table, jsonLines);
        files.add(*tables.json);
    }
    std::deque<OutputFile> plots;
    for (const std::string& p : plotKeys) writePlots(plots, dir, tool, replayName, grid, names, rows, p);
    for (OutputFile& f : plots) files.add(f);
    // Committed before any of the checks below can throw, so that an interrupted or partly failed
    // sweep still leaves its tables and pictures.
    files.commit();

    // Missing runs are reported ahead of failed ones. The missing are known by number alone, since
    // a run that never started has no row.
    if (rows.size() < grid.size())
        throw RunError("interrupted after " + std::to_string(rows.size()) + " of " +
                       std::to_string(grid.size()) + " runs; the table holds the finished ones");
    const auto failed =
        std::count_if(rows.begin(), rows.end(), [](const SweepRow& r) { return r.status != 0; });
    const auto warned =
        std::count_if(rows.begin(), rows.end(), [](const SweepRow& r) { return !r.warnings.empty(); });
    // Counts the warnings, where `warned` counts the runs that have any: one run with 1 and
    // another with 2, among 8, give "3 warnings in 2 of 8 runs".
    std::size_t warnings = 0;
    for (const SweepRow& r : rows) warnings += r.warnings.size();
    const std::string warningNote =
        warnings == 0 ? ""
                      : std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings") + " in " +
                            std::to_string(warned) + " of " + std::to_string(rows.size()) +
                            " runs (see the warnings column and each run's console.err)";
    // Warnings go into the failure report when there is one, and are shown on their own only when
    // every run ended normally.
    if (failed > 0)
        throw RunError(std::to_string(failed) + " of " + std::to_string(rows.size()) +
                       " runs did not end normally (see the status and report columns)" +
                       (warningNote.empty() ? "" : "; " + warningNote));
    if (!warningNote.empty()) warn(io, warningNote);
}

// The progress of an array: the runs with their row.
void showClusterProgress(Io& io, const fs::path& dir, const Grid& grid) {
    // Counted afresh from the folders at each call, since the runs are other processes and share
    // no counter with this one.
    const std::size_t left = unfinishedRuns(dir, grid).size();
    io.err.write("\rflaresweep: " + std::to_string(grid.size() - left) + " of " +
                 std::to_string(grid.size()) + " runs\x1b[K");
    io.err.flush();
}

// Follows every array of the sweep to its end, then writes the table.
void finishCluster(Io& io, const SweepEnvironment& env, const fs::path& dir, const SweepJob& job,
                   const Grid& grid, const SweepTool& tool, TableFiles tables) {
    FollowEnvironment follow;
    follow.interrupted = env.interrupted;
    if (env.progress) follow.onPoll = [&] { showClusterProgress(io, dir, grid); };
    bool complete = true;
    // followArray stands first on purpose: with `complete` in front, the short circuit would skip
    // the later arrays as soon as one had returned false.
    for (const Submission& s : job.submissions) complete = followArray(s.jobId, follow) && complete;
    if (env.progress) {
        // Shown once more after the last poll, for the runs that have ended since then.
        showClusterProgress(io, dir, grid);
        io.err.write("\n");
        io.err.flush();
    }
    FigureNames names;
    const std::vector<SweepRow> rows = clusterRows(dir, job, grid, names, complete);
    writeResults(io, tool, job.replay, grid, names, rows, dir, tables, job.plots);
}

// Submits `runs` as one array, records it in the job, and unless told not
// to wait follows it and writes the table; else shows its job id.
void submitRuns(Io& io, const SweepEnvironment& env, const fs::path& dir, SweepJob& job, const Grid& grid,
                const SweepTool& tool, const std::vector<std::size_t>& runs, bool wait, TableFiles tables) {
    // The tasks read the job, so it is there before they start.
    writeJob(dir, job);
    const std::string id = submitArray(dir, job, runs);
    // The id is known only after the submission, so the job is written a second time. Through this
    // record --collect and --resume find the array later, from another process.
    job.submissions.push_back({id, runs});
    writeJob(dir, job);
    if (!wait) {
        // Leaves without committing the tables; they are written when --collect follows the array
        // to its end.
        io.out.write(id + "\n");
        return;
    }
    finishCluster(io, env, dir, job, grid, tool, std::move(tables));
}

// The folder of a sweep submitted with --cluster: the row of one task,
// the table of the arrays, or the unfinished runs submitted again.
void clusterFolderFlow(Io& io, const SweepEnvironment& env, const Options& o) {
    // Each of the three names the sweep's folder for a different purpose, so two of them at once
    // would leave open what to do.
    if ((o.task ? 1 : 0) + (o.collect ? 1 : 0) + (o.resume ? 1 : 0) > 1)
        usageError("--task, --collect and --resume are given alone");
    // Everything about the sweep comes from its job record, so an option that would change it is
    // refused instead of being silently ignored. --no-wait is the exception, and only for
    // --resume, the one of the three that submits anything.
    if (!o.positional.empty() || !o.sets.empty() || o.out || o.csv || o.json || !o.plots.empty() || o.jobs ||
        o.cluster || o.clusterOption || o.keys || (o.noWait && !o.resume))
        usageError(std::string(o.task      ? "--task"
                               : o.collect ? "--collect"
                                           : "--resume") +
                   " takes the folder of a sweep alone" + (o.resume ? " (and --no-wait)" : ""));
    const std::string& dirName = o.task ? *o.task : o.collect ? *o.collect : *o.resume;
    const fs::path dir = io.dir / dirName;
    SweepJob job = readJob(dir);
    const SweepTool* tool = env.findTool(job.tool);
    if (!tool)
        throw RunError(dirName + ": the sweep is one of " + job.tool + ", which this flaresweep lacks");
    // The later code dereferences findKey's result for a plotted key without a test, so a recorded
    // key that this tool lacks has to be refused here.
    for (const SetValues& s : job.sets)
        if (!findKey(*tool, s.key)) throw RunError(dirName + ": " + job.tool + " has no question " + s.key);
    const Grid grid(job.sets);
    if (o.task) {
        std::size_t n = 0;
        // A character that is no digit, or a further digit once n has reached kMaxRuns, sets n to
        // kMaxRuns + 1, and there it stays: "3x4" goes 3, then kMaxRuns + 1 twice, and does not
        // end as 4. The bound also keeps n from overflowing on a long text.
        for (char c : *o.taskRun)
            n = c >= '0' && c <= '9' && n < kMaxRuns ? n * 10 + (c - '0') : kMaxRuns + 1;
        if (o.taskRun->empty() || n < 1 || n > grid.size())
            usageError("--task " + dirName + " " + *o.taskRun + ": a run from 1 to " +
                       std::to_string(grid.size()));
        FigureNames names;
        // Runs are numbered from 1 on the command line and from 0 in the grid. The dialogue goes
        // in without answers or folder, which runOne fills in for its run.
        const SweepRow row = runOne(*tool, grid, {job.replay, job.start, {}, {}}, dir, n - 1,
                                    job.sim ? &*job.sim : nullptr, env.interrupted, names);
        // Written for a failed design as well: its status travels in the record, and the process
        // that collects the rows reports it.
        writeRowRecord(dir / grid.folderName(n - 1), row, names);
        return;
    }
    // Only --resume is held back by an active array, since submitting again could put two tasks
    // into the same run's folder. --collect is meant for arrays that still run.
    for (const Submission& s : job.submissions)
        if (o.resume && arrayActive(s.jobId))
            throw RunError(dirName + ": its array " + s.jobId +
                           " has tasks pending or running; flaresweep --collect " + dirName + " follows it");
    // Opened with --no-wait too, so that a name that cannot be written is
    // reported now; the collection opens them again.
    TableFiles tables = openTables(job.start, dir, job.csv, job.json);
    const std::vector<std::size_t> runs = o.resume ? unfinishedRuns(dir, grid) : std::vector<std::size_t>{};
    // Reached by --collect, which has no runs to submit, and by --resume when every run already
    // has its row; both then just follow the arrays and write the table.
    if (runs.empty()) {
        finishCluster(io, env, dir, job, grid, *tool, std::move(tables));
        return;
    }
    // Done before the submission, because the new tasks may start at once.
    forgetTaskFailures(dir, grid, runs);
    submitRuns(io, env, dir, job, grid, *tool, runs, !o.noWait, std::move(tables));
}

bool isNumber(const std::string& s) {
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // The number has to reach to the end of the text, so "12mm" fails. strtod also accepts "inf"
    // and "nan", and turns "1e400" into infinity; the last test refuses these.
    return !s.empty() && end == s.c_str() + s.size() && std::isfinite(v);
}

}  // namespace

// Goes from the cheap checks to the costly ones: options, tool, replay file, grid, simulator,
// trial run, then the folder and its output files. Only after them does the first design run, so a
// mistake on the command line is reported before hours of work and not after.
void flaresweepFlow(Io& io, const SweepEnvironment& env) {
    const Options o = parseOptions(io.args);
    // Answered ahead of the rules between options but after the parsing, so --help beside --jobs
    // and --cluster still shows the help, while an unknown option beside it is an error.
    if (answerHelpOrVersion(io, CommandLine{o.help, o.version, {}, {}}, "flaresweep", kUsage, HORN_VERSION))
        return;
    // These work from a sweep's folder and take no TOOL or REPLAY, so they branch off before
    // either is asked for.
    if (o.task || o.collect || o.resume) {
        clusterFolderFlow(io, env, o);
        return;
    }
    if (!o.cluster && (o.clusterOption || o.noWait))
        usageError(
            "--partition, --tasks-at-once, --sbatch-option, --no-wait and --allow-local need --cluster "
            "slurm");
    if (o.cluster && o.jobs)
        usageError("--jobs is for a sweep on this machine; the cluster's is --tasks-at-once");
    if (o.positional.empty()) usageError("no TOOL");
    const SweepTool* tool = env.findTool(o.positional[0]);
    if (!tool) usageError("unknown TOOL " + o.positional[0] + "; one of " + joined(sweepToolNames()));
    if (o.keys) {
        if (o.positional.size() > 1) usageError("--keys takes TOOL alone");
        listKeys(io, *tool);
        return;
    }
    if (o.positional.size() < 2) usageError("no REPLAY file");
    if (o.positional.size() > 2)
        usageError("more than one REPLAY: " + o.positional[1] + " and " + o.positional[2]);
    const std::string& replayName = o.positional[1];
    const fs::path replay = io.dir / replayName;
    if (replayName.size() > kNameLength)
        throw RunError(replayName + ": a replay file is named in at most " + std::to_string(kNameLength) +
                       " characters; start flaresweep in a folder nearer to it");
    {
        // A regular file of its bound, refused at once otherwise: a pipe
        // or a device as the replay would block or never end every run.
        const InputFile f = openInputFile(replay.string(), kAnswerInputLimit);
        // The opening is only a test, closed again at once; the runs are given the name and not
        // this descriptor.
        if (f.fd < 0) throw RunError(replayName + ": the replay file cannot be read (" + f.why + ")");
        ::close(f.fd);
    }

    std::vector<SetValues> sets;
    for (const std::string& s : o.sets) {
        SetValues v = parseSet(s);
        // The order of the sets is kept as given, since it decides which one varies fastest and
        // how the folders of the runs are named.
        if (!findKey(*tool, v.key))
            throw RunError("--set " + v.key + ": " + tool->name +
                           " has no question of that key (flaresweep " + tool->name + " --keys lists them)");
        sets.push_back(std::move(v));
    }
    const Grid grid(std::move(sets));
    std::set<std::string> plotted;
    for (const std::string& p : o.plots) {
        auto s = std::find_if(grid.sets().begin(), grid.sets().end(),
                              [&](const SetValues& v) { return v.key == p; });
        if (s == grid.sets().end()) usageError("--plot " + p + ": not a key of a --set");
        if (!plotted.insert(p).second) usageError("--plot " + p + " is given twice");
        // writePlots turns these texts into x positions without testing them, so each has to be a
        // finite number before any run starts.
        for (const std::string& v : s->values)
            if (!isNumber(v)) throw RunError("--plot " + p + ": the value " + v + " is not a number");
    }
    // Beyond four designs at once a sweep gains nothing (measured: the runs
    // then wait on the file system).
    const unsigned jobs = o.jobs ? *o.jobs : std::clamp(std::thread::hardware_concurrency(), 1u, 4u);

    std::optional<SimSettings> sim;
    if (o.sim) {
        sim.emplace();
        // A path given by the environment object wins; the search happens only without one.
        sim->program = env.flaresim.empty() ? findFlaresim() : env.flaresim;
        if (sim->program.empty())
            throw RunError("--sim: no flaresim program beside flaresweep, in its build tree or on PATH");
        sim->method = *o.sim;
        sim->options = o.simOptions;
        // Without the option, the limit SimSettings starts with stays in force.
        if (o.simTimeLimit) sim->timeLimit = *o.simTimeLimit;
    }

    // The stem drops both folder and extension, so for "inputs/horn.txt" the runs go to "horn" in
    // the starting folder and not beside the replay. A replay without extension in the starting
    // folder gives its own name, which the next check refuses because it is a file.
    const std::string dirName = o.out ? *o.out : fs::path(replayName).stem().string();
    const fs::path dir = io.dir / dirName;
    if (fs::exists(dir) && !fs::is_directory(dir))
        throw RunError(dirName + ": is not a folder; name the folder of the runs with --out");

    // The replay run as it is, in a scratch folder, before any run: every
    // file it names must stay inside a run's folder (a name that leads out
    // is refused before it is opened, so that nothing outside is touched),
    // and every key set must be one its dialogue asks.
    {
        std::string scratchName = (fs::temp_directory_path() / "flaresweep-probe-XXXXXX").string();
        // mkdtemp replaces the X characters in the string itself, so scratchName holds the real
        // name only after this call.
        if (!::mkdtemp(scratchName.data()))
            throw RunError("no scratch folder for the trial run of " + replayName + " (" +
                           std::strerror(errno) + ")");
        const fs::path scratch(scratchName);
        RunOutcome probe;
        try {
            // The run gets a folder one level down, so that the scratch folder around it is still
            // this sweep's own and is removed as a whole.
            fs::create_directory(scratch / "run");
            // No answers are set, so the probe shows which keys the replay reaches with its own
            // answers.
            probe = tool->run({replayName, io.dir, {}, scratch / "run"});
        } catch (...) {
            // The error_code form does not throw, so a failed removal cannot take the place of the
            // exception being passed on.
            std::error_code ec;
            fs::remove_all(scratch, ec);
            throw;
        }
        std::error_code ec;
        fs::remove_all(scratch, ec);
        if (const auto outside = escapingFile(probe))
            throw RunError(replayName + ": " + escapeReport(*outside));
        for (const SetValues& s : grid.sets())
            if (std::find(probe.askedKeys.begin(), probe.askedKeys.end(), s.key) == probe.askedKeys.end()) {
                std::string why = "--set " + s.key + ": the dialogue of " + replayName + " does not ask \"" +
                                  promptLabel(findKey(*tool, s.key)->prompt) + "\"";
                // A dialogue that stopped early may not have reached the question at all, so its
                // own report is added as the likelier explanation.
                if (probe.status != kExitNormal) why += " (its run ends early: " + probe.report + ")";
                throw RunError(why);
            }
        // Every value must be an answer its question can take.
        for (const SetValues& s : grid.sets()) {
            // askedKeys and askedShapes run in parallel, and the position of a key leads to its
            // shape. If the list of shapes is shorter, the values of that key go unchecked here.
            const auto asked = std::find(probe.askedKeys.begin(), probe.askedKeys.end(), s.key);
            if (static_cast<std::size_t>(asked - probe.askedKeys.begin()) >= probe.askedShapes.size())
                continue;
            const AnswerShape& shape =
                probe.askedShapes[static_cast<std::size_t>(asked - probe.askedKeys.begin())];
            for (const std::string& v : s.values)
                if (const auto fault = answerFault(shape, v, labelOf(*findKey(*tool, s.key))))
                    throw RunError("--set " + s.key + "=" + v + ": " + *fault);
        }
    }

    // The nodes read the replay where it is and write into the folder of
    // the runs.
    if (o.cluster && !o.allowLocal)
        for (const auto& [place, what] : {std::pair{dir, dirName + ": the folder of the runs"},
                                          std::pair{io.dir, replayName + ": the replay file's folder"}})
            if (const auto why = localOnlyPlace(place))
                throw RunError(what + " must be on a file system the Slurm nodes share, but " + *why +
                               " (--allow-local for a cluster of this machine alone)");
    try {
        // A folder that is already there is no error, so a sweep may be repeated into the same
        // one.
        fs::create_directories(dir);
    } catch (const fs::filesystem_error& e) {
        throw RunError(dirName + ": the folder of the runs cannot be made (" + e.code().message() + ")");
    }
    TableFiles tables = openTables(io.dir, dir, o.csv, o.json);

    if (o.cluster) {
        SweepJob job;
        job.tool = tool->name;
        // The tasks start as processes of their own, with no claim on this working folder, so the
        // paths in the record are made absolute.
        job.start = fs::weakly_canonical(fs::absolute(io.dir));
        job.replay = replayName;
        job.sets = grid.sets();
        job.csv = o.csv;
        job.json = o.json;
        job.plots = o.plots;
        job.program = env.program;
        job.cluster = o.slurm;
        job.sim = sim;
        if (job.sim) job.sim->program = fs::weakly_canonical(fs::absolute(job.sim->program));
        if (job.program.empty() || !job.program.is_absolute())
            throw RunError("the path of this flaresweep, which every task runs, is not known");
        // The folders of a sweep whose array still runs are its tasks'.
        std::error_code ec;
        if (fs::exists(dir / kJobFile, ec))
            for (const Submission& s : readJob(dir).submissions)
                if (arrayActive(s.jobId))
                    throw RunError(dirName + ": the array " + s.jobId +
                                   " of an earlier sweep into it has tasks pending or running");
        // Comes after the look at earlier arrays, since it writes into the folder their tasks
        // would still be using.
        writeRunInputs(dir, job, grid);
        std::vector<std::size_t> runs(grid.size());
        // Numbered from 1, as --task expects them: a grid of 3 submits 1, 2 and 3.
        for (std::size_t i = 0; i < runs.size(); ++i) runs[i] = i + 1;
        submitRuns(io, env, dir, job, grid, *tool, runs, !o.noWait, std::move(tables));
        return;
    }

    // Must be the same object for both calls below: the rows carry only numbers into it, which
    // writeResults turns back into names and units.
    FigureNames names;
    const std::vector<SweepRow> rows =
        runGrid(io, env, *tool, grid, {replayName, io.dir, {}, {}}, dir, jobs, sim ? &*sim : nullptr, names);
    writeResults(io, *tool, replayName, grid, names, rows, dir, tables, o.plots);
}

}  // namespace horn
