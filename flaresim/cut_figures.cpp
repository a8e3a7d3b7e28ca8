/*
 * Computes reflector and beam figures from the field cuts in a file and reports them as a printed
 * table and a CSV file. cutFileRun reads the file and, for each frequency, has cutPattern check
 * the cuts and turn them into a FeedPattern; FeedField then gives the directivity and
 * ReflectorFigures the further figures. The rows are gathered before any output, so a frequency
 * refused with a RunError leaves neither table nor CSV file. Table and CSV share one list of
 * columns, taken from the first frequency.
 */
#include "cut_figures.hpp"

#include <algorithm>
#include <cmath>

#include "numform.hpp"
#include "output_file.hpp"
#include "svg_writer.hpp"

namespace horn::sim {

namespace {

using formats::CutComponents;
using formats::FieldCut;

// The file number of the CSV file in an open or write failure report.
constexpr int kCsvUnit = 32;

std::string fixed(double v, int decimals, const char* what) { return svg::fixedText(v, decimals, what); }

std::string cutName(const std::string& file, const FieldCut& c) {
    return file + ": the cut at line " + std::to_string(c.line) + " (phi = " + plainReal(c.constant) +
           " deg)";
}

std::string gridText(const FieldCut& c) {
    return "theta from " + plainReal(c.start) + " deg in steps of " + plainReal(c.step) + " (" +
           std::to_string(c.size()) + " samples)";
}

// Compares with a small tolerance, since start and step may differ in their last digits. The
// step's tolerance is relative to b's step, so a zero step matches only zero.
bool sameGrid(const FieldCut& a, const FieldCut& b) {
    return a.size() == b.size() && std::abs(a.start - b.start) <= 1e-9 * std::max(1.0, std::abs(a.start)) &&
           std::abs(a.step - b.step) <= 1e-9 * std::abs(a.step);
}

// Puts one space before text that fills its column, so that neighbouring values never run
// together.
std::string rightAligned(const std::string& s, std::size_t width) {
    return s.size() >= width ? " " + s : std::string(width - s.size(), ' ') + s;
}

}  // namespace

// Checks every cut before building anything, because the single theta list taken from the first
// cut serves them all. The checks on the grid itself then need to look at that first cut only.
reflector::FeedPattern cutPattern(const formats::CutFrequency& frequency, const std::string& file,
                                  std::optional<double> rimDeg) {
    reflector::FeedPattern p;
    // Makes the wavelength the unit of length for all that is computed from the pattern.
    p.wavelength = 1;
    if (frequency.cuts.empty()) throw RunError(file + ": holds no cut");
    const FieldCut& first = frequency.cuts.front();
    for (const FieldCut& c : frequency.cuts) {
        if (c.kind != formats::CutKind::Polar)
            throw RunError(cutName(file, c) + ": is a conical cut; the reflector figures need polar cuts");
        if (c.components != CutComponents::Ludwig3 && c.components != CutComponents::ThetaPhi)
            throw RunError(cutName(file, c) + ": holds " + formats::firstComponentName(c.components) +
                           " and " + formats::secondComponentName(c.components) + " (ICOMP " +
                           std::to_string(static_cast<int>(c.components)) +
                           "); the reflector figures need Ludwig-3 (3) or theta-phi (1) components");
        if (!sameGrid(c, first))
            throw RunError(cutName(file, c) + ": " + gridText(c) + ", the cut at line " +
                           std::to_string(first.line) + " " + gridText(first) +
                           ": the cuts of a frequency must share one theta grid");
    }
    // Written as a negation so that a step that is not a number is refused too.
    if (!(first.step > 0) || first.size() < 2)
        throw RunError(cutName(file, first) + ": " + gridText(first) +
                       ": theta must increase over two samples at least");
    bool axis = false;
    for (std::size_t i = 0; i < first.size(); ++i) {
        p.thetaDeg.push_back(first.angle(i));
        // The tolerance scales with the step. A grid from -1 in steps of 0.3 passes from -0.1 to
        // 0.2 and so has no axis sample.
        axis = axis || std::abs(first.angle(i)) < 1e-6 * first.step;
    }
    if (!axis)
        throw RunError(cutName(file, first) + ": " + gridText(first) +
                       " holds no sample on the axis (theta = 0)");
    // The reach of the shorter side through the axis (or the one side).
    const double last = first.angle(first.size() - 1);
    // A grid from -60 to 90 reaches only 60, as the rim must be covered on both sides; one from 0
    // to 90 reaches 90.
    const double reach = first.start < -1e-6 * first.step ? std::min(-first.start, last) : last;
    if (rimDeg && reach < *rimDeg - 1e-9)
        throw RunError(cutName(file, first) + ": stops at theta = " + plainReal(reach) +
                       " deg, before the rim at " + fixed(*rimDeg, 2, "rim angle") + " deg");
    for (const FieldCut& c : frequency.cuts) {
        reflector::PatternCut pc;
        pc.phiDeg = c.constant;
        const double phi = c.constant * reflector::kDeg;
        for (std::size_t i = 0; i < c.size(); ++i) {
            if (c.components == CutComponents::Ludwig3) {
                pc.co.push_back(c.first[i]);
                pc.cx.push_back(c.second[i]);
            } else {
                // Ludwig-3 from E_theta, E_phi at (theta, phi).
                pc.co.push_back(c.first[i] * std::cos(phi) - c.second[i] * std::sin(phi));
                // For E_theta = f cos phi and E_phi = -f sin phi the two sums give co = f and cx =
                // 0, a purely co-polar field at every phi.
                pc.cx.push_back(c.first[i] * std::sin(phi) + c.second[i] * std::cos(phi));
            }
        }
        p.cuts.push_back(std::move(pc));
    }
    return p;
}

// Failures surface as exceptions: no status is returned, and the CSV file is opened only when all
// rows are complete.
void cutFileRun(Io& io, const std::string& file, const std::string& prefix, const ReflectorOptions& options) {
    const formats::CutFile cuts = formats::readCutFile(io.dir / file, file);
    // The front() calls on frequencies and rows below rely on this check.
    if (cuts.frequencies.empty()) throw RunError(file + ": holds no cut");
    const std::optional<double> rim = rimHalfAngleDeg(options);
    ReflectorFigures reflector(options, file, kWavelengthUnit);
    struct Row {
        std::optional<double> frequencyGHz;
        double directivityDbi;
        std::vector<ExtraFigure> extra;
    };
    std::vector<Row> rows;
    for (const formats::CutFrequency& f : cuts.frequencies) {
        const reflector::FeedPattern pattern = cutPattern(f, file, rim);
        const reflector::FeedField feed(pattern);
        const double total = feed.totalPower();
        // Guards the division and the logarithm that follow; the negated form also catches values
        // that are not numbers.
        if (!(total > 0 && feed.axisPower() > 0))
            throw RunError(cutName(file, f.cuts.front()) + ": the pattern holds no power on the axis");
        // With an axis power of 1 and a total of 4 pi / 10 the ratio is 10, hence 10 dBi.
        Row row{f.frequencyGHz, 10 * std::log10(4 * reflector::kPi * feed.axisPower() / total), {}};
        // A frequency the file does not give is passed on as 0 here, while the row keeps it empty
        // and shows it as missing.
        reflector.add(pattern, f.frequencyGHz.value_or(0), row.extra);
        rows.push_back(std::move(row));
    }

    // The table and the CSV file: the same columns.
    std::vector<std::string> headings = {"f GHz", "D dBi"}, names = {"frequency_ghz", "directivity_dbi"};
    // Later rows are matched to these columns by position, so each frequency must yield the same
    // figures in the same order and no more than the first.
    for (const ExtraFigure& e : rows.front().extra) {
        headings.push_back(e.heading.empty() ? e.name : e.heading);
        names.push_back(e.name);
    }
    const FieldCut& c0 = cuts.frequencies.front().cuts.front();
    const std::size_t count = cuts.frequencies.size();
    std::string table =
        " " + file + ": " + std::to_string(count) + (count == 1 ? " frequency" : " frequencies") + " of " +
        std::to_string(cuts.frequencies.front().cuts.size()) + " polar cuts, " + gridText(c0) + "\n";
    if (const std::string words = reflector.words(); !words.empty())
        table += " " + words + "; lengths in wavelengths\n";
    std::vector<std::size_t> widths;
    std::string head;
    for (const std::string& h : headings) {
        // One more than the heading's length leaves a space before it; nine is the least width.
        widths.push_back(std::max<std::size_t>(9, h.size() + 1));
        head += rightAligned(h, widths.back());
    }
    table += head + "\n";
    std::vector<std::string> csv;
    std::string csvHead;
    for (const std::string& n : names) csvHead += (csvHead.empty() ? "" : ",") + n;
    csv.push_back(csvHead);
    for (const Row& r : rows) {
        std::vector<std::optional<double>> values = {r.frequencyGHz, r.directivityDbi};
        for (const ExtraFigure& e : r.extra) values.push_back(e.value);
        std::string line, csvLine;
        for (std::size_t k = 0; k < values.size(); ++k) {
            // Frequency, directivity and the rest get 4, 2 and 3 decimals in the table and two
            // more in the CSV file.
            const int decimals = k == 0 ? 4 : k == 1 ? 2 : 3;
            // A missing value is "-" in the table but an empty cell in the CSV file, where the
            // comma still holds its place.
            line += rightAligned(values[k] ? fixed(*values[k], decimals, names[k].c_str()) : "-", widths[k]);
            if (k > 0) csvLine += ',';
            if (values[k]) csvLine += fixed(*values[k], decimals + 2, names[k].c_str());
        }
        table += line + "\n";
        csv.push_back(csvLine);
    }

    // The table is printed after the commit, so a write failure that throws is not preceded by
    // results on the screen.
    OutputFile out(io.dir, prefix + ".csv", kCsvUnit);
    for (const std::string& l : csv) out.line(l);
    out.commit();
    io.out.write(table);
}

}  // namespace horn::sim
