#include "sweep_cluster.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "output_file.hpp"
#include "run.hpp"
#include "text_io.hpp"

extern char** environ;

namespace horn::sweep {

namespace fs = std::filesystem;

namespace {

// File numbers of the cluster files in a failure report.
constexpr int kJobUnit = 63;
constexpr int kRecordUnit = 64;

const char* const kJobHeader = "flaresweep job 1";
const char* const kRowHeader = "flaresweep row 1";
const char* const kScript = "sweep.sbatch";
const char* const kInputs = "run.inputs";
const char* const kTaskFailed = "task.failed";

// A record file is a few lines; a longer one is not ours.
constexpr std::size_t kRecordBytes = std::size_t{64} << 20;
// Slurm's commands answer within seconds; one that has not ended after
// this long is stopped.
constexpr auto kCommandTime = std::chrono::seconds(120);
// Queries of the queue that may fail one after another before the sweep
// gives up following.
constexpr int kQueueFaults = 10;
// What a Slurm command shows that is kept.
constexpr std::size_t kCommandOutput = std::size_t{1} << 20;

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

std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> f(1);
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            f.emplace_back();
        } else if (c == '\\' && i + 1 < line.size()) {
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
    for (const std::string& p : parts) l += (l.empty() ? "" : "\t") + escaped(p);
    return l;
}

// The lines of a record file, bounded; nothing when there is no such file.
std::optional<std::vector<std::string>> readRecordLines(const fs::path& path) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) return std::nullopt;
    std::string why;
    const std::optional<std::string> text = readInputFile(path.string(), kRecordBytes, why);
    if (!text) throw RunError(path.string() + ": cannot be read (" + why + ")");
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text->size();) {
        std::size_t end = text->find('\n', at);
        if (end == std::string::npos) end = text->size();
        std::string line = text->substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        at = end + 1;
    }
    return lines;
}

bool wholeNumber(const std::string& s, std::size_t& n) {
    if (s.empty() || s.size() > 9) return false;
    n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    return true;
}

// What a child process showed and how it ended.
struct CommandResult {
    int status = -1;  // its exit status; -1 when a signal ended it
    std::string out, err;
};

// Slurm's command `argv` (found on PATH) as a child process, no shell: its
// output and error stream kept, at most kCommandTime.  The child is in a
// process group of its own, so that a Ctrl-C meant for the sweep does not
// end an sbatch half way.
CommandResult runCommand(const std::vector<std::string>& argv) {
    int outPipe[2], errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0)
        throw RunError("cannot make a pipe for " + argv[0] + " (" + std::strerror(errno) + ")");
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        const int e = errno;
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        throw RunError("cannot make a pipe for " + argv[0] + " (" + std::strerror(e) + ")");
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (error != 0) {
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        throw RunError(argv[0] + " cannot be started (" + std::strerror(error) +
                       "); Slurm's commands must be on PATH");
    }
    CommandResult r;
    const auto deadline = std::chrono::steady_clock::now() + kCommandTime;
    bool killed = false;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&r.out, &r.err};
    int open = 2;
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ::kill(pid, SIGKILL);
            killed = true;
            break;
        }
        if (::poll(fds, 2, static_cast<int>(left.count())) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int k = 0; k < 2; ++k) {
            if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[4096];
            const ssize_t got = ::read(fds[k].fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                ::close(fds[k].fd);
                fds[k].fd = -1;
                --open;
            } else if (sinks[k]->size() < kCommandOutput) {
                sinks[k]->append(buffer, static_cast<std::size_t>(got));
            }
        }
    }
    for (pollfd& f : fds)
        if (f.fd >= 0) ::close(f.fd);
    int wstatus = 0;
    while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    if (killed)
        throw RunError(argv[0] + " did not end within " + std::to_string(kCommandTime.count()) + " s");
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    return r;
}

// The last line a command showed, for a report.
std::string lastLine(const std::string& text) {
    std::size_t end = text.size();
    while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r' || text[end - 1] == ' ')) --end;
    const std::size_t begin = text.rfind('\n', end == 0 ? 0 : end - 1);
    return text.substr(begin == std::string::npos ? 0 : begin + 1,
                       end - (begin == std::string::npos ? 0 : begin + 1));
}

std::string commandFault(const std::string& name, const CommandResult& r) {
    const std::string said = lastLine(r.err.empty() ? r.out : r.err);
    return name + " failed" + (said.empty() ? "" : ": " + said);
}

// A word "Key=value" of scontrol's one-line job record.
std::string jobField(const std::string& record, const std::string& key) {
    const std::string k = key + "=";
    std::size_t at = 0;
    while ((at = record.find(k, at)) != std::string::npos) {
        if (at == 0 || record[at - 1] == ' ' || record[at - 1] == '\n') {
            const std::size_t from = at + k.size();
            const std::size_t to = record.find_first_of(" \n", from);
            return record.substr(from, to == std::string::npos ? std::string::npos : to - from);
        }
        at += k.size();
    }
    return {};
}

