/*
 * Turns one horn input text into a HornSetup: frequencies in GHz, the waveguide mode, the port's
 * size and the aperture geometry, with lengths in the horn's own unit. readHornSetup drives it:
 * the text is parsed once into a figure (outline or mesh nodes) and once into a TOR document, and
 * the helpers then draw on one or both. The helpers fill a shared HornSetup in a fixed order,
 * since lengths need the kind and unit, and the circular aperture needs the port radius. Bad input
 * ends in view::refuse, which the code relies on not to return, with a message naming the file.
 */
#include "horn_setup.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "constants.hpp"
#include "numform.hpp"
#include "run.hpp"
#include "tor_reader.hpp"

namespace horn::sim {

namespace fs = std::filesystem;

namespace {

std::string at(int line) { return "line " + std::to_string(line) + ": "; }

// Looks up an object that must be present. The dereference after the test holds because refuse
// does not come back.
const tor::Object& object(const tor::Document& doc, const std::string& name, const std::string& file) {
    const tor::Object* o = doc.find(name);
    if (!o) view::refuse(file, "holds no object " + name);
    return *o;
}

// Wraps a lookup that may give null, so callers can chain it straight into numberOf or lengthIn.
// The message gives the line of the enclosing object, as an absent value has no line of its own.
const tor::Value& need(const tor::Value* v, const tor::Object& o, const std::string& what,
                       const std::string& file) {
    if (!v) view::refuse(file, at(o.line) + o.name + " has no " + what);
    return *v;
}

// The number that begins a value ("9.00000E+00 GHz", "1"), with the unit
// that follows it, if any.
double numberOf(const tor::Value& v, const std::string& what, const std::string& file,
                std::string* unit = nullptr) {
    // The empty test must come before words[0] is read below.
    if (v.kind != tor::Value::Kind::Words || v.words.empty())
        view::refuse(file, at(v.line) + what + " is not a number");
    const std::optional<double> x = tor::number(v.words[0]);
    if (!x) view::refuse(file, at(v.line) + what + " " + v.text + " is not a number");
    // A bare number gives an empty unit, which lengthIn accepts and the frequency reader refuses.
    if (unit) *unit = v.words.size() > 1 ? v.words[1] : "";
    return *x;
}

int wholeNumberOf(const tor::Value& v, const std::string& what, const std::string& file) {
    const double x = numberOf(v, what, file);
    // NaN fails the first test, as it is unequal to itself, and infinity fails the second. The 1e9
    // limit also keeps the cast below within a 32-bit int.
    if (x != std::floor(x) || std::abs(x) > 1e9)
        view::refuse(file, at(v.line) + what + " " + v.text + " is not a whole number");
    return static_cast<int>(x);
}

std::vector<double> frequencies(const tor::Document& doc, const std::string& file) {
    const tor::Object& o = object(doc, "frequency", file);
    const tor::Value& range = need(tor::member(o, "frequency_range"), o, "frequency_range", file);
    if (range.kind != tor::Value::Kind::Struct)
        view::refuse(file, at(range.line) + "frequency_range is not a struct");
    // Reads one end of the range and scales it to GHz, so "9000 MHz" gives 9000 * 1e-3 = 9. The
    // two ends may use different units, but each must state one.
    auto ghz = [&](const char* field) {
        std::string unit;
        const double f = numberOf(need(tor::field(range, field), o, field, file), field, file, &unit);
        double scale = 0;
        if (unit == "GHz")
            scale = 1;
        else if (unit == "MHz")
            scale = 1e-3;
        else if (unit == "kHz")
            scale = 1e-6;
        else if (unit == "Hz")
            scale = 1e-9;
        else
            view::refuse(
                file, at(range.line) + std::string(field) + " has no frequency unit (GHz, MHz, kHz or Hz)");
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // values.
        if (!(f * scale > 0) || !std::isfinite(f * scale))
            view::refuse(file, at(range.line) + std::string(field) + " is not a frequency above 0");
        return f * scale;
    };
    const double start = ghz("start_frequency");
    const double stop = ghz("end_frequency");
    const int n =
        wholeNumberOf(need(tor::field(range, "number_of_frequencies"), o, "number_of_frequencies", file),
                      "number_of_frequencies", file);
    if (n < 1 || n > kMaxFrequencies)
        view::refuse(file, at(range.line) + "number_of_frequencies " + std::to_string(n) +
                               " is not from 1 to " + std::to_string(kMaxFrequencies));
    std::vector<double> out;
    // Evenly spaced with both ends included: 8 to 12 GHz with n = 5 gives 8, 9, 10, 11, 12. A
    // single frequency is the start, which also avoids dividing by n - 1 = 0.
    for (int i = 0; i < n; ++i) out.push_back(n == 1 ? start : start + (stop - start) * i / (n - 1));
    return out;
}

// The mode the excitation refers to (else the file's only mode object).
WaveguideMode mode(const tor::Document& doc, const std::string& file) {
    const tor::Object* m = nullptr;
    if (const tor::Object* ex = doc.find("mom_waveguide_excitation")) {
        // Just the first excitation of the sequence is consulted. If its waveguide_mode is a
        // reference, the object it names must exist; a dangling name is refused rather than passed
        // on to the search below.
        const tor::Value* seq = tor::member(*ex, "excitations");
        if (seq && seq->kind == tor::Value::Kind::Sequence && !seq->items.empty()) {
            const tor::Value* ref = tor::field(seq->items[0], "waveguide_mode");
            if (ref && ref->kind == tor::Value::Kind::Ref) m = &object(doc, ref->words[0], file);
        }
    }
    // Reached when no excitation gave a reference. The loop does not stop at a match, so the last
    // mode object in the document is the one kept.
    if (!m)
        for (const tor::Object& o : doc.objects)
            if (o.type == "circular_waveguide_mode" || o.type == "rectangular_waveguide_mode") m = &o;
    if (!m) view::refuse(file, "holds no waveguide mode object");
    WaveguideMode w;
    // A feed horn's port modes have small indices; a larger one would only
    // send the search for its Bessel zero on for ever.
    auto index = [&](const char* what) {
        const tor::Value& v = need(tor::member(*m, what), *m, what, file);
        const int i = wholeNumberOf(v, what, file);
        if (i < 0 || i > kMaxModeIndex)
            view::refuse(file, at(v.line) + m->name + " " + what + " " + v.text + " is not from 0 to " +
                                   std::to_string(kMaxModeIndex));
        return i;
    };
    w.m = index("m_index");
    w.n = index("n_index");
    const tor::Value& type = need(tor::member(*m, "mode_type"), *m, "mode_type", file);
    // The whole text is compared, case included, so "te" is refused.
    if (type.text != "TE" && type.text != "TM")
        view::refuse(file, at(type.line) + m->name + " mode_type " + type.text + " is neither TE nor TM");
    w.te = type.text == "TE";
    return w;
}

// Gives a length in the horn's unit, so s.unit and s.unitMetres must be set before the call. A
// number without a unit is taken to be in the horn's unit already. Otherwise it goes through
// metres: 25.4 mm for a horn in inches is 25.4 * 0.001 / 0.0254 = 1.
double lengthIn(const tor::Value& v, const std::string& what, const HornSetup& s) {
    std::string unit;
    const double x = numberOf(v, what, s.file, &unit);
    if (unit.empty() || unit == s.unit) return x;
    const double from = view::unitFactor(unit);
    if (from == 0) view::refuse(s.file, at(v.line) + what + " " + v.text + " has no length unit");
    return x * from / s.unitMetres;
}

void readPort(const tor::Document& doc, HornSetup& s) {
    const tor::Object& port = object(doc, "port", s.file);
    if (s.isCircular()) {
        s.portRadius = lengthIn(need(tor::member(port, "radius"), port, "radius", s.file), "port radius", s);
        if (!(s.portRadius > 0)) view::refuse(s.file, at(port.line) + "the port radius is not above 0");
    } else {
        // x goes with height and y with width, the same pairing pyramidalAperture uses for the
        // mesh.
        s.portHeight = lengthIn(need(tor::member(port, "x_dimension"), port, "x_dimension", s.file),
                                "port x_dimension", s);
        s.portWidth = lengthIn(need(tor::member(port, "y_dimension"), port, "y_dimension", s.file),
                               "port y_dimension", s);
    }
    s.portZ = s.figure.portZ;
}

// ------------------------------------------------------------ circular

void circularAperture(HornSetup& s) {
    const std::vector<ProfilePoint>& nodes = s.figure.outline;
    double zAperture = -std::numeric_limits<double>::infinity(), size = 0;
    for (const ProfilePoint& n : nodes) {
        zAperture = std::max(zAperture, n.z);
        size = std::max({size, std::abs(n.z), std::abs(n.rho)});
    }
    // Tolerance for comparing coordinates, scaled to the largest one so that it works in whatever
    // unit the file uses: a horn reaching 200 mm gets 0.0002 mm.
    const double near = 1e-6 * size;
    // The aperture: the inner radius where the outline reaches furthest
    // forward.
    std::size_t ap = nodes.size();
    // ap == nodes.size() means none found yet. Taking the smallest radius in the front plane picks
    // the inner edge of a rim with thickness: of nodes at 50 and 52, the one at 50. Nodes on the
    // axis are passed over.
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].z >= zAperture - near && nodes[i].rho > near &&
            (ap == nodes.size() || nodes[i].rho < nodes[ap].rho))
            ap = i;
    if (ap == nodes.size())
        view::refuse(s.file, "profile " + s.geometryName + " has no aperture off the axis");
    const double a = nodes[ap].rho;
    if (a <= s.portRadius * (1 + 1e-6))
        view::refuse(s.file, "profile " + s.geometryName + ": the aperture radius " + plainReal(a) +
                                 " is not larger than the port radius " + plainReal(s.portRadius));

