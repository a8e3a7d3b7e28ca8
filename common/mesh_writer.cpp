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
void appendNodeNumber(std::string& line, int node) {
    // one blank, then the number's digits (a written node is not negative)
    int width = 2;
    for (int rest = node; rest >= 10; rest /= 10) ++width;
    line.append("[node]");
    appendFileI(line, node, width, "mesh node number");
}

void appendNodeCoordinates(std::string& line, double x, double y, double z) {
    appendFileE(line, 0, {{sp(x), "mesh node x"}, {sp(y), "mesh node y"}, {sp(z), "mesh node z"}}, 15, 7);
}

const char* const kPatchAttributes = " 4    0   0  0.0000  0.0000";

void appendPatchNumber(std::string& line, int patch) {
    line.append("[patch] ");
    appendFileI(line, patch, 3, "mesh patch number");
}

void appendPatchCorners(std::string& line, const std::array<int, 4>& nodes) {
    for (int n : nodes) appendFileI(line, n, 6, "patch node number");
}

bool written(int node) { return node >= 0 && node < 100000; }

}  // namespace

void WRNODE(OutputFile& file, int node, double x, double y, double z) {
    if (!written(node)) return;
    file.lineFilled([node](std::string& line) { appendNodeNumber(line, node); });
    file.lineFilled([x, y, z](std::string& line) { appendNodeCoordinates(line, x, y, z); });
}

void PATCH4(OutputFile& file, int patch, const std::array<int, 4>& nodes) {
    file.lineFilled([patch](std::string& line) { appendPatchNumber(line, patch); });
    file.line(kPatchAttributes);
    file.lineFilled([&nodes](std::string& line) { appendPatchCorners(line, nodes); });
}

void checkMesh(const std::vector<MeshRecord>& mesh) {
    // Every finite single-precision coordinate fits 1P,E15.7, and a node's
    // number line is as wide as its number: only a node with another
    // coordinate is formatted here, for the report that names it.
    auto fits = [](double v) { return std::isfinite(sp(v)); };
    std::string line;
    for (const MeshRecord& r : mesh) {
        line.clear();
        if (const MeshNode* n = std::get_if<MeshNode>(&r)) {
            if (written(n->number) && !(fits(n->x) && fits(n->y) && fits(n->z))) {
                appendNodeNumber(line, n->number);
                appendNodeCoordinates(line, n->x, n->y, n->z);
            }
        } else if (const MeshPatch* p = std::get_if<MeshPatch>(&r)) {
            appendPatchNumber(line, p->number);
            appendPatchCorners(line, p->nodes);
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
