#include "box_mesh.hpp"

#include "numform.hpp"

namespace horn::box {

namespace {

// The four corners of a cross-section centred on the axis, always in the
// order (+x, +y), (-x, +y), (-x, -y), (+x, -y).
void corners(std::vector<MeshRecord>& out, int first, double hx, double hy, double z) {
    out.push_back(MeshNode{first, hx, hy, z});
    out.push_back(MeshNode{first + 1, -hx, hy, z});
    out.push_back(MeshNode{first + 2, -hx, -hy, z});
    out.push_back(MeshNode{first + 3, hx, -hy, z});
}

void patches(std::vector<MeshRecord>& out, int first, std::initializer_list<std::array<int, 4>> list) {
    int number = first;
    for (const std::array<int, 4>& n : list) out.push_back(MeshPatch{number++, n});
}

}  // namespace

double portPlaneZ(double L, double W) { return sp(sp(-L) - W); }

std::vector<MeshRecord> hornMesh(const HornMeshSize& s) {
    const double hB = sp(s.B / 2), hA = sp(s.A / 2);
    const double hb = sp(s.b / 2), ha = sp(s.a / 2);
    const double zThroat = sp(-s.L);
    const double zPort = portPlaneZ(s.L, s.W);
    const double zBack = sp(zPort - s.d);

    std::vector<MeshRecord> out;
    // The bell.
    corners(out, 1, hB, hA, 0.0);
    corners(out, 5, hb, ha, zThroat);
    patches(out, 1, {{1, 2, 6, 5}, {2, 3, 7, 6}, {3, 4, 8, 7}, {4, 1, 5, 8}});
    // The input waveguide up to the port.  Patch 5 runs the other way round
    // from the other three.
    corners(out, 9, hb, ha, zPort);
    patches(out, 5, {{5, 9, 12, 8}, {5, 9, 10, 6}, {6, 10, 11, 7}, {7, 11, 12, 8}});
    // The closed section behind the port and the back wall.
    corners(out, 13, hb, ha, zBack);
    patches(out, 9, {{9, 13, 14, 10}, {10, 14, 15, 11}, {11, 15, 16, 12}, {12, 16, 13, 9}, {13, 14, 15, 16}});
    if (s.t > 0) {
        // The outer skin, offset by t in x and in y; the outer waveguide
        // ends open at the port plane.
        const double t = s.t;
        corners(out, 17, sp(hB + t), sp(hA + t), 0.0);
        patches(out, 14, {{1, 17, 18, 2}, {2, 18, 19, 3}, {3, 19, 20, 4}, {4, 20, 17, 1}});
        corners(out, 21, sp(hb + t), sp(ha + t), zThroat);
        patches(out, 18, {{17, 18, 22, 21}, {18, 19, 23, 22}, {19, 20, 24, 23}, {20, 17, 21, 24}});
        corners(out, 25, sp(hb + t), sp(ha + t), zPort);
        patches(out, 22, {{21, 25, 26, 22}, {22, 26, 27, 23}, {23, 27, 28, 24}, {24, 28, 25, 21}});
    }
    return out;
}

}  // namespace horn::box
