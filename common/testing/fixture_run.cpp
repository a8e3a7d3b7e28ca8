/*
 * Runs a program on the files of a case folder and compares the outcome with the stored one.
 * Inputs are copied to a scratch folder and remembered, so that after the run unchanged ones can
 * be dropped from the result. Console text and status then join the result as if they were files,
 * and one map comparison covers everything.
 */
#include "fixture_run.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "test_files.hpp"

namespace horn::testing {

namespace fs = std::filesystem;

std::map<std::string, std::string> filesBelow(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) files[fs::relative(e.path(), dir).generic_string()] = readFile(e.path());
    return files;
}

void checkFixtureCase(const fs::path& caseDir, const FixtureProgram& program) {
    const ScratchDir work("fixture-" + caseDir.filename().string());
    std::map<std::string, std::string> inputs;
    for (const auto& e : fs::directory_iterator(caseDir)) {
        const std::string name = e.path().filename().string();
        // Subfolders are skipped, which keeps expected/ itself out of the inputs.
        if (!e.is_regular_file() || program.notInputs.count(name)) continue;
        inputs[name] = readFile(e.path());
        writeFile(work / name, inputs[name]);
    }
    std::vector<std::string> args;
    const std::string argText = readFile(caseDir / "args");
    // The last line may lack its line end, and a final one adds no empty argument: "-x\nf\n" gives
    // "-x" and "f". An empty line in between does give an empty argument.
    for (std::size_t at = 0; at < argText.size();) {
        const std::size_t end = std::min(argText.find('\n', at), argText.size());
        args.push_back(argText.substr(at, end - at));
        at = end + 1;
    }

    const RunResult r = program.run(work, args);
    // The files of the run: an input it left as it was is none of them (one
    // it changed is, and expected/ says so).
    std::map<std::string, std::string> written = filesBelow(work);
    for (const auto& [name, text] : inputs) {
        auto it = written.find(name);
        if (it == written.end())
            ADD_FAILURE() << "input " << name << " removed";
        else if (it->second == text)
            written.erase(it);
    }
    if (program.checkWritten) program.checkWritten(written);
    written["console.out"] = r.out;
    written["status"] = std::to_string(r.status) + "\n";
    // Recorded only when there is some, so error output in a case without an expected stderr shows
    // up as an unexpected file.
    if (!r.err.empty()) written["stderr"] = r.err;

    const fs::path expectedDir = caseDir / "expected";
    if (std::getenv("HORN_REBASELINE")) {
        // Clearing the folder first drops files the run no longer writes. Nothing is compared in
        // this mode, but the checks above have already been made.
        fs::remove_all(expectedDir);
        for (const auto& [name, text] : written) {
            fs::create_directories((expectedDir / name).parent_path());
            writeFile(expectedDir / name, text);
        }
        return;
    }
    const std::map<std::string, std::string> expected = filesBelow(expectedDir);
    for (const auto& [name, text] : expected) {
        auto it = written.find(name);
        if (it == written.end())
            ADD_FAILURE() << "missing file " << name;
        else if (program.difference)
            EXPECT_EQ(program.difference(text, it->second), "") << "file " << name;
        else
            EXPECT_EQ(it->second, text) << "file " << name;
    }
    // The loop above sees only expected names; this one catches the extra files.
    for (const auto& [name, text] : written)
        if (!expected.count(name)) ADD_FAILURE() << "unexpected file " << name;
}

}  // namespace horn::testing
