/*
 * Checks the exact text of TOR objects, and the reports for numbers that do not fit their fields.
 * Each test passes typed answers and a function to writeThroughTorWriter, which runs it on a
 * TorWriter and returns the text written.
 */
#include "tor_writer.hpp"

#include <gtest/gtest.h>


#include "whole_run.hpp"

namespace horn {
namespace {

using testing::writeThroughTorWriter;

// The unit text " m " ends in a blank that must survive in the output, even before a comma or a
// line end. The row check also fixes the column widths: two blanks and two fields of 15
// characters.
TEST(TorWriter, MetreUnitKeepsItsTrailingBlank) {
    std::string text = writeThroughTorWriter("", [](TorWriter& t) {
        t.beginProfile("p");
        t.writeProfileNode(-2.5, 0.5);
        t.endProfile(" m ");
        t.writeMom("p", -0.75, " m ");
    });
    EXPECT_NE(text.find("\r\n     -2.50000E+00    5.00000E-01\r\n"), std::string::npos);
    EXPECT_NE(text.find("  length_unit      : m \r\n"), std::string::npos);
    EXPECT_NE(text.find("z: -7.50000E-01 m ,\r\n"), std::string::npos);
}

TEST(TorWriter, ModeNameAndExpansionFields) {
    // The first answer line is the mode (TM, 0, 1), the second the expansion limits.
    std::string text = writeThroughTorWriter("2 0 1\n0 10 1\n", [](TorWriter& t) {
        EXPECT_EQ(t.writeCircularMode(), "TM01");
        t.writeCircularExpansion();
        t.writeCircularPort(0.5, " in");
    });
    EXPECT_EQ(text,
              "TM01  circular_waveguide_mode\r\n(\r\n  m_index          : 0,\r\n"
              "  n_index          : 1,\r\n  mode_type        : TM\r\n)\r\n\r\n"
              "cwg_mes  circular_waveguide_port_modal_expansion_settings\r\n(\r\n"
              "  m_min         :  0,\r\n  n_max         : 10,\r\n  m_max         :  1\r\n)\r\n\r\n"
              "port   circular_waveguide_port\r\n(\r\n  radius           : 5.00000E-01 in,\r\n"
              "  port_expansion_settings : ref(cwg_mes)\r\n)\r\n\r\n");
}

// Each case answers the questions up to the one that fails; the exception keeps the later ones
// from being asked. The index -1 fails because its sign needs a second character.
TEST(TorWriter, WholeNumbersThatDoNotFitAreRejected) {
    struct Case {
        const char* answers;
        const char* report;
    } cases[] = {
        {"9 11 100000\n", "number of frequencies 100000 does not fit its 5-character field in the output file"},
        {"9 11 3\n1 12 1\n", "azimuthal mode index 12 does not fit its 1-character field in the output file"},
        {"9 11 3\n1 1 -1\n", "radial mode index -1 does not fit its 1-character field in the output file"},
        {"9 11 3\n3 1 1\n", "waveguide mode kind 3 is not 1 (TE) or 2 (TM)"},
        {"9 11 3\n1 1 1\n0 100 1\n", "highest radial mode 100 does not fit its 2-character field in the output file"},
    };
    for (const Case& c : cases) {
        try {
            writeThroughTorWriter(c.answers, [](TorWriter& t) {
                t.writeFrequencyRange();
                t.writeCircularMode();
                t.writeCircularExpansion();
            });
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << c.answers;
        } catch (const RunError& e) {
            EXPECT_STREQ(e.what(), c.report);
        }
    }
}

}  // namespace
}  // namespace horn
