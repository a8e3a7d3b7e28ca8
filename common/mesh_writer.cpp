#include "mesh_writer.hpp"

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

void WRNODE(OutputFile& file, int node, double x, double y, double z) {
    if (node < 0 || node >= 100000) return;
    const int width = static_cast<int>(std::to_string(node).size()) + 1;
    std::string line = "[node]";
    appendFileI(line, node, width, "mesh node number");
    file.line(line);
    line.clear();
    appendFileE(line, sp(x), 15, 7, "mesh node x");
    appendFileE(line, sp(y), 15, 7, "mesh node y");
    appendFileE(line, sp(z), 15, 7, "mesh node z");
    file.line(line);
}

void PATCH4(OutputFile& file, int patch, const std::array<int, 4>& nodes) {
    std::string line = "[patch] ";
    appendFileI(line, patch, 3, "mesh patch number");
    file.line(line);
    file.line(" 4    0   0  0.0000  0.0000");
    line.clear();
    for (int n : nodes) appendFileI(line, n, 6, "patch node number");
    file.line(line);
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
