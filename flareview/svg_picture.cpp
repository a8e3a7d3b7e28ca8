#include "svg_picture.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "numform.hpp"
#include "svg_writer.hpp"

namespace horn::view {

namespace {

// The drawing area a horn is scaled to fill, in pixels, and the space
// around it.
constexpr double kAreaWidth = 1000;
constexpr double kAreaHeight = 600;
constexpr double kHeader = 92;     // three lines of labels
constexpr double kLabelRow = 24;   // the names of the aperture and port planes
constexpr double kFooter = 64;     // the scale bar
constexpr double kMinWidth = 680;  // room for the labels of a slim horn
constexpr double kViewGap = 64;    // between the views of a mesh
constexpr double kCaption = 22;    // the caption above a view of a mesh

using svg::kApertureColour;
using svg::kAxisColour;
using svg::kBetween;
using svg::kEdge;
using svg::kMargin;
using svg::kMetal;
using svg::kNodeColour;
using svg::kPortColour;
using svg::px;
using svg::trimmed;

// ---------------------------------------------------------------- text

// A length of the horn for a label, to `decimals` places ("50", not "50.").
std::string length(double v, int decimals) { return svg::fixedText(v, decimals, "length label"); }

// Places for the lengths of a horn whose overall size is `span`: about
// five significant digits.
int labelDecimals(double span) {
    if (!(span > 0)) return 4;
    return std::clamp(4 - static_cast<int>(std::floor(std::log10(span))), 0, 6);
}

// A blank-separated list of words (points of a polyline, say).
void appendWord(std::string& list, const std::string& word) {
    if (!list.empty()) list += ' ';
    list += word;
}

std::string withUnit(const std::string& value, const std::string& unit) {
    return unit.empty() ? value : value + " " + unit;
}

// The scale, rounded to six significant digits so that the mapping written
// into the picture is the one that placed its points.
double writtenScale(double s, std::string& text) {
    text = trimmed(fileE(s, 16, 5, "picture scale"));
    return std::strtod(text.c_str(), nullptr);
}

double writtenOrigin(double v, std::string& text) {
    text = trimmed(fileF(v, 24, 3, "picture origin"));
    return std::strtod(text.c_str(), nullptr);
}

// ---------------------------------------------------------------- frames

struct Frame {
    double scale = 1, x0 = 0, y0 = 0;
    std::string scaleText, x0Text, y0Text;
    double x(double h) const { return x0 + scale * h; }
    double y(double v) const { return y0 - scale * v; }
    std::string point(double h, double v) const { return px(x(h)) + "," + px(y(v)); }
};

// A frame that puts model point (h, v) = (hLeft, vTop) at picture point
// (left, top).
Frame makeFrame(double scale, double hLeft, double vTop, double left, double top) {
    Frame f;
    f.scale = writtenScale(scale, f.scaleText);
    f.x0 = writtenOrigin(left - f.scale * hLeft, f.x0Text);
    f.y0 = writtenOrigin(top + f.scale * vTop, f.y0Text);
    return f;
}

std::string viewGroup(const Frame& f, const std::string& id, const std::string& axes) {
    return "<g class=\"view\" id=\"" + id + "\" data-axes=\"" + axes + "\" data-scale=\"" + f.scaleText +
           "\" data-x0=\"" + f.x0Text + "\" data-y0=\"" + f.y0Text + "\">";
}

// The scale for spans that must fit the area; a span of zero does not limit.
double fitScale(double width, double height, double spanH, double spanV) {
    double s = std::numeric_limits<double>::infinity();
    if (spanH > 0) s = std::min(s, width / spanH);
    if (spanV > 0) s = std::min(s, height / spanV);
    return std::isfinite(s) ? s : 1;
}

struct Range {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    void add(double v) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    double span() const { return hi - lo; }
};

// ---------------------------------------------------------------- pieces

// The picture of a horn: the shared pieces and the marks of a horn drawing.
class Picture : public svg::Picture {
public:
    // The centre line of a view.
    void axis(double x1, double y1, double x2, double y2) {
        line(x1, y1, x2, y2, "axis",
             "stroke=\"" + std::string(kAxisColour) + "\" stroke-width=\"1\" stroke-dasharray=\"12 4 3 4\"");
    }

    // A plane across a side view (aperture or port) at picture x, from y1
    // to y2, with its name in the label row above or below the view.
    void plane(double x, double y1, double y2, const std::string& cls, const std::string& colour,
               const std::string& name, double labelY, const std::string& anchor) {
        line(x, y1, x, y2, cls, "stroke=\"" + colour + "\" stroke-width=\"1.5\" stroke-dasharray=\"6 4\"");
        text(x, labelY, anchor, colour, name, " font-size=\"12\"");
    }

