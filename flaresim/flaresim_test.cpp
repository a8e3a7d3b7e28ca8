// Whole flaresim runs: every example's TOR file analysed, the cut file read
// back, the refusals, the options.
#include "flaresim.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "aperture_method.hpp"
#include "cut_file.hpp"
#include "example_runs.hpp"
#include "fixture_run.hpp"
#include "program_checks.hpp"
#include "whole_run.hpp"
#include "xml_reader.hpp"

namespace horn {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::runInProcess;
using testing::scratchDir;
using testing::writeFile;

const fs::path kSource = HORN_SOURCE_DIR;

testing::RunResult sim(const fs::path& dir, const std::vector<std::string>& args) {
    return runInProcess(kFlaresim, flaresimFlow, "", args, dir);
}

using testing::fileNames;

// Lines of a file that must end every line in CR LF.
std::vector<std::string> crlfLines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "a line without CR LF at offset " << start;
        if (end == std::string::npos) break;
        EXPECT_EQ(text.substr(start, end - start).find('\n'), std::string::npos) << "a bare LF";
        out.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return out;
}

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string item;
    std::istringstream in(s);
    while (std::getline(in, item, sep)) out.push_back(item);
    if (!s.empty() && s.back() == sep) out.emplace_back();
    return out;
}

std::vector<double> numbers(const std::string& line) {
    std::istringstream in(line);
    std::vector<double> v;
    for (double x; in >> x;) v.push_back(x);
    return v;
}

// The CSV file: its heading and one map per frequency (absent figures
// left out).
std::vector<std::map<std::string, double>> readCsv(const std::string& text,
                                                   std::vector<std::string>& heading) {
    const std::vector<std::string> lines = crlfLines(text);
    std::vector<std::map<std::string, double>> rows;
    if (lines.empty()) return rows;
    heading = split(lines[0], ',');
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> f = split(lines[i], ',');
        EXPECT_EQ(f.size(), heading.size()) << lines[i];
        std::map<std::string, double> row;
        for (std::size_t k = 0; k < f.size() && k < heading.size(); ++k)
            if (!f[k].empty()) row[heading[k]] = std::stod(f[k]);
        rows.push_back(row);
    }
    return rows;
}

// Reads a cut file back in TICRA's cut format and checks its layout: per
// frequency the cuts phi = 0, 45, 90, each a text line, the line V_INI
// V_INC V_NUM C ICOMP ICUT NCOMP with theta from -180 in `step` degrees,
// ICOMP 3 (Ludwig-3 co and cx), ICUT 1 (a polar cut), NCOMP 2, then V_NUM
// lines of four numbers.  Checks the co-polar level at theta = 0 against
// each frequency's directivity in the CSV file (the peak may lie off the
// axis: a wide flare's phase error splits the beam).
void checkCutFile(const std::string& cut, const std::vector<std::map<std::string, double>>& csv,
                  double step) {
    const std::vector<std::string> lines = crlfLines(cut);
    const int perCut = static_cast<int>(std::lround(360 / step)) + 1;
    ASSERT_EQ(lines.size(), csv.size() * 3 * (perCut + 2));
    std::size_t l = 0;
    for (const std::map<std::string, double>& row : csv) {
        for (double phi : {0.0, 45.0, 90.0}) {
            SCOPED_TRACE(::testing::Message() << "f " << row.at("frequency_ghz") << " phi " << phi);
            EXPECT_NE(lines[l].find("phi = " + std::to_string(static_cast<int>(phi)) + ".0 deg"),
                      std::string::npos)
                << lines[l];
            const std::vector<double> head = numbers(lines[l + 1]);
            ASSERT_EQ(head.size(), 7u) << lines[l + 1];
            EXPECT_EQ(head[0], -180);
            EXPECT_NEAR(head[1], step, 1e-6);
            EXPECT_EQ(head[2], perCut);
            EXPECT_EQ(head[3], phi);
            EXPECT_EQ(head[4], 3);
            EXPECT_EQ(head[5], 1);
            EXPECT_EQ(head[6], 2);
            std::vector<double> power;
            for (int i = 0; i < perCut; ++i) {
                const std::vector<double> v = numbers(lines[l + 2 + i]);
                ASSERT_EQ(v.size(), 4u) << lines[l + 2 + i];
                power.push_back(v[0] * v[0] + v[1] * v[1]);
            }
            const std::size_t axis = static_cast<std::size_t>(perCut / 2);
            for (std::size_t i = 0; i < power.size(); ++i)
                EXPECT_TRUE(std::isfinite(power[i])) << "theta " << -180 + step * i;
            EXPECT_NEAR(10 * std::log10(power[axis]), row.at("directivity_dbi"), 1e-4);
            l += perCut + 2;
        }
    }
}

