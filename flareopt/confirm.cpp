/*
 * Runs the best horns of a finished search through flaresim and sets the resulting goals beside
 * those of the search. The settings are filled from the command line and checked together;
 * confirmSearch then picks the evaluations, and confirmHorns writes a TOR file for each, runs
 * flaresim locally or as a Slurm array, and reads its cut and CSV files back. The rank n, counted
 * from 1, ties the steps together: it names the horn's folder, is the array index, keys the
 * failures and stands for chosen[n - 1].
 */
#include "confirm.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

#include "child_process.hpp"
#include "cut_file.hpp"
#include "file_error.hpp"
#include "flareopt.hpp"
#include "horn_files.hpp"
#include "opt_writers.hpp"
#include "output_file.hpp"
#include "run.hpp"
#include "slurm_array.hpp"
#include "svg_writer.hpp"
#include "text_io.hpp"

namespace horn::opt {

namespace fs = std::filesystem;

namespace {

// The file numbers of the confirmation's files in a failure report.
constexpr int kConfirmTorUnit = 27;
constexpr int kConfirmUnit = 36;

const char* const kFlaresim = "flaresim";
const char* const kHorn = "horn.tor";
const char* const kSimPrefix = "horn-sim";
const char* const kScript = "confirm.sbatch";
// What is kept of each stream of a run.
constexpr std::size_t kKeptOutput = std::size_t{1} << 20;
// After SIGTERM, the time flaresim has to end (its engine with it).
constexpr auto kGrace = std::chrono::seconds(10);

const char* const kMethods[] = {"fdtd", "modes", "aperture"};

// flaresim's output file of that extension (".cut", ".csv", ".svg").
std::string simFile(const char* extension) { return std::string(kSimPrefix) + extension; }

// The shortest text that reads back as the number.
std::string shortest(double v) {
    // The shortest form of a double takes at most 24 characters, so the conversion cannot run out
    // of room and its error code needs no test.
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, v);
    return std::string(text, r.ptr);
}

// The fields flaresim wrote: each frequency's cuts from the cut file and
// its S11 from the CSV file.
std::vector<sim::FrequencyField> writtenFields(const fs::path& dir, const std::string& shown) {
    const std::string cutName = simFile(".cut"), csvName = simFile(".csv");
    const formats::CutFile cuts = formats::readCutFile(dir / cutName, shown + "/" + cutName);
    const std::string csv = readWholeFile(dir / csvName, shown + "/" + csvName);
    std::vector<std::vector<std::string>> rows;
    // Splits the text into lines, the last with or without a newline. Lines of fewer than two
    // characters are dropped, which covers blank lines and a lone carriage return.
    for (std::size_t at = 0; at < csv.size();) {
        std::size_t end = csv.find('\n', at);
        if (end == std::string::npos) end = csv.size();
        if (end > at + 1) rows.push_back(csvFields(std::string_view(csv).substr(at, end - at)));
        at = end + 1;
    }
    // The column is found by its heading. Without such a heading s11 ends at rows[0].size(), and
    // value() then gives nothing for it.
    std::size_t s11 = 0;
    while (!rows.empty() && s11 < rows[0].size() && rows[0][s11] != "s11_db") ++s11;
    // One heading line and one line for each frequency: 3 frequencies need 4 rows. Passing this
    // test also guarantees that rows[0] and rows[k + 1] exist below.
    if (rows.size() != cuts.frequencies.size() + 1)
        refuseFile(shown + "/" + csvName, "its frequencies are not those of the cut file");
    // A field of the CSV file's line for frequency k, when it is a number.
    const auto value = [&](std::size_t k, std::size_t column) -> std::optional<double> {
        if (column >= rows[0].size() || column >= rows[k + 1].size()) return std::nullopt;
        const std::string& t = rows[k + 1][column];
        char* end = nullptr;
        const double x = std::strtod(t.c_str(), &end);
        // The number must fill the whole field, so an empty field, "12.5x", "nan" and "inf" all
        // count as no number.
        return !t.empty() && *end == '\0' && std::isfinite(x) ? std::optional<double>(x) : std::nullopt;
    };
    std::vector<sim::FrequencyField> fields;
    for (std::size_t k = 0; k < cuts.frequencies.size(); ++k) {
        const formats::CutFrequency& c = cuts.frequencies[k];
        sim::FrequencyField f;
        // The cut file's own frequency has precedence, then the first CSV column. The 0 that
        // stands for neither is refused further down.
        f.frequencyGHz = c.frequencyGHz ? *c.frequencyGHz : value(k, 0).value_or(0);
        // Picks the cuts by exact phi, kind and components, in whatever order the file has them;
        // others are passed over. The first match supplies the theta list.
        for (const formats::FieldCut& cut : c.cuts)
            for (std::size_t p = 0; p < sim::kCutPhiDeg.size(); ++p)
                if (cut.constant == sim::kCutPhiDeg[p] && cut.kind == formats::CutKind::Polar &&
                    cut.components == formats::CutComponents::Ludwig3) {
                    f.cuts[p] = {cut.constant, cut.first, cut.second};
                    if (f.thetaDeg.empty())
                        for (std::size_t i = 0; i < cut.size(); ++i) f.thetaDeg.push_back(cut.angle(i));
                }
        // A phi that found no match still has an empty cut, so its length differs from the theta
        // list and the file is refused. Equal lengths are needed because one theta list serves all
        // the cuts.
        for (const sim::Cut& cut : f.cuts)
            if (f.thetaDeg.empty() || cut.co.size() != f.thetaDeg.size() ||
                f.thetaDeg.front() != -f.thetaDeg.back())
                refuseFile(shown + "/" + cutName,
                           "it lacks the cuts phi = 0, 45 and 90 from theta -180 to 180 degrees");
        if (!(f.frequencyGHz > 0)) refuseFile(shown + "/" + csvName, "it names no frequency");
        const std::size_t axis = f.axis();
        // std::norm is the squared magnitude, so this adds the power of both components on the
        // axis. All cuts cross there, which is why the first one is enough.
        f.directivity = std::norm(f.cuts[0].co[axis]) + std::norm(f.cuts[0].cx[axis]);
        if (const std::optional<double> v = value(k, s11)) f.extra.emplace_back("s11_db", *v);
        fields.push_back(std::move(f));
    }
    return fields;
}

// One horn's run on this machine; empty when it ended normally, else why
// not.
std::string runHere(const std::vector<std::string>& argv, const fs::path& dir, const std::atomic<bool>* stop,
                    bool& stopped) {
    process::ChildSettings s;
    s.folder = dir;
    // argv[0] is already the path that findProgram gave.
    s.searchPath = false;
    s.keptBytes = kKeptOutput;
    s.grace = kGrace;
    if (stop) s.stopRequested = [stop] { return stop->load(); };
    process::ChildResult r;
    try {
        r = process::runChild(argv, s);
    } catch (const process::ChildError& e) {
        // A run that cannot be carried out becomes this horn's failure reason instead of ending
        // the whole confirmation.
        return e.what();
    }
    // Both streams are saved before the result is judged, so that a failed or interrupted run
    // leaves its output in the horn's folder too.
    const process::StreamFiles kept = process::streamFiles(kFlaresim);
    for (const auto& [name, text] : {std::pair{&kept.out, &r.out}, std::pair{&kept.err, &r.err}}) {
        OutputFile file(dir, *name, kConfirmUnit);
        file.text(*text);
        file.commit();
    }
    // The interrupt is tested before signal and status, because a child ended on request may
    // report either of those as well, and the reason should name the interrupt.
    stopped = r.stopped;
    if (r.stopped) return "ended by the interrupt";
    if (r.signal != 0) return "flaresim ended by signal " + process::signalName(r.signal);
    if (r.status != 0) {
        // The last line on the error stream serves as the reason; the bare status number is used
        // only when there is none.
        const std::string why = process::lastLine(r.err);
        return why.empty() ? "flaresim ended with status " + std::to_string(r.status) : why;
    }
    return {};
}

}  // namespace

