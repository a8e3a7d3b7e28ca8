// The design tools under faults: a full disk while the files are written,
// and a signal at a named point of the dialogue.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "boxflare.hpp"
#include "coneflare.hpp"
#include "design_run.hpp"
#include "whole_run.hpp"

namespace horn {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::writeFile;

const fs::path kSource(HORN_SOURCE_DIR);

std::vector<std::string> entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// boxflare writes a mesh and a TOR file: a disk with room for the mesh and
// not for the TOR file leaves neither (the earlier TOR file as it was, no
// mesh, no temporary), exit status 1 with the system's reason.
TEST(DesignFaults, AFullDiskLeavesNoFileOfTheSet) {
    testing::SmallFileSystem small("box-full", 12);  // the replay, the earlier file and the mesh
    if (!small.mounted()) GTEST_SKIP() << small.why();
    const fs::path dir = small.dir();
    writeFile(dir / "a.rpl", readFile(kSource / "examples/boxflare-bell.rpl"));
    writeFile(dir / "box-bell.tor", "earlier\n");
    const testing::RunResult r = testing::runDesignInProcess(boxflareTool, "y\na.rpl\n", {}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "boxflare: write failure (No space left on device), unit 25, file box-bell.tor\n");
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"a.rpl", "box-bell.tor"}));
    EXPECT_EQ(readFile(dir / "box-bell.tor"), "earlier\n");
}

bool holdsTemporary(const fs::path& dir) {
    for (const std::string& n : entries(dir))
        if (n.find(".part") != std::string::npos) return true;
    return false;
}

// Interrupted while it waits for the answer after the TOR file's name (its
// temporary made): each signal ends the run with its message and exit
// status 1, the temporary removed, the earlier file as it was.
TEST(DesignFaults, ASignalAfterTheNameLeavesTheEarlierFile) {
    const std::pair<int, std::string> signals[] = {
        {SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};
    for (const auto& [sig, name] : signals) {
        const fs::path dir = testing::scratchDir("signal-" + name);
        writeFile(dir / "cone-aperture.tor", "earlier\n");
        testing::ChildRun run(dir, [] {
            char program[] = "coneflare";
            char* argv[] = {program, nullptr};
            return designMain(coneflareTool, 1, argv);
        });
        // The answers up to the name, typed; the next one is waited for.
        const std::string replay = readFile(kSource / "examples/coneflare-aperture.rpl");
        run.type("n\n" + replay.substr(0, replay.find("cone-aperture.tor")) + "cone-aperture.tor\n");
        EXPECT_TRUE(run.waitFor([&] { return holdsTemporary(dir); })) << name;
        run.signal(sig);
        const testing::RunResult r = run.end();
        EXPECT_EQ(r.status, 1) << name;
        // "; nothing written" follows unless the test process (forked with
        // it) committed files before.
        const std::string message = "coneflare: interrupted by " + name;
        EXPECT_TRUE(r.err == message + "; nothing written\n" || r.err == message + "\n") << r.err;
        EXPECT_EQ(entries(dir), (std::vector<std::string>{"cone-aperture.tor"})) << name;
        EXPECT_EQ(readFile(dir / "cone-aperture.tor"), "earlier\n");
        fs::remove_all(dir);
    }
}

}  // namespace
}  // namespace horn
