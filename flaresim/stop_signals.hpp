// The interrupt signals of a flaresim run: SIGINT, SIGTERM and SIGHUP are
// held (blocked) while a StopSignals object lives, and read from a signal
// descriptor instead of a handler, so that no state is shared with a
// handler.  A run checks for them at its named points (between frequencies,
// around the engine's children) and waits on the descriptor beside a
// child's output; a signal that arrived ends the run there with
// Interrupted, its temporary files and work folder removed as the stack
// unwinds.
#pragma once

#include <signal.h>

#include <functional>
#include <string>

namespace horn::sim {

// A run stopped by a signal.
struct Interrupted {
    int signal = 0;
};

// "SIGINT", "SIGTERM" or "SIGHUP".
std::string signalName(int signal);

class StopSignals {
public:
    // Holds the three signals for its life (the previous signal mask is
    // restored afterwards, with any of them that came meanwhile discarded).
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The descriptor that becomes readable when one of them arrives.
    int descriptor() const { return fd_; }
    // The signals held: a child process is started without them held.
    const sigset_t& signals() const { return set_; }

    // The first signal that arrived, 0 while none has (does not wait).
    int received();

    // A named point of the run: the test hook is called, then a signal
    // that arrived ends the run with Interrupted.
    void check(const char* point);

    // Tests: called at every named point with its name ("engine ended",
    // "far field computed", ...), to send a signal exactly there.
    std::function<void(const char* point)> hook;

private:
    sigset_t set_{};
    sigset_t old_{};
    int fd_ = -1;
    int received_ = 0;
};

}  // namespace horn::sim
