// Output files under faults: the system's reason in every failure, names
// as long as a folder entry may be, leftovers of earlier runs, a full
// disk, a read-only folder, and two runs writing the same set at once.
#include "output_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "prompted_input.hpp"
#include "run.hpp"
#include "test_files.hpp"
#include "text_io.hpp"

namespace horn {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::writeFile;

std::vector<std::string> entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string openFailure(const fs::path& dir, const std::string& name) {
    try {
        OutputFile f(dir, name, kTorUnit);
        return "";
    } catch (const RunError& e) {
        return e.what();
    }
}

TEST(OutputFile, AnOpenFailureGivesTheSystemsReason) {
    const fs::path dir = testing::scratchDir("output-reasons");
    const std::string tooLong(256, 'x');
    EXPECT_EQ(openFailure(dir, "no/such/folder.tor"),
              "open failure (No such file or directory), unit 25, file no/such/folder.tor");
    EXPECT_EQ(openFailure(dir, tooLong), "open failure (File name too long), unit 25, file " + tooLong);
    EXPECT_EQ(openFailure(dir, "gone/"), "open failure (Is a directory), unit 25, file gone/");
    testing::SmallFileSystem small("output-read-only", 64);
    if (!small.mounted() || !small.makeReadOnly()) GTEST_SKIP() << small.why();
    EXPECT_EQ(openFailure(small.dir(), "h.tor"), "open failure (Read-only file system), unit 25, file h.tor");
    fs::remove_all(dir);
}

// Every name a folder entry may have can be written: the temporary's name
// is cut so that it stays one.  Leftovers of earlier runs under the
// temporary names of before never stand in the way.
TEST(OutputFile, EveryLegalNameIsWrittenWhateverLeftoversLie) {
    const fs::path dir = testing::scratchDir("output-names");
    for (std::size_t length : {5u, 243u, 244u, 251u, 255u}) {
        const std::string name = std::string(length - 4, 'n') + ".tor";
        OutputFile f(dir, name, kTorUnit);
        f.line("row");
        f.commit();
        EXPECT_EQ(readFile(dir / name), "row\r\n") << length;
    }
    fs::remove_all(dir);
    fs::create_directories(dir);
    writeFile(dir / "h.tor.part", "left\n");
    for (int k = 1; k < 100; ++k) writeFile(dir / ("h.tor.part" + std::to_string(k)), "left\n");
    OutputFile f(dir, "h.tor", kTorUnit);
    f.line("new");
    f.commit();
    EXPECT_EQ(readFile(dir / "h.tor"), "new\r\n");
    EXPECT_EQ(entries(dir).size(), 101u);
    fs::remove_all(dir);
}

// A set of files on a disk that fills at the second: every file as it
// was, no temporary left, the system's reason in the report.
TEST(OutputSet, AFullDiskLeavesEveryFileAsItWas) {
    testing::SmallFileSystem small("output-full", 64);
    if (!small.mounted()) GTEST_SKIP() << small.why();
    const fs::path dir = small.dir();
    writeFile(dir / "h.tor", "earlier tor\n");
    writeFile(dir / "h.msh", "earlier mesh\n");
    try {
        OutputFile mesh(dir, "h.msh", kMeshUnit), tor(dir, "h.tor", kTorUnit);
        mesh.line("a mesh that fits");
        for (int i = 0; i < 5000; ++i) tor.line("a TOR file larger than the disk ...............");
        OutputSet set;
        set.add(mesh);
        set.add(tor);
        set.commit();
        FAIL() << "the set was committed";
    } catch (const RunError& e) {
        EXPECT_STREQ(e.what(), "write failure (No space left on device), unit 25, file h.tor");
    }
    EXPECT_EQ(readFile(dir / "h.tor"), "earlier tor\n");
    EXPECT_EQ(readFile(dir / "h.msh"), "earlier mesh\n");
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"h.msh", "h.tor"}));
}

// Two runs that write the same pair of names at once leave the pair of
// one run or of the other, never one file of each (repeated races, a
// bounded number of rounds).
TEST(OutputSet, TwoRunsOnTheSameNamesLeaveOneRunsSet) {
    const fs::path dir = testing::scratchDir("output-race");
    int mixed = 0;
    for (int round = 0; round < 300 && mixed == 0; ++round) {
        std::atomic<int> ready{0};
        auto run = [&](const std::string& tag) {
            OutputFile mesh(dir, "h.msh", kMeshUnit), tor(dir, "h.tor", kTorUnit);
            mesh.line(tag);
            tor.line(tag);
            ++ready;
            while (ready.load() < 2) {
            }
            OutputSet set;
            set.add(mesh);
            set.add(tor);
            set.commit();
        };
        std::thread a(run, "a"), b(run, "b");
        a.join();
        b.join();
        if (readFile(dir / "h.msh") != readFile(dir / "h.tor")) ++mixed;
    }
    EXPECT_EQ(mixed, 0);
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"h.msh", "h.tor"}));
    fs::remove_all(dir);
}

