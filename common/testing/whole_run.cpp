/*
 * Drives a tool over strings in the test's own process, as a forked child the test can type to and
 * signal, or as a built program started with execv, and returns the status and the texts in a
 * RunResult. checkCase loads a case folder, runs it through runDesignInProcess and then, given an
 * executable, through runProcess, and holds both runs against the same expected texts. With a
 * ChildRun, type, waitFor and signal come before end(), which gives up the pipe and the process
 * id.
 */
#include "whole_run.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "design_run.hpp"
#include "prompted_input.hpp"
#include "stream_io.hpp"
#include "structure_check.hpp"

namespace horn::testing {

namespace fs = std::filesystem;

// Two pipes join test and child: the test writes the child's standard input through one and reads
// its error stream through the other, while standard output goes to /dev/null. The child leaves
// through _exit, so that exit handlers and static destructors copied from the test process do not
// run; a failed chdir gives 127.
ChildRun::ChildRun(const fs::path& dir, const std::function<int()>& main) {
    int in[2], err[2];
    if (::pipe(in) != 0 || ::pipe(err) != 0) throw std::runtime_error("no pipe for the child run");
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(in[0], 0);
        ::dup2(err[1], 2);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        // The child must drop its copy of in[1] too: while a process holds that write end open,
        // its standard input does not reach end of file.
        for (int fd : {in[0], in[1], err[0], err[1], null}) ::close(fd);
        if (::chdir(dir.c_str()) != 0) ::_exit(127);
        ::_exit(main());
    }
    ::close(in[0]);
    ::close(err[1]);
    console_ = in[1];
    err_ = err[0];
}

ChildRun::~ChildRun() {
    // pid_ is still set only when end() was not called, for instance after a failed assertion; the
    // kill stops a child that may be waiting for input, and the wait reaps it.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (console_ >= 0) ::close(console_);
    if (err_ >= 0) ::close(err_);
}

