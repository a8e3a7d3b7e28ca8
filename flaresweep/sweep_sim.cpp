#include "sweep_sim.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "file_error.hpp"
#include "run.hpp"

extern char** environ;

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

bool executable(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0;
}

// The figure's unit from the ending of flaresim's column name.
std::pair<std::string, std::string> splitUnit(const std::string& column) {
    static const std::pair<const char*, const char*> endings[] = {
        {"_ghz", "GHz"}, {"_dbi", "dBi"}, {"_db", "dB"},          {"_deg", "degrees"},
        {"_pct", "%"},   {"_mm", "mm"},   {"_cm", "cm"},          {"_m", "m"},
        {"_in", "in"},   {"_ft", "ft"},   {"_wl", "wavelengths"},
    };
    for (const auto& [ending, unit] : endings) {
        const std::string e(ending);
        if (column.size() > e.size() && column.compare(column.size() - e.size(), e.size(), e) == 0)
            return {column.substr(0, column.size() - e.size()), unit};
    }
    return {column, ""};
}

std::vector<std::string> fields(std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> f(1);
    for (char c : line)
        if (c == ',')
            f.emplace_back();
        else
            f.back() += c;
    return f;
}

std::optional<double> number(const std::string& s) {
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size() || !std::isfinite(v)) throw RunError("\"" + s + "\" is not a number");
    return v;
}

// The last line of a text that holds more than blanks.
std::string lastLine(const std::string& text) {
    std::istringstream in(text);
    std::string line, last;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(' ') != std::string::npos) last = line;
    }
    return last;
}

// A stream's text, of which the last kKeptOutput bytes are kept.
void keep(std::string& text, const char* data, std::size_t n) {
    text.append(data, n);
    if (text.size() > 2 * kKeptOutput) text.erase(0, text.size() - kKeptOutput);
}

// The spawn settings of flaresim: input from /dev/null, output and errors
// into the pipes, the run's folder, the signals of an interrupt at their
// defaults and none held.  It stays in the sweep's process group, so that
// an interrupt from the terminal reaches it as well.
class Spawn {
public:
    Spawn(int out, int err, const fs::path& dir) {
        posix_spawn_file_actions_init(&actions_);
        posix_spawnattr_init(&attributes_);
        posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions_, out, 1);
        posix_spawn_file_actions_adddup2(&actions_, err, 2);
        posix_spawn_file_actions_addchdir_np(&actions_, dir.c_str());
        sigset_t none, defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&defaults, s);
        posix_spawnattr_setsigmask(&attributes_, &none);
        posix_spawnattr_setsigdefault(&attributes_, &defaults);
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~Spawn() {
        posix_spawnattr_destroy(&attributes_);
        posix_spawn_file_actions_destroy(&actions_);
    }
    Spawn(const Spawn&) = delete;
    Spawn& operator=(const Spawn&) = delete;
    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    const posix_spawnattr_t* attributes() const { return &attributes_; }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

// A pipe whose ends are closed when it goes (and in every other child).
struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() {
        if (::pipe2(fd, O_CLOEXEC) != 0)
            throw RunError(std::string("no pipe for flaresim: ") + std::strerror(errno));
    }
    ~Pipe() {
        for (int f : fd)
            if (f >= 0) ::close(f);
    }
    void closeEnd(int i) {
        if (fd[i] >= 0) ::close(fd[i]);
        fd[i] = -1;
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
};

}  // namespace

fs::path findFlaresim() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path here = self.parent_path();
        for (const fs::path& p : {here / "flaresim", here.parent_path() / "flaresim" / "flaresim"})
            if (executable(p)) return p;
    }
    if (const char* path = std::getenv("PATH")) {
        const std::string all = path;
        for (std::size_t start = 0; start <= all.size();) {
            std::size_t end = all.find(':', start);
            if (end == std::string::npos) end = all.size();
            const fs::path p = fs::path(end > start ? all.substr(start, end - start) : ".") / "flaresim";
            if (executable(p)) return p;
            start = end + 1;
        }
    }
    return {};
}

