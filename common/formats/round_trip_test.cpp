// Round trips of the horn files: every file the tools write, read back into
// a HornModel and written again, is the same file byte for byte, and the
// model read back is the model the tool wrote, as far as the files hold it
// (numbers to the digits they are written with).
#include "round_trip.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "design_tools.hpp"
#include "example_runs.hpp"
#include "test_files.hpp"
#include "whole_run.hpp"

namespace horn {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = HORN_SOURCE_DIR;

HornModel checkRoundTrip(const fs::path& dir, const std::string& name) {
    const testing::RoundTrip t = testing::roundTrip(dir, name);
    EXPECT_EQ(t.fault, "") << name;
    return t.model;
}

// The same number, to the digits a file holds it with.
void expectNear(double written, double read, const char* what) {
    EXPECT_NEAR(read, written, 1e-5 * std::max(std::abs(written), 1e-30)) << what;
}

// The model a tool wrote and the model read back from its files: every
// part the files hold.
void expectSameHorn(const HornModel& w, const HornModel& r) {
    EXPECT_EQ(r.output, w.output);
    ASSERT_EQ(r.outline.size(), w.outline.size());
    for (std::size_t i = 0; i < w.outline.size(); ++i) {
        expectNear(w.outline[i].z, r.outline[i].z, "profile z");
        expectNear(w.outline[i].rho, r.outline[i].rho, "profile rho");
    }
    if (w.output == HornOutput::Champ) return;
    EXPECT_EQ(r.unit, w.unit);
    EXPECT_EQ(r.kind, w.kind);
    EXPECT_EQ(r.geometryName, w.geometryName);
    EXPECT_EQ(r.port.kind, w.port.kind);
    if (w.rectangular()) {
        expectNear(w.port.xSide, r.port.xSide, "port x side");
        expectNear(w.port.ySide, r.port.ySide, "port y side");
        EXPECT_EQ(r.expansion.mMax, w.expansion.mMax);
        EXPECT_EQ(r.expansion.nMax, w.expansion.nMax);
        // The nodes a mesh file holds (numbers below 100000).
        std::vector<MeshRecord> held;
        for (const MeshRecord& rec : w.mesh)
            if (const MeshNode* n = std::get_if<MeshNode>(&rec); !n || (n->number >= 0 && n->number < 100000))
                held.push_back(rec);
        ASSERT_EQ(r.mesh.size(), held.size());
        for (std::size_t i = 0; i < held.size(); ++i) {
            ASSERT_EQ(r.mesh[i].index(), held[i].index());
            if (const MeshNode* n = std::get_if<MeshNode>(&held[i])) {
                const MeshNode& b = std::get<MeshNode>(r.mesh[i]);
                EXPECT_EQ(b.number, n->number);
                expectNear(n->x, b.x, "node x");
                expectNear(n->y, b.y, "node y");
                expectNear(n->z, b.z, "node z");
            } else {
                EXPECT_EQ(std::get<MeshPatch>(r.mesh[i]), std::get<MeshPatch>(held[i]));
            }
        }
    } else {
        expectNear(w.port.radius, r.port.radius, "port radius");
        EXPECT_EQ(r.expansion, w.expansion);
    }
    expectNear(w.port.z, r.port.z, "port z");
    EXPECT_TRUE(r.portPlaced);
    EXPECT_EQ(r.mode, w.mode);
    EXPECT_EQ(r.frequencies.count, w.frequencies.count);
    expectNear(w.frequencies.start, r.frequencies.start, "start frequency");
    expectNear(w.frequencies.stop, r.frequencies.stop, "stop frequency");
    EXPECT_EQ(r.files, w.files);
}

// Every TOR, mesh and CHAMP file of the tools' whole-run fixtures.
TEST(RoundTrip, EveryFixtureFileIsWrittenAgainAsItWas) {
    int files = 0;
    for (const DesignTool* tool : designTools()) {
        const fs::path root = kSource / tool->name / "testdata";
        for (const std::string& c : testing::caseNames(root)) {
            const fs::path expected = root / c / "expected";
            for (const auto& e : fs::directory_iterator(expected)) {
                const std::string ext = e.path().extension().string();
                if (ext != ".tor" && ext != ".msh" && ext != ".champ") continue;
                SCOPED_TRACE(c);
                checkRoundTrip(expected, e.path().filename().string());
                ++files;
            }
        }
    }
    EXPECT_GT(files, 0);
}

// Designs of every example with other units, design frequencies and
// frequency ranges, each replayed as a whole run: what it wrote reads back
// into its model and is written again as it was.
TEST(RoundTrip, GeneratedDesignsReadBackIntoTheirModel) {
    const std::vector<std::map<std::string, std::string>> variations = {
        {},
        {{"unit", "1"}},
        {{"unit", "2"}},
        {{"unit", "4"}},
        {{"unit", "5"}},
        {{"frequency", "3.7"}},
        {{"frequency", "31.5"}, {"unit", "3"}},
        {{"frequency", "0.45"}, {"unit", "1"}},
        // The most frequencies the TOR file holds, far more than an
        // analysis takes: a drawing reads them as written.
        {{"frequency_range", "9, 11, 99999"}},
    };
    int designs = 0;
    for (const std::string& c : testing::exampleCases(kSource)) {
        const DesignTool& tool = *findDesignTool(c.substr(0, c.find('-')));
        for (const auto& replaced : variations) {
            std::string trace = c;
            for (const auto& [k, v] : replaced) trace += " " + k + "=" + v;
            SCOPED_TRACE(trace);
            const testing::ScratchDir dir("round-trip-design");
            for (const auto& e : fs::directory_iterator(kSource / "examples"))
                if (e.path().stem() == c) fs::copy_file(e.path(), dir / e.path().filename());
            const testing::DesignRunResult r =
                testing::runDesignInProcess(tool, "y\n" + c + ".rpl\n", {}, dir, replaced);
            if (r.status == 0) {
                const HornModel read = checkRoundTrip(dir, r.model.files.tor);
                expectSameHorn(r.model, read);
                ++designs;
            }
        }
    }
    EXPECT_GT(designs, 40);
}

}  // namespace
}  // namespace horn
