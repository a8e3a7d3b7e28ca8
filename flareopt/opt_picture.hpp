// The picture of an optimisation (SVG): over the band, the return loss and
// the worst cross-polar level of the design and of the result with their
// goals as masks; at the band's middle frequency, the E- and H-plane
// patterns of both with the edge-taper goal as a mask.
#pragma once

#include <string>
#include <vector>

#include "frequency_field.hpp"
#include "goals.hpp"
#include "objective.hpp"

namespace horn::opt {

std::vector<std::string> optPicture(const Goals& goals, const std::vector<sim::FrequencyField>& design,
                                    const std::vector<sim::FrequencyField>& result,
                                    const Evaluation& designEvaluation, const Evaluation& resultEvaluation,
                                    const std::string& file);

}  // namespace horn::opt