std::optional<std::string> simOptionFault(const std::vector<std::string>& options) {
    for (std::size_t i = 0; i < options.size(); ++i) {
        const std::string& a = options[i];
        const std::string name = a.substr(0, a.find('='));
        if (name == "-o" || name == "--output" || name == "--cut")
            return a +
                   ": the sweep names flaresim's input and outputs itself (each run's TOR file, its "
                   "outputs beside it)";
        if (name == "-h" || name == "--help" || name == "--version") return a + ": gives no figures";
        if (name == "--method") return a + ": name the method with --sim";
        if (name == "--keep") {
            const std::string dir = a.size() > name.size()   ? a.substr(name.size() + 1)
                                    : i + 1 < options.size() ? options[i + 1]
                                                             : std::string();
            const fs::path p(dir);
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
    const std::vector<std::string> heading = fields(line);
    if (heading.empty() || heading[0] != "frequency_ghz")
        throw RunError("its first column is not frequency_ghz");
    std::vector<std::string> chosen;
    double distance = INFINITY;
    for (int n = 2; std::getline(in, line); ++n) {
        if (line.empty() || line == "\r") continue;
        std::vector<std::string> f = fields(line);
        if (f.size() != heading.size())
            throw RunError("line " + std::to_string(n) + " has " + std::to_string(f.size()) +
                           " fields, not " + std::to_string(heading.size()));
        const std::optional<double> ghz = number(f[0]);
        if (!ghz) throw RunError("line " + std::to_string(n) + " has no frequency");
        const double d = designFrequency > 0 ? std::abs(*ghz - designFrequency) : n;
        if (d < distance) {
            distance = d;
            chosen = std::move(f);
        }
    }
    if (chosen.empty()) throw RunError("it holds no frequency");
    std::vector<DesignFigure> figures;
    for (std::size_t k = 0; k < heading.size(); ++k) {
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
    const std::string prefix = fs::path(file).replace_extension().string() + "-sim";
    std::vector<std::string> argv{settings.program.string(), file};
    if (!settings.method.empty() && settings.method != "default") {
        argv.push_back("--method");
        argv.push_back(settings.method);
    }
    argv.insert(argv.end(), settings.options.begin(), settings.options.end());
    argv.push_back("-o");
    argv.push_back(prefix);
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);

    Pipe out, err;
    pid_t pid = 0;
    int error;
    {
        const Spawn spawn(out.fd[1], err.fd[1], dir);
        error = ::posix_spawn(&pid, args[0], spawn.actions(), spawn.attributes(), args.data(), environ);
    }
    out.closeEnd(1);
    err.closeEnd(1);
    if (error != 0) {
        o.report = "flaresweep: flaresim (" + settings.program.string() +
                   ") cannot be started: " + std::strerror(error);
        return o;
    }
    o.started = true;

    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(settings.timeLimit);
    std::optional<Clock::time_point> killAt;
    bool timedOut = false, stopped = false;
    std::string* texts[2] = {&o.out, &o.err};
    char buffer[8192];
    int status = 0;
    bool reaped = false;
    std::optional<Clock::time_point> drainUntil;
    // Until flaresim has ended and both streams are read to their end (or,
    // should something it started hold them open, a second after it ended).
    while (out.fd[0] >= 0 || err.fd[0] >= 0 || !reaped) {
        pollfd fds[2] = {{out.fd[0], POLLIN, 0}, {err.fd[0], POLLIN, 0}};
        const int ready = ::poll(fds, 2, 100);
        if (ready < 0 && errno != EINTR) break;
        for (int k = 0; k < 2 && ready > 0; ++k) {
            if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t got = ::read(fds[k].fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0)
                (k == 0 ? out : err).closeEnd(0);
            else
                keep(*texts[k], buffer, static_cast<std::size_t>(got));
        }
        const Clock::time_point now = Clock::now();
        if (!reaped) {
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            reaped = done == pid || (done < 0 && errno != EINTR);
        }
        if (reaped) {
            if (!drainUntil) drainUntil = now + std::chrono::seconds(1);
            if (now >= *drainUntil) break;
        } else if (!killAt && (now >= deadline || (interrupted && interrupted->load()))) {
            timedOut = now >= deadline;
            stopped = !timedOut;
            ::kill(pid, SIGTERM);
            killAt = now + kGrace;
        } else if (killAt && now >= *killAt) {
            ::kill(pid, SIGKILL);
            killAt = Clock::time_point::max();
        }
    }

    if (timedOut) {
        o.report = "flaresweep: flaresim did not end within " + std::to_string(settings.timeLimit) +
                   " s (--sim-time-limit) and was ended";
    } else if (stopped) {
        o.report = "flaresweep: flaresim was ended by the sweep's interrupt";
    } else if (WIFSIGNALED(status)) {
        const char* name = ::sigabbrev_np(WTERMSIG(status));
        o.report = "flaresweep: flaresim ended by signal " +
                   (name ? "SIG" + std::string(name) : std::to_string(WTERMSIG(status)));
    } else if (WEXITSTATUS(status) != 0) {
        const std::string why = lastLine(o.err);
        o.report = why.empty()
                       ? "flaresweep: flaresim ended with status " + std::to_string(WEXITSTATUS(status))
                       : why;
    } else {
        const std::string csvName = prefix + ".csv";
        try {
            std::error_code ec;
            const std::uintmax_t size = fs::file_size(dir / csvName, ec);
            if (!ec && size > kLargestCsv) throw RunError("it is larger than flaresim writes");
            o.figures = simFigures(readWholeFile(dir / csvName, csvName), designFrequency);
        } catch (const RunError& e) {
            const std::string what = e.what();
            o.report = "flaresweep: " +
                       (what.rfind(csvName + ":", 0) == 0 ? what : csvName + " of flaresim: " + what);
        }
    }
    return o;
}

}  // namespace horn::sweep