// A shell word of the batch script.
std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

}  // namespace

void writeJob(const fs::path& dir, const SweepJob& job) {
    OutputFile file(dir, kJobFile, kJobUnit);
    file.line(kJobHeader);
    file.line(recordLine({"tool", job.tool}));
    file.line(recordLine({"start", job.start.string()}));
    file.line(recordLine({"replay", job.replay}));
    for (const SetValues& s : job.sets) {
        std::string l = recordLine({"set", s.key});
        for (const std::string& v : s.values) l += "\t" + escaped(v);
        file.line(l);
    }
    if (job.csv) file.line(recordLine({"csv", *job.csv}));
    if (job.json) file.line(recordLine({"json", *job.json}));
    for (const std::string& p : job.plots) file.line(recordLine({"plot", p}));
    file.line(recordLine({"program", job.program.string()}));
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
                if (!wholeNumber(f[k], r) || r == 0)
                    throw fault(n, "the run " + f[k] + " is not a run number");
                s.runs.push_back(r);
            }
            job.submissions.push_back(std::move(s));
        } else {
            throw fault(n, "unknown entry " + key);
        }
    }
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
        fs::remove(runDir / kRowRecord, ec);
        fs::remove(runDir / kTaskFailed, ec);
        OutputFile inputs(runDir, kInputs, kRecordUnit);
        const std::vector<std::string> values = grid.values(i);
        for (std::size_t k = 0; k < values.size(); ++k) inputs.line(grid.sets()[k].key, "=", values[k]);
        inputs.commit();
    }
    OutputFile script(dir, kScript, kRecordUnit);
    script.text("#!/bin/sh\n# One run of the sweep a task: the run's number is the array index.\nexec " +
                quoted(job.program.string()) + " --task " +
                quoted(fs::weakly_canonical(fs::absolute(dir)).string()) + " \"$SLURM_ARRAY_TASK_ID\"\n");
    script.commit();
}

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
        if (value) std::snprintf(text, sizeof text, "%a", *value);
        file.line(recordLine({"figure", n.key, n.label, n.unit, text}));
    }
    file.commit();
}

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
            DesignFigure figure{f[1], f[2], std::nullopt, f[3]};
            if (!f[4].empty()) {
                char* end = nullptr;
                const double v = std::strtod(f[4].c_str(), &end);
                if (end != f[4].c_str() + f[4].size())
                    throw fault(n, "the value " + f[4] + " is not a number");
                figure.value = v;
            }
            o.figures.push_back(std::move(figure));
        } else {
            throw fault(n, "not an entry of a row record");
        }
    }
    if (!status) throw fault(0, "the record has no status");
    return SweepRow(index, o, names);
}

std::optional<std::string> localOnlyPlace(const fs::path& dir) {
    std::error_code ec;
    const fs::path full = fs::weakly_canonical(fs::absolute(dir), ec);
    const fs::path place = ec ? fs::absolute(dir) : full;
    for (const char* local : {"/tmp", "/var/tmp", "/dev/shm", "/run"}) {
        const fs::path root(local);
        auto p = place.begin();
        auto r = root.begin();
        while (r != root.end() && p != place.end() && *p == *r) ++p, ++r;
        if (r == root.end()) return std::string("it is under ") + local + ", which only this machine sees";
    }
    // The nearest folder that is there tells the file system.
    fs::path probe = place;
    while (!probe.empty() && !fs::exists(probe, ec) && probe != probe.parent_path())
        probe = probe.parent_path();
    struct statfs s {};
    if (::statfs(probe.c_str(), &s) == 0) {
        constexpr long kTmpfs = 0x01021994, kRamfs = static_cast<long>(0x858458f6);
        if (static_cast<long>(s.f_type) == kTmpfs || static_cast<long>(s.f_type) == kRamfs)
            return "it is on a memory file system, which only this machine sees";
    }
    return std::nullopt;
}

std::string arraySpec(const std::vector<std::size_t>& runs, unsigned tasksAtOnce) {
    std::string spec;
    for (std::size_t k = 0; k < runs.size();) {
        std::size_t last = k;
        while (last + 1 < runs.size() && runs[last + 1] == runs[last] + 1) ++last;
        spec += (spec.empty() ? "" : ",") + std::to_string(runs[k]);
        if (last > k) spec += "-" + std::to_string(runs[last]);
        k = last + 1;
    }
    if (tasksAtOnce > 0) spec += "%" + std::to_string(tasksAtOnce);
    return spec;
}

