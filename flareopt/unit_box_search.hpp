// One NLopt search over the variables scaled to the unit box, shared by the
// derivative-free search (optimiser.hpp) and the gradient search
// (gradient.hpp).
#pragma once

#include <functional>
#include <nlopt.hpp>
#include <vector>

#include "optimiser.hpp"

namespace horn::opt {

// Runs `o` (its objective and method-specific settings given) from u within
// [0, 1] in every variable, to a stopping value of 0 and a relative change
// of u of 1e-4; u ends at the search's last point.  A search ended by the
// stop flag (forced stop) or by rounding ends normally; one that cannot
// start is a RunError.
void searchUnitBox(nlopt::opt& o, std::vector<double>& u);

// The best point has moved since it was a start when it lies this far
// from it (in the unit scale, in some variable).
inline constexpr double kMovedStart = 1e-3;

// Before an evaluation: a forced stop when the stop flag is set or the
// evaluations are spent.
void stopWhenDone(const SearchSettings& settings, const SearchResult& result);

// After it: the evaluation added to the history, kept as the best when it
// is buildable and lower in what the search minimises, and shown.
void record(SearchResult& result, const Evaluation& e, const std::function<void(const Evaluation&)>& each);

}  // namespace horn::opt
