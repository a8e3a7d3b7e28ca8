#include "horn_variables.hpp"

#include <algorithm>
#include <cmath>

#include "constants.hpp"
#include "numform.hpp"
#include "run.hpp"
#include "tor_reader.hpp"
#include "units.hpp"

namespace horn::opt {

namespace {

using Outline = std::vector<ProfilePoint>;

Variable variable(std::string name, ToleranceClass tolerance, double value, double low = 0, double high = 0) {
    Variable v;
    v.name = std::move(name);
    v.tolerance = tolerance;
    v.value = value;
    v.low = low;
    v.high = high;
    return v;
}

void move(Variable& v, int node, bool rho, double coefficient) {
    if (coefficient != 0) v.moves.push_back({node, rho, coefficient});
}

// The Potter horn's eleven nodes: the input guide (0, 1), the taper to the
// step (2), the step (2 to 3), the flare to the aperture (4), the rim (4,
// 5), the outer wall back over the step (6, 7) and the guide (8, 9), the
// back plate to the axis (10).
std::vector<Variable> potterVariables(const HornModel& horn, const std::string& file) {
    const Outline& o = horn.outline;
    if (o.size() != 11)
        throw RunError(file + ": a Potter horn of " + std::to_string(o.size()) + " nodes, not 11");
    const double a = o[0].rho, zGuide = o[1].z, zStep = o[2].z, zAperture = o[4].z;
    const double Ri = o[2].rho, Rs = o[3].rho, Ra = o[4].rho;
    const double t = o[5].rho - o[4].rho;
    std::vector<Variable> v;

    Variable step = variable("step_z", ToleranceClass::Width, zStep);
    step.low = zGuide + t + 0.05 * (zStep - zGuide);
    step.high = zStep + 0.5 * (zAperture - zStep);
    for (int n : {2, 3, 6, 7}) move(step, n, false, 1);
    v.push_back(step);

    // Either radius of the step from the input guide's to near the
    // aperture's: the step's place, size and the flare after it set the
    // share and the phase of the TM11 mode at the aperture, and the horn
    // whose beams are equal over the widest band may have its step at
    // another radius than the design's (a step the other way is still a
    // simple outline).
    const double widest = Ra - 0.1 * (Ra - Rs);
    Variable inner = variable("step_inner_radius", ToleranceClass::Radius, Ri, a, widest);
    move(inner, 2, true, 1);
    move(inner, 7, true, 1);
    v.push_back(inner);

    Variable outer = variable("step_outer_radius", ToleranceClass::Radius, Rs, a, widest);
    move(outer, 3, true, 1);
    move(outer, 6, true, 1);
    v.push_back(outer);

    // The flare's length with the aperture kept in its plane: everything
    // behind the flare, and the port, moves back.
    const double Lf = zAperture - zStep;
    Variable flare = variable("flare_length", ToleranceClass::Width, Lf, 0.5 * Lf, 2 * Lf);
    for (int n : {0, 1, 2, 3, 6, 7, 8, 9, 10}) move(flare, n, false, -1);
    flare.portZ = -1;
    v.push_back(flare);
    return v;
}

// A slot of a corrugated horn: its two bottom nodes, each with the unit
// vector along its side out of the horn (the way the slot deepens).
struct Slot {
    int bottom = 0;  // the first bottom node; the second is bottom + 1
    double dz1 = 0, drho1 = 0, dz2 = 0, drho2 = 0;
    double depth = 0;  // the mean of its two sides: from the wall at its middle
};

std::vector<Slot> findSlots(const Outline& o) {
    std::vector<Slot> slots;
    for (std::size_t i = 1; i + 2 < o.size(); ++i) {
        const ProfilePoint &top1 = o[i - 1], &b1 = o[i], &b2 = o[i + 1], &top2 = o[i + 2];
        const double z1 = b1.z - top1.z, r1 = b1.rho - top1.rho;
        const double z2 = b2.z - top2.z, r2 = b2.rho - top2.rho;
        // Into the wall on the first side, along its bottom towards the
        // aperture, out again on the second side.
        if (!(r1 > 0 && std::abs(z1) < r1 && r2 > 0 && std::abs(z2) < r2 && b2.z > b1.z)) continue;
        const double l1 = std::hypot(z1, r1), l2 = std::hypot(z2, r2);
        slots.push_back({static_cast<int>(i), z1 / l1, r1 / l1, z2 / l2, r2 / l2, (l1 + l2) / 2});
        i += 2;
    }
    return slots;
}

// The distance from a slot's bottom to the wall outside it, along the
// radius: the least over both bottom nodes of the height of the nearest
// outline segment above it at its z (the slot's own sides left out).
double roomBeside(const Outline& o, const Slot& sl) {
    double least = INFINITY;
    for (int b : {sl.bottom, sl.bottom + 1}) {
        const ProfilePoint& p = o[b];
        for (std::size_t i = 0; i + 1 < o.size(); ++i) {
            const int n = static_cast<int>(i);
            if (n >= sl.bottom - 1 && n <= sl.bottom + 1) continue;
            const ProfilePoint &a = o[i], &c = o[i + 1];
            if (!(std::min(a.z, c.z) <= p.z && p.z <= std::max(a.z, c.z)) || a.z == c.z) continue;
            const double rho = a.rho + (c.rho - a.rho) * (p.z - a.z) / (c.z - a.z);
            if (rho > p.rho) least = std::min(least, rho - p.rho);
        }
    }
    return std::isfinite(least) ? least : 0;
}

// A curve through K points at equal spacing (x = 0 .. K - 1): its value
// and slope at x.
struct CurvePoint {
    double value = 0, slope = 0;
};

// The natural cubic spline through the values y.
CurvePoint naturalSplineAt(const std::vector<double>& y, double x) {
    const int K = static_cast<int>(y.size());
    if (K == 1) return {y[0], 0};
    if (K == 2) return {y[0] + (y[1] - y[0]) * x, y[1] - y[0]};
    // Second derivatives M (M0 = M(K-1) = 0) from M(i-1) + 4 M(i) + M(i+1)
    // = 6 (y(i-1) - 2 y(i) + y(i+1)).
    std::vector<double> M(K, 0), c(K, 0), d(K, 0);
    for (int i = 1; i < K - 1; ++i) {
        const double rhs = 6 * (y[i - 1] - 2 * y[i] + y[i + 1]);
        const double denom = 4 - (i > 1 ? c[i - 1] : 0);
        c[i] = 1 / denom;
        d[i] = (rhs - (i > 1 ? d[i - 1] : 0)) / denom;
    }
    for (int i = K - 2; i >= 1; --i) M[i] = d[i] - c[i] * M[i + 1];
    const int i = std::clamp(static_cast<int>(std::floor(x)), 0, K - 2);
    const double t = x - i;
    return {(1 - t) * y[i] + t * y[i + 1] +
                ((1 - t) * ((1 - t) * (1 - t) - 1) * M[i] + t * (t * t - 1) * M[i + 1]) / 6,
            y[i + 1] - y[i] + ((1 - 3 * (1 - t) * (1 - t)) * M[i] + (3 * t * t - 1) * M[i + 1]) / 6};
}

double naturalSpline(const std::vector<double>& y, double x) { return naturalSplineAt(y, x).value; }

// The monotone cubic through the values y (Fritsch and Carlson): piecewise
// Hermite, its slopes limited so that it rises (or falls) where the values
// do, and is flat between equal values.
CurvePoint monotoneCubicAt(const std::vector<double>& y, double x) {
    const int K = static_cast<int>(y.size());
    if (K == 1) return {y[0], 0};
    std::vector<double> delta(K - 1), m(K);
    for (int i = 0; i + 1 < K; ++i) delta[i] = y[i + 1] - y[i];
    m[0] = delta[0];
    m[K - 1] = delta[K - 2];
    for (int i = 1; i + 1 < K; ++i) m[i] = delta[i - 1] * delta[i] > 0 ? (delta[i - 1] + delta[i]) / 2 : 0;
    for (int i = 0; i + 1 < K; ++i) {
        if (delta[i] == 0) {
            m[i] = m[i + 1] = 0;
            continue;
        }
        const double a = m[i] / delta[i], b = m[i + 1] / delta[i];
        if (a * a + b * b > 9) {
            const double tau = 3 / std::sqrt(a * a + b * b);
            m[i] = tau * a * delta[i];
            m[i + 1] = tau * b * delta[i];
        }
    }
    const int i = std::clamp(static_cast<int>(std::floor(x)), 0, K - 2);
    const double t = x - i, t2 = t * t, t3 = t2 * t;
    return {(2 * t3 - 3 * t2 + 1) * y[i] + (t3 - 2 * t2 + t) * m[i] + (3 * t2 - 2 * t3) * y[i + 1] +
                (t3 - t2) * m[i + 1],
            (6 * t2 - 6 * t) * y[i] + (3 * t2 - 4 * t + 1) * m[i] + (6 * t - 6 * t2) * y[i + 1] +
                (3 * t2 - 2 * t) * m[i + 1]};
}

std::vector<Variable> corrugatedVariables(const HornModel& horn, const VariableSettings& s,
                                          const std::string& file) {
    const Outline& o = horn.outline;
    const std::vector<Slot> slots = findSlots(o);
    if (slots.size() < 2) throw RunError(file + ": a corrugated horn without slots in its outline");
    double outerRho = 0;
    for (const ProfilePoint& p : o) outerRho = std::max(outerRho, p.rho);
    // The room the outer wall leaves the deepest slot bottom, less a wall
    // of a tenth of it (and never less than 0).
    double room = outerRho;
    for (const Slot& sl : slots)
        room = std::min(room, outerRho - std::max(o[sl.bottom].rho, o[sl.bottom + 1].rho));
    room *= 0.9;
    const double shallowest =
        s.highestGHz > 0 ? 0.1 * kSpeedOfLightPerNanosecond / s.highestGHz / lengthUnit(horn.unit).factor : 0;

    const int N = static_cast<int>(slots.size());
    const int K = std::clamp(s.depthPoints, 1, N);
    std::vector<Variable> v;
    auto moveSlot = [&](Variable& var, int k, double amount) {
        const Slot& sl = slots[k];
        move(var, sl.bottom, false, amount * sl.dz1);
        move(var, sl.bottom, true, amount * sl.drho1);
        move(var, sl.bottom + 1, false, amount * sl.dz2);
        move(var, sl.bottom + 1, true, amount * sl.drho2);
    };
    // Slot k lies at x = k (K - 1) / (N - 1) on the curve.
    std::vector<double> designAt(K);
    for (int j = 0; j < K; ++j) designAt[j] = slots[K == 1 ? 0 : (j * (N - 1)) / (K - 1)].depth;
    for (int j = 0; j < K; ++j) {
        Variable var = variable("depth_" + std::to_string(j + 1), ToleranceClass::Depth, designAt[j]);
        var.low = std::max(shallowest, 0.3 * designAt[j]);
        var.high = designAt[j] + room;
        std::vector<double> unit(K, 0);
        unit[j] = 1;
        for (int k = 0; k < N; ++k) {
            const double x = N == 1 ? 0 : static_cast<double>(k) * (K - 1) / (N - 1);
            moveSlot(var, k, naturalSpline(unit, x));
        }
        v.push_back(var);
    }
    // The mode converter: the first slots deeper than the last one, unless
    // a count is given.
    int converter = s.converterSlots;
    if (converter < 0) {
        converter = 0;
        while (converter < N - 1 && slots[converter].depth > slots[N - 1].depth * 1.001) ++converter;
    }
    for (int m = 0; m < std::min(converter, N); ++m) {
        // A change of the slot's depth on top of the curve, as deep as the
        // outer wall beside it leaves room for.
        Variable var =
            variable("first_depth_" + std::to_string(m + 1), ToleranceClass::Depth, slots[m].depth);
        var.low = std::max(shallowest, 0.3 * slots[m].depth);
        const double beside = roomBeside(o, slots[m]);
        var.high = slots[m].depth + (beside > 0 ? 0.9 * beside : room);
        moveSlot(var, m, 1);
        v.push_back(var);
    }
    // The converter's slot widths: a slot widens by its first side moving
    // back, and with it everything behind it (the earlier slots, the
    // guide, the outer wall's corners behind the first slot and the port),
    // so that every tooth keeps its width, the aperture stays in its plane
    // and the horn grows longer by the change.  From half the slot (never
    // below the narrowest wall allowed) to twice it, with the pitch within
    // a third of the wavelength at the band's top.
    const double firstTop = o[slots[0].bottom - 1].z;
    const int lastNode = slots[N - 1].bottom + 2;
    const double wavelength =
        s.highestGHz > 0 ? kSpeedOfLightPerNanosecond / s.highestGHz / lengthUnit(horn.unit).factor : 0;
    for (int m = 0; m < std::min(converter, N); ++m) {
        const Slot& sl = slots[m];
        const double width = o[sl.bottom + 2].z - o[sl.bottom - 1].z;
        const double tooth = m + 1 < N ? o[slots[m + 1].bottom - 1].z - o[sl.bottom + 2].z
                                       : o[sl.bottom - 1].z - o[slots[m - 1].bottom + 2].z;
        Variable var = variable("first_width_" + std::to_string(m + 1), ToleranceClass::Width, width);
        var.low = std::min(width, std::max(0.5 * width, s.minimumWall));
        var.high = 2 * width;
        if (wavelength > 0) var.high = std::max(width, std::min(var.high, wavelength / 3 - tooth));
        for (int n = 0; n <= sl.bottom; ++n) move(var, n, false, -1);
        for (int n = lastNode + 1; n < static_cast<int>(o.size()); ++n)
            if (o[n].z < firstTop) move(var, n, false, -1);
        var.portZ = -1;
        v.push_back(var);
    }
    return v;
}

// The smooth horn's 2 A + 3 nodes: the input guide (0, 1), the flare to
// the aperture (2 .. A: coneflare's cone has A = 2, a profiled horn more),
// the rim (A, A + 1), the outer wall back beside the flare to the throat (A
// + 2 .. 2 A) and the guide (2 A + 1), the back plate to the axis (2 A + 2).
int smoothAperture(const std::vector<ProfilePoint>& o) { return (static_cast<int>(o.size()) - 3) / 2; }

// The straight segments of a changed flare, per control point.
constexpr int kSegmentsPerControl = 8;

}  // namespace

struct FlareCurve {
    double throatRadius = 0;     // the curve's first point, at the throat
    std::vector<double> design;  // the design's radii at the control points
    double wall = 0;             // the wall's thickness across the flare
    bool monotone = false;

