#include "slurm_array.hpp"

#include <sys/statfs.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

#include "child_process.hpp"
#include "run.hpp"
#include "text_io.hpp"

namespace horn::slurm {

namespace fs = std::filesystem;

namespace {

// Slurm's commands answer within seconds; one that has not ended after
// this long is stopped.
constexpr auto kCommandTime = std::chrono::seconds(120);
// Queries of the queue that may fail one after another before following
// gives up.
constexpr int kQueueFaults = 10;
// What a Slurm command shows that is kept.
constexpr std::size_t kCommandOutput = std::size_t{1} << 20;
// The part of a task's output file that is read for its last line.
constexpr std::uint64_t kTaskOutputBytes = std::uint64_t{64} << 20;

// Slurm's command `argv` (found on PATH) to its end, at most kCommandTime.
// It is in a process group of its own, so that a Ctrl-C meant for this
// program does not end an sbatch half way.
process::ChildResult command(const std::vector<std::string>& argv) {
    process::ChildSettings s;
    s.keptBytes = kCommandOutput;
    s.timeLimit = kCommandTime;
    s.grace = std::chrono::milliseconds(0);
    process::ChildResult r;
    try {
        r = process::runChild(argv, s);
    } catch (const process::ChildError& e) {
        throw RunError(argv[0] + " cannot be started (" + e.reason() + "); Slurm's commands must be on PATH");
    }
    if (r.timedOut)
        throw RunError(argv[0] + " did not end within " + std::to_string(kCommandTime.count()) + " s");
    return r;
}

std::string commandFault(const std::string& name, const process::ChildResult& r) {
    const std::string said = process::lastLine(r.err.empty() ? r.out : r.err);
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

bool wholeNumber(const std::string& s) {
    return !s.empty() && s.size() <= 18 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string arraySpec(const std::vector<std::size_t>& tasks, unsigned tasksAtOnce) {
    std::string spec;
    for (std::size_t k = 0; k < tasks.size();) {
        std::size_t last = k;
        while (last + 1 < tasks.size() && tasks[last + 1] == tasks[last] + 1) ++last;
        spec += (spec.empty() ? "" : ",") + std::to_string(tasks[k]);
        if (last > k) spec += "-" + std::to_string(tasks[last]);
        k = last + 1;
    }
    if (tasksAtOnce > 0) spec += "%" + std::to_string(tasksAtOnce);
    return spec;
}

std::string submitArray(const ArrayRequest& request) {
    const std::string folder = fs::weakly_canonical(fs::absolute(request.folder)).string();
    std::vector<std::string> argv = {"sbatch",
                                     "--parsable",
                                     "--job-name=" + request.jobName,
                                     "--array=" + arraySpec(request.tasks, request.tasksAtOnce),
                                     "--chdir=" + folder,
                                     "--output=" + folder + "/slurm-%A_%a.out"};
    if (request.partition) argv.push_back("--partition=" + *request.partition);
    for (const std::string& o : request.sbatchOptions) argv.push_back(o);
    argv.push_back(fs::weakly_canonical(fs::absolute(request.script)).string());
    const process::ChildResult r = command(argv);
    if (r.status != 0) throw RunError(commandFault("sbatch", r));
    // "<id>" or "<id>;<cluster>".
    std::string id = process::lastLine(r.out);
    id = id.substr(0, id.find(';'));
    if (!wholeNumber(id))
        throw RunError("sbatch gave no job id (it showed \"" + process::lastLine(r.out) + "\")");
    return id;
}

void cancelArray(const std::string& jobId) {
    const process::ChildResult r = command({"scancel", jobId});
    if (r.status != 0) throw RunError(commandFault("scancel " + jobId, r));
}

bool arrayActive(const std::string& jobId) {
    const process::ChildResult r =
        command({"squeue", "--noheader", "--array", "--jobs=" + jobId, "--format=%T"});
    // A job Slurm no longer holds has ended.
    if (r.status != 0 && r.err.find("Invalid job id") == std::string::npos)
        throw RunError(commandFault("squeue", r));
    return r.status == 0 && !process::lastLine(r.out).empty();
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
            // following (which can be taken up again).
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

std::string taskFailure(const fs::path& folder, const std::string& jobId, std::size_t task) {
    const std::string name = jobId + "_" + std::to_string(task);
    const process::ChildResult r = command({"scontrol", "--oneliner", "show", "job", name});
    const std::string state = r.status == 0 ? jobField(r.out, "JobState") : "";
    if (state.empty())
        return "Slurm task " + name +
               " ended without a row, and Slurm no longer holds it (cancelled before it started, or ended "
               "long ago; see slurm-" +
               name + ".out)";
    std::string why = "Slurm task " + name + " ended " + state;
    const std::string reason = jobField(r.out, "Reason");
    if (!reason.empty() && reason != "None") why += " (" + reason + ")";
    if (state != "CANCELLED") {
        const std::string code = jobField(r.out, "ExitCode");
        if (!code.empty() && code != "0:0") why += " with exit code " + code;
        std::string unread;
        if (const auto shown =
                readInputFile((folder / ("slurm-" + name + ".out")).string(), kTaskOutputBytes, unread)) {
            const std::string last = process::lastLine(*shown);
            if (!last.empty()) why += ": " + last;
        }
    }
    return why;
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

std::string shellWord(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

}  // namespace horn::slurm
