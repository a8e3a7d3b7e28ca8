#include "tor_writer.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string_view>

#include "prompted_input.hpp"
#include "setup_input.hpp"
#include "simple_outline.hpp"
#include "stream_io.hpp"
#include "whole_run.hpp"

namespace horn {
namespace {

using testing::writtenText;

// A circular horn of one profile node, in metres.
HornModel circularModel() {
    HornModel m;
    m.unit = kMetre;
    m.geometryName = "smooth_cir_horn";
    m.outline = {{-2.5, 0.5}};
    m.port = circularPort(0.5, -0.75);
    m.frequencies = {9, 11, 3};
    m.mode = {true, 1, 1};
    m.files.cut = kCircularCutFile;
    m.files.parameters = kCircularParameterFile;
    return m;
}

std::string torText(const HornModel& m) {
    return writtenText([&](OutputFile& f) { writeTorFile(m, f); });
}

// A horn whose coordinates reach 10^4 keeps 0.1 in its six written
// digits: node 5 lies 0.205 from segment 1-2 in single precision, beyond
// the resolution (0.2), where the outline is sound, but 0.2 from it in
// the rows as written, where a reader sees the two touch.  The outline is
// judged as written.
TEST(TorWriter, TheOutlineIsJudgedOnTheRowsAsWritten) {
    const std::vector<ProfilePoint> outline{{0, 10000.04}, {5000, 10000.04}, {5000, 10001},
                                            {0.5, 10001},  {0.5, 10000.245}, {4000, 10000.245}};
    EXPECT_FALSE(outlineFault(outline));  // as the values stand
    try {
        requireSimpleOutline(outline);
        FAIL() << "the outline was taken";
    } catch (const RunError& e) {
        EXPECT_STREQ(e.what(),
                     "horn outline: segment 1-2 crosses or touches segment 4-5 (no horn has this outline)");
    }
    std::vector<ProfilePoint> apart = outline;
    apart[4].rho = apart[5].rho = 10000.345;  // 0.3 apart as written
    EXPECT_NO_THROW(requireSimpleOutline(apart));
}

TEST(TorWriter, MetreUnitKeepsItsTrailingBlank) {
    const std::string text = torText(circularModel());
    EXPECT_EQ(
        text.find("smooth_cir_horn   piecewise_linear_bor\r\n(\r\n  nodes            : table\r\n    (\r\n"
                  "     -2.50000E+00    5.00000E-01\r\n    ),\r\n"),
        0u);
    EXPECT_NE(text.find("  length_unit      : m \r\n"), std::string::npos);
    EXPECT_NE(text.find("  radius           : 5.00000E-01 m ,\r\n"), std::string::npos);
    EXPECT_NE(text.find("z: -7.50000E-01 m ,\r\n"), std::string::npos);
}

TEST(TorWriter, ModeNameAndExpansionFields) {
    HornModel m = circularModel();
    m.unit = kInch;
    m.mode = {false, 0, 1};
    m.expansion = {0, 10, 1};
    const std::string text = torText(m);
    EXPECT_NE(text.find("TM01  circular_waveguide_mode\r\n(\r\n  m_index          : 0,\r\n"
                        "  n_index          : 1,\r\n  mode_type        : TM\r\n)\r\n\r\n"
                        "cwg_mes  circular_waveguide_port_modal_expansion_settings\r\n(\r\n"
                        "  m_min         :  0,\r\n  n_max         : 10,\r\n  m_max         :  1\r\n)\r\n\r\n"
                        "port   circular_waveguide_port\r\n(\r\n  radius           : 5.00000E-01 in,\r\n"
                        "  port_expansion_settings : ref(cwg_mes)\r\n)\r\n\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("waveguide_mode: ref(TM01), amplitude"), std::string::npos);
}

// The whole numbers of the set-up questions are checked against their
// fields right after their answer, before the next question is asked.
TEST(TorWriter, WholeNumbersThatDoNotFitAreRejectedAtTheirAnswer) {
    struct Case {
        const char* answers;
        const char* report;
        const char* lastPrompt;
    } cases[] = {
        {"9 11 100000\n",
         "number of frequencies 100000 does not fit its 5-character field in the output file",
         "start,stop,number "},
        {"9 11 3\n1 12 1\n", "azimuthal mode index 12 does not fit its 1-character field in the output file",
         "(rad) "},
        {"9 11 3\n1 1 -1\n", "radial mode index -1 does not fit its 1-character field in the output file",
         "(rad) "},
        {"9 11 3\n3 1 1\n", "waveguide mode kind 3 is not 1 (TE) or 2 (TM)", "(rad) "},
        {"9 11 3\n1 1 1\n0 100 1\n",
         "highest radial mode 100 does not fit its 2-character field in the output file", "Az mode max "},
    };
    for (const Case& c : cases) {
        std::istringstream in(std::string("n\n") + c.answers);
        std::ostringstream out, err;
        StreamIo io(in, out, err, {}, ".");
        PromptedInput p(io.io());
        p.beginInput();
        HornModel m = circularModel();
        try {
            askCircularSetup(p, m);
            ADD_FAILURE() << c.answers;
        } catch (const RunError& e) {
            EXPECT_STREQ(e.what(), c.report);
            const std::string shown = out.str();
            EXPECT_EQ(shown.substr(shown.size() - std::string(c.lastPrompt).size()), c.lastPrompt)
                << c.answers;
        }
        // The writer refuses the same values; a mode kind other than TE
        // or TM the model cannot hold at all.
        if (std::string_view(c.report).starts_with("waveguide mode kind")) continue;
        EXPECT_THROW(torText(m), RunError) << c.answers;
    }
}

}  // namespace
}  // namespace horn
