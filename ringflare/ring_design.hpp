// Design numerics of the corrugated conical horn: the aperture and slant
// length for a gain (HCCGN), the bell lengths, the wall rotation (AXRTA,
// MTMULT), the slot depths and the node sequence of the corrugated outline.
#pragma once

#include <array>
#include <vector>

#include "horn_model.hpp"
#include "simple_outline.hpp"

namespace horn::ring {

// ---------------------------------------------------------------- design

// Loss (dB) of the corrugated cone against the uniformly illuminated
// aperture, a polynomial of fifth degree in the quadratic phase factor S.
double corrugatedGainLoss(double S);

// Aperture radius A and slant length L (inches, apex to aperture rim) of a
// corrugated cone of gain G (dB) at F (GHz) with quadratic phase factor S.
// No range check: S = 0 gives an infinite L, a negative S a negative L.
void HCCGN(double F, double G, double S, double& A, double& L);

// The cone of a gain design: HCCGN's A and L, the arcsine argument A / L,
// the aperture radius AW in wavelengths and the flare angle in degrees
// (not a number when the argument exceeds 1).
struct GainCone {
    double A = 0;
    double L = 0;
    double sine = 0;
    double AW = 0;
    double theta = 0;
};
GainCone gainCone(double F, double G, double S);

// The bell: aperture radius AU = AW * wavelength (length unit), length
// along the flared wall LB and axial length LZ from the throat radius a0,
// with the flare angle in radians.
double apertureRadius(double AW, double lambda);
double lengthAlongBell(double AU, double a0, double thetaRad);
double axialBellLength(double AU, double a0, double thetaRad);

// ---------------------------------------------------------------- matrices

// R (3 x 3, column by column) turns a row vector multiplied from the left
// by +ANG (radians) about axis IAX (1, 2 or 3).
void AXRTA(double ANG, int IAX, double* R);

// C = A * B with A of L x M, B of M x N and C of L x N, column by column,
// each sum rounded to single precision after every addition.
void MTMULT(const double* A, const double* B, double* C, int L, int M, int N);

// ---------------------------------------------------------------- corrugations

enum CorrugationKind { kVerticalSlots = 1, kSlantSlots = 2 };

// Which rows the outline has and where its z = 0 lies.
enum class ProfileRows {
    // For the analysis set-up: z = 0 in the aperture plane; the back wall
    // and the input waveguide come first, and the outer wall closes at the
    // port plane.
    Analysis,
    // The exterior alone: z = 0 at the throat, from the first corrugation;
    // the outer wall closes at the start of the input waveguide.
    Exterior,
    // The exterior without its two closing rows.
    ExteriorOpen,
};

inline constexpr int kMaxCorrugations = 500;

// Slot depths D(1) .. D(NC), held at index I - 1.
using DepthTable = std::array<double, kMaxCorrugations>;

// The ridge thickness along the wall: the entered (axial) thickness over
// cos theta for vertical slots, the entered thickness for slant slots.
double ridgeAlongWall(int kind, double TW, double thetaRad);

// The linear taper: D(1) the initial and D(NC) the final depth (for one
// slot the final depth), D(2) .. D(NC - 1) stepping from D(1) towards D(NC)
// over NT slots and then keeping D(NC).
void linearTaper(DepthTable& D, int NC, double initialDepth, double finalDepth, int NT);

// Everything the outline depends on, in the run's length unit.
struct CorrugatedHorn {
    double a0 = 0;        // input waveguide radius
    double L0 = 0;        // input waveguide length
    double BW = 0;        // backwall distance behind the port plane
    double TO = 0;        // outer wall thickness, 0 or less: none
    double thetaRad = 0;  // flare angle
    double LB = 0;        // length along bell
    double LZ = 0;        // axial bell length
    int kind = 0;         // CorrugationKind
    int NC = 0;           // number of corrugations, 1 .. 500
    double ridge = 0;     // ridge thickness along the wall (ridgeAlongWall)
    double S1 = 0;        // length along the wall from the throat to the first slot
};

struct CorrugationLayout {
    double ridge;  // T', ridge thickness along the wall
    double P;      // pitch along the wall
    double WR;     // slot width along the wall
    double ZOFF;   // taken from every z written
};
CorrugationLayout corrugationLayout(const CorrugatedHorn& h, ProfileRows rows);

// The outline rows in writing order, each z already less ZOFF: backwall
// and waveguide (analysis rows), the corrugations, the aperture face and
// the outer wall (TO > 0).  `parts`, when given, receives the parts of the
// outline by name with the answers that set them, for a report on an
// outline that cannot be built.
std::vector<ProfilePoint> corrugatedProfile(const CorrugatedHorn& h, const DepthTable& D, ProfileRows rows,
                                            std::vector<OutlinePart>* parts = nullptr);

}  // namespace horn::ring
