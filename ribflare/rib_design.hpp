// Design numerics of the axially corrugated horn: the seven gain-versus-
// aperture design curves with their cubic splines (OUTRAD), the ridge and
// slot layout and the staircase outline.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "horn_model.hpp"
#include "simple_outline.hpp"

namespace horn::rib {

// One design curve: aperture radius (wavelengths) against gain (dB) for one
// flare angle.  The curve takes part in the interpolation across flare
// angles only for gains up to its gain limit.
struct FlareGainTable {
    double key = 0;          // flare angle, degrees
    int count = 0;           // number of points
    double gainLimit = 0;    // dB
    std::vector<double> x;   // gain, dB, strictly increasing
    std::vector<double> y;   // aperture radius, wavelengths
    std::vector<double> y2;  // spline second derivatives (ApertureCurves fills them)
};

// The seven built-in curves in key order 25, 30, ... 55 (y2 not yet filled).
std::array<FlareGainTable, 7> builtInFlareGainTables();

// Second derivatives y2[0..n-1] of the cubic spline through (x[i], y[i]),
// x strictly increasing; an end derivative above 9.9e29 asks for a natural
// end there.
void SPLINE(const double* x, const double* y, int n, double yp1, double ypn, double* y2);

// The spline value at x; the end intervals' cubics extrapolate.  Two equal
// neighbouring abscissae end the run with an internal error report.
double SPLINT(const double* xa, const double* ya, const double* y2a, int n, double x);

// One row of the " Flare    Radius" table: a curve's value at the gain.
struct OutradRow {
    double key;
    double radius;
};

// Where an aperture radius lies on the design curves.  The curves used
// cover the gains from gainFrom to gainTo together and the flare angles
// from keyFrom to keyTo; outside either range the radius is extrapolated
// (a single curve, keyFrom = keyTo, leaves the flare angle out).
struct CurveCover {
    double gainFrom = 0, gainTo = 0;
    double keyFrom = 0, keyTo = 0;
    bool gainInside = true;
    bool flareInside = true;
};

struct OutradResult {
    double radius = 0;            // aperture radius, wavelengths
    bool showsTable = false;      // the walk across the curves ran: print its table
    std::vector<OutradRow> rows;  // the curves evaluated on the walk, key order
    CurveCover cover;             // the curves used (none: radius 0)
};

// The design curves with their splines, built once when constructed.
class ApertureCurves {
public:
    ApertureCurves();

    // The aperture radius in wavelengths for a flare angle (degrees) and a
    // gain (dB); none for a flare angle of 0 or less, which no curve has.
    std::optional<OutradResult> OUTRAD(double flare, double gain) const;

    // The highest gain any curve reaches (dB); above it no curve is used.
    double highestGain() const;

private:
    std::array<FlareGainTable, 7> tables_;
};

// Ridges and slots.  R, Z and D hold entries 0 to N (at most 100); Z[0] and
// D[0] are 0, R[0] is not used.
inline constexpr int kMaxCorrugations = 100;

struct AxialCorrugationDesign {
    double Ra = 0;  // aperture radius
    int N = 0;      // number of corrugations
    double L = 0;   // length from the start of the input waveguide to the aperture
    double dr = 0;  // radial pitch
    std::array<double, kMaxCorrugations + 1> R{};  // inner radius of ridge i
    std::array<double, kMaxCorrugations + 1> Z{};  // face of ridge i from the throat
    std::array<double, kMaxCorrugations + 1> D{};  // depth of slot i
};

// (Ra - a) c / lambda + 0.5: the number of corrugations before it is
// truncated toward zero.
double corrugationCountValue(double Ra, double a, int c, double lambda);

// The layout for N corrugations (1 <= N <= 100) from the aperture radius Ra,
// waveguide radius a and length Lw, wavelength and flare angle (degrees).
AxialCorrugationDesign corrugationLayout(double Ra, double a, double Lw, double lambda, double thetaDeg,
                                         int N);

// The straight back cone of the outer wall: from (z1, r1), t behind the
// bottom of slot 1, through (z2, r2), t behind the bottom of the last slot
// at the outer radius, to zb where it reaches the waveguide's outer radius
// a + t.  z is measured from the port plane.
struct BackCone {
    double z1, r1, z2, r2, zb;
};
BackCone backCone(const AxialCorrugationDesign& d, double a, double Lw, double t);

// The 4N + 7 nodes of the outline: port plane, waveguide bore, the
// staircase of slots and ridges to the aperture, the outer wall with its
// back cone, the back plate down to the axis.  Ridge thickness t.
// `parts`, when given, receives the parts of the outline by name with the
// answers that set them, for a report on an outline that cannot be built.
std::vector<ProfilePoint> axialProfile(const AxialCorrugationDesign& d, double a, double Lw, double t,
                                       std::vector<OutlinePart>* parts = nullptr);

}  // namespace horn::rib
