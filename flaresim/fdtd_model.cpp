/*
 * Turns a horn's dimensions and frequencies into the engine's complete XML input, and writes the
 * matching input of the far-field program. buildModel derives the cell from the shortest
 * wavelength and has one of three geometry builders produce the metal, its edges and its extent.
 * The mesh is laid from those edges, and the near-field box and step limit are then read off the
 * finished mesh, so this order matters. The two inputs are tied together by the names of the
 * near-field dumps, which farFieldXml repeats.
 */
#include "fdtd_model.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <stdexcept>

#include "constants.hpp"
#include "fdtd_mesh.hpp"
#include "svg_writer.hpp"

namespace horn::fdtd {

namespace {

constexpr double c0 = kSpeedOfLight;
constexpr int boxInset = 4;  // cells between the absorbing layer and the near-field box

using Point = std::array<double, 2>;  // (z, rho) or any plane pair

// Metal faces and mesh lines both pass through this rounding, so equal coordinates stay equal in
// the text.
std::string num(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.12g", v);
    return buffer;
}

std::string list(const std::vector<double>& values) {
    std::string text;
    for (double v : values) {
        if (!text.empty()) text += ',';
        text += num(v);
    }
    return text;
}

std::string millimetres(double metres) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f mm", metres * 1e3);
    return buffer;
}

// XML text of the engine's input, built element by element.
class Xml {
public:
    // Takes the whole tag with its attributes, while close takes the bare name. Calls must pair
    // up, because depth_ sets the indentation and nothing checks the nesting.
    void open(const std::string& tag) {
        line("<" + tag + ">");
        depth_++;
    }
    void close(const std::string& name) {
        depth_--;
        line("</" + name + ">");
    }
    // Nothing is escaped here; a caller whose text may hold markup characters has to escape it
    // first.
    void line(const std::string& text) { text_ += std::string(2 * depth_, ' ') + text + "\n"; }
    std::string text() const { return text_; }

private:
    std::string text_;
    int depth_ = 0;
};

std::string point(const char* tag, double x, double y, double z) {
    return std::string("<") + tag + " X=\"" + num(x) + "\" Y=\"" + num(y) + "\" Z=\"" + num(z) + "\"/>";
}

// Where primitives overlap, the higher priority wins: the horn's metal has 10, the port and dump
// boxes 0. Equal lo and hi on an axis make a flat sheet.
void box(Xml& xml, std::array<double, 3> lo, std::array<double, 3> hi, int priority) {
    xml.open("Box Priority=\"" + std::to_string(priority) + "\"");
    xml.line(point("P1", lo[0], lo[1], lo[2]));
    xml.line(point("P2", hi[0], hi[1], hi[2]));
    xml.close("Box");
}

// The walls of a rectangular guide of inner half sides bx (x) and ay (y),
// `thick` thick, from z0 to z1: four metal boxes.
void rectangularGuideWalls(Xml& xml, double bx, double ay, double thick, double z0, double z1) {
    // Each wall runs on over the corners, so adjoining walls overlap there and leave no gap.
    box(xml, {bx, -ay - thick, z0}, {bx + thick, ay + thick, z1}, 10);
    box(xml, {-bx - thick, -ay - thick, z0}, {-bx, ay + thick, z1}, 10);
    box(xml, {-bx - thick, ay, z0}, {bx + thick, ay + thick, z1}, 10);
    box(xml, {-bx - thick, -ay - thick, z0}, {bx + thick, -ay, z1}, 10);
}

void vertices(Xml& xml, const std::vector<Point>& polygon) {
    for (const Point& p : polygon) xml.line("<Vertex X1=\"" + num(p[0]) + "\" X2=\"" + num(p[1]) + "\"/>");
}

// A polygon in the (rho, z) half plane rotated about the z axis.
void rotatedPolygon(Xml& xml, const std::vector<Point>& zRho) {
    // The polygon is given in the plane normal to x and turned about z, so each (z, rho) pair is
    // swapped to (y, z) first.
    xml.open("RotPoly Priority=\"10\" NormDir=\"0\" RotAxisDir=\"2\"");
    std::vector<Point> yz;
    for (const Point& p : zRho) yz.push_back({p[1], p[0]});
    vertices(xml, yz);
    xml.line("<Angles Start=\"0\" Stop=\"" + num(2 * std::numbers::pi) + "\"/>");
    xml.close("RotPoly");
}

// The foot of the perpendicular is clamped to the segment, and a segment of zero length counts as
// a point. From (6, 3) to the segment (0, 0)-(4, 0), s is 1.5 and becomes 1, giving hypot(2, 3) =
// 3.6.
double segmentDistance(Point p, Point a, Point b) {
    double dz = b[0] - a[0], dr = b[1] - a[1];
    double len2 = dz * dz + dr * dr;
    double s = len2 > 0 ? std::clamp(((p[0] - a[0]) * dz + (p[1] - a[1]) * dr) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(p[0] - a[0] - s * dz, p[1] - a[1] - s * dr);
}

// The polyline offset by `distance` to its left-hand normal side (dr, -dz).
std::vector<Point> offsetPolyline(const std::vector<Point>& line, double distance) {
    auto normal = [&](std::size_t i) {
        double dz = line[i + 1][0] - line[i][0], dr = line[i + 1][1] - line[i][1];
        double len = std::hypot(dz, dr);
        return Point{dr / len, -dz / len};
    };
    std::vector<Point> out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        Point n;
        if (i == 0)
            n = normal(0);
        else if (i + 1 == line.size())
            n = normal(i - 1);
        else {
            Point a = normal(i - 1), b = normal(i);
            // Dividing the summed normals by 1 + a.b moves both adjoining segments by the full
            // distance. At a right angle the factor is 1, so a corner moves by (1, 1) times the
            // distance. The floor of 0.5 takes over at turns sharper than 120 degrees and holds
            // the corner's shift to twice the distance.
            double d = std::max(1 + a[0] * b[0] + a[1] * b[1], 0.5);
            n = {(a[0] + b[0]) / d, (a[1] + b[1]) / d};
        }
        // The radius is kept at or above zero, so an inward shift cannot cross the axis.
        out.push_back({line[i][0] + distance * n[0], std::max(0.0, line[i][1] + distance * n[1])});
    }
    return out;
}

struct Extent {
    double low, high;
};

// The plan of one axis: fine over the horn, air beyond it.
AxisPlan plan(std::vector<double> edges, Extent fine, Extent air, double cell, double coarse, int absorbing,
              bool symmetric, std::vector<double> planes = {}) {
    AxisPlan p;
    p.edges = std::move(edges);
    p.planes = std::move(planes);
    p.fineLow = fine.low;
    p.fineHigh = fine.high;
    p.low = air.low;
    p.high = air.high;
    p.cell = cell;
    p.coarseCell = coarse;
    p.absorbingCells = absorbing;
    p.symmetric = symmetric;
    return p;
}

// What each builder hands to buildModel: finished XML for the metal, and the numbers the mesh and
// port are laid from. The x and y edges are given on the positive side only, since those axes are
// mirrored about 0.
struct Geometry {
    std::string metal;  // the primitives of the horn's metal
    std::vector<double> xEdges, yEdges, zEdges;
    Extent x{}, y{}, z{};                 // the horn's extent
    // For a round guide both are the radius, so the port is the square around the circle and the
    // mode's own expression cuts off the corners.
    double portHalfX = 0, portHalfY = 0;  // the port plane's extent
    // May be infinite when the round horn has no inner node ahead of the port; it is used inside
    // minima, where the other limit then applies.
    double nextZ = 0;                     // the first change of the guide ahead of the port
};

// Splits the outline at its largest radius into an inner and an outer surface and measures the
// thinnest wall between them. A thin wall is thickened outward, and a sleeve is added for the feed
// guide. The outline must run from the port along the inside to the aperture and back along the
// outside.
Geometry circularGeometry(const HornSetup& setup, double cell, double guideBack,
                          std::vector<std::string>& notes) {
    const double a = setup.circle.radius, zp = setup.portZ;
    std::vector<Point> body;
    bool backPlate = false;
    for (const auto& node : setup.circle.profile) {
        // Nodes on the axis belong to a plate closing the guide. They are dropped because the
        // guide has to stay open into the absorbing layer.
        if (node[1] <= 1e-9 * a)
            backPlate = true;
        else
            body.push_back(node);
    }
    if (body.size() < 3) throw std::invalid_argument("the profile has fewer than three nodes off the axis");
    // The first node of largest radius is the outer lip. Radii 10, 10, 30, 32, 12, 12 give rim =
    // 3, with three nodes on each side of the split.
    std::size_t rim = 0;
    for (std::size_t i = 1; i < body.size(); ++i)
        if (body[i][1] > body[rim][1]) rim = i;
    // With the rim first there would be no inner surface, and with it last the outer one would be
    // a single node, too few for offsetPolyline to find a direction.
    if (rim == 0 || rim + 1 >= body.size())
        throw std::invalid_argument("the profile has no inner and outer surface");
    std::vector<Point> inner(body.begin(), body.begin() + rim), outer(body.begin() + rim, body.end());
    // The thinnest wall: the outer nodes' distance from the inner surface
    // (an outer node on it, where the outline closes, does not count).
    double wall = INFINITY;
    for (const Point& p : outer) {
        double d = INFINITY;
        // A single inner node has no segment, so d stays infinite and the finite check on the wall
        // rejects the profile.
        for (std::size_t i = 0; i + 1 < inner.size(); ++i)
            d = std::min(d, segmentDistance(p, inner[i], inner[i + 1]));
        if (d > 1e-6 * a) wall = std::min(wall, d);
    }
    if (!std::isfinite(wall)) throw std::invalid_argument("the profile has no wall");
    // Twice the signed area, positive when the inner surface runs forward and the outer one back.
    // The outline (0,1), (2,1), (2,3), (0,3) gives 8. The direction matters because offsetPolyline
    // shifts to one fixed side, which is outward only for this order.
    double area = 0;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const Point &p = body[i], &q = body[(i + 1) % body.size()];
        area += p[0] * q[1] - q[0] * p[1];
    }
    if (area <= 0)
        throw std::invalid_argument("the profile does not run from the port to the aperture and back");

