// Design numerics of the pyramidal horn: the Fresnel integrals (FRNL2), the
// directivity of a given horn (HORN), the design for a gain (SSHRN), the
// bell analysis, and the pattern estimates (HRNBW, HRNPC).
//
// Axes: the horn axis is Z, the aperture lies in z = 0 and the horn extends
// towards negative z.  The E-plane is XZ (height B, waveguide b), the
// H-plane is YZ (width A, waveguide a).  Lengths are in the run's unit;
// every routine computes the wavelength itself from f (GHz) and the unit.
#pragma once

#include <array>
#include <optional>

namespace horn::box {

// The loss and pattern-point columns against the quadratic phase error S:
// E-plane at S_E = 0, 0.02, ... 0.46, H-plane at S_H = 0, 0.04, ... 1.00.
// Loss in dB; the 3 dB and 10 dB points are u = (aperture / lambda) sin(theta).
struct PhaseErrorTables {
    static constexpr int kEntriesE = 24;
    static constexpr int kEntriesH = 26;
    std::array<double, kEntriesE> lossE, point3E, point10E;
    std::array<double, kEntriesH> lossH, point3H, point10H;
};
extern const PhaseErrorTables kPhaseErrorTables;

// Which flare is adjusted so that both flares meet the waveguide at one
// axial length.
enum LengthFixer { kFixerEPlane = 1, kFixerHPlane = 2 };

// Input mode of the run.
enum PyramidalInputMode { kBellDimensions = 1, kGain = 2 };

struct PyramidalHornDesign {
    double b = 0;         // waveguide X dimension (E-plane)
    double a = 0;         // waveguide Y dimension (H-plane)
    double wgLength = 0;  // straight input waveguide behind the bell
    double B = 0;         // aperture X dimension (height)
    double A = 0;         // aperture Y dimension (width)
    double L = 0;         // axial bell length, throat at z = -L
    double rhoE = 0;      // E-plane slant radius
    double rhoH = 0;      // H-plane slant radius
    double lE = 0;        // slant length of the walls at x = +-B/2
    double lH = 0;        // slant length of the walls at y = +-A/2
    double D = 0;         // directivity, power ratio
};

struct Fresnel {
    double S;
    double C;
};

// The Fresnel integrals C(z) and S(z) of argument z (kernel pi t^2 / 2).
Fresnel FRNL2(double z);

// What the design reads from the tables at S_E and S_H: the two losses
// (dB) and the two 3 dB points, each interpolated through a window of
// three entries (beyond the last entry, the last three are extrapolated).
struct DesignTableValues {
    double lossE, pointE, lossH, pointH;
};
DesignTableValues designTableValues(double sE, double sH);

// Directivity (power ratio) of the pyramidal horn of width A, height B and
// slant radii rhoE, rhoH at f GHz.
double HORN(double f, double A, double B, double rhoE, double rhoH, int unit);

// The design for the directivity G0 (power ratio) with phase errors sE,
// sH: fills B, A, L, rhoE, rhoH, lE, lH and D of `d` (b and a are read).
void SSHRN(double G0, double f, double sE, double sH, int fixer, int unit, PyramidalHornDesign& d);

// The bell given by B, A and L: fills rhoE, rhoH and D.
void bellAnalysis(double f, int unit, PyramidalHornDesign& d);

// Gain in dB of the bell analysis (10 log10 D) and of a design (4.34294 ln D).
double bellGainDb(double D);
double designGainDb(double D);

// The quadratic phase errors S_E = B^2 / (8 lambda rhoE) and
// S_H = A^2 / (8 lambda rhoH) of a horn, which the pattern estimates read
// the tables at.
struct PhaseErrors {
    double sE;
    double sH;
};
PhaseErrors phaseErrors(double f, double A, double B, double rhoE, double rhoH, int unit);

// The last phase errors of the tables (S_E 0.46, S_H 1.00); beyond them the
// last three entries extrapolate.
double lastTabledPhaseErrorE();
double lastTabledPhaseErrorH();

// Full beamwidths in degrees; empty where the pattern point lies at or
// beyond 90 degrees.
struct Beamwidths {
    std::optional<double> e3, h3, e10, h10;
};
Beamwidths HRNBW(double f, double A, double B, double rhoH, double rhoE, int unit);

// Phase centre distances behind the aperture.
struct PhaseCentres {
    double e;
    double h;
};
PhaseCentres HRNPC(double f, double A, double B, double rhoE, double rhoH, int unit);

}  // namespace horn::box
