// Design numerics of the Potter (dual-mode) horn: the design table, the
// local Lagrange interpolation ALINP, the step radii, the flare and the
// eleven-node outline.
#pragma once

#include <array>
#include <vector>

#include "horn_model.hpp"
#include "simple_outline.hpp"

namespace horn::potter {

// The design table: 23 rows of gain (dB, 13 to 24 in steps of 0.5), the
// aperture radius of the horn with that gain (wavelengths) and its length
// from the step to the aperture (wavelengths).
struct PotterDesignTableColumns {
    std::array<double, 23> gain;
    std::array<double, 23> radius;
    std::array<double, 23> length;
};
extern const PotterDesignTableColumns PotterDesignTable;

// Interpolates the table (xa[0..n-1], ya[0..n-1]) at x with the polynomial
// through m consecutive points (m from 2 to 5; more is taken as 5) chosen
// around x.  xa is monotonic, increasing or decreasing; n >= m.  Below the
// table the first m points are used, beyond it the last m (the end
// polynomial extrapolates).
double ALINP(double x, const double* xa, const double* ya, int n, int m);

// The step radii, fixed fractions of the wavelength lambda.
double innerStepRadius(double lambda);
double stepOuterRadius(double lambda);

// The design, lengths in the run's unit.
struct PotterHornDesign {
    double Ri = 0;  // inner step radius
    double ar = 0;  // aperture radius, wavelengths
    double Lf = 0;  // axial length from the step to the aperture
    double Ra = 0;  // aperture radius
    double Rs = 0;  // step outer radius
    double Ls = 0;  // axial length of the taper to the step
};

// From an aperture radius ar (wavelengths) or from a gain G (dB).  The
// flare length of a gain design comes from the gain directly.  Ls is only
// meaningful when Ra is above Rs (see flareRunsOutward).
PotterHornDesign designFromAperture(double lambda, double ar);
PotterHornDesign designFromGain(double lambda, double G);

// Within the design table: a gain from 13 to 24 dB, an aperture radius
// from 0.8254 to 3.7211 wavelengths (outside, the end rows extrapolate).
bool gainInTable(double G);
bool apertureInTable(double ar);

// True when the aperture lies outside the step, so that the flare from the
// step to the aperture is a cone that opens towards the aperture.
bool flareRunsOutward(const PotterHornDesign& d);

// The outline: input waveguide of radius a and length Lw, the taper to the
// inner step radius, the step, the flare to the aperture, the wall of
// thickness t and the back plate.  The port plane lies at z = -L, the
// aperture at z = 0.
struct PotterOutline {
    double L;  // port plane to aperture
    std::array<ProfilePoint, 11> nodes;
};
PotterOutline potterOutline(const PotterHornDesign& d, double a, double Lw, double t);
// The parts of that outline by name, with the answers that set them (for
// the report of an outline that cannot exist).
std::vector<OutlinePart> potterOutlineParts(const PotterHornDesign& d, double a, double Lw, double t);

}  // namespace horn::potter