    Xml xml;
    rotatedPolygon(xml, body);
    const double twoCells = 2 * cell;
    double guideWall = wall;
    // Only the outside moves, so the inner surface that shapes the field keeps its dimensions.
    // With 1 mm cells and a 0.5 mm wall, a band of 1.5 mm is laid on the outer surface. The
    // shifted line is appended in reverse so that the band closes without crossing itself.
    if (wall < twoCells) {
        std::vector<Point> band = outer;
        std::vector<Point> shifted = offsetPolyline(outer, twoCells - wall);
        band.insert(band.end(), shifted.rbegin(), shifted.rend());
        rotatedPolygon(xml, band);
        guideWall = twoCells;
        notes.push_back("wall of " + millimetres(wall) + " thickened outward to " + millimetres(twoCells) +
                        " (two cells)");
    }
    // The feed guide continued behind the port into the absorbing layer.
    double ahead = INFINITY;
    // The quarter cell skips nodes lying at the port plane itself.
    for (const Point& p : inner)
        if (p[0] > zp + 0.25 * cell) ahead = std::min(ahead, p[0]);
    // The sleeve overlaps the horn by two cells, but goes no more than halfway to the next inner
    // node, since its bore is a constant radius a. With the port at -100 mm, 1 mm cells and the
    // next node at -99 mm, it ends at -99.5 and not at -98.
    double overlap = std::min(zp + twoCells, 0.5 * (zp + ahead));
    rotatedPolygon(xml, {{guideBack, a}, {overlap, a}, {overlap, a + guideWall}, {guideBack, a + guideWall}});
    notes.push_back(std::string(backPlate ? "back plate left out; " : "") +
                    "feed guide continued behind the port into the absorbing boundary (matched port)");

