// flaresim --cut on cut files the test writes: a cos^q feed in two cut
// layouts against Kildal's closed forms, and the refusals of files the
// figures cannot come from.
#include "cut_figures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>

#include "flaresim.hpp"
#include "kildal_closed_form.hpp"
#include "program_checks.hpp"
#include "test_files.hpp"
#include "whole_run.hpp"

namespace horn {
namespace {

namespace fs = std::filesystem;
using formats::Complex;
using testing::readFile;
using testing::scratchDir;
using testing::writeFile;

// Used to turn the degrees of the cut files into the radians that the field functions take.
constexpr double kPi = 3.14159265358979323846;

// A cut file of one frequency: the polar cuts `phis`, theta from `from` to
// `to` in `step`, the field (first, second) of f(theta, phi).
std::string cutText(const std::vector<double>& phis, double from, double to, double step,
                    formats::CutComponents components,
                    const std::function<std::pair<Complex, Complex>(double, double)>& f) {
    // The frequency is stated only in each cut's text, "f = 10 GHz"; the cosine test expects to
    // get that 10 back in its CSV row. All cuts built here go into one frequency.
    formats::CutFrequency frequency;
    for (double phi : phis) {
        formats::FieldCut c;
        c.text = "Field data in cuts, test feed, f = 10 GHz, phi = " + std::to_string(phi);
        c.start = from;
        c.step = step;
        c.constant = phi;
        c.components = components;
        // The 1e-9 keeps the sample at `to` when repeated addition overshoots slightly. From -180
        // to 180 in steps of 0.5 this gives 721 samples.
        for (double t = from; t <= to + 1e-9; t += step) {
            const auto [a, b] = f(t * kPi / 180, phi * kPi / 180);
            c.first.push_back(a);
            c.second.push_back(b);
        }
        frequency.cuts.push_back(c);
    }
    return formats::cutFileText(formats::CutFile{{frequency}});
}

// Zero from 90 degrees on, so the feed radiates forwards only. Without the condition an even q
// would give a second, equal beam to the rear.
double cosineQ(double theta, int q) { return std::cos(theta) > 0 ? std::pow(std::cos(theta), q) : 0; }

// Maps the heading line of a CSV text to its first data line; further lines are ignored. "a,b"
// over "1," gives only a = 1: an empty cell is left out, so that at() on it throws and fails the
// test instead of reading as zero.
std::map<std::string, double> csvRow(const std::string& text) {
    const std::size_t end = text.find("\r\n");
    // Both lists start with one empty cell. In the loops a comma opens a new cell and any other
    // character is appended to the last one.
    std::vector<std::string> head(1), values(1);
    for (char c : text.substr(0, end)) c == ',' ? head.emplace_back() : head.back() += c;
    // Starts after the two characters of the line end and stops before the next, so no carriage
    // return reaches the last cell.
    for (char c : text.substr(end + 2, text.find("\r\n", end + 2) - end - 2))
        c == ',' ? values.emplace_back() : values.back() += c;
    std::map<std::string, double> row;
    for (std::size_t k = 0; k < head.size() && k < values.size(); ++k)
        if (!values[k].empty()) row[head[k]] = std::stod(values[k]);
    return row;
}

// cos^q(theta), x-polarised, E = H: as Ludwig-3 on the cuts 0, 45, 90
// through the axis, and as E_theta = f cos phi, E_phi = -f sin phi on
// eight half cuts from the axis (the trapezoid rule in phi).
TEST(FlaresimCut, CosineFeedGivesKildalsEfficienciesInEitherLayout) {
    const fs::path dir = scratchDir("flaresim-cut-cosine");
    // Three beam widths from broad to narrow, each in both layouts. The expected values do not
    // depend on the layout, so a fault in the theta-phi conversion or in the phi weights would
    // show up in one of them only.
    for (int q : {2, 6, 12})
        for (bool ludwig : {true, false}) {
            SCOPED_TRACE("q " + std::to_string(q) + (ludwig ? " Ludwig-3" : " theta-phi"));
            const std::string text =
                ludwig ? cutText({0, 45, 90}, -180, 180, 0.5, formats::CutComponents::Ludwig3,
                                 [q](double t, double) {
                                     return std::pair<Complex, Complex>{cosineQ(t, q), 0.0};
                                 })
                       : cutText({0, 45, 90, 135, 180, 225, 270, 315}, 0, 180, 0.5,
                                 formats::CutComponents::ThetaPhi, [q](double t, double p) {
                                     return std::pair<Complex, Complex>{cosineQ(t, q) * std::cos(p),
                                                                        -cosineQ(t, q) * std::sin(p)};
                                 });
            writeFile(dir / "feed.cut", text);
            const testing::RunResult r = testing::runInProcess(
                kFlaresim, flaresimFlow, "", {"--cut", "feed.cut", "--reflector", "0.5", "-o", "out"}, dir);
            ASSERT_EQ(r.status, 0) << r.err;
            const std::map<std::string, double> row = csvRow(readFile(dir / "out.csv"));
            // The rim half angle is 2 atan(1 / (4 f/D)), which for the f/D of 0.5 given to
            // --reflector is 2 atan(0.5), about 53.13 deg.
            const reflector::testing::Kildal k = reflector::testing::kildalCosine(q, 2 * std::atan(0.5));
            // The closed form 2 (2q + 1) gives 10 for q = 2, exactly 10 dBi, and 50 for q = 12,
            // about 16.99 dBi.
            EXPECT_NEAR(row.at("directivity_dbi"), 10 * std::log10(2 * (2 * q + 1)), 1e-4);
            EXPECT_NEAR(row.at("spillover_efficiency"), k.spillover, 1e-4);
            EXPECT_NEAR(row.at("aperture_efficiency"), k.aperture, 1e-4);
            // The field is real and has no cross-polar part, so phase and polarisation cost
            // nothing and the aperture efficiency is spillover times illumination.
            EXPECT_NEAR(row.at("illumination_efficiency"), k.aperture / k.spillover, 1e-4);
            // cos theta0 = 0.6 at f/D 0.5.
            EXPECT_NEAR(row.at("edge_taper_db"), 20 * q * std::log10(0.6), 1e-3);
            // A tolerance of 0 asks for exactly 10.
            EXPECT_NEAR(row.at("frequency_ghz"), 10, 0);
        }
    // A failed ASSERT_EQ leaves the test earlier, so the directory then stays with the files of
    // the failing case.
    fs::remove_all(dir);
}

// Each case gives the input files, the arguments and the full message expected. All the files come
// from one sound feed, altered in a single respect, so that only the check under test can refuse
// them.
TEST(FlaresimCut, FilesTheFiguresCannotComeFromAreRefused) {
    // Two cuts, at 0 and 90 deg, in steps of 1 deg. The range is left to the caller: (0, 40) stops
    // short of the rim and (1, 90) misses the axis.
    auto feed = [](double from, double to) {
        return cutText({0, 90}, from, to, 1, formats::CutComponents::Ludwig3, [](double t, double) {
            return std::pair<Complex, Complex>{cosineQ(t, 4), 0.0};
        });
    };
    std::string mixed = feed(0, 90);
    mixed += cutText({45}, 0, 90, 2, formats::CutComponents::Ludwig3, [](double t, double) {
        return std::pair<Complex, Complex>{cosineQ(t, 4), 0.0};
    });
    std::string conical = feed(0, 90);
    conical.replace(conical.find("    3    1    2"), 15, "    3    2    2");
    // Ends the refusals of a wrong command line; those about a file's content end without it.
    const std::string usage = " (flaresim --help shows the usage)\n";
    testing::checkRefusals(
        kFlaresim, flaresimFlow,
        {
            {"a cut that stops before the rim",
             {{"feed.cut", feed(0, 40)}},
             {"--cut", "feed.cut", "--reflector", "0.5"},
             "flaresim: feed.cut: the cut at line 1 (phi = 0 deg): stops at theta = 40 deg, before the rim "
             "at "
             "53.13 deg\n"},
            {"a file of no cut",
             {{"feed.cut", ""}},
             {"--cut", "feed.cut", "--gaussian"},
             "flaresim: feed.cut: line 1: holds no cut\n"},
            {"cuts on two grids",
             {{"feed.cut", mixed}},
             {"--cut", "feed.cut", "--gaussian"},
             "flaresim: feed.cut: the cut at line 187 (phi = 45 deg): theta from 0 deg in steps of 2 (46 "
             "samples), the cut at line 1 theta from 0 deg in steps of 1 (91 samples): the cuts of a "
             "frequency "
             "must share one theta grid\n"},
            {"a conical cut",
             {{"feed.cut", conical}},
             {"--cut", "feed.cut", "--gaussian"},
             "flaresim: feed.cut: the cut at line 1 (phi = 0 deg): is a conical cut; the reflector figures "
             "need "
             "polar cuts\n"},
            {"no sample on the axis",
             {{"feed.cut", feed(1, 90)}},
             {"--cut", "feed.cut", "--gaussian"},
             "flaresim: feed.cut: the cut at line 1 (phi = 0 deg): theta from 1 deg in steps of 1 (90 "
             "samples) "
             "holds no sample on the axis (theta = 0)\n"},
            {"a cut file and a TOR file",
             {{"feed.cut", feed(0, 90)}},
             {"--cut", "feed.cut", "horn.tor"},
             "flaresim: --cut feed.cut and horn.tor: give one of them" + usage},
            {"no figure asked",
             {{"feed.cut", feed(0, 90)}},
             {"--cut", "feed.cut"},
             "flaresim: --cut feed.cut: give --reflector or --gaussian (the figures to compute)" + usage},
            {"a horn option",
             {{"feed.cut", feed(0, 90)}},
             {"--cut", "feed.cut", "--gaussian", "--step", "2"},
             "flaresim: --cut takes only --reflector, --focus-shift, --copolar, --gaussian and -o" + usage},
        },
        "feed-sim.csv");
}

}  // namespace
}  // namespace horn
