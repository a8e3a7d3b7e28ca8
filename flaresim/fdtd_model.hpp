// The full-wave model of a designed horn for the openEMS engine: the metal,
// the matched waveguide port, the mesh, the pulse and the near-field box,
// written as the engine's XML input, and the far-field program's input.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "fdtd_mode.hpp"

namespace horn::fdtd {

// A circular horn: the profile of the set-up, nodes (z, rho) in metres in
// polyline order (inner surface from the port to the aperture, then the
// outer surface back, a back plate to the axis), and the feed guide radius.
struct CircularHorn {
    std::vector<std::array<double, 2>> profile;
    double radius = 0;
};

// A pyramidal horn from the nodes of its mesh file, in metres: aperture
// sides B (x) and A (y) at z = 0, guide sides b (x) and a (y), bell length L
// (throat at z = -L), guide length W (port at z = -L - W), wall thickness t
// (0: none given).
struct PyramidalHorn {
    double B = 0, A = 0, b = 0, a = 0, L = 0, W = 0, t = 0;
};

// The absorbing layer's default depth in cells (PML on all six sides).
// Measured on the 20 dB cone, the Potter and the pyramidal gain examples at
// 30 cells a wavelength against 8 cells: 6 cells move the directivity by at
// most 0.03 dB, the beamwidths by 0.1 degree, the cross-polar at 45 degrees
// by 0.04 dB (1.2 dB on the pyramidal horn's -28 dB) and S11 by 0.5 dB,
// with 6 to 8 % fewer cells; 4 cells let the Potter horn's -33 dB
// cross-polar rise to -27 dB and the cone's S11 at 11 GHz from -48 to
// -29 dB (the layer's own reflection).
inline constexpr int kAbsorbingCells = 6;

struct HornSetup {
    bool circular = true;
    CircularHorn circle;
    PyramidalHorn box;
    double portZ = 0;  // metres
    WaveguideMode mode;
    std::vector<double> frequencies;  // Hz, ascending
    int cellsPerWavelength = 30;
    // Cells of the absorbing layer (PML) on every side.
    int absorbingCells = kAbsorbingCells;
    // A corrugated horn: mesh lines on every radius of its profile (slot
    // bottoms and tooth tips), and the end criterion at corrugatedEndDb.
    bool corrugated = false;
    // Only the feed guide, through the absorbing layer at both ends: the
    // port's own reflection floor (no horn, no far field).
    bool straightGuide = false;
};

// The axis-aligned box of the near-field surface; its -z face is left out
// (the feed guide passes through it).
struct NearFieldBox {
    std::array<double, 3> low{}, high{};
};

// The engine's end criterion: the energy this far below its peak.  The
// Cartesian staircase of a round corrugated wall couples the TE11 drive into
// azimuthal orders 3, 5, 7 ... that are cut off in the throat and trapped in
// the slots: they hold the late energy (none of it in order 1) and decay for
// hours.  The corrugated example stopped at -30 dB instead of -41 dB moves its
// directivity by at most 0.03 dB and its beamwidths by 0.6 %; only a
// cross-polar near -40 dB moves, by 2 to 3 dB.
inline constexpr double smoothEndDb = -50;
inline constexpr double corrugatedEndDb = -30;

struct Model {
    std::string engineXml;
    std::vector<double> x, y, z;  // mesh lines (m)
    double excitationZ = 0, probeZ = 0;
    ModeShape mode;
    NearFieldBox box;
    double pulseCentre = 0, pulseHalfWidth = 0;  // Hz
    double cell = 0;                             // the fine cell (m)
    long long stepLimit = 0;                     // the engine's most time steps
    double endEnergyDb = smoothEndDb;            // the engine's end criterion (energy below its peak)
    std::vector<std::string> notes;              // what the model changed, for the console
    long long cells() const { return (long long)x.size() * (long long)y.size() * (long long)z.size(); }
};

// Names of the engine's files the model asks for.
inline constexpr const char* voltageProbe = "port_ut";
inline constexpr const char* currentProbe = "port_it";
inline constexpr std::array<const char*, 5> nearFieldFaces = {"xn", "xp", "yn", "yp", "zp"};

// The most frequencies one run records.
inline constexpr std::size_t maxFrequencies = 50;

// Builds the model; throws std::invalid_argument for a horn it cannot mesh.
Model buildModel(const HornSetup& setup);

// The far-field program's input: the near-field faces a model dumps (named
// by nearFieldFaces), the far field at every one of the frequencies (one
// data set each, in their order) on the theta and phi angles (degrees),
// written to `outfile`.
std::string farFieldXml(const std::vector<double>& frequencies, const std::vector<double>& theta,
                        const std::vector<double>& phi, const std::string& outfile, int threads);

}  // namespace horn::fdtd