    Geometry g;
    g.metal = xml.text();
    double rMax = 0, zMin = INFINITY, zMax = -INFINITY;
    for (const Point& p : body) {
        rMax = std::max(rMax, p[1]);
        zMin = std::min(zMin, p[0]);
        zMax = std::max(zMax, p[0]);
        g.zEdges.push_back(p[0]);
    }
    // The slot depths and tooth tips of a corrugated wall on lines in the
    // planes phi = 0 and 90 (else cells of 0.95 mm round a quarter-wave depth
    // by up to 0.47 mm).
    if (setup.corrugated)
        for (std::size_t i = 0; i <= rim; ++i) g.xEdges.push_back(body[i][1]);
    g.yEdges = g.xEdges;
    // The added band widens the horn as well: a rim at 30 mm with a 0.5 mm wall and 1 mm cells
    // reaches 31.5 mm. The sleeve's outer radius counts when it is the larger.
    rMax = std::max(rMax, a + guideWall) + (wall < twoCells ? twoCells - wall : 0);
    g.x = g.y = {-rMax, rMax};
    g.z = {std::min(zMin, zp), zMax};
    g.portHalfX = g.portHalfY = a;
    g.nextZ = ahead;
    return g;
}

// One flare wall of the pyramidal horn: the trapezoid of the inner face
// in its own plane, extruded outward by `thick` and turned to the flare
// angle about the throat edge.
void flareWall(Xml& xml, bool alongY, int side, const PyramidalHorn& h, double thick) {
    // alongY: the wall at y = +-a/2 .. +-A/2 (its width along x).
    double rise = 0.5 * (alongY ? h.A - h.a : h.B - h.b);
    // The wall is drawn flat at its true slanted length. For a = 20, A = 80 and L = 40 mm the rise
    // is 30, the slant 50 and the angle 36.9 degrees.
    double slant = std::hypot(h.L, rise);
    double angle = std::atan2(rise, h.L);
    // The half widths include the wall thickness, so that neighbouring flare walls meet at the
    // corners.
    double w0 = 0.5 * (alongY ? h.b : h.a) + thick, w1 = 0.5 * (alongY ? h.B : h.A) + thick;
    // Local polygon: X1, X2 = (z, x) for a y wall (normal y), (y, z) for an x wall (normal x).
    std::vector<Point> poly;
    if (alongY)
        poly = {{0, -w0}, {slant, -w1}, {slant, w1}, {0, w0}};
    else
        poly = {{-w0, 0}, {w0, 0}, {w1, slant}, {-w1, slant}};
    // The inner face stays at elevation 0 on both sides; the thickness goes towards + or - so that
    // it always lies outside.
    std::string extrude = side > 0 ? "Elevation=\"0\" Length=\"" + num(thick) + "\""
                                   : "Elevation=\"" + num(-thick) + "\" Length=\"" + num(thick) + "\"";
    xml.open(std::string("LinPoly Priority=\"10\" NormDir=\"") + (alongY ? "1" : "0") + "\" " + extrude);
    vertices(xml, poly);
    // The rotation comes first, while the throat edge still lies on the axis of rotation, and the
    // shift after it. A positive turn about x tips +z towards -y, but about y it tips +z towards
    // +x, hence the opposite signs.
    xml.open("Transformation");
    if (alongY)
        xml.line("<Rotate_X Argument=\"" + num(-side * angle) + "\"/>");
    else
        xml.line("<Rotate_Y Argument=\"" + num(side * angle) + "\"/>");
    // Moves the throat edge to the guide's wall at z = -L. In the example above the far edge lands
    // at y = 10 + 50 * 0.6 = 40 mm and z = -40 + 50 * 0.8 = 0, the aperture's edge.
    double shift = side * 0.5 * (alongY ? h.a : h.b);
    xml.line("<Translate Argument=\"" + (alongY ? "0," + num(shift) : num(shift) + ",0") + "," + num(-h.L) +
             "\"/>");
    xml.close("Transformation");
    xml.close("LinPoly");
}

