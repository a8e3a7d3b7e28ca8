// Reading the files the design tools write back into the horn model they
// were written from:
//
//   TOR file: the geometry object (piecewise_linear_bor: the outline in a
//     half plane through the axis, nodes (z, rho) in polyline order;
//     tabulated_mesh: the surface mesh of the mesh file it names, found
//     beside the TOR file or where the tool ran), its length unit, and the
//     set-up: frequency range, exciting mode, modal expansion, port (its
//     size from `port`, its plane from the analysis object mom_horn) and
//     the names of the files the analysis writes.
//   Mesh file alone: the mesh records (the file records no unit).
//   CHAMP exterior file: the outline rows (z, rho) alone, z = 0 at the
//     throat; neither unit nor port is in the file.
//
// The design frequency and the console's figures are in no file.  A file
// the reader cannot take ends the run with one line naming the file, the
// line and the reason (file_error.hpp), and nothing is read further.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "horn_model.hpp"

namespace horn {

// What the horn is read for.  A drawing takes any profile or mesh object
// and whatever of the set-up the file holds (a hand-written file may hold
// the geometry alone).  An analysis takes a TOR file of one of the five
// horns with its length unit, frequency range, exciting mode and port, and
// refuses a file without them.
enum class HornUse { Drawing, Analysis };

// The most frequencies an analysis reads, and the largest mode index.
inline constexpr int kMaxFrequencies = 1000;
inline constexpr int kMaxModeIndex = 99;

// Reads `name` (relative names in `folder`, which is also where a mesh
// file is looked for that is not beside the TOR file).
HornModel readHornFiles(const std::filesystem::path& folder, const std::string& name,
                        HornUse use = HornUse::Drawing);

// The same from the text of the file.  A mesh file named by a
// tabulated_mesh object is looked for in `folder` (the TOR file's folder)
// and, when it is not there, in `runFolder` (where the tool that wrote the
// TOR file named it from).
HornModel readHornText(const std::string& text, const std::string& name, const std::filesystem::path& folder,
                       const std::filesystem::path& runFolder = {}, HornUse use = HornUse::Drawing);

// Which file a model read back came from: a TOR file (with its mesh file
// for a mesh object), a mesh file alone or a CHAMP file.
enum class HornFileKind { Tor, Mesh, Champ };
HornFileKind fileKind(const HornModel& m);

}  // namespace horn
