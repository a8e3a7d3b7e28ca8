/*
 * Builds sound files of the three kinds in memory and shows that the checker accepts them, then
 * spoils one spot at a time and looks for the matching fault. The TOR text comes from the real
 * writer, the mesh text is put together here, and the CHAMP rows use the writers' row function. A
 * damage case is a text and a piece of the expected report, run through `checkFile`, so the choice
 * of the kind is tested along with the checks. The last test works on a set of files and the links
 * between them.
 */
#include "structure_check.hpp"

#include <gtest/gtest.h>

#include "numform.hpp"
#include "setup_input.hpp"
#include "tor_writer.hpp"
#include "whole_run.hpp"

namespace horn::testing {
namespace {

// A complete TOR file of a circular horn, written by the TOR writer.
std::string circularTorFile() {
    // The values show up again in the damage cases, which search the written text for them: the
    // radius 0.5 as " 5.00000E-01 in," and the radius 1 of the second node at the end of its row.
    // A change here must be carried over there.
    HornModel m;
    m.unit = kInch;
    m.geometryName = "horn";
    m.outline = {{-2.5, 0.5}, {0, 1}, {-2.5, 0}};
    m.port = circularPort(0.5, -2.5);
    m.frequencies = {9, 11, 3};
    m.mode = {true, 1, 1};
    m.expansion = {0, 10, 1};
    m.files.cut = "circ_horn.cut";
    m.files.parameters = "circ_horn.par";
    return writtenText([&](OutputFile& f) { writeTorFile(m, f); });
}

// A mesh file of the horn: 16 nodes and 13 patches, or with the outer
// skin 28 and 25, in the record order of the tool.
std::string meshFile(bool skin) {
    // Corner numbers count from 1 and patch p stands in row p - 1. The first 13 rows use only
    // nodes 1 to 16, so the table also serves the mesh without the skin.
    const int patches[25][4] = {
        {1, 2, 6, 5},     {2, 3, 7, 6},     {3, 4, 8, 7},     {4, 1, 5, 8},     {5, 9, 12, 8},
        {5, 9, 10, 6},    {6, 10, 11, 7},   {7, 11, 12, 8},   {9, 13, 14, 10},  {10, 14, 15, 11},
        {11, 15, 16, 12}, {12, 16, 13, 9},  {13, 14, 15, 16}, {1, 17, 18, 2},   {2, 18, 19, 3},
        {3, 19, 20, 4},   {4, 20, 17, 1},   {17, 18, 22, 21}, {18, 19, 23, 22}, {19, 20, 24, 23},
        {20, 17, 21, 24}, {21, 25, 26, 22}, {22, 26, 27, 23}, {23, 27, 28, 24}, {24, 28, 25, 21}};
    // Records: nodes 1-8 then patches 1-4, nodes 9-12 and patches 5-8, ...
    const int groups[][4] = {{1, 8, 1, 4},     {9, 12, 5, 8},    {13, 16, 9, 13},
                             {17, 20, 14, 17}, {21, 24, 18, 21}, {25, 28, 22, 25}};
    std::string text =
        "[version]\r\nTICRA Mesh File, Version 1.0\r\n[title]\r\n MoM Mesh of horn bell\r\n"
        "[region] 0\r\n 1.0  1.0  0.\r\n";
    // Each group gives its first and last node, then its first and last patch. Three groups end at
    // node 16 and patch 13, six at 28 and 25.
    for (int g = 0; g < (skin ? 6 : 3); ++g) {
        for (int n = groups[g][0]; n <= groups[g][1]; ++n) {
            // The four nodes of a ring go round the corners by n % 4: 1 is (+, +), 2 is (-, +), 3
            // is (-, -) and 0 is (+, -). The integer division below puts nodes 5 to 8 at -10 and
            // nodes 9 to 12 at -20.
            const double sx = (n % 4 == 1 || n % 4 == 0) ? 1 : -1;
            const double sy = (n % 4 == 1 || n % 4 == 2) ? 1 : -1;
            // The width is the number of digits plus one, which leaves exactly one blank before
            // the number, for 9 as for 10. The checker accepts no other spacing.
            text += "[node]" + formI(n, static_cast<int>(std::to_string(n).size()) + 1) + "\r\n";
            text +=
                formE(sx * 48, 15, 7) + formE(sy * 70, 15, 7) + formE(-10.0 * ((n - 1) / 4), 15, 7) + "\r\n";
        }
        for (int p = groups[g][2]; p <= groups[g][3]; ++p) {
            text += "[patch] " + formI(p, 3) + "\r\n 4    0   0  0.0000  0.0000\r\n";
            for (int k = 0; k < 4; ++k) text += formI(patches[p - 1][k], 6);
            text += "\r\n";
        }
    }
    return text;
}

// One profile row as the writers put it, with its line end.
void appendProfileRow(std::string& text, double z, double rho) {
    // The row has no terminating zero, so it must be appended with its length.
    char row[kProfileRowWidth];
    putProfileRow(row, z, rho);
    text.append(row, sizeof row).append("\r\n");
}

std::string champFile() {
    std::string text;
    appendProfileRow(text, 0.433013, 0.75);
    appendProfileRow(text, -1, 0.5);
    return text;
}

// The text with the first `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    // A pattern that is not found fails the test by name, for otherwise a change in the writer's
    // layout would leave the text undamaged. The text is then returned as it was, since replacing
    // at npos would throw.
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Gives "" for no faults, so a comparison with "" prints the faults themselves when it fails.
std::string joined(const std::vector<std::string>& faults) {
    std::string s;
    for (const std::string& f : faults) s += f + "\n";
    return s;
}

struct Damage {
    const char* what;
    std::string text;
    const char* fault;  // part of the expected fault report
};

// Looks for a part of the report only, because one damage may cause further faults. A failed case
// does not stop the ones after it.
void expectFaults(const std::vector<Damage>& cases) {
    for (const Damage& d : cases) {
        const std::string faults = joined(checkFile(d.text));
        EXPECT_NE(faults.find(d.fault), std::string::npos) << d.what << ": faults were\n" << faults;
    }
}

TEST(StructureCheck, SoundFilesOfEveryKindPass) {
    EXPECT_EQ(fileKind(circularTorFile()), FileKind::Tor);
    EXPECT_EQ(fileKind(meshFile(false)), FileKind::Mesh);
    EXPECT_EQ(fileKind(champFile()), FileKind::Champ);
    EXPECT_EQ(joined(checkFile(circularTorFile())), "");
    EXPECT_EQ(joined(checkFile(meshFile(false))), "");
    EXPECT_EQ(joined(checkFile(meshFile(true))), "");
    EXPECT_EQ(joined(checkFile(champFile())), "");
}

TEST(StructureCheck, DamagedTorFilesAreCaught) {
    const std::string tor = circularTorFile();
    std::string twice = tor;
    // Appends everything from the object mom_horn to the end once more, which keeps the text well
    // formed but repeats the name.
    twice += tor.substr(tor.find("mom_horn  mom"));
    // Replacements in numeric fields keep the width where the value alone is to be wrong: twelve
    // asterisks for " 5.00000E-01", and "-inf" padded to 15 columns. Cutting the last four
    // characters takes away both the empty line and the end of the line before it.
    expectFaults({
        {"LF line end", replaced(tor, "(\r\n", "(\n"), "line 2: ends in LF without CR"},
        {"no line end at the end", tor.substr(0, tor.size() - 4), "the last line has no line end"},
        {"empty file", "", "the file is empty"},
        {"half a file", tor.substr(0, tor.size() / 2), "expected"},
        {"ref to nothing", replaced(tor, "ref(cwg_mes)", "ref(cwg_set)"), "ref(cwg_set) names no object"},
        {"asterisks", replaced(tor, " 5.00000E-01 in,", "************ in,"), "field of asterisks"},
        {"infinite node", replaced(tor, "   -2.50000E+00", "           -inf"), "not a finite number"},
        {"number too large", replaced(tor, "np: 721", "np: 1E+999"), "malformed number: 1E+999"},
        {"number and more", replaced(tor, "np: 721", "np: 721 3"), "more than a number and its unit"},
        {"short table row", replaced(tor, "    1.00000E+00\r\n", "\r\n"), "row has 1 values"},
        {"no empty line", replaced(tor, ")\r\n\r\nfrequency  ", ")\r\nfrequency  "),
         "object coor_sys_horn is not followed by an empty line"},
        {"unbalanced struct", replaced(tor, "z: 0.0 m),", "z: 0.0 m,"), "expected"},
        {"second object of a name", twice, "a second object mom_horn"},
        {"node below the axis", replaced(tor, "0.00000E+00\r\n    ),", "-1.00000E-01\r\n    ),"),
         "line 7: horn.nodes is no simple outline: node 3 has the radius -0.1, below 0"},
    });
}

TEST(StructureCheck, DamagedMeshAndChampFilesAreCaught) {
    // Without the skin there are 16 nodes, so a corner numbered 17 points to nothing, and cutting
    // the text before patch 13 leaves 12 patches. The case without coordinates keeps ten
    // characters from "[node] 2": the eight of the record and its line end.
    const std::string mesh = meshFile(false);
    expectFaults({
        {"LF line end", replaced(mesh, "[title]\r\n", "[title]\n"), "line 3: ends in LF without CR"},
        {"header", replaced(mesh, "Version 1.0", "Version 2.0"), "line 2: expected the header line"},
        {"node skipped", replaced(mesh, "[node] 3\r\n", "[node] 4\r\n"), "expected node 3"},
        {"two blanks", replaced(mesh, "[node] 3\r\n", "[node]  3\r\n"), "expected node 3"},
        {"node without coordinates", mesh.substr(0, mesh.find("[node] 2") + 10), "has no coordinates"},
        {"infinite coordinate", replaced(mesh, "  4.8000000E+01", "            inf"), "three finite E15.7"},
        {"patch to no node", replaced(mesh, "    13    14    15    16", "    13    14    15    17"),
         "patch node 17 does not exist"},
        {"patch numbers", replaced(mesh, "[patch]   2", "[patch]   3"), "expected patch 2"},
        {"attribute line", replaced(mesh, " 4    0   0", " 3    0   0"), "attribute line"},
        {"last patch missing", mesh.substr(0, mesh.find("[patch]  13")), "16 nodes and 12 patches"},
        {"stray line", mesh + "end\r\n", "expected a [node] or [patch] record"},
    });
    const std::string champ = champFile();
    expectFaults({
        {"three numbers", replaced(champ, "7.50000E-01\r\n", "7.50000E-01    1.00000E+00\r\n"),
         "line 1: is not a row of two finite"},
        {"not finite", replaced(champ, "   -1.00000E+00", "           -nan"), "line 2: is not a row"},
        {"LF line end", replaced(champ, "01\r\n", "01\n"), "line 1: ends in LF without CR"},
        {"outline back over itself",
         [&] {
             std::string folded = champ;
             // The new node is the middle of the first segment: z is (0.433013 - 1) / 2, about
             // -0.283494, and the radius (0.75 + 0.5) / 2 = 0.625. The second segment therefore
             // runs back along the first.
             appendProfileRow(folded, -0.283494, 0.625);
             return folded;
         }(),
         "line 1: the exterior is no simple outline: segments 1-2 and 2-3 run back over each other"},
    });
}

TEST(StructureCheck, TheMeshObjectNamesAMeshFileOfTheRun) {
    const std::string tor =
        "coor_sys_horn  coor_sys\r\n(\r\n  origin : struct(x: 0.0 m)\r\n)\r\n\r\n"
        "rect_horn  tabulated_mesh\r\n(\r\n  coor_sys        : ref(coor_sys_horn),\r\n"
        "  file_name       : 20 dB horn.msh,\r\n  unit            :  mm\r\n)\r\n"
        "mom_horn  mom\r\n(\r\n  scatterer        : ref(rect_horn)\r\n)\r\n\r\n";
    EXPECT_EQ(joined(checkOutputFiles({{"a.tor", tor}, {"20 dB horn.msh", meshFile(true)}})), "");
    // A mesh named from the run's folder ("./"), as an answer may name it.
    std::string dotted = tor;
    // Replaces the "20" at the start of the name by "./20", so only the folder part is new.
    dotted.replace(dotted.find("20 dB horn.msh"), 2, "./20");
    EXPECT_EQ(joined(checkOutputFiles({{"a.tor", dotted}, {"20 dB horn.msh", meshFile(true)}})), "");
    EXPECT_NE(joined(checkOutputFiles({{"a.tor", tor}}))
                  .find("a.tor: line 9: the mesh file 20 dB horn.msh was not written"),
              std::string::npos);
    // The name is found in the map, but its text begins like a TOR file, so the link fails on the
    // kind.
    EXPECT_NE(joined(checkOutputFiles({{"a.tor", tor}, {"20 dB horn.msh", tor}})).find("is not a mesh file"),
              std::string::npos);
    // The first line alone makes it a mesh file, so the link holds and the fault comes from the
    // mesh check under the mesh file's own name.
    EXPECT_NE(joined(checkOutputFiles({{"a.tor", tor}, {"20 dB horn.msh", "[version]\r\n"}}))
                  .find("20 dB horn.msh: line 2: expected the header line"),
              std::string::npos);
}

}  // namespace
}  // namespace horn::testing
