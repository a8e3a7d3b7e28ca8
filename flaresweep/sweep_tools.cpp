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
    // files it reads; every file the run writes stays in its folder.
    DesignRequest d{req.replay, req.answers, req.dir, req.inputDir, true};
    DesignOutcome r = design(tool, d);
    RunOutcome o;
    o.status = r.status;
    o.console = std::move(r.console);
    o.errors = std::move(r.errors);
    o.report = std::move(r.report);
    o.warnings = std::move(r.warnings);
    o.figures = std::move(r.model.figures);
    if (r.model.unit >= 1 && r.model.unit <= 5) o.lengthUnit = r.model.unitSymbol();
    o.frequency = r.model.frequency;
    o.files = std::move(r.files);
    o.askedKeys = std::move(r.askedKeys);
    o.askedShapes = std::move(r.askedShapes);
    return o;
}

SweepTool makeTool(const DesignTool& tool) {
    SweepTool t;
    t.name = tool.name;
    for (const Question& q : tool.questions) {
        bool seen = false;
        for (const QuestionKey& k : t.keys) seen = seen || k.key == q.key;
        if (!seen)
            t.keys.push_back(
                {std::string(q.key), std::string(q.prompt), std::string(q.label), std::string(q.unit)});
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
