#include "flaresweep.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <sstream>
#include <thread>

#include "boxflare.hpp"
#include "coneflare.hpp"
#include "fixture_run.hpp"
#include "ringflare.hpp"
#include "stream_io.hpp"
#include "structure_check.hpp"
#include "sweep_grid.hpp"
#include "sweep_plot.hpp"
#include "sweep_sim.hpp"
#include "sweep_table.hpp"
#include "whole_run.hpp"
#include "xml_reader.hpp"

namespace horn {
namespace {

namespace fs = std::filesystem;
using namespace sweep;
using testing::readFile;
using testing::scratchDir;
using testing::writeFile;

// ------------------------------------------------------------ values and grid

TEST(SweepValues, ListsAndRangesGiveTheirAnswerTexts) {
    struct Case {
        std::string text;
        std::vector<std::string> values;
    };
    // Spaces around a comma go, spaces inside an answer stay. A range counts from its start while
    // the end is not passed: 8:12:1.5 gives 8, 9.5 and 11, since 12.5 is beyond 12. Added up in
    // binary doubles, 0.1 + 0.1 + 0.1 comes out just above 0.3 and would lose the last value. In
    // the last case each value fits a signed 64-bit integer, but the span of 1.8e19 does not.
    const Case cases[] = {
        {"8,9,10", {"8", "9", "10"}},
        {" 20 30 , 25 35", {"20 30", "25 35"}},  // an answer of two values
        {"8:12:1", {"8", "9", "10", "11", "12"}},
        {"8:12:1.5", {"8", "9.5", "11"}},        // the end is not reached
        {"0.1:0.3:0.1", {"0.1", "0.2", "0.3"}},  // counted exactly: 0.3 is the last
        {"0.26:0.2:-0.02", {"0.26", "0.24", "0.22", "0.2"}},
        {"1e-3:3e-3:1e-3", {"0.001", "0.002", "0.003"}},
        {"-1:1:0.5", {"-1", "-0.5", "0", "0.5", "1"}},
        {"5:5:1", {"5"}},
        {"-9e18:9e18:9e18", {"-9000000000000000000", "0", "9000000000000000000"}},
    };
    for (const Case& c : cases) EXPECT_EQ(parseValues("k", c.text), c.values) << c.text;
}

TEST(SweepValues, MalformedValuesAreRefusedWithTheReason) {
    // The text after the first '=' is what gets judged, and the report repeats the argument as it
    // was typed. 0:1:1e-7 would be 10000001 values, so the limit has to be found by counting and
    // not by building the list. The direction of the step is judged before the count:
    // -9e18:9e18:-1 reports the wrong direction, not too many values.
    const std::pair<std::string, std::string> cases[] = {
        {"frequency=8,,9", "--set frequency=8,,9: an empty value"},
        {"frequency=8:12", "--set frequency=8:12: a range is START:END:STEP"},
        {"frequency=8:12:0", "--set frequency=8:12:0: the range's step is zero"},
        {"frequency=8:12:-1", "--set frequency=8:12:-1: the range's step goes away from its end"},
        {"frequency=8:x:1", "--set frequency=8:x:1: the range's end is not a decimal number"},
        {"frequency=0:1:1e-7", "--set frequency=0:1:1e-7: more than 100000 values"},
        // Ends whose difference is beyond 64 bits.
        {"gain=-9e18:9e18:1", "--set gain=-9e18:9e18:1: more than 100000 values"},
        {"gain=9e18:-9e18:-1", "--set gain=9e18:-9e18:-1: more than 100000 values"},
        {"gain=-9e18:9e18:-1", "--set gain=-9e18:9e18:-1: the range's step goes away from its end"},
        {"frequency", "--set frequency: expected KEY=VALUES"},
        {"=8", "--set =8: no KEY before '='"},
    };
    for (const auto& [arg, report] : cases) {
        // The message is compared as well as the type of the exception, which EXPECT_THROW alone
        // would not do. ADD_FAILURE is reached only when parseSet returns, so a malformed text
        // that is accepted cannot pass unnoticed.
        try {
            parseSet(arg);
            ADD_FAILURE() << arg << " was accepted";
        } catch (const RunError& e) {
            EXPECT_EQ(e.what(), report);
        }
    }
}

TEST(SweepGrid, TheLastSetVariesFastestAndFoldersSortInItsOrder) {
    // Two gains, three S and one name make 2 x 3 x 1 = 6 runs. The index counts like an odometer
    // with the last list turning fastest: index 2 is still gain 18 with the third S, and index 3 =
    // 1 x 3 + 0 moves on to gain 20 and starts S again at 0.2.
    const Grid g({{"gain", {"18", "20"}}, {"S", {"0.2", "0.3", "0.4"}}, {"name", {"a b/c"}}});
    ASSERT_EQ(g.size(), 6u);
    EXPECT_EQ(g.values(0), (std::vector<std::string>{"18", "0.2", "a b/c"}));
    EXPECT_EQ(g.values(2), (std::vector<std::string>{"18", "0.4", "a b/c"}));
    EXPECT_EQ(g.values(3), (std::vector<std::string>{"20", "0.2", "a b/c"}));
    // The folder's number is the index plus one, as in the table's run column. The space and the
    // slash of "a b/c" become underscores, so a value cannot open a further level of folders; '=',
    // '-' and '.' stay as they are.
    EXPECT_EQ(g.folderName(0), "1-gain=18-S=0.2-name=a_b_c");
    // The number is padded to the width of the largest one: with ten runs the first is 01, so that
    // a listing by name gives 01 before 10 and keeps the grid's order.
    const Grid ten({{"f", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}}});
    EXPECT_EQ(ten.folderName(0), "01-f=1");
    EXPECT_EQ(ten.folderName(9), "10-f=10");
    EXPECT_THROW(Grid({{"f", {"1"}}, {"f", {"2"}}}), RunError);
    // Neither list is long by itself, but 100 x 1001 = 100100 runs are refused: the limit holds
    // for the product of the lists and not just for each of them.
    EXPECT_THROW(
        Grid({{"a", std::vector<std::string>(100, "1")}, {"b", std::vector<std::string>(1001, "1")}}),
        RunError);
}

// ------------------------------------------------------------ table

std::vector<std::string> linesOf(const SweepTable& t,
                                 void (*format)(const SweepTable&,
                                                const std::function<void(const std::string&)>&)) {
    std::vector<std::string> lines;
    // The formatter hands over one line at a time through the callback, without a line end; the
    // "\r\n" seen in the files of the whole sweeps is added by whoever writes them. Passing the
    // formatter as a function pointer lets csvLines and jsonLines share this helper.
    format(t, [&](const std::string& l) { lines.push_back(l); });
    return lines;
}

TEST(SweepTable, CsvQuotesAndJsonEscapesEveryKindOfText) {
    const Grid grid({{"aperture", {"20 30"}}, {"note", {"a,\"b\""}}});
    RunOutcome o;
    o.status = 1;
    // One report with every awkward kind of byte: a backslash, a tab, the control byte 0x01, the
    // byte 0xff, which cannot occur in UTF-8, and then 0xc3 0xa9, a valid two-byte character that
    // has to survive next to it.
    o.report = "tool: bad \\ name\t\x01 \xff\xc3\xa9";
    // Both numbers are single-precision values widened to double: 76.19999694824219 is the float
    // nearest 76.2. The table has to print the short text that reads back as the same float, 76.2
    // and 0.1, and not the digits of the double.
    o.figures = {{"width", "Width", 76.19999694824219, "mm"}, {"ratio", "Ratio", 0.1f, ""}};
    FigureNames names;
    // The rows are built with the same names object the table is given afterwards, so they must
    // exist before the table is made.
    const std::vector<SweepRow> rows{SweepRow(0, o, names)};
    const SweepTable t(grid, names, rows);
    // A CSV field is quoted only when it holds a comma or a quote, and a quote inside is doubled.
    // The folder name needs quoting too: its quotes became underscores but its comma stayed.
    // Control and invalid bytes pass unchanged, since CSV has no escape for them.
    EXPECT_EQ(
        linesOf(t, csvLines),
        (std::vector<std::string>{"run,folder,aperture,note,status,report,warnings,width [mm],ratio",
                                  "1,\"1-aperture=20_30-note=a,_b_\",20 30,\"a,\"\"b\"\"\",1,tool: bad \\ "
                                  "name\t\x01 \xff\xc3\xa9,,76.2,0.1"}));
    EXPECT_EQ(
        linesOf(t, jsonLines),
        (std::vector<std::string>{
            "[",
            "{\"run\": 1, \"folder\": \"1-aperture=20_30-note=a,_b_\", \"aperture\": \"20 30\", \"note\": "
            "\"a,\\\"b\\\"\", \"status\": 1, \"report\": \"tool: bad \\\\ name\\t\\u0001 \\ufffd\xc3\xa9\", "
            "\"warnings\": \"\", \"width [mm]\": 76.2, \"ratio\": 0.1}",
            "]"}));
}

TEST(SweepTable, FiguresOfEveryRunInTheToolsOrderAndAUnitColumnWhenUnitsDiffer) {
    const Grid grid({{"unit", {"1", "2", "3"}}});
    RunOutcome a, b, c;
    // The first run knows a and c, the third a, b and c. The merged columns must be a, b, c, so b
    // has to be slipped in between two columns already known and not appended at the end.
    a.figures = {{"a", "A", 1, "mm"}, {"c", "C", 3, "dB"}};
    b.status = 2;
    b.report = "tool: no aperture; Stop - Program terminated.";
    c.figures = {{"a", "A", 1, "in"}, {"b", "B", 2, "deg"}, {"c", "C", std::nullopt, "dB"}};
    c.warnings = {"one", "two"};
    FigureNames names;
    const std::vector<SweepRow> rows{SweepRow(0, a, names), SweepRow(1, b, names), SweepRow(2, c, names)};
    // Figure a comes in mm and in inches, so its unit moves from the heading into a column a_unit
    // with a value per row; b and c keep one unit and carry it in the heading. The failed second
    // run leaves warnings, a, a_unit, b and c empty, which gives the five commas after its report.
    // Several warnings share one cell, joined by "; ".
    EXPECT_EQ(linesOf(SweepTable(grid, names, rows), csvLines),
              (std::vector<std::string>{"run,folder,unit,status,report,warnings,a,a_unit,b [deg],c [dB]",
                                        "1,1-unit=1,1,0,,,1,mm,,3",
                                        "2,2-unit=2,2,2,tool: no aperture; Stop - Program terminated.,,,,,",
                                        "3,3-unit=3,3,0,,one; two,1,in,2,"}));
}

// ------------------------------------------------------------ plot

TEST(SweepPlot, OneLinePerSeriesBrokenWhereARunGaveNoValue) {
    PlotSpec spec{"Aperture width", "boxflare, b.rpl: 6 runs", "frequency", "", "aperture_width [mm]", {}};
    spec.series.push_back({"gain=20", {{8, 100.0}, {9, 90.0}, {10, 80.0}}});
    // The missing value at 9 splits this series into two pieces of one point each, at 8 and at 10.
    // A line drawn straight from 8 to 10 would claim a value at 9 that no run gave.
    spec.series.push_back({"gain=22", {{8, 120.0}, {9, std::nullopt}, {10, 95.0}}});
    const std::vector<std::string> lines = drawPlot(spec);
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    std::unique_ptr<testing::Element> root;
    // The drawing is read back as XML and searched as a tree. ASSERT stops the test when it does
    // not parse, since root would be null in the lines below.
    ASSERT_NO_THROW(root = testing::readXml(text));
    std::vector<const testing::Element*> series, polylines, points;
    root->collect([](const auto& e) { return e.attr("class") == "series"; }, series);
    ASSERT_EQ(series.size(), 2u);
    EXPECT_EQ(series[1]->attr("data-name"), "gain=22");
    series[1]->collect([](const auto& e) { return e.name == "polyline"; }, polylines);
    series[1]->collect([](const auto& e) { return e.name == "circle"; }, points);
    EXPECT_EQ(polylines.size(), 0u);  // two single points, no piece of line
    EXPECT_EQ(points.size(), 2u);
    // The points lie on the axes' scale: the ticks of 8 and 10 bound x.
    std::vector<const testing::Element*> first;
    series[0]->collect([](const auto& e) { return e.name == "circle"; }, first);
    ASSERT_EQ(first.size(), 3u);
    // The x values 8, 9 and 10 are evenly spaced, so the circles must be too. The centres are read
    // back from the picture's text, and the small tolerance leaves room for coordinates rounded
    // there.
    const double x8 = std::stod(first[0]->attr("cx")), x9 = std::stod(first[1]->attr("cx")),
                 x10 = std::stod(first[2]->attr("cx"));
    EXPECT_NEAR(x9 - x8, x10 - x9, 0.011);
    EXPECT_NE(text.find(">aperture_width [mm]</text>"), std::string::npos);
}

// ------------------------------------------------------------ whole sweeps over a stand-in tool

// A stand-in for a design tool: the replay file holds "key=value" lines;
// a run asks x and y (and mode when the replay has it), writes out.txt,
// and gives the figures twice_x (mm) and sum; x = 3 is refused.
RunOutcome standInRun(const RunRequest& req, std::atomic<int>* runs = nullptr) {
    // Counted on entry, so the probe and the refused runs count as well. The counter is atomic
    // because runs go on in several threads at once, and it may be null for a caller that has no
    // use for it.
    if (runs) ++*runs;
    std::map<std::string, std::string> answers;
    std::istringstream replay(readFile(req.inputDir / req.replay));
    for (std::string l; std::getline(replay, l);)
        if (l.find('=') != std::string::npos) answers[l.substr(0, l.find('='))] = l.substr(l.find('=') + 1);
    RunOutcome o;
    // The sweep's answers replace those of the replay but add none: a key the replay lacks is left
    // out here and so is missing from askedKeys. That is how the sweep can tell that a dialogue
    // does not ask for mode.
    for (const auto& [k, v] : req.answers)
        if (answers.count(k)) answers[k] = v;
    for (const auto& [k, v] : answers) {
        o.askedKeys.push_back(k);
        o.askedShapes.push_back({{{k == "mode", {}}}});  // x and y reals, the mode a whole number
    }
    o.console = " x? " + answers["x"] + "\n y? " + answers["y"] + "\n";
    // x and y must both be in the replay as numbers: operator[] gives an empty text for a missing
    // key, and stod throws on that.
    const double x = std::stod(answers["x"]), y = std::stod(answers["y"]);
    // The refusal comes after the transcript is set and before out.txt is written, so a refused
    // run leaves a console.out but no output file and no figures. The tests of whole sweeps rely
    // on this order.
    if (x == 3) {
        o.status = 1;
        o.report = "standin: x = 3 is refused";
        return o;
    }
    writeFile(req.dir / "out.txt", answers["x"] + " " + answers["y"] + "\n");
    o.figures = {{"twice_x", "Twice x", 2 * x, "mm"}, {"sum", "Sum of x and y", x + y, ""}};
    return o;
}

// A tool and the environment that finds it, kept together with the counter and the interrupt flag
// they act on. The lambdas hold this and the environment points at the flag, so the object must
// stay where it was built and outlive the sweep; the atomic members already rule out copying it.
struct StandIn {
    std::atomic<int> runs{0};
    std::atomic<bool> interrupted{false};
    // Compared with the number of runs so far, probe included. As that number is at least 1 when
    // it is compared, -1 means no interrupt.
    int interruptAt = -1;
    SweepTool tool{
        "standin",
        {{"x", " x? ", "x", "mm"}, {"y", " y? ", "y", ""}, {"mode", " Mode (1 or 2)? ", "the mode", ""}},
        {}};
    SweepEnvironment env;
    StandIn() {
        tool.run = [this](const RunRequest& r) {
            const RunOutcome o = standInRun(r, &runs);
            // The flag is raised after the run has done its work, so the run that trips it still
            // finishes and keeps its row. The test is for equality, so an exact count needs --jobs
            // 1: with several threads the counter may have moved past the number between the run
            // and this line.
            if (runs == interruptAt) interrupted = true;
            return o;
        };
        env.interrupted = &interrupted;
        // Any other name gives null, which the sweep turns into its "unknown TOOL" report.
        env.findTool = [this](std::string_view n) { return n == "standin" ? &tool : nullptr; };
    }
    // Runs the whole command in this process with dir as its working folder and an empty standard
    // input. Relative names in args, such as the replay and --csv, are therefore found below dir.
    testing::RunResult sweep(const fs::path& dir, std::vector<std::string> args) {
        return testing::runInProcess(
            kFlaresweep, [this](Io& io) { flaresweepFlow(io, env); }, "", args, dir);
    }
};

TEST(SweepRuns, EveryRunInItsFolderAndAFailingRunKeepsItsRow) {
    const fs::path dir = scratchDir("sweep-standin");
    writeFile(dir / "s.rpl", "x=1\ny=10\n");
    StandIn s;
    // Four x times two y make eight runs, and the refusal of x = 3 strikes runs 5 and 6. Three
    // jobs let runs end in any order, yet the table has to come out in the grid's order.
    const auto r = s.sweep(dir, {"standin", "s.rpl", "--set", "x=1:4:1", "--set", "y=10,20", "--jobs", "3"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "flaresweep: 2 of 8 runs did not end normally (see the status and report columns)\n");
    EXPECT_EQ(s.runs, 9);  // the probe and eight runs
    // Without --out the folder takes the replay's name without its extension, here s, and without
    // --csv or --json the table is sweep.csv inside it.
    EXPECT_EQ(readFile(dir / "s/sweep.csv"),
              "run,folder,x,y,status,report,warnings,twice_x [mm],sum\r\n"
              "1,1-x=1-y=10,1,10,0,,,2,11\r\n"
              "2,2-x=1-y=20,1,20,0,,,2,21\r\n"
              "3,3-x=2-y=10,2,10,0,,,4,12\r\n"
              "4,4-x=2-y=20,2,20,0,,,4,22\r\n"
              "5,5-x=3-y=10,3,10,1,standin: x = 3 is refused,,,\r\n"
              "6,6-x=3-y=20,3,20,1,standin: x = 3 is refused,,,\r\n"
              "7,7-x=4-y=10,4,10,0,,,8,14\r\n"
              "8,8-x=4-y=20,4,20,0,,,8,24\r\n");
    EXPECT_EQ(readFile(dir / "s/4-x=2-y=20/out.txt"), "2 20\n");
    EXPECT_EQ(readFile(dir / "s/4-x=2-y=20/console.out"), " x? 2\n y? 20\n");
    EXPECT_FALSE(fs::exists(dir / "s/5-x=3-y=10/out.txt"));
    EXPECT_EQ(readFile(dir / "s/5-x=3-y=10/console.out"), " x? 3\n y? 10\n");
    // Only folders are counted, since the table stands beside them. Eight means that the folder of
    // the probe was taken away again.
    std::size_t entries = 0;
    for (const auto& e : fs::directory_iterator(dir / "s")) entries += e.is_directory() ? 1 : 0;
    EXPECT_EQ(entries, 8u);  // no probe folder left
    fs::remove_all(dir);
}

// A sweep again into the folder of an earlier one replaces each run's
// files; a file in the place of a run's folder, or a folder in the place
// of its transcript, fails that run alone and leaves no partial file.
TEST(SweepRuns, ASweepAgainReplacesTheRunsFiles) {
    const fs::path dir = scratchDir("sweep-again");
    writeFile(dir / "s.rpl", "x=1\ny=10\n");
    StandIn first;
    EXPECT_EQ(first.sweep(dir, {"standin", "s.rpl", "--set", "y=10,20,30"}).status, 0);
    // Run 2 finds a plain file where its folder should be, and run 3 finds a folder where its
    // transcript should be. Run 1 is left alone, to show that the trouble of the others does not
    // reach it.
    fs::remove_all(dir / "s/2-y=20");
    writeFile(dir / "s/2-y=20", "not a folder\n");
    fs::remove(dir / "s/3-y=30/console.out");
    fs::create_directory(dir / "s/3-y=30/console.out");
    // x changes from 1 to 2 between the sweeps, so that files of the first cannot be mistaken for
    // those of the second: out.txt must now read "2 10" and not "1 10".
    writeFile(dir / "s.rpl", "x=2\ny=10\n");
    StandIn again;
    const auto r = again.sweep(dir, {"standin", "s.rpl", "--set", "y=10,20,30"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(readFile(dir / "s/1-y=10/out.txt"), "2 10\n");
    EXPECT_EQ(readFile(dir / "s/1-y=10/console.out"), " x? 2\n y? 10\n");
    EXPECT_EQ(readFile(dir / "s/2-y=20"), "not a folder\n");
    for (const auto& e : fs::directory_iterator(dir / "s/3-y=30"))
        EXPECT_EQ(e.path().filename().string().find(".part"), std::string::npos) << e.path();
    const std::string table = readFile(dir / "s/sweep.csv");
    EXPECT_EQ(table.substr(0, table.find("2,2-y=20")),
              "run,folder,y,status,report,warnings,twice_x [mm],sum\r\n1,1-y=10,10,0,,,4,12\r\n");
    // Only the beginning of this row's report is checked, up to the program's name; run 3 below is
    // compared word for word. Its figures 4 and 32 are still there, because the tool itself had
    // ended normally and the transcript alone could not be put in place.
    EXPECT_NE(table.find("\r\n2,2-y=20,20,1,flaresweep: "), std::string::npos) << table;
    EXPECT_EQ(table.substr(table.find("\r\n3,")),
              "\r\n3,3-y=30,30,1,\"flaresweep: open failure (is a directory), unit 62, file "
              "3-y=30/console.out\",,4,32\r\n");
    fs::remove_all(dir);
}

TEST(SweepRuns, KeyErrorsEndTheSweepBeforeAnyRun) {
    const fs::path dir = scratchDir("sweep-keys");
    writeFile(dir / "s.rpl", "x=1\ny=10\n");
    // Each command must end with exactly this text on the error stream. Some faults show in the
    // arguments alone, such as --jobs 0; others need the probe, which tells what the dialogue
    // asks: mode is a key of the tool, yet this replay has no answer for it. In 1O the second
    // character is the letter O.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"standin", "s.rpl", "--set", "z=1"},
         "flaresweep: --set z: standin has no question of that key (flaresweep standin --keys lists them)\n"},
        {{"standin", "s.rpl", "--set", "mode=1,2"},
         "flaresweep: --set mode: the dialogue of s.rpl does not ask \"Mode (1 or 2)?\"\n"},
        {{"standin", "s.rpl", "--set", "x=1", "--set", "x=2"}, "flaresweep: --set x is given twice\n"},
        {{"standin", "s.rpl", "--set", "x=1", "--plot", "y"},
         "flaresweep: --plot y: not a key of a --set (flaresweep --help shows the usage)\n"},
        {{"standin", "s.rpl", "--set", "x=1,a", "--plot", "x"},
         "flaresweep: --plot x: the value a is not a number\n"},
        // A value its question cannot take, before any run.
        {{"standin", "s.rpl", "--set", "x=1,1O"},
         "flaresweep: --set x=1O: \"1O\" is not a number, in the answer to x\n"},
        {{"standin", "none.rpl"},
         "flaresweep: none.rpl: the replay file cannot be read (No such file or directory)\n"},
        {{"standin", "s.rpl", "--set", "x=1", "--json", "no/t.json"},
         "flaresweep: open failure (No such file or directory), unit 60, file no/t.json\n"},
        {{"standin", "s.rpl", "--out", "s.rpl"},
         "flaresweep: s.rpl: is not a folder; name the folder of the runs with --out\n"},
        {{"stand", "s.rpl"},
         "flaresweep: unknown TOOL stand; one of coneflare, boxflare, ringflare, ribflare, stepflare "
         "(flaresweep "
         "--help shows the usage)\n"},
        {{"standin", "s.rpl", "--jobs", "0"},
         "flaresweep: --jobs 0: a whole number from 1 to 1024 (flaresweep --help shows the usage)\n"},
    };
    for (const auto& [args, report] : cases) {
        StandIn s;
        const auto r = s.sweep(dir, args);
        EXPECT_EQ(r.status, 1) << args.back();
        EXPECT_EQ(r.err, report);
        EXPECT_LE(s.runs, 1);  // at most the probe
        EXPECT_FALSE(fs::exists(dir / "s" / "sweep.csv"));
    }
    fs::remove_all(dir);
}

// --opt=value is --opt value; an option without a value takes none.
TEST(SweepRuns, OptionValuesAfterAnEqualsSign) {
    const fs::path dir = scratchDir("sweep-equals");
    writeFile(dir / "s.rpl", "x=1\ny=10\n");
    StandIn s;
    // Only the first '=' parts option and value: --set=y=10,20 is --set with the value y=10,20.
    // The table named by --csv lands in the folder the sweep started in, not in the folder o of
    // the runs.
    const auto r = s.sweep(dir, {"standin", "s.rpl", "--set=y=10,20", "--out=o", "--jobs=1", "--csv=t.csv"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(dir / "t.csv"),
              "run,folder,y,status,report,warnings,twice_x [mm],sum\r\n"
              "1,1-y=10,10,0,,,2,11\r\n"
              "2,2-y=20,20,0,,,2,21\r\n");
    EXPECT_TRUE(fs::exists(dir / "o/2-y=20/out.txt"));
    StandIn t;
    EXPECT_EQ(t.sweep(dir, {"standin", "--keys=all"}).err,
              "flaresweep: option --keys takes no value (flaresweep --help shows the usage)\n");
    fs::remove_all(dir);
}

TEST(SweepRuns, AnInterruptedSweepKeepsTheFinishedRows) {
    const fs::path dir = scratchDir("sweep-interrupt");
    writeFile(dir / "s.rpl", "x=1\ny=10\n");
    StandIn s;
    // The count reaches 3 at the end of x=2, so x=3 never starts and has neither a folder nor a
    // row. One job makes the order certain; the message then speaks of 2 runs, because the probe
    // is not one of the 10.
    s.interruptAt = 3;  // the probe and two runs
    const auto r = s.sweep(dir, {"standin", "s.rpl", "--set", "x=1:10:1", "--jobs", "1", "--json", "t.json"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "flaresweep: interrupted after 2 of 10 runs; the table holds the finished ones\n");
    // The array is closed properly after the last finished row, so an interrupted table is still
    // valid JSON. The answers to x stand as numbers here, unlike an answer of two values, which is
    // written as a string.
    EXPECT_EQ(
        readFile(dir / "t.json"),
        "[\r\n"
        "{\"run\": 1, \"folder\": \"01-x=1\", \"x\": 1, \"status\": 0, \"report\": \"\", \"warnings\": \"\", "
        "\"twice_x [mm]\": 2, "
        "\"sum\": 11},\r\n"
        "{\"run\": 2, \"folder\": \"02-x=2\", \"x\": 2, \"status\": 0, \"report\": \"\", \"warnings\": \"\", "
        "\"twice_x [mm]\": 4, "
        "\"sum\": 12}\r\n"
        "]\r\n");
    // Naming a JSON file takes the place of the default table, so no sweep.csv is written beside
    // it.
    EXPECT_FALSE(fs::exists(dir / "s/sweep.csv"));
    EXPECT_TRUE(fs::exists(dir / "s/02-x=2/out.txt"));
    EXPECT_FALSE(fs::exists(dir / "s/03-x=3"));
    fs::remove_all(dir);
}

TEST(SweepRuns, ProgressAtATerminalEndsOnTheCountOfEveryRun) {
    const fs::path dir = scratchDir("sweep-progress");
    writeFile(dir / "s.rpl", "x=1\ny=10\n");
    StandIn s;
    s.env.progress = true;
    const auto r = s.sweep(dir, {"standin", "s.rpl", "--set", "y=1,2,3", "--out", "p"});
    EXPECT_EQ(r.status, 0);
    // The carriage return goes back to the start of the line and "\x1b[K" clears what a longer
    // earlier text may have left at its end. The newline comes with the last count alone, which
    // the search below confirms by finding the first newline at the very end.
    const std::string last = "\rflaresweep: 3 of 3 runs\x1b[K\n";
    ASSERT_GE(r.err.size(), last.size());
    EXPECT_EQ(r.err.substr(r.err.size() - last.size()), last);
    EXPECT_EQ(r.err.find("\n"), r.err.size() - 1);  // one line, rewritten
    fs::remove_all(dir);
}

TEST(SweepRuns, KeysHelpAndVersion) {
    const fs::path dir = scratchDir("sweep-help");
    StandIn s;
    auto r = s.sweep(dir, {"standin", "--keys"});
    EXPECT_EQ(r.status, 0);
    // The questions are listed without the blanks around them, and the keys are padded to the
    // longest one, mode, so that the questions line up.
    EXPECT_EQ(r.out, "x     x?\ny     y?\nmode  Mode (1 or 2)?\n");
    r = s.sweep(dir, {"--help"});
    EXPECT_EQ(r.out.rfind("Usage: flaresweep TOOL REPLAY", 0), 0u);
    r = s.sweep(dir, {"--version"});
    EXPECT_EQ(r.out.rfind("flaresweep ", 0), 0u);
    // None of the three commands may leave anything behind in the working folder.
    EXPECT_TRUE(fs::is_empty(dir));
    fs::remove_all(dir);
}

// ------------------------------------------------------------ whole sweeps of the design tools

const fs::path kSource = HORN_SOURCE_DIR;

// The real program's flow with the default environment: the built-in tools, no progress line, no
// interrupt flag, and flaresim found by the sweep's own rule. Being a plain function it can be
// handed to runInProcess as it is.
void sweepFlow(Io& io) { flaresweepFlow(io, SweepEnvironment{}); }

// A file flaresim wrote in a run's folder (--sim): its transcripts and
// its outputs PREFIX-sim.*.
bool fromFlaresim(const fs::path& p) {
    // The stem drops the extension, so flaresim.out and flaresim.err both match by name, and
    // cone-gain-sim.csv matches by its ending. A stem that is just "-sim" has no PREFIX and does
    // not count.
    const std::string stem = p.stem().string();
    return stem == "flaresim" || (stem.size() > 4 && stem.compare(stem.size() - 4, 4, "-sim") == 0);
}

// The files each run wrote must be well formed (the structural check of
// the tools' formats, per run folder), and every picture well-formed XML.
void checkWrittenFiles(const std::map<std::string, std::string>& written) {
    std::map<std::string, std::map<std::string, std::string>> byFolder;
    for (const auto& [name, text] : written) {
        // Names are relative to the case. horn/3-frequency=10/console.out has a parent that itself
        // has a parent, so it lies in a run's folder; horn/sweep.csv does not and is left out, as
        // the check knows the design tools' formats and not the table's. Transcripts and
        // flaresim's files are passed over for the same reason, while pictures are read as XML
        // wherever they lie.
        const fs::path p(name);
        if (p.extension() == ".svg") {
            EXPECT_NO_THROW(testing::readXml(text)) << name;
        } else if (p.parent_path().has_parent_path() && p.filename() != "console.out" &&
                   p.filename() != "console.err" && !fromFlaresim(p)) {
            byFolder[p.parent_path().generic_string()][p.filename().string()] = text;
        }
    }
    for (const auto& [folder, files] : byFolder)
        for (const std::string& fault : testing::checkOutputFiles(files))
            ADD_FAILURE() << folder << ": malformed output: " << fault;
}

// A case folder of testdata/: `args` (one argument a line), the input files
// (copied into a scratch folder, where the sweep runs), `about` (what the
// case shows and where its figures were checked), and `expected/`: the
// sweep's console.out, stderr and status and every file of the tree it
// leaves, compared byte for byte.  HORN_REBASELINE=1 rewrites expected/.
void checkSweepCase(const fs::path& caseDir) {
    testing::FixtureProgram sweep;
    sweep.run = [](const fs::path& dir, const std::vector<std::string>& args) {
        return testing::runInProcess(kFlaresweep, sweepFlow, "", args, dir);
    };
    // These two files are about the case and are not copied with the input files; left in, they
    // would turn up in the tree that is compared with expected/.
    sweep.notInputs = {"args", "about"};
    sweep.checkWritten = checkWrittenFiles;
    testing::checkFixtureCase(caseDir, sweep);
}

// One test for each folder of testdata, so a new case needs a folder and no code. The folder's
// name goes through caseTestName because gtest allows only letters, digits and underscores in a
// test's name, and the folders have hyphens.
class SweepCase : public ::testing::TestWithParam<std::string> {};
TEST_P(SweepCase, MatchesFixture) { checkSweepCase(kSource / "flaresweep/testdata" / GetParam()); }
INSTANTIATE_TEST_SUITE_P(Cases, SweepCase,
                         ::testing::ValuesIn(testing::caseNames(kSource / "flaresweep/testdata")),
                         [](const auto& info) { return testing::caseTestName(info.param); });

// The sweep of a whole-run fixture's replay file passes through that
// fixture's own answers: that run's folder holds the fixture's files.
TEST(SweepAgreement, TheRunOnAFixturesAnswersWritesTheFixturesFiles) {
    const struct {
        std::string sweepCase, runFolder, toolCase;
    } cases[] = {
        {"boxflare-frequency-plot", "horn/3-frequency=10", "boxflare/testdata/gain-fixer1"},
        {"coneflare-grid-json", "grid/3-gain=20-S=0.2", "coneflare/testdata/gain-10ghz"},
    };
    for (const auto& c : cases) {
        // Both sides are stored files and no tool runs here. The test ties two sets of fixtures
        // together: when one of them is rewritten with changed output and the other is not, the
        // two no longer agree.
        const fs::path run = kSource / "flaresweep/testdata" / c.sweepCase / "expected" / c.runFolder;
        const std::map<std::string, std::string> mine = testing::filesBelow(run);
        std::map<std::string, std::string> fixture = testing::filesBelow(kSource / c.toolCase / "expected");
        // The two trees name things differently. A fixture keeps its exit status in a file, which
        // a run's folder does not have, and writes stderr only when there was something on it,
        // whereas a run's folder holds a console.err even when empty. The fixture is brought to
        // the sweep's form before the comparison.
        fixture.erase("status");
        // The fixture's error stream, empty when it has none.
        fixture["console.err"] = fixture.count("stderr") ? fixture["stderr"] : "";
        fixture.erase("stderr");
        EXPECT_EQ(mine, fixture) << c.sweepCase;
    }
}

// The fields of a CSV line without quoted fields.
std::vector<std::string> cells(std::string line) {
    // getline takes the "\n" and leaves the "\r" of the table's line ends, which would otherwise
    // stick to the last cell.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Starting with one empty cell makes the count one more than the number of commas: "1,,2"
    // gives three cells, and a comma at the end gives an empty last one.
    std::vector<std::string> c(1);
    for (char ch : line)
        if (ch == ',')
            c.emplace_back();
        else
            c.back() += ch;
    return c;
}

// Every point of the README sweep's pictures is a cell of its table: the
// figure of the column the picture is named after, in the row of the
// frequency the point stands at.
TEST(SweepAgreement, ThePicturesShowTheTablesFigures) {
    const fs::path dir = kSource / "flaresweep/testdata/boxflare-frequency-plot/expected/horn";
    std::istringstream csv(readFile(dir / "sweep.csv"));
    std::string line;
    std::getline(csv, line);
    const std::vector<std::string> header = cells(line);
    std::map<std::string, std::vector<std::string>> byFrequency;
    while (std::getline(csv, line)) {
        const std::vector<std::string> row = cells(line);
        // Column 2 holds the frequency, after run and folder. The text itself is the key, so a
        // point's data-x has to be written exactly like the cell of the table.
        byFrequency[row.at(2)] = row;
    }
    int pictures = 0;
    // The six columns run, folder, frequency, status, report and warnings come first; the figures
    // start at index 6. The file name takes the heading up to its first blank: "aperture_width
    // [mm]" leads to aperture_width-vs-frequency.svg, and a heading without a unit is used whole.
    for (std::size_t column = 6; column < header.size(); ++column) {
        const std::string key = header[column].substr(0, header[column].find(' '));
        const auto root = testing::readXml(readFile(dir / (key + "-vs-frequency.svg")));
        std::vector<const testing::Element*> points;
        root->collect([](const auto& e) { return e.attr("class") == "point"; }, points);
        // As many points as rows: without this a picture that lacks a point would pass, since the
        // loop below looks only at the points that are there.
        ASSERT_EQ(points.size(), byFrequency.size()) << key;
        for (const testing::Element* p : points)
            EXPECT_EQ(p->attr("data-y"), byFrequency.at(p->attr("data-x")).at(column)) << key;
        ++pictures;
    }
    EXPECT_EQ(pictures, 14);
}

// A replay file's text with line `line` (from 1) replaced.
std::string withLine(const std::string& text, std::size_t line, const std::string& answer) {
    std::istringstream in(text);
    std::string out;
    std::size_t n = 0;
    // Each line gets a newline back, the last one too, even if the text had none. A number outside
    // the text, 0 included, leaves the lines as they were.
    for (std::string l; std::getline(in, l);) out += (++n == line ? answer : l) + "\n";
    return out;
}

// Each run of a sweep against the tool run on its own on a replay file with
// the answers edited in: the same files byte for byte, and the table's
// figures those of the tool's model to the last bit.
TEST(SweepAgreement, EveryRunIsTheToolRunOnTheSameAnswers) {
    struct Tool {
        const DesignTool& tool;
        std::string replay;
        std::vector<std::pair<std::string, std::size_t>> lines;  // key, replay line
        std::vector<std::string> sets;
        std::string extra;  // a file the dialogue reads, beside the replay
    };
    // The entries of lines and of sets must be in the same order: the table's columns follow the
    // --set options, and the cell at 2 + k is put into the replay line of entry k. Values such as
    // "0.26 0.4" are a single answer of two numbers and go into one line.
    const Tool tools[] = {
        {boxflareTool,
         "examples/boxflare-gain.rpl",
         {{"frequency", 3}, {"S", 6}},
         {"frequency=8:12:2", "S=0.26 0.4,0.3 0.45"},
         ""},
        // The input waveguide of 0.5 stays inside the aperture of 2 or 3
        // wavelengths in inches, millimetres and centimetres (in feet and
        // metres it would not: no horn).
        {coneflareTool,
         "examples/coneflare-aperture.rpl",
         {{"aperture", 6}, {"unit", 2}},
         {"aperture=2,3", "unit=1,3,4"},
         ""},
        // The depth list is read from the folder the sweep started in.
        {ringflareTool,
         "examples/ringflare-grasp.rpl",
         {{"frequency", 3}, {"S", 8}},
         {"frequency=9,11", "S=0.2,0.25"},
         "ringflare-grasp.dep"},
    };
    for (const Tool& t : tools) {
        const std::string name(t.tool.name);
        SCOPED_TRACE(name);
        const fs::path dir = scratchDir("sweep-agree-" + name);
        const std::string replay = readFile(kSource / t.replay);
        writeFile(dir / "s.rpl", replay);
        if (!t.extra.empty()) writeFile(dir / t.extra, readFile(kSource / "examples" / t.extra));
        std::vector<std::string> args{name, "s.rpl", "--jobs", "4"};
        for (const std::string& s : t.sets) args.insert(args.end(), {"--set", s});
        const auto r = testing::runInProcess(kFlaresweep, sweepFlow, "", args, dir);
        ASSERT_EQ(r.status, 0) << r.err;

        std::istringstream table(readFile(dir / "s/sweep.csv"));
        std::string line;
        std::getline(table, line);
        const std::vector<std::string> header = cells(line);
        int rows = 0;
        while (std::getline(table, line)) {
            ++rows;
            const std::vector<std::string> row = cells(line);
            ASSERT_EQ(row.size(), header.size());
            std::string edited = replay;
            for (std::size_t k = 0; k < t.lines.size(); ++k)
                edited = withLine(edited, t.lines[k].second, row[2 + k]);
            const fs::path alone = scratchDir("sweep-alone");
            writeFile(alone / "s.rpl", edited);
            if (!t.extra.empty()) writeFile(alone / t.extra, readFile(kSource / "examples" / t.extra));
            // Run alone, the tool is told on its standard input to take its answers from s.rpl.
            // This goes through designFlow and not through the sweep, so the comparison has two
            // separate ways to the same files.
            const auto single = testing::runInProcess(name, designFlow(t.tool), "y\ns.rpl\n", {}, alone);
            std::map<std::string, std::string> files = testing::filesBelow(alone);
            // The inputs are taken out, as a run's folder in the sweep does not hold them, and the
            // two streams are put in under the names of the sweep's transcripts. When extra is
            // empty, erasing the empty name does nothing.
            files.erase("s.rpl");
            files.erase(t.extra);
            files["console.out"] = single.out;
            files["console.err"] = single.err;
            EXPECT_EQ(testing::filesBelow(dir / "s" / row[1]), files) << row[1];

            // The model of the same run, figure by figure.
            std::istringstream in("y\ns.rpl\n");
            // A further run, this time for the model and not its files. It may write into the same
            // folder again, because the files to compare were collected before it began.
            std::ostringstream out, err;
            StreamIo io(in, out, err, {}, alone);
            PromptedInput p(io.io());
            HornModel m;
            t.tool.run(p, m);
            for (const DesignFigure& f : m.figures) {
                // "key [unit]", or "key" and "key_unit" when the unit is swept.
                const std::string column = f.unit.empty() ? f.key : f.key + " [" + f.unit + "]";
                // The heading with its unit is tried first. If it is missing, as when coneflare's
                // unit is swept, the bare key must be there with key_unit right after it, and that
                // next cell must hold this run's unit.
                auto at = std::find(header.begin(), header.end(), column);
                if (at == header.end()) {
                    at = std::find(header.begin(), header.end(), f.key);
                    ASSERT_NE(at, header.end()) << column;
                    ASSERT_EQ(*(at + 1), f.key + "_unit");
                    EXPECT_EQ(row[static_cast<std::size_t>(at - header.begin()) + 1], f.unit);
                }
                const std::string& cell = row[static_cast<std::size_t>(at - header.begin())];
                // A figure without a value must be an empty cell. Otherwise the text is read as a
                // float and then widened, since the model's figures have single precision: "76.2"
                // read straight as a double would differ from the float 76.2 in the last digits
                // and fail an exact comparison.
                if (!f.value)
                    EXPECT_EQ(cell, "") << column;
                else
                    EXPECT_EQ(static_cast<double>(std::strtof(cell.c_str(), nullptr)), *f.value) << column;
            }
            fs::remove_all(alone);
        }
        // The number of rows is checked so that a table cut short cannot pass: 3 x 2 for boxflare,
        // 2 x 3 for coneflare and 2 x 2 for ringflare.
        EXPECT_EQ(rows, name == "boxflare" ? 6 : name == "coneflare" ? 6 : 4);
        fs::remove_all(dir);
    }
}

// ------------------------------------------------------------ flaresim on every run

TEST(SweepSim, TheFiguresOfTheLineNearestTheDesignFrequencyWithTheirUnits) {
    const std::string csv =
        "frequency_ghz,directivity_dbi,beamwidth_3db_e_deg,phase_centre_e_mm,edge_taper_db,"
        "aperture_efficiency,te11_pct,waist_in\r\n"
        "9.000000,19.1,17.7,54.6,-29.9,0.05,,1.5\r\n"
        "10.000000,20.0,16.1,76.0,-37.3,0.04,98.5,1.4\r\n"
        "11.000000,20.7,14.6,85.6,-32.5,0.03,97.0,1.3\r\n";
    // 10.3 lies 0.3 from the line at 10 and 0.7 from the one at 11, so all figures come from the
    // line at 10; nothing is interpolated. The ending of each heading becomes the unit and the
    // rest the key: phase_centre_e_mm turns into sim_phase_centre_e in mm. aperture_efficiency has
    // no such ending and stays whole, without a unit.
    const std::vector<DesignFigure> at10 = simFigures(csv, 10.3);
    const std::vector<DesignFigure> expected = {
        {"sim_frequency", "Simulated frequency", 10.0, "GHz"},
        {"sim_directivity", "Simulated directivity", 20.0, "dBi"},
        {"sim_beamwidth_3db_e", "Simulated beamwidth 3db e", 16.1, "degrees"},
        {"sim_phase_centre_e", "Simulated phase centre e", 76.0, "mm"},
        {"sim_edge_taper", "Simulated edge taper", -37.3, "dB"},
        {"sim_aperture_efficiency", "Simulated aperture efficiency", 0.04, ""},
        {"sim_te11", "Simulated te11", 98.5, "%"},
        {"sim_waist", "Simulated waist", 1.4, "in"},
    };
    EXPECT_EQ(at10, expected);
    // No design frequency: the first line; an empty field is no value.
    const std::vector<DesignFigure> first = simFigures(csv, 0);
    // The line at 9 GHz is the first, and its te11_pct, index 6, is empty: that is no value, not
    // zero. A frequency above the last line takes the last one, so 12 gives 11.
    EXPECT_EQ(first[0].value, 9.0);
    EXPECT_EQ(first[6].value, std::nullopt);
    EXPECT_EQ(simFigures(csv, 12)[0].value, 11.0);

    const std::pair<std::string, std::string> faults[] = {
        {"", "it is empty"},
        {"directivity_dbi\r\n20\r\n", "its first column is not frequency_ghz"},
        {"frequency_ghz,directivity_dbi\r\n", "it holds no frequency"},
        {"frequency_ghz,directivity_dbi\r\n10,20,30\r\n", "line 2 has 3 fields, not 2"},
        {"frequency_ghz,directivity_dbi\r\n10,nan\r\n", "\"nan\" is not a number"},
        {"frequency_ghz,directivity_dbi\r\n,20\r\n", "line 2 has no frequency"},
    };
    for (const auto& [text, reason] : faults) {
        try {
            simFigures(text, 10);
            ADD_FAILURE() << text << " was taken";
        } catch (const RunError& e) {
            EXPECT_EQ(e.what(), reason);
        }
    }
}

TEST(SweepSim, OptionsThatCannotWorkAreRefusedBeforeAnyRun) {
    const fs::path dir = scratchDir("sweep-sim-options");
    writeFile(dir / "s.rpl", "x=1\ny=10\n");
    const std::string usage = " (flaresweep --help shows the usage)\n";
    // The output folder and the input of flaresim belong to the sweep, so options that would
    // redirect them are refused both as two arguments (-o, x) and as one (--cut=a.cut). a/../../k
    // looks relative but works out to ../k, which lies outside the run's folder, where runs would
    // share it.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--sim", "fast"}, "flaresweep: --sim fast: the method is aperture, modes, fdtd or default" + usage},
        {{"--sim-option", "--step=2"}, "flaresweep: --sim-option needs --sim METHOD" + usage},
        {{"--sim-time-limit", "5"}, "flaresweep: --sim-time-limit needs --sim METHOD" + usage},
        {{"--sim", "modes", "--sim-time-limit", "0"},
         "flaresweep: --sim-time-limit 0: a whole number of seconds from 1 to 1000000" + usage},
        {{"--sim", "modes", "--sim-option", "-o", "--sim-option", "x"},
         "flaresweep: --sim-option -o: the sweep names flaresim's input and outputs itself (each run's TOR "
         "file, its outputs beside it)" +
             usage},
        {{"--sim", "aperture", "--sim-option=--cut=a.cut"},
         "flaresweep: --sim-option --cut=a.cut: the sweep names flaresim's input and outputs itself (each "
         "run's TOR file, its outputs beside it)" +
             usage},
        {{"--sim", "aperture", "--sim-option", "--method=modes"},
         "flaresweep: --sim-option --method=modes: name the method with --sim" + usage},
        {{"--sim", "fdtd", "--sim-option", "--keep", "--sim-option", "/tmp/k"},
         "flaresweep: --sim-option --keep /tmp/k: the folder is named inside each run's folder, where every "
         "run keeps its own" +
             usage},
        {{"--sim", "fdtd", "--sim-option", "--keep=a/../../k"},
         "flaresweep: --sim-option --keep=a/../../k: the folder is named inside each run's folder, where "
         "every run keeps its own" +
             usage},
    };
    for (const auto& [options, report] : cases) {
        StandIn s;
        std::vector<std::string> args{"standin", "s.rpl"};
        args.insert(args.end(), options.begin(), options.end());
        const auto r = s.sweep(dir, args);
        EXPECT_EQ(r.status, 1) << options.back();
        EXPECT_EQ(r.err, report);
        // Not even the probe has run: these faults are in the arguments alone, and the check after
        // the loop shows that the folder for the runs was not created either.
        EXPECT_EQ(s.runs, 0);
    }
    EXPECT_FALSE(fs::exists(dir / "s"));
    fs::remove_all(dir);
}

// An executable shell script `name` in `dir`: a stand-in for flaresim.
fs::path standInProgram(const fs::path& dir, const std::string& name, const std::string& body) {
    const fs::path p = dir / name;
    writeFile(p, "#!/bin/sh\n" + body + "\n");
    // writeFile leaves a plain file; without the execute bit the system would refuse to start it
    // as a program.
    fs::permissions(p, fs::perms::owner_exec, fs::perm_options::add);
    return p;
}

// The sweep of coneflare's example over `gains`, with --sim and `options`,
// flaresim being `program` (the one the rule finds when empty).
struct SimSweep {
    testing::RunResult result;
    std::vector<std::vector<std::string>> rows;  // with the header first
    // Row 0 is the heading, so runs count from 1 as in the table. A column that is missing comes
    // back as a text that says so, which makes a comparison fail with a readable message. The
    // table must have a heading line: the tests assert the number of rows before they call this.
    std::string at(std::size_t row, const std::string& column) const {
        const auto c = std::find(rows[0].begin(), rows[0].end(), column);
        return c == rows[0].end() ? "(no column " + column + ")"
                                  : rows.at(row).at(static_cast<std::size_t>(c - rows[0].begin()));
    }
};

SimSweep simSweep(const fs::path& dir, const std::string& gains, const std::vector<std::string>& options,
                  const fs::path& program = {}, const std::atomic<bool>* interrupted = nullptr) {
    writeFile(dir / "cone.rpl", readFile(kSource / "examples/coneflare-gain.rpl"));
    SweepEnvironment env;
    env.flaresim = program;
    env.interrupted = interrupted;
    // The arguments end with --sim, so the first entry of options has to be the method; further
    // options follow it.
    std::vector<std::string> args{"coneflare", "cone.rpl", "--set", "gain=" + gains, "--sim"};
    args.insert(args.end(), options.begin(), options.end());
    SimSweep s;
    s.result = testing::runInProcess(
        kFlaresweep, [&](Io& io) { flaresweepFlow(io, env); }, "", args, dir);
    // When the sweep ended without a table, rows stays empty and the test can report that itself.
    std::istringstream table(fs::exists(dir / "cone/sweep.csv") ? readFile(dir / "cone/sweep.csv") : "");
    std::string line;
    while (std::getline(table, line)) {
        // Quoted fields (a report with a comma) as they stand.
        std::vector<std::string> row(1);
        bool quoted = false;
        // The last character is the "\r" of the line end and is left off. A comma counts as a
        // separator only outside quotes, and the quotes themselves are dropped. A doubled quote
        // switches the state twice, so the cells are still parted correctly, though the quote is
        // missing from the text.
        for (char ch : line.substr(0, line.size() - 1)) {
            if (ch == '"') quoted = !quoted;
            if (ch == ',' && !quoted)
                row.emplace_back();
            else if (ch != '"')
                row.back() += ch;
        }
        s.rows.push_back(row);
    }
    return s;
}

// A flaresim run that fails, in any way, makes its row a failure with the
// reason, and the other runs go on; the stand-in fails the 18 dB run alone
// and runs the real flaresim for the others.
TEST(SweepSim, AFailingFlaresimRunIsThatRowsFailureWithItsReason) {
    const fs::path flaresim = findFlaresim();
    ASSERT_FALSE(flaresim.empty()) << "no flaresim in the build tree";
    ASSERT_EQ(flaresim.filename(), "flaresim");
    const struct {
        std::string failure;  // what the stand-in does in the 18 dB run's folder
        std::vector<std::string> options;
        std::string report;
    } cases[] = {
        {"echo 'flaresim: cone-gain.tor: line 3: no horn' >&2; exit 1",
         {},
         "flaresim: cone-gain.tor: line 3: no horn"},
        {"exit 3", {}, "flaresweep: flaresim ended with status 3"},
        {"kill -KILL $$", {}, "flaresweep: flaresim ended by signal SIGKILL"},
        {"exit 0", {}, "flaresweep: cone-gain-sim.csv: cannot be read (No such file or directory)"},
        {"printf 'x,y\\r\\n1,2\\r\\n' > cone-gain-sim.csv; exit 0",
         {},
         "flaresweep: cone-gain-sim.csv of flaresim: its first column is not frequency_ghz"},
        {"exec sleep 60",
         {"--sim-time-limit", "1"},
         "flaresweep: flaresim did not end within 1 s (--sim-time-limit) and was ended"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failure);
        const fs::path dir = scratchDir("sweep-sim-fails");
        const fs::path program = standInProgram(
            dir, "flaresim",
            "case \"$PWD\" in *gain=18) " + c.failure + ";; esac\nexec '" + flaresim.string() + "' \"$@\"");
        std::vector<std::string> options{"aperture", "--sim-option", "--step=2"};
        options.insert(options.end(), c.options.begin(), c.options.end());
        const auto start = std::chrono::steady_clock::now();
        const SimSweep s = simSweep(dir, "18,20", options, program);
        // The script that sleeps would take 60 s. Staying below 20 s shows that the limit of 1 s
        // really ended it and that the sweep did not wait for it.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        EXPECT_EQ(s.result.status, 1);
        EXPECT_EQ(s.result.err,
                  "flaresweep: 1 of 2 runs did not end normally (see the status and report columns)\n");
        ASSERT_EQ(s.rows.size(), 3u);
        EXPECT_EQ(s.at(1, "status"), "1");
        // The row's status and report now speak of flaresim, yet the design was finished before it
        // started, so its figures stay in the row and just the sim_ cells are empty.
        EXPECT_EQ(s.at(1, "report"), c.report);
        EXPECT_EQ(s.at(1, "flare_angle [degrees]"), "15.800884");  // the design's figures stay
        EXPECT_EQ(s.at(1, "sim_directivity [dBi]"), "");
        EXPECT_EQ(s.at(2, "status"), "0");
        EXPECT_EQ(s.at(2, "report"), "");
        EXPECT_EQ(s.at(2, "sim_frequency [GHz]"), "10");
        EXPECT_NE(s.at(2, "sim_directivity [dBi]"), "");
        fs::remove_all(dir);
    }
}

// The real flaresim refusing an option: every row fails with its report,
// and the design figures are there.
TEST(SweepSim, FlaresimsOwnReportIsTheRowsReport) {
    const fs::path dir = scratchDir("sweep-sim-refused");
    // 180 / 7 is not whole, so flaresim itself turns the step down. The sweep passes options it
    // does not know through unchecked, and such a mistake shows in the rows and not before the
    // runs.
    const SimSweep s = simSweep(dir, "18", {"modes", "--sim-option", "--step=7"});
    EXPECT_EQ(s.result.status, 1);
    ASSERT_EQ(s.rows.size(), 2u);
    EXPECT_EQ(s.at(1, "report"),
              "flaresim: --step 7: 180 degrees is not a whole number of such steps (0.01 to 90) (flaresim "
              "--help shows the usage)");
    // The report is flaresim's own line, taken without its newline and without the sweep's name in
    // front; the full error stream stays in the run's folder.
    EXPECT_EQ(readFile(dir / "cone/1-gain=18/flaresim.err"), s.at(1, "report") + "\n");
    EXPECT_EQ(s.at(1, "flare_angle [degrees]"), "15.800884");
    fs::remove_all(dir);
}

// A TOR file named like an option is still flaresim's input.
TEST(SweepSim, ATorFileNamedLikeAnOptionIsTheInput) {
    const fs::path dir = scratchDir("sweep-sim-dash");
    writeFile(dir / "cone.rpl", readFile(kSource / "examples/coneflare-gain.rpl"));
    const auto r = testing::runInProcess(
        kFlaresweep, sweepFlow, "",
        {"coneflare", "cone.rpl", "--set", "tor_file=-h.tor", "--sim", "default", "--sim-option", "--step=5"},
        dir);
    EXPECT_EQ(r.status, 0) << r.err;
    // flaresim's outputs take the TOR file's name without its extension: -h.tor gives -h-sim.csv.
    // Their presence shows that the name was read as a file and not as an option.
    EXPECT_TRUE(fs::exists(dir / "cone/1-tor_file=-h.tor/-h-sim.csv"));
    fs::remove_all(dir);
}

// A run that writes CHAMP rows has no TOR file for flaresim.
TEST(SweepSim, ARunWithoutATorFileFailsItsRow) {
    const fs::path dir = scratchDir("sweep-sim-champ");
    writeFile(dir / "ring.rpl", readFile(kSource / "examples/ringflare-champ.rpl"));
    const auto r =
        testing::runInProcess(kFlaresweep, sweepFlow, "", {"ringflare", "ring.rpl", "--sim", "default"}, dir);
    EXPECT_EQ(r.status, 1);
    const std::string table = readFile(dir / "ring/sweep.csv");
    // Without --set the grid has a single run, whose folder is just "1", so the row begins with
    // run 1, folder 1 and status 1. The design's figures follow the report and the empty warnings,
    // starting with 2.5.
    EXPECT_NE(table.find("\r\n1,1,1,flaresweep: the run wrote no TOR file for flaresim,,2.5,"),
              std::string::npos)
        << table;
    EXPECT_FALSE(fs::exists(dir / "ring/1/flaresim.out"));
    fs::remove_all(dir);
}

// The sweep's interrupt ends the flaresim runs under way.
TEST(SweepSim, TheSweepsInterruptEndsFlaresim) {
    const fs::path dir = scratchDir("sweep-sim-interrupt");
    const fs::path program = standInProgram(dir, "flaresim", "exec sleep 60");
    std::atomic<bool> interrupted{false};
    // The flag is raised from a second thread while the main one is inside the sweep, which is why
    // it is atomic. Half a second leaves time for both runs to have their flaresim started; a run
    // that had not started would have no row, and the table is expected to hold two.
    std::thread interrupt([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        interrupted = true;
    });
    const auto start = std::chrono::steady_clock::now();
    const SimSweep s = simSweep(dir, "18,20", {"default", "--jobs", "2"}, program, &interrupted);
    // Joined before any assertion that could leave the test: destroying a thread that can still be
    // joined ends the whole program, and the thread writes to a local variable.
    interrupt.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(s.result.status, 1);
    ASSERT_EQ(s.rows.size(), 3u);
    for (std::size_t r = 1; r <= 2; ++r)
        EXPECT_EQ(s.at(r, "report"), "flaresweep: flaresim was ended by the sweep's interrupt");
    fs::remove_all(dir);
}

// The whole-run case coneflare-sim-reflector: each row's flaresim columns
// are flaresim's own CSV line for that run's TOR file, run on its own.
TEST(SweepSim, TheColumnsAreFlaresimsOwnFiguresForTheRunsTorFile) {
    const fs::path flaresim = findFlaresim();
    ASSERT_FALSE(flaresim.empty());
    const fs::path expected = kSource / "flaresweep/testdata/coneflare-sim-reflector/expected/cone";
    std::istringstream table(readFile(expected / "sweep.csv"));
    std::string line;
    std::getline(table, line);
    const std::vector<std::string> header = cells(line);
    int rows = 0;
    while (std::getline(table, line)) {
        const std::vector<std::string> row = cells(line);
        SCOPED_TRACE(row[1]);
        const fs::path alone = scratchDir("sweep-sim-alone");
        writeFile(alone / "cone-gain.tor", readFile(expected / row[1] / "cone-gain.tor"));
        // The options repeat those of the stored case, since other settings would give other
        // figures. 10:10:1 is a single frequency, so the CSV has one line of values after its
        // heading and no nearest line has to be chosen.
        const auto r = testing::runProcess(flaresim, "",
                                           {"cone-gain.tor", "--method", "aperture", "--step", "5",
                                            "--frequencies", "10:10:1", "--reflector", "0.4"},
                                           alone);
        ASSERT_EQ(r.status, 0) << r.err;
        std::istringstream csv(readFile(alone / "cone-gain-sim.csv"));
        std::string head, values;
        std::getline(csv, head);
        std::getline(csv, values);
        const std::vector<std::string> names = cells(head), numbers = cells(values);
        ASSERT_EQ(names.size(), numbers.size());
        // The column "sim_edge_taper [dB]" is flaresim's "edge_taper_db":
        // its key and one ending for the unit.
        std::size_t compared = 0;
        for (std::size_t c = 0; c < header.size(); ++c) {
            if (header[c].rfind("sim_", 0) != 0) continue;
            // For "sim_edge_taper [dB]" the blank is at 14, so ten characters from position 4 give
            // "edge_taper". Without a blank the length is huge and substr stops at the end of the
            // text.
            const std::string key = header[c].substr(4, header[c].find(' ') - 4);
            // A name matches when it is the key itself or the key with one more part after an
            // underscore. "edge" would therefore not match "edge_taper_db", because another
            // underscore follows: a shorter key cannot take the column of a longer one.
            const auto k = std::find_if(names.begin(), names.end(), [&](const std::string& n) {
                return n == key ||
                       (n.rfind(key + "_", 0) == 0 && n.find('_', key.size() + 1) == std::string::npos);
            });
            ASSERT_NE(k, names.end()) << header[c];
            const std::string& number = numbers[static_cast<std::size_t>(k - names.begin())];
            // Both texts are read as doubles and must be equal, so the table may write a number in
            // another form, such as 10 for 10.000000, but may not lose digits.
            if (number.empty())
                EXPECT_EQ(row[c], "") << *k;
            else
                EXPECT_EQ(std::strtod(row[c].c_str(), nullptr), std::strtod(number.c_str(), nullptr)) << *k;
            ++compared;
        }
        EXPECT_EQ(compared, names.size());  // every figure of flaresim, edge taper and efficiencies too
        ++rows;
        fs::remove_all(alone);
    }
    EXPECT_EQ(rows, 3);
}

// ------------------------------------------------------------ faults

bool holdsTemporary(const fs::path& dir) {
    // Files still being written carry ".part" in their names until they are complete. The search
    // goes through all levels, as tables and the runs' files lie at different depths.
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.path().filename().string().find(".part") != std::string::npos) return true;
    return false;
}

// A replay whose dialogue names its TOR file outside the run's folder (by
// an absolute name or through "..") is refused in one line before any run,
// and the file it names is never touched, not even by the trial run.
TEST(SweepFaults, AFileNamedOutsideTheRunsFolderIsNeverTouched) {
    const fs::path dir = scratchDir("sweep-outside");
    // The process number keeps test programs that run at the same time from using one another's
    // file in the shared /tmp.
    const std::string outside = "/tmp/horn-sweep-" + std::to_string(::getpid()) + ".tor";
    // From a folder two levels below /tmp, ../../x.tor would be /tmp/x.tor. Its presence is noted
    // first and compared at the end, so a file that was there already does not make the test fail.
    const bool tmpHadOne = fs::exists("/tmp/x.tor");
    const std::string replay = readFile(kSource / "examples/coneflare-aperture.rpl");
    for (const std::string& name : {outside, std::string("../../x.tor")}) {
        writeFile(outside, "the user's\n");
        writeFile(dir / "x.tor", "the user's\n");
        // The name of the TOR file is changed inside the replay's text and nothing else. If the
        // example no longer held that name, find would give npos and replace would throw, so the
        // test cannot go on with an unchanged replay.
        std::string text = replay;
        text.replace(text.find("cone-aperture.tor"), std::string("cone-aperture.tor").size(), name);
        writeFile(dir / "a.rpl", text);
        const auto r = testing::runInProcess(
            kFlaresweep, [](Io& io) { flaresweepFlow(io, SweepEnvironment{}); }, "",
            {"coneflare", "a.rpl", "--set", "frequency=10,11"}, dir);
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_EQ(r.err, "flaresweep: a.rpl: the dialogue writes " + name +
                             " outside the run's folder, where every run would replace the last one's; name "
                             "it without a folder\n");
        EXPECT_EQ(readFile(outside), "the user's\n") << name;
        EXPECT_EQ(readFile(dir / "x.tor"), "the user's\n") << name;
        EXPECT_FALSE(fs::exists(dir / "a")) << name;
    }
    EXPECT_EQ(fs::exists("/tmp/x.tor"), tmpHadOne);
    fs::remove(outside);
    fs::remove_all(dir);
}

// A replay that is no regular file is refused at once.
TEST(SweepFaults, AReplayThatIsNoFileIsRefusedAtOnce) {
    const fs::path dir = scratchDir("sweep-special");
    // Opening a pipe for reading blocks until someone opens it for writing, which nobody does
    // here, and /dev/zero has no end. The kind of file must be known before it is opened or read;
    // otherwise this test would hang instead of failing.
    ASSERT_EQ(::mkfifo((dir / "pipe.rpl").c_str(), 0600), 0);
    const std::pair<std::string, std::string> cases[] = {
        {"pipe.rpl", "not a regular file"}, {"/dev/zero", "not a regular file"}, {".", "Is a directory"}};
    for (const auto& [name, why] : cases) {
        StandIn s;
        const auto r = s.sweep(dir, {"standin", name, "--set", "x=1,2"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "flaresweep: " + name + ": the replay file cannot be read (" + why + ")\n");
        EXPECT_EQ(s.runs, 0);
    }
    fs::remove_all(dir);
}

// Two sweeps into one folder at once: each keeps every row (repeated
// races, a bounded number of rounds).
TEST(SweepFaults, TwoSweepsIntoOneFolderKeepEveryRow) {
    const fs::path dir = scratchDir("sweep-two");
    writeFile(dir / "s.rpl", "x=1\ny=10\n");
    for (int round = 0; round < 20; ++round) {
        StandIn a, b;
        testing::RunResult ra, rb;
        std::thread ta([&] {
            ra = a.sweep(dir, {"standin", "s.rpl", "--set", "y=1:8:1", "--csv", "a.csv"});
        });
        std::thread tb([&] {
            rb = b.sweep(dir, {"standin", "s.rpl", "--set", "y=1:8:1", "--csv", "b.csv"});
        });
        // Both threads write their results through references, so the results may be read only
        // after both joins; the ASSERTs, which leave the test, come later still.
        ta.join();
        tb.join();
        ASSERT_EQ(ra.status, 0) << "round " << round << ": " << ra.err;
        ASSERT_EQ(rb.status, 0) << "round " << round << ": " << rb.err;
    }
    EXPECT_FALSE(holdsTemporary(dir));
    fs::remove_all(dir);
}

// A second signal ends the sweep at once, while its runs are under way:
// its message, exit status 1, and no temporary (sweep.csv's among them)
// left in the folder.
TEST(SweepFaults, ASecondSignalLeavesNoTemporary) {
    const std::pair<int, int> signals[] = {{SIGINT, SIGINT}, {SIGINT, SIGHUP}, {SIGHUP, SIGTERM}};
    for (const auto& [first, second] : signals) {
        const fs::path dir = scratchDir("sweep-signals");
        writeFile(dir / "s.rpl", "x=1\ny=10\n");
        // The sweep runs in a child process: its signal handlers and its sudden end must not touch
        // the test program. What the child leaves in the folder is all that can be examined,
        // besides its status and error stream.
        testing::ChildRun run(dir, [] {
            static std::atomic<bool> interrupted{false};
            endOnSignals(kFlaresweep, &interrupted);
            // The runs (not the trial run) wait for ever, once started.
            static SweepTool tool{"standin", {{"x", " x? ", "x", ""}}, {}};
            tool.run = [](const RunRequest& r) {
                // The probe has to answer normally, for no run starts before it has ended. It is
                // known by the name of its folder.
                if (r.dir.string().find("flaresweep-probe") != std::string::npos) return standInRun(r);
                writeFile(r.dir / "started", "");
                // pause returns once a signal has been handled, so it stands in a loop: after the
                // first signal the runs keep waiting and cannot end on their own, and it is left
                // to the second signal to end the process.
                for (;;) ::pause();
            };
            SweepEnvironment env;
            env.interrupted = &interrupted;
            env.findTool = [](std::string_view) { return &tool; };
            // argv must be writable text ending in a null pointer, hence the arrays instead of
            // string literals; the count of 5 leaves the null out.
            char a0[] = "flaresweep", a1[] = "standin", a2[] = "s.rpl", a3[] = "--set", a4[] = "x=1,2";
            char* argv[] = {a0, a1, a2, a3, a4, nullptr};
            return runMain(kFlaresweep, 5, argv, [&](Io& io) { flaresweepFlow(io, env); });
        });
        // Both conditions matter: a run must be under way and a temporary must exist, or the later
        // check that none is left would prove nothing.
        EXPECT_TRUE(run.waitFor([&] { return fs::exists(dir / "s/1-x=1/started") && holdsTemporary(dir); }));
        // The short wait between the signals lets the first be handled. Two equal signals sent at
        // once may merge into one, as pending standard signals are not queued, and the sweep would
        // then go on waiting for its runs.
        run.signal(first);
        ::usleep(50000);
        run.signal(second);
        const testing::RunResult r = run.end();
        EXPECT_EQ(r.status, 1) << first << " " << second;
        // "; nothing written" follows unless the test process (forked with
        // it) committed files before.
        const std::string message =
            std::string("flaresweep: interrupted by ") + (second == SIGINT   ? "SIGINT"
                                                          : second == SIGHUP ? "SIGHUP"
                                                                             : "SIGTERM");
        // The message names the second signal, the one that ended the sweep: SIGINT followed by
        // SIGHUP must report SIGHUP.
        EXPECT_TRUE(r.err == message + "; nothing written\n" || r.err == message + "\n") << r.err;
        EXPECT_FALSE(holdsTemporary(dir)) << first << " " << second;
        EXPECT_FALSE(fs::exists(dir / "s/sweep.csv"));
        fs::remove_all(dir);
    }
}

}  // namespace
}  // namespace horn
