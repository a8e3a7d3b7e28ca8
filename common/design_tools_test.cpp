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

#include "stream_io.hpp"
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
        }
    }
}

struct Outcome {
    int status = 0;
    std::string console, errors;
    std::map<std::string, std::string> files;  // what the folder holds afterwards
    std::vector<DesignFigure> figures;
    std::vector<Question> asked;
};

// One replayed run of `tool` in a new folder `dir` holding `inputs` (the
// replay file a.rpl and any list file), some answers replaced.
Outcome replay(const DesignTool& tool, const fs::path& dir, const std::map<std::string, std::string>& inputs,
               const std::map<std::string, std::string>& replaced) {
    fs::create_directories(dir);
    for (const auto& [name, text] : inputs) testing::writeFile(dir / name, text);
    std::istringstream in("y\na.rpl\n");
    std::ostringstream out, err;
    StreamIo streams(in, out, err, {}, dir);
    PromptedInput dialogue(streams.io());
    for (const auto& [key, text] : replaced) dialogue.replaceAnswer(key, text);
    HornModel model;
    Outcome o;
    o.status = runTool(tool.name, streams.io(), [&](Io&) { tool.run(dialogue, model); });
    o.console = out.str();
    o.errors = err.str();
    for (const auto& e : fs::directory_iterator(dir))
        if (!inputs.count(e.path().filename().string()))
            o.files[e.path().filename().string()] = testing::readFile(e.path());
    o.figures = model.figures;
    o.asked = dialogue.asked();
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
            ASSERT_EQ(plain.status, 0) << stem << plain.errors;
            std::istringstream lines(r.inputs["a.rpl"]);
            std::string edited;
            for (std::size_t k = 0; k < plain.asked.size(); ++k) {
                std::string line;
                std::getline(lines, line);
                const auto it = replaced.find(std::string(plain.asked[k].key));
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
        EXPECT_EQ(r.reference.status, 0) << r.reference.errors;
        EXPECT_EQ(r.result.status, r.reference.status);
        EXPECT_EQ(r.result.console, r.reference.console);
        EXPECT_EQ(r.result.errors, r.reference.errors);
        EXPECT_EQ(r.result.files, r.reference.files);
        ASSERT_EQ(r.result.figures.size(), r.reference.figures.size());
        EXPECT_FALSE(r.result.figures.empty());
        for (std::size_t i = 0; i < r.result.figures.size(); ++i) {
            EXPECT_EQ(r.result.figures[i].key, r.reference.figures[i].key);
            EXPECT_EQ(r.result.figures[i].value, r.reference.figures[i].value) << r.result.figures[i].key;
        }
    }
    fs::remove_all(root);
}

}  // namespace
}  // namespace horn
