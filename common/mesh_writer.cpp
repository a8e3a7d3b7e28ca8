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

// The lines of the records: a node's number line and its coordinates, a
// patch's number line, its attributes and its corners.
struct NodeLines {
    std::string number, coordinates;
};

NodeLines nodeLines(int node, double x, double y, double z) {
    NodeLines l;
    const int width = static_cast<int>(std::to_string(node).size()) + 1;
    l.number = "[node]";
    appendFileI(l.number, node, width, "mesh node number");
    appendFileE(l.coordinates, sp(x), 15, 7, "mesh node x");
    appendFileE(l.coordinates, sp(y), 15, 7, "mesh node y");
    appendFileE(l.coordinates, sp(z), 15, 7, "mesh node z");
    return l;
}

const char* const kPatchAttributes = " 4    0   0  0.0000  0.0000";

struct PatchLines {
    std::string number, corners;
};

PatchLines patchLines(int patch, const std::array<int, 4>& nodes) {
    PatchLines l;
    l.number = "[patch] ";
    appendFileI(l.number, patch, 3, "mesh patch number");
    for (int n : nodes) appendFileI(l.corners, n, 6, "patch node number");
    return l;
}

bool written(int node) { return node >= 0 && node < 100000; }

}  // namespace

void WRNODE(OutputFile& file, int node, double x, double y, double z) {
    if (!written(node)) return;
    const NodeLines l = nodeLines(node, x, y, z);
    file.line(l.number);
    file.line(l.coordinates);
}

void PATCH4(OutputFile& file, int patch, const std::array<int, 4>& nodes) {
    const PatchLines l = patchLines(patch, nodes);
    file.line(l.number);
    file.line(kPatchAttributes);
    file.line(l.corners);
}

void checkMesh(const std::vector<MeshRecord>& mesh) {
    // Every finite single-precision coordinate fits 1P,E15.7, and a node's
    // number line is as wide as its number: only a node with another
    // coordinate is formatted here, for the report that names it.
    auto fits = [](double v) { return std::isfinite(sp(v)); };
    for (const MeshRecord& r : mesh) {
        if (const MeshNode* n = std::get_if<MeshNode>(&r)) {
            if (written(n->number) && !(fits(n->x) && fits(n->y) && fits(n->z)))
                nodeLines(n->number, n->x, n->y, n->z);
        } else if (const MeshPatch* p = std::get_if<MeshPatch>(&r)) {
            patchLines(p->number, p->nodes);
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
