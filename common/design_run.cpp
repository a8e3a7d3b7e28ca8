#include "design_run.hpp"

namespace horn {

void runDesign(Io& io, DesignRun run) {
    PromptedInput in(io);
    HornModel m;
    run(in, m);
}

}  // namespace horn
