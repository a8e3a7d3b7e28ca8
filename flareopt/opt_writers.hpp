// The outputs of an optimisation, each only formatting what the search
// found: the history of every evaluation (CSV), the console table of the
// goals, and the tolerance report.
#pragma once

#include <string>
#include <vector>

#include "goals.hpp"
#include "horn_model.hpp"
#include "objective.hpp"

namespace horn::opt {

// The CHAMP exterior outline of a corrugated horn, as ringflare writes it
// (its CHAMP output): the outline's rows after the throat (the end of the
// input guide, the fourth row), z = 0 at the throat; a horn of another kind
// is a RunError naming --champ and the file.
HornModel champOutline(const HornModel& horn, const std::string& file);

// A heading line and one line per evaluation: its number, the variables,
// each goal's worst value over the band, the objective and whether the
// horn could be built (an unbuildable horn has empty goal fields).
std::vector<std::string> historyLines(const std::vector<Variable>& variables, const Goals& goals,
                                      const std::vector<Evaluation>& history);

// Each goal: its bound, its worst value over the band for the design and
// the result, and whether the result meets it; lines end in LF.
std::string goalTable(const Goals& goals, const Evaluation& design, const Evaluation& result);

// The same table for two analyses of one horn under their headings (the
// search's and a confirming method's); met says whether the second meets
// each goal.
std::string goalComparison(const Goals& goals, const Evaluation& first, const Evaluation& second,
                           const std::string& firstHeading, const std::string& secondHeading);

// The variables: design value, result, bounds; lines end in LF.
std::string variableTable(const std::vector<Variable>& variables, const Evaluation& result);

}  // namespace horn::opt
