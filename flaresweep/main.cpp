#include <signal.h>
#include <unistd.h>

#include "flaresweep.hpp"

namespace {

std::atomic<bool> interrupted{false};

// The first interrupt lets the runs under way end and the table be
// written; a second one ends the program at once.
extern "C" void onInterrupt(int sig) {
    interrupted.store(true);
    signal(sig, SIG_DFL);
}

}  // namespace

int main(int argc, char** argv) {
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    horn::SweepEnvironment env;
    env.progress = isatty(2) != 0;
    env.interrupted = &interrupted;
    return horn::runMain(horn::kFlaresweep, argc, argv, [&](horn::Io& io) { horn::flaresweepFlow(io, env); });
}
