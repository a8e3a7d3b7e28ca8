/*
 * Carries a cluster sweep through files in its folder: the job description, each run's inputs and
 * batch script, and the row records that become table rows again. `writeRunInputs` has to come
 * before `submitArray`, because it clears old results and writes the script that the request
 * names. Each task then leaves a row record, and `clusterRows` gathers these in grid order,
 * filling in failed rows for submitted runs that left none. The job, row and failure files are
 * read through the same line reader, and job and row lines share one escaping scheme. Folders are
 * numbered from 0 in the grid, while submissions and array tasks count runs from 1.
 */
#include "sweep_cluster.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "output_file.hpp"
#include "run.hpp"
#include "slurm_array.hpp"
#include "text_io.hpp"

namespace horn::sweep {

namespace fs = std::filesystem;

namespace {

// File numbers of the cluster files in a failure report.
constexpr int kJobUnit = 63;
// Shared by the inputs, the batch script, the row record and the failure note; only the job record
// has its own number.
constexpr int kRecordUnit = 64;

// The readers compare a record's first line with these exactly, so a changed text makes records
// already on disk unreadable.
const char* const kJobHeader = "flaresweep job 1";
const char* const kRowHeader = "flaresweep row 1";
const char* const kScript = "sweep.sbatch";
const char* const kInputs = "run.inputs";
const char* const kTaskFailed = "task.failed";

// A record file is a few lines; a longer one is not ours.
constexpr std::size_t kRecordBytes = std::size_t{64} << 20;

// Fields of a record line are separated by tabs; a tab, line end or
// backslash inside one is written as \t, \n, \r or \\.
std::string escaped(const std::string& s) {
    std::string e;
    for (char c : s) {
        switch (c) {
            case '\\':
                e += "\\\\";
                break;
            case '\t':
                e += "\\t";
                break;
            case '\n':
                e += "\\n";
                break;
            case '\r':
                e += "\\r";
                break;
            default:
                e += c;
        }
    }
    return e;
}

// Splits at raw tabs and undoes `escaped` in the same pass. The result has at least one field,
// even for an empty line, so callers may use f[0] unchecked. A tab at the end gives an empty last
// field, which is how a figure without a value keeps its five fields.
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> f(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            f.emplace_back();
        } else if (c == '\\' && i + 1 < line.size()) {
            // Taking the next character here keeps an escaped backslash from joining what follows:
            // two backslashes and a t give a backslash and a t, not a tab. A backslash that ends
            // the line has no partner and is kept as it is.
            const char n = line[++i];
            f.back() += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
        } else {
            f.back() += c;
        }
    }
    return f;
}

std::string recordLine(std::initializer_list<std::string> parts) {
    std::string l;
    // The separator depends on the text so far being non-empty, so the first part must not be
    // empty or its tab would be lost; callers pass the entry's keyword there.
    for (const std::string& p : parts) l += (l.empty() ? "" : "\t") + escaped(p);
    return l;
}

// The lines of a record file, bounded; nothing when there is no such file.
std::optional<std::vector<std::string>> readRecordLines(const fs::path& path) {
    std::error_code ec;
    // The link itself is looked at, not its target, so a dangling link goes on to the read instead
    // of passing for an absent file. Absence is an ordinary answer for callers, while a file that
    // is there but unreadable throws.
    if (!fs::exists(fs::symlink_status(path, ec))) return std::nullopt;
    std::string why;
    const std::optional<std::string> text = readInputFile(path.string(), kRecordBytes, why);
    if (!text) throw RunError(path.string() + ": cannot be read (" + why + ")");
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text->size();) {
        std::size_t end = text->find('\n', at);
        // A last line without a line end still counts, and a line end at the very end adds no
        // empty line.
        if (end == std::string::npos) end = text->size();
        std::string line = text->substr(at, end - at);
        // One carriage return belongs to the line end. One inside a record field was written as an
        // escape, so nothing of the value is lost here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        at = end + 1;
    }
    return lines;
}

// Takes digits alone, with no sign or blank. The limit of nine digits keeps the value at 999999999
// or less, so it cannot overflow and the callers' casts to int and unsigned keep it. On failure n
// may already have changed: "12x" leaves 12.
bool wholeNumber(const std::string& s, std::size_t& n) {
    if (s.empty() || s.size() > 9) return false;
    n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    return true;
}

}  // namespace

