// The horn a set-up describes, as every analysis method of flaresim takes
// it: read from a TOR file the design tools write (and, for the
// rectangular horn, the mesh file it names).
//
// The horn kind comes from the name of the geometry object, the length
// unit from that object, the frequencies from the `frequency` object, the
// exciting mode from the mode object the excitation refers to, and the
// port from `port` and `mom_horn`.  The aperture and the flare are derived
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

#include "horn_figure.hpp"

namespace horn::sim {

// The aperture of a circular horn: its inner radius at the aperture plane
// and the slant length from the apex of its flare to the rim (infinite for
// a horn without flare).
struct CircularAperture {
    double radius = 0;
    double slantLength = 0;
    double flareHalfAngleDeg = 0;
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
    std::string file;              // the TOR file as named on the command line
    std::filesystem::path folder;  // the folder it lies in (with its mesh file)
    HornKind kind = HornKind::SmoothConical;
    std::string geometryName;  // the geometry object's name
    std::string unit;          // "mm", "in", ...
    double unitMetres = 1;     // the unit's length in metres
    view::HornFigure figure;   // the outline, or the mesh nodes and patches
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

// The most frequencies a run computes.
inline constexpr int kMaxFrequencies = 1000;
// The largest mode index read from a TOR file.
inline constexpr int kMaxModeIndex = 99;

// Reads `name` (relative names in `dir`).  A file that is not a TOR file of
// one of the five horn kinds, or whose aperture is not larger than its port
// (in both planes for the pyramidal horn), ends the run with a RunError
// "<name>: <reason>".  The mode is read as the file gives it; which modes a
// method can radiate is the method's.
HornSetup readHornSetup(const std::filesystem::path& dir, const std::string& name);

}  // namespace horn::sim
