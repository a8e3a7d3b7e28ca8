// The design tools a sweep runs: each tool's dialogue and model, run over
// string buffers in the run's folder.
#include <string>

#include "design_tools.hpp"
#include "sweep_tool.hpp"
#include "text_io.hpp"

namespace horn::sweep {

namespace {

RunOutcome runDialogue(const DesignTool& tool, const RunRequest& req) {
    // The replay file is named on the console as the user would type it,
    // relative to the folder the sweep was started in, where the run also
    // finds the other files it reads.
    TextLines console("y\n" + req.replay + "\n");
    TextBuffer out, err;
    Io io{console, out, err, {}, req.dir};
    io.inputDir = req.inputDir;
    io.confined = true;
    PromptedInput in(io);
    for (const auto& [key, text] : req.answers) in.replaceAnswer(key, text);
    HornModel m;
    RunOutcome o;
    o.status = runTool(tool.name, io, [&](Io&) { tool.run(in, m); });
    o.console = std::move(out.text());
    o.errors = std::move(err.text());
    if (o.status != kExitNormal) {
        // One line: the report, or the stop's reason.
        o.report = o.errors;
        while (!o.report.empty() && o.report.back() == '\n') o.report.pop_back();
        if (o.status == kExitStop) o.report += (o.report.empty() ? "" : "; ") + std::string(kStopLine);
    } else {
        for (const std::string& w : io.warnings)
            o.warnings.push_back(w.substr(std::string_view("warning: ").size()));
    }
    o.figures = std::move(m.figures);
    o.files = std::move(io.outputs);
    for (const Question& q : in.asked()) o.askedKeys.emplace_back(q.key);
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