void ChildRun::type(const std::string& text) {
    if (::write(console_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        ADD_FAILURE() << "the child's console took not all of " << text;
}

bool ChildRun::waitFor(const std::function<bool()>& ready) {
    for (int i = 0; i < 1000; ++i) {
        if (ready()) return true;
        ::usleep(10000);
    }
    return false;
}

void ChildRun::signal(int sig) { ::kill(pid_, sig); }

// Closing the console first gives the child end of file on its input. The error stream is read to
// its end before waitpid, since a child blocked on a full pipe would not exit. Both exchanges
// leave -1 behind, so that the destructor neither closes the descriptor again nor kills a process
// id already reaped.
RunResult ChildRun::end() {
    ::close(std::exchange(console_, -1));
    RunResult r;
    char block[4096];
    for (ssize_t n; (n = ::read(err_, block, sizeof block)) > 0;)
        r.err.append(block, static_cast<std::size_t>(n));
    int status = 0;
    ::waitpid(std::exchange(pid_, -1), &status, 0);
    // A child ended by SIGTERM (15 on Linux) gives 128 + 15 = 143, the number a shell would show.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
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

RunResult runProcess(const fs::path& executable, const std::string& consoleInput,
                     const std::vector<std::string>& args, const fs::path& dir) {
    // The console files lie outside the run's folder, so that they are not
    // taken for files of the run.
    const fs::path console = scratchDir("console-" + dir.filename().string());
    const std::string in = (console / "in").string(), out = (console / "out").string(),
                      err = (console / "err").string(), program = executable.string(), cwd = dir.string();
    writeFile(in, consoleInput);
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    // The pointers refer to the strings in words, so words must not change from here on; the null
    // added last ends the list for execv.
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    RunResult r;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int i = ::open(in.c_str(), O_RDONLY);
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // 127 stands for a failure before the program runs: a console file that does not open, a
        // folder that cannot be entered, or, below, an execv that returns.
        if (i < 0 || o < 0 || e < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(127);
        ::dup2(i, 0);
        ::dup2(o, 1);
        ::dup2(e, 2);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) {
        ADD_FAILURE() << "cannot run " << program;
        r.status = -1;
    } else {
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    r.out = readFile(out);
    r.err = readFile(err);
    fs::remove_all(console);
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
    // The flow ignores the Io it is handed and works through dialogue, which is built on the same
    // streams and can tell afterwards what was asked.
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
    // directory_iterator promises no order; sorting keeps the list of tests the same from run to
    // run. A root that is not a folder gives an empty list.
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

void checkCase(const DesignTool& tool, const fs::path& caseDir, const fs::path& executable) {
    const std::string program(tool.name);
    const fs::path expectedDir = caseDir / "expected";

    std::map<std::string, std::string> inputs;
    for (auto& [name, text] : filesIn(caseDir))
        if (name != "console.in" && name != "args") inputs[name] = text;
    const std::vector<std::string> args =
        fs::exists(caseDir / "args") ? lines(readFile(caseDir / "args")) : std::vector<std::string>{};
    const std::string consoleInput = readFile(caseDir / "console.in");
    // Left empty when re-baselining, because expected/ may not exist yet and iterating over a
    // missing folder throws.
    const std::map<std::string, std::string> expected =
        std::getenv("HORN_REBASELINE") ? std::map<std::string, std::string>{} : filesIn(expectedDir);

    // One run in a fresh scratch folder holding the inputs; `how` names it
    // in the failures.
    auto check = [&](const std::string& how, const std::function<RunResult(const fs::path&)>& runIn) {
        SCOPED_TRACE(how);
        const fs::path work = scratchDir(program + "-" + caseDir.filename().string());
        for (auto& [name, text] : inputs) writeFile(work / name, text);
        const RunResult r = runIn(work);
        std::map<std::string, std::string> after = filesIn(work);
        fs::remove_all(work);

        // Every file the run wrote must be well formed, whatever the fixture says.
        std::map<std::string, std::string> written;
        // A file counts as written when it is new or its text differs from the input; an input
        // rewritten with identical text passes as untouched.
        for (auto& [name, text] : after)
            if (!inputs.count(name) || inputs.at(name) != text) written[name] = text;
        for (const std::string& fault : checkOutputFiles(written))
            ADD_FAILURE() << "malformed output: " << fault;

        if (std::getenv("HORN_REBASELINE")) {
            fs::remove_all(expectedDir);
            fs::create_directories(expectedDir);
            writeFile(expectedDir / "console.out", r.out);
            if (!r.err.empty()) writeFile(expectedDir / "stderr", r.err);
            writeFile(expectedDir / "status", std::to_string(r.status) + "\n");
            for (auto& [name, text] : written) writeFile(expectedDir / name, text);
            return;
        }

        // An absent fixture file reads as empty text, which is why an empty error report needs no
        // stderr file.
        auto want = [&](const std::string& name) {
            auto it = expected.find(name);
            return it == expected.end() ? std::string() : it->second;
        };
        EXPECT_EQ(std::to_string(r.status) + "\n", want("status")) << "exit status";
        EXPECT_EQ(r.out, want("console.out")) << "console transcript";
        EXPECT_EQ(r.err, want("stderr")) << "error report";

        // Starts from the inputs and lets expected/ override them: an input a.txt with another
        // text in expected/a.txt must end with that text, one without must be unchanged. The keys
        // are also the full list of names allowed to remain.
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
    };

    check("in process", [&](const fs::path& work) -> RunResult {
        const DesignRunResult r = runDesignInProcess(tool, consoleInput, args, work);
        // Every question asked is one of the tool's list, with its prompt.
        for (const Question& q : r.asked) {
            const bool listed =
                std::any_of(tool.questions.begin(), tool.questions.end(),
                            [&](const Question& l) { return l.key == q.key && l.prompt == q.prompt; });
            EXPECT_TRUE(listed) << "question " << q.key << " is not in the list of " << program;
        }
        return r;
    });
    // Skipped when re-baselining, where a second run would clear expected/ and write it again from
    // the built program.
    if (!executable.empty() && !std::getenv("HORN_REBASELINE"))
        check("the built program " + executable.string(),
              [&](const fs::path& work) { return runProcess(executable, consoleInput, args, work); });
}

}  // namespace horn::testing
