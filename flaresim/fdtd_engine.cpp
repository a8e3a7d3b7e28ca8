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
#include <cstdlib>
#include <cstring>
#include <deque>

#include "stop_signals.hpp"

extern char** environ;

namespace horn::fdtd {

namespace {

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

namespace {

// Ends a child's process group: SIGTERM, then SIGKILL when it has not
// ended within a few seconds; waits for the child itself.
int endChild(pid_t pid) {
    kill(-pid, SIGTERM);
    int status = 0;
    for (int waited = 0; waited < 50; ++waited) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) return status;
        poll(nullptr, 0, 100);
    }
    kill(-pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// The spawn settings of a child: standard input from /dev/null, output
// and errors into the pipe, the work folder, the interrupt signals neither
// held nor ignored, and a process group of its own (an interrupt reaches it
// through this program, which ends the whole group).
class SpawnSettings {
public:
    SpawnSettings(int pipeOut, const std::string& folder, const sim::StopSignals& stop) {
        posix_spawn_file_actions_init(&actions_);
        posix_spawnattr_init(&attributes_);
        posix_spawn_file_actions_adddup2(&actions_, pipeOut, 1);
        posix_spawn_file_actions_adddup2(&actions_, pipeOut, 2);
        posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addchdir_np(&actions_, folder.c_str());
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes_, &none);
        posix_spawnattr_setsigdefault(&attributes_, &stop.signals());
        posix_spawnattr_setpgroup(&attributes_, 0);
        posix_spawnattr_setflags(&attributes_,
                                 POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    }
    ~SpawnSettings() {
        posix_spawnattr_destroy(&attributes_);
        posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;
    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    const posix_spawnattr_t* attributes() const { return &attributes_; }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

}  // namespace

ChildResult runChild(const std::vector<std::string>& argv, const std::string& folder,
                     const std::function<void(const std::string&)>& onLine, sim::StopSignals& stop) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        throw ChildFailure{std::string("cannot make a pipe: ") + std::strerror(errno)};
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const auto started = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int error;
    {
        const SpawnSettings settings(pipeFds[1], folder, stop);
        error = posix_spawnp(&pid, args[0], settings.actions(), settings.attributes(), args.data(), environ);
    }
    close(pipeFds[1]);
    if (error != 0) {
        close(pipeFds[0]);
        throw ChildFailure{"cannot start " + argv[0] + " in " + folder + ": " + std::strerror(error)};
    }
    ChildResult result;
    std::deque<std::string> tail;
    std::string pending;
    auto take = [&] {
        onLine(pending);
        tail.push_back(pending);
        if (tail.size() > 12) tail.pop_front();
        pending.clear();
    };
    char buffer[4096];
    bool stopped = false;
    for (;;) {
        pollfd fds[2] = {{pipeFds[0], POLLIN, 0}, {stop.descriptor(), POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (stop.received() != 0) {
            stopped = true;
            break;
        }
        const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        for (ssize_t i = 0; i < got; ++i) {
            const char c = buffer[i];
            if (c != '\n' && c != '\r')
                pending += c;
            else if (!pending.empty())
                take();
        }
    }
    close(pipeFds[0]);
    if (stopped) {
        endChild(pid);
        throw sim::Interrupted{stop.received()};
    }
    if (!pending.empty()) take();
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    result.status =
        WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    result.tail.assign(tail.begin(), tail.end());
    return result;
}

}  // namespace horn::fdtd
