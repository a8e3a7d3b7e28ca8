// The full-wave method: the horn of the set-up simulated on the openEMS
// engine (fdtd_model.hpp says how it is modelled), its far field handed on
// on the cuts like any method's, with the directivity from the far field
// and, as further figures, the gain from the port's accepted power and the
// port's S11.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "far_field.hpp"
#include "fdtd_model.hpp"

namespace horn::sim {

// The engine's description of the set-up's horn, in metres and hertz.
fdtd::HornSetup fdtdSetup(const HornSetup& setup, int cellsPerWavelength,
                          int absorbingCells = fdtd::kAbsorbingCells);

// The gain from the port power may exceed the directivity from the far
// field by the run's own accuracy: the radiated power the far-field
// program integrates exceeds the accepted port power by 5 to 11 % on the
// example horns at 20 to 30 cells a wavelength (0.2 to 0.45 dB).  Twice
// that is the method's spread; a larger excess is a mesh too coarse.
inline constexpr double kGainSpreadDb = 1.0;

// The warning for a gain (a power ratio) exceeding the directivity by more
// than the spread, or a figure that is not finite; none for a sound pair.
std::optional<std::string> gainBeyondDirectivity(double frequencyGHz, double directivity, double gain);

// Runs the engine; a horn it cannot model and a missing or failing engine
// end the run with a RunError, an interrupt with sim::Interrupted.
std::vector<FrequencyField> fdtdMethod(const HornSetup& setup, const Sampling& sampling,
                                       const MethodOptions& options);

}  // namespace horn::sim