Geometry pyramidalGeometry(const HornSetup& setup, double cell, double guideBack,
                           std::vector<std::string>& notes) {
    const PyramidalHorn& h = setup.box;
    // Written as a negation so that a NaN dimension is rejected too.
    if (!(h.B > h.b && h.A > h.a && h.L > 0 && h.b > 0 && h.a > 0))
        throw std::invalid_argument("the horn does not flare from its guide to its aperture");
    const double twoCells = 2 * cell;
    // A wall thickness of 0 stands for unknown and also ends up as two cells.
    double thick = std::max(h.t, twoCells);
    if (h.t < twoCells)
        notes.push_back(h.t > 0 ? "wall of " + millimetres(h.t) + " thickened outward to " +
                                      millimetres(thick) + " (two cells)"
                                : "walls made " + millimetres(thick) + " thick (two cells)");
    Xml xml;
    const double bx = 0.5 * h.b, ay = 0.5 * h.a, throat = -h.L;
    // The guide is one straight piece from far behind the port to the throat, with no plate across
    // it.
    rectangularGuideWalls(xml, bx, ay, thick, guideBack, throat);
    for (int side : {1, -1}) {
        flareWall(xml, true, side, h, thick);
        flareWall(xml, false, side, h, thick);
    }
    notes.push_back(
        "back wall left out; feed guide continued behind the port into the absorbing boundary (matched "
        "port)");
    Geometry g;
    g.metal = xml.text();
    // Lines are asked for on the inner faces of the guide and the aperture; the slanted walls
    // between have no single coordinate to put a line on.
    g.xEdges = {bx, 0.5 * h.B};
    g.yEdges = {ay, 0.5 * h.A};
    g.zEdges = {throat, 0.0};
    g.x = {-0.5 * h.B - thick, 0.5 * h.B + thick};
    g.y = {-0.5 * h.A - thick, 0.5 * h.A + thick};
    g.z = {std::min(setup.portZ, throat), 0.0};
    g.portHalfX = bx;
    g.portHalfY = ay;
    g.nextZ = throat;
    return g;
}