// The handlers keep a reference to s, so the settings must outlive the option table. The two
// options with an empty third text append to a list and may be repeated.
void addConfirmOptions(std::vector<OptionSpec>& options, ConfirmSettings& s) {
    options.push_back({{"--confirm"}, "a method", "more than one --confirm", [&s](const std::string& v) {
                           if (std::find(std::begin(kMethods), std::end(kMethods), v) == std::end(kMethods))
                               usageError(kFlareopt,
                                          "--confirm " + v + ": the method is fdtd, modes or aperture");
                           s.method = v;
                       }});
    options.push_back(
        {{"--confirm-top"}, "a whole number", "more than one --confirm-top", [&s](const std::string& v) {
             // The whole text must be a number: "3x", "+3" and an empty text are refused, as are 0
             // and 101 by the range.
             int k = 0;
             const auto r = std::from_chars(v.data(), v.data() + v.size(), k);
             if (r.ec != std::errc() || r.ptr != v.data() + v.size() || k < 1 || k > 100)
                 usageError(kFlareopt,
                            "option --confirm-top needs a whole number from 1 to 100, "
                            "not \"" +
                                v + "\"");
             s.top = k;
             // Recorded apart from the value, since --confirm-top 1 would otherwise look like the
             // default and escape the check for a missing --confirm.
             s.topGiven = true;
         }});
    // Each use adds exactly one argument, so an option and a separate value take two uses.
    options.push_back({{"--confirm-option"}, "an argument of flaresim", "", [&s](const std::string& v) {
                           s.options.push_back(v);
                       }});
    options.push_back({{"--cluster"}, "a cluster", "more than one --cluster", [&s](const std::string& v) {
                           if (v != "slurm")
                               usageError(kFlareopt, "--cluster " + v + ": the cluster is slurm");
                           s.cluster = true;
                       }});
    options.push_back(
        {{"--partition"}, "a partition", "more than one --partition", [&s](const std::string& v) {
             s.partition = v;
             s.clusterOptionGiven = true;
         }});
    options.push_back({{"--sbatch-option"}, "an argument of sbatch", "", [&s](const std::string& v) {
                           s.sbatchOptions.push_back(v);
                           s.clusterOptionGiven = true;
                       }});
    options.push_back({{"--allow-local"}, "", "more than one --allow-local", [&s](const std::string&) {
                           s.allowLocal = true;
                           s.clusterOptionGiven = true;
                       }});
}

