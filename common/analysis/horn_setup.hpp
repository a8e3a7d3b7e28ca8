// The horn a set-up describes, as every analysis method of flaresim takes
// it: the horn model read back from a TOR file the design tools write
// (and, for the rectangular horn, the mesh file it names; horn_reader.hpp
// reads it, for an analysis), and what the methods derive from it.
//
// The kind, unit, mode, port and frequencies are the model's, at hand
// under the names the methods use.  The aperture and the flare are derived
// from the outline or the mesh: the inner radius at the aperture plane,
// and the apex of the cone on which the inner wall (or the tips of the
// corrugations) lies; for the pyramidal horn the aperture and throat
// sizes, the bell length and the E- and H-plane slant radii.  All lengths
// stay in the file's unit.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "horn_model.hpp"
#include "horn_reader.hpp"

namespace horn::sim {

// The aperture of a circular horn: its inner radius at the aperture plane
// and the slant length from the apex of its flare to the rim (infinite for
// a horn without flare).
struct CircularAperture {
    double radius = 0;
    double slantLength = 0;
    double flareHalfAngleDeg = 0;
    std::size_t node = 0;  // the aperture node: its index in the outline
};

// A pyramidal horn: aperture height B (x, E-plane) and width A (y,
// H-plane), throat b and a, axial bell length, and the slant radii from
// the apex of each flare to the aperture edge along the wall.
struct PyramidalAperture {
    double height = 0, width = 0;               // B, A
    double throatHeight = 0, throatWidth = 0;   // b, a
    double bellLength = 0;                      // L
    double slantRadiusE = 0, slantRadiusH = 0;  // rho_E, rho_H
};

struct HornSetup {
    HornModel horn;                // the horn as its files hold it
    std::string file;              // the TOR file as named on the command line
    std::filesystem::path folder;  // the folder it lies in (with its mesh file)
    HornKind kind = HornKind::SmoothConical;
    std::string geometryName;  // the geometry object's name
    std::string unit;          // "mm", "in", ...
    double unitMetres = 1;     // the unit's length in metres
    WaveguideMode mode;
    double portRadius = 0;                 // circular port
    double portHeight = 0, portWidth = 0;  // rectangular port: x and y dimensions
    std::optional<double> portZ;           // the port plane (mom_horn), in the unit
    std::vector<double> frequenciesGHz;    // every frequency of the range
    CircularAperture circular;             // the four circular kinds
    PyramidalAperture pyramidal;           // the pyramidal horn

    bool isCircular() const { return kind != HornKind::Pyramidal; }
    // The free-space wavelength at f GHz, in the file's unit.
    double wavelength(double frequencyGHz) const;
};

// The most frequencies a run computes, and the largest mode index read
// from a TOR file (horn_reader.hpp).
using horn::kMaxFrequencies;
using horn::kMaxModeIndex;

// Reads `name` (relative names in `dir`).  A file that is not a TOR file of
// one of the five horn kinds, or whose aperture is not larger than its port
// (in both planes for the pyramidal horn), ends the run with a RunError
// "<name>: <reason>".  The mode is read as the file gives it; which modes a
// method can radiate is the method's.
HornSetup readHornSetup(const std::filesystem::path& dir, const std::string& name);

// The set-up of a horn model as an analysis read it from the file `name`
// in `folder` (a horn the optimiser changed, say): the same checks and
// derived figures.
HornSetup hornSetup(HornModel model, const std::string& name, const std::filesystem::path& folder);

}  // namespace horn::sim
