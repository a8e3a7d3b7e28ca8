// The design tools together: their questions and keys, and runs that go
// at once, with replaced answers, as a sweep drives them.
#include "design_tools.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "whole_run.hpp"

namespace horn {
namespace {

namespace fs = std::filesystem;

// A key is short snake_case (S, the quadratic phase factor, keeps its
// letter); within a tool each question has its own key, and a prompt text
// has the same key in every tool that asks it.
TEST(DesignTools, OneKeyPerQuestion) {
    ASSERT_FALSE(designTools().empty());
    std::map<std::string_view, std::string_view> keyOfPrompt;
    for (const DesignTool* tool : designTools()) {
        SCOPED_TRACE(tool->name);
        EXPECT_EQ(findDesignTool(tool->name), tool);
        std::map<std::string_view, int> seen;
        for (const Question& q : tool->questions) {
            EXPECT_EQ(++seen[q.key], 1) << "key " << q.key << " twice";
            EXPECT_FALSE(q.key.empty());
            for (char c : q.key)
                EXPECT_TRUE(std::islower(static_cast<unsigned char>(c)) || c == '_' || c == 'S') << q.key;
            EXPECT_EQ(q.prompt.front(), ' ') << q.key;
            EXPECT_EQ(q.prompt.back(), ' ') << q.key;
            const auto [it, added] = keyOfPrompt.emplace(q.prompt, q.key);
            EXPECT_EQ(it->second, q.key) << "prompt \"" << q.prompt << "\"";
            // Named in words in warnings and reports: "the design frequency".
            EXPECT_EQ(q.label.rfind("the ", 0), 0u) << q.key;
        }
    }
}

// Each tool's usage and manual page point to the programs that take its
// files further: flareview draws them, flaresim computes the far field,
// flaresweep runs the dialogue over many answers.
TEST(DesignTools, UsageAndManualPageNameTheAnalysisPrograms) {
    for (const DesignTool* tool : designTools()) {
        SCOPED_TRACE(tool->name);
        const testing::RunResult help =
            testing::runInProcess(std::string(tool->name), designFlow(*tool), "", {"--help"}, ".");
        const std::string page =
            testing::readFile(fs::path(HORN_SOURCE_DIR) / "man" / (std::string(tool->name) + ".1"));
        const std::string seeAlso = page.substr(page.find(".SH SEE ALSO"));
        for (const char* program : {"flareview", "flaresim", "flaresweep"}) {
            EXPECT_NE(help.out.find(std::string(program) + "(1)"), std::string::npos) << program;
            EXPECT_NE(seeAlso.find(".BR " + std::string(program) + " (1)"), std::string::npos) << program;
        }
    }
}

struct Outcome {
    testing::DesignRunResult run;
    std::map<std::string, std::string> files;  // the files the run wrote
};

// One replayed run of `tool` in a new folder `dir` holding `inputs` (the
// replay file a.rpl and any list file), some answers replaced.
Outcome replay(const DesignTool& tool, const fs::path& dir, const std::map<std::string, std::string>& inputs,
               const std::map<std::string, std::string>& replaced) {
    fs::create_directories(dir);
    for (const auto& [name, text] : inputs) testing::writeFile(dir / name, text);
    Outcome o{testing::runDesignInProcess(tool, "y\na.rpl\n", {}, dir, replaced), {}};
    for (const auto& e : fs::directory_iterator(dir))
        if (!inputs.count(e.path().filename().string()))
            o.files[e.path().filename().string()] = testing::readFile(e.path());
    return o;
}

// A replaced answer gives the run of a replay file holding that answer:
// the same console, files and figures.  Every example of every tool, with
// its design frequency and (where it asks one) its gain replaced, is run in
// its own folder, all at once, and compared with the run of its replay
// file edited in those lines.
TEST(DesignTools, ReplacedAnswersRunAtOnceLikeEditedReplayFiles) {
    const fs::path examples = fs::path(HORN_SOURCE_DIR) / "examples";
    const fs::path root = testing::scratchDir("design-tools-sweep");
    const std::map<std::string, std::string> replaced = {{"frequency", "12"}, {"gain", "19"}};
    struct Run {
        const DesignTool* tool;
        std::string name;
        std::map<std::string, std::string> inputs, edited;
        Outcome result, reference;
    };
    std::vector<Run> runs;
    for (const DesignTool* tool : designTools()) {
        for (const auto& e : fs::directory_iterator(examples)) {
            const std::string stem = e.path().stem().string();
            if (e.path().extension() != ".rpl" || stem.substr(0, stem.find('-')) != tool->name) continue;
            Run r{tool, stem, {}, {}, {}, {}};
            for (const auto& f : fs::directory_iterator(examples))
                if (f.path().stem() == stem && f.path().extension() != ".rpl")
                    r.inputs[f.path().filename().string()] = testing::readFile(f.path());
            r.inputs["a.rpl"] = testing::readFile(e.path());
            // The examples hold one answer a line, in the order asked.
            const Outcome plain = replay(*tool, root / ("plain-" + stem), r.inputs, {});
            ASSERT_EQ(plain.run.status, 0) << stem << plain.run.err;
            std::istringstream lines(r.inputs["a.rpl"]);
            std::string edited;
            for (std::size_t k = 0; k < plain.run.asked.size(); ++k) {
                std::string line;
                std::getline(lines, line);
                const auto it = replaced.find(std::string(plain.run.asked[k].key));
                edited += (it == replaced.end() ? line : it->second) + "\n";
            }
            r.edited = r.inputs;
            r.edited["a.rpl"] = edited;
            runs.push_back(std::move(r));
        }
    }
    ASSERT_GE(runs.size(), designTools().size());
    std::vector<std::thread> threads;
    for (Run& r : runs)
        threads.emplace_back([&r, &root, &replaced] {
            r.result = replay(*r.tool, root / ("replaced-" + r.name), r.inputs, replaced);
        });
    for (std::thread& t : threads) t.join();
    for (Run& r : runs) {
        SCOPED_TRACE(r.name);
        r.reference = replay(*r.tool, root / ("edited-" + r.name), r.edited, {});
        const testing::DesignRunResult &got = r.result.run, &want = r.reference.run;
        EXPECT_EQ(want.status, 0) << want.err;
        EXPECT_EQ(got.status, want.status);
        EXPECT_EQ(got.out, want.out);
        EXPECT_EQ(got.err, want.err);
        EXPECT_EQ(r.result.files, r.reference.files);
        const std::vector<DesignFigure>&gotFigures = got.model.figures, &wantFigures = want.model.figures;
        ASSERT_EQ(gotFigures.size(), wantFigures.size());
        EXPECT_FALSE(gotFigures.empty());
        for (std::size_t i = 0; i < gotFigures.size(); ++i) {
            EXPECT_EQ(gotFigures[i].key, wantFigures[i].key);
            EXPECT_EQ(gotFigures[i].value, wantFigures[i].value) << gotFigures[i].key;
        }
    }
    fs::remove_all(root);
}

// The figures a run leaves in its model are those of the worked designs:
// the conical horn for 20 dB at 10 GHz with S = 0.2, and the pyramidal
// bell of 95.1 by 139.8 mm and 160 mm length on WR-90.
TEST(DesignTools, FiguresOfTheWorkedDesigns) {
    const fs::path examples = fs::path(HORN_SOURCE_DIR) / "examples";
    struct Case {
        const char* example;
        const char* key;
        double value, tolerance;
        const char* unit;
    } cases[] = {
        {"coneflare-gain", "aperture_radius_wavelengths", 1.84935, 5e-6, "wavelengths"},
        {"coneflare-gain", "flare_angle", 12.491, 5e-4, "degrees"},
        {"boxflare-bell", "gain", 20.00, 5e-3, "dB"},
        {"boxflare-bell", "e_plane_radius", 185.342, 5e-4, "mm"},
        {"boxflare-bell", "h_plane_radius", 203.650, 5e-4, "mm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.example) + " " + c.key);
        const std::string name = c.example;
        const fs::path dir = testing::scratchDir("figures-" + name);
        fs::copy_file(examples / (name + ".rpl"), dir / "a.rpl");
        const testing::DesignRunResult r = testing::runDesignInProcess(
            *findDesignTool(name.substr(0, name.find('-'))), "y\na.rpl\n", {}, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        const DesignFigure* figure = nullptr;
        for (const DesignFigure& f : r.model.figures)
            if (f.key == c.key) figure = &f;
        ASSERT_TRUE(figure && figure->value);
        EXPECT_NEAR(*figure->value, c.value, c.tolerance);
        EXPECT_EQ(figure->unit, c.unit);
        fs::remove_all(dir);
    }
}

}  // namespace
}  // namespace horn

namespace horn {
namespace {

// A design from its answers alone, keyed as the questions are, is the
// design the dialogue replays from the example's file: the same model and
// the same files.  (An example whose answers are one line each; a failing
// design gives the tool's report.)
TEST(DesignEntry, AnswersByKeyGiveTheDesignOfTheReplay) {
    const fs::path source = HORN_SOURCE_DIR;
    int compared = 0;
    for (const auto& e : fs::directory_iterator(source / "examples")) {
        if (e.path().extension() != ".rpl") continue;
        const std::string c = e.path().stem().string();
        const DesignTool* tool = findDesignTool(c.substr(0, c.find('-')));
        if (!tool) continue;
        SCOPED_TRACE(c);
        const testing::ScratchDir replayed("design-replayed");
        const testing::ScratchDir answered("design-answered");
        DesignRequest req;
        req.replay = e.path().filename().string();
        req.dir = replayed;
        req.inputDir = source / "examples";
        const DesignOutcome byReplay = design(*tool, req);
        ASSERT_EQ(byReplay.status, 0) << byReplay.report;
        std::vector<std::string> lines;
        std::istringstream text(testing::readFile(e.path()));
        for (std::string l; std::getline(text, l);) lines.push_back(l);
        if (lines.size() != byReplay.askedKeys.size()) continue;
        std::vector<std::pair<std::string, std::string>> answers;
        for (std::size_t i = 0; i < lines.size(); ++i) answers.emplace_back(byReplay.askedKeys[i], lines[i]);
        const DesignOutcome byAnswers = design(*tool, {"", answers, answered, source / "examples"});
        ASSERT_EQ(byAnswers.status, 0) << byAnswers.report;
        const HornModel& m = byAnswers.model;
        EXPECT_TRUE(m == byReplay.model);
        for (const std::string& f : {m.files.tor, m.files.mesh}) {
            if (!f.empty()) {
                EXPECT_EQ(testing::readFile(answered / f), testing::readFile(replayed / f)) << f;
            }
        }
        ++compared;
        answers.back().second = "x";
        EXPECT_THROW(design(*tool, answers, answered), RunError);
    }
    EXPECT_GE(compared, 3);
}

}  // namespace
}  // namespace horn
