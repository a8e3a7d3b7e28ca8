// What flareview draws: the horn as one of the files of the horn tools
// describes it.
//
//   TOR file, piecewise_linear_bor object: the outline of the horn in a half
//     plane through the axis, nodes (z, rho) in polyline order, with the
//     length unit of the object and the port position of mom_horn.
//   TOR file, tabulated_mesh object: the surface mesh in the mesh file the
//     object names (found beside the TOR file), with the object's unit and
//     the port position of mom_horn.
//   Mesh file: the same mesh, read directly (the unit is not in the file).
//   CHAMP exterior file: the outline rows (z, rho) alone, z = 0 at the
//     throat; neither unit nor port is in the file.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "horn_model.hpp"

namespace horn::view {

enum class FigureKind { Profile, Champ, Mesh };

struct MeshNode {
    double x = 0, y = 0, z = 0;
};

struct MeshPatch {
    int number = 0;              // as numbered in the mesh file
    std::array<int, 4> nodes{};  // indices into HornFigure::meshNodes, in the patch's order
};

struct HornFigure {
    FigureKind kind = FigureKind::Profile;
    std::string source;                 // the file as named on the command line
    std::string name;                   // the object's name; for a CHAMP or mesh file its file name
    std::string unit;                   // "in", "ft", "mm", "cm", "m"; empty when the file records none
    std::vector<ProfilePoint> outline;  // Profile, Champ
    std::vector<MeshNode> meshNodes;    // Mesh
    std::vector<MeshPatch> patches;     // Mesh
    std::string meshFile;               // Mesh read through a TOR file: the mesh file's name
    std::optional<double> portZ;        // the port plane, from mom_horn, in `unit`
};

// Reads `name` (relative names in `dir`, which is also where a mesh file
// is looked for that is not beside the TOR file).  A file that is none of the four
// kinds above, or that holds a malformed number, ends the run with a
// RunError "<name>: <reason>".
HornFigure readHornFile(const std::filesystem::path& dir, const std::string& name);

// The same from the text of the file.  A mesh file named by a
// tabulated_mesh object is looked for in `folder` (the TOR file's folder)
// and, when it is not there, in `runFolder` (where the tool that wrote the
// TOR file named it from).
HornFigure readHornText(const std::string& text, const std::string& name, const std::filesystem::path& folder,
                        const std::filesystem::path& runFolder = {});

// The whole text of a file; one that cannot be read ends the run with a
// RunError "<shownName>: <reason>".
std::string readWholeFile(const std::filesystem::path& path, const std::string& shownName);

// Ends the run with the RunError "<file>: <reason>", both shown without
// control characters and cut when long (they may quote the file).
[[noreturn]] void refuse(const std::string& file, const std::string& reason);

// Are the two paths the same file (would writing one replace the other)?
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// The factor to metres of a unit text as the files write it ("in", "mm",
// ...), or 0 when it is none of the five units.
double unitFactor(std::string_view unit);

}  // namespace horn::view
