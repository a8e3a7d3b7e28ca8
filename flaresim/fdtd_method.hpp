// The full-wave method: the horn of the set-up simulated on the openEMS
// engine (fdtd_model.hpp says how it is modelled), its far field handed on
// on the cuts like any method's, with the directivity from the far field
// and, as further figures, the gain from the port's accepted power and the
// port's S11.
#pragma once

#include <vector>

#include "far_field.hpp"
#include "fdtd_model.hpp"

namespace horn::sim {

// The engine's description of the set-up's horn, in metres and hertz.
fdtd::HornSetup fdtdSetup(const HornSetup& setup, int cellsPerWavelength);

// Runs the engine; a horn it cannot model, a missing or failing engine and
// an interrupted run end the run with a RunError.
std::vector<FrequencyField> fdtdMethod(const HornSetup& setup, const Sampling& sampling,
                                       const MethodOptions& options);

}  // namespace horn::sim
