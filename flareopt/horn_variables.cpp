#include "horn_variables.hpp"

#include <algorithm>
#include <cmath>

#include "constants.hpp"
#include "run.hpp"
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

// The natural cubic spline through K points at equal spacing (x = 0 .. K
// - 1) with values y, at x.
double naturalSpline(const std::vector<double>& y, double x) {
    const int K = static_cast<int>(y.size());
    if (K == 1) return y[0];
    if (K == 2) return y[0] + (y[1] - y[0]) * x;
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
    return (1 - t) * y[i] + t * y[i + 1] +
           ((1 - t) * ((1 - t) * (1 - t) - 1) * M[i] + t * (t * t - 1) * M[i + 1]) / 6;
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
    return v;
}

bool selected(const std::string& name, const std::vector<std::string>& only) {
    if (only.empty()) return true;
    for (const std::string& w : only)
        if (name == w || (name.rfind(w, 0) == 0 && name.size() > w.size() && name[w.size()] == '_'))
            return true;
    return false;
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
    else
        throw RunError(file + ": flareopt varies Potter and corrugated horns (stepflare, ringflare), not a " +
                       (kind ? std::string(hornKindText(*kind)) : horn.geometryName));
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
    for (std::size_t i = 0; i < variables.size(); ++i) {
        const double change = values[i] - variables[i].value;
        for (const NodeMove& m : variables[i].moves)
            (m.rho ? o[m.node].rho : o[m.node].z) += m.coefficient * change;
    }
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
