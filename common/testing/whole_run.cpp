#include "whole_run.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <sstream>

#include <unistd.h>

#include "design_run.hpp"
#include "prompted_input.hpp"
#include "stream_io.hpp"
#include "structure_check.hpp"

namespace horn::testing {

namespace fs = std::filesystem;

fs::path scratchDir(const std::string& name) {
    fs::path dir = fs::temp_directory_path() / ("horn-test-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string writtenText(const std::function<void(OutputFile&)>& write) {
    const fs::path dir = scratchDir("writer");
    OutputFile file(dir, "out.txt", kTorUnit);
    write(file);
    file.commit();
    const std::string text = readFile(dir / "out.txt");
    fs::remove_all(dir);
    return text;
}

RunResult runInProcess(const std::string& program, const std::function<void(Io&)>& flow,
                       const std::string& consoleInput, const std::vector<std::string>& args,
                       const fs::path& dir) {
    std::istringstream in(consoleInput);
    std::ostringstream out, err;
    StreamIo streams(in, out, err, args, dir);
    RunResult r;
    r.status = runTool(program, streams.io(), flow);
    r.out = out.str();
    r.err = err.str();
    return r;
}

DesignRunResult runDesignInProcess(const DesignTool& tool, const std::string& consoleInput,
                                   const std::vector<std::string>& args, const fs::path& dir,
                                   const std::map<std::string, std::string>& replaced) {
    std::istringstream in(consoleInput);
    std::ostringstream out, err;
    StreamIo streams(in, out, err, args, dir);
    PromptedInput dialogue(streams.io());
    for (const auto& [key, text] : replaced) dialogue.replaceAnswer(key, text);
    DesignRunResult r;
    r.status = runTool(tool.name, streams.io(), [&](Io&) { tool.run(dialogue, r.model); });
    r.out = out.str();
    r.err = err.str();
    r.asked = dialogue.asked();
    return r;
}

std::vector<std::string> caseNames(const fs::path& root) {
    std::vector<std::string> names;
    if (fs::is_directory(root))
        for (const auto& e : fs::directory_iterator(root))
            if (e.is_directory()) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string caseTestName(const std::string& caseName) {
    std::string name = caseName;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

namespace {

std::map<std::string, std::string> filesIn(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) files[e.path().filename().string()] = readFile(e.path());
    return files;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream s(text);
    for (std::string l; std::getline(s, l);) out.push_back(l);
    return out;
}

}  // namespace

void checkCase(const DesignTool& tool, const fs::path& caseDir) {
    const std::string program(tool.name);
    const fs::path expectedDir = caseDir / "expected";
    const fs::path work = scratchDir(program + "-" + caseDir.filename().string());

    std::map<std::string, std::string> inputs;
    for (auto& [name, text] : filesIn(caseDir)) {
        if (name == "console.in" || name == "args") continue;
        inputs[name] = text;
        writeFile(work / name, text);
    }
    const std::vector<std::string> args =
        fs::exists(caseDir / "args") ? lines(readFile(caseDir / "args")) : std::vector<std::string>{};

    const DesignRunResult r = runDesignInProcess(tool, readFile(caseDir / "console.in"), args, work);
    std::map<std::string, std::string> after = filesIn(work);

    // Every question asked is one of the tool's list, with its prompt.
    for (const Question& q : r.asked) {
        const bool listed = std::any_of(tool.questions.begin(), tool.questions.end(), [&](const Question& l) {
            return l.key == q.key && l.prompt == q.prompt;
        });
        EXPECT_TRUE(listed) << "question " << q.key << " is not in the list of " << program;
    }

    // Every file the run wrote must be well formed, whatever the fixture says.
    std::map<std::string, std::string> written;
    for (auto& [name, text] : after)
        if (!inputs.count(name) || inputs[name] != text) written[name] = text;
    for (const std::string& fault : checkOutputFiles(written)) ADD_FAILURE() << "malformed output: " << fault;

    if (std::getenv("HORN_REBASELINE")) {
        fs::remove_all(expectedDir);
        fs::create_directories(expectedDir);
        writeFile(expectedDir / "console.out", r.out);
        if (!r.err.empty()) writeFile(expectedDir / "stderr", r.err);
        writeFile(expectedDir / "status", std::to_string(r.status) + "\n");
        for (auto& [name, text] : after)
            if (!inputs.count(name) || inputs[name] != text) writeFile(expectedDir / name, text);
        fs::remove_all(work);
        return;
    }

    const std::map<std::string, std::string> expected = filesIn(expectedDir);
    auto want = [&](const std::string& name) {
        auto it = expected.find(name);
        return it == expected.end() ? std::string() : it->second;
    };
    EXPECT_EQ(std::to_string(r.status) + "\n", want("status")) << "exit status";
    EXPECT_EQ(r.out, want("console.out")) << "console transcript";
    EXPECT_EQ(r.err, want("stderr")) << "error report";

    std::map<std::string, std::string> mustHave = inputs;
    for (auto& [name, text] : expected)
        if (name != "console.out" && name != "stderr" && name != "status") mustHave[name] = text;
    for (auto& [name, text] : mustHave) {
        auto it = after.find(name);
        if (it == after.end()) {
            ADD_FAILURE() << "missing file " << name;
            continue;
        }
        EXPECT_EQ(it->second, text) << "file " << name;
    }
    for (auto& [name, text] : after)
        if (!mustHave.count(name)) ADD_FAILURE() << "unexpected file " << name;
    fs::remove_all(work);
}

}  // namespace horn::testing
