/*
 * Turns a vector of variable values into one number for the search to compare, larger being worse.
 * A candidate is made by moving the design's outline, then screened by geometry alone; only a horn
 * that passes is analysed at the band's frequencies. The fields become shortfalls goal by goal,
 * and these are weighted and joined into the objective. A horn refused by the screening or by the
 * analysis gets a penalty built on kUnbuildable instead, with the reason in its fault.
 */
#include "objective.hpp"

#include <algorithm>
#include <cmath>

#include "constants.hpp"
#include "pattern_figures.hpp"
#include "run.hpp"
#include "simple_outline.hpp"
#include "units.hpp"

namespace horn::opt {

namespace {

// The penalty of a horn that cannot be built: above the objective of any
// buildable horn the goals allow.
constexpr double kUnbuildable = 1e4;

// Projects p onto the line through a and b and clamps the foot to the segment, so beyond an end
// the distance is to that end point. A segment of no length takes t = 0, the distance to a.
double segmentPointDistance(const ProfilePoint& a, const ProfilePoint& b, const ProfilePoint& p) {
    const double dz = b.z - a.z, dr = b.rho - a.rho, l2 = dz * dz + dr * dr;
    double t = l2 > 0 ? ((p.z - a.z) * dz + (p.rho - a.rho) * dr) / l2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(a.z + t * dz - p.z, a.rho + t * dr - p.rho);
}

// The distance of two segments that do not cross (the outline check has
// cleared that): the least of their end points' distances to the other.
double segmentDistance(const ProfilePoint& a, const ProfilePoint& b, const ProfilePoint& c,
                       const ProfilePoint& d) {
    return std::min({segmentPointDistance(a, b, c), segmentPointDistance(a, b, d),
                     segmentPointDistance(c, d, a), segmentPointDistance(c, d, b)});
}

// Converts through the ratio of the two unit factors: 10 mm in a file in cm gives 1. If either
// unit is unknown the value comes back unchanged.
double lengthIn(double value, const std::string& unit, int fileUnit) {
    const LengthUnitCode u = unitOfSymbol(unit);
    if (u == kNoUnit || fileUnit == kNoUnit) return value;
    return value * lengthUnit(u).factor / lengthUnit(fileUnit).factor;
}

// The speed over GHz is a length in metres, which the factor turns into the horn's unit: 12.5 GHz
// gives about 23.98 in a horn in mm.
double wavelengthIn(double frequencyGHz, int unit) {
    return kSpeedOfLightPerNanosecond / frequencyGHz / lengthUnit(unit).factor;
}

}  // namespace

double narrowestWall(const std::vector<ProfilePoint>& o) {
    double least = INFINITY;
    const auto point = [](const ProfilePoint& a, const ProfilePoint& b) {
        return a.z == b.z && a.rho == b.rho;
    };
    // Neighbouring segments share a node and would give 0, so j starts two after i. With fewer
    // than four nodes there is no pair to compare and the result stays infinite.
    for (std::size_t i = 0; i + 1 < o.size(); ++i)
        for (std::size_t j = i + 2; j + 1 < o.size(); ++j) {
            // Segments of no length, and the closing node on the first.
            if (point(o[i], o[i + 1]) || point(o[j], o[j + 1])) continue;
            if (i == 0 && j + 2 == o.size() && point(o.front(), o.back())) continue;
            least = std::min(least, segmentDistance(o[i], o[i + 1], o[j], o[j + 1]));
        }
    return least;
}

HornModel candidateHorn(const HornModel& design, const std::vector<Variable>& variables,
                        const std::vector<double>& x) {
    // Moves always start from the design, so nothing accumulates from one candidate to the next.
    // The port must move with the outline, or the length measured from it would be wrong.
    HornModel h = design;
    h.outline = movedOutline(design.outline, variables, x);
    h.port.z = movedPortZ(design.port.z, variables, x);
    return h;
}

// Gives one result per goal in the order of goals.goals, which objectiveOf relies on to find the
// weights. Length and phase centre spread add one value each, the other kinds one per frequency.
std::vector<GoalResult> goalResults(const Goals& goals, const HornModel& horn,
                                    const std::vector<sim::FrequencyField>& fields) {
    std::vector<GoalResult> out;
    for (const Goal& g : goals.goals) {
        GoalResult r;
        auto add = [&](double value, double shortfallOf) {
            // An infinite or NaN shortfall becomes 1e4 / 10 = 1000, a heavy but finite miss; the
            // value recorded beside it is left as it was.
            if (!std::isfinite(shortfallOf)) shortfallOf = kUnbuildable / 10;
            r.values.push_back(value);
            r.shortfalls.push_back(shortfallOf);
            r.worst = std::max(r.worst, shortfallOf);
        };
        if (g.kind == GoalKind::Length) {
            // The recorded length stays in the horn's unit, while the shortfall is judged in the
            // goal's: 200 in a horn in mm is 200 / 10 = 20 for a goal in cm.
            const double l = hornLength(horn, horn.outline);
            add(l, shortfall(g, l / lengthIn(1, g.unit, horn.unit)));
        } else if (g.kind == GoalKind::PhaseCentreSpread) {
            // One range covers both planes and all frequencies. If no phase centre is found, high
            // stays below low and the spread is infinite.
            double low = INFINITY, high = -INFINITY;
            for (const sim::FrequencyField& f : fields) {
                const sim::PatternFigures p =
                    sim::patternFigures(f, wavelengthIn(f.frequencyGHz, horn.unit), {});
                for (const std::optional<double>& c : {p.phaseCentreE, p.phaseCentreH})
                    if (c) low = std::min(low, *c), high = std::max(high, *c);
            }
            const double spread = high >= low ? high - low : INFINITY;
            add(spread, shortfall(g, spread / lengthIn(1, g.unit, horn.unit)));
        } else {
            for (const sim::FrequencyField& f : fields) {
                const double lambda = wavelengthIn(f.frequencyGHz, horn.unit);
                const sim::PatternFigures p = sim::patternFigures(
                    f, lambda,
                    g.kind == GoalKind::EdgeTaper ? std::optional<double>(g.angleDeg) : std::nullopt);
                double value = 0, miss = 0;
                switch (g.kind) {
                    case GoalKind::ReturnLoss: {
                        // Stays at minus infinity when the field carries no s11_db figure.
                        value = -INFINITY;
                        for (const sim::ExtraFigure& e : f.extra)
                            if (e.name == "s11_db") value = -e.value;
                        miss = shortfall(g, value);
                        break;
                    }
                    case GoalKind::CrossPolar:
                        value = sim::mainBeamCrossPolar45Db(f).value_or(sim::kLevelFloorDb);
                        miss = shortfall(g, value);
                        break;
                    case GoalKind::Directivity:
                        value = p.directivityDbi;
                        miss = shortfall(g, value);
                        break;
                    case GoalKind::BeamEquality: {
                        const std::optional<double> e = p.beamwidth10[sim::kCutE],
                                                    h = p.beamwidth10[sim::kCutH];
                        // The difference relative to the mean width: 20 and 22 degrees give 2 /
                        // 21, about 0.095. A width missing in either plane makes it infinite.
                        value = e && h ? std::abs(*e - *h) / ((*e + *h) / 2) : INFINITY;
                        miss = shortfall(g, value);
                        break;
                    }
                    case GoalKind::EdgeTaper: {
                        // The worst of the E, 45 degree and H planes.
                        value = 0;
                        for (const std::optional<double>& t : p.edgeTaperDb) {
                            const double level = t.value_or(sim::kLevelFloorDb);
                            const double m = shortfall(g, level);
                            // With >= a plane whose shortfall is 0 still records its level; among
                            // equal misses the later plane's is kept.
                            if (m >= miss) miss = m, value = level;
                        }
                        break;
                    }
                    default:
                        break;
                }
                add(value, miss);
            }
        }
        out.push_back(std::move(r));
    }
    return out;
}

// Returns none for a horn that may go on to the analysis. The outline check comes first because
// narrowestWall assumes segments that do not cross; a minimum wall of 0 turns the wall check off.
std::optional<Evaluation> unbuildable(const HornModel& horn, const std::vector<Variable>& variables,
                                      const std::vector<double>& x, const Manufacturing& limits) {
    Evaluation e;
    e.x = x;
    if (const std::optional<OutlineFault> fault = outlineFault(horn.outline)) {
        e.buildable = false;
        e.fault = fault->text;
    } else if (const std::optional<std::string> shape = shapeFault(variables, x)) {
        e.buildable = false;
        e.fault = *shape;
    } else if (limits.minimumWall > 0 && narrowestWall(horn.outline) < limits.minimumWall) {
        e.buildable = false;
        e.fault = "a wall or slot narrower than " + std::to_string(limits.minimumWall);
    }
    if (e.buildable) return std::nullopt;
    // Beyond every buildable horn, and larger the further from the design.
    double distance = 0;
    // Each variable adds its change as a fraction of its bounds' width, so different units can be
    // summed. One variable moved by half its span gives 1e4 * 1.5 = 15000, and the penalty falls
    // towards the design. Bounds of no width add nothing.
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double span = variables[i].high - variables[i].low;
        distance += span > 0 ? std::abs(x[i] - variables[i].value) / span : 0;
    }
    e.objective = kUnbuildable * (1 + distance);
    return e;
}

