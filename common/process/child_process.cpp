/*
 * Starts a child with posix_spawn and drives it to its end from one polling loop, with no helper
 * threads. runChild makes the pipes and the spawn settings, then each turn of the loop reads what
 * has arrived, tries to reap the child and, while it still runs, checks the time limit and the
 * stop request. Bytes pass from a pipe into a StreamText, which trims the kept text and cuts lines
 * for the callback. Two optional times hold the loop's state: one is set once ending the child has
 * begun, the other once it is reaped. The remaining functions pick lines out of kept text and
 * locate executables.
 */
#include "child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

extern char** environ;

namespace horn::process {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// After the child has ended, the time its streams may stay open (held by
// something it started) before the run stops reading them.
constexpr auto kDrain = std::chrono::seconds(1);
// How often the stop request, the time limit and the child are looked at.
constexpr int kTickMs = 100;

// A pipe whose ends are closed when it goes (and in every other child).
class Pipe {
public:
    explicit Pipe(const std::string& program) {
        // O_CLOEXEC keeps these descriptors out of other programs this process starts; a copy held
        // there would delay end of file. The child still gets its streams, because the dup2 copies
        // made at spawn do not carry the flag.
        if (::pipe2(fd_, O_CLOEXEC) != 0)
            throw ChildError("cannot make a pipe for " + program + ": " + std::strerror(errno),
                             std::strerror(errno));
    }
    ~Pipe() {
        closeEnd(0);
        closeEnd(1);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    int end(int i) const { return fd_[i]; }
    // Marks the end as -1, so closing twice is harmless; runChild also takes -1 as the sign that a
    // stream is finished.
    void closeEnd(int i) {
        if (fd_[i] >= 0) ::close(fd_[i]);
        fd_[i] = -1;
    }

private:
    int fd_[2] = {-1, -1};
};

// The spawn settings: input from /dev/null, output and errors into the
// pipes, the working folder, no signal held and the interrupt signals (and
// SIGPIPE) at their defaults whatever this process does with them, and the
// process group.
class Spawn {
public:
    Spawn(int out, int err, const ChildSettings& s) {
        posix_spawn_file_actions_init(&actions_);
        posix_spawnattr_init(&attributes_);
        posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions_, out, 1);
        posix_spawn_file_actions_adddup2(&actions_, err, 2);
        if (!s.folder.empty()) posix_spawn_file_actions_addchdir_np(&actions_, s.folder.c_str());
        sigset_t none, defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&defaults, signal);
        posix_spawnattr_setsigmask(&attributes_, &none);
        posix_spawnattr_setsigdefault(&attributes_, &defaults);
        short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        if (s.ownGroup) {
            // Group 0 means a new group numbered by the child's own pid, which is what lets sendTo
            // reach it as -pid.
            posix_spawnattr_setpgroup(&attributes_, 0);
            flags |= POSIX_SPAWN_SETPGROUP;
        }
        posix_spawnattr_setflags(&attributes_, flags);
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

// A stream of the child: its text, of which the last `kept` bytes stay,
// and, for the output stream, its lines handed on as they end.
class StreamText {
public:
    // Keeps only references to the text and the callback, so both must outlive this object. A null
    // or empty callback turns line splitting off.
    StreamText(std::string& text, std::size_t kept, const std::function<void(const std::string&)>* onLine)
        : text_(text), kept_(kept), onLine_(onLine) {}
    void add(const char* data, std::size_t n) {
        text_.append(data, n);
        // Trimming waits until the text is well over twice the kept size, so the erase, which
        // shifts the kept bytes, is rare. With 1048576 kept, nothing is cut until the text passes
        // 2105344 bytes, and then it drops back to 1048576.
        if (text_.size() > 2 * kept_ + 8192) text_.erase(0, text_.size() - kept_);
        if (!onLine_ || !*onLine_) return;
        for (std::size_t i = 0; i < n; ++i) {
            const char c = data[i];
            if (c != '\n' && c != '\r') {
                // A line longer than what is kept is handed on in parts.
                if (pending_.size() >= kept_) flushLine();
                pending_ += c;
            } else {
                flushLine();
            }
        }
    }
    // Hands on a last line that had no line end and makes the final cut to the kept size, which
    // add leaves loose.
    void end() {
        flushLine();
        if (text_.size() > kept_) text_.erase(0, text_.size() - kept_);
    }

private:
    void flushLine() {
        // Passes over empty lines, so the LF of a CR LF yields nothing more. It also protects a
        // stream without a callback, whose pending text stays empty.
        if (pending_.empty()) return;
        (*onLine_)(pending_);
        pending_.clear();
    }
    std::string& text_;
    std::size_t kept_;
    const std::function<void(const std::string&)>* onLine_;
    std::string pending_;
};

// A negative pid addresses the whole process group, so `group` may be true only for a child
// started in its own group.
void sendTo(pid_t pid, bool group, int signal) { ::kill(group ? -pid : pid, signal); }

}  // namespace

StreamFiles streamFiles(const std::string& program) { return {program + ".out", program + ".err"}; }

std::vector<std::string> lastLines(const std::string& text, std::size_t n) {
    std::vector<std::string> lines;
    std::size_t end = text.size();
    while (end > 0 && lines.size() < n) {
        // Works backwards from the end, so a long text is not scanned whole. For "a\n\nb\n" and n
        // = 2 it meets an empty piece, "b", another empty piece and "a", and returns {"a", "b"}.
        std::size_t begin = end;
        while (begin > 0 && text[begin - 1] != '\n' && text[begin - 1] != '\r') --begin;
        std::string line = text.substr(begin, end - begin);
        if (line.find_first_not_of(" \t") != std::string::npos) lines.insert(lines.begin(), std::move(line));
        end = begin > 0 ? begin - 1 : 0;
    }
    return lines;
}

std::string lastLine(const std::string& text) {
    std::vector<std::string> l = lastLines(text, 1);
    return l.empty() ? std::string() : std::move(l.front());
}

ChildResult runChild(const std::vector<std::string>& argv, const ChildSettings& settings) {
    if (argv.empty() || argv[0].empty()) throw ChildError("no program to start", std::strerror(ENOENT));
    const std::string& program = argv[0];
    std::vector<char*> args;
    // The pointers refer to the strings in argv, which must stay unchanged until the spawn; the
    // null pointer ends the list as exec requires.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    Pipe out(program);
    std::optional<Pipe> err;
    if (!settings.mergeErrors) err.emplace(program);
    const auto started = Clock::now();
    pid_t pid = 0;
    int error;
    {
        const Spawn spawn(out.end(1), err ? err->end(1) : out.end(1), settings);
        error = settings.searchPath
                    ? ::posix_spawnp(&pid, args[0], spawn.actions(), spawn.attributes(), args.data(), environ)
                    : ::posix_spawn(&pid, args[0], spawn.actions(), spawn.attributes(), args.data(), environ);
    }
    // The parent's write ends must go before reading starts: while one is open here, the pipe
    // never reports end of file.
    out.closeEnd(1);
    if (err) err->closeEnd(1);
    if (error != 0)
        throw ChildError("cannot start " + program +
                             (settings.folder.empty() ? std::string() : " in " + settings.folder.string()) +
                             ": " + std::strerror(error),
                         std::strerror(error));

    ChildResult result;
    StreamText texts[2] = {{result.out, settings.keptBytes, &settings.onLine},
                           {result.err, settings.keptBytes, nullptr}};
    Pipe* pipes[2] = {&out, err ? &*err : nullptr};
    // Without a limit the deadline is the clock's largest value, which the comparison below does
    // not reach.
    const Clock::time_point deadline =
        settings.timeLimit.count() > 0 ? started + settings.timeLimit : Clock::time_point::max();
    std::optional<Clock::time_point> killAt, drainUntil;
    bool reaped = false;
    int status = 0;
    char buffer[8192];
    const auto open = [&](int k) { return pipes[k] && pipes[k]->end(0) >= 0; };
    // Until the child has ended and its streams are read to their end (or,
    // should something it started hold them open, a moment after it ended).
    while (open(0) || open(1) || !reaped) {
        // poll ignores negative descriptors, so finished or merged streams keep their slot. The
        // stop descriptor is dropped once ending has begun, since one that stays readable would
        // make poll return at once on every turn.
        pollfd fds[3] = {{open(0) ? out.end(0) : -1, POLLIN, 0},
                         {open(1) ? err->end(0) : -1, POLLIN, 0},
                         {reaped || killAt ? -1 : settings.stopDescriptor, POLLIN, 0}};
        const int ready = ::poll(fds, 3, kTickMs);
        // An interrupted poll goes on to the checks below, so a signal to this process leads
        // promptly to the stop request being asked. The results are read only when ready is
        // positive.
        if (ready < 0 && errno != EINTR) break;
        for (int k = 0; k < 2 && ready > 0; ++k) {
            if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t got = ::read(fds[k].fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            // Zero is end of file, and an error closes the stream as well; either way it no longer
            // holds the loop open.
            if (got <= 0)
                pipes[k]->closeEnd(0);
            else
                texts[k].add(buffer, static_cast<std::size_t>(got));
        }
        const Clock::time_point now = Clock::now();
        if (!reaped) {
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            // A failure such as ECHILD counts as reaped too, because no later call could collect
            // the child and the loop would not end.
            reaped = done == pid || (done < 0 && errno != EINTR && errno != EAGAIN);
        }
        if (reaped) {
            if (!drainUntil) {
                // What the child started goes with it when it was ended.
                if (settings.ownGroup && killAt) sendTo(pid, true, SIGKILL);
                drainUntil = now + kDrain;
            }
            if (now >= *drainUntil) break;
            // Past this point the child is gone, so neither the time limit nor a stop may signal
            // its pid or mark the result.
            continue;
        }
        if (!killAt) {
            // The time limit is looked at first, so at most one of timedOut and stopped is set,
            // even when both come due in the same turn.
            const bool late = now >= deadline;
            const bool stop = !late && settings.stopRequested && settings.stopRequested();
            if (late || stop) {
                result.timedOut = late;
                result.stopped = stop;
                if (settings.grace.count() > 0) {
                    sendTo(pid, settings.ownGroup, SIGTERM);
                    killAt = now + settings.grace;
                } else {
                    sendTo(pid, settings.ownGroup, SIGKILL);
                    // The largest time means SIGKILL has been sent and is not repeated. killAt
                    // stays set, which also tells the reaping step that the child was ended from
                    // here.
                    killAt = Clock::time_point::max();
                }
            }
        } else if (now >= *killAt) {
            sendTo(pid, settings.ownGroup, SIGKILL);
            killAt = Clock::time_point::max();
        }
    }
    while (!reaped) {
        // The streams failed: the child is ended rather than waited for
        // without end.
        sendTo(pid, settings.ownGroup, SIGKILL);
        reaped = ::waitpid(pid, &status, 0) == pid || errno != EINTR;
    }
    texts[0].end();
    texts[1].end();
    result.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
        // The shell's convention: a child ended by SIGTERM, 15, gives 143.
        result.status = 128 + result.signal;
    } else {
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
    }
    return result;
}

fs::path findOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (!path || program.empty() || program.find('/') != std::string::npos) return {};
    const std::string all = path;
    // An empty entry stands for the current folder. The `<=` lets a trailing colon count as one:
    // "/bin:" tries /bin, then ".".
    for (std::size_t start = 0; start <= all.size();) {
        std::size_t end = all.find(':', start);
        if (end == std::string::npos) end = all.size();
        const fs::path file = fs::path(end > start ? all.substr(start, end - start) : ".") / program;
        std::error_code ec;
        if (fs::is_regular_file(file, ec) && ::access(file.c_str(), X_OK) == 0) return file;
        start = end + 1;
    }
    return {};
}

fs::path findProgram(const std::string& name) {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path here = self.parent_path();
        // Asked for flareview from /b/flaresim/flaresim, this tries /b/flaresim/flareview, then
        // /b/flareview/flareview.
        for (const fs::path& p : {here / name, here.parent_path() / name / name})
            if (fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0) return p;
    }
    return findOnPath(name);
}

std::string signalName(int signal) {
    // sigabbrev_np gives the name without its prefix, "TERM", and null for a number it does not
    // know.
    const char* name = ::sigabbrev_np(signal);
    return name ? "SIG" + std::string(name) : "signal " + std::to_string(signal);
}

}  // namespace horn::process