// ------------------------------------------------------------ examples

class ExampleSim : public ::testing::TestWithParam<std::string> {};

// Every example replayed, and every TOR file it wrote analysed by the
// aperture method with an edge angle: exit 0, a table line per frequency, the three files and
// nothing else, the cut file read back, the picture well-formed with a
// panel per frequency and four curves in each.
TEST_P(ExampleSim, EveryTorFileGivesTableCutCsvAndPicture) {
    const std::string c = GetParam();
    const fs::path dir = scratchDir("flaresim-example-" + c);
    ASSERT_EQ(testing::replayExample(kSource, c, dir).status, 0);
    int analysed = 0;
    for (const std::string& f : fileNames(dir)) {
        if (fs::path(f).extension() != ".tor") continue;
        SCOPED_TRACE(f);
        const std::set<std::string> before = fileNames(dir);
        const testing::RunResult r = sim(dir, {f, "--method", "aperture", "--edge-angle", "30"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const std::string prefix = fs::path(f).stem().string() + "-sim";
        std::set<std::string> expected = before;
        for (const char* ext : {".cut", ".csv", ".svg"}) expected.insert(prefix + ext);
        EXPECT_EQ(fileNames(dir), expected);

        std::vector<std::string> heading;
        const auto csv = readCsv(readFile(dir / (prefix + ".csv")), heading);
        ASSERT_FALSE(csv.empty());
        EXPECT_EQ(heading.size(), 16u);
        for (const auto& row : csv) {
            // Every figure of a designed horn is present, but the cross-polar
            // level of a model without cross-polar field.
            EXPECT_EQ(row.size() + (row.count("cross_polar_45_db") ? 0 : 1), heading.size());
            EXPECT_LT(row.at("edge_taper_e_db"), 0);
            EXPECT_GT(row.at("beamwidth_10db_e_deg"), row.at("beamwidth_3db_e_deg"));
        }
        // The table: two heading lines, the column line, one line per frequency.
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), static_cast<long>(3 + csv.size())) << r.out;
        checkCutFile(readFile(dir / (prefix + ".cut")), csv, 1);

        const std::unique_ptr<testing::Element> svg = testing::readXml(readFile(dir / (prefix + ".svg")));
        std::vector<const testing::Element*> panels, curves;
        svg->collect([](const testing::Element& e) { return e.attr("class") == "panel"; }, panels);
        svg->collect([](const testing::Element& e) { return e.attr("class") == "pattern"; }, curves);
        EXPECT_EQ(panels.size(), std::min<std::size_t>(3, csv.size()));
        EXPECT_EQ(curves.size(), 4 * panels.size());
        ++analysed;
    }
    // (the CHAMP example writes no TOR file)
    EXPECT_EQ(analysed, c == "ringflare-champ" ? 0 : 1);
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleSim, ::testing::ValuesIn(testing::exampleCases(kSource)),
                         [](const auto& info) { return testing::caseTestName(info.param); });

// The TOR files of the tools' whole-run fixtures (every unit, both
// rectangular fixers, wall thicknesses, slant and vertical slots): each is
// analysed by the aperture method, or refused in one line when its port
// mode is not the one its horn is designed for, with nothing written.
TEST(FlaresimRun, EveryFixtureTorFileIsAnalysedOrItsModeRefused) {
    int analysed = 0;
    for (const char* tool : {"coneflare", "boxflare", "ringflare", "ribflare", "stepflare"}) {
        const fs::path root = kSource / tool / "testdata";
        for (const std::string& c : testing::caseNames(root)) {
            const fs::path expected = root / c / "expected";
            if (!fs::is_directory(expected)) continue;
            for (const auto& e : fs::directory_iterator(expected)) {
                if (e.path().extension() != ".tor") continue;
                SCOPED_TRACE(e.path().string());
                const fs::path dir = scratchDir("flaresim-fixture");
                for (const auto& f : fs::directory_iterator(expected))
                    fs::copy_file(f.path(), dir / f.path().filename());
                const std::set<std::string> before = fileNames(dir);
                const std::string name = e.path().filename().string();
                const testing::RunResult r = sim(dir, {name, "--method", "aperture"});
                if (r.status == 0) {
                    EXPECT_EQ(fileNames(dir).size(), before.size() + 3);
                    ++analysed;
                } else {
                    EXPECT_EQ(r.status, 1);
                    EXPECT_EQ(r.err.rfind("flaresim: " + name + ": the port mode TM01 is not TE11", 0), 0u)
                        << r.err;
                    EXPECT_EQ(fileNames(dir), before);
                }
                fs::remove_all(dir);
            }
        }
    }
    EXPECT_GE(analysed, 10);
}

