/*
 * Turns an aperture radius or a gain into the dimensions and outline of a stepped, flared horn.
 * ALINP looks up the aperture radius and flare length in wavelengths, finish adds the step radii
 * and the taper in the run's unit, and potterOutline chains the result into eleven nodes. Nothing
 * here rejects an input: the caller has to ask gainInTable, apertureInTable and flareRunsOutward
 * and act on the answers. potterOutlineParts names the segments by node number, so it must change
 * together with potterOutline.
 */
#include "potter_design.hpp"

#include <algorithm>

#include "algip.hpp"
#include "numform.hpp"

namespace horn::potter {

// ALINP takes abscissae and ordinates as separate contiguous arrays, so the rows are turned into
// columns. Gain and radius must both rise down the rows, because the range checks take the first
// and last entries as limits.
const PotterDesignTableColumns PotterDesignTable = [] {
    // gain (dB), aperture radius and step-to-aperture length (wavelengths)
    const float rows[23][3] = {
        {13.0f, 0.8254f, 2.3116f}, {13.5f, 0.8747f, 2.4851f},  {14.0f, 0.9202f, 2.8087f},
        {14.5f, 0.9878f, 3.0975f}, {15.0f, 1.0382f, 3.3268f},  {15.5f, 1.1146f, 3.5985f},
        {16.0f, 1.1715f, 3.8301f}, {16.5f, 1.2548f, 4.04498f}, {17.0f, 1.3195f, 4.2795f},
        {17.5f, 1.4059f, 4.5181f}, {18.0f, 1.4783f, 4.7799f},  {18.5f, 1.5765f, 5.0684f},
        {19.0f, 1.6755f, 5.3927f}, {19.5f, 1.7782f, 5.7645f},  {20.0f, 1.8958f, 6.1891f},
        {20.5f, 2.03f, 6.6771f},   {21.0f, 2.1834f, 7.233f},   {21.5f, 2.3616f, 7.8676f},
        {22.0f, 2.5428f, 8.5903f}, {22.5f, 2.7715f, 9.4018f},  {23.0f, 2.9989f, 10.118f},
        {23.5f, 3.3407f, 11.341f}, {24.0f, 3.7211f, 12.501f},
    };
    PotterDesignTableColumns t{};
    for (int j = 0; j < 23; ++j) {
        t.gain[j] = rows[j][0];
        t.radius[j] = rows[j][1];
        t.length[j] = rows[j][2];
    }
    return t;
}();

namespace {
constexpr int kRows = 23;
constexpr int kPoints = 3;      // quadratic through three rows
constexpr int kMostPoints = 5;  // the working copies of ALINP
const double kInnerStep = sp(0.51);
const double kOuterStep = sp(0.65);
}  // namespace

double ALINP(double x, const double* xa, const double* ya, int n, int m) {
    const int mm = std::min(m, kMostPoints);
    const int h = mm / 2;
    // Multiplying by s lets the same comparisons serve rising and falling tables: a negative
    // product means x comes before the entry compared.
    const double s = xa[n - 1] < xa[0] ? -1.0 : 1.0;
    // xa(j) of the table counted from 1 is xa[j - 1].
    int k0 = 0;
    if ((x - xa[h - 1]) * s < 0) {
        k0 = 0;
    } else if ((x - xa[n - h - 1]) * s > 0) {
        // With 23 rows and 3 points, a gain of 23.7 is past xa[21] = 23.5, so k0 = 20 and rows 23,
        // 23.5 and 24 are used.
        k0 = n - mm;
    } else {
        // The first abscissa beyond x, strictly; without one the walk ends
        // on its last window.
        for (int j = h + 1; j <= n - h; ++j) {
            // For a gain of 20.2 the first larger entry is 20.5 at xa[15], reached with j = 16, so
            // k0 = 14 and the window is 20, 20.5 and 21.
            k0 = j - h - 1;
            if ((x - xa[j - 1]) * s < 0) break;
        }
    }
    double xt[kMostPoints], yt[kMostPoints];
    for (int i = 0; i < mm; ++i) {
        xt[i] = xa[k0 + i];
        yt[i] = ya[k0 + i];
    }
    // The Lagrange sum over the window, products in point order.
    return ALGIP(x, xt, yt, mm);
}

double innerStepRadius(double lambda) { return sp(kInnerStep * lambda); }

double stepOuterRadius(double lambda) { return sp(kOuterStep * lambda); }

namespace {

// Aperture, step outer radius and taper length once ar and Lf are known.
PotterHornDesign finish(double lambda, double ar, double Lf) {
    PotterHornDesign d;
    d.Ri = innerStepRadius(lambda);
    d.ar = ar;
    d.Lf = Lf;
    d.Ra = sp(d.ar * lambda);
    d.Rs = stepOuterRadius(lambda);
    // The taper gets the same slope as the flare. With lambda 1, Ra 1.8958 and Lf 6.1891 this is
    // 0.14 * 6.1891 / 1.2458, about 0.6955. Ra equal to Rs divides by zero and a smaller Ra gives
    // a negative length.
    d.Ls = sp(((d.Rs - d.Ri) * d.Lf) / (d.Ra - d.Rs));
    return d;
}

}  // namespace

PotterHornDesign designFromAperture(double lambda, double ar) {
    const auto& t = PotterDesignTable;
    const double Lf = sp(lambda * ALINP(ar, t.radius.data(), t.length.data(), kRows, kPoints));
    return finish(lambda, ar, Lf);
}

PotterHornDesign designFromGain(double lambda, double G) {
    const auto& t = PotterDesignTable;
    const double ar = ALINP(G, t.gain.data(), t.radius.data(), kRows, kPoints);
    const double Lf = sp(lambda * ALINP(G, t.gain.data(), t.length.data(), kRows, kPoints));
    return finish(lambda, ar, Lf);
}

bool gainInTable(double G) {
    return G >= PotterDesignTable.gain.front() && G <= PotterDesignTable.gain.back();
}

bool apertureInTable(double ar) {
    return ar >= PotterDesignTable.radius.front() && ar <= PotterDesignTable.radius.back();
}

bool flareRunsOutward(const PotterHornDesign& d) { return d.Ra > d.Rs; }

PotterOutline potterOutline(const PotterHornDesign& d, double a, double Lw, double t) {
    const double Ri = d.Ri, Rs = d.Rs, Ra = d.Ra, Lf = d.Lf, Ls = d.Ls;
    PotterOutline o;
    o.L = sp(Lf + Lw + Ls);
    const double L = o.L;
    // Runs from the port along the inside to the aperture, then back along the outside to the
    // axis. With the horn above and Lw = 1, L is about 7.8846 and the step lies at z = -6.1891.
    o.nodes = {{
        {-L, a},
        {Lw - L, a},
        {Lw + Ls - L, Ri},
        {Lw + Ls - L, Rs},
        {Lw + Ls + Lf - L, Ra},
        {Lw + Ls + Lf - L, Ra + t},
        {Lw + Ls - t - L, Rs + t},
        {Lw + Ls - t - L, Ri + t},
        {Lw - L, a + t},
        {-t - L, a + t},
        {-t - L, 0.0},
    }};
    for (ProfilePoint& n : o.nodes) {
        n.z = sp(n.z);
        n.rho = sp(n.rho);
    }
    return o;
}

// Each number is the node, counted from 1, at which the segment starts, so eleven nodes give ten
// parts.
std::vector<OutlinePart> potterOutlineParts(const PotterHornDesign& d, double a, double Lw, double t) {
    const double Ri = d.Ri, Rs = d.Rs, Ra = d.Ra;
    const std::string wall = "(wall thickness " + plainReal(t) + ")";
    return {
        {1, "the input waveguide (radius " + plainReal(a) + ", length " + plainReal(Lw) + ")"},
        {2, "the taper to the inner step (input waveguide radius " + plainReal(a) + ", inner step radius " +
                plainReal(Ri) + ")"},
        {3, "the step (inner step radius " + plainReal(Ri) + ", step outer radius " + plainReal(Rs) + ")"},
        {4, "the flare to the aperture (aperture radius " + plainReal(Ra) + ")"},
        {5, "the aperture rim " + wall},
        {6, "the outer wall of the flare " + wall},
        {7, "the outer wall of the step " + wall},
        {8, "the outer wall of the taper " + wall},
        {9, "the outside of the input waveguide " + wall},
        {10, "the back plate " + wall},
    };
}

}  // namespace horn::potter