// The feed guide alone, from far behind the port to far beyond the mesh.
Geometry straightGeometry(const HornSetup& setup, double cell, double guideBack, double lambdaMax) {
    // The guide runs 20 m ahead, while the air ends a little over one longest wavelength past the
    // port, so the metal passes through the absorbing layer at both ends.
    const double twoCells = 2 * cell, zp = setup.portZ, front = zp + 20.0;
    Geometry g;
    Xml xml;
    if (setup.circular) {
        const double a = setup.circle.radius;
        rotatedPolygon(xml, {{guideBack, a}, {front, a}, {front, a + twoCells}, {guideBack, a + twoCells}});
        g.portHalfX = g.portHalfY = a;
    } else {
        const double bx = 0.5 * setup.box.b, ay = 0.5 * setup.box.a;
        rectangularGuideWalls(xml, bx, ay, twoCells, guideBack, front);
        g.xEdges = {bx};
        g.yEdges = {ay};
        g.portHalfX = bx;
        g.portHalfY = ay;
    }
    g.metal = xml.text();
    g.x = {-g.portHalfX - twoCells, g.portHalfX + twoCells};
    g.y = {-g.portHalfY - twoCells, g.portHalfY + twoCells};
    g.z = {zp, zp + lambdaMax};
    g.nextZ = front;
    return g;
}

}  // namespace

