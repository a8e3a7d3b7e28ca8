#include "fdtd_engine.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>

extern char** environ;

namespace horn::fdtd {

namespace {

volatile std::sig_atomic_t stopRequested = 0;
volatile pid_t runningChild = 0;

void onSignal(int) {
    stopRequested = 1;
    if (runningChild > 0) kill(runningChild, SIGTERM);
}

// The SIGINT and SIGTERM handlers of one child run, restored afterwards.
class SignalGuard {
public:
    SignalGuard() {
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &oldInt_);
        sigaction(SIGTERM, &action, &oldTerm_);
    }
    ~SignalGuard() {
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
    }
    SignalGuard(const SignalGuard&) = delete;
    SignalGuard& operator=(const SignalGuard&) = delete;

private:
    struct sigaction oldInt_ {
    }, oldTerm_{};
};

double number(const std::string& text, std::size_t at, std::size_t& end) {
    const char* begin = text.c_str() + at;
    char* stop = nullptr;
    double v = std::strtod(begin, &stop);
    end = at + std::size_t(stop - begin);
    return v;
}

}  // namespace

bool parseProgress(const std::string& line, Progress& progress) {
    if (line.rfind("[@", 0) != 0) return false;
    std::size_t ts = line.find("Timestep:"), sp = line.find("Speed:"), en = line.find("dB)");
    if (ts == std::string::npos || sp == std::string::npos || en == std::string::npos) return false;
    std::size_t end = 0;
    Progress p;
    // The wall time as "[@       42s]", "[@     6m53s]" or "[@  1h02m03s]".
    std::size_t close = line.find(']');
    if (close == std::string::npos) return false;
    for (std::size_t at = 2; at < close;) {
        if (line[at] == ' ') {
            ++at;
            continue;
        }
        double v = number(line, at, end);
        if (end == at || end >= close) return false;
        char unit = line[end];
        p.seconds += unit == 'h' ? 3600 * v : unit == 'm' ? 60 * v : v;
        at = end + 1;
    }
    p.timestep = (long long)number(line, ts + 9, end);
    p.megacellsPerSecond = number(line, sp + 6, end);
    std::size_t open = line.rfind('(', en);
    if (open == std::string::npos) return false;
    // "(- 0.00dB)" or "(-11.91dB)"
    std::string db = line.substr(open + 1, en - open - 1);
    db.erase(std::remove_if(db.begin(), db.end(), [](char c) { return c == ' '; }), db.end());
    p.energyDb = std::strtod(db.c_str(), nullptr);
    progress = p;
    return true;
}

bool parseSummary(const std::string& line, EngineSummary& summary) {
    std::size_t end = 0;
    if (line.rfind("Time for ", 0) == 0) {
        summary.timesteps = (long long)number(line, 9, end);
        return end > 9;
    }
    if (line.rfind("Speed: ", 0) == 0 && line.find("MCells/s") != std::string::npos) {
        summary.megacellsPerSecond = number(line, 7, end);
        return end > 7;
    }
    return false;
}

double secondsLeft(const std::vector<Progress>& history, double targetDb) {
    if (history.size() < 3) return -1;
    const Progress& last = history.back();
    // The decay over the last five lines (some twenty seconds).
    const Progress* first = &history[history.size() > 5 ? history.size() - 5 : 0];
    double rate = (last.energyDb - first->energyDb) / (last.seconds - first->seconds);
    if (!(rate < -1e-6) || last.energyDb > -3) return -1;
    return std::max(0.0, (targetDb - last.energyDb) / rate);
}

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string all = path;
    for (std::size_t start = 0; start <= all.size();) {
        std::size_t end = all.find(':', start);
        if (end == std::string::npos) end = all.size();
        std::string file(end > start ? all.data() + start : ".", end > start ? end - start : 1);
        file.push_back('/');
        file.append(program);
        if (access(file.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

ChildResult runChild(const std::vector<std::string>& argv, const std::string& folder,
                     const std::function<void(const std::string&)>& onLine) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        throw ChildFailure{std::string("cannot make a pipe: ") + std::strerror(errno)};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The child starts in the work folder.
    std::string cwd = folder;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    SignalGuard guard;
    stopRequested = 0;
    auto started = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int error;
    {
        // posix_spawn has no working-folder action in this C library:
        // change into the folder around the spawn.
        int here = open(".", O_RDONLY | O_CLOEXEC);
        if (here < 0 || chdir(cwd.c_str()) != 0) {
            if (here >= 0) close(here);
            close(pipeFds[0]);
            close(pipeFds[1]);
            posix_spawn_file_actions_destroy(&actions);
            throw ChildFailure{"cannot enter the work folder " + folder};
        }
        error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
        if (fchdir(here) != 0) error = error ? error : errno;
        close(here);
    }
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (error != 0) {
        close(pipeFds[0]);
        throw ChildFailure{"cannot start " + argv[0] + ": " + std::strerror(error)};
    }
    runningChild = pid;
    if (stopRequested) kill(pid, SIGTERM);
    ChildResult result;
    std::deque<std::string> tail;
    std::string pending;
    char buffer[4096];
    for (;;) {
        ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        for (ssize_t i = 0; i < got; ++i) {
            char c = buffer[i];
            if (c == '\n' || c == '\r') {
                if (!pending.empty()) {
                    onLine(pending);
                    tail.push_back(pending);
                    if (tail.size() > 12) tail.pop_front();
                    pending.clear();
                }
            } else {
                pending += c;
            }
        }
    }
    if (!pending.empty()) {
        onLine(pending);
        tail.push_back(pending);
    }
    close(pipeFds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    runningChild = 0;
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    result.status =
        WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    result.tail.assign(tail.begin(), tail.end());
    if (stopRequested) throw Interrupted{};
    return result;
}

}  // namespace horn::fdtd
