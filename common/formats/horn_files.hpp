// The output files of a design run: each opened when its name is answered
// (so that a name that cannot be opened is reported right after its
// answer), all written from the complete model when the dialogue is over,
// and moved into place together only then, so that a run that ends early
// leaves the files of an earlier run as they were.
#pragma once

#include <optional>

#include "horn_model.hpp"
#include "output_file.hpp"

namespace horn {

struct HornFiles {
    std::optional<OutputFile> main;  // the TOR or CHAMP file
    std::optional<OutputFile> mesh;  // the mesh file of a rectangular horn
};

// Formats the model into its files (the TOR file and mesh file of a GRASP
// set-up, or the CHAMP rows) and moves them into place together (OutputSet).
void writeHornFiles(const HornModel& m, HornFiles& files);

}  // namespace horn