    // The flare: the slope (a - rho) / (z_aperture - z) of the cone from the
    // aperture rim.  A smooth or Potter horn ends in one conical wall: the
    // segment into the aperture node from its inner neighbour.  The
    // corrugations of the other two kinds have their tips on the cone and
    // their slots outside it: the steepest line from the rim to any inner
    // node off the port's bore.
    double slope = 0;
    const bool cone = s.kind == HornKind::SmoothConical || s.kind == HornKind::Potter;
    if (cone) {
        const ProfilePoint* inner = nullptr;
        // The outline may run in either direction, so both neighbours are tried; one in the
        // aperture plane belongs to the rim's face and is skipped. When ap is 0, ap - 1 wraps
        // round to the largest size_t and the bounds test drops it.
        for (std::size_t k : {ap - 1, ap + 1})
            if (k < nodes.size() && nodes[k].z < zAperture - near && (!inner || nodes[k].rho < inner->rho))
                inner = &nodes[k];
        if (inner) slope = (a - inner->rho) / (nodes[ap].z - inner->z);
    } else {
        // With the rim at rho 50, z 100, a tip at rho 30, z 60 gives 20 / 40 = 0.5, while a slot
        // bottom at rho 35 there gives 15 / 40 = 0.375, so the maximum follows the tips. The z
        // test keeps the divisor above 0.
        for (const ProfilePoint& n : nodes)
            if (n.z < zAperture - near && n.rho >= s.portRadius * (1 - 1e-6) && n.rho <= a)
                slope = std::max(slope, (a - n.rho) / (nodes[ap].z - n.z));
    }
    s.circular.radius = a;
    // A wall that does not open towards the aperture has no apex behind it, so its slant length is
    // infinite, and dividing by sin(0) is avoided. For a = 50 and slope 0.5 the half angle is
    // about 26.57 degrees and the slant length about 111.8.
    if (slope > 1e-9) {
        const double halfAngle = std::atan(slope);
        s.circular.flareHalfAngleDeg = halfAngle * 180 / std::numbers::pi;
        s.circular.slantLength = a / std::sin(halfAngle);
    } else {
        s.circular.slantLength = std::numeric_limits<double>::infinity();
    }
}

