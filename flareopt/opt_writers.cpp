/*
 * Turns the search's evaluations into text, and a corrugated horn into the outline for CHAMP
 * output. The history and the goal tables take a goal's figure from worstValue, so both show the
 * value at the frequency where the goal falls shortest. Columns follow the lists of goals and
 * variables, not the evaluation, so an evaluation without goal results still fills its row.
 */
#include "opt_writers.hpp"

#include <algorithm>
#include <cmath>

#include "run.hpp"
#include "svg_writer.hpp"

namespace horn::opt {

namespace {

// A figure that is not finite becomes empty text: an empty field in the CSV, blanks in a table.
std::string number(double v, int decimals) {
    return std::isfinite(v) ? svg::fixedText(v, decimals, "a figure of the optimisation") : "";
}

// The goal's value where it falls shortest (its first value when met).
double worstValue(const GoalResult& g) {
    if (g.values.empty()) return NAN;
    // Shortfalls stand beside the values, so the index of one serves the other: values 22, 18, 25
    // with shortfalls 0, 2, 0 give 18. max_element returns the first of equals, hence the first
    // value when all are 0.
    const auto at = std::max_element(g.shortfalls.begin(), g.shortfalls.end()) - g.shortfalls.begin();
    return g.values[static_cast<std::size_t>(at)];
}

// Aligns to the right; text already wider than the column is kept whole.
std::string padded(std::string s, std::size_t width) {
    if (s.size() < width) s.insert(0, width - s.size(), ' ');
    return s;
}

std::string bound(const Goal& g) {
    switch (g.kind) {
        case GoalKind::ReturnLoss:
            return ">= " + number(g.target, 2) + " dB";
        case GoalKind::CrossPolar:
            return "<= " + number(g.target, 2) + " dB";
        case GoalKind::Directivity:
            return ">= " + number(g.target, 2) + " dBi";
        case GoalKind::EdgeTaper:
            return number(g.target, 2) + " +- " + number(g.tolerance, 2) + " dB at " + number(g.angleDeg, 2) +
                   " deg";
        case GoalKind::BeamEquality:
            return "<= " + number(g.target, 4);
        case GoalKind::PhaseCentreSpread:
        case GoalKind::Length:
            return "<= " + number(g.target, 3) + (g.unit.empty() ? "" : " " + g.unit);
    }
    return "";
}

}  // namespace

HornModel champOutline(const HornModel& horn, const std::string& file) {
    // Ringflare's outline for an analysis: the back wall on the axis, the
    // bore behind the port, the port plane and the throat at the guide's
    // radius, then the exterior.
    const std::vector<ProfilePoint>& o = horn.outline;
    // The kind is optional, and a horn without one is refused here too, named by its geometry in
    // the message.
    if (horn.kind != HornKind::Corrugated)
        throw RunError("--champ: ringflare writes CHAMP outlines of corrugated horns; " + file + " is a " +
                       (horn.kind ? hornKindText(*horn.kind) : horn.geometryName.c_str()));
    // Six rows leave at least two once the first four are dropped. The radii are compared exactly,
    // so the second to fourth rows must carry the identical number.
    if (o.size() < 6 || o[0].rho != 0 || o[1].rho != o[2].rho || o[2].rho != o[3].rho)
        throw RunError("--champ: " + file + " does not begin with a back wall and an input guide");
    HornModel m = horn;
    m.output = HornOutput::Champ;
    m.outline.assign(o.begin() + 4, o.end());
    // o still refers to the outline of the horn passed in, so the throat's z stays available after
    // m.outline was replaced. With the throat at 30, a row at 42 moves to 12.
    for (ProfilePoint& p : m.outline) p.z -= o[3].z;
    return m;
}

std::vector<std::string> historyLines(const std::vector<Variable>& variables, const Goals& goals,
                                      const std::vector<Evaluation>& history) {
    std::string head = "evaluation";
    for (const Variable& v : variables) head += "," + v.name;
    // The goal's position, counted from 1, keeps two goals of the same kind apart in the heading.
    for (std::size_t i = 0; i < goals.goals.size(); ++i)
        head += std::string(",") + goalWord(goals.goals[i].kind) + "_" + std::to_string(i + 1);
    head += ",objective,buildable";
    std::vector<std::string> lines = {head};
    for (std::size_t k = 0; k < history.size(); ++k) {
        const Evaluation& e = history[k];
        std::string l = std::to_string(k + 1);
        for (double x : e.x) l += "," + number(x, 6);
        // Runs over the goals asked for, not those evaluated: an unbuildable horn gets empty
        // fields, and the columns after them stay in place.
        for (std::size_t i = 0; i < goals.goals.size(); ++i)
            l += "," + (i < e.goals.size() ? number(worstValue(e.goals[i]), 4) : std::string());
        // This is the objective without the margin, even when the search minimised the margined
        // one.
        l += "," + number(e.objective, 6) + (e.buildable ? ",yes" : ",no");
        lines.push_back(l);
    }
    return lines;
}

std::string goalTable(const Goals& goals, const Evaluation& design, const Evaluation& result) {
    return goalComparison(goals, design, result, "design", "result");
}

std::string goalComparison(const Goals& goals, const Evaluation& first, const Evaluation& second,
                           const std::string& firstHeading, const std::string& secondHeading) {
    std::string head = "goal";
    head.resize(22, ' ');
    head += "bound";
    head.resize(47, ' ');
    std::string t = head + " " + padded(firstHeading, 10) + " " + padded(secondHeading, 10) + "  met\n";
    for (std::size_t i = 0; i < goals.goals.size(); ++i) {
        const Goal& g = goals.goals[i];
        std::string name = goalWord(g.kind);
        // The max stops resize from cutting a name longer than its column; the bound below is
        // treated alike, since an edge taper such as "-12.00 +- 2.00 dB at 45.00 deg" exceeds 26
        // characters.
        name.resize(std::max<std::size_t>(name.size(), 21), ' ');
        std::string b = bound(g);
        b.resize(std::max<std::size_t>(b.size(), 26), ' ');
        const auto value = [&](const Evaluation& e) {
            return i < e.goals.size() ? number(worstValue(e.goals[i]), 3) : std::string("-");
        };
        // Decided by the stored shortfall, not by the rounded figure printed, so a value that
        // looks equal to its bound can still read "no". An evaluation without results for the goal
        // counts as not met.
        const bool met = i < second.goals.size() && second.goals[i].worst == 0;
        t += name + " " + b + " " + padded(value(first), 10) + " " + padded(value(second), 10) + "  " +
             (met ? "yes" : "no") + "\n";
    }
    return t;
}

// The design column comes from the variables themselves; a result with fewer values than variables
// shows "-" for the rest.
std::string variableTable(const std::vector<Variable>& variables, const Evaluation& result) {
    std::string t = "variable              design     result        low       high\n";
    for (std::size_t i = 0; i < variables.size(); ++i) {
        const Variable& v = variables[i];
        std::string name = v.name;
        name.resize(std::max<std::size_t>(name.size(), 18), ' ');
        t += name + " " + padded(number(v.value, 4), 10) + " " +
             padded(i < result.x.size() ? number(result.x[i], 4) : "-", 10) + " " +
             padded(number(v.low, 4), 10) + " " + padded(number(v.high, 4), 10) + "\n";
    }
    return t;
}

}  // namespace horn::opt