// Settings that are not set get no line, and `readJob` then leaves them at their defaults. Any
// entry added here needs a branch there, since unknown entries are refused.
void writeJob(const fs::path& dir, const SweepJob& job) {
    OutputFile file(dir, kJobFile, kJobUnit);
    file.line(kJobHeader);
    file.line(recordLine({"tool", job.tool}));
    file.line(recordLine({"start", job.start.string()}));
    file.line(recordLine({"replay", job.replay}));
    for (const SetValues& s : job.sets) {
        // The number of values varies, so they are appended by hand, each escaped on its own as
        // `recordLine` would do.
        std::string l = recordLine({"set", s.key});
        for (const std::string& v : s.values) l += "\t" + escaped(v);
        file.line(l);
    }
    if (job.csv) file.line(recordLine({"csv", *job.csv}));
    if (job.json) file.line(recordLine({"json", *job.json}));
    for (const std::string& p : job.plots) file.line(recordLine({"plot", p}));
    file.line(recordLine({"program", job.program.string()}));
    // The sim line must come first of this group: `readJob` creates the settings on it and refuses
    // the other sim entries before it.
    if (job.sim) {
        file.line(recordLine({"sim", job.sim->method}));
        file.line(recordLine({"sim-program", job.sim->program.string()}));
        for (const std::string& o : job.sim->options) file.line(recordLine({"sim-option", o}));
        file.line(recordLine({"sim-time-limit", std::to_string(job.sim->timeLimit)}));
    }
    if (job.cluster.partition) file.line(recordLine({"partition", *job.cluster.partition}));
    if (job.cluster.tasksAtOnce > 0)
        file.line(recordLine({"tasks-at-once", std::to_string(job.cluster.tasksAtOnce)}));
    for (const std::string& o : job.cluster.sbatchOptions) file.line(recordLine({"sbatch-option", o}));
    for (const Submission& s : job.submissions) {
        std::string l = recordLine({"submitted", s.jobId});
        for (std::size_t r : s.runs) l += "\t" + std::to_string(r);
        file.line(l);
    }
    file.commit();
}

// Entries may come in nearly any order. Repeated lists such as set, plot and submitted add up in
// file order, while a repeated single value replaces the earlier one.
SweepJob readJob(const fs::path& dir) {
    const fs::path path = dir / kJobFile;
    const auto lines = readRecordLines(path);
    if (!lines)
        throw RunError(path.string() + ": no such file; the folder holds no sweep submitted with --cluster");
    auto fault = [&](std::size_t n, const std::string& why) {
        return RunError(path.string() + ": line " + std::to_string(n + 1) + ": " + why);
    };
    if (lines->empty() || (*lines)[0] != kJobHeader) throw fault(0, "not a flaresweep job record");
    SweepJob job;
    for (std::size_t n = 1; n < lines->size(); ++n) {
        const std::vector<std::string> f = fields((*lines)[n]);
        const std::string& key = f[0];
        // The returned reference points into f, which lives for this turn of the loop only, so
        // each branch copies the value into the job.
        auto one = [&]() -> const std::string& {
            if (f.size() != 2) throw fault(n, key + " takes one value");
            return f[1];
        };
        if (key == "tool") {
            job.tool = one();
        } else if (key == "start") {
            job.start = one();
        } else if (key == "replay") {
            job.replay = one();
        } else if (key == "set") {
            if (f.size() < 3) throw fault(n, "a set without values");
            job.sets.push_back({f[1], {f.begin() + 2, f.end()}});
        } else if (key == "csv") {
            job.csv = one();
        } else if (key == "json") {
            job.json = one();
        } else if (key == "plot") {
            job.plots.push_back(one());
        } else if (key == "program") {
            job.program = one();
        } else if (key == "sim") {
            // A second sim line starts the settings afresh and drops the options read before it.
            job.sim.emplace();
            job.sim->method = one();
        } else if (key == "sim-program" || key == "sim-option" || key == "sim-time-limit") {
            if (!job.sim) throw fault(n, key + " before sim");
            std::size_t limit = 0;
            if (key == "sim-program") {
                job.sim->program = one();
            } else if (key == "sim-option") {
                job.sim->options.push_back(one());
            } else if (!wholeNumber(one(), limit) || limit == 0) {
                throw fault(n, "sim-time-limit is not a whole number of seconds");
            } else {
                job.sim->timeLimit = static_cast<int>(limit);
            }
        } else if (key == "partition") {
            job.cluster.partition = one();
        } else if (key == "tasks-at-once") {
            std::size_t m = 0;
            if (!wholeNumber(one(), m)) throw fault(n, "tasks-at-once is not a whole number");
            job.cluster.tasksAtOnce = static_cast<unsigned>(m);
        } else if (key == "sbatch-option") {
            job.cluster.sbatchOptions.push_back(one());
        } else if (key == "submitted") {
            if (f.size() < 2) throw fault(n, "a submission without its job id");
            Submission s{f[1], {}};
            for (std::size_t k = 2; k < f.size(); ++k) {
                std::size_t r = 0;
                // Runs count from 1, so 0 names no run, and subtracting one from it to reach a
                // folder would wrap round.
                if (!wholeNumber(f[k], r) || r == 0)
                    throw fault(n, "the run " + f[k] + " is not a run number");
                s.runs.push_back(r);
            }
            job.submissions.push_back(std::move(s));
        } else {
            throw fault(n, "unknown entry " + key);
        }
    }
    // An empty value counts as missing too, because only the resulting text is looked at.
    if (job.tool.empty() || job.replay.empty() || job.start.empty() || job.program.empty())
        throw RunError(path.string() + ": the tool, start folder, replay or program is missing");
    return job;
}

