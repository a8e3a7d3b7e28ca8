/*
 * Checks the cut file reader and writer against small sample files, literal texts and the expected
 * outputs of flaresim's test cases. Several tests read a sample through readData, and so through
 * the whole of readCutFile, and compare its kinds, angles, samples and grouping with known values.
 * The round-trip tests pass what was read to cutFileText and compare either the parsed cuts or the
 * bytes. The tests of refusals compare the complete message, so a change of wording or of line
 * counting in the reader needs a change here too.
 */
#include "cut_file.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "run.hpp"
#include "test_files.hpp"

namespace horn::formats {
namespace {

namespace fs = std::filesystem;
using testing::readFile;

const fs::path kSource = HORN_SOURCE_DIR;
const fs::path kData = kSource / "common" / "formats" / "testdata";

CutFile readData(const std::string& name) { return readCutFile(kData / name, name); }

TEST(CutFileRead, LudwigThreeCutsGroupedByTheFrequencyInTheirText) {
    const CutFile f = readData("polar-ludwig3.cut");
    ASSERT_EQ(f.frequencies.size(), 2u);
    EXPECT_EQ(f.frequencies[0].frequencyGHz, 10.0);
    EXPECT_EQ(f.frequencies[1].frequencyGHz, 12.0);
    for (const CutFrequency& g : f.frequencies) {
        ASSERT_EQ(g.cuts.size(), 2u);
        EXPECT_EQ(g.cuts[0].constant, 0);
        EXPECT_EQ(g.cuts[1].constant, 90);
    }
    const FieldCut& c = f.frequencies[0].cuts[0];
    EXPECT_EQ(c.text, "Field data in cuts, f = 10 GHz, phi = 0");
    EXPECT_EQ(c.line, 1);
    EXPECT_EQ(c.kind, CutKind::Polar);
    EXPECT_EQ(c.components, CutComponents::Ludwig3);
    EXPECT_EQ(c.componentCount, 2);
    ASSERT_EQ(c.size(), 3u);
    // Angles are computed from the start and the step: from -10 in steps of 10, the third sample
    // lies at -10 + 10 * 2 = 10.
    EXPECT_EQ(c.angle(0), -10);
    EXPECT_EQ(c.angle(2), 10);
    // A level of 10 dB is an amplitude of 10^(10/20) = 3.16227766; the tolerance leaves room for
    // the finite number of digits in the file.
    EXPECT_NEAR(20 * std::log10(std::abs(c.first[1])), 10.0, 1e-7);
    EXPECT_EQ(c.second[1], Complex(0, 1e-2));
    EXPECT_TRUE(c.third.empty());
    EXPECT_EQ(f.frequencies[0].cuts[1].first[2], Complex(0.5, -0.5));
    EXPECT_EQ(f.frequencies[1].cuts[0].first[1], Complex(10, 0));
    EXPECT_EQ(f.frequencies[1].cuts[0].line, 11);
}

TEST(CutFileRead, ThetaPhiCutsWithCommasDExponentsAndCrLfGroupedByTheRepeatedPhi) {
    const CutFile f = readData("polar-thetaphi.cut");
    ASSERT_EQ(f.frequencies.size(), 2u);
    for (std::size_t g = 0; g < 2; ++g) {
        const CutFrequency& group = f.frequencies[g];
        EXPECT_FALSE(group.frequencyGHz);
        ASSERT_EQ(group.cuts.size(), 3u);
        const double a = g == 0 ? 1.0 : 0.5;
        for (const FieldCut& c : group.cuts) {
            EXPECT_EQ(c.components, CutComponents::ThetaPhi);
            // The texts end in their phi, 0, 45 or 90. A CR left over from the line end would turn
            // up as the last character and fail this.
            EXPECT_EQ(c.text.back(), c.constant == 0 ? '0' : c.constant == 45 ? '5' : '0') << c.text;
            const double phi = c.constant * std::acos(-1.0) / 180;
            // With a = 0.5 and phi = 45 the two components are 0.35355 and -0.35355. The opposite
            // signs and the cuts at 0 and 90 make swapped components or a lost sign show.
            EXPECT_NEAR(c.first[1].real(), a * std::cos(phi), 1e-8);
            EXPECT_NEAR(c.second[1].real(), -a * std::sin(phi), 1e-8);
            EXPECT_EQ(c.angle(0), -90);
        }
    }
}

TEST(CutFileRead, ConicalCircularCutWithTabsAndEmptyLinesAfterIt) {
    const CutFile f = readData("conical-circular.cut");
    ASSERT_EQ(f.frequencies.size(), 1u);
    ASSERT_EQ(f.frequencies[0].cuts.size(), 1u);
    const FieldCut& c = f.frequencies[0].cuts[0];
    EXPECT_EQ(c.kind, CutKind::Conical);
    EXPECT_EQ(c.components, CutComponents::Circular);
    EXPECT_EQ(c.constant, 30);
    ASSERT_EQ(c.size(), 5u);
    EXPECT_EQ(c.angle(4), 360);
    EXPECT_EQ(c.first[1], Complex(0, 1));
    EXPECT_EQ(c.second[2], Complex(-0.01, 0));
    EXPECT_STREQ(firstComponentName(c.components), "RHCP");
    EXPECT_STREQ(secondComponentName(c.components), "LHCP");
}

TEST(CutFileRead, EllipseCutsOfThreeComponentsAndEveryNumberForm) {
    const CutFile f = readData("ellipse-three.cut");
    ASSERT_EQ(f.frequencies.size(), 1u);
    ASSERT_EQ(f.frequencies[0].cuts.size(), 2u);
    const FieldCut& c = f.frequencies[0].cuts[1];
    EXPECT_EQ(c.components, CutComponents::Ellipse);
    EXPECT_EQ(c.componentCount, 3);
    EXPECT_EQ(c.first[0], Complex(0.25, -0.1));
    EXPECT_EQ(c.second[0], Complex(0.5, 0));
    EXPECT_EQ(c.third[0], Complex(0.01, -0.01));
    EXPECT_EQ(c.first[1], Complex(2.5, 0));
    EXPECT_EQ(c.third[1], Complex(0, 0));
}

TEST(CutFileRead, RatioAndPowerComponentsAtOnePhiAreTwoGroups) {
    const CutFile f = readData("ratio-power.cut");
    // The cut kind and the constant angle decide the grouping and ICOMP has no part in it, so the
    // same phi opens a second group although the components differ.
    ASSERT_EQ(f.frequencies.size(), 2u);
    EXPECT_EQ(f.frequencies[0].cuts[0].components, CutComponents::PowerCircular);
    EXPECT_EQ(f.frequencies[1].cuts[0].components, CutComponents::Ludwig3Ratio);
    EXPECT_EQ(f.frequencies[1].cuts[0].first[1], Complex(1000, 0));
    EXPECT_EQ(f.frequencies[0].cuts[0].step, 180);
}

// Every layout read, written again and read back: the same cuts.
TEST(CutFileWrite, EveryLayoutReadBackAsWritten) {
    for (const char* name : {"polar-ludwig3.cut", "polar-thetaphi.cut", "conical-circular.cut",
                             "ellipse-three.cut", "ratio-power.cut"}) {
        SCOPED_TRACE(name);
        const CutFile f = readData(name);
        const CutFile again = readCutText(cutFileText(f));
        ASSERT_EQ(again.frequencies.size(), f.frequencies.size());
        for (std::size_t g = 0; g < f.frequencies.size(); ++g) {
            ASSERT_EQ(again.frequencies[g].cuts.size(), f.frequencies[g].cuts.size());
            for (std::size_t k = 0; k < f.frequencies[g].cuts.size(); ++k) {
                const FieldCut& a = f.frequencies[g].cuts[k];
                const FieldCut& b = again.frequencies[g].cuts[k];
                EXPECT_EQ(b.text, a.text);
                EXPECT_EQ(b.components, a.components);
                EXPECT_EQ(b.kind, a.kind);
                EXPECT_EQ(b.start, a.start);
                EXPECT_EQ(b.step, a.step);
                EXPECT_EQ(b.constant, a.constant);
                // Samples are compared exactly, without a tolerance. The writer keeps nine
                // significant digits, so this holds as long as the sample files carry no more than
                // that; a sample with longer numbers would fail here.
                EXPECT_EQ(b.first, a.first);
                EXPECT_EQ(b.second, a.second);
                EXPECT_EQ(b.third, a.third);
            }
        }
    }
}

// Every cut file flaresim's whole-run cases wrote: read, grouped into its
// frequencies of three cuts, and written again byte for byte.
TEST(CutFileRead, EveryCutFileFlaresimWroteReadsAndWritesBackTheSame) {
    // Counted so that the test cannot pass by finding nothing: without a single .cut file the
    // loops below would end with no check made.
    int files = 0;
    for (const fs::directory_entry& c : fs::directory_iterator(kSource / "flaresim" / "testdata")) {
        if (!fs::is_directory(c.path() / "expected")) continue;
        for (const fs::directory_entry& e : fs::directory_iterator(c.path() / "expected")) {
            if (e.path().extension() != ".cut") continue;
            SCOPED_TRACE(e.path().string());
            ++files;
            const std::string text = readFile(e.path());
            const CutFile f = readCutFile(e.path(), e.path().filename().string());
            ASSERT_GE(f.frequencies.size(), 1u);
            for (const CutFrequency& g : f.frequencies) {
                EXPECT_TRUE(g.frequencyGHz);
                ASSERT_GE(g.cuts.size(), 1u);
                EXPECT_EQ(g.cuts[0].constant, 0);
                if (g.cuts.size() == 3) {
                    EXPECT_EQ(g.cuts[1].constant, 45);
                }
                // Readers of cut files find a cut by the first words of its text.
                for (const FieldCut& k : g.cuts)
                    EXPECT_EQ(k.text.rfind("Field data in cuts, ", 0), 0u) << k.text;
            }
            // Equality of the bytes fixes the writer's layout as well as its values: one blank
            // more or less from appendCutText fails here.
            EXPECT_EQ(cutFileText(f), text);
        }
    }
    EXPECT_GE(files, 2);
}

TEST(CutFileRead, LooksLikeACutFileByItsSecondLine) {
    EXPECT_TRUE(looksLikeCutFile(readFile(kData / "polar-thetaphi.cut")));
    // The line announces three samples and the text holds none. Only the head of the text is
    // judged, so true does not promise that readCutText will succeed.
    EXPECT_TRUE(looksLikeCutFile("any text\n 0 1 3 0 3 1 2\n"));
    EXPECT_FALSE(looksLikeCutFile("any text\n 0 1 3 0 3 3 2\n"));
    EXPECT_FALSE(looksLikeCutFile("horn   piecewise_linear_bor\n(\n"));
    EXPECT_FALSE(looksLikeCutFile("1 2\n3 4\n"));
}

// Each text the reader cannot take: the line and the reason.
TEST(CutFileRead, EachFaultWithItsLineAndReason) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "line 1: holds no cut"},
        {"\r\n\r\n", "line 1: holds no cut"},
        {"text only\n",
         "line 2: the file ends after a cut's text line, before its line V_INI V_INC V_NUM C ICOMP "
         "ICUT NCOMP"},
        {"t\n0 1 2 0 3 1\n",
         "line 2: expected the seven values V_INI V_INC V_NUM C ICOMP ICUT NCOMP, found 6: "
         "\"0 1 2 0 3 1\""},
        {"t\n0 1 2.0 0 3 1 2\n", "line 2: V_NUM \"2.0\" is not a whole number from 1 to 1000000000"},
        {"t\n0 1 0 0 3 1 2\n", "line 2: V_NUM \"0\" is not a whole number from 1 to 1000000000"},
        {"t\n0 1 1 0 10 1 2\n1 0 0 0\n", "line 2: ICOMP \"10\" is not a whole number from 1 to 9"},
        {"t\n0 1 1 0 3 3 2\n", "line 2: ICUT \"3\" is not a whole number from 1 to 2"},
        {"t\n0 1 1 0 3 1 4\n", "line 2: NCOMP \"4\" is not a whole number from 2 to 3"},
        {"t\nx 1 1 0 3 1 2\n", "line 2: V_INI \"x\" is not a finite number"},
        {"t\n0 1 1 0 3 1 2\n1 0 0\n", "line 3: a sample of 2 components needs 4 numbers, found 3"},
        {"t\n0 1 1 0 3 1 3\n1 0 0 0\n", "line 3: a sample of 3 components needs 6 numbers, found 4"},
        {"t\n0 1 1 0 3 1 2\n1 0 0 0 5\n", "line 3: a sample of 2 components needs 4 numbers, found 5"},
        {"t\n0 1 1 0 3 1 2\n1 0 inf 0\n", "line 3: the component \"inf\" is not a finite number"},
        {"t\n0 1 1 0 3 1 2\n1 0 1e999 0\n", "line 3: the component \"1e999\" is not a finite number"},
        {"t\n0 1 1 0 3 1 2\n1,,0 0 0\n", "line 3: an empty value between commas"},
        {"t\r\n0 1 3 0 3 1 2\r\n1 0 0 0\r\n1 0 0 0\r\n",
         "line 5: the file ends after 2 of the cut's 3 samples (V_NUM)"},
        {"t\n0 1 1 0 3 1 2\n1 0 0 0\nt2\n",
         "line 5: the file ends after a cut's text line, before its line "
         "V_INI V_INC V_NUM C ICOMP ICUT NCOMP"},
        {"t\n0 1e308 1000 0 3 1 2\n", "line 2: the cut's last angle is not a finite number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            readCutText(c.text);
            ADD_FAILURE() << "read";
        } catch (const CutFileError& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
}

TEST(CutFileRead, AFileThatCannotBeReadIsNamedWithTheReason) {
    const fs::path dir = testing::scratchDir("cut-file-read");
    testing::writeFile(dir / "bad.cut", "title\n0 1 2 0 3 1 2\n1 0 0 0\n");
    // Gives the message of the refusal, or "read" when nothing was thrown, a text that matches
    // none of the expectations below. An exception of another type is not caught here and fails
    // the test.
    const auto error = [](const fs::path& p, const std::string& shown) {
        try {
            readCutFile(p, shown);
        } catch (const RunError& e) {
            return std::string(e.what());
        }
        return std::string("read");
    };
    EXPECT_EQ(error(dir / "bad.cut", "bad.cut"),
              "bad.cut: line 4: the file ends after 1 of the cut's 2 samples (V_NUM)");
    EXPECT_EQ(error(dir, "dir"), "dir: is a folder, not a file");
    // Read like an ordinary file, the device would give an empty text and the misleading report
    // that it holds no cut.
    EXPECT_EQ(error("/dev/null", "/dev/null"), "/dev/null: is not a regular file");
    // The path opened and the name shown are separate arguments. The control character is only in
    // the shown name and has to come out as a question mark.
    EXPECT_EQ(error(dir / "none.cut", "none\x01.cut"),
              "none?.cut: cannot be read (No such file or directory)");
    // A file beyond the bound is refused before it is read (a sparse file:
    // no room taken on the disk).
    testing::writeFile(dir / "large.cut", "");
    fs::resize_file(dir / "large.cut", kMaxCutFileBytes + 1);
    EXPECT_EQ(error(dir / "large.cut", "large.cut"),
              "large.cut: is larger than the 512 MiB a cut file may be");
    fs::remove_all(dir);
}

}  // namespace
}  // namespace horn::formats
