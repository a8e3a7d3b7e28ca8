/*
 * Turns a run's figures and samples into text: the console table, the CSV heading and lines, the
 * cut file and a description of the aperture in words. The table and the CSV draw on one list of
 * columns, rebuilt from the run at each call, so a column added there appears in both. A column
 * pairs its headings with a function that picks one value by frequency index, and an absent figure
 * travels as an empty optional until the writer chooses its text. Only the cut text reads the
 * samples, so a field's samples may be dropped once that text is made.
 */
#include "sim_writers.hpp"

#include <cmath>
#include <span>

#include "cut_file.hpp"
#include "numform.hpp"
#include "svg_writer.hpp"

namespace horn::sim {

namespace {

std::string fixed(double v, int decimals, const char* what) { return svg::fixedText(v, decimals, what); }

// A column of the table and the CSV file.
struct Column {
    std::string heading;  // table
    std::string csvName;
    // Decimals in the table; csvLine adds two, so a column with 2 here shows 12.34 in the table
    // and 12.3412 in the CSV.
    int decimals;
    // A plain function pointer, so the functions below cannot capture anything: the run, the
    // frequency's index and arg are all they get.
    std::optional<double> (*value)(const SimRun&, std::size_t, int);
    // Handed to value as its last argument: the cut for beamwidths and edge tapers, the position
    // in the field's list for a further figure, and 0 where the function ignores it.
    int arg;
    const char* absent = "-";  // the table's text for an absent figure (the CSV leaves it empty)
};

std::optional<double> frequency(const SimRun& r, std::size_t i, int) { return r.figures[i].frequencyGHz; }
std::optional<double> directivity(const SimRun& r, std::size_t i, int) { return r.figures[i].directivityDbi; }
std::optional<double> bw3(const SimRun& r, std::size_t i, int cut) { return r.figures[i].beamwidth3[cut]; }
std::optional<double> bw10(const SimRun& r, std::size_t i, int cut) { return r.figures[i].beamwidth10[cut]; }
std::optional<double> xpol(const SimRun& r, std::size_t i, int) { return r.figures[i].crossPolar45Db; }
std::optional<double> pcE(const SimRun& r, std::size_t i, int) { return r.figures[i].phaseCentreE; }
std::optional<double> pcH(const SimRun& r, std::size_t i, int) { return r.figures[i].phaseCentreH; }
std::optional<double> pcAxisE(const SimRun& r, std::size_t i, int) { return r.figures[i].axisPhaseCentreE; }
std::optional<double> pcAxisH(const SimRun& r, std::size_t i, int) { return r.figures[i].axisPhaseCentreH; }
std::optional<double> taper(const SimRun& r, std::size_t i, int cut) { return r.figures[i].edgeTaperDb[cut]; }
// The k-th further figure of frequency i. The columns are made from the first field's list, so a
// field with a shorter list gives an absent figure instead of a read past its end. Position alone
// pairs the two; the names are not compared.
std::optional<double> extra(const SimRun& r, std::size_t i, int k) {
    const std::vector<ExtraFigure>& e = r.fields[i].extra;
    if (k >= static_cast<int>(e.size())) return std::nullopt;
    return e[static_cast<std::size_t>(k)].value;
}

std::vector<Column> columns(const SimRun& r) {
    const std::string u = r.setup.unit;
    std::vector<Column> c = {
        {"f GHz", "frequency_ghz", 4, frequency, 0},
        {"D dBi", "directivity_dbi", 2, directivity, 0},
        {"3dB E", "beamwidth_3db_e_deg", 1, bw3, kCutE},
        {"3dB 45", "beamwidth_3db_45_deg", 1, bw3, kCut45},
        {"3dB H", "beamwidth_3db_h_deg", 1, bw3, kCutH},
        {"10dB E", "beamwidth_10db_e_deg", 1, bw10, kCutE},
        {"10dB 45", "beamwidth_10db_45_deg", 1, bw10, kCut45},
        {"10dB H", "beamwidth_10db_h_deg", 1, bw10, kCutH},
        {"XP45 dB", "cross_polar_45_db", 1, xpol, 0, "none"},
        {"PC E " + u, "phase_centre_e_" + u, 3, pcE, 0},
        {"PC H " + u, "phase_centre_h_" + u, 3, pcH, 0},
        {"PCax E " + u, "axis_phase_centre_e_" + u, 3, pcAxisE, 0},
        {"PCax H " + u, "axis_phase_centre_h_" + u, 3, pcAxisH, 0},
    };
    // These columns exist only when the run has an edge angle, so the number of columns differs
    // between runs but not between the lines of one run.
    if (r.edgeAngleDeg) {
        c.push_back({"ET E dB", "edge_taper_e_db", 2, taper, kCutE});
        c.push_back({"ET 45 dB", "edge_taper_45_db", 2, taper, kCut45});
        c.push_back({"ET H dB", "edge_taper_h_db", 2, taper, kCutH});
    }
    // The first field alone decides the further columns. With no field computed yet there are
    // none, so a CSV heading has to be made after the first field is there to match its lines.
    if (!r.fields.empty())
        for (std::size_t k = 0; k < r.fields[0].extra.size(); ++k) {
            const ExtraFigure& e = r.fields[0].extra[k];
            c.push_back({e.heading.empty() ? e.name : e.heading, e.name, 3, extra, static_cast<int>(k)});
        }
    return c;
}

// A text that fills the width still gets one blank in front, so that it cannot run into its
// neighbour, at the price of shifting the rest of the line. With width 9, "12.50" gets four blanks
// and "123456789" becomes ten characters.
std::string rightAligned(const std::string& s, std::size_t width) {
    return s.size() >= width ? " " + s : std::string(width - s.size(), ' ') + s;
}

}  // namespace

std::string apertureText(const HornSetup& s) {
    const std::string u = " " + s.unit;
    if (!s.isCircular())
        return "aperture " + fixed(s.pyramidal.height, 3, "aperture height") + " x " +
               fixed(s.pyramidal.width, 3, "aperture width") + u + ", slant radii E " +
               fixed(s.pyramidal.slantRadiusE, 3, "slant radius") + u + ", H " +
               fixed(s.pyramidal.slantRadiusH, 3, "slant radius") + u;
    std::string t = "aperture radius " + fixed(s.circular.radius, 4, "aperture radius") + u;
    // A slant length that is not finite means a horn without flare; neither the angle nor the
    // length is printed then.
    if (std::isfinite(s.circular.slantLength))
        t += ", flare half-angle " + fixed(s.circular.flareHalfAngleDeg, 2, "flare angle") +
             " deg, slant length " + fixed(s.circular.slantLength, 3, "slant length") + u;
    else
        t += ", no flare";
    return t;
}

std::string consoleTable(const SimRun& r) {
    std::string out = " " + r.setup.file + ": " + r.setup.geometryName + ", " + hornKindText(r.setup.kind) +
                      " in " + r.setup.mode.name() + ", " + apertureText(r.setup) + "\n";
    out += " " + r.methodAbout;
    if (r.edgeAngleDeg) out += "; edge taper at " + fixed(*r.edgeAngleDeg, 2, "edge angle") + " deg";
    out += "\n";
    const std::vector<Column> cols = columns(r);
    std::vector<std::size_t> widths;
    std::string head;
    for (const Column& c : cols) {
        // At least nine characters, and one more than the heading so that headings stay apart:
        // "10dB 45" (7 characters) gets 9, "PCax E mm" (9) gets 10.
        widths.push_back(std::max<std::size_t>(9, c.heading.size() + 1));
        head += rightAligned(c.heading, widths.back());
    }
    out += head + "\n";
    for (std::size_t i = 0; i < r.figures.size(); ++i) {
        std::string line;
        for (std::size_t k = 0; k < cols.size(); ++k) {
            const std::optional<double> v = cols[k].value(r, i, cols[k].arg);
            line += rightAligned(v ? fixed(*v, cols[k].decimals, cols[k].csvName.c_str()) : cols[k].absent,
                                 widths[k]);
        }
        out += line + "\n";
    }
    return out;
}

std::string csvHeading(const SimRun& r) {
    std::string head;
    for (const Column& c : columns(r)) head += (head.empty() ? "" : ",") + c.csvName;
    return head;
}

std::string csvLine(const SimRun& r, std::size_t i) {
    const std::vector<Column> cols = columns(r);
    std::string line;
    for (std::size_t k = 0; k < cols.size(); ++k) {
        // The comma depends on the position and not on the value, so an absent figure leaves an
        // empty field and the later ones stay under their headings.
        if (k > 0) line += ',';
        const std::optional<double> v = cols[k].value(r, i, cols[k].arg);
        if (v) line += fixed(*v, cols[k].decimals + 2, cols[k].csvName.c_str());
    }
    return line;
}

// Has to come after cutFileText for the same field, which reads the angles and samples released
// here. Each swap hands the memory to a temporary that frees it at the end of its statement.
void dropSamples(FrequencyField& field) {
    // (an assignment of an empty vector would keep the memory)
    std::vector<double>().swap(field.thetaDeg);
    for (Cut& c : field.cuts) {
        std::vector<std::complex<double>>().swap(c.co);
        std::vector<std::complex<double>>().swap(c.cx);
    }
    // Here the cuts go as a whole, while the elements of field.cuts stay in place with only their
    // samples emptied.
    std::vector<Cut>().swap(field.phiCuts);
}

// One cut per phi, appended to a single text. The field must still hold its samples, since the
// start angle is read from the front of thetaDeg.
std::string cutFileText(const SimRun& r, std::size_t frequency) {
    std::string text;
    const FrequencyField& f = r.fields[frequency];
    const bool planes = !r.sampling.phiDeg.empty();
    // Both arms are made spans so that the conditional has one type and no cut is copied.
    for (const Cut& c : planes ? std::span<const Cut>(f.phiCuts) : std::span<const Cut>(f.cuts)) {
        formats::FieldCut cut;
        // The directivity is a plain ratio turned into decibels here, 100 giving 20.0000 dBi; the
        // floor of 1e-300 turns a zero into -3000 instead of minus infinity.
        cut.text = "Field data in cuts, " + r.setup.geometryName + ", " + r.methodName +
                   " method, f = " + fixed(f.frequencyGHz, 6, "frequency") +
                   " GHz, phi = " + fixed(c.phiDeg, 1, "phi") + " deg, Ludwig-3 co and cx, directivity " +
                   fixed(10 * std::log10(std::max(f.directivity, 1e-300)), 4, "directivity") + " dBi";
        cut.start = f.thetaDeg.front();
        // The format carries a start and a step instead of the angles, so the first two stand for
        // an evenly spaced row; a single sample gets step 0.
        cut.step = f.thetaDeg.size() > 1 ? f.thetaDeg[1] - f.thetaDeg[0] : 0;
        cut.constant = c.phiDeg;
        cut.components = formats::CutComponents::Ludwig3;
        cut.kind = formats::CutKind::Polar;
        cut.first = c.co;
        cut.second = c.cx;
        formats::appendCutText(text, cut);
    }
    return text;
}

}  // namespace horn::sim
