/*
 * Runs a design tool's dialogue on a fresh model, either on a caller's console or on text buffers
 * in memory. The request form of design does the work, and the answers form turns an abnormal end
 * into an exception. designMain hands runMain the callable from designFlow, which reaches the
 * dialogue through runDesign.
 */
#include "design_run.hpp"

#include "text_io.hpp"

namespace horn {

void runDesign(Io& io, DesignRun run) {
    PromptedInput in(io);
    HornModel m;
    run(in, m);
}

DesignOutcome design(const DesignTool& tool, const DesignRequest& req) {
    // The replay file is named on the console as the user would type it;
    // without one the console says no and holds nothing more.
    TextLines console(req.replay.empty() ? std::string("n\n") : "y\n" + req.replay + "\n");
    TextBuffer out, err;
    Io io{console, out, err, {}, req.dir};
    io.inputDir = req.inputDir;
    io.confined = req.confined;
    PromptedInput in(io);
    // Replacements are set before the run, so they are in place when the first question comes.
    for (const auto& [key, text] : req.answers) in.replaceAnswer(key, text);
    DesignOutcome o;
    o.status = runTool(tool.name, io, [&](Io&) { tool.run(in, o.model); });
    o.console = std::move(out.text());
    o.errors = std::move(err.text());
    if (o.status != kExitNormal) {
        // One line: the report, or the stop's reason.
        o.report = o.errors;
        while (!o.report.empty() && o.report.back() == '\n') o.report.pop_back();
        // With no error text the stop line stands alone, without the "; " in front.
        if (o.status == kExitStop) o.report += (o.report.empty() ? "" : "; ") + std::string(kStopLine);
    } else {
        // The cut is 9 characters, the length of "warning: ", and is made without looking for that
        // prefix.
        for (const std::string& w : io.warnings)
            o.warnings.push_back(w.substr(std::string_view("warning: ").size()));
    }
    o.files = std::move(io.outputs);
    for (const Question& q : in.asked()) o.askedKeys.emplace_back(q.key);
    o.askedShapes = in.askedShapes();
    return o;
}

HornModel design(const DesignTool& tool, const std::vector<std::pair<std::string, std::string>>& answers,
                 const std::filesystem::path& dir) {
    DesignRequest req;
    req.answers = answers;
    req.dir = dir;
    DesignOutcome o = design(tool, req);
    if (o.status != kExitNormal) throw RunError(o.report);
    return std::move(o.model);
}

std::function<void(Io&)> designFlow(const DesignTool& tool) {
    const DesignRun run = tool.run;
    const std::string_view summary = tool.summary;
    // The copies free the callable from `tool`, but the characters behind summary must outlive it.
    return [run, summary](Io& io) {
        if (!answerUsageRequest(io, summary)) runDesign(io, run);
    };
}

int designMain(const DesignTool& tool, int argc, char** argv) {
    return runMain(tool.name, argc, argv, designFlow(tool));
}

}  // namespace horn
