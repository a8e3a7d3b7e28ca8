/*
 * Runs the viewer in process on scratch folders and checks the pictures by reading the SVG back.
 * For horn files, checkPicture takes the nodes from the input with the small readers below, undoes
 * the mapping each view states in its data attributes, and compares the drawn points with the
 * nodes to within the drawing's rounding. The example and fixture suites feed it many files;
 * single tests cover labels, mesh lookup, odd bytes and options. Cut files are checked through
 * their panels' own mappings and against a stored picture. The refusal tables fix the exact
 * message of each fault.
 */
#include "flareview.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include "example_runs.hpp"
#include "program_checks.hpp"
#include "tor_reader.hpp"
#include "whole_run.hpp"
#include "xml_reader.hpp"

namespace horn {
namespace {

namespace fs = std::filesystem;
using testing::Element;
using testing::readFile;
using testing::runInProcess;
using testing::scratchDir;
using testing::writeFile;

// Inputs are copied from this tree into a scratch folder before a run, because the picture's
// default place is beside its input.
const fs::path kSource = HORN_SOURCE_DIR;

// ------------------------------------------------------------ horn files

// The nodes of a horn file, read here on their own (the TOR reader is the
// project's one reader of that format; the rows, meshes and mappings are
// taken apart without the viewer's code).
struct Nodes {
    // Tells which members are filled: the outline when false, the two maps when true. checkPicture
    // branches on it.
    bool mesh = false;
    std::vector<std::pair<double, double>> outline;  // (z, rho)
    std::map<int, std::array<double, 3>> meshNodes;  // number -> x, y, z
    std::map<int, std::array<int, 4>> patches;       // number -> node numbers
};

// Blank lines are kept, since the mesh reader counts lines from a heading to its data. A carriage
// return at the end is dropped, so files with either line ending give the same result, and a line
// end at the close of the text adds no empty line.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream s(text);
    for (std::string l; std::getline(s, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        out.push_back(l);
    }
    return out;
}

// Splits on runs of white space, so a blank line gives an empty list and column widths do not
// matter.
std::vector<std::string> words(const std::string& line) {
    std::istringstream s(line);
    std::vector<std::string> out;
    for (std::string w; s >> w;) out.push_back(w);
    return out;
}

// Works on headings of exactly two words, such as "[node] 1", and passes over lines of another
// form. It expects a complete file: the data lines after a heading are taken by position without a
// check. Nodes and patches go into maps by their number, so the numbers need not be consecutive or
// in order.
void readMeshNodes(const std::string& text, Nodes& n) {
    n.mesh = true;
    const std::vector<std::string> l = lines(text);
    for (std::size_t i = 0; i < l.size(); ++i) {
        const std::vector<std::string> w = words(l[i]);
        if (w.size() == 2 && w[0] == "[node]") {
            // A node's three coordinates stand on the line right after its heading.
            const std::vector<std::string> xyz = words(l[i + 1]);
            n.meshNodes[std::stoi(w[1])] = {std::stod(xyz[0]), std::stod(xyz[1]), std::stod(xyz[2])};
        } else if (w.size() == 2 && w[0] == "[patch]") {
            // One line lies between a patch heading and its corners. In "[patch] 1", " 4 0 0
            // 0.0000 0.0000", "1 2 3 4" the corner numbers are two lines below the heading.
            const std::vector<std::string> k = words(l[i + 2]);
            n.patches[std::stoi(w[1])] = {std::stoi(k[0]), std::stoi(k[1]), std::stoi(k[2]), std::stoi(k[3])};
        }
    }
}

// Tells the three formats apart by the first line that holds words. A single "[version]" is a mesh
// file; two words of which the first is a number are CHAMP rows; the rest goes to the TOR reader.
// "horn piecewise_linear_bor" also has two words, but the first is no number, so it is read as
// TOR.
Nodes readNodes(const fs::path& file) {
    Nodes n;
    const std::string text = readFile(file);
    std::vector<std::string> first;  // the words of the first line that holds any
    for (const std::string& l : lines(text))
        if (!(first = words(l)).empty()) break;
    if (first.size() == 1 && first[0] == "[version]") {
        readMeshNodes(text, n);
    } else if (first.size() == 2 && tor::number(first[0])) {
        for (const std::string& l : lines(text)) {
            const std::vector<std::string> w = words(l);
            // Blank lines, and lines of another word count, add no node.
            if (w.size() == 2) n.outline.emplace_back(std::stod(w[0]), std::stod(w[1]));
        }
    } else {
        const tor::Document doc = tor::readTor(text);
        for (const tor::Object& o : doc.objects) {
            // The first object of either kind decides and ends the search, so later objects of the
            // file do not add to the nodes.
            if (o.type == "piecewise_linear_bor") {
                for (const auto& row : tor::member(o, "nodes")->rows)
                    n.outline.emplace_back(*tor::number(row.at(0)), *tor::number(row.at(1)));
                break;
            }
            if (o.type == "tabulated_mesh") {
                // The mesh file is looked for beside the TOR file, so a fixture checked this way
                // has to keep the two in one folder.
                readMeshNodes(readFile(file.parent_path() / tor::member(o, "file_name")->text), n);
                break;
            }
        }
    }
    return n;
}

// ------------------------------------------------------------ the check

std::vector<std::pair<double, double>> points(const std::string& list) {
    // Splits an SVG points list, "x,y" pairs with white space between them: "1.00,2.00 3.00,4.00"
    // gives two pairs. Picture coordinates come back as written, without a mapping.
    std::vector<std::pair<double, double>> out;
    for (const std::string& p : words(list)) {
        const std::size_t comma = p.find(',');
        out.emplace_back(std::stod(p.substr(0, comma)), std::stod(p.substr(comma + 1)));
    }
    return out;
}

// A missing attribute is recorded as a failure, but the caller goes on with 0, because strtod
// gives 0 for an empty text where std::stod would throw.
double attrNumber(const Element& e, const std::string& n) {
    const std::string v = e.attr(n);
    EXPECT_FALSE(v.empty()) << "<" << e.name << "> has no " << n;
    return std::strtod(v.c_str(), nullptr);
}

// One view's mapping, as the picture states it.
struct ViewMap {
    // A picture coordinate is the origin x0 or y0 plus or minus scale times the horn's coordinate.
    // The letters h and v name the horn axes drawn across and up.
    double scale, x0, y0;
    char h, v;
    // Picture point back to the horn's coordinates.
    std::pair<double, double> back(std::pair<double, double> p) const {
        // SVG y grows downwards, so the vertical difference is taken the other way round. With
        // scale 10, x0 100 and y0 200, the picture point (120, 170) goes back to (2, 3).
        return {(p.first - x0) / scale, (y0 - p.second) / scale};
    }
};

// Splits data-axes at its space: "z x" gives z across and x up. For "z rho" the last letter would
// be o, so that name is turned into r by hand.
ViewMap viewMap(const Element& g) {
    const std::string axes = g.attr("data-axes");
    ViewMap m{attrNumber(g, "data-scale"), attrNumber(g, "data-x0"), attrNumber(g, "data-y0"), axes.at(0),
              axes.substr(axes.find(' ') + 1) == "rho" ? 'r' : axes.back()};
    // back() divides by the scale, so zero is reported here; a negative one would mirror the view.
    EXPECT_GT(m.scale, 0);
    return m;
}

// The class has to match as a whole, and an empty cls takes elements of that name whatever their
// class. The pointers lead into the tree under root, which must outlive them.
std::vector<const Element*> find(const Element& root, const std::string& name, const std::string& cls) {
    std::vector<const Element*> out;
    root.collect([&](const Element& e) { return e.name == name && (cls.empty() || e.attr("class") == cls); },
                 out);
    return out;
}

// The drawing's rounding (0.01 pixel, half of it either way) in the horn's
// length unit, with room for the six digits of the written scale.
double tolerance(const ViewMap& m, double size) { return 0.0051 / m.scale + 2e-6 * size; }

// Checks one picture against the horn file it was drawn from: well-formed
// XML, an <svg> root with its size, every drawn outline point (or patch
// corner) inside the picture and on its node, to within the rounding.
void checkPicture(const fs::path& svgFile, const fs::path& hornFile) {
    // A failed ASSERT leaves this function but not the test that called it, so a caller with
    // several pictures goes on to the next. The trace puts the picture's name on each failure from
    // here on.
    SCOPED_TRACE(svgFile.string());
    const std::string text = readFile(svgFile);
    std::unique_ptr<Element> root;
    // A parser exception becomes a failure with its message here and does not reach the caller.
    try {
        root = testing::readXml(text);
    } catch (const std::exception& e) {
        FAIL() << "not well-formed XML: " << e.what();
    }
    ASSERT_EQ(root->name, "svg");
    EXPECT_EQ(root->attr("xmlns"), "http://www.w3.org/2000/svg");
    const double width = attrNumber(*root, "width"), height = attrNumber(*root, "height");
    // Points exactly on the border count as inside.
    auto inside = [&](std::pair<double, double> p) {
        return p.first >= 0 && p.first <= width && p.second >= 0 && p.second <= height;
    };

    const Nodes nodes = readNodes(hornFile);
    const std::vector<const Element*> views = find(*root, "g", "view");
    if (!nodes.mesh) {
        // A profile is drawn in one view, with the outline above the axis and its mirror image
        // below.
        ASSERT_EQ(views.size(), 1u);
        const ViewMap m = viewMap(*views[0]);
        double size = 0;
        // The largest coordinate sets the part of the tolerance that grows with size. With a scale
        // of 5 and a size of 100 the tolerance is 0.00102 + 0.0002 = 0.00122 length units.
        for (auto [z, rho] : nodes.outline) size = std::max({size, std::abs(z), std::abs(rho)});
        const double tol = tolerance(m, size);
        // The mirror curve has the same nodes in the same order with rho negated, so one loop
        // checks both curves with side as the sign. The node (1, 2) is expected at (1, 2) and at
        // (1, -2).
        for (const auto& [cls, side] :
             {std::pair<std::string, double>{"outline", 1}, {"outline-mirror", -1}}) {
            const std::vector<const Element*> line = find(*views[0], "polyline", cls);
            ASSERT_EQ(line.size(), 1u) << cls;
            const auto pts = points(line[0]->attr("points"));
            // Equal counts are required before the points are compared by index below.
            ASSERT_EQ(pts.size(), nodes.outline.size()) << cls;
            for (std::size_t i = 0; i < pts.size(); ++i) {
                EXPECT_TRUE(inside(pts[i])) << cls << " point " << i + 1 << " outside the picture";
                const auto [z, rho] = m.back(pts[i]);
                EXPECT_NEAR(z, nodes.outline[i].first, tol) << cls << " node " << i + 1;
                EXPECT_NEAR(rho, side * nodes.outline[i].second, tol) << cls << " node " << i + 1;
            }
        }
        // One mark is expected per node, not per curve point: the mirror curve has none of its
        // own.
        EXPECT_EQ(find(*views[0], "circle", "").size(), nodes.outline.size()) << "node marks";
        return;
    }
    // A mesh is drawn in three views, each a projection that leaves out one of x, y and z.
    ASSERT_EQ(views.size(), 3u);
    std::set<std::string> axes;
    double size = 0;
    // One size is taken over all nodes and all three coordinates, so the three views differ in
    // tolerance just by their scale.
    for (const auto& [k, xyz] : nodes.meshNodes)
        for (double c : xyz) size = std::max(size, std::abs(c));
    for (const Element* g : views) {
        const ViewMap m = viewMap(*g);
        axes.insert(g->attr("data-axes"));
        const double tol = tolerance(m, size);
        const std::vector<const Element*> polys = find(*g, "polygon", "patch");
        // Together with the lookup by number below, the count catches patches left out of a view.
        // A patch seen edge-on still has to have its polygon.
        ASSERT_EQ(polys.size(), nodes.patches.size()) << g->attr("id");
        // Picks the coordinate a view shows along one of its axes; a letter other than x or y
        // means z.
        auto coord = [](const std::array<double, 3>& n, char c) {
            return c == 'x' ? n[0] : c == 'y' ? n[1] : n[2];
        };
        for (const Element* poly : polys) {
            // Polygons are matched to patches by data-patch, so the order in which a view draws
            // them is free. The corners, however, must follow the file's order.
            const int number = std::stoi(poly->attr("data-patch"));
            const auto pts = points(poly->attr("points"));
            ASSERT_EQ(pts.size(), 4u) << "patch " << number;
            for (int c = 0; c < 4; ++c) {
                EXPECT_TRUE(inside(pts[c])) << g->attr("id") << " patch " << number << " outside the picture";
                // Goes from patch number to corner number to coordinates. Both lookups use at(),
                // so a polygon with a number the mesh does not hold throws and does not compare
                // with a made-up node.
                const auto& n = nodes.meshNodes.at(nodes.patches.at(number)[c]);
                const auto [h, v] = m.back(pts[c]);
                EXPECT_NEAR(h, coord(n, m.h), tol)
                    << g->attr("id") << " patch " << number << " corner " << c + 1;
                EXPECT_NEAR(v, coord(n, m.v), tol)
                    << g->attr("id") << " patch " << number << " corner " << c + 1;
            }
        }
    }
    // With exactly three views, an equal set also means that no pair of axes is drawn twice.
    EXPECT_EQ(axes, (std::set<std::string>{"z x", "z y", "y x"}));
}

// The names in args are relative to dir, as if the program had been started in that folder.
testing::RunResult view(const fs::path& dir, const std::vector<std::string>& args) {
    return runInProcess(kFlareview, flareviewFlow, "", args, dir);
}

using testing::fileNames;

// Leaves out the records of a tool's run by name. A file of another name in an expected folder
// counts as a horn file and gets a picture test, so a new kind of record has to be added here.
bool isHornFile(const fs::path& file) {
    const std::string n = file.filename().string();
    return n != "console.out" && n != "stderr" && n != "status" && n != "console.in" && n != "args";
}

// ------------------------------------------------------------ example outputs

class ExamplePicture : public ::testing::TestWithParam<std::string> {};

// Every example replayed as the examples workflow does, and every file it
// wrote drawn (the mesh file of a rectangular horn both through its TOR
// file and on its own).
TEST_P(ExamplePicture, EveryFileItWroteIsDrawnOnItsNodes) {
    const std::string c = GetParam();
    const fs::path dir = scratchDir("flareview-example-" + c);
    const testing::RunResult run = testing::replayExample(kSource, c, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    std::set<std::string> inputs;
    // An example's own input files share its name as their stem. They are collected so that the
    // loop below draws just what the run added.
    for (const auto& e : fs::directory_iterator(kSource / "examples"))
        if (e.path().stem() == c) inputs.insert(e.path().filename().string());
    int drawn = 0;
    for (const std::string& f : fileNames(dir)) {
        if (inputs.count(f)) continue;
        // Appending .svg keeps the old extension in the name, so horn.tor and horn.msh get
        // separate pictures, horn.tor.svg and horn.msh.svg. The default name would be horn.svg for
        // both.
        const testing::RunResult r = view(dir, {f, "-o", f + ".svg"});
        ASSERT_EQ(r.status, 0) << f << ": " << r.err;
        checkPicture(dir / (f + ".svg"), dir / f);
        ++drawn;
    }
    // Without this check an example that wrote nothing would pass with an empty loop.
    EXPECT_GT(drawn, 0) << "the example wrote no file";
    fs::remove_all(dir);
}

// One test per example case, named after the case.
INSTANTIATE_TEST_SUITE_P(Examples, ExamplePicture, ::testing::ValuesIn(testing::exampleCases(kSource)),
                         [](const auto& info) { return testing::caseTestName(info.param); });

// ------------------------------------------------------------ fixtures

// The checked output files of the tools' whole-run fixtures and the small
// hand-made files of flareview/testdata: profiles, CHAMP rows and meshes in
// every unit and shape the fixtures hold.
std::vector<std::string> fixtureFiles() {
    // Gathers paths relative to the source tree, which serve both to find the file and to name its
    // test.
    std::vector<std::string> files;
    for (const char* tool : {"coneflare", "boxflare", "ringflare", "ribflare", "stepflare"}) {
        const fs::path root = kSource / tool / "testdata";
        for (const std::string& c : testing::caseNames(root)) {
            const fs::path expected = root / c / "expected";
            // Cases without an expected folder have no output file to draw and are passed over.
            if (!fs::is_directory(expected)) continue;
            for (const auto& e : fs::directory_iterator(expected))
                if (isHornFile(e.path())) files.push_back(fs::relative(e.path(), kSource).string());
        }
    }
    for (const char* f : {"small-horn.tor", "small-horn.msh", "sheet-horn.tor", "empty-lines-first.dat"})
        files.push_back((fs::path("flareview/testdata") / f).string());
    // A directory is listed in no fixed order; sorting gives each file the same place in the test
    // list on each machine.
    std::sort(files.begin(), files.end());
    return files;
}

// The parameter is a file's path below the source tree.
class FixturePicture : public ::testing::TestWithParam<std::string> {};

TEST_P(FixturePicture, IsDrawnOnItsNodes) {
    const fs::path file = kSource / GetParam();
    const fs::path dir = scratchDir("flareview-fixture");
    // The neighbours are copied too, because a TOR file may name a mesh file that has to lie
    // beside it.
    for (const auto& e : fs::directory_iterator(file.parent_path()))
        if (e.is_regular_file()) fs::copy_file(e.path(), dir / e.path().filename());
    // Without -o the picture goes beside the file under its name with .svg.
    const fs::path svg = dir / fs::path(file.filename()).replace_extension(".svg");
    const testing::RunResult r = view(dir, {file.filename().string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // A successful run prints nothing on standard output.
    EXPECT_EQ(r.out, "");
    checkPicture(svg, dir / file.filename());
    // A failed ASSERT returns before this line, so the folder of a failed run stays on disk.
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixturePicture, ::testing::ValuesIn(fixtureFiles()),
                         [](const auto& info) { return testing::caseTestName(info.param); });

// What the labels say and how the metal is shown, for files whose figures
// are known: the conical horn of 2 inch aperture radius (2.5 inch to the
// port, 0.1 inch back plate), the small rectangular horn (40 by 60 mm,
// 50 + 20 + 5 mm long, port 70 mm behind the aperture), the sheet without
// wall thickness, the CHAMP rows of the slant corrugated example (aperture
// radius 1.5, from z = -1 to the rim at 1.7321).
TEST(FlareviewLabels, GiveNameApertureLengthAndPlanes) {
    // The lengths are sums of the figures above: 2.5 + 0.1 = 2.6 in, 50 + 20 + 5 = 75 mm, and 1 +
    // 1.7321 = 2.7321 for the CHAMP rows. A text such as ">1 in<" includes the tag ends around it,
    // so it matches the whole content of an element and not a part of "11 in". The two flags state
    // what must be absent as well as what must be present.
    struct Case {
        std::string file;
        std::vector<std::string> texts;
        bool metal;  // a filled metal path
        bool port;   // a port plane
    } cases[] = {
        {"coneflare/testdata/aperture-inches/expected/horn.tor",
         {"smooth_cir_horn", "aperture radius 2.0000 in", "overall length 2.6000 in", ">1 in<"},
         true,
         true},
        {"flareview/testdata/small-horn.tor",
         {"rect_horn", "aperture 40.000 \u00d7 60.000 mm", "overall length 75.000 mm",
          "mesh file small-horn.msh", ">10 mm<"},
         false,
         true},
        {"flareview/testdata/sheet-horn.tor",
         {"sheet_horn", "aperture radius 2.0000 cm", "overall length 2.0000 cm", "a wall without thickness"},
         false,
         false},
        {"ringflare/testdata/champ-slant/expected/horn.champ",
         {"aperture radius 1.5000", "overall length 2.7321", "records no length unit"},
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (!fs::exists(kSource / c.file)) continue;  // a tool not in this tree
        const fs::path dir = scratchDir("flareview-labels");
        // The whole folder goes along, since small-horn.tor needs its mesh file.
        for (const auto& e : fs::directory_iterator((kSource / c.file).parent_path()))
            if (e.is_regular_file()) fs::copy_file(e.path(), dir / e.path().filename());
        const std::string name = fs::path(c.file).filename().string();
        ASSERT_EQ(view(dir, {name, "-o", "picture.svg"}).status, 0);
        const std::string svg = readFile(dir / "picture.svg");
        for (const std::string& t : c.texts) EXPECT_NE(svg.find(t), std::string::npos) << t;
        // Compared as truth values, so a metal path that appears where none is expected fails too.
        // The same holds for the port plane below.
        EXPECT_EQ(svg.find("class=\"metal\"") != std::string::npos, c.metal);
        EXPECT_EQ(svg.find("class=\"port-plane\"") != std::string::npos, c.port);
        EXPECT_NE(svg.find("class=\"aperture-plane\""), std::string::npos);
        EXPECT_NE(svg.find("class=\"axis\""), std::string::npos);
        fs::remove_all(dir);
    }
}

// boxflare names the mesh file as it was answered, relative to the folder
// it ran in: a TOR file written into a subfolder names "out/horn.msh".
TEST(FlareviewMesh, FoundBesideTheTorFileOrWhereTheToolRan) {
    // The run's folder is dir while the TOR file lies in dir/out. The name out/small-horn.msh is
    // found from the run's folder; taken from the TOR file's folder it would mean
    // out/out/small-horn.msh, which is not there.
    const fs::path dir = scratchDir("flareview-mesh-folder");
    fs::create_directories(dir / "out");
    std::string tor = readFile(kSource / "flareview/testdata/small-horn.tor");
    const std::size_t at = tor.find("small-horn.msh");
    ASSERT_NE(at, std::string::npos);
    // Replacing zero characters inserts the folder before the name and leaves the rest of the TOR
    // text as it was.
    tor.replace(at, 0, "out/");
    testing::writeFile(dir / "out/box.tor", tor);
    fs::copy_file(kSource / "flareview/testdata/small-horn.msh", dir / "out/small-horn.msh");
    const testing::RunResult r = view(dir, {"out/box.tor"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The label gives the mesh name as the TOR file writes it, and the picture lies beside the TOR
    // file, not in the run's folder.
    EXPECT_NE(readFile(dir / "out/box.svg").find("mesh file out/small-horn.msh"), std::string::npos);
    fs::remove_all(dir);
}

// ------------------------------------------------------------ refusals

const std::string kObjectHead =
    "coor_sys_horn  coor_sys\r\n(\r\n  x_axis : struct(x: 1.0, y: 0.0, z: 0.0)\r\n)\r\n\r\n";

std::string profile(const std::string& rows) {
    return "horn   piecewise_linear_bor\r\n(\r\n  nodes            : table\r\n    (\r\n" + rows +
           "    ),\r\n  coor_sys         : ref(coor_sys_horn),\r\n  length_unit      : mm\r\n)\r\n\r\n";
}

// Each refusal names the file and the reason in one line, ends with status
// 1 and writes nothing: no picture, no temporary file, an existing picture
// of that name untouched.
TEST(FlareviewRefuses, EachFaultWithItsReasonAndNoFile) {
    // The mesh file named here is left out of the case on purpose; the NUL case swaps its name for
    // another of eight characters.
    const std::string meshObject =
        "rect_horn  tabulated_mesh\r\n(\r\n  coor_sys        : ref(coor_sys_horn),\r\n"
        "  file_name       : gone.msh,\r\n  unit            :  mm\r\n)\r\n";
    // Each case holds a title, the files to lay out with their contents, the arguments and the
    // exact error text. Faults of the command line end with the hint to --help; faults of a file
    // begin with its name. The case of -o with two files lays out neither of them, which shows
    // that options are checked before reading. In the NUL case the length 8 is given to
    // std::string, as the text would otherwise stop before the NUL.
    testing::checkRefusals(
        kFlareview, flareviewFlow,
        {
            {"not a horn file",
             {{"notes.txt", "a list of horns\n"}},
             {"notes.txt"},
             "flareview: notes.txt: is not a TOR, mesh or CHAMP file (line 1: expected an object's name and "
             "type, "
             "found \"a list of horns\")\n"},
            {"an empty file", {{"empty.tor", ""}}, {"empty.tor"}, "flareview: empty.tor: is empty\n"},
            {"a file of blank lines",
             {{"blank.dat", "\n\r\n  \r\n\t\n"}},
             {"blank.dat"},
             "flareview: blank.dat: is empty\n"},
            {"a TOR file beginning with an empty line",
             {{"lead.tor", "\r\n" + profile("  0.0  1.0\r\n")}},
             {"lead.tor"},
             "flareview: lead.tor: is not a TOR, mesh or CHAMP file (line 1: expected an object's name and "
             "type, "
             "found \"\")\n"},
            {"no profile object",
             {{"tail.tor", kObjectHead}},
             {"tail.tor"},
             "flareview: tail.tor: holds no horn: neither a piecewise_linear_bor nor a tabulated_mesh "
             "object\n"},
            {"a profile without nodes",
             {{"bare.tor", profile("")}},
             {"bare.tor"},
             "flareview: bare.tor: line 1: profile horn has no nodes\n"},
            {"a missing mesh file",
             {{"box.tor", kObjectHead + meshObject}},
             {"box.tor"},
             "flareview: box.tor: mesh file gone.msh (named in rect_horn): cannot be read (No such file or "
             "directory)\n"},
            {"a mesh file name holding a NUL (the name up to it is another file)",
             {{"nul.tor",
               kObjectHead + std::string(meshObject)
                                 .replace(meshObject.find("gone.msh"), 8, std::string("box.msh\0", 8))},
              {"box.msh", "another file\r\n"}},
             {"nul.tor"},
             "flareview: nul.tor: mesh file box.msh? (named in rect_horn): cannot be read (a file name "
             "cannot "
             "hold a NUL character)\n"},
            {"a malformed number in a profile",
             {{"bad.tor", profile("     -2.50000E+00    5.00000E-01\r\n      0.00000E+00    1.0.0\r\n")}},
             {"bad.tor"},
             "flareview: bad.tor: line 6: profile row holds 1.0.0, which is not a number\n"},
            {"a profile row of one number",
             {{"short.tor", profile("     -2.50000E+00\r\n")}},
             {"short.tor"},
             "flareview: short.tor: line 5: profile row \"-2.50000E+00\" is not two numbers (z, rho)\n"},
            {"a malformed CHAMP row",
             {{"horn.dat", "     4.33013E-01    7.50000E-01\r\n     2.83E-01    1.0O98\r\n"}},
             {"horn.dat"},
             "flareview: horn.dat: line 2: row holds 1.0O98, which is not a number\n"},
            {"a malformed mesh coordinate",
             {{"horn.msh",
               "[version]\r\nTICRA Mesh File, Version 1.0\r\n[node] 1\r\n  1.0E+00  2.0E+00  NaN\r\n"}},
             {"horn.msh"},
             "flareview: horn.msh: line 4: node 1 coordinate NaN is not a number\n"},
            {"a patch of a node the mesh lacks",
             {{"horn.msh",
               "[version]\r\nTICRA Mesh File, Version 1.0\r\n[node] 1\r\n  1.0E+00  2.0E+00  3.0E+00\r\n"
               "[patch]   1\r\n 4    0   0  0.0000  0.0000\r\n     1     1     2     1\r\n"}},
             {"horn.msh"},
             "flareview: horn.msh: line 7: patch 1 names node 2, which the file does not hold\n"},
            {"a file that is not there",
             {},
             {"none.tor"},
             "flareview: none.tor: cannot be read (No such file or directory)\n"},
            {"the picture would replace the file",
             {{"horn.svg", profile("  0.0  1.0\r\n")}},
             {"horn.svg"},
             "flareview: horn.svg: the picture would replace the file itself; name another with -o\n"},
            {"a picture name that is not .svg",
             {{"horn.tor", profile("  0.0  1.0\r\n")}},
             {"horn.tor", "-o", "x.png"},
             "flareview: -o x.png: the picture is an SVG file; name it with the extension .svg (flareview "
             "--help "
             "shows the usage)\n"},
            {"no file named",
             {},
             {"-o", "x.svg"},
             "flareview: no FILE to draw (flareview --help shows the usage)\n"},
            {"an unknown option",
             {{"horn.tor", profile("  0.0  1.0\r\n")}},
             {"--scale", "2", "horn.tor"},
             "flareview: unknown option --scale (flareview --help shows the usage)\n"},
            {"-o with two files",
             {},
             {"a.tor", "b.tor", "-o", "x.svg"},
             "flareview: -o names the picture of one FILE, and 2 are given (flareview --help shows the "
             "usage)\n"},
            {"a good file and a missing one: no picture",
             {{"horn.tor", profile("  0.0  1.0\r\n")}},
             {"horn.tor", "none.tor"},
             "flareview: none.tor: cannot be read (No such file or directory)\n"},
            {"a value to --help",
             {},
             {"--help=all"},
             "flareview: option --help takes no value (flareview --help shows the usage)\n"},
        },
        "x.svg");
}

// The picture is UTF-8 XML whatever bytes the file's texts hold: a byte
// that is not UTF-8 or a control character in the unit or the file name
// shows as '?', while a UTF-8 name is kept.
TEST(FlareviewText, BytesThatAreNoXmlCharacterShowAsQuestionMarks) {
    const fs::path dir = scratchDir("flareview-text");
    std::string horn = profile("     -2.50000E+00    5.00000E-01\r\n      0.00000E+00    1.00000E+00\r\n");
    // The unit becomes three bytes: 0xB5, which is not valid UTF-8 by itself, the letter m, and
    // the control character 0x01. The first and the last each have to show as a question mark.
    horn.replace(horn.find(": mm"), 4, ": \xb5m\x01");
    // The first name holds a complete two-byte UTF-8 character. The second holds 0x7F, which XML
    // 1.0 allows, and then 0xC3 without the byte that should follow it.
    for (const std::string name : {"horn-\xc3\xa9.tor", "horn\x7f\xc3.tor"}) {
        SCOPED_TRACE(name);
        writeFile(dir / name, horn);
        ASSERT_EQ(view(dir, {name, "-o", "picture.svg"}).status, 0);
        checkPicture(dir / "picture.svg", dir / name);
        const std::string svg = readFile(dir / "picture.svg");
        EXPECT_NE(svg.find("aperture radius 1.0000 ?m?"), std::string::npos);
        // In the second name 0x7F stays and just the lone 0xC3 is replaced, one question mark for
        // one byte.
        EXPECT_NE(svg.find(name == "horn-\xc3\xa9.tor" ? "horn-\xc3\xa9.tor" : "horn\x7f?.tor"),
                  std::string::npos);
    }
    fs::remove_all(dir);
}

// ------------------------------------------------------------ cut files

// The whole-run case flareview/testdata/cut-file: feed.cut (E_theta and
// E_phi of a field whose E-plane is cos^2(theta) and H-plane cos(theta),
// at 10 GHz and twice that at 11 GHz; README) drawn as expected/feed.svg,
// byte for byte (HORN_REBASELINE=1 rewrites it), and the levels read back
// from the picture's own mapping: in Ludwig's third definition the 45
// degree cut at theta = 60 holds co = (0.25 + 0.5) / 2 = 0.375 (-8.519 dB)
// and cx = (0.25 - 0.5) / 2 = -0.125 (-18.062 dB); 6.021 dB more at 11 GHz.
TEST(FlareviewCutFile, DrawsEachFrequencyAsAPanelOfItsCutsInLudwigThree) {
    // The stored picture guards the whole text, while the levels computed below guard its meaning,
    // so a rewritten picture with wrong values still fails.
    const fs::path caseDir = kSource / "flareview" / "testdata" / "cut-file";
    const fs::path dir = scratchDir("flareview-cut-file");
    fs::copy_file(caseDir / "feed.cut", dir / "feed.cut");
    const testing::RunResult r = view(dir, {"feed.cut"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    const std::string svg = readFile(dir / "feed.svg");
    // With the variable set, the byte comparison is replaced by writing the new picture into the
    // source tree; the checks after it run in both cases.
    if (std::getenv("HORN_REBASELINE"))
        writeFile(caseDir / "expected" / "feed.svg", svg);
    else
        EXPECT_EQ(svg, readFile(caseDir / "expected" / "feed.svg"));

    const std::unique_ptr<Element> root = testing::readXml(svg);
    std::vector<const Element*> panels;
    root->collect([](const Element& e) { return e.attr("class") == "panel"; }, panels);
    // The files's two frequencies give two panels, and the index g below relies on their order, 10
    // GHz before 11 GHz.
    ASSERT_EQ(panels.size(), 2u);
    for (std::size_t g = 0; g < 2; ++g) {
        const Element& p = *panels[g];
        EXPECT_EQ(p.attr("data-frequency"), g == 0 ? "10" : "11");
        // The mapping is read from each panel and not fixed here, so a changed layout leaves the
        // level checks valid.
        const double sx = std::stod(p.attr("data-scale-x")), sy = std::stod(p.attr("data-scale-y"));
        const double x0 = std::stod(p.attr("data-x0")), y0 = std::stod(p.attr("data-y0"));
        std::vector<const Element*> curves;
        p.collect([](const Element& e) { return e.attr("class") == "pattern"; }, curves);
        // Three cuts, at 0, 45 and 90 degrees, with two components each.
        ASSERT_EQ(curves.size(), 6u);
        // The key joins the two attributes: the co curve of the 45 degree cut is "45co".
        std::map<std::string, double> at60;  // level at theta = 60 by constant and component
        for (const Element* c : curves) {
            std::istringstream points(c->attr("points"));
            int n = 0;
            for (std::string pt; points >> pt; ++n) {
                const double x = std::stod(pt.substr(0, pt.find(','))),
                             y = std::stod(pt.substr(pt.find(',') + 1));
                // Turns x back into an angle and picks the sample at 60; the small margin takes up
                // the rounding of the written coordinates.
                if (std::abs((x - x0) / sx - 60) < 0.01)
                    at60[c->attr("data-constant") + c->attr("data-component")] = (y0 - y) / sy;
            }
            // A cut this short is far below the limit for thinning, so its 13 samples are all
            // drawn.
            EXPECT_EQ(n, 13);
        }
        // Twice the field is 20 log10(2) = 6.021 dB more. In the 0 degree cut co is E_theta,
        // cos^2(60) = 0.25; in the 90 degree cut it is E_phi up to its sign, cos(60) = 0.5. Both
        // panels share one scale with its top at 10 dB, so the bottom line is -50 dB in each and
        // gets no such addition.
        const double more = g == 0 ? 0 : 20 * std::log10(2.0);
        EXPECT_NEAR(at60["45co"], -8.519 + more, 0.01);
        EXPECT_NEAR(at60["45cx"], -18.062 + more, 0.01);
        EXPECT_NEAR(at60["0co"], 20 * std::log10(0.25) + more, 0.01);
        EXPECT_NEAR(at60["90co"], 20 * std::log10(0.5) + more, 0.01);
        // No cross-polar field in the principal planes: drawn on the bottom line, 60 dB below the top (10
        // dB).
        EXPECT_NEAR(at60["0cx"], -50, 0.01);
    }
    // Found by its content under another name.
    fs::copy_file(caseDir / "feed.cut", dir / "feed.dat");
    // The ending .dat says nothing about the format, so the file is recognised by its first lines.
    // Taken for a horn file, it would not give two panels.
    ASSERT_EQ(view(dir, {"feed.dat", "-o", "dat.svg"}).status, 0);
    const std::unique_ptr<Element> dat = testing::readXml(readFile(dir / "dat.svg"));
    std::vector<const Element*> panels2;
    dat->collect([](const Element& e) { return e.attr("class") == "panel"; }, panels2);
    EXPECT_EQ(panels2.size(), 2u);
    fs::remove_all(dir);
}

// Every cut file flaresim's whole-run cases wrote, and each layout of the
// cut reader's fixtures, drawn: one panel per frequency, two curves a cut.
TEST(FlareviewCutFile, DrawsEveryLayout) {
    // The fixtures of the cut reader are picked up from their folder by extension, so a new layout
    // placed there is drawn here without a change to this test.
    std::vector<fs::path> files;
    for (const char* c : {"cone-20db", "balanis-optimum-horn"})
        files.push_back(kSource / "flaresim" / "testdata" / c / "expected" / "horn-sim.cut");
    for (const auto& e : fs::directory_iterator(kSource / "common" / "formats" / "testdata"))
        if (e.path().extension() == ".cut") files.push_back(e.path());
    for (const fs::path& f : files) {
        SCOPED_TRACE(f.string());
        const fs::path dir = scratchDir("flareview-cut-layouts");
        // The fixed name in.cut makes the extension decide the format and gives the picture the
        // known name in.svg.
        fs::copy_file(f, dir / "in.cut");
        const testing::RunResult r = view(dir, {"in.cut"});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::unique_ptr<Element> root = testing::readXml(readFile(dir / "in.svg"));
        std::vector<const Element*> panels, curves;
        root->collect([](const Element& e) { return e.attr("class") == "panel"; }, panels);
        root->collect([](const Element& e) { return e.attr("class") == "pattern"; }, curves);
        EXPECT_GE(panels.size(), 1u);
        // Each cut draws two curves, so an odd number would mean that one component of a cut is
        // missing.
        EXPECT_EQ(curves.size() % 2, 0u);
        fs::remove_all(dir);
    }
    // A long cut (3601 samples, 0.1 degree apart) drawn on every third
    // sample: 1201 points from -180 to 180.
    std::string text = "long cut\n-180 0.1 3601 0 3 1 2\n";
    // 3600 steps are 2.5 times the limit of 1440, which rounds up to every third sample. 3600 / 3
    // = 1200 steps then end exactly on the last sample, so no extra point is added.
    for (int i = 0; i < 3601; ++i) text += "1 0 0 0\n";
    const fs::path dir = scratchDir("flareview-cut-long");
    writeFile(dir / "long.cut", text);
    ASSERT_EQ(view(dir, {"long.cut"}).status, 0);
    const std::unique_ptr<Element> root = testing::readXml(readFile(dir / "long.svg"));
    std::vector<const Element*> curves;
    root->collect([](const Element& e) { return e.attr("class") == "pattern"; }, curves);
    // One cut of two components, so two curves; both have the same angles, and the first is enough
    // for the check below.
    ASSERT_EQ(curves.size(), 2u);
    std::istringstream points(curves[0]->attr("points"));
    std::vector<std::string> p;
    for (std::string pt; points >> pt;) p.push_back(pt);
    // Asserted before front() and back(), which need a list that is not empty.
    ASSERT_EQ(p.size(), 1201u);
    // The two ends are 720 picture units apart for 360 degrees, so one degree is 2 units wide.
    EXPECT_EQ(p.front().substr(0, p.front().find(',')), "110.00");  // -180 at the plot's left
    EXPECT_EQ(p.back().substr(0, p.back().find(',')), "830.00");    // 180 at its right
    fs::remove_all(dir);
}

// A cut file that cannot be read or drawn: the file, the line and the
// reason in one line, nothing written.
TEST(FlareviewCutFile, RefusesEachFaultWithItsLineAndNoFile) {
    testing::checkRefusals(
        kFlareview, flareviewFlow,
        {
            {"a sample short of numbers",
             {{"feed.cut", "title\r\n 0 1 2 0 3 1 2\r\n 1 0 0 0\r\n 1 0 0\r\n"}},
             {"feed.cut"},
             "flareview: feed.cut: line 4: a sample of 2 components needs 4 numbers, found 3\n"},
            {"a file named .cut that is none",
             {{"feed.cut", "horn   piecewise_linear_bor\r\n(\r\n"}},
             {"feed.cut"},
             "flareview: feed.cut: line 2: expected the seven values V_INI V_INC V_NUM C ICOMP ICUT NCOMP, "
             "found 1: \"(\"\n"},
            {"a conical cut among polar ones",
             {{"feed.cut", "a\n0 1 1 0 3 1 2\n1 0 0 0\nb\n0 1 1 30 3 2 2\n1 0 0 0\n"}},
             {"feed.cut"},
             "flareview: feed.cut: the cut of line 4 is a conical cut among polar cuts of one frequency, "
             "which cannot be drawn in one panel\n"},
            {"angles beyond any picture",
             {{"feed.cut", "a\n1e9 1 2 0 3 1 2\n1 0 0 0\n1 0 0 0\n"}},
             {"feed.cut"},
             "flareview: feed.cut: the cut of line 1 reaches beyond +-3600 degrees, which cannot be drawn\n"},
        },
        "feed.svg");
}

// The text given is the first line of the usage, so a change of that line in the program has to be
// made here as well.
TEST(FlareviewOptions, HelpAndVersionWriteNoFile) {
    testing::checkHelpAndVersion(kFlareview, flareviewFlow, "Usage: flareview FILE... [-o OUT.svg]\n");
}

// Several files give a picture each; --output=OUT is --output OUT.
TEST(FlareviewOptions, SeveralFilesAndTheValueAfterAnEqualsSign) {
    const fs::path dir = scratchDir("flareview-several");
    const std::string horn =
        profile("     -2.50000E+00    5.00000E-01\r\n      0.00000E+00    1.00000E+00\r\n");
    writeFile(dir / "a.tor", horn);
    writeFile(dir / "b.tor", horn);
    // Without -o each picture takes its input's name, and both inputs are read and drawn in one
    // run.
    ASSERT_EQ(view(dir, {"a.tor", "b.tor"}).status, 0);
    checkPicture(dir / "a.svg", dir / "a.tor");
    checkPicture(dir / "b.svg", dir / "b.tor");
    // The option stands before the FILE here, so this also covers the order of the arguments.
    ASSERT_EQ(view(dir, {"--output=c.svg", "a.tor"}).status, 0);
    // Equal bytes show that neither the output's name nor the number of files in the run enters
    // the picture.
    EXPECT_EQ(readFile(dir / "c.svg"), readFile(dir / "a.svg"));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace horn
