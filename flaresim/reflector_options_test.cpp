// flaresim's reflector options on a whole run: the figures in the table,
// the CSV and the picture agree with the closed forms of the dish, and
// every wrong value is refused in one line with nothing written.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "flaresim.hpp"
#include "program_checks.hpp"
#include "test_files.hpp"
#include "whole_run.hpp"
#include "xml_reader.hpp"

namespace horn {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::scratchDir;
using testing::writeFile;

// The build supplies the source directory, so the test data is found whatever the working
// directory is.
const fs::path kSource = HORN_SOURCE_DIR;
constexpr double kPi = 3.14159265358979323846;

// The CSV file as (heading -> value) per frequency.
std::vector<std::map<std::string, double>> csvRows(const std::string& text) {
    // Splits on CRLF first, then on commas. Every line, the last included, must end in CRLF,
    // because the next start is computed from the position where it was found.
    std::vector<std::vector<std::string>> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        std::vector<std::string> fields(1);
        // Quotes get no special treatment: each comma separates two fields, so headings and values
        // must not contain one.
        for (char c : text.substr(start, end - start))
            if (c == ',')
                fields.emplace_back();
            else
                fields.back() += c;
        lines.push_back(fields);
        start = end + 2;
    }
    std::vector<std::map<std::string, double>> rows;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::map<std::string, double> row;
        // An empty cell adds no key, so a later row.at() throws for a figure without a value where
        // a stored zero could pass unnoticed. No row may have more fields than the heading line.
        for (std::size_t k = 0; k < lines[i].size(); ++k)
            if (!lines[i][k].empty()) row[lines[0][k]] = std::stod(lines[i][k]);
        rows.push_back(row);
    }
    return rows;
}

// The search resumes one character after each hit, so overlapping hits count as well: "aa" occurs
// twice in "aaa".
std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The 20 dB conical horn on a paraboloid of f/D 0.4: the rim at
// 2 atan(1/1.6) = 64.01 deg, the edge illumination the edge taper plus
// 20 log10((1 + cos theta0)/2), the sub-efficiencies' product the aperture
// efficiency, the rim marked twice on every panel.
TEST(FlaresimReflector, CentreFedFiguresAgreeWithTheDish) {
    // The horn is copied into a scratch directory because the run writes its output files beside
    // it.
    const fs::path dir = scratchDir("flaresim-reflector");
    writeFile(dir / "horn.tor", readFile(kSource / "flaresim/testdata/cone-20db/horn.tor"));
    const testing::RunResult r = testing::runInProcess(
        kFlaresim, flaresimFlow, "", {"horn.tor", "--step", "2", "--reflector", "0.4", "--gaussian"}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    // The half-angle is 2 atan(1 / (4 f/D)), which for 0.4 is 2 atan(0.625).
    const double theta0 = 2 * std::atan(1 / 1.6);
    EXPECT_NE(r.out.find("rim half-angle 64.01 deg"), std::string::npos) << r.out;
    const std::vector<std::map<std::string, double>> rows = csvRows(readFile(dir / "horn-sim.csv"));
    // The horn file has three frequencies, one CSV row each. The check is fatal because the rows
    // are indexed further down.
    ASSERT_EQ(rows.size(), 3u);
    for (const std::map<std::string, double>& row : rows) {
        // The difference of the two columns leaves only the space loss, which depends on the dish
        // and not on the horn: cos(64.01 deg) is 0.438, so it is 20 log10(0.719), about -2.86 dB,
        // in every row.
        EXPECT_NEAR(row.at("edge_illumination_db") - row.at("edge_taper_db"),
                    20 * std::log10((1 + std::cos(theta0)) / 2), 2e-5);
        EXPECT_NEAR(row.at("spillover_efficiency") * row.at("illumination_efficiency") *
                        row.at("phase_efficiency") * row.at("polarisation_efficiency"),
                    row.at("aperture_efficiency"), 2e-5);
        // The aperture efficiency needs no entry here, as the product check above already ties it
        // to these factors.
        for (const char* e : {"spillover_efficiency", "illumination_efficiency", "phase_efficiency",
                              "polarisation_efficiency", "gaussicity"}) {
            EXPECT_GT(row.at(e), 0) << e;
            EXPECT_LE(row.at(e), 1) << e;
        }
        // The heading ends in the unit of the horn file, so this lookup also checks that the unit
        // text reached the figure's name.
        EXPECT_GT(row.at("waist_mm"), 0);
    }
    const std::string svg = readFile(dir / "horn-sim.svg");
    EXPECT_EQ(count(svg, "class=\"rim\""), 2 * count(svg, "class=\"panel\""));
    // Moved to the best focus of the band, the feed's mean phase efficiency
    // rises, and at each frequency's own best focus it is no lower.
    const std::string best = "best over the band ";
    // The trailing space belongs to the searched words, so the number begins directly behind them.
    const std::size_t at = r.out.find(best);
    ASSERT_NE(at, std::string::npos);
    // Cuts from the end of those words to the next space, which drops the unit: from "best over
    // the band 1.234 mm" only "1.234" is kept. With the unit attached, --focus-shift would refuse
    // it.
    const std::string shift =
        r.out.substr(at + best.size(), r.out.find(' ', at + best.size()) - at - best.size());
    // Runs in the same directory and replaces horn-sim.csv; the first run's figures survive
    // because they were already read into rows.
    const testing::RunResult moved =
        testing::runInProcess(kFlaresim, flaresimFlow, "",
                              {"horn.tor", "--step", "2", "--reflector", "0.4", "--focus-shift", shift}, dir);
    ASSERT_EQ(moved.status, 0) << moved.err;
    const std::vector<std::map<std::string, double>> shifted = csvRows(readFile(dir / "horn-sim.csv"));
    double before = 0, after = 0;
    // Rows are paired by index, which holds because both runs read the same horn file and so have
    // the same frequencies in the same order.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        before += rows[i].at("phase_efficiency");
        after += shifted[i].at("phase_efficiency");
    }
    // These are sums over three frequencies, so a gain above 0.5 means that the mean phase
    // efficiency rises by more than 0.16.
    EXPECT_GT(after, before + 0.5);
    // Reached only when no fatal check has failed; after such a failure the directory stays and
    // its files can be inspected.
    fs::remove_all(dir);
}