// Without --method: mode matching for the circular horns (axial grooves
// and slant slots among them), the aperture method for the pyramidal horn.
TEST(FlaresimRun, DefaultMethodByTheHornsKind) {
    const struct {
        const char* tool;
        const char* fixture;
        const char* method;       // the table's second line
        const char* frequencies;  // near the design's
    } cases[] = {
        {"coneflare", "gain-10ghz", "mode matching", "10:10:1"},
        {"stepflare", "gain-10ghz", "mode matching", "10:10:1"},
        {"ringflare", "gain-10ghz", "mode matching", "10:10:1"},
        {"boxflare", "gain-fixer1", "aperture method", "10:10:1"},
        {"ribflare", "worked-horn-mm", "mode matching", "10:10:1"},
        {"ringflare", "slant-grasp", "mode matching", "0.3:0.3:1"},  // in metres, a wavelength of 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + "/" + c.fixture);
        const fs::path expected = kSource / c.tool / "testdata" / c.fixture / "expected";
        ASSERT_TRUE(fs::is_directory(expected));
        const fs::path dir = scratchDir("flaresim-default");
        std::string tor;
        for (const auto& f : fs::directory_iterator(expected)) {
            fs::copy_file(f.path(), dir / f.path().filename());
            if (f.path().extension() == ".tor") tor = f.path().filename().string();
        }
        ASSERT_EQ(tor, "horn.tor");
        const testing::RunResult r = sim(dir, {tor, "--step", "5", "--frequencies", c.frequencies});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const std::size_t line = r.out.find('\n');
        ASSERT_NE(line, std::string::npos);
        EXPECT_EQ(r.out.find(c.method, line + 1), line + 2) << r.out;
        fs::remove_all(dir);
    }
}

// ------------------------------------------------------------ fixtures

// The numbers of a file as written (sign, digits, point, exponent), or
// npos when none starts at `at`.
std::size_t numberEnd(const std::string& s, std::size_t at) {
    std::size_t i = at;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    const std::size_t digits = i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    }
    if (i == digits || (i == digits + 1 && s[digits] == '.')) return std::string::npos;
    if (i + 1 < s.size() && (s[i] == 'E' || s[i] == 'e')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '-' || s[j] == '+')) ++j;
        if (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) {
            while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
            i = j;
        }
    }
    return i;
}

// One unit in the last digit of a number as written.
double lastDigit(const std::string& number) {
    const std::size_t point = number.find('.'), e = number.find_first_of("Ee");
    const int decimals = point == std::string::npos
                             ? 0
                             : static_cast<int>((e == std::string::npos ? number.size() : e) - point - 1);
    const int exponent = e == std::string::npos ? 0 : std::stoi(number.substr(e + 1));
    return std::pow(10.0, exponent - decimals);
}

