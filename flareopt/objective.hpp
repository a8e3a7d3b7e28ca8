// One evaluation of a candidate horn: its outline checked, its far field
// and return loss over the band from the analysis, each goal's value and
// shortfall, and the least-p-th objective.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frequency_field.hpp"
#include "goals.hpp"
#include "horn_model.hpp"
#include "horn_variables.hpp"

namespace horn::opt {

// The analysis of one horn at the band's frequencies: the far field of
// each, with the return loss of the exciting mode as the extra figure
// "s11_db".
using Analysis = std::function<std::vector<sim::FrequencyField>(const HornModel& horn,
                                                                const std::vector<double>& frequenciesGHz)>;

// A goal's value over the band: at each frequency (band goals such as
// length and phase-centre spread have one value) and its worst shortfall.
struct GoalResult {
    std::vector<double> values;      // as the goal measures it, one a frequency or one for the band
    std::vector<double> shortfalls;  // beside each value (0: met there)
    double worst = 0;                // the largest shortfall (0: met)
};

struct Evaluation {
    std::vector<double> x;          // the variables' values
    bool buildable = true;          // the outline is a simple polygon, manufacturable
    std::string fault;              // why it is not
    std::vector<GoalResult> goals;  // in the goals file's order
    double objective = 0;           // least-p-th of the weighted shortfalls; the penalty when not buildable
    // The objective of the goals with the search's margin (--margin), when
    // one is given: what the search minimises.
    std::optional<double> margined;
    bool meets() const { return buildable && objective == 0; }
    double searched() const { return margined ? *margined : objective; }
};

struct Manufacturing {
    double minimumWall = 0;  // the least distance between two walls that are not neighbours (file unit)
};

// The least distance between two segments of the outline that share no
// node: the narrowest slot, ridge or wall.
double narrowestWall(const std::vector<ProfilePoint>& outline);

// The candidate horn with the variables at `x`.
HornModel candidateHorn(const HornModel& design, const std::vector<Variable>& variables,
                        const std::vector<double>& x);

// Evaluates the candidate (and, for a margin above 0, its objective for
// the goals withMargin(goals, margin) from the same analysis); an outline
// that is not simple (or breaks the manufacturing limits) is not
// analysed: its objective is a penalty above every buildable horn's,
// growing with its distance outside the design's bounds, so that the
// search turns back.
Evaluation evaluate(const HornModel& design, const std::vector<Variable>& variables,
                    const std::vector<double>& x, const Goals& goals, const Analysis& analysis,
                    const Manufacturing& limits, double margin = 0);

// The evaluation of a candidate that cannot be built (its outline, its
// shape or a wall narrower than the limit): the penalty; or none.
std::optional<Evaluation> unbuildable(const HornModel& horn, const std::vector<Variable>& variables,
                                      const std::vector<double>& x, const Manufacturing& limits);
// The evaluation of a candidate the analysis refused (a wall it cannot take).
Evaluation refusedAnalysis(const std::vector<double>& x, const std::string& reason);
// The least-p-th of the goal results' weighted shortfalls.
double objectiveOf(const Goals& goals, const std::vector<GoalResult>& results);

// The goal values of analysed fields (exposed for the tests).
std::vector<GoalResult> goalResults(const Goals& goals, const HornModel& horn,
                                    const std::vector<sim::FrequencyField>& fields);

}  // namespace horn::opt
