// The horn one run of a design tool describes.  The tool's flow fills it in
// the order of its questions; the writers (TOR, mesh, CHAMP) only format it
// and ask nothing.  Everything a writer needs is here, so a new output is
// one new writer of this model.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace horn {

// A corner of a body-of-revolution outline in a half plane through the
// axis: z along the horn axis, rho the distance from it, in the run's
// length unit.
struct ProfilePoint {
    double z = 0;
    double rho = 0;
};

// The surface mesh of a rectangular horn, in the order of its file: nodes
// (numbered from 1) and four-node patches.
struct MeshNode {
    int number = 0;
    double x = 0, y = 0, z = 0;
};
struct MeshPatch {
    int number = 0;
    std::array<int, 4> nodes{};
};
using MeshRecord = std::variant<MeshNode, MeshPatch>;

// The input waveguide as the analysis sees it: a circular port of its
// radius or a rectangular one of its two sides, at z on the horn axis.
struct WaveguidePort {
    enum class Kind { Circular, Rectangular };
    Kind kind = Kind::Circular;
    double radius = 0;  // circular
    double xSide = 0;   // rectangular: along X
    double ySide = 0;   // rectangular: along Y
    double z = 0;       // the port plane
};

// The exciting mode: kind 1 TE or 2 TM, and its two indices (azimuthal and
// radial for a circular waveguide, along X and along Y for a rectangular
// one), each 0 to 9.  Like every field of the model it holds 0 until its
// answer is read.
struct WaveguideMode {
    int kind = 0;
    int m = 0;
    int n = 0;
    // "TE" or "TM", then the two indices: TE11, TM01, TE10.
    std::string name() const;
};

// The port's modal expansion settings.  A circular port uses all three; a
// rectangular one only mMax (along X) and nMax (along Y).
struct ModalExpansion {
    int mMin = 0;
    int nMax = 0;
    int mMax = 0;
};

// The analysis frequencies, GHz.
struct FrequencyRange {
    double start = 0;
    double stop = 0;
    int count = 0;
};

// The files the run writes and the files the set-up names.  The analysis
// program writes the cut, s-parameter and currents files.
struct SetupFiles {
    std::string tor;   // the TOR (or CHAMP) file, as opened
    std::string mesh;  // the mesh file of a rectangular horn, as opened
    std::string cut;
    std::string parameters;
    std::string currents = "mom_horn.cur";
};

// One figure of the design as the console reports it, for tables of many
// runs: a stable key, a label, its value (absent where the design has none,
// for example a beamwidth beyond 90 degrees) and its unit ("" for a count).
struct DesignFigure {
    std::string key;
    std::string label;
    std::optional<double> value;
    std::string unit;
};

// What the run writes: the GRASP set-up (TOR file, and the mesh file of a
// rectangular horn) or the CHAMP exterior rows.
enum class HornOutput { Tor, Champ };

struct HornModel {
    HornOutput output = HornOutput::Tor;
    int unit = 0;          // length unit, 1 to 5 (units.hpp)
    double frequency = 0;  // design frequency, GHz
    // The geometry object of the TOR file, which is also the analysis
    // object's scatterer: the profile or the mesh object.
    std::string geometryName;
    std::vector<ProfilePoint> outline;  // circular horns, polyline order
    std::vector<MeshRecord> mesh;       // the rectangular horn
    WaveguidePort port;
    WaveguideMode mode;
    ModalExpansion expansion;
    FrequencyRange frequencies;
    SetupFiles files;
    std::vector<DesignFigure> figures;

    // The unit's three-character text, " mm".
    std::string_view unitText() const;
    // The unit's symbol alone, "mm", for figures.
    std::string unitSymbol() const;
    bool rectangular() const { return port.kind == WaveguidePort::Kind::Rectangular; }
    void addFigure(std::string key, std::string label, std::optional<double> value, std::string unit);
};

}  // namespace horn
