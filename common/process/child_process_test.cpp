#include "child_process.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "slurm_array.hpp"
#include "test_files.hpp"

namespace horn {
namespace {

namespace fs = std::filesystem;
using process::ChildResult;
using process::ChildSettings;
using process::runChild;

ChildResult shell(const std::string& script, const ChildSettings& settings = {}) {
    return runChild({"sh", "-c", script}, settings);
}

// A child starts in its working folder; one that cannot gives the system's
// reason with the program and the folder.
TEST(ChildProcess, StartsInItsFolderOrSaysWhyNot) {
    const testing::ScratchDir dir("child-folder");
    ChildSettings s;
    s.folder = dir.path();
    std::vector<std::string> lines;
    s.onLine = [&](const std::string& l) { lines.push_back(l); };
    const ChildResult r = shell("pwd; echo said >&2; exit 3", s);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(lines, std::vector<std::string>{fs::canonical(dir.path()).string()});
    EXPECT_EQ(r.err, "said\n");
    s.folder = dir / "missing";
    try {
        shell("pwd", s);
        ADD_FAILURE() << "started in a missing folder";
    } catch (const process::ChildError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "cannot start sh in " + (dir / "missing").string() + ": No such file or directory");
        EXPECT_EQ(e.reason(), "No such file or directory");
    }
    try {
        runChild({"no-such-program-here"}, {});
        ADD_FAILURE() << "started a program that is not there";
    } catch (const process::ChildError& e) {
        EXPECT_EQ(e.reason(), "No such file or directory");
    }
}

// Errors merged into the output stream come as lines; CR ends a line as
// LF does; only the last bytes of a long output are kept, and a line
// longer than that is handed on in parts.
TEST(ChildProcess, KeepsTheLastPartOfEachStreamAndHandsOnLines) {
    ChildSettings s;
    s.mergeErrors = true;
    std::vector<std::string> lines;
    s.onLine = [&](const std::string& l) { lines.push_back(l); };
    ChildResult r = shell("printf 'one\\rtwo\\n\\nthree'; echo four >&2", s);
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "threefour"}));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(process::lastLines(r.out, 2), (std::vector<std::string>{"two", "threefour"}));
    EXPECT_EQ(process::lastLine("a\r\n  \nb c \n\n"), "b c ");
    EXPECT_EQ(process::lastLine(" \n"), "");
    s = {};
    s.keptBytes = 1000;
    std::size_t longest = 0;
    s.onLine = [&](const std::string& l) { longest = std::max(longest, l.size()); };
    r = shell("head -c 3000000 /dev/zero | tr '\\0' x; echo; echo end; head -c 50000 /dev/zero >&2", s);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.size(), 1000u);
    EXPECT_EQ(r.out.substr(r.out.size() - 5), "\nend\n");
    EXPECT_EQ(r.err.size(), 1000u);
    EXPECT_LE(longest, 1000u);
}

// A child past its time limit is ended with SIGTERM, and with SIGKILL
// when it holds out past the grace; with what it started (its own process
// group).
TEST(ChildProcess, EndsAChildPastItsTimeLimit) {
    ChildSettings s;
    s.timeLimit = std::chrono::milliseconds(300);
    s.grace = std::chrono::milliseconds(300);
    ChildResult r = shell("sleep 30", s);
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(r.signal, SIGTERM);
    EXPECT_EQ(r.status, 128 + SIGTERM);
    EXPECT_LT(r.seconds, 5);
    // It ignores SIGTERM, and its child holds the output open.
    r = shell("trap '' TERM; sleep 30 & sleep 30", s);
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(r.signal, SIGKILL);
    EXPECT_LT(r.seconds, 5) << "the grandchild was left holding the stream";
}

// A stop request ends the child (its own group or the caller's), woken by
// a descriptor as well as by the tick.
TEST(ChildProcess, AStopRequestEndsTheChild) {
    for (bool own : {true, false}) {
        std::atomic<bool> stop{false};
        ChildSettings s;
        s.ownGroup = own;
        s.stopRequested = [&] { return stop.load(); };
        std::thread later([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            stop = true;
        });
        const ChildResult r = shell("echo started; sleep 30", s);
        later.join();
        EXPECT_TRUE(r.stopped) << own;
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.signal, SIGTERM);
        EXPECT_EQ(r.out, "started\n");
        EXPECT_LT(r.seconds, 5);
    }
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ChildSettings s;
    s.stopDescriptor = fds[0];
    std::atomic<bool> asked{false};
    s.stopRequested = [&] { return asked.load(); };
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        asked = true;
        (void)!::write(fds[1], "x", 1);
    });
    const ChildResult r = shell("sleep 30", s);
    later.join();
    EXPECT_TRUE(r.stopped);
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(ChildProcess, FindsProgramsOnPath) {
    EXPECT_EQ(process::findOnPath("sh").filename(), "sh");
    EXPECT_TRUE(process::findOnPath("no-such-program-here").empty());
    EXPECT_TRUE(process::findOnPath("bin/sh").empty()) << "a path is not looked up";
    EXPECT_EQ(process::signalName(SIGTERM), "SIGTERM");
}

TEST(SlurmArray, ArraySpecsNameTheTasksInRanges) {
    EXPECT_EQ(slurm::arraySpec({1, 2, 3, 4, 5, 6}, 0), "1-6");
    EXPECT_EQ(slurm::arraySpec({1, 2, 3, 4, 5, 6}, 2), "1-6%2");
    EXPECT_EQ(slurm::arraySpec({3}, 0), "3");
    EXPECT_EQ(slurm::arraySpec({2, 4, 5, 6, 9}, 0), "2,4-6,9");
    EXPECT_EQ(slurm::shellWord("it's"), "'it'\\''s'");
}

TEST(SlurmArray, PlacesOnlyThisMachineSeesAreNamed) {
    EXPECT_TRUE(slurm::localOnlyPlace("/tmp/sweep"));
    EXPECT_TRUE(slurm::localOnlyPlace("/var/tmp"));
    EXPECT_TRUE(slurm::localOnlyPlace("/dev/shm/a/b"));
    EXPECT_TRUE(slurm::localOnlyPlace("/home/../tmp/x"));
    EXPECT_FALSE(slurm::localOnlyPlace("/tmpfiles/sweep")) << "a name that only begins so";
}

}  // namespace
}  // namespace horn
