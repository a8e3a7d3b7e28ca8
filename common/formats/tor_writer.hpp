// The TOR file for GRASP, formatted from a horn model: the geometry object
// (the body-of-revolution profile, or the mesh object of a rectangular
// horn), the coordinate systems, the frequency range, the waveguide mode,
// its modal expansion settings and port, the far-field cut, the excitation
// and the analysis object.  The writer asks nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "horn_model.hpp"
#include "output_file.hpp"

namespace horn {

// The cut and s-parameter files that GRASP writes for the smooth,
// corrugated and Potter horns.
inline constexpr const char* kCircularCutFile = "circ_horn.cut";
inline constexpr const char* kCircularParameterFile = "circ_horn.par";

// One row of a profile table (and of the CHAMP exterior file), written in
// place at `row`: two blanks, then z and rho as 1P,E15.5.
inline constexpr std::size_t kProfileRowWidth = 32;
void putProfileRow(char* row, double z, double rho);

// The whole TOR file of the model, every object in the order GRASP reads
// them.  A value the file cannot hold ends the run with a report naming it.
void writeTorFile(const HornModel& m, OutputFile& file);

// What the TOR file can hold of an answer, checked where the answer is
// read so that a report follows its answer; each throws the report the
// writer would: the number of frequencies (five digits), the mode's kind
// (1 TE, 2 TM) and indices (one digit each), the expansion settings (two
// characters each).
void checkFrequencyRange(const FrequencyRange& r);
// The outline's rows: finite numbers (the outline itself, a simple
// polygonal line as the rows hold it, is requireSimpleOutline's, in
// simple_outline.hpp), checked where the outline is built.
void checkOutline(const std::vector<ProfilePoint>& outline);
// The mode's kind as answered: 1 TE (true) or 2 TM (false).
bool modeKindIsTe(int kind);
void checkMode(const WaveguideMode& mode, WaveguidePort::Kind port);
void checkExpansion(const ModalExpansion& e, WaveguidePort::Kind port);

}  // namespace horn