// ------------------------------------------------------------ pyramidal

void pyramidalAperture(HornSetup& s) {
    const std::vector<view::MeshNode>& nodes = s.figure.meshNodes;
    double zAperture = -std::numeric_limits<double>::infinity(), size = 0;
    for (const view::MeshNode& n : nodes) {
        zAperture = std::max(zAperture, n.z);
        size = std::max({size, std::abs(n.x), std::abs(n.y), std::abs(n.z)});
    }
    const double near = 1e-6 * size;
    // The aperture: the nodes of the aperture plane nearest the axis; the
    // throat: the plane nearest the aperture behind it that holds the
    // innermost nodes (the waveguide's corners).
    double hx = std::numeric_limits<double>::infinity(), hy = hx, tx = hx, ty = hx;
    // Absolute values fold the corners on both sides of the axis together, so the minima are half
    // dimensions. x and y are minimised separately, here and for the nodes behind the aperture.
    for (const view::MeshNode& n : nodes) {
        if (n.z >= zAperture - near) {
            hx = std::min(hx, std::abs(n.x));
            hy = std::min(hy, std::abs(n.y));
        } else {
            tx = std::min(tx, std::abs(n.x));
            ty = std::min(ty, std::abs(n.y));
        }
    }
    double zThroat = -std::numeric_limits<double>::infinity();
    // A throat node must match both minima at once, which makes it a corner. The greatest such z
    // is the end of the waveguide nearest the aperture, so the straight guide behind it is left
    // out of the bell length.
    for (const view::MeshNode& n : nodes)
        if (n.z < zAperture - near && std::abs(std::abs(n.x) - tx) <= near &&
            std::abs(std::abs(n.y) - ty) <= near)
            zThroat = std::max(zThroat, n.z);
    // An infinity left over from the starting values means that no node qualified.
    if (!std::isfinite(zThroat) || !std::isfinite(hx))
        view::refuse(s.file, "mesh " + s.figure.meshFile + " has no aperture and throat planes");
    PyramidalAperture& p = s.pyramidal;
    p.height = 2 * hx;
    p.width = 2 * hy;
    p.throatHeight = 2 * tx;
    p.throatWidth = 2 * ty;
    p.bellLength = zAperture - zThroat;
    // Strict inequality in both planes also keeps dB and dA above 0 for the divisions below.
    if (!(p.height > p.throatHeight) || !(p.width > p.throatWidth))
        view::refuse(s.file, "mesh " + s.figure.meshFile +
                                 ": the aperture is not larger than the throat in both planes");
    // The slant radii: apex of each flare to the aperture edge along the
    // wall.
    const double dB = p.height - p.throatHeight, dA = p.width - p.throatWidth;
    // The root is the wall's length from throat to aperture, and height / dB extends it to the
    // apex by similar triangles. Height 100, throat 20 and bell 30 give dB = 80, a wall of
    // sqrt(1600 + 900) = 50 and a radius of 50 * 100 / 80 = 62.5.
    p.slantRadiusE = std::sqrt(dB * dB / 4 + p.bellLength * p.bellLength) * p.height / dB;
    p.slantRadiusH = std::sqrt(dA * dA / 4 + p.bellLength * p.bellLength) * p.width / dA;
}

}  // namespace