// Checks the limits first and then builds everything in order of dependence: cell, metal, mode,
// pulse, mesh, box and text. Bad input is refused with std::invalid_argument.
Model buildModel(const HornSetup& setup) {
    // Testing the first frequency covers the whole list when it ascends, as fdtdSetup leaves it; a
    // NaN there fails too.
    if (setup.frequencies.empty() || !(setup.frequencies.front() > 0))
        throw std::invalid_argument("no frequencies to simulate");
    if (setup.frequencies.size() > maxFrequencies)
        throw std::invalid_argument("the set-up has " + std::to_string(setup.frequencies.size()) +
                                    " frequencies; a full-wave run records at most " +
                                    std::to_string(maxFrequencies) +
                                    " (each is a field dump of the whole near-field surface)");
    if (setup.cellsPerWavelength < 8 || setup.cellsPerWavelength > 200)
        throw std::invalid_argument("cells a wavelength must be from 8 to 200");
    if (setup.absorbingCells < 4 || setup.absorbingCells > 16)
        throw std::invalid_argument("the absorbing layer must be from 4 to 16 cells");
    Model model;
    const double fLow = *std::min_element(setup.frequencies.begin(), setup.frequencies.end());
    const double fHigh = *std::max_element(setup.frequencies.begin(), setup.frequencies.end());
    const double lambdaMin = c0 / fHigh, lambdaMax = c0 / fLow;
    // The shortest wavelength sets the cell everywhere. At 12 GHz (25 mm) with 20 cells a
    // wavelength it is 1.25 mm, and the air may coarsen to 1.67 mm. Below 15 cells a wavelength
    // the cell is the larger of the two, and the air is then no coarser than the horn.
    const double cell = lambdaMin / setup.cellsPerWavelength;
    const double coarse = std::max(cell, lambdaMin / 15);
    model.cell = cell;

    // A horn needs air for its radiated field, half the longest wavelength; a closed straight
    // guide radiates nothing and gets four cells.
    const double gap = setup.straightGuide ? 4 * cell : 0.5 * lambdaMax;
    // The guide's metal reaches through the absorbing layer at -z.
    const double guideBack = setup.portZ - 10.0;  // far beyond any mesh
    Geometry g = setup.straightGuide ? straightGeometry(setup, cell, guideBack, lambdaMax)
                 : setup.circular    ? circularGeometry(setup, cell, guideBack, model.notes)
                                     : pyramidalGeometry(setup, cell, guideBack, model.notes);
    // Side b lies along x and a along y, so with a > b the lowest rectangular mode is TE01 and not
    // TE10.
    model.mode = setup.circular ? circularMode(setup.mode, setup.circle.radius)
                                : rectangularMode(setup.mode, setup.box.b, setup.box.a);
    // The pulse covers the frequencies with a margin of a fifth of its
    // centre, but keeps clear of the mode's cut-off (where the guide holds
    // energy that leaves slowly).
    model.pulseCentre = 0.5 * (fLow + fHigh);
    const double cutoff = model.mode.cutoffWavenumber * c0 / (2 * std::numbers::pi);
    // For 10 to 12 GHz the centre is 11 and the wanted half width 1 + 2.2 = 3.2 GHz. A cut-off of
    // 8 GHz limits it to 11 - 8.8 = 2.2. The outer maximum, here 1.22, keeps the width positive
    // and the requested band covered even when the cut-off is close.
    model.pulseHalfWidth =
        std::max(std::min(0.5 * (fHigh - fLow) + 0.2 * model.pulseCentre, model.pulseCentre - 1.1 * cutoff),
                 0.5 * (fHigh - fLow) + 0.02 * model.pulseCentre);

    const double zp = setup.portZ;
    model.excitationZ = zp;
    // Five cells ahead of the source, or halfway to the guide's next change if that is nearer, so
    // the probe stays in the uniform guide. Both planes are passed as mesh planes, since source
    // and probe are flat sheets.
    model.probeZ = std::min(zp + 5 * cell, zp + 0.5 * (g.nextZ - zp));
    const std::vector<double> zPlanes = {zp, model.probeZ};
    const double margin = 2 * cell;
    // Less air is left behind the horn than in front. For 10 to 12 GHz with 1.25 mm cells a
    // quarter wavelength is 7.5 mm, so the ten cells, 12.5 mm, decide.
    const double behind = std::max(0.25 * lambdaMax, 10 * cell);
    model.x = meshLines(plan(g.xEdges, {g.x.low - margin, g.x.high + margin}, {g.x.low - gap, g.x.high + gap},
                             cell, coarse, setup.absorbingCells, true));
    model.y = meshLines(plan(g.yEdges, {g.y.low - margin, g.y.high + margin}, {g.y.low - gap, g.y.high + gap},
                             cell, coarse, setup.absorbingCells, true));
    // Unlike x and y, z is not mirrored, as the feed and the aperture ends differ.
    model.z =
        meshLines(plan(g.zEdges, {g.z.low - margin, g.z.high + margin}, {g.z.low - behind, g.z.high + gap},
                       cell, coarse, setup.absorbingCells, false, zPlanes));
    // The near-field box: inside the air, clear of the absorbing layer.
    const int inset = setup.absorbingCells + boxInset;
    auto inner = [&](const std::vector<double>& lines, bool high) {
        return high ? lines[lines.size() - 1 - inset] : lines[inset];
    };
    model.box.low = {inner(model.x, false), inner(model.y, false), inner(model.z, false)};
    model.box.high = {inner(model.x, true), inner(model.y, true), inner(model.z, true)};

    // The engine's input.
    Xml xml;
    xml.line("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>");
    xml.open("openEMS");
    // A step limit of 25 pulse lengths (the engine's Gaussian pulse lasts
    // 18 / (2 pi fc)) at the time step of the smallest cells, in case the
    // energy never falls to the end criterion.
    auto smallest = [](const std::vector<double>& lines) {
        double d = INFINITY;
        for (std::size_t i = 0; i + 1 < lines.size(); ++i) d = std::min(d, lines[i + 1] - lines[i]);
        return d;
    };
    const double dx = smallest(model.x), dy = smallest(model.y), dz = smallest(model.z);
    // The largest stable time step for these cells (the Courant limit). Using the smallest spacing
    // of each axis gives a low estimate of the step and so a generous count. Cubes of 1.25 mm give
    // about 2.4 ps, and a half width of 2.2 GHz then about 13,500 steps.
    const double step = 1 / (c0 * std::sqrt(1 / (dx * dx) + 1 / (dy * dy) + 1 / (dz * dz)));
    model.stepLimit = (long long)std::ceil(25 * 18 / (2 * std::numbers::pi * model.pulseHalfWidth) / step);
    model.endEnergyDb = setup.corrugated ? corrugatedEndDb : smoothEndDb;
    if (setup.corrugated)
        model.notes.push_back(
            "mesh lines on the slot bottoms and tooth tips; end criterion -30 dB of energy instead of -50 dB "
            "(the staircase of the round wall couples the drive into azimuthal orders 3, 5, 7 ... that stay "
            "trapped in the slots; measured: directivity within 0.03 dB, beamwidths within 0.6 %, a "
            "cross-polar near -40 dB within 3 dB)");
    // The criterion is written as an energy ratio: -50 dB becomes 1e-5 and -30 dB becomes 1e-3.
    xml.open("FDTD NumberOfTimesteps=\"" + std::to_string(model.stepLimit) + "\" endCriteria=\"" +
             num(std::pow(10.0, model.endEnergyDb / 10)) + "\" f_max=\"" +
             num(model.pulseCentre + model.pulseHalfWidth) + "\"");
    xml.line("<Excitation Type=\"0\" f0=\"" + num(model.pulseCentre) + "\" fc=\"" +
             num(model.pulseHalfWidth) + "\"/>");
    std::string pml = "\"PML_" + std::to_string(setup.absorbingCells) + "\"";
    xml.line("<BoundaryCond xmin=" + pml + " xmax=" + pml + " ymin=" + pml + " ymax=" + pml + " zmin=" + pml +
             " zmax=" + pml + "/>");
    xml.close("FDTD");
    xml.open("ContinuousStructure CoordSystem=\"0\"");
    xml.open("Properties");
    xml.open("Metal ID=\"0\" Name=\"horn\"");
    xml.open("Primitives");
    std::string metal = g.metal;
    // The metal was written with no indentation of its own, so it is passed on line by line to be
    // set at the present depth. Each of its lines ends in a newline, so the search finds one every
    // time.
    for (std::size_t start = 0; start < metal.size();) {
        std::size_t end = metal.find('\n', start);
        xml.line(metal.substr(start, end - start));
        start = end + 1;
    }
    xml.close("Primitives");
    xml.close("Metal");
    const double hx = g.portHalfX, hy = g.portHalfY;
    // A soft source adds to the field in the port plane, so waves reflected by the horn pass
    // through it to the absorbing end of the guide. The mode's E expressions weight its x and y
    // parts.
    xml.open("Excitation ID=\"1\" Name=\"port_excite\" Type=\"0\" Excite=\"1,1,0\"");
    // Escaping is required here: the circular mode's expression contains a less-than sign, which
    // would break the attribute.
    xml.line("<Weight X=\"" + svg::xmlText(model.mode.e.x) + "\" Y=\"" + svg::xmlText(model.mode.e.y) +
             "\" Z=\"0\"/>");
    xml.open("Primitives");
    box(xml, {-hx, -hy, zp}, {hx, hy, zp}, 0);
    xml.close("Primitives");
    xml.close("Excitation");
    int id = 2;
    // The voltage probe is matched to the mode's E shape and the current probe to its H shape,
    // both in the same plane. The id counter runs on into the dump boxes, so property numbers stay
    // unique.
    for (bool voltage : {true, false}) {
        const ModeField& f = voltage ? model.mode.e : model.mode.h;
        xml.open("ProbeBox ID=\"" + std::to_string(id++) + "\" Name=\"" +
                 (voltage ? voltageProbe : currentProbe) + "\" Type=\"" + (voltage ? "10" : "11") +
                 "\" Weight=\"1\" NormDir=\"2\"");
        xml.line("<Attributes ModeFunctionX=\"" + svg::xmlText(f.x) + "\" ModeFunctionY=\"" +
                 svg::xmlText(f.y) + "\" ModeFunctionZ=\"0\"/>");
        xml.open("Primitives");
        box(xml, {-hx, -hy, model.probeZ}, {hx, hy, model.probeZ}, 0);
        xml.close("Primitives");
        xml.close("ProbeBox");
    }
    const auto& lo = model.box.low;
    const auto& hi = model.box.high;
    for (const char* field : {"E", "H"}) {
        for (const char* face : nearFieldFaces) {
            // A straight guide has no far field to compute, so it writes no dumps.
            if (setup.straightGuide) break;
            std::array<double, 3> p1 = lo, p2 = hi;
            // The first letter of the face's name gives the axis (x is 0, z is 2). The second
            // picks the side: n flattens the box onto its low face, anything else onto its high
            // face.
            int axis = face[0] - 'x';
            if (face[1] == 'n')
                p2[axis] = lo[axis];
            else
                p1[axis] = hi[axis];
            // The fields are recorded in the frequency domain, interpolated to the mesh nodes and
            // stored as HDF5. farFieldXml builds its file names from this same pattern, so the two
            // must change together.
            xml.open("DumpBox ID=\"" + std::to_string(id++) + "\" Name=\"nf2ff_" + field + "_" + face +
                     "\" DumpType=\"" + (field[0] == 'E' ? "10" : "11") + "\" DumpMode=\"1\" FileType=\"1\"");
            xml.line("<FD_Samples>" + list(setup.frequencies) + "</FD_Samples>");
            xml.open("Primitives");
            box(xml, p1, p2, 0);
            xml.close("Primitives");
            xml.close("DumpBox");
        }
    }
    xml.close("Properties");
    // A unit of 1 means the lines are in metres, like the primitives and the mode expressions.
    xml.open("RectilinearGrid DeltaUnit=\"1\" CoordSystem=\"0\"");
    xml.line("<XLines>" + list(model.x) + "</XLines>");
    xml.line("<YLines>" + list(model.y) + "</YLines>");
    xml.line("<ZLines>" + list(model.z) + "</ZLines>");
    xml.close("RectilinearGrid");
    xml.close("ContinuousStructure");
    xml.close("openEMS");
    model.engineXml = xml.text();
    return model;
}