void writeRunInputs(const fs::path& dir, const SweepJob& job, const Grid& grid) {
    for (std::size_t i = 0; i < grid.size(); ++i) {
        const fs::path runDir = dir / grid.folderName(i);
        fs::create_directories(runDir);
        // A folder of an earlier sweep: its rows are not this sweep's.
        std::error_code ec;
        // A row record left here would make `unfinishedRuns` pass over the run and `clusterRows`
        // show the old figures; a failure note left here would be reported in place of this
        // sweep's own reason.
        fs::remove(runDir / kRowRecord, ec);
        fs::remove(runDir / kTaskFailed, ec);
        OutputFile inputs(runDir, kInputs, kRecordUnit);
        const std::vector<std::string> values = grid.values(i);
        // Value k belongs to set k. With frequency=8,9,10 and S=0.2,0.3, the second run (i = 1)
        // gets frequency=8 and S=0.3.
        for (std::size_t k = 0; k < values.size(); ++k) inputs.line(grid.sets()[k].key, "=", values[k]);
        inputs.commit();
    }
    // The folder is written as an absolute path, so the task does not depend on its working
    // directory. Program and folder are quoted now, but the array index stays a shell variable
    // that each task expands for itself. With exec the program replaces the shell, so its exit
    // status is the task's.
    OutputFile script(dir, kScript, kRecordUnit);
    script.text("#!/bin/sh\n# One run of the sweep a task: the run's number is the array index.\nexec " +
                slurm::shellWord(job.program.string()) + " --task " +
                slurm::shellWord(fs::weakly_canonical(fs::absolute(dir)).string()) +
                " \"$SLURM_ARRAY_TASK_ID\"\n");
    script.commit();
}

// The presence of this file is what marks a run as finished, so it is written once the row is
// complete. Figure numbers mean something only together with `names`, so key, label and unit are
// written out for a reader with its own numbering.
void writeRowRecord(const fs::path& runDir, const SweepRow& row, const FigureNames& names) {
    OutputFile file(runDir, kRowRecord, kRecordUnit);
    file.line(kRowHeader);
    file.line(recordLine({"status", std::to_string(row.status)}));
    if (!row.report.empty()) file.line(recordLine({"report", row.report}));
    for (const std::string& w : row.warnings) file.line(recordLine({"warning", w}));
    if (!row.lengthUnit.empty()) file.line(recordLine({"unit", row.lengthUnit}));
    for (const auto& [number, value] : row.figures) {
        const FigureName& n = names[number];
        // The value exactly, as a hexadecimal floating-point number.
        char text[64] = "";
        // A figure without a value leaves the text empty, which the reader turns back into no
        // value; 0.5 would be written as 0x1p-1.
        if (value) std::snprintf(text, sizeof text, "%a", *value);
        file.line(recordLine({"figure", n.key, n.label, n.unit, text}));
    }
    file.commit();
}