// Whether an output matches its fixture: every byte outside the numbers
// the same, and each number within one unit in its last written digit plus
// kQuadratureTolerance (1e-9) of the file's largest E-form number (in a cut
// file the co-polar field on the axis), so that a change of quadrature
// order below that tolerance needs no re-baseline.  The first difference,
// or empty.
std::string numericDifference(const std::string& expected, const std::string& actual) {
    double field = 0;
    for (std::size_t i = 0; i < expected.size();) {
        const std::size_t end = numberEnd(expected, i);
        if (end == std::string::npos) {
            ++i;
            continue;
        }
        const std::string n = expected.substr(i, end - i);
        if (n.find_first_of("Ee") != std::string::npos) field = std::max(field, std::abs(std::stod(n)));
        i = end;
    }
    std::size_t i = 0, j = 0;
    auto context = [&](std::size_t at) {
        return "at byte " + std::to_string(at) + ": \"" + expected.substr(at > 40 ? at - 40 : 0, 80) + "\"";
    };
    while (i < expected.size() && j < actual.size()) {
        const bool boundary = i == 0 || !std::isalnum(static_cast<unsigned char>(expected[i - 1]));
        const std::size_t e = boundary ? numberEnd(expected, i) : std::string::npos;
        const std::size_t a = boundary ? numberEnd(actual, j) : std::string::npos;
        if (e != std::string::npos && a != std::string::npos) {
            const std::string x = expected.substr(i, e - i), y = actual.substr(j, a - j);
            if (std::abs(std::stod(x) - std::stod(y)) > lastDigit(x) + sim::kQuadratureTolerance * field)
                return y + " for " + x + " " + context(i);
            i = e;
            j = a;
            continue;
        }
        if (expected[i] != actual[j]) return context(i);
        ++i;
        ++j;
    }
    if (i != expected.size() || j != actual.size()) return "a different length, " + context(i);
    return "";
}

// A whole-run case: flaresim/testdata/<case>/ holds the input files (with a
// README naming the figures checked and their sources) and `args`, one
// argument a line; expected/ the console transcript (console.out), the
// exit status (status), any error report (stderr) and every file the run
// writes, every byte outside the numbers the same and the numbers within
// numericDifference's tolerance.  HORN_REBASELINE=1 rewrites expected/ from the
// run: check its figures against the README before committing it.
class FixtureRun : public ::testing::TestWithParam<std::string> {};

TEST_P(FixtureRun, MatchesFixture) {
    testing::FixtureProgram flaresim;
    flaresim.run = [](const fs::path& dir, const std::vector<std::string>& args) { return sim(dir, args); };
    flaresim.difference = numericDifference;
    testing::checkFixtureCase(kSource / "flaresim" / "testdata" / GetParam(), flaresim);
}

INSTANTIATE_TEST_SUITE_P(Cases, FixtureRun,
                         ::testing::ValuesIn(testing::caseNames(kSource / "flaresim" / "testdata")),
                         [](const auto& info) { return testing::caseTestName(info.param); });

// ------------------------------------------------------------ a small horn

// A smooth conical horn in millimetres: port radius 11.5, aperture radius
// 40 at z = 0, the cone from z = -150; 9.5 to 10.5 GHz in 3, TE11.
std::string coneTor(const std::string& name = "smooth_cir_horn", const std::string& mode = "TE11",
                    const std::string& frequency =
                        "  frequency_range : struct(start_frequency:  9.50000E+00 GHz,\r\n"
                        "                         end_frequency:  1.05000E+01 GHz,\r\n"
                        "                         number_of_frequencies:    3)\r\n") {
    const std::string kind = mode.substr(0, 2), m = mode.substr(2, 1), n = mode.substr(3, 1);
    return name +
           "   piecewise_linear_bor\r\n(\r\n  nodes            : table\r\n    (\r\n"
           "     -1.80000E+02    1.15000E+01\r\n     -1.50000E+02    1.15000E+01\r\n"
           "      0.00000E+00    4.00000E+01\r\n      0.00000E+00    4.10000E+01\r\n"
           "     -1.50000E+02    1.25000E+01\r\n     -1.81000E+02    1.25000E+01\r\n"
           "     -1.81000E+02    0.00000E+00\r\n    ),\r\n"
           "  coor_sys         : ref(coor_sys_horn),\r\n  length_unit      : mm\r\n)\r\n\r\n"
           "frequency  frequency_range\r\n(\r\n" +
           frequency + ")\r\n\r\n" + mode + "  circular_waveguide_mode\r\n(\r\n  m_index          : " + m +
           ",\r\n  n_index          : " + n + ",\r\n  mode_type        : " + kind +
           "\r\n)\r\n\r\nport   circular_waveguide_port\r\n(\r\n  radius           : 1.15000E+01 mm,\r\n"
           "  port_expansion_settings : ref(cwg_mes)\r\n)\r\n\r\n";
}