std::string submitArray(const fs::path& dir, const SweepJob& job, const std::vector<std::size_t>& runs) {
    const std::string folder = fs::weakly_canonical(fs::absolute(dir)).string();
    std::vector<std::string> argv = {"sbatch",
                                     "--parsable",
                                     "--job-name=flaresweep",
                                     "--array=" + arraySpec(runs, job.cluster.tasksAtOnce),
                                     "--chdir=" + folder,
                                     "--output=" + folder + "/slurm-%A_%a.out"};
    if (job.cluster.partition) argv.push_back("--partition=" + *job.cluster.partition);
    for (const std::string& o : job.cluster.sbatchOptions) argv.push_back(o);
    argv.push_back(folder + "/" + kScript);
    const CommandResult r = runCommand(argv);
    if (r.status != 0) throw RunError(commandFault("sbatch", r));
    // "<id>" or "<id>;<cluster>".
    std::string id = lastLine(r.out);
    id = id.substr(0, id.find(';'));
    std::size_t n = 0;
    if (!wholeNumber(id, n)) throw RunError("sbatch gave no job id (it showed \"" + lastLine(r.out) + "\")");
    return id;
}

void cancelArray(const std::string& jobId) {
    const CommandResult r = runCommand({"scancel", jobId});
    if (r.status != 0) throw RunError(commandFault("scancel " + jobId, r));
}

bool arrayActive(const std::string& jobId) {
    const CommandResult r = runCommand({"squeue", "--noheader", "--array", "--jobs=" + jobId, "--format=%T"});
    // A job Slurm no longer holds has ended.
    if (r.status != 0 && r.err.find("Invalid job id") == std::string::npos)
        throw RunError(commandFault("squeue", r));
    return r.status == 0 && !lastLine(r.out).empty();
}

bool followArray(const std::string& jobId, const FollowEnvironment& env) {
    bool cancelled = false;
    int faults = 0;
    for (int polls = 0;; ++polls) {
        bool active = true;
        try {
            active = arrayActive(jobId);
            faults = 0;
        } catch (const RunError&) {
            // A busy controller answers late; only a lasting fault ends the
            // sweep (--collect follows the array again).
            if (++faults >= kQueueFaults) throw;
        }
        if (!active) return !cancelled;
        // Every second at first, then less often down to one query in ten
        // seconds: a long array does not keep the controller busy.
        const int ticks = 10 * std::min(1 + polls / 5, 10);
        for (int tick = 0; tick < ticks; ++tick) {
            if (!cancelled && env.interrupted && env.interrupted->load()) {
                cancelArray(jobId);
                cancelled = true;
                polls = 0;
            }
            if (cancelled && tick >= 10) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (env.onPoll) env.onPoll();
    }
}

std::string taskFailure(const fs::path& dir, const std::string& jobId, std::size_t run) {
    const std::string task = jobId + "_" + std::to_string(run);
    const CommandResult r = runCommand({"scontrol", "--oneliner", "show", "job", task});
    const std::string state = r.status == 0 ? jobField(r.out, "JobState") : "";
    if (state.empty())
        return "Slurm task " + task +
               " ended without a row, and Slurm no longer holds it (cancelled before it started, or ended "
               "long "
               "ago; see slurm-" +
               task + ".out)";
    std::string why = "Slurm task " + task + " ended " + state;
    const std::string reason = jobField(r.out, "Reason");
    if (!reason.empty() && reason != "None") why += " (" + reason + ")";
    if (state != "CANCELLED") {
        const std::string code = jobField(r.out, "ExitCode");
        if (!code.empty() && code != "0:0") why += " with exit code " + code;
        if (const auto shown = readRecordLines(dir / ("slurm-" + task + ".out")); shown && !shown->empty())
            why += ": " + shown->back();
    }
    return why;
}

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
        for (const Submission& s : job.submissions)
            if (std::find(s.runs.begin(), s.runs.end(), i + 1) != s.runs.end()) last = &s;
        if (!last) continue;
        std::string why;
        if (const auto kept = readRecordLines(runDir / kTaskFailed); kept && !kept->empty()) {
            why = kept->front();
        } else {
            why = taskFailure(dir, last->jobId, i + 1);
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

std::vector<std::size_t> unfinishedRuns(const fs::path& dir, const Grid& grid) {
    std::vector<std::size_t> runs;
    for (std::size_t i = 0; i < grid.size(); ++i) {
        std::error_code ec;
        if (!fs::exists(dir / grid.folderName(i) / kRowRecord, ec)) runs.push_back(i + 1);
    }
    return runs;
}

void forgetTaskFailures(const fs::path& dir, const Grid& grid, const std::vector<std::size_t>& runs) {
    for (std::size_t r : runs) {
        std::error_code ec;
        fs::remove(dir / grid.folderName(r - 1) / kTaskFailed, ec);
    }
}

}  // namespace horn::sweep
