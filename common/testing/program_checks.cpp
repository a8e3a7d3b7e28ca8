/*
 * Drives a program in-process in a scratch folder and checks status, output and the folder's
 * contents. checkRefusals gives each case its own setup, while checkHelpAndVersion shares one
 * empty folder between two runs. Expectations do not abort, so one failing case leaves the later
 * ones running.
 */
#include "program_checks.hpp"

#include <gtest/gtest.h>

#include "whole_run.hpp"

namespace horn::testing {

namespace fs = std::filesystem;

std::set<std::string> fileNames(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

void checkRefusals(const std::string& program, const std::function<void(Io&)>& flow,
                   const std::vector<Refusal>& cases, const std::string& keptName) {
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = scratchDir(program + "-refusal");
        for (const auto& [name, text] : c.files) writeFile(dir / name, text);
        // Written before the snapshot, so the name belongs to `before`.
        writeFile(dir / keptName, "an older output");
        const std::set<std::string> before = fileNames(dir);
        const RunResult r = runInProcess(program, flow, "", c.args, dir);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.report);
        EXPECT_EQ(r.out, "");
        // Equal names rule out leftover or deleted files, but not an overwritten one; the next
        // check reads the kept file for that.
        EXPECT_EQ(fileNames(dir), before);
        EXPECT_EQ(readFile(dir / keptName), "an older output");
        fs::remove_all(dir);
    }
}

void checkHelpAndVersion(const std::string& program, const std::function<void(Io&)>& flow,
                         const std::string& usageStart) {
    const fs::path dir = scratchDir(program + "-options");
    const RunResult help = runInProcess(program, flow, "", {"--help"}, dir);
    EXPECT_EQ(help.status, 0);
    // rfind from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(help.out.rfind(usageStart, 0), 0u) << help.out;
    const RunResult version = runInProcess(program, flow, "", {"--version"}, dir);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind(program + " 1.", 0), 0u) << version.out;
    EXPECT_TRUE(fileNames(dir).empty());
    fs::remove_all(dir);
}

}  // namespace horn::testing
