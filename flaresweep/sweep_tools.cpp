// The design tools a sweep runs: each tool's dialogue and model, run over
// string buffers in the run's folder.
#include <string>

#include "design_tools.hpp"
#include "sweep_tool.hpp"

namespace horn::sweep {

namespace {

RunOutcome runDialogue(const DesignTool& tool, const RunRequest& req) {
    // The replay file is named as the user would type it, relative to the
    // folder the sweep was started in, where the run also finds the other
    // files it reads.
    DesignOutcome d = design(tool, {req.replay, req.answers, req.dir, req.inputDir});
    RunOutcome o;
    o.status = d.status;
    o.console = std::move(d.console);
    o.report = std::move(d.report);
    o.figures = std::move(d.model.figures);
    for (const std::string& f : {d.model.files.tor, d.model.files.mesh})
        if (!f.empty()) o.files.push_back(f);
    o.askedKeys = std::move(d.askedKeys);
    return o;
}

SweepTool makeTool(const DesignTool& tool) {
    SweepTool t;
    t.name = tool.name;
    for (const Question& q : tool.questions) {
        bool seen = false;
        for (const QuestionKey& k : t.keys) seen = seen || k.key == q.key;
        if (!seen) t.keys.push_back({std::string(q.key), std::string(q.prompt)});
    }
    t.run = [&tool](const RunRequest& req) { return runDialogue(tool, req); };
    return t;
}

const std::vector<SweepTool>& tools() {
    static const std::vector<SweepTool> list = [] {
        std::vector<SweepTool> l;
        for (const DesignTool* t : designTools()) l.push_back(makeTool(*t));
        return l;
    }();
    return list;
}

}  // namespace

const SweepTool* findSweepTool(std::string_view name) {
    for (const SweepTool& t : tools())
        if (t.name == name) return &t;
    return nullptr;
}

std::vector<std::string> sweepToolNames() {
    std::vector<std::string> names;
    for (const SweepTool& t : tools()) names.push_back(t.name);
    return names;
}

}  // namespace horn::sweep