// Takes its angles in degrees. The frequencies should be ones the model recorded, since the far
// field is computed from those dumps.
std::string farFieldXml(const std::vector<double>& frequencies, const std::vector<double>& theta,
                        const std::vector<double>& phi, const std::string& outfile, int threads) {
    Xml xml;
    xml.line("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>");
    xml.open("nf2ff freq=\"" + list(frequencies) + "\" Outfile=\"" + outfile + "\" NumThreads=\"" +
             std::to_string(threads) + "\" Verbose=\"0\"");
    // The far-field program takes its angles in radians.
    auto radians = [](std::vector<double> degrees) {
        // Works on a copy, so the caller's angles stay in degrees; 90 becomes 1.5708.
        for (double& d : degrees) d *= std::numbers::pi / 180;
        return degrees;
    };
    xml.line("<theta>" + list(radians(theta)) + "</theta>");
    xml.line("<phi>" + list(radians(phi)) + "</phi>");
    // Every face needs both its E and its H file, as the far field is integrated from the two
    // together over the closed box.
    for (const char* face : nearFieldFaces)
        xml.line(std::string("<Planes E_Field=\"nf2ff_E_") + face + ".h5\" H_Field=\"nf2ff_H_" + face +
                 ".h5\"/>");
    xml.close("nf2ff");
    return xml.text();
}

}  // namespace horn::fdtd
