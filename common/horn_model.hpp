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

#include "units.hpp"

namespace horn {

// The five horns of the tools.  Each has its geometry object in the TOR
// file, named as the one table kHornKinds names it: the writers write that
// name and the readers tell the kind from it.
enum class HornKind { SmoothConical, Potter, Corrugated, AxiallyCorrugated, Pyramidal };

struct HornKindName {
    HornKind kind;
    const char* object;  // the geometry object's name, "smooth_cir_horn"
    const char* text;    // "smooth conical horn"
};

inline constexpr HornKindName kHornKinds[] = {
    {HornKind::SmoothConical, "smooth_cir_horn", "smooth conical horn"},
    {HornKind::Potter, "potter_cir_horn", "Potter (dual-mode) horn"},
    {HornKind::Corrugated, "corrug_cir_horn", "corrugated horn"},
    {HornKind::AxiallyCorrugated, "Axially_corr_horn", "axially corrugated horn"},
    {HornKind::Pyramidal, "rect_horn", "pyramidal horn"},
};

// The geometry object's name of a kind, and the kind of a name (none for a
// name no tool writes).
const char* hornObjectName(HornKind kind);
std::optional<HornKind> hornKindOfObject(std::string_view object);
// "smooth conical horn", ...
const char* hornKindText(HornKind kind);

// A corner of a body-of-revolution outline in a half plane through the
// axis: z along the horn axis, rho the distance from it, in the run's
// length unit.
struct ProfilePoint {
    double z = 0;
    double rho = 0;
    bool operator==(const ProfilePoint&) const = default;
};

// The surface mesh of a rectangular horn, in the order of its file: nodes
// (numbered from 1) and four-node patches.
struct MeshNode {
    int number = 0;
    double x = 0, y = 0, z = 0;
    bool operator==(const MeshNode&) const = default;
};
struct MeshPatch {
    int number = 0;
    std::array<int, 4> nodes{};  // the node numbers, in the patch's order
    bool operator==(const MeshPatch&) const = default;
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
    bool operator==(const WaveguidePort&) const = default;
};

// A waveguide mode: TE or TM, and its two indices (azimuthal and radial
// for a circular waveguide, along X and along Y for a rectangular one).
// The design tools' answers give each index 0 to 9; the exciting mode of
// the model, the mode of a method.
struct WaveguideMode {
    bool te = true;  // TE (else TM)
    int m = 0;
    int n = 0;
    // "TE" or "TM", then the two indices: TE11, TM01, TE10.
    std::string name() const;
    bool operator==(const WaveguideMode&) const = default;
};

// The port's modal expansion settings.  A circular port uses all three; a
// rectangular one only mMax (along X) and nMax (along Y).
struct ModalExpansion {
    int mMin = 0;
    int nMax = 0;
    int mMax = 0;
    bool operator==(const ModalExpansion&) const = default;
};

// The analysis frequencies, GHz.
struct FrequencyRange {
    double start = 0;
    double stop = 0;
    int count = 0;
    bool operator==(const FrequencyRange&) const = default;
};

// The files the run writes and the files the set-up names.  The analysis
// program writes the cut, s-parameter and currents files.
struct SetupFiles {
    std::string tor;   // the TOR (or CHAMP) file, as opened
    std::string mesh;  // the mesh file of a rectangular horn, as opened
    std::string cut;
    std::string parameters;
    std::string currents = "mom_horn.cur";
    bool operator==(const SetupFiles&) const = default;
};

// One figure of the design as the console reports it, for tables of many
// runs: a stable key, a label, its value (absent where the design has none,
// for example a beamwidth beyond 90 degrees) and its unit ("" for a count).
struct DesignFigure {
    std::string key;
    std::string label;
    std::optional<double> value;
    std::string unit;
    bool operator==(const DesignFigure&) const = default;
};

// What the run writes: the GRASP set-up (TOR file, and the mesh file of a
// rectangular horn) or the CHAMP exterior rows.
enum class HornOutput { Tor, Champ };

struct HornModel {
    HornOutput output = HornOutput::Tor;
    LengthUnitCode unit = kNoUnit;  // units.hpp
    double frequency = 0;           // design frequency, GHz
    // The horn, which names the geometry object of the TOR file (also the
    // analysis object's scatterer: the profile or the mesh object); a
    // hand-written file may name it otherwise (no kind then).
    std::optional<HornKind> kind;
    std::string geometryName;
    std::vector<ProfilePoint> outline;  // circular horns, polyline order
    std::vector<MeshRecord> mesh;       // the rectangular horn
    WaveguidePort port;
    WaveguideMode mode;
    ModalExpansion expansion;
    FrequencyRange frequencies;
    SetupFiles files;
    std::vector<DesignFigure> figures;
    // What a file read back held beyond the design's own: a length unit
    // none of the five, as the file wrote it (a hand-written file), and
    // whether its analysis object placed the port (mom_horn).
    std::string otherUnit;
    bool portPlaced = false;

    // The nodes of the mesh, in the order of its records.
    std::vector<MeshNode> meshNodes() const;
    // The horn and its geometry object's name.
    void setKind(HornKind k);
    // The unit's three-character text, " mm".
    std::string_view unitText() const;
    // The unit's symbol alone, "mm", for figures; a unit none of the five
    // as its file wrote it, and "" where the file records none.
    std::string unitSymbol() const;
    bool rectangular() const { return port.kind == WaveguidePort::Kind::Rectangular; }
    void addFigure(std::string key, std::string label, std::optional<double> value, std::string unit);
    bool operator==(const HornModel&) const = default;
};

}  // namespace horn
