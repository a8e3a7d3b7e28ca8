// A program run as a child process: started with posix_spawn (no shell) in
// a working folder, its standard input from /dev/null, its output and
// error streams read as they come and the last part of each kept, ended
// when it exceeds its time limit or when the caller is stopped (an
// interrupt), and waited for.  Every setting is the caller's: nothing is
// shared between runs.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace horn::process {

struct ChildSettings {
    // The child's working folder; empty: the caller's.
    std::filesystem::path folder;
    // argv[0] looked up on PATH (else it is the program's path).
    bool searchPath = true;
    // A process group of its own: nothing the terminal sends this process
    // group (Ctrl-C) reaches the child, and the end of a run reaches every
    // process the child started.  Otherwise the child stays in the caller's
    // group, where the terminal's interrupt reaches it directly.
    bool ownGroup = true;
    // The error stream into the output stream (one stream of lines).
    bool mergeErrors = false;
    // What is kept of each stream: its last bytes.
    std::size_t keptBytes = std::size_t{1} << 20;
    // Each line of the output stream as it comes (without its line end;
    // CR and LF both end a line, empty lines are passed over).
    std::function<void(const std::string&)> onLine;
    // The longest the child may run (zero: no limit).
    std::chrono::milliseconds timeLimit{0};
    // After SIGTERM (time limit or stop), the time the child has to end
    // before SIGKILL (zero: SIGKILL at once).
    std::chrono::milliseconds grace{5000};
    // Asked while the child runs, at least ten times a second and whenever
    // `stopDescriptor` becomes readable: true ends the child (SIGTERM, then
    // SIGKILL after `grace`).
    std::function<bool()> stopRequested;
    int stopDescriptor = -1;
};

struct ChildResult {
    int status = 0;         // the exit status; 128 + the signal when a signal ended it
    int signal = 0;         // the signal that ended it, 0 when it exited
    bool timedOut = false;  // ended for exceeding the time limit
    bool stopped = false;   // ended because stopRequested said so
    std::string out, err;   // the last keptBytes of each stream (err empty when merged)
    double seconds = 0;     // wall time
};

// The files in a run's folder that keep what a program showed on its two
// streams (ChildResult::out and err), beside the run's outputs:
// "<program>.out" and "<program>.err" ("flaresim.out", "flaresim.err").
struct StreamFiles {
    std::string out, err;
};
StreamFiles streamFiles(const std::string& program);

// The last `n` lines of a text (CR and LF end a line) that hold more than
// blanks, in order; and the last one alone (empty when there is none).
std::vector<std::string> lastLines(const std::string& text, std::size_t n);
std::string lastLine(const std::string& text);

// The child could not be started: the reason in the system's words, with
// the program and the folder ("cannot start openEMS in /tmp/x: No such
// file or directory").
class ChildError : public std::runtime_error {
public:
    ChildError(const std::string& what, std::string reason)
        : std::runtime_error(what), reason_(std::move(reason)) {}
    // The system's words alone ("No such file or directory").
    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
};

// Runs `argv` to its end (see ChildSettings).  Throws ChildError when it
// cannot be started.
ChildResult runChild(const std::vector<std::string>& argv, const ChildSettings& settings);

// The executable file of that name in a folder of PATH; empty when there
// is none.
std::filesystem::path findOnPath(const std::string& program);

// Another program of this family, by this rule: beside this program (the
// folder of /proc/self/exe, where all are installed), then in the build
// tree (../NAME/NAME from that folder), then on PATH; empty when there is
// none.
std::filesystem::path findProgram(const std::string& name);

// "SIGTERM" for SIGTERM (the number for a signal without a name).
std::string signalName(int signal);

}  // namespace horn::process
