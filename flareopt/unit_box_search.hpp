// One NLopt search over the variables scaled to the unit box, shared by the
// derivative-free search (optimiser.hpp) and the gradient search
// (gradient.hpp).
#pragma once

#include <nlopt.hpp>
#include <vector>

namespace horn::opt {

// Runs `o` (its objective and method-specific settings given) from u within
// [0, 1] in every variable, to a stopping value of 0 and a relative change
// of u of 1e-4; u ends at the search's last point.  A search ended by the
// stop flag (forced stop) or by rounding ends normally; one that cannot
// start is a RunError.
void searchUnitBox(nlopt::opt& o, std::vector<double>& u);

}  // namespace horn::opt