// Judges combinations, so it must run after the whole command line is read; the options may come
// in any order.
void checkConfirmSettings(const ConfirmSettings& s) {
    if (!s.method && (s.topGiven || !s.options.empty() || s.cluster))
        usageError(kFlareopt, "--confirm-top, --confirm-option and --cluster need --confirm METHOD");
    if (!s.cluster && s.clusterOptionGiven)
        usageError(kFlareopt, "--partition, --sbatch-option and --allow-local need --cluster slurm");
    for (const std::string& a : s.options) {
        // Only the part before "=" is compared, so "--method=fdtd" is caught as "--method".
        // Without "=" the whole argument is the name.
        const std::string name = a.substr(0, a.find('='));
        if (name == "-o" || name == "--output" || name == "--cut" || name == "--method" ||
            name == "--frequencies" || name == "-h" || name == "--help" || name == "--version" ||
            name == "--keep")
            usageError(kFlareopt, "--confirm-option " + a +
                                      ": the confirmation names flaresim's method, frequencies, input and "
                                      "outputs itself");
    }
}

std::vector<std::size_t> bestEvaluations(const std::vector<Evaluation>& history, const Evaluation& best,
                                         int count) {
    // Evaluations that are not buildable or carry no goals have nothing to confirm and are left
    // out.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < history.size(); ++i)
        if (history[i].buildable && !history[i].goals.empty()) order.push_back(i);
    // A lower objective is better. The stable sort keeps equal objectives in the order the search
    // made them.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return history[a].objective < history[b].objective;
    });
    // The final horn takes rank 1 whatever its place in the order, as the report calls horn 1 the
    // result. It is recognised by exactly equal variables.
    std::vector<std::size_t> chosen;
    for (std::size_t i : order)
        if (history[i].x == best.x) {
            chosen.push_back(i);
            break;
        }
    // Fills up with the next best horns, skipping repeated variables. With count 3, best A and an
    // order of A, A, B, C, the second A is passed over and A, B, C are chosen. Fewer come back
    // when the search has fewer distinct horns.
    for (std::size_t i : order) {
        if (static_cast<int>(chosen.size()) >= count) break;
        const bool seen = std::any_of(chosen.begin(), chosen.end(),
                                      [&](std::size_t c) { return history[c].x == history[i].x; });
        if (!seen) chosen.push_back(i);
    }
    return chosen;
}