TEST(FlaresimRun, StepPrefixAndTheCutFileReadBack) {
    const fs::path dir = scratchDir("flaresim-step");
    writeFile(dir / "cone.tor", coneTor());
    fs::create_directories(dir / "out");
    const testing::RunResult r = sim(dir, {"cone.tor", "--step=2.5", "-o", "out/cone"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fileNames(dir / "out"), (std::set<std::string>{"cone.cut", "cone.csv", "cone.svg"}));
    std::vector<std::string> heading;
    const auto csv = readCsv(readFile(dir / "out" / "cone.csv"), heading);
    ASSERT_EQ(csv.size(), 3u);
    EXPECT_EQ(csv[0].at("frequency_ghz"), 9.5);
    EXPECT_EQ(csv[2].at("frequency_ghz"), 10.5);
    checkCutFile(readFile(dir / "out" / "cone.cut"), csv, 2.5);
    // No edge angle, no taper columns.
    EXPECT_EQ(std::count(heading.begin(), heading.end(), "edge_taper_e_db"), 0);
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
              " cone.tor: smooth_cir_horn, smooth conical horn in TE11, aperture radius 40.0000 mm, flare "
              "half-angle 10.76 deg, slant length 214.293 mm");
    fs::remove_all(dir);
}

// The cuts of --phi-cuts N: the planes phi = 180 k / N, the three cuts of
// the default run among them as they were, and the others as the field of a
// circular horn excited in TE11 is (a body of revolution with a cos(phi)
// excitation): in Ludwig's third definition co = E cos^2 phi + H sin^2 phi
// and cx = (E - H) sin(2 phi) / 2, E and H the co-polar fields of the
// planes phi = 0 and 90.  A pyramidal horn's field is even in x and y: the
// plane 180 - phi is the plane phi.
TEST(FlaresimRun, PhiCutsCoverTheSphereAsTheFieldOfTheHornIs) {
    const fs::path dir = scratchDir("flaresim-phi-cuts");
    writeFile(dir / "cone.tor", coneTor());
    ASSERT_EQ(sim(dir, {"cone.tor", "--step", "5", "-o", "three"}).status, 0);
    const testing::RunResult r = sim(dir, {"cone.tor", "--step", "5", "--phi-cuts", "12", "-o", "twelve"});
    ASSERT_EQ(r.status, 0) << r.err;
    const formats::CutFile three = formats::readCutFile(dir / "three.cut", "three.cut");
    const formats::CutFile twelve = formats::readCutFile(dir / "twelve.cut", "twelve.cut");
    ASSERT_EQ(twelve.frequencies.size(), 3u);
    for (std::size_t g = 0; g < 3; ++g) {
        const std::vector<formats::FieldCut>& cuts = twelve.frequencies[g].cuts;
        ASSERT_EQ(cuts.size(), 12u);
        const formats::FieldCut& e = cuts[0];
        const formats::FieldCut& h = cuts[6];
        for (std::size_t k = 0; k < 12; ++k) {
            SCOPED_TRACE(::testing::Message() << "cut " << k);
            const formats::FieldCut& c = cuts[k];
            EXPECT_EQ(c.constant, 15.0 * static_cast<double>(k));
            EXPECT_EQ(c.start, -180);
            EXPECT_EQ(c.size(), 73u);
            const double phi = c.constant * std::acos(-1.0) / 180;
            const double peak = std::abs(e.first[36]);
            for (std::size_t i = 0; i < c.size(); ++i) {
                const std::complex<double> co =
                    e.first[i] * std::pow(std::cos(phi), 2) + h.first[i] * std::pow(std::sin(phi), 2);
                const std::complex<double> cx = (e.first[i] - h.first[i]) * std::sin(2 * phi) / 2.0;
                EXPECT_LT(std::abs(c.first[i] - co), 1e-7 * peak) << "theta " << c.angle(i);
                EXPECT_LT(std::abs(c.second[i] - cx), 1e-7 * peak) << "theta " << c.angle(i);
            }
        }
        // phi = 0, 45 and 90 as the default run wrote them.
        for (std::size_t k : {0, 3, 6}) {
            const formats::FieldCut& c = cuts[k];
            const formats::FieldCut& d = three.frequencies[g].cuts[k / 3];
            EXPECT_EQ(c.text, d.text);
            EXPECT_EQ(c.first, d.first);
            EXPECT_EQ(c.second, d.second);
        }
    }
    // The table, CSV and picture as without the option.
    EXPECT_EQ(readFile(dir / "twelve.csv"), readFile(dir / "three.csv"));

    const fs::path box = kSource / "flaresim" / "testdata" / "balanis-optimum-horn";
    for (const char* f : {"horn.tor", "horn.msh"}) fs::copy_file(box / f, dir / f);
    ASSERT_EQ(sim(dir, {"horn.tor", "--step", "5", "--phi-cuts", "8", "-o", "box"}).status, 0);
    const formats::CutFile b = formats::readCutFile(dir / "box.cut", "box.cut");
    for (const formats::CutFrequency& g : b.frequencies) {
        ASSERT_EQ(g.cuts.size(), 8u);
        for (std::size_t k = 1; k < 4; ++k) {
            const formats::FieldCut &c = g.cuts[k], &m = g.cuts[8 - k];
            EXPECT_EQ(c.constant + m.constant, 180);
            for (std::size_t i = 0; i < c.size(); ++i)
                EXPECT_NEAR(std::abs(c.first[i] - m.first[i]), 0, 1e-9 * std::abs(c.first[36]));
        }
    }
    fs::remove_all(dir);
}