    // The outline (moved along the axis by flare_length) with the flare
    // through these radii: the flare's nodes at equal steps along the
    // axis, the outer wall's beside each along the curve's normal, the
    // outer wall's corner at the throat where the outer wall, at the
    // throat's slope, meets the outside of the guide.
    std::vector<ProfilePoint> outline(const std::vector<ProfilePoint>& o,
                                      const std::vector<double>& radii) const {
        std::vector<double> y = {throatRadius};
        y.insert(y.end(), radii.begin(), radii.end());
        const int K = static_cast<int>(radii.size()), segments = kSegmentsPerControl * K;
        const std::size_t A = static_cast<std::size_t>(smoothAperture(o)), n = o.size();
        const double zThroat = o[1].z, length = o[A].z - o[1].z;
        std::vector<ProfilePoint> inner, outer;
        double throatSlope = 0;
        for (int i = 0; i <= segments; ++i) {
            const double x = static_cast<double>(i) * K / segments;
            const CurvePoint c = monotone ? monotoneCubicAt(y, x) : naturalSplineAt(y, x);
            const double slope = c.slope * K / length;  // drho/dz
            const double across = std::hypot(1.0, slope);
            const ProfilePoint p = {i == segments ? o[A].z : zThroat + i * length / segments, c.value};
            if (i == 0) {
                throatSlope = slope;
                continue;
            }
            inner.push_back(p);
            outer.push_back({p.z - wall * slope / across, p.rho + wall / across});
        }
        std::vector<ProfilePoint> out = {o[0], {zThroat, throatRadius}};
        out.insert(out.end(), inner.begin(), inner.end());
        out.insert(out.end(), outer.rbegin(), outer.rend());
        out.push_back({zThroat - wall * std::tan(std::atan(throatSlope) / 2), o[n - 3].rho});
        out.push_back(o[n - 2]);
        out.push_back(o[n - 1]);
        return out;
    }
};

namespace {

std::vector<Variable> smoothVariables(const HornModel& horn, const VariableSettings& s,
                                      const std::string& file) {
    const Outline& o = horn.outline;
    const int A = smoothAperture(o), n = static_cast<int>(o.size());
    bool along = A >= 2 && n == 2 * A + 3;
    for (int i = 1; along && i < A; ++i) along = o[i + 1].z > o[i].z;
    if (!along || !(o[0].rho == o[1].rho && o[A].rho > o[1].rho))
        throw RunError(file + ": the smooth horn's outline of " + std::to_string(n) +
                       " nodes is not a guide and a flare to its aperture");
    const double a = o[1].rho, R = o[A].rho, L = o[A].z - o[1].z;
    auto curve = std::make_shared<FlareCurve>();
    curve->throatRadius = a;
    curve->wall = std::hypot(o[A + 1].z - o[A].z, o[A + 1].rho - o[A].rho);
    curve->monotone = s.monotone;
    const int K = std::max(s.profilePoints, 1);
    std::vector<Variable> v;
    for (int j = 1; j <= K; ++j) {
        // The design's inner wall at the control point; a radius between
        // the guide's and a quarter beyond the design's aperture, the
        // aperture within a quarter of its flare.
        const double z = o[1].z + L * j / K;
        int i = 1;
        while (i + 1 < A && o[i + 1].z < z) ++i;
        const double r =
            j == K ? R : o[i].rho + (z - o[i].z) / (o[i + 1].z - o[i].z) * (o[i + 1].rho - o[i].rho);
        curve->design.push_back(r);
        Variable var =
            variable("radius_" + std::to_string(j), ToleranceClass::Radius, r,
                     std::min(r, j == K ? a + 0.75 * (R - a) : a), std::max(r, a + 1.25 * (R - a)));
        var.control = j - 1;
        v.push_back(var);
    }
    // The flare's length with the aperture kept in its plane: the throat,
    // the guide and the port move back.
    Variable flare = variable("flare_length", ToleranceClass::Width, L, 0.7 * L, 1.3 * L);
    for (int node : {0, 1, n - 3, n - 2, n - 1}) move(flare, node, false, -1);
    flare.portZ = -1;
    v.push_back(flare);
    for (Variable& var : v) var.curve = curve;
    return v;
}

// The axially corrugated horn's 4 N + 7 nodes for N ridges: the input guide
// (0, 1); for ridge k (from 0) its face from its bore to its outside (1 + 4k
// to 2 + 4k), its outside back to the slot's bottom (3 + 4k) and the bottom
// out to the next ridge's bore (4 + 4k); the last bore to the aperture (4N
// + 1), the rim (4N + 2), the outer wall back over the slots (4N + 3, 4N +
// 4), the guide (4N + 5) and the back plate to the axis (4N + 6).
std::vector<Variable> axialVariables(const HornModel& horn, const VariableSettings& s,
                                     const std::string& file) {
    const Outline& o = horn.outline;
    const int N = (static_cast<int>(o.size()) - 7) / 4;
    if (N < 1 || static_cast<int>(o.size()) != 4 * N + 7)
        throw RunError(file + ": an axially corrugated horn of " + std::to_string(o.size()) +
                       " nodes, not 4 N + 7 for N ridges");
    const double shallowest =
        s.highestGHz > 0 ? 0.1 * kSpeedOfLightPerNanosecond / s.highestGHz / lengthUnit(horn.unit).factor : 0;
    // The outer wall's axial position at a radius: on its back cone.
    const ProfilePoint &back1 = o[4 * N + 3], &back2 = o[4 * N + 4];
    const auto outerZ = [&](double rho) {
        const double span = back1.rho - back2.rho;
        return span > 0 ? back2.z + (rho - back2.rho) / span * (back1.z - back2.z) : back2.z;
    };
    std::vector<Variable> depths, positions;
    for (int k = 0; k < N; ++k) {
        const int face = 1 + 4 * k, bottom = 3 + 4 * k;
        const double depth = o[face].z - o[bottom].z;
        if (!(depth > 0 && o[bottom + 1].rho > o[bottom].rho))
            throw RunError(file + ": ridge " + std::to_string(k + 1) +
                           " of the axially corrugated horn has no slot");
        // Deeper by at most nine tenths of the room the outer wall leaves
        // behind the slot's bottom.
        const double room = std::max(0.0, o[bottom + 1].z - outerZ(o[bottom + 1].rho));
        Variable d = variable("ridge_depth_" + std::to_string(k + 1), ToleranceClass::Depth, depth,
                              std::max(shallowest, 0.3 * depth), depth + 0.9 * room);
        move(d, bottom, false, -1);
        move(d, bottom + 1, false, -1);
        depths.push_back(d);
        // Half way to the neighbouring faces (the port plane before the
        // first, the aperture after the last); back by no more than the
        // slot may deepen.
        const double before = k == 0 ? horn.port.z : o[face - 4].z;
        const double after = o[face + 4].z;
        Variable z = variable("ridge_z_" + std::to_string(k + 1), ToleranceClass::Width, o[face].z,
                              o[face].z - std::min(0.5 * (o[face].z - before), 0.9 * room),
                              o[face].z + 0.5 * (after - o[face].z));
        for (int n = face; n <= bottom + 1; ++n) move(z, n, false, 1);
        positions.push_back(z);
    }
    depths.insert(depths.end(), positions.begin(), positions.end());
    return depths;
}

bool selected(const std::string& name, const std::vector<std::string>& only) {
    if (only.empty()) return true;
    for (const std::string& w : only)
        if (name == w || (name.rfind(w, 0) == 0 && name.size() > w.size() && name[w.size()] == '_'))
            return true;
    return false;
}

// The radii of the smooth horn's control points: the design's, with those
// varied at their values.
std::vector<double> controlRadii(const std::vector<Variable>& variables, const std::vector<double>& values) {
    std::vector<double> radii = variables.front().curve->design;
    for (std::size_t i = 0; i < variables.size(); ++i)
        if (variables[i].control >= 0) radii[static_cast<std::size_t>(variables[i].control)] = values[i];
    return radii;
}

}  // namespace

std::vector<Variable> hornVariables(const HornModel& horn, const VariableSettings& settings,
                                    const std::string& file) {
    std::vector<Variable> all;
    const std::optional<HornKind> kind = hornKindOfObject(horn.geometryName);
    if (kind == HornKind::Potter)
        all = potterVariables(horn, file);
    else if (kind == HornKind::Corrugated)
        all = corrugatedVariables(horn, settings, file);
    else if (kind == HornKind::SmoothConical)
        all = smoothVariables(horn, settings, file);
    else if (kind == HornKind::AxiallyCorrugated)
        all = axialVariables(horn, settings, file);
    else
        throw RunError(
            file +
            ": flareopt varies the circular horns (coneflare, stepflare, ringflare, ribflare), not a " +
            (kind ? std::string(hornKindText(*kind)) : horn.geometryName));
    if (settings.monotone && kind != HornKind::SmoothConical)
        throw RunError("--monotone: only a smooth horn's flare is a curve of its radii; " + file + " is a " +
                       hornKindText(*kind));
    std::vector<Variable> chosen;
    for (const Variable& v : all)
        if (selected(v.name, settings.only)) chosen.push_back(v);
    for (const std::string& w : settings.only) {
        const bool named =
            std::any_of(all.begin(), all.end(), [&](const Variable& v) { return selected(v.name, {w}); });
        if (!named) {
            std::string names;
            for (const Variable& v : all) names += (names.empty() ? "" : ", ") + v.name;
            throw RunError("--vary " + w + ": no such variable of this horn (" + names + ")");
        }
    }
    return chosen;
}

std::vector<ProfilePoint> movedOutline(const std::vector<ProfilePoint>& design,
                                       const std::vector<Variable>& variables,
                                       const std::vector<double>& values) {
    std::vector<ProfilePoint> o = design;
    bool changed = false;
    for (std::size_t i = 0; i < variables.size(); ++i) {
        const double change = values[i] - variables[i].value;
        changed = changed || change != 0;
        for (const NodeMove& m : variables[i].moves)
            (m.rho ? o[m.node].rho : o[m.node].z) += m.coefficient * change;
    }
    // A smooth horn's flare, once changed, is its curve.
    const FlareCurve* curve = variables.empty() ? nullptr : variables.front().curve.get();
    if (curve && changed) o = curve->outline(o, controlRadii(variables, values));
    return o;
}

double movedPortZ(double designZ, const std::vector<Variable>& variables, const std::vector<double>& values) {
    for (std::size_t i = 0; i < variables.size(); ++i)
        designZ += variables[i].portZ * (values[i] - variables[i].value);
    return designZ;
}

double hornLength(const HornModel& horn, const std::vector<ProfilePoint>& outline) {
    double front = outline.front().z;
    for (const ProfilePoint& p : outline) front = std::max(front, p.z);
    return front - horn.port.z;
}

}  // namespace horn::opt