    // A bar of a round length in the lower right corner.
    void scaleBar(double scale, double span, const std::string& unit, double right, double baseY) {
        const double target = 0.25 * span;
        if (!(target > 0)) return;
        const double p = std::pow(10.0, std::floor(std::log10(target)));
        double len = p;
        for (double m : {5.0, 2.0, 1.0})
            if (m * p <= target * (1 + 1e-9)) {
                len = m * p;
                break;
            }
        const int decimals = std::max(0, -static_cast<int>(std::floor(std::log10(len) + 1e-9)));
        const double w = scale * len;
        const double x1 = right - w;
        add("<g class=\"scale-bar\" stroke=\"" + std::string(kEdge) + "\" stroke-width=\"1.5\">");
        line(x1, baseY, right, baseY, "bar", "");
        line(x1, baseY - 6, x1, baseY + 6, "tick", "");
        line(right, baseY - 6, right, baseY + 6, "tick", "");
        line(x1 + w / 2, baseY - 4, x1 + w / 2, baseY + 4, "tick", "");
        add("</g>");
        text(x1 + w / 2, baseY - 10, "middle", kEdge, withUnit(length(len, decimals), unit));
    }
};

// Labels of the two planes, kept apart when they come close.
std::pair<std::string, std::string> planeAnchors(double apertureX, std::optional<double> portX) {
    if (portX && std::abs(apertureX - *portX) < 70) return {"start", "end"};
    return {"middle", "middle"};
}

// The aperture plane, and the port plane where the file gives one, across
// a side view from planeTop to planeBottom.
void drawPlanes(Picture& pic, const Frame& f, double zAperture, std::optional<double> portZ, double planeTop,
                double planeBottom) {
    std::optional<double> portX;
    if (portZ) portX = f.x(*portZ);
    const auto [apAnchor, portAnchor] = planeAnchors(f.x(zAperture), portX);
    pic.plane(f.x(zAperture), planeTop, planeBottom, "aperture-plane", kApertureColour, "aperture",
              planeTop - 6, apAnchor);
    if (portX)
        pic.plane(*portX, planeTop, planeBottom, "port-plane", kPortColour, "port", planeBottom + 16,
                  portAnchor);
}

// ---------------------------------------------------------------- outline

// Does the outline, mirrored about the axis, close round the metal?  The
// mirrored outline of a horn with walls (and the port disk or the back
// plate that closes it across the axis) leaves the bore open: a line
// across the horn at half its length then crosses the outline above the
// axis an even number of times.  A horn written as a bare sheet crosses it
// once; it is drawn as lines only.
bool closesRoundMetal(const std::vector<ProfilePoint>& nodes, double zMid) {
    int crossings = 0;
    for (std::size_t i = 0; i + 1 < nodes.size(); ++i) {
        const ProfilePoint& a = nodes[i];
        const ProfilePoint& b = nodes[i + 1];
        if ((a.z > zMid) == (b.z > zMid)) continue;
        const double rho = a.rho + (zMid - a.z) * (b.rho - a.rho) / (b.z - a.z);
        if (rho > 0) ++crossings;
    }
    return crossings % 2 == 0;
}

std::vector<std::string> drawOutline(const HornFigure& fig) {
    const std::vector<ProfilePoint>& nodes = fig.outline;
    const bool champ = fig.kind == FigureKind::Champ;
    Range z;
    double rMax = 0;
    for (const ProfilePoint& n : nodes) {
        z.add(n.z);
        rMax = std::max(rMax, std::abs(n.rho));
    }
    const double zAperture = z.hi;
    const double lengthSpan = z.span();
    if (fig.portZ) z.add(*fig.portZ);

    // The aperture: the inner radius where the outline reaches furthest
    // forward (the aperture plane, up to rounding).
    const double near = 1e-5 * std::max(lengthSpan, rMax);
    double apertureRadius = std::numeric_limits<double>::infinity();
    for (const ProfilePoint& n : nodes)
        if (n.z >= zAperture - near) apertureRadius = std::min(apertureRadius, std::abs(n.rho));

    double spanZ = z.span(), spanV = 2 * rMax;
    if (spanZ <= 0 && spanV <= 0) spanZ = spanV = std::max(std::abs(z.hi), 1.0);
    const double scale = fitScale(kAreaWidth, kAreaHeight, spanZ, spanV);
    const double drawW = scale * spanZ, drawH = scale * spanV;
    const double width = std::max(drawW + 2 * kMargin, kMinWidth);
    const double left = (width - drawW) / 2;
    const double top = kHeader + kLabelRow;
    const double height = top + drawH + kLabelRow + kFooter;
    const Frame f = makeFrame(scale, z.lo, rMax, left, top);

    // The metal: for a TOR profile the outline and its mirror image as one
    // closed path (the edge that closes it runs across the port plane or
    // the back plate); a CHAMP file omits the bore of the input waveguide,
    // so each half is closed along it, from the last row (the outer wall's
    // return to the start of the waveguide) to the throat (z = 0) and the
    // first row.
    std::string metal;
    bool filled = false;
    if (champ) {
        filled = nodes.size() >= 2 && nodes.back().z < 0;
        if (filled) {
            for (int side : {1, -1}) {
                std::string d = "M";
                for (const ProfilePoint& n : nodes) appendWord(d, f.point(n.z, side * n.rho));
                appendWord(d, f.point(0, side * nodes.back().rho));
                appendWord(d, "Z");
                appendWord(metal, d);
            }
        }
    } else {
        filled = nodes.size() >= 2 && closesRoundMetal(nodes, zAperture - 0.5 * lengthSpan);
        if (filled) {
            metal = "M";
            for (const ProfilePoint& n : nodes) appendWord(metal, f.point(n.z, n.rho));
            for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
                appendWord(metal, f.point(it->z, -it->rho));
            appendWord(metal, "Z");
        }
    }

    const int decimals = labelDecimals(std::max(lengthSpan, rMax));
    std::string about = fig.source + ": ";
    about += champ ? "CHAMP exterior rows" : "TOR profile (piecewise_linear_bor)";
    about += ", " + std::to_string(nodes.size()) + (nodes.size() == 1 ? " node" : " nodes");
    if (!filled && nodes.size() >= 2) about += ", a wall without thickness";
    if (fig.unit.empty()) about += "; the file records no length unit";

    Picture pic;
    pic.begin(width, height, fig.name + " - " + fig.source);
    pic.header(fig.name,
               "aperture radius " + withUnit(length(apertureRadius, decimals), fig.unit) + kBetween +
                   "overall length " + withUnit(length(lengthSpan, decimals), fig.unit),
               about);
    pic.add(viewGroup(f, "axial-section", "z rho"));
    if (filled)
        pic.add("<path class=\"metal\" d=\"" + metal + "\" fill=\"" + kMetal +
                "\" fill-rule=\"evenodd\" stroke=\"none\"/>");
    pic.axis(f.x(z.lo) - 18, f.y(0), f.x(z.hi) + 18, f.y(0));
    const std::string outlineStyle = std::string("fill=\"none\" stroke=\"") + kEdge + "\" stroke-width=\"" +
                                     (filled ? "1.2" : "2.5") + "\" stroke-linejoin=\"round\"";
    std::string upper, lower;
    for (const ProfilePoint& n : nodes) {
        appendWord(upper, f.point(n.z, n.rho));
        appendWord(lower, f.point(n.z, -n.rho));
    }
    pic.add("<polyline class=\"outline\" points=\"" + upper + "\" " + outlineStyle + "/>");
    pic.add("<polyline class=\"outline-mirror\" points=\"" + lower + "\" " + outlineStyle + "/>");

    drawPlanes(pic, f, zAperture, fig.portZ, f.y(rMax) - 10, f.y(-rMax) + 10);

    const std::string r = nodes.size() > 300 ? "1.5" : "2.5";
    pic.add(std::string("<g class=\"nodes\" fill=\"") + kNodeColour + "\">");
    for (const ProfilePoint& n : nodes)
        pic.add("<circle cx=\"" + px(f.x(n.z)) + "\" cy=\"" + px(f.y(n.rho)) + "\" r=\"" + r + "\"/>");
    pic.add("</g>");
    pic.add("</g>");
    pic.scaleBar(f.scale, std::max(spanZ, spanV), fig.unit, width - kMargin, height - 24);
    pic.end();
    return pic.lines();
}

// ---------------------------------------------------------------- mesh

struct MeshView {
    std::string id, caption, axes;
    char h, v;  // 'x', 'y' or 'z'
};

double coord(const MeshNode& n, char c) { return c == 'x' ? n.x : c == 'y' ? n.y : n.z; }

std::vector<std::string> drawMesh(const HornFigure& fig) {
    Range x, y, z;
    for (const MeshNode& n : fig.meshNodes) {
        x.add(n.x);
        y.add(n.y);
        z.add(n.z);
    }
    const double zAperture = z.hi;
    const double lengthSpan = z.span();
    if (fig.portZ) z.add(*fig.portZ);

    // The aperture: the nodes of the aperture plane nearest the axis.
    const double near = 1e-5 * std::max({lengthSpan, x.span(), y.span()});
    double ax = std::numeric_limits<double>::infinity(), ay = ax;
    for (const MeshNode& n : fig.meshNodes)
        if (n.z >= zAperture - near) {
            ax = std::min(ax, std::abs(n.x));
            ay = std::min(ay, std::abs(n.y));
        }

    double sx = x.span(), sy = y.span(), sz = z.span();
    if (sx <= 0 && sy <= 0 && sz <= 0) sx = sy = sz = 1;
    // E-plane view (z, x) with the front view (y, x) beside it, the H-plane
    // view (z, y) below the E-plane view.
    const double scale = fitScale(kAreaWidth - kViewGap, kAreaHeight - kViewGap, sz + sy, sx + sy);
    const double wSide = scale * sz, wFront = scale * sy;
    const double hE = scale * sx, hH = scale * sy;
    const double width = std::max(2 * kMargin + wSide + kViewGap + wFront, kMinWidth);
    const double top1 = kHeader + kCaption + kLabelRow;
    const double top2 = top1 + hE + kLabelRow + kViewGap / 2 + kCaption + kLabelRow;
    const double height = top2 + hH + kLabelRow + kFooter;
    const double left1 = kMargin, left2 = kMargin + wSide + kViewGap;

    const MeshView views[] = {
        {"e-plane", "E-plane side view (XZ): z across, x up", "z x", 'z', 'x'},
        {"front", "front view (XY): y across, x up", "y x", 'y', 'x'},
        {"h-plane", "H-plane side view (YZ): z across, y up", "z y", 'z', 'y'},
    };
    const Frame frames[] = {
        makeFrame(scale, z.lo, x.hi, left1, top1),
        makeFrame(scale, y.lo, x.hi, left2, top1),
        makeFrame(scale, z.lo, y.hi, left1, top2),
    };
    auto range = [&](char c) -> const Range& { return c == 'x' ? x : c == 'y' ? y : z; };

    const int decimals = labelDecimals(std::max({lengthSpan, x.span(), y.span()}));
    std::string about = fig.source + ": ";
    if (!fig.meshFile.empty())
        about += "TOR mesh object (tabulated_mesh), mesh file " + fig.meshFile + ", ";
    else
        about += "mesh file, ";
    about +=
        std::to_string(fig.meshNodes.size()) + " nodes, " + std::to_string(fig.patches.size()) + " patches";
    if (fig.unit.empty()) about += "; the file records no length unit";

    Picture pic;
    pic.begin(width, height, fig.name + " - " + fig.source);
    pic.header(fig.name,
               "aperture " + length(2 * ax, decimals) + " \u00d7 " +
                   withUnit(length(2 * ay, decimals), fig.unit) + " (x height \u00d7 y width)" + kBetween +
                   "overall length " + withUnit(length(lengthSpan, decimals), fig.unit),
               about);
    for (int k = 0; k < 3; ++k) {
        const MeshView& v = views[k];
        const Frame& f = frames[k];
        const Range& hr = range(v.h);
        const Range& vr = range(v.v);
        pic.text(f.x(hr.lo), f.y(vr.hi) - kLabelRow - 6, "start", kEdge, v.caption, " font-size=\"13\"");
        pic.add(viewGroup(f, v.id, v.axes));
        pic.add(std::string("<g class=\"patches\" fill=\"") + kMetal + "\" fill-opacity=\"0.35\" stroke=\"" +
                kEdge + "\" stroke-width=\"1\" stroke-linejoin=\"round\">");
        for (const MeshPatch& p : fig.patches) {
            std::string pts;
            for (int c : p.nodes) {
                const MeshNode& n = fig.node(c);
                appendWord(pts, f.point(coord(n, v.h), coord(n, v.v)));
            }
            pic.add("<polygon class=\"patch\" data-patch=\"" + std::to_string(p.number) + "\" points=\"" +
                    pts + "\"/>");
        }
        pic.add("</g>");
        if (v.h == 'z') {
            pic.axis(f.x(hr.lo) - 18, f.y(0), f.x(hr.hi) + 18, f.y(0));
            drawPlanes(pic, f, zAperture, fig.portZ, f.y(vr.hi) - 10, f.y(vr.lo) + 10);
        } else {
            pic.axis(f.x(hr.lo) - 12, f.y(0), f.x(hr.hi) + 12, f.y(0));
            pic.axis(f.x(0), f.y(vr.hi) - 12, f.x(0), f.y(vr.lo) + 12);
        }
        pic.add("</g>");
    }
    pic.scaleBar(frames[0].scale, std::max({sz, sx, sy}), fig.unit, width - kMargin, height - 24);
    pic.end();
    return pic.lines();
}

}  // namespace

std::vector<std::string> drawHorn(const HornModel& horn, const std::string& source) {
    const HornFigure figure = figureOf(horn, source);
    return figure.kind == FigureKind::Mesh ? drawMesh(figure) : drawOutline(figure);
}

}  // namespace horn::view
