// The surface mesh of the pyramidal horn.
#pragma once

#include <vector>

#include "horn_model.hpp"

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

// The plane of the waveguide port (mesh nodes 9 to 12): z = (-L) - W.
double portPlaneZ(double L, double W);

// The records in the order they are written: the bell, the waveguide, the
// closed section behind the port and, with a wall thickness, the aperture
// rim and the outer skin.  16 nodes and 13 patches, or 28 and 25.
std::vector<MeshRecord> hornMesh(const HornMeshSize& s);

}  // namespace horn::box