namespace horn::opt {

void giveBounds(std::vector<Variable>& variables, const std::vector<std::string>& given) {
    std::vector<std::string> named;
    for (const std::string& text : given) {
        const std::vector<std::string> w = tor::splitWords(text);
        if (w.size() != 3)
            throw RunError("--bounds needs a variable's name, its lowest and its highest value, not \"" +
                           text + "\"");
        const auto v = std::find_if(variables.begin(), variables.end(),
                                    [&](const Variable& x) { return x.name == w[0]; });
        if (v == variables.end()) {
            std::string names;
            for (const Variable& x : variables) names += (names.empty() ? "" : ", ") + x.name;
            throw RunError("--bounds " + w[0] + ": no such variable varied (" + names + ")");
        }
        if (std::find(named.begin(), named.end(), w[0]) != named.end())
            throw RunError("--bounds " + w[0] + ": bounds given twice");
        named.push_back(w[0]);
        const std::optional<double> low = tor::number(w[1]), high = tor::number(w[2]);
        if (!low || !high || !(*low < *high))
            throw RunError("--bounds " + w[0] + ": \"" + w[1] + "\" and \"" + w[2] +
                           "\" are not a lowest and a higher highest value");
        if (!(*low <= v->value && v->value <= *high))
            throw RunError("--bounds " + w[0] + ": " + w[1] + " to " + w[2] +
                           " does not hold the design's value " + plainReal(v->value));
        v->low = *low;
        v->high = *high;
    }
}

std::optional<std::string> shapeFault(const std::vector<Variable>& variables,
                                      const std::vector<double>& values) {
    if (variables.empty() || !variables.front().curve || !variables.front().curve->monotone)
        return std::nullopt;
    const std::vector<double> radii = controlRadii(variables, values);
    double before = variables.front().curve->throatRadius;
    for (std::size_t j = 0; j < radii.size(); ++j) {
        if (radii[j] < before)
            return "the radius falls from " + plainReal(before) + " to " + plainReal(radii[j]) +
                   " at radius_" + std::to_string(j + 1) + " (--monotone)";
        before = radii[j];
    }
    return std::nullopt;
}

}  // namespace horn::opt
