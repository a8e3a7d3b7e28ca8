#include "mesh_writer.hpp"

#include <cmath>
#include <string>

#include "numform.hpp"

namespace horn {

void writeMeshHeader(OutputFile& file) {
    file.line("[version]");
    file.line("TICRA Mesh File, Version 1.0");
    file.line("[title]");
    file.line(" MoM Mesh of horn bell");
    file.line("[region] 0");
    file.line(" 1.0  1.0  0.");
}

namespace {

// The fields of the records: a node's number (one blank, then its digits;
// a written node is not negative) and its coordinates, a patch's number
// and its corners.
std::string nodeNumber(int node) {
    int width = 2;
    for (int rest = node; rest >= 10; rest /= 10) ++width;
    return fileI(node, width, "mesh node number");
}

constexpr std::size_t kCoordinatesWidth = 3 * 15;

void putNodeCoordinates(char* line, double x, double y, double z) {
    putFileE(line, {{sp(x), "mesh node x"}, {sp(y), "mesh node y"}, {sp(z), "mesh node z"}}, 15, 7);
}

const char* const kPatchAttributes = " 4    0   0  0.0000  0.0000";

std::string patchNumber(int patch) { return fileI(patch, 3, "mesh patch number"); }

constexpr std::size_t kCornersWidth = 4 * 6;

void putPatchCorners(char* line, const std::array<int, 4>& nodes) {
    for (int n : nodes) {
        putFileI(line, n, 6, "patch node number");
        line += 6;
    }
}

bool written(int node) { return node >= 0 && node < 100000; }

}  // namespace

void WRNODE(OutputFile& file, int node, double x, double y, double z) {
    if (!written(node)) return;
    file.line("[node]", nodeNumber(node));
    file.line(kCoordinatesWidth, [x, y, z](char* line) { putNodeCoordinates(line, x, y, z); });
}

void PATCH4(OutputFile& file, int patch, const std::array<int, 4>& nodes) {
    file.line("[patch] ", patchNumber(patch));
    file.line(kPatchAttributes);
    file.line(kCornersWidth, [&nodes](char* line) { putPatchCorners(line, nodes); });
}

void checkMesh(const std::vector<MeshRecord>& mesh) {
    // Every finite single-precision coordinate fits 1P,E15.7, and a node's
    // number line is as wide as its number: only a node with another
    // coordinate is formatted here, for the report that names it.
    auto fits = [](double v) { return std::isfinite(sp(v)); };
    char coordinates[kCoordinatesWidth], corners[kCornersWidth];
    for (const MeshRecord& r : mesh) {
        if (const MeshNode* n = std::get_if<MeshNode>(&r)) {
            if (written(n->number) && !(fits(n->x) && fits(n->y) && fits(n->z))) {
                nodeNumber(n->number);
                putNodeCoordinates(coordinates, n->x, n->y, n->z);
            }
        } else if (const MeshPatch* p = std::get_if<MeshPatch>(&r)) {
            patchNumber(p->number);
            putPatchCorners(corners, p->nodes);
        }
    }
}

void writeMeshFile(const HornModel& m, OutputFile& file) {
    writeMeshHeader(file);
    for (const MeshRecord& r : m.mesh) {
        if (const MeshNode* n = std::get_if<MeshNode>(&r))
            WRNODE(file, n->number, n->x, n->y, n->z);
        else if (const MeshPatch* p = std::get_if<MeshPatch>(&r))
            PATCH4(file, p->number, p->nodes);
    }
}

}  // namespace horn
