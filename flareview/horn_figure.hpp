// What flareview draws of a horn model read back from a file of the horn
// tools: the outline (a TOR profile or CHAMP rows) or the mesh (a TOR mesh
// object's mesh file, or a mesh file alone), with the names, the unit and
// the port plane its labels show.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "horn_model.hpp"

namespace horn::view {

enum class FigureKind { Profile, Champ, Mesh };

struct HornFigure {
    FigureKind kind = FigureKind::Profile;
    std::string source;                 // the file as named on the command line
    std::string name;                   // the object's name; for a CHAMP or mesh file its file name
    std::string unit;                   // "in", "ft", "mm", "cm", "m"; empty when the file records none
    std::vector<ProfilePoint> outline;  // Profile, Champ
    std::vector<MeshNode> meshNodes;    // Mesh, in the file's order
    std::vector<MeshPatch> patches;     // Mesh, in the file's order
    std::string meshFile;               // Mesh read through a TOR file: the mesh file's name
    std::optional<double> portZ;        // the port plane, from mom_horn, in `unit`

    // The node of that number (one the mesh holds: the reader checks it).
    const MeshNode& node(int number) const { return meshNodes[index.at(number)]; }

    std::map<int, std::size_t> index;  // node number -> position in meshNodes
};

// The figure of a model read from the file `source`.
HornFigure figureOf(const HornModel& horn, const std::string& source);

}  // namespace horn::view