Evaluation refusedAnalysis(const std::vector<double>& x, const std::string& reason) {
    // A wall the analysis cannot take: no horn to judge.
    Evaluation e;
    e.x = x;
    e.buildable = false;
    e.fault = reason;
    // A flat 20000 wherever x lies, unlike the penalty in unbuildable, which grows with distance.
    e.objective = kUnbuildable * 2;
    return e;
}

double objectiveOf(const Goals& goals, const std::vector<GoalResult>& results) {
    std::vector<double> weighted;
    // Every frequency's shortfall enters on its own, multiplied by its goal's weight, so results
    // must come from these same goals.
    for (std::size_t i = 0; i < results.size(); ++i)
        for (double s : results[i].shortfalls) weighted.push_back(goals.goals[i].weight * s);
    return leastPth(weighted);
}

Evaluation evaluate(const HornModel& design, const std::vector<Variable>& variables,
                    const std::vector<double>& x, const Goals& goals, const Analysis& analysis,
                    const Manufacturing& limits, double margin) {
    const HornModel horn = candidateHorn(design, variables, x);
    if (std::optional<Evaluation> refused = unbuildable(horn, variables, x, limits)) return *refused;
    std::vector<sim::FrequencyField> fields;
    // Only a RunError counts as a refused horn; any other exception leaves evaluate.
    try {
        fields = analysis(horn, goals.band.frequencies());
    } catch (const RunError& refused) {
        return refusedAnalysis(x, refused.what());
    }
    Evaluation e;
    e.x = x;
    e.goals = goalResults(goals, horn, fields);
    e.objective = objectiveOf(goals, e.goals);
    if (margin > 0) {
        // The tightened goals are judged on the fields already computed, so a margin costs no
        // second analysis.
        const Goals inside = withMargin(goals, margin);
        e.margined = objectiveOf(inside, goalResults(inside, horn, fields));
    }
    return e;
}

}  // namespace horn::opt
