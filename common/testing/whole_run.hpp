// Whole-run tests: a tool's main flow driven in-process over a case folder.
//
// A case folder holds the run's inputs and what it must produce:
//   console.in        the lines typed on the console (usually "y" and the
//                     replay file's name)
//   args              optional: command-line arguments, one per line
//   *                 every other file (replay file, depth list, an existing
//                     output file) is copied into a scratch folder first
//   expected/console.out   the console transcript, byte for byte
//   expected/stderr        optional: the error report (empty when absent)
//   expected/status        the exit status
//   expected/<file>        each file the run must leave, byte for byte
//   figures.txt            optional: the figures of the fixture that were
//                          checked and where they come from; an input
//                          file like any other, left as it is
// After the run the scratch folder must hold exactly the input files (each
// unchanged unless expected/ has a new text for it) and the expected files,
// and every file the run wrote must pass the structural check of its kind
// (structure_check.hpp), also when re-baselining.  The case is run twice:
// in process, and as the built program in a process of its own (its real
// console: input, the transcript written at the end, the error report),
// which must give the same transcript, report, status and files.
//
// HORN_REBASELINE=1 rewrites expected/ from the actual run.  Use it only
// after a deliberate change, and check the new figures against the worked
// designs before committing them.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "design_run.hpp"
#include "output_file.hpp"
#include "run.hpp"
#include "test_files.hpp"

namespace horn::testing {

struct RunResult {
    int status = 0;
    std::string out;
    std::string err;
};

// Runs `flow` with the given console input and arguments in `dir`.
RunResult runInProcess(const std::string& program, const std::function<void(Io&)>& flow,
                       const std::string& consoleInput, const std::vector<std::string>& args,
                       const std::filesystem::path& dir);

// Runs the built program `executable` in `dir` as a process of its own,
// with `consoleInput` as its standard input and the given arguments.
RunResult runProcess(const std::filesystem::path& executable, const std::string& consoleInput,
                     const std::vector<std::string>& args, const std::filesystem::path& dir);

// A program's `main` in a child process of the test, in `dir`, its console
// a pipe the test types into and its error stream kept: for the cases of
// a signal sent at a named point of the run (once `waitFor` sees it).
class ChildRun {
public:
    ChildRun(const std::filesystem::path& dir, const std::function<int()>& main);
    ~ChildRun();
    ChildRun(const ChildRun&) = delete;
    ChildRun& operator=(const ChildRun&) = delete;
    void type(const std::string& text);
    // Waits at most 10 s for `ready`; false when it never held.
    bool waitFor(const std::function<bool()>& ready);
    void signal(int sig);
    // The end: the exit status (or 128 + the signal that killed it) and
    // the error stream.
    RunResult end();

private:
    pid_t pid_ = -1;
    int console_ = -1, err_ = -1;
};

// A design tool's run in process: what `runInProcess` gives, the model the
// run filled and the questions it asked.  `replaced` gives answers by key
// (PromptedInput::replaceAnswer).
struct DesignRunResult : RunResult {
    HornModel model;
    std::vector<Question> asked;
};
DesignRunResult runDesignInProcess(const DesignTool& tool, const std::string& consoleInput,
                                   const std::vector<std::string>& args, const std::filesystem::path& dir,
                                   const std::map<std::string, std::string>& replaced = {});

// The case folders below `root`, sorted by name.
std::vector<std::string> caseNames(const std::filesystem::path& root);

// Runs one case folder through the tool's run and checks everything it
// expects (gtest assertions), and that every question the run asked is one
// of the tool's list; then again as the built program `executable`, unless
// it is empty.
void checkCase(const DesignTool& tool, const std::filesystem::path& caseDir,
               const std::filesystem::path& executable = {});

// The text a writer puts into an output file (opened in a scratch folder
// and committed).
std::string writtenText(const std::function<void(OutputFile&)>& write);

// A gtest name for a case folder ("gain-10ghz" becomes "gain_10ghz").
std::string caseTestName(const std::string& caseName);

}  // namespace horn::testing

// One test per case folder of <source>/<tool>/testdata, each checked with
// checkCase: HORN_WHOLE_RUN_TESTS(ConeflareRun, coneflareTool).  The built
// program is HORN_TOOL_PROGRAM, its path set by the build.
#define HORN_WHOLE_RUN_TESTS(Suite, tool)                                                                    \
    class Suite : public ::testing::TestWithParam<std::string> {};                                           \
    TEST_P(Suite, MatchesFixture) {                                                                          \
        ::horn::testing::checkCase(                                                                          \
            tool, std::filesystem::path(HORN_SOURCE_DIR) / std::string(tool.name) / "testdata" / GetParam(), \
            HORN_TOOL_PROGRAM);                                                                              \
    }                                                                                                        \
    INSTANTIATE_TEST_SUITE_P(                                                                                \
        Cases, Suite,                                                                                        \
        ::testing::ValuesIn(::horn::testing::caseNames(std::filesystem::path(HORN_SOURCE_DIR) /              \
                                                       std::string(tool.name) / "testdata")),                \
        [](const auto& info) { return ::horn::testing::caseTestName(info.param); })