// ------------------------------------------------------------ bounded reads

// Every file a run reads is a regular file within its bound, refused at
// once otherwise with the reason: a pipe would block for ever, a device
// never end.
TEST(InputFile, OnlyARegularFileWithinItsBoundIsRead) {
    const fs::path dir = testing::scratchDir("input-files");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    writeFile(dir / "answers.rpl", "1\n2\n");
    writeFile(dir / "large.rpl", "");
    fs::resize_file(dir / "large.rpl", kAnswerInputLimit + 1);
    struct Case {
        std::string path;
        std::string report;
    };
    const Case cases[] = {
        {"pipe", "open failure (not a regular file)"},
        {"/dev/zero", "open failure (not a regular file)"},
        {"folder", "open failure (is a directory)"},
        {"large.rpl", "open failure (File too large)"},
        {"none.rpl", "file not found"},
    };
    for (const Case& c : cases) {
        TextLines console("y\n" + c.path + "\n");
        TextBuffer out, err;
        Io io(console, out, err, {}, dir);
        PromptedInput p(io);
        try {
            p.beginInput();
            ADD_FAILURE() << c.path << " was read";
        } catch (const RunError& e) {
            EXPECT_EQ(e.what(), c.report + ", unit 50, file " + c.path);
        }
    }
    std::string why;
    EXPECT_EQ(readInputFile((dir / "answers.rpl").string(), 100, why), "1\n2\n");
    EXPECT_EQ(readInputFile((dir / "answers.rpl").string(), 3, why), std::nullopt);
    EXPECT_EQ(why, "File too large");
    fs::remove_all(dir);
}

// A line beyond its bound ends the run at once: a replay of one endless
// line, or the console reading /dev/zero, is read in bounded time.
TEST(InputFile, ALineBeyondItsBoundEndsTheRun) {
    const fs::path dir = testing::scratchDir("input-line");
    writeFile(dir / "long.rpl", "1\n" + std::string(kLineLimit + 1, 'a'));
    InputFile file;
    LineSource source(FdIn::open((dir / "long.rpl").string(), kAnswerInputLimit, file), kReplayUnit,
                      "long.rpl");
    EXPECT_EQ(source.requireLine(), "1");
    try {
        source.requireLine();
        FAIL();
    } catch (const RunError& e) {
        EXPECT_STREQ(e.what(), "read failure (line too long), unit 50, file long.rpl");
    }
    fs::remove_all(dir);
}

// A CSV line's fields: empty ones kept, the CR of a CR LF line end not in
// the last field (a CR inside a line stays where it is).
TEST(CsvFields, SplitsAtEveryCommaWithoutTheLineEnd) {
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"frequency_ghz,s11_db\r", {"frequency_ghz", "s11_db"}},
        {"10,-25.5", {"10", "-25.5"}},
        {"1,,3,\r", {"1", "", "3", ""}},
        {"", {""}},
        {"\r", {""}},
        {"a\rb,c\r", {"a\rb", "c"}},
    };
    for (const auto& [line, fields] : cases) EXPECT_EQ(csvFields(line), fields) << line;
}

// A file name longer than the 40 characters a name has is cut, as ever,
// and the run warns of it.
TEST(PromptedInput, ACutFileNameIsWarnedOf) {
    TextLines console("n\n" + std::string(41, 'x') + ".tor\n");
    TextBuffer out, err;
    Io io(console, out, err, {}, ".");
    PromptedInput p(io);
    p.beginInput();
    EXPECT_EQ(p.askName({"name", " Name? "}), std::string(40, 'x'));
    EXPECT_EQ(io.warnings,
              (std::vector<std::string>{"warning: a file name of 45 characters is cut to its first "
                                        "40: \"" +
                                        std::string(40, 'x') + "\""}));
}

TEST(RunEnd, NoMemoryIsReportedSo) {
    TextLines console("");
    TextBuffer out, err;
    Io io(console, out, err, {}, ".");
    EXPECT_EQ(runTool("coneflare", io, [](Io&) { throw std::bad_alloc(); }), 1);
    EXPECT_EQ(err.text(), "coneflare: out of memory: the run needs more memory than the machine gives it\n");
}

}  // namespace
}  // namespace horn