// --band: PREFIX-band.svg beside the three files, a panel of each figure,
// every point of a series where the CSV value puts it by the panel's
// mapping.
TEST(FlaresimReflector, BandPlotDrawsTheCsvFiguresAgainstFrequency) {
    const fs::path dir = scratchDir("flaresim-band");
    writeFile(dir / "horn.tor", readFile(kSource / "flaresim/testdata/cone-20db/horn.tor"));
    const testing::RunResult r = testing::runInProcess(
        kFlaresim, flaresimFlow, "", {"horn.tor", "--step", "2", "--reflector", "0.4", "--band"}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    // Compares the complete set of names, so an unexpected extra file fails the test just as a
    // missing one does.
    EXPECT_EQ(testing::fileNames(dir), (std::set<std::string>{"horn.tor", "horn-sim.cut", "horn-sim.csv",
                                                              "horn-sim.svg", "horn-sim-band.svg"}));
    const std::vector<std::map<std::string, double>> rows = csvRows(readFile(dir / "horn-sim.csv"));
    // Owns the whole element tree. The panels and marks collected below are plain pointers into
    // it, so it has to outlive them.
    const std::unique_ptr<testing::Element> svg = testing::readXml(readFile(dir / "horn-sim-band.svg"));
    ASSERT_TRUE(svg);
    std::vector<const testing::Element*> panels;
    svg->collect([](const testing::Element& e) { return e.attr("class") == "band-panel"; }, panels);
    std::vector<std::string> figures;
    int points = 0;
    for (const testing::Element* p : panels) {
        figures.push_back(p->attr("data-figure"));
        const double sx = std::stod(p->attr("data-scale-x")), sy = std::stod(p->attr("data-scale-y"));
        const double x0 = std::stod(p->attr("data-x0")), y0 = std::stod(p->attr("data-y0"));
        std::vector<const testing::Element*> marks;
        p->collect([](const testing::Element& e) { return e.attr("class") == "band-point"; }, marks);
        // Counts the marks met so far in each series of this panel. A mark carries no frequency
        // that is read here, so the n-th mark of a series is matched with the n-th CSV row, which
        // relies on marks being drawn in row order.
        std::map<std::string, int> seen;
        for (const testing::Element* m : marks) {
            const std::string series = m->attr("data-series");
            const std::size_t i = static_cast<std::size_t>(seen[series]++);
            // Guards the indexing below: a series with a fourth mark stops the test before it
            // reads past the three rows.
            ASSERT_LT(i, rows.size()) << series;
            EXPECT_NEAR(std::stod(m->attr("cx")), x0 + sx * rows[i].at("frequency_ghz"), 0.01) << series;
            // The level is subtracted because y grows downwards in SVG. The tolerance has a fixed
            // part for the drawn coordinate and a part scaled like the value for the CSV figure:
            // at 10 units per step of one it is 0.01 + 0.01 = 0.02.
            EXPECT_NEAR(std::stod(m->attr("cy")), y0 - sy * rows[i].at(series), 0.01 + sy * 1e-3) << series;
            ++points;
        }
    }
    // A comparison of vectors, so the order of the panels counts as well as their names.
    EXPECT_EQ(figures, (std::vector<std::string>{"directivity", "beamwidth", "cross-polar", "phase-centre",
                                                 "edge-taper", "efficiency"}));
    // The loop checks only marks that exist; this total of 60 is what notices a series or a point
    // left out.
    EXPECT_EQ(points, 3 * 20);  // 20 series (1, 6, 1, 3, 4, 5) at 3 frequencies
    fs::remove_all(dir);
}

// A conical horn's field is BOR1: its efficiencies from eight planes
// (the trapezoid rule over sixteen half cuts) are those of the BOR1 model
// of the three.
TEST(FlaresimReflector, EightPlanesGiveTheEfficienciesOfTheBor1Model) {
    const fs::path dir = scratchDir("flaresim-reflector-planes");
    writeFile(dir / "horn.tor", readFile(kSource / "flaresim/testdata/cone-20db/horn.tor"));
    // Index 0 holds the run on the three default planes, index 1 the run on eight.
    std::vector<std::map<std::string, double>> runs[2];
    for (int k = 0; k < 2; ++k) {
        std::vector<std::string> args = {"horn.tor", "--step", "2", "--reflector", "0.4"};
        // With this option feedPattern() takes the requested planes in place of the default three;
        // all other arguments stay equal, so any difference in the efficiencies comes from the
        // planes.
        if (k == 1) args.insert(args.end(), {"--phi-cuts", "8"});
        const testing::RunResult r = testing::runInProcess(kFlaresim, flaresimFlow, "", args, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        // Read inside the loop, because the second pass writes its CSV under the same name.
        runs[k] = csvRows(readFile(dir / "horn-sim.csv"));
    }
    // Fatal, because the loop below uses one index for both runs.
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (std::size_t i = 0; i < runs[0].size(); ++i)
        for (const char* e : {"spillover_efficiency", "illumination_efficiency", "phase_efficiency",
                              "polarisation_efficiency", "aperture_efficiency"})
            EXPECT_NEAR(runs[1][i].at(e), runs[0][i].at(e), 2e-5) << e;
    fs::remove_all(dir);
}

// A valid horn for every refusal case, so that the option under test is the only reason to refuse.
std::string horn() { return readFile(kSource / "flaresim/testdata/cone-20db/horn.tor"); }

TEST(FlaresimReflector, WrongValuesAreRefusedInOneLine) {
    // The ending shared by every usage error; the cases append it so that the whole error text is
    // compared, line end included.
    const std::string usage = " (flaresim --help shows the usage)\n";
    // Each case gives a title, the files to create, the arguments and the exact message. The dish
    // values are chosen to reach different checks of reflectorValue(): "300,400" parses but has
    // the wrong count, "300,x,50" has the right count but fails to parse, and "300,0,5" must be
    // stopped before the division by the diameter.
    testing::checkRefusals(
        kFlaresim, flaresimFlow,
        {
            {"an f/D out of range",
             {{"horn.tor", horn()}},
             {"horn.tor", "--reflector", "0.01"},
             "flaresim: --reflector 0.01: F/D is not from 0.05 to 100" + usage},
            {"two numbers",
             {{"horn.tor", horn()}},
             {"horn.tor", "--reflector", "300,400"},
             "flaresim: --reflector 300,400: needs one number (F/D) or three (F,D,CLEARANCE), not 2" + usage},
            {"not a number",
             {{"horn.tor", horn()}},
             {"horn.tor", "--reflector", "300,x,50"},
             "flaresim: --reflector 300,x,50: needs F/D, or F,D,CLEARANCE (focal length, projected diameter, "
             "the lower rim's distance from the axis)" +
                 usage},
            {"a negative clearance",
             {{"horn.tor", horn()}},
             {"horn.tor", "--reflector", "300,400,-5"},
             "flaresim: --reflector 300,400,-5: the clearance must not be below zero" + usage},
            {"a zero diameter",
             {{"horn.tor", horn()}},
             {"horn.tor", "--reflector", "300,0,5"},
             "flaresim: --reflector 300,0,5: the focal length and the diameter must be above zero" + usage},
            {"an unknown co-polar",
             {{"horn.tor", horn()}},
             {"horn.tor", "--reflector", "0.4", "--copolar", "z"},
             "flaresim: --copolar z: not one of x, y, rhcp, lhcp, max" + usage},
            {"a focus shift that is no number",
             {{"horn.tor", horn()}},
             {"horn.tor", "--reflector", "0.4", "--focus-shift", "1mm"},
             "flaresim: --focus-shift 1mm: not a number (a length, the file's unit)" + usage},
            {"a focus shift without a dish",
             {{"horn.tor", horn()}},
             {"horn.tor", "--focus-shift", "3"},
             "flaresim: --focus-shift and --copolar belong to --reflector" + usage},
            {"a dish and an edge angle",
             {{"horn.tor", horn()}},
             {"horn.tor", "--reflector", "0.4", "--edge-angle", "60"},
             "flaresim: --edge-angle and --reflector both give the edge angle: give one" + usage},
            {"--gaussian twice",
             {{"horn.tor", horn()}},
             {"horn.tor", "--gaussian", "--gaussian"},
             "flaresim: more than one --gaussian" + usage},
        },
        "horn-sim.csv");
}

}  // namespace
}  // namespace horn
