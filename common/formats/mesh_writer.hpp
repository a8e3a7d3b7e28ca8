// The mesh file of a rectangular horn in TICRA's mesh format, version 1.0,
// formatted from a horn model.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "horn_model.hpp"
#include "output_file.hpp"

namespace horn {

// The fixed header: version, title and region.
void writeMeshHeader(OutputFile& file);

// One node record: "[node]" and the number with one blank before it, then
// x, y, z in E15.7.  A number of 100000 or more writes nothing.
void WRNODE(OutputFile& file, int node, double x, double y, double z);

// One patch record of four nodes; its two whole and two real attributes
// are always zero.
void PATCH4(OutputFile& file, int patch, const std::array<int, 4>& nodes);

// The mesh's records as the file holds them (finite numbers that fit
// their fields), checked where the mesh is built; throws the writer's
// report.
void checkMesh(const std::vector<MeshRecord>& mesh);

// Header and every record of the model's mesh.
void writeMeshFile(const HornModel& m, OutputFile& file);

}  // namespace horn