// No record gives no row, but a damaged one throws, so a broken file is not mistaken for an
// unfinished run. The figures are entered in the caller's `names`, whose numbers may differ from
// the writer's.
std::optional<SweepRow> readRowRecord(const fs::path& runDir, std::size_t index, FigureNames& names) {
    const fs::path path = runDir / kRowRecord;
    const auto lines = readRecordLines(path);
    if (!lines) return std::nullopt;
    auto fault = [&](std::size_t n, const std::string& why) {
        return RunError(path.string() + ": line " + std::to_string(n + 1) + ": " + why);
    };
    if (lines->empty() || (*lines)[0] != kRowHeader) throw fault(0, "not a flaresweep row record");
    RunOutcome o;
    bool status = false;
    for (std::size_t n = 1; n < lines->size(); ++n) {
        const std::vector<std::string> f = fields((*lines)[n]);
        const std::string& key = f[0];
        // Only the single digits 0, 1 and 2 pass, which makes the subtraction below exact. In this
        // chain a known key with the wrong number of fields falls through to the final throw.
        if (key == "status" && f.size() == 2 && (f[1] == "0" || f[1] == "1" || f[1] == "2")) {
            o.status = f[1][0] - '0';
            status = true;
        } else if (key == "report" && f.size() == 2) {
            o.report = f[1];
        } else if (key == "warning" && f.size() == 2) {
            o.warnings.push_back(f[1]);
        } else if (key == "unit" && f.size() == 2) {
            o.lengthUnit = f[1];
        } else if (key == "figure" && f.size() == 5) {
            // The record holds the unit before the value, while the figure takes the value third
            // and the unit last.
            DesignFigure figure{f[1], f[2], std::nullopt, f[3]};
            if (!f[4].empty()) {
                char* end = nullptr;
                const double v = std::strtod(f[4].c_str(), &end);
                // The whole field must be used up: 1.5zz stops after 1.5 and is refused instead of
                // being read as 1.5.
                if (end != f[4].c_str() + f[4].size())
                    throw fault(n, "the value " + f[4] + " is not a number");
                figure.value = v;
            }
            o.figures.push_back(std::move(figure));
        } else {
            throw fault(n, "not an entry of a row record");
        }
    }
    // Without this a record cut short before its status would pass as a run with the default
    // outcome.
    if (!status) throw fault(0, "the record has no status");
    return SweepRow(index, o, names);
}

// The run numbers become the array's task indices, which the batch script hands to the program, so
// they must be the numbers counted from 1.
std::string submitArray(const fs::path& dir, const SweepJob& job, const std::vector<std::size_t>& runs) {
    slurm::ArrayRequest request;
    request.jobName = "flaresweep";
    request.folder = dir;
    request.script = dir / kScript;
    request.tasks = runs;
    request.tasksAtOnce = job.cluster.tasksAtOnce;
    request.partition = job.cluster.partition;
    request.sbatchOptions = job.cluster.sbatchOptions;
    return slurm::submitArray(request);
}

// The result can be shorter than the grid, so a row is identified by its index and not by its
// place. With `askSlurm` true the arrays should have ended, since a run still without a record is
// written down as failed.
std::vector<SweepRow> clusterRows(const fs::path& dir, const SweepJob& job, const Grid& grid,
                                  FigureNames& names, bool askSlurm) {
    std::vector<SweepRow> rows;
    for (std::size_t i = 0; i < grid.size(); ++i) {
        const fs::path runDir = dir / grid.folderName(i);
        if (auto row = readRowRecord(runDir, i, names)) {
            rows.push_back(std::move(*row));
            continue;
        }
        if (!askSlurm) continue;
        const Submission* last = nullptr;
        // Later submissions win. After arrays of runs 1 to 6 and then 2 and 4, run 2 is asked
        // about in the second array and run 3 in the first.
        for (const Submission& s : job.submissions)
            if (std::find(s.runs.begin(), s.runs.end(), i + 1) != s.runs.end()) last = &s;
        if (!last) continue;
        std::string why;
        // A kept reason is used without asking Slurm again; an empty note counts as none.
        if (const auto kept = readRecordLines(runDir / kTaskFailed); kept && !kept->empty()) {
            why = kept->front();
        } else {
            why = slurm::taskFailure(dir, last->jobId, i + 1);
            OutputFile file(runDir, kTaskFailed, kRecordUnit);
            file.line(why);
            file.commit();
        }
        RunOutcome o;
        o.status = kExitError;
        o.report = "flaresweep: " + why;
        rows.emplace_back(i, o, names);
    }
    return rows;
}

// Only the record's presence counts, not its status: a run that recorded an error of its own is
// finished and is not listed. A folder that cannot be examined counts as unfinished.
std::vector<std::size_t> unfinishedRuns(const fs::path& dir, const Grid& grid) {
    std::vector<std::size_t> runs;
    for (std::size_t i = 0; i < grid.size(); ++i) {
        std::error_code ec;
        if (!fs::exists(dir / grid.folderName(i) / kRowRecord, ec)) runs.push_back(i + 1);
    }
    return runs;
}

// Needed before the runs are submitted again, because `clusterRows` prefers a kept note and would
// give the old array's reason if the new task failed too. A run without a note is no error.
void forgetTaskFailures(const fs::path& dir, const Grid& grid, const std::vector<std::size_t>& runs) {
    for (std::size_t r : runs) {
        std::error_code ec;
        fs::remove(dir / grid.folderName(r - 1) / kTaskFailed, ec);
    }
}

}  // namespace horn::sweep
