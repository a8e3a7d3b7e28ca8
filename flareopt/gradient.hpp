// The objective of a candidate horn with its gradient, for a gradient
// search (--gradient).
//
// The chain: each variable moves nodes of the outline; the outline gives
// the method's staircase of sections (radius and length of each); the
// cascade's derivatives with respect to every section's radius and length
// come from the adjoint (common/modes/sensitivity.hpp), one solution a
// frequency; so each variable's change of the exciting mode's reflection
// and of the aperture's mode amplitudes is a sum over the sections it
// moves.  Two steps are differences, and they are cheap:
//   - the sections' change with a variable: central differences of the
//     staircase (no analysis; the staircase is linear in the nodes while
//     its section count holds, the smooth horn's spline smooth);
//   - the goals' change with the amplitudes (patterns, beam widths, peaks:
//     the post-processing of flaresim's figures): central differences of
//     the objective along each variable's change of every frequency's
//     amplitudes, reflection and aperture radius, the far field made again
//     from the moved amplitudes (no cascade is solved again).
// A variable whose staircase changes its section count within the step,
// and a horn whose wall the method cuts into slices, take central
// differences of whole analyses instead (counted apart).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "goals.hpp"
#include "horn_variables.hpp"
#include "objective.hpp"
#include "optimiser.hpp"

namespace horn::opt {

struct GradientEvaluation {
    Evaluation evaluation;
    // d objective / d variable, in the variables' own units (zeros when the
    // horn cannot be built).
    std::vector<double> gradient;
    // Analyses beyond the candidate's own: the whole-analysis differences
    // of the variables that needed them.
    int extraAnalyses = 0;
};

struct GradientProblem {
    const HornModel* design = nullptr;
    const std::vector<Variable>* variables = nullptr;
    const Goals* goals = nullptr;
    Manufacturing limits;
    std::string file;              // the horn's TOR file as named
    std::filesystem::path folder;  // the folder it lies in
    int threads = 1;
    int modes = 40;
};

GradientEvaluation gradientEvaluation(const GradientProblem& problem, const std::vector<double>& x);

// The gradient methods of NLopt a search may take (--gradient).
enum class GradientMethod { Mma, Ccsaq, Slsqp, Lbfgs };
// Its name on the command line ("mma", "ccsaq", "slsqp", "lbfgs"), and the
// method of a name (none for another).
const char* gradientMethodName(GradientMethod method);
std::optional<GradientMethod> gradientMethodNamed(const std::string& name);

struct GradientSearchResult {
    SearchResult search;    // every evaluation (one analysis with its derivatives each)
    int extraAnalyses = 0;  // the whole analyses of differences beside them
};

// The search by a gradient method over the variables scaled to [0, 1]
// within their bounds, from the design; when it ends before the
// evaluations are spent, again from the best point (fresh approximations)
// up to `restarts` times while that point moves.  The same start gives
// the same search (no random numbers).
GradientSearchResult gradientSearch(const std::vector<Variable>& variables,
                                    const std::function<GradientEvaluation(const std::vector<double>&)>& f,
                                    const SearchSettings& settings, GradientMethod method,
                                    const std::function<void(const Evaluation&)>& each = {});

}  // namespace horn::opt