// Only a cluster run needs a shared folder, so a local run or --allow-local passes without a look
// at the folder.
void checkConfirmFolder(const ConfirmSettings& s, const fs::path& folder, const std::string& shownName) {
    if (!s.method || !s.cluster || s.allowLocal) return;
    if (const auto why = slurm::localOnlyPlace(folder))
        throw RunError(shownName + ": the folder of the confirmations must be on a file system the Slurm " +
                       "nodes share, but " + *why + " (--allow-local for a cluster of this machine alone)");
}

// The pointers to design, variables, goals, limits and history must be set, and chosen must index
// that history; interrupted and progress may be empty. A missing flaresim or a folder that cannot
// be made throws at once, whereas a failed run is only noted under its rank so that the other
// horns still get their figures.
ConfirmOutcome confirmHorns(const ConfirmSettings& s, const ConfirmRequest& q) {
    const fs::path program = process::findProgram(kFlaresim);
    if (program.empty())
        throw RunError("the confirmation runs flaresim, which is neither beside flareopt nor on PATH");
    const std::string shownFolder = q.folder.filename().string();
    std::error_code ec;
    fs::create_directories(q.folder, ec);
    if (ec) throw RunError(shownFolder + ": cannot be made (" + ec.message() + ")");
    const Band& band = q.goals->band;
    // Arguments shared by every horn and both ways of running. A band from 10.7 to 12.75 GHz with
    // 5 frequencies becomes "10.7:12.75:5", and the shortest form reads back as the same doubles.
    // The output prefix is relative, so each run writes into its own folder.
    std::vector<std::string> tail = {
        "--method", *s.method, "--frequencies",
        shortest(band.startGHz) + ":" + shortest(band.stopGHz) + ":" + std::to_string(band.count)};
    tail.insert(tail.end(), s.options.begin(), s.options.end());
    tail.push_back("-o");
    tail.push_back(kSimPrefix);
    const std::vector<Evaluation>& history = *q.history;

    // Every horn's TOR file, and nothing of an earlier confirmation left.
    const process::StreamFiles kept = process::streamFiles(kFlaresim);
    // Old results must go before the runs: the cluster branch takes an existing CSV file as the
    // sign of success, and a leftover one would pass for a new result.
    for (std::size_t n = 1; n <= q.chosen.size(); ++n) {
        const fs::path dir = q.folder / std::to_string(n);
        fs::create_directories(dir, ec);
        for (const std::string& f : {simFile(".cut"), simFile(".csv"), simFile(".svg"), kept.out, kept.err})
            fs::remove(dir / f, ec);
        HornFiles files;
        files.main.emplace(dir, kHorn, kConfirmTorUnit);
        // The horn is rebuilt from the variables of its evaluation; rank 1 is chosen[0].
        writeHornFiles(candidateHorn(*q.design, *q.variables, history[q.chosen[n - 1]].x), files);
    }

    std::map<std::size_t, std::string> failed;
    bool stopped = false;
    if (!s.cluster) {
        for (std::size_t n = 1; n <= q.chosen.size(); ++n) {
            // After an interrupt the loop goes on without running anything, so that each remaining
            // horn still gets an entry in the report.
            if (stopped || (q.interrupted && q.interrupted->load())) {
                stopped = true;
                failed[n] = "not run (interrupted)";
                continue;
            }
            if (q.progress)
                q.progress("confirming horn " + std::to_string(n) + " of " + std::to_string(q.chosen.size()) +
                           " (flaresim --method " + *s.method + ")");
            std::vector<std::string> argv = {program.string(), kHorn};
            argv.insert(argv.end(), tail.begin(), tail.end());
            // runHere also sets stopped, which the next turn of the loop tests.
            const std::string why = runHere(argv, q.folder / std::to_string(n), q.interrupted, stopped);
            if (!why.empty()) failed[n] = why;
        }
    } else {
        // Task 2 enters folder 2 and runs flaresim on the horn.tor there, so the job has to start
        // in the confirmation folder. A failed cd ends the task before flaresim could run
        // elsewhere, and exec makes flaresim's exit status the task's own. shellWord quotes the
        // arguments so that the shell leaves them whole.
        std::string script =
            "#!/bin/sh\n# One horn a task: the horn's rank is the array index.\n"
            "cd \"$SLURM_ARRAY_TASK_ID\" || exit 1\nexec " +
            slurm::shellWord(program.string()) + " " + kHorn;
        for (const std::string& a : tail) script += " " + slurm::shellWord(a);
        OutputFile file(q.folder, kScript, kConfirmUnit);
        file.text(script + "\n");
        // The script has to be complete on disk before the array is submitted.
        file.commit();
        slurm::ArrayRequest request;
        request.jobName = "flareopt";
        request.folder = q.folder;
        request.script = q.folder / kScript;
        // The task numbers are the ranks, matching the folder names the script enters.
        for (std::size_t n = 1; n <= q.chosen.size(); ++n) request.tasks.push_back(n);
        request.partition = s.partition;
        request.sbatchOptions = s.sbatchOptions;
        const std::string id = slurm::submitArray(request);
        if (q.progress) q.progress("confirming on Slurm: job array " + id);
        slurm::FollowEnvironment follow;
        follow.interrupted = q.interrupted;
        stopped = !slurm::followArray(id, follow);
        // Judged horn by horn even after an interrupt: a task that wrote its CSV file in time is
        // still reported with figures.
        for (std::size_t n = 1; n <= q.chosen.size(); ++n) {
            const fs::path dir = q.folder / std::to_string(n);
            if (!fs::exists(dir / simFile(".csv"), ec))
                failed[n] = stopped ? "cancelled by the interrupt" : slurm::taskFailure(q.folder, id, n);
        }
    }

    std::string report = "Confirmation by flaresim --method " + *s.method + " (" + shownFolder + "/):\n";
    for (std::size_t n = 1; n <= q.chosen.size(); ++n) {
        const std::size_t e = q.chosen[n - 1];
        const Evaluation& searched = history[e];
        // Evaluations are counted from 1 in the report, while e is an index from 0.
        report += "\nhorn " + std::to_string(n) + " (evaluation " + std::to_string(e + 1) +
                  (n == 1 ? ", the result" : "") + "): ";
        if (const auto f = failed.find(n); f != failed.end()) {
            report += "no confirmation: " + f->second + "\n";
            continue;
        }
        const fs::path dir = q.folder / std::to_string(n);
        const std::vector<sim::FrequencyField> fields =
            writtenFields(dir, shownFolder + "/" + std::to_string(n));
        // Stands in for an analysis by handing evaluate the fields already read, whatever model
        // and frequencies it asks for. The same variables, goals and limits thus give a verdict
        // comparable with the search's. It refers to this turn's fields and must not outlive them.
        const Analysis written = [&fields](const HornModel&, const std::vector<double>&) { return fields; };
        const Evaluation confirmed =
            evaluate(*q.design, *q.variables, searched.x, *q.goals, written, *q.limits);
        // The closing words on the goals speak of the confirming method's result, not of the
        // search's.
        report += "objective " + svg::fixedText(searched.objective, 4, "the objective") + " in the search, " +
                  svg::fixedText(confirmed.objective, 4, "the objective") + " by " + *s.method +
                  (confirmed.meets() ? ", every goal met\n" : ", not every goal met\n");
        report += goalComparison(*q.goals, searched, confirmed, "search", *s.method);
    }
    if (stopped) report += "\n(interrupted: the confirmations are incomplete)\n";
    return {report, failed.size(), stopped};
}

// The request is taken by value because the chosen evaluations and the progress callback are
// filled in here.
void confirmSearch(Io& io, const ConfirmSettings& s, ConfirmRequest request, const Evaluation& best,
                   bool progress) {
    request.chosen = bestEvaluations(*request.history, best, s.top);
    if (progress) request.progress = [&io](const std::string& l) { io.err.write("flareopt: " + l + "\n"); };
    const ConfirmOutcome confirmed = confirmHorns(s, request);
    // The report is written before any throw, so the figures that were obtained and the reasons
    // for the failures reach the user even when the run ends in an error. One failure among three
    // horns gives "1 of 3 confirmations gave no figures".
    io.out.write("\n" + confirmed.report);
    if (confirmed.failed > 0)
        throw RunError(std::to_string(confirmed.failed) + " of " + std::to_string(request.chosen.size()) +
                       " confirmations gave no figures (see the confirmation report)");
}

}  // namespace horn::opt
