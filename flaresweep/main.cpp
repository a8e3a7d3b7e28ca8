#include <unistd.h>

#include "flaresweep.hpp"

int main(int argc, char** argv) {
    // The first interrupt lets the runs under way end and the table be
    // written; a second one ends the program at once, its temporaries
    // removed.
    static std::atomic<bool> interrupted{false};
    horn::endOnSignals(horn::kFlaresweep, &interrupted);
    horn::SweepEnvironment env;
    env.progress = isatty(2) != 0;
    env.interrupted = &interrupted;
    std::error_code ec;
    env.program = std::filesystem::read_symlink("/proc/self/exe", ec);
    return horn::runMain(horn::kFlaresweep, argc, argv, [&](horn::Io& io) { horn::flaresweepFlow(io, env); });
}
