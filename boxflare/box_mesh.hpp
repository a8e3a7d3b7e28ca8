// The surface mesh of the pyramidal horn and its file in TICRA's mesh
// format, version 1.0.
#pragma once

#include <array>
#include <variant>
#include <vector>

#include "output_file.hpp"

namespace horn::box {

// The eight lengths that fix the mesh.
struct HornMeshSize {
    double B;  // aperture X dimension (height)
    double A;  // aperture Y dimension (width)
    double b;  // waveguide X dimension
    double a;  // waveguide Y dimension
    double L;  // axial bell length
    double W;  // straight waveguide length
    double d;  // waveguide port to back wall
    double t;  // wall thickness; 0 or less: no outer skin
};

struct MeshNode {
    int number;
    double x, y, z;
};

struct MeshPatch {
    int number;
    std::array<int, 4> nodes;
};

using MeshRecord = std::variant<MeshNode, MeshPatch>;

// The plane of the waveguide port (mesh nodes 9 to 12): z = (-L) - W.
double portPlaneZ(double L, double W);

// The records in the order they are written: the bell, the waveguide, the
// closed section behind the port and, with a wall thickness, the aperture
// rim and the outer skin.  16 nodes and 13 patches, or 28 and 25.
std::vector<MeshRecord> hornMesh(const HornMeshSize& s);

// The fixed header: version, title and region.
void writeMeshHeader(OutputFile& file);

// One node record: "[node]" and the number with one blank before it, then
// x, y, z in E15.7.  A number of 100000 or more writes nothing.
void WRNODE(OutputFile& file, int node, double x, double y, double z);

// One patch record of four nodes with its two whole and two real attributes.
void PATCH4(OutputFile& file, int patch, const std::array<int, 4>& nodes, int attr1, int attr2,
            double attr3, double attr4);

// Header and every record of the mesh.
void writeMeshFile(OutputFile& file, const std::vector<MeshRecord>& records);

}  // namespace horn::box
