#include <unistd.h>

#include "flareopt.hpp"

int main(int argc, char** argv) {
    // The first interrupt ends the search with the best horn so far
    // written; a second one ends the program at once, nothing written.
    static std::atomic<bool> interrupted{false};
    horn::endOnSignals(horn::kFlareopt, &interrupted);
    horn::OptEnvironment env;
    env.progress = isatty(2) != 0;
    env.interrupted = &interrupted;
    return horn::runMain(horn::kFlareopt, argc, argv, [&](horn::Io& io) { horn::flareoptFlow(io, env); });
}
