// Waveguide modes at the port of a full-wave model: the transverse field
// shapes as expressions of the engine's function parser (excitation weights
// and probe mode functions) and the figures of the mode (cut-off, wave
// impedance).
#pragma once

#include <string>

#include "horn_model.hpp"

namespace horn::fdtd {

// The mode is the horn model's (circular: m azimuthal, n radial;
// rectangular: m along x, n along y).

// The transverse E or H field of a mode as expressions in x, y (metres,
// the guide's axis at x = y = 0), zero outside the guide.  H is z × E, the
// field of a wave travelling towards +z, up to the wave impedance.
struct ModeField {
    std::string x, y;
};

struct ModeShape {
    ModeField e, h;
    double cutoffWavenumber = 0;  // kc (1/m)
};

// A circular guide of radius `radius`: TE_mn with kc = j'_mn / a, TM_mn with
// kc = j_mn / a; the polarisation with E along x on the axis for m = 1.
// Throws std::invalid_argument for a mode that does not exist (TM_m0, TE
// or TM with n < 1, m < 0).
ModeShape circularMode(const WaveguideMode& mode, double radius);

// A rectangular guide of x side `sideX` and y side `sideY`: TE_mn with
// E_x ∝ (n/Y) cos(mπx'/X) sin(nπy'/Y), TM_mn with E ∝ ∇ sin sin; x', y'
// measured from the corner.  Throws std::invalid_argument for TE00 and for
// TM with m or n zero.
ModeShape rectangularMode(const WaveguideMode& mode, double sideX, double sideY);

// The wave impedance (ohm) of a propagating mode at frequency f (Hz), and
// whether it propagates.
double waveImpedance(bool te, double cutoffWavenumber, double frequency);

}  // namespace horn::fdtd
