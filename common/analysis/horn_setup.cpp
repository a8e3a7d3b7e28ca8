#include "horn_setup.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "constants.hpp"
#include "file_error.hpp"
#include "numform.hpp"
#include "run.hpp"
#include "units.hpp"

namespace horn::sim {

namespace fs = std::filesystem;

namespace {

// ------------------------------------------------------------ circular

void circularAperture(HornSetup& s) {
    const std::vector<ProfilePoint>& nodes = s.horn.outline;
    double zAperture = -std::numeric_limits<double>::infinity(), size = 0;
    for (const ProfilePoint& n : nodes) {
        zAperture = std::max(zAperture, n.z);
        size = std::max({size, std::abs(n.z), std::abs(n.rho)});
    }
    const double near = 1e-6 * size;
    // The aperture: the inner radius where the outline reaches furthest
    // forward.
    std::size_t ap = nodes.size();
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].z >= zAperture - near && nodes[i].rho > near &&
            (ap == nodes.size() || nodes[i].rho < nodes[ap].rho))
            ap = i;
    if (ap == nodes.size()) refuseFile(s.file, "profile " + s.geometryName + " has no aperture off the axis");
    const double a = nodes[ap].rho;
    if (a <= s.portRadius * (1 + 1e-6))
        refuseFile(s.file, "profile " + s.geometryName + ": the aperture radius " + plainReal(a) +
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
        for (std::size_t k : {ap - 1, ap + 1})
            if (k < nodes.size() && nodes[k].z < zAperture - near && (!inner || nodes[k].rho < inner->rho))
                inner = &nodes[k];
        if (inner) slope = (a - inner->rho) / (nodes[ap].z - inner->z);
    } else {
        for (const ProfilePoint& n : nodes)
            if (n.z < zAperture - near && n.rho >= s.portRadius * (1 - 1e-6) && n.rho <= a)
                slope = std::max(slope, (a - n.rho) / (nodes[ap].z - n.z));
    }
    s.circular.radius = a;
    s.circular.node = ap;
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
    const std::vector<MeshNode> nodes = s.horn.meshNodes();
    double zAperture = -std::numeric_limits<double>::infinity(), size = 0;
    for (const MeshNode& n : nodes) {
        zAperture = std::max(zAperture, n.z);
        size = std::max({size, std::abs(n.x), std::abs(n.y), std::abs(n.z)});
    }
    const double near = 1e-6 * size;
    // The aperture: the nodes of the aperture plane nearest the axis; the
    // throat: the plane nearest the aperture behind it that holds the
    // innermost nodes (the waveguide's corners).
    double hx = std::numeric_limits<double>::infinity(), hy = hx, tx = hx, ty = hx;
    for (const MeshNode& n : nodes) {
        if (n.z >= zAperture - near) {
            hx = std::min(hx, std::abs(n.x));
            hy = std::min(hy, std::abs(n.y));
        } else {
            tx = std::min(tx, std::abs(n.x));
            ty = std::min(ty, std::abs(n.y));
        }
    }
    double zThroat = -std::numeric_limits<double>::infinity();
    for (const MeshNode& n : nodes)
        if (n.z < zAperture - near && std::abs(std::abs(n.x) - tx) <= near &&
            std::abs(std::abs(n.y) - ty) <= near)
            zThroat = std::max(zThroat, n.z);
    if (!std::isfinite(zThroat) || !std::isfinite(hx))
        refuseFile(s.file, "mesh " + s.horn.files.mesh + " has no aperture and throat planes");
    PyramidalAperture& p = s.pyramidal;
    p.height = 2 * hx;
    p.width = 2 * hy;
    p.throatHeight = 2 * tx;
    p.throatWidth = 2 * ty;
    p.bellLength = zAperture - zThroat;
    if (!(p.height > p.throatHeight) || !(p.width > p.throatWidth))
        refuseFile(s.file, "mesh " + s.horn.files.mesh +
                               ": the aperture is not larger than the throat in both planes");
    // The slant radii: apex of each flare to the aperture edge along the
    // wall.
    const double dB = p.height - p.throatHeight, dA = p.width - p.throatWidth;
    p.slantRadiusE = std::sqrt(dB * dB / 4 + p.bellLength * p.bellLength) * p.height / dB;
    p.slantRadiusH = std::sqrt(dA * dA / 4 + p.bellLength * p.bellLength) * p.width / dA;
}

}  // namespace

double HornSetup::wavelength(double frequencyGHz) const {
    return kSpeedOfLightPerNanosecond / frequencyGHz / unitMetres;
}

HornSetup readHornSetup(const fs::path& dir, const std::string& name) {
    const fs::path path = dir / name;
    return hornSetup(readHornText(readWholeFile(path, name), name, path.parent_path(), {}, HornUse::Analysis),
                     name, path.parent_path());
}

HornSetup hornSetup(HornModel model, const std::string& name, const fs::path& folder) {
    HornSetup s;
    s.file = name;
    s.folder = folder;
    s.horn = std::move(model);
    const HornModel& m = s.horn;
    s.kind = *m.kind;
    s.geometryName = m.geometryName;
    s.unit = m.unitSymbol();
    s.unitMetres = lengthUnit(m.unit).factor;
    s.mode = m.mode;
    s.portRadius = m.port.radius;
    s.portHeight = m.port.xSide;
    s.portWidth = m.port.ySide;
    if (m.portPlaced) s.portZ = m.port.z;
    const FrequencyRange& r = m.frequencies;
    for (int i = 0; i < r.count; ++i)
        s.frequenciesGHz.push_back(r.count == 1 ? r.start : r.start + (r.stop - r.start) * i / (r.count - 1));

    if (s.isCircular())
        circularAperture(s);
    else
        pyramidalAperture(s);
    return s;
}

}  // namespace horn::sim
