#include "design_run.hpp"

namespace horn {

void runDesign(Io& io, DesignRun run) {
    PromptedInput in(io);
    HornModel m;
    run(in, m);
}

std::function<void(Io&)> designFlow(const DesignTool& tool) {
    const DesignRun run = tool.run;
    const std::string_view summary = tool.summary;
    return [run, summary](Io& io) {
        if (!answerUsageRequest(io, summary)) runDesign(io, run);
    };
}

int designMain(const DesignTool& tool, int argc, char** argv) {
    return runMain(tool.name, argc, argv, designFlow(tool));
}

}  // namespace horn
