/*
 * Finds the size of a conical horn from its gain and turns a cone into a wall outline. gainCone
 * calls HCRGN, which takes the gain loss for S from coneGainReduction and computes the aperture
 * radius and length in inches; gainCone then derives the flare angle and the radius in
 * wavelengths. coneOutline works separately from given dimensions, and coneOutlineParts describes
 * its segments. Results are rounded to single precision at set steps, so regrouping the arithmetic
 * can change the last digits.
 */
#include "cone_design.hpp"

#include <cmath>

#include "numform.hpp"
#include "units.hpp"

namespace horn::cone {

// Entry j belongs to S = 0.02 j, from 0 to 0.8. The values pass through float so that they keep
// their single precision as doubles.
const std::array<double, 41> ConeGainLoss = [] {
    const float t[41] = {0.774f, 0.779f, 0.795f, 0.821f,  0.858f, 0.905f, 0.963f, 1.032f, 1.112f,
                         1.203f, 1.304f, 1.417f, 1.541f,  1.677f, 1.824f, 1.983f, 2.154f, 2.337f,
                         2.533f, 2.742f, 2.963f, 3.199f,  3.447f, 3.710f, 3.988f, 4.280f, 4.588f,
                         4.912f, 5.252f, 5.607f, 5.983f,  6.375f, 6.786f, 7.216f, 7.665f, 8.134f,
                         8.623f, 9.133f, 9.662f, 10.211f, 10.777f};
    std::array<double, 41> a{};
    for (int j = 0; j < 41; ++j) a[j] = t[j];
    return a;
}();

const double kLargestS = sp(0.8);

namespace {
const double kStep = sp(0.02);
const double kIndexOffset = sp(1.1);
const double kInchesOver2Pi = sp(1.878482);
const double kTwoLightSpeedInches = sp(23.6057);
}  // namespace

double coneGainReduction(double S) {
    int first = static_cast<int>(S / kStep + kIndexOffset);
    // Keeps the third node on the last entry: S = 0.8 gives 41, lowered to 39, and uses 0.76, 0.78
    // and 0.80.
    if (first > 39) first = 39;
    double x[3], y[3];
    for (int k = 0; k < 3; ++k) {
        const int j = first + k;
        x[k] = sp((j - 1) * kStep);
        y[k] = ConeGainLoss[static_cast<std::size_t>(j - 1)];
    }
    double V = 0;
    for (int k = 0; k < 3; ++k) {
        double p = 1;
        for (int l = 0; l < 3; ++l) {
            if (l == k) continue;
            p = sp((S - x[l]) * p / (x[k] - x[l]));
        }
        V = sp(V + y[k] * p);
    }
    return V;
}

// Solves G + V = 20 log10(2 pi a / wavelength) for a, then S = a * a / (2 * wavelength * L) for L.
// S must be above 0 because it divides; above 0.8 the table ends and nothing is returned.
std::optional<ConeBell> HCRGN(double f, double G, double S) {
    if (S > kLargestS) return std::nullopt;
    const double V = coneGainReduction(S);
    ConeBell c;
    c.a = sp(kInchesOver2Pi * std::pow(10.0, (G + V) / 20.0) / f);
    c.L = sp(c.a * c.a * f / (kTwoLightSpeedInches * S));
    return c;
}

std::optional<DesignedCone> gainCone(double f, double G, double S) {
    const std::optional<ConeBell> bell = HCRGN(f, G, S);
    if (!bell) return std::nullopt;
    DesignedCone d;
    d.aperture.theta = sp(std::asin(bell->a / bell->L) / kDegToRad);
    const double lambdaIn = wavelengthInches(f);
    d.aperture.ra = sp(bell->a / lambdaIn);
    // 2 * S / ra equals a / L, the sine of the flare angle. Above 1 there is no such cone and
    // theta is NaN, so callers must look at `exists` first.
    d.exists = !(2 * S / d.aperture.ra > 1);
    return d;
}

// Z moves the outline so that the inner aperture edge lies at z = 0. With r0 = 1, w0 = 2, Ra = 3
// and 45 degrees, Lc is 2 and Z is 4, so the inner nodes lie at -4, -2 and 0. An angle of 0 would
// divide by zero.
ConeOutline coneOutline(double r0, double w0, double Ra, double thetaDeg, double t) {
    const double angle = thetaDeg * kDegToRad;
    const double s1 = sp(std::sin(angle));
    const double c1 = sp(std::cos(angle));
    const double s2 = sp(std::sin(angle / 2.0));
    const double Lc = sp((Ra - r0) / std::tan(angle));
    const double Z = sp(Lc + w0);
    ConeOutline o;
    o.nodes = {{
        {-Z, r0},
        {w0 - Z, r0},
        {w0 - Z + Lc, Ra},
        {w0 + Lc + (-t * s1) - Z, Ra + t * c1},
        {w0 - t * s2 - Z, r0 + t},
        {-Z - t, r0 + t},
        {-Z - t, 0.0},
    }};
    for (ProfilePoint& n : o.nodes) {
        n.z = sp(n.z);
        n.rho = sp(n.rho);
    }
    o.portZ = -Z;
    return o;
}

// Part n is the segment from node n to node n + 1 of coneOutline, counted from 1, so a change to
// the node order must be repeated here.
std::vector<OutlinePart> coneOutlineParts(double r0, double w0, double Ra, double thetaDeg, double t) {
    const std::string wall = "(wall thickness " + plainReal(t) + ")";
    return {
        {1, "the input waveguide (radius " + plainReal(r0) + ", length " + plainReal(w0) + ")"},
        {2,
         "the flared wall (aperture radius " + plainReal(Ra) + ", flare angle " + plainReal(thetaDeg) + ")"},
        {3, "the aperture rim " + wall},
        {4, "the outer wall " + wall},
        {5, "the outside of the input waveguide " + wall},
        {6, "the back plate " + wall},
    };
}

}  // namespace horn::cone