// The speed in metres per nanosecond over GHz gives metres, and unitMetres turns that into the
// horn's unit: 10 GHz is about 0.02998 m, or 29.98 for a horn in mm. It needs unitMetres already
// set.
double HornSetup::wavelength(double frequencyGHz) const {
    return kSpeedOfLightPerNanosecond / frequencyGHz / unitMetres;
}

// Builds the whole setup or refuses. The name may hold a subfolder: the folder kept is that of the
// joined path, while messages show the name as given.
HornSetup readHornSetup(const fs::path& dir, const std::string& name) {
    const fs::path path = dir / name;
    const std::string text = view::readWholeFile(path, name);
    HornSetup s;
    s.file = name;
    s.folder = path.parent_path();
    s.figure = view::readHornText(text, name, path.parent_path());
    if (s.figure.kind == view::FigureKind::Mesh && s.figure.meshFile.empty())
        view::refuse(name, "is a mesh file; give the TOR file that names it");
    if (s.figure.kind == view::FigureKind::Champ)
        view::refuse(name,
                     "is a CHAMP exterior file, which holds no frequencies and no mode; give a TOR file");
    const tor::Document doc = tor::readTor(text);  // read without fault by readHornText

    s.geometryName = s.figure.name;
    const std::optional<HornKind> kind = hornKindOfObject(s.geometryName);
    const bool known = kind.has_value();
    if (known) s.kind = *kind;
    const bool mesh = s.figure.kind == view::FigureKind::Mesh;
    // Kind and figure must agree both ways: a rectangular horn has to come as a mesh, and the
    // other kinds must not.
    if (!known || mesh != (s.kind == HornKind::Pyramidal))
        view::refuse(name,
                     "the horn " + s.geometryName +
                         " is none of the five kinds (smooth_cir_horn, potter_cir_horn, corrug_cir_horn, "
                         "Axially_corr_horn profiles, rect_horn mesh)");
    s.unit = s.figure.unit;
    s.unitMetres = view::unitFactor(s.unit);
    // A factor of 0 stands for an unknown unit. It has to be stopped here because lengthIn and
    // wavelength divide by it.
    if (s.unitMetres == 0)
        view::refuse(name, "the horn " + s.geometryName + " has no length unit (in, ft, mm, cm or m)");
    s.frequenciesGHz = frequencies(doc, name);
    s.mode = mode(doc, name);
    // Must come before circularAperture, which measures the aperture and the flare nodes against
    // portRadius.
    readPort(doc, s);

    if (s.isCircular())
        circularAperture(s);
    else
        pyramidalAperture(s);
    return s;
}

}  // namespace horn::sim