// ------------------------------------------------------------ refusals

// Each refusal names the file and the reason in one line, ends with status
// 1 and writes nothing (testing::checkRefusals).
TEST(FlaresimRefuses, EachFaultWithItsReasonAndNoFile) {
    const std::string tm01 = coneTor("smooth_cir_horn", "TM01");
    std::string zeroIndices = coneTor();  // an object named TE11 whose indices say TE00
    zeroIndices.replace(zeroIndices.find("m_index          : 1"), 20, "m_index          : 0");
    zeroIndices.replace(zeroIndices.find("n_index          : 1"), 20, "n_index          : 0");
    std::string bigIndex = coneTor();
    bigIndex.replace(bigIndex.find("n_index          : 1"), 20, "n_index          : 100");
    // A groove reaching 10 mm behind the port plane, and a wall that
    // touches the axis.
    std::string behindPort = coneTor(), onAxis = coneTor();
    const std::string throat = "     -1.50000E+02    1.15000E+01\r\n";
    behindPort.insert(behindPort.find(throat) + throat.size(),
                      "     -1.50000E+02    1.25000E+01\r\n     -1.90000E+02    1.25000E+01\r\n"
                      "     -1.90000E+02    2.00000E+01\r\n     -1.40000E+02    2.00000E+01\r\n");
    onAxis.insert(onAxis.find(throat) + throat.size(), "     -1.00000E+02    0.00000E+00\r\n");
    testing::checkRefusals(
        kFlaresim, flaresimFlow,
        {
            {"a file that is not there",
             {},
             {"none.tor"},
             "flaresim: none.tor: cannot be read (No such file or directory)\n"},
            {"a CHAMP file",
             {{"horn.tor", "     4.33013E-01    7.50000E-01\r\n"}},
             {"horn.tor"},
             "flaresim: horn.tor: is a CHAMP exterior file, which holds no frequencies and no mode; give a "
             "TOR file\n"},
            {"a mesh file alone",
             {{"horn.tor", readFile(kSource / "flareview/testdata/small-horn.msh")}},
             {"horn.tor"},
             "flaresim: horn.tor: is a mesh file; give the TOR file that names it\n"},
            {"a horn of no known kind",
             {{"horn.tor", coneTor("my_horn")}},
             {"horn.tor"},
             "flaresim: horn.tor: the horn my_horn is none of the five kinds (smooth_cir_horn, "
             "potter_cir_horn, "
             "corrug_cir_horn, Axially_corr_horn profiles, rect_horn mesh)\n"},
            {"a mode the horn is not designed for",
             {{"horn.tor", tm01}},
             {"horn.tor", "--method", "aperture"},
             "flaresim: horn.tor: the port mode TM01 is not TE11, the mode the smooth conical horn is "
             "designed for\n"},
            {"a mode named TE11 whose indices are 0 and 0",
             {{"horn.tor", zeroIndices}},
             {"horn.tor", "--method", "aperture"},
             "flaresim: horn.tor: the port mode TE00 is not TE11, the mode the smooth conical horn is "
             "designed for\n"},
            {"no frequency range",
             {{"horn.tor", coneTor().substr(0, coneTor().find("frequency  "))}},
             {"horn.tor"},
             "flaresim: horn.tor: holds no object frequency\n"},
            {"too many frequencies",
             {{"horn.tor",
               coneTor("smooth_cir_horn", "TE11",
                       "  frequency_range : struct(start_frequency: 9 GHz, end_frequency: 10 GHz,\r\n"
                       "                         number_of_frequencies: 99999)\r\n")}},
             {"horn.tor"},
             "flaresim: horn.tor: line 19: number_of_frequencies 99999 is not from 1 to 1000\n"},
            {"a mode index beyond any feed's",
             {{"horn.tor", bigIndex}},
             {"horn.tor"},
             "flaresim: horn.tor: line 27: TE11 n_index 100 is not from 0 to 99\n"},
            {"a frequency without unit",
             {{"horn.tor", coneTor("smooth_cir_horn", "TE11",
                                   "  frequency_range : struct(start_frequency: 9, end_frequency: 10 GHz,\r\n"
                                   "                         number_of_frequencies: 2)\r\n")}},
             {"horn.tor"},
             "flaresim: horn.tor: line 19: start_frequency has no frequency unit (GHz, MHz, kHz or Hz)\n"},
            {"an aperture too small at the lowest frequency",
             {{"horn.tor",
               coneTor("smooth_cir_horn", "TE11",
                       "  frequency_range : struct(start_frequency: 0.1 GHz, end_frequency: 10 GHz,\r\n"
                       "                         number_of_frequencies: 2)\r\n")}},
             {"horn.tor", "--method", "aperture"},
             "flaresim: horn.tor: at 0.1 GHz the aperture is 0.02668513 wavelengths across, too small for "
             "the "
             "aperture method (at least 0.2)\n"},
            {"an aperture too large at the highest frequency",
             {{"horn.tor",
               coneTor("smooth_cir_horn", "TE11",
                       "  frequency_range : struct(start_frequency: 10 GHz, end_frequency: 1E5 GHz,\r\n"
                       "                         number_of_frequencies: 2)\r\n")}},
             {"horn.tor", "--method", "aperture"},
             "flaresim: horn.tor: at 100000 GHz the aperture is too large for the aperture method (its "
             "integral "
             "would need more than 8192 points)\n"},
            {"a mode-matching option with another method",
             {{"horn.tor", coneTor()}},
             {"horn.tor", "--method", "aperture", "--modes", "20"},
             "flaresim: --modes and --section-length belong to --method modes (flaresim --help shows the "
             "usage)\n"},
            {"frequencies out of order",
             {{"horn.tor", coneTor()}},
             {"horn.tor", "--frequencies", "10:9:3"},
             "flaresim: --frequencies 10:9:3: START and STOP are not GHz above 0 with STOP not below START "
             "(flaresim --help shows the usage)\n"},
            {"a frequency count that is no whole number",
             {{"horn.tor", coneTor()}},
             {"horn.tor", "--frequencies", "9:10:2.5"},
             "flaresim: --frequencies 9:10:2.5: COUNT is not a whole number from 1 to 1000 (flaresim --help "
             "shows the usage)\n"},
            {"a port mode cut off in the band",
             {{"horn.tor", coneTor()}},
             {"horn.tor", "--method", "modes", "--frequencies", "5:10:2"},
             "flaresim: horn.tor: at 5 GHz the port mode TE11 does not propagate in the port (radius 11.5 "
             "mm)\n"},
            {"a port mode of another order",
             {{"horn.tor", tm01}},
             {"horn.tor", "--method", "modes"},
             "flaresim: horn.tor: the port mode TM01 is not of azimuthal order 1, the only order the modes "
             "method radiates\n"},
            {"a port mode of radial index 0",
             {{"horn.tor", coneTor("smooth_cir_horn", "TE10")}},
             {"horn.tor", "--method", "modes"},
             "flaresim: horn.tor: the port mode TE10 is no mode of a circular waveguide\n"},
            {"an aperture larger than the method radiates",
             {{"horn.tor",
               [] {
                   std::string t = coneTor();
                   t.replace(t.find("4.00000E+01"), 11, "4.00000E+04");
                   t.replace(t.find("4.10000E+01"), 11, "4.10000E+04");
                   return t;
               }()}},
             {"horn.tor", "--method", "modes", "--modes", "8"},
             "flaresim: horn.tor: the aperture (radius 39905.24 mm) is more than 1000 wavelengths in radius "
             "at "
             "10.5 GHz, more than the modes method radiates\n"},
            {"more sections than the method takes",
             {{"horn.tor", coneTor()}},
             {"horn.tor", "--method", "modes", "--section-length", "0.001"},
             "flaresim: horn.tor: the inner wall would need more than 20000 sections of length 0.001 mm "
             "(give "
             "a longer --section-length)\n"},
            {"a groove behind the port plane",
             {{"horn.tor", behindPort}},
             {"horn.tor", "--method", "modes"},
             "flaresim: horn.tor: profile smooth_cir_horn: the wall runs behind the port plane, 0.7137915 "
             "mm\n"},
            {"a wall on the axis",
             {{"horn.tor", onAxis}},
             {"horn.tor", "--method", "modes"},
             "flaresim: horn.tor: profile smooth_cir_horn has a radius of 0 on its inner wall\n"},
            {"a step that does not divide 180",
             {{"horn.tor", coneTor()}},
             {"horn.tor", "--step", "0.7"},
             "flaresim: --step 0.7: 180 degrees is not a whole number of such steps (0.01 to 90) (flaresim "
             "--help "
             "shows the usage)\n"},
            {"no phi cut",
             {{"horn.tor", coneTor()}},
             {"horn.tor", "--phi-cuts", "0"},
             "flaresim: option --phi-cuts needs a whole number from 1 to 360, not \"0\" (flaresim --help "
             "shows the usage)\n"},
            {"a part of a phi cut",
             {{"horn.tor", coneTor()}},
             {"horn.tor", "--phi-cuts", "2.5"},
             "flaresim: option --phi-cuts needs a whole number from 1 to 360, not \"2.5\" (flaresim --help "
             "shows the usage)\n"},
            {"an edge angle beyond 180",
             {{"horn.tor", coneTor()}},
             {"horn.tor", "--edge-angle", "200"},
             "flaresim: --edge-angle 200 is not between 0 and 180 degrees (flaresim --help shows the "
             "usage)\n"},
            {"an unknown method",
             {{"horn.tor", coneTor()}},
             {"horn.tor", "--method", "guess"},
             "flaresim: unknown method guess (the methods: aperture, fdtd, modes) (flaresim --help shows "
             "the usage)\n"},
            {"a full-wave option with the aperture method",
             {{"horn.tor", coneTor()}},
             {"horn.tor", "--method", "aperture", "--threads", "2"},
             "flaresim: --threads belongs to --method fdtd and --method modes (flaresim --help shows the "
             "usage)\n"},
            {"too coarse a full-wave mesh",
             {{"horn.tor", coneTor()}},
             {"horn.tor", "--method", "fdtd", "--cells-per-wavelength", "5"},
             "flaresim: option --cells-per-wavelength needs a whole number from 8 to 200, not \"5\" "
             "(flaresim "
             "--help shows the usage)\n"},
            {"too thin an absorbing layer",
             {{"horn.tor", coneTor()}},
             {"horn.tor", "--method", "fdtd", "--absorbing-cells", "3"},
             "flaresim: option --absorbing-cells needs a whole number from 4 to 16, not \"3\" (flaresim "
             "--help shows the usage)\n"},
            {"an absorbing layer with another method",
             {{"horn.tor", coneTor()}},
             {"horn.tor", "--method", "modes", "--absorbing-cells", "6"},
             "flaresim: --cells-per-wavelength, --absorbing-cells and --keep belong to --method fdtd "
             "(flaresim --help shows the usage)\n"},
            {"an output that would replace the set-up",
             {{"horn.cut", coneTor()}},
             {"horn.cut", "-o", "horn"},
             "flaresim: horn.cut: horn.cut would replace the file itself; name another prefix with -o\n"},
            {"no file",
             {},
             {"--step", "1"},
             "flaresim: no FILE.tor to analyse (flaresim --help shows the usage)\n"},
            {"an option without its value",
             {},
             {"horn.tor", "--edge-angle"},
             "flaresim: option --edge-angle needs a number of degrees (flaresim --help shows the usage)\n"},
        },
        "horn-sim.csv");
}

TEST(FlaresimOptions, HelpAndVersionWriteNoFile) {
    testing::checkHelpAndVersion(kFlaresim, flaresimFlow, "Usage: flaresim FILE.tor");
}

}  // namespace
}  // namespace horn
