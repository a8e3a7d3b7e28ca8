/*
 * Computes a candidate horn's objective with its gradient, and runs NLopt's gradient methods on
 * such a function. gradientEvaluation solves the candidate once a frequency, sums the sections'
 * derivatives into each variable's change of the outputs, and differences the objective along that
 * change; where the staircase gives no slope, it differences whole analyses. gradientSearch works
 * in variables scaled to [0, 1], evaluates the design first, and then runs the method, again from
 * the best point while that moves. The callback and the search share one GradientContext, whose
 * stored evaluation serves a repeated point.
 */
#include "gradient.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <nlopt.hpp>
#include <numbers>
#include <optional>

#include "horn_setup.hpp"
#include "modes_analysis.hpp"
#include "modes_method.hpp"
#include "numform.hpp"
#include "optimiser.hpp"
#include "run.hpp"
#include "sensitivity.hpp"
#include "unit_box_search.hpp"

namespace horn::opt {

namespace {

using cplx = std::complex<double>;
constexpr double kPi = std::numbers::pi;

// The steps of the differences, as shares of each variable's range: the
// staircase's (exact for a linear map, rounding 1e-16 / 1e-6 of the
// radii), the post-processing's along the amplitudes' change (the patterns
// are made again in double precision; the goals are smooth between their
// samples' crossings), and the whole analyses' where those are needed.
constexpr double kGeometryStep = 1e-6;
constexpr double kAmplitudeStep = 1e-6;
constexpr double kAnalysisStep = 1e-5;

sim::HornSetup setupOf(const GradientProblem& p, const HornModel& horn) {
    sim::HornSetup s = sim::hornSetup(horn, p.file, p.folder);
    // The goals' band replaces the frequencies of the setup, so that the fields made from it line
    // up one for one with those the goals are judged at.
    s.frequenciesGHz = p.goals->band.frequencies();
    return s;
}

sim::ModesOptions optionsOf(const GradientProblem& p) { return sim::ModesOptions{p.modes, 0, p.threads}; }

// The staircase of the candidate at x, or none when the method refuses it
// or cuts its wall into slices.
std::optional<std::vector<modes::Section>> sectionsAt(const GradientProblem& p,
                                                      const std::vector<double>& x) {
    try {
        const HornModel h = candidateHorn(*p.design, *p.variables, x);
        const sim::ModesStaircase s = sim::modesStaircase(setupOf(p, h), optionsOf(p));
        // An empty list of sections is how a wall cut into slices shows itself; the caller then
        // has no radii or lengths to difference.
        if (s.sections.empty()) return std::nullopt;
        return s.sections;
    } catch (const RunError&) {
        return std::nullopt;
    }
}

// Each section's radius and length change with the variable j, or none when
// the staircase's section count moves within the step.
struct SectionSlope {
    std::vector<double> radius, length;
};

std::optional<SectionSlope> sectionSlope(const GradientProblem& p, const std::vector<double>& x,
                                         const std::vector<modes::Section>& at, std::size_t j, double step) {
    std::vector<double> up = x, down = x;
    up[j] += step;
    down[j] -= step;
    const std::optional<std::vector<modes::Section>> su = sectionsAt(p, up), sd = sectionsAt(p, down);
    // Sections are compared by index, so a side is of use only if it exists and has as many
    // sections as the point itself.
    const auto same = [&](const std::optional<std::vector<modes::Section>>& s) {
        return s && s->size() == at.size();
    };
    // Both ends start at the point itself and move out only on the sides that can be used. With
    // both, the slope is central over 2 * step; with one, it is one-sided over step; with neither,
    // there is none and the caller falls back on whole analyses.
    const std::vector<modes::Section>*a = &at, *b = &at;
    double width = 0;
    if (same(su) && same(sd))
        a = &*su, b = &*sd, width = 2 * step;
    else if (same(su))
        a = &*su, width = step;
    else if (same(sd))
        b = &*sd, width = step;
    else
        return std::nullopt;
    SectionSlope s;
    for (std::size_t i = 0; i < at.size(); ++i) {
        s.radius.push_back(((*a)[i].radius - (*b)[i].radius) / width);
        s.length.push_back(((*a)[i].length - (*b)[i].length) / width);
    }
    return s;
}

// The objective of the horn at x with every frequency's outputs moved by
// `by` times their change (d): the far field made again from the moved
// amplitudes and aperture radius.
struct OutputSlope {
    cplx reflected = 0;
    std::vector<cplx> forward;
    double apertureRadius = 0;
};

double movedObjective(const GradientProblem& p, const sim::HornSetup& setup,
                      const sim::ModesStaircase& staircase, const std::vector<modes::Sensitivities>& at,
                      const std::vector<OutputSlope>& d, const std::vector<double>& x, std::size_t j,
                      double by) {
    const std::vector<double> frequencies = p.goals->band.frequencies();
    std::vector<sim::FrequencyField> fields;
    for (std::size_t f = 0; f < frequencies.size(); ++f) {
        // A copy, since the solution at x is read again for the opposite step and by the other
        // variables' tasks at the same time.
        modes::Response r = at[f].response;
        // Of the reflected amplitudes only the entry at portIndex is moved, because OutputSlope
        // carries the change of that one alone.
        r.reflected[r.portIndex] += by * d[f].reflected;
        for (std::size_t q = 0; q < r.forward.size(); ++q) r.forward[q] += by * d[f].forward[q];
        // The aperture's modes depend on its radius, so they are made again for the moved one, as
        // many as before. A variable that leaves the last section's radius alone keeps the modes
        // already solved.
        if (d[f].apertureRadius != 0) {
            const double k = 2 * kPi / setup.wavelength(frequencies[f]);
            r.aperture = modes::guideModes(r.aperture.radius + by * d[f].apertureRadius, r.aperture.modes, k);
        }
        fields.push_back(sim::modesField(setup, staircase, r, sim::Sampling{1}, frequencies[f]));
    }
    // The horn itself moves too (the length goal).
    std::vector<double> moved = x;
    moved[j] += by;
    return objectiveOf(*p.goals,
                       goalResults(*p.goals, candidateHorn(*p.design, *p.variables, moved), fields));
}

// d objective / d x_j by central differences of whole analyses (one-sided
// from the objective `at` x where a side cannot be built, 0 where neither
// can).
double analysedSlope(const GradientProblem& p, const std::vector<double>& x, double at, std::size_t j,
                     double step) {
    // One thread for each analysis, because gradientEvaluation already runs this function for
    // several variables in parallel.
    const Analysis analysis = modesAnalysis(p.file, p.folder, 1, p.modes);
    std::vector<double> up = x, down = x;
    up[j] += step;
    down[j] -= step;
    const Evaluation u = evaluate(*p.design, *p.variables, up, *p.goals, analysis, p.limits),
                     d = evaluate(*p.design, *p.variables, down, *p.goals, analysis, p.limits);
    // An unbuildable side's objective takes no part in the slope. With 3.00 at x, 3.02 above it
    // and a step of 0.01, a lower side that cannot be built still leaves (3.02 - 3.00) / 0.01 = 2.
    if (u.buildable && d.buildable) return (u.objective - d.objective) / (2 * step);
    if (u.buildable) return (u.objective - at) / step;
    if (d.buildable) return (at - d.objective) / step;
    return 0;
}

double spanOf(const Variable& v) { return v.high - v.low; }

}  // namespace

GradientEvaluation gradientEvaluation(const GradientProblem& p, const std::vector<double>& x) {
    const std::vector<Variable>& variables = *p.variables;
    const std::size_t n = variables.size();
    GradientEvaluation out;
    // Zeros from the start, so that each early return below hands back a gradient of full length
    // even when the horn is refused.
    out.gradient.assign(n, 0);
    const HornModel horn = candidateHorn(*p.design, variables, x);
    // The manufacturing limits come before the staircase, so a horn that breaks them costs no mode
    // matching.
    if (std::optional<Evaluation> refused = unbuildable(horn, variables, x, p.limits)) {
        out.evaluation = *refused;
        return out;
    }
    const std::vector<double> frequencies = p.goals->band.frequencies();
    const sim::HornSetup setup = setupOf(p, horn);
    sim::ModesStaircase staircase;
    try {
        // A horn the method refuses is an answer, not an error: the search gets an evaluation
        // carrying the reason, and can go on to other points.
        staircase = sim::modesStaircase(setup, optionsOf(p));
    } catch (const RunError& refused) {
        out.evaluation = refusedAnalysis(x, refused.what());
        return out;
    }
    if (staircase.sections.empty()) {
        // A wall cut into slices: whole analyses throughout.
        out.evaluation = evaluate(*p.design, variables, x, *p.goals,
                                  modesAnalysis(p.file, p.folder, p.threads, p.modes), p.limits);
        if (!out.evaluation.buildable) return out;
        // The candidate's own analysis above used the threads over its work; here they are spread
        // over the variables instead. Each task writes its own element of the gradient, so no lock
        // is needed.
        parallelFor(static_cast<int>(n), p.threads, [&](int j) {
            out.gradient[j] =
                analysedSlope(p, x, out.evaluation.objective, j, kAnalysisStep * spanOf(variables[j]));
        });
        out.extraAnalyses = 2 * static_cast<int>(n);
        return out;
    }

    // The candidate's own solution with its derivatives, a frequency at a time.
    modes::ModeTable table(1);
    const modes::Cascade cascade(table, staircase.sections, staircase.modes);
    std::vector<modes::Sensitivities> sens(frequencies.size());
    std::vector<sim::FrequencyField> fields(frequencies.size());
    try {
        parallelFor(static_cast<int>(frequencies.size()), p.threads, [&](int f) {
            try {
                const double k = 2 * kPi / setup.wavelength(frequencies[f]);
                // One solution gives the response and its derivatives by every section's radius
                // and length, so its cost does not grow with the number of variables.
                sens[f] = modes::sensitivities(cascade, k, staircase.excitation);
                fields[f] =
                    sim::modesField(setup, staircase, sens[f].response, sim::Sampling{1}, frequencies[f]);
            } catch (const std::exception& e) {
                // Whatever the mode matching throws becomes a RunError naming the file and
                // frequency, the type the outer catch turns into a refused evaluation.
                throw RunError(p.file + ": at " + plainReal(frequencies[f]) +
                               " GHz the mode matching failed: " + e.what());
            }
        });
    } catch (const RunError& refused) {
        out.evaluation = refusedAnalysis(x, refused.what());
        return out;
    }
    out.evaluation.x = x;
    out.evaluation.goals = goalResults(*p.goals, horn, fields);
    out.evaluation.objective = objectiveOf(*p.goals, out.evaluation.goals);

    // Integers and not bool: the tasks write their elements at the same time, and
    // std::vector<bool> packs neighbours into one word, which would be a data race.
    std::vector<int> analysed(n, 0);
    parallelFor(static_cast<int>(n), p.threads, [&](int j) {
        const double span = spanOf(variables[j]);
        // A variable with no range cannot move, and its step would be 0 and divide by itself
        // below; its gradient stays 0. The negated test turns away a NaN as well.
        if (!(span > 0)) return;
        const std::optional<SectionSlope> slope =
            sectionSlope(p, x, staircase.sections, j, kGeometryStep * span);
        if (!slope) {
            out.gradient[j] = analysedSlope(p, x, out.evaluation.objective, j, kAnalysisStep * span);
            analysed[j] = 2;
            return;
        }
        std::vector<OutputSlope> d(frequencies.size());
        for (std::size_t f = 0; f < frequencies.size(); ++f) {
            d[f].forward.assign(sens[f].response.forward.size(), 0);
            for (std::size_t i = 0; i < staircase.sections.size(); ++i) {
                const double dr = slope->radius[i], dl = slope->length[i];
                // A variable often moves few of the sections, and one whose radius and length both
                // stand still adds nothing to the sums.
                if (dr == 0 && dl == 0) continue;
                // The chain rule over the sections: if a variable moves one radius by 0.5 and the
                // next by 1 per unit, the reflection changes by 0.5 times the first derivative
                // plus the second.
                d[f].reflected += dr * sens[f].reflectedByRadius[i] + dl * sens[f].reflectedByLength[i];
                for (std::size_t q = 0; q < d[f].forward.size(); ++q)
                    d[f].forward[q] +=
                        dr * sens[f].forwardByRadius[i][q] + dl * sens[f].forwardByLength[i][q];
            }
            // The aperture is the end of the last section, so its radius moves as that section's
            // does.
            d[f].apertureRadius = slope->radius.back();
        }
        const double step = kAmplitudeStep * span;
        // Both sides start from the same solved amplitudes, so this costs two far fields a
        // frequency and no cascade.
        out.gradient[j] = (movedObjective(p, setup, staircase, sens, d, x, j, step) -
                           movedObjective(p, setup, staircase, sens, d, x, j, -step)) /
                          (2 * step);
    });
    // Added up after the tasks have ended, which spares a counter shared between threads.
    for (int a : analysed) out.extraAnalyses += a;
    return out;
}

}  // namespace horn::opt

namespace horn::opt {

namespace {

struct MethodName {
    GradientMethod method;
    const char* name;
    nlopt::algorithm algorithm;
};

constexpr MethodName kMethods[] = {{GradientMethod::Mma, "mma", nlopt::LD_MMA},
                                   {GradientMethod::Ccsaq, "ccsaq", nlopt::LD_CCSAQ},
                                   {GradientMethod::Slsqp, "slsqp", nlopt::LD_SLSQP},
                                   {GradientMethod::Lbfgs, "lbfgs", nlopt::LD_LBFGS}};

// What the NLopt callback needs, passed through its untyped data pointer. The pointers refer to
// the arguments and the result of gradientSearch, so a context must not outlive that call.
struct GradientContext {
    const std::vector<Variable>* variables;
    const std::function<GradientEvaluation(const std::vector<double>&)>* f;
    const SearchSettings* settings;
    const std::function<void(const Evaluation&)>* each;
    GradientSearchResult* result;
    // The last evaluation, which a restart from the point it was made at
    // takes again without an analysis.
    std::vector<double> lastU;
    GradientEvaluation last;
    std::exception_ptr failure;
};

double gradientObjective(unsigned n, const double* u, double* grad, void* data) {
    GradientContext& c = *static_cast<GradientContext*>(data);
    SearchResult& r = c.result->search;
    const std::vector<double> uv(u, u + n);
    // Equality is exact, so only the very same point is served from the store; it enters neither
    // the history nor the count of evaluations.
    if (uv != c.lastU) {
        stopWhenDone(*c.settings, r);
        try {
            c.last = (*c.f)(fromUnit(*c.variables, uv));
        } catch (...) {
            // Keeps the real exception for gradientSearch to raise after the run, since
            // forced_stop only tells NLopt to end. lastU is not set yet, so a failed point is
            // never taken for a stored one.
            c.failure = std::current_exception();
            throw nlopt::forced_stop();
        }
        c.lastU = uv;
        c.result->extraAnalyses += c.last.extraAnalyses;
        record(r, c.last.evaluation, *c.each);
    }
    if (grad)
        for (unsigned i = 0; i < n; ++i) {
            const Variable& v = (*c.variables)[i];
            // The method sees u in [0, 1], so each derivative is multiplied by the variable's
            // range: 0.5 per mm over a range of 4 mm becomes 2 per unit of u. An unbuildable point
            // gives a flat gradient.
            grad[i] = c.last.evaluation.buildable ? c.last.gradient[i] * (v.high - v.low) : 0;
        }
    return c.last.evaluation.objective;
}

}  // namespace

const char* gradientMethodName(GradientMethod method) {
    for (const MethodName& m : kMethods)
        if (m.method == method) return m.name;
    return "";
}

std::optional<GradientMethod> gradientMethodNamed(const std::string& name) {
    for (const MethodName& m : kMethods)
        if (name == m.name) return m.method;
    return std::nullopt;
}

GradientSearchResult gradientSearch(const std::vector<Variable>& variables,
                                    const std::function<GradientEvaluation(const std::vector<double>&)>& f,
                                    const SearchSettings& settings, GradientMethod method,
                                    const std::function<void(const Evaluation&)>& each) {
    GradientSearchResult result;
    SearchResult& r = result.search;
    const unsigned n = static_cast<unsigned>(variables.size());
    std::vector<double> designX(n);
    for (unsigned i = 0; i < n; ++i) designX[i] = variables[i].value;
    const std::vector<double> start = toUnit(variables, designX);
    GradientContext c{&variables, &f, &settings, &each, &result, {}, {}, nullptr};
    // The design first: the result is never worse than it.
    r.best.buildable = false;
    gradientObjective(n, start.data(), nullptr, &c);
    if (c.failure) std::rethrow_exception(c.failure);
    // Set by hand so that the best is the design even if it cannot be built; the next line then
    // returns it as it is.
    r.best = r.history.front();
    if (n == 0 || !r.best.buildable || r.best.meets()) return result;
    nlopt::algorithm algorithm = nlopt::LD_MMA;
    for (const MethodName& m : kMethods)
        if (m.method == method) algorithm = m.algorithm;
    std::vector<double> from = start;
    // The first pass is the search itself, so restarts = 2 allows three runs and 0 allows one.
    for (int run = 0; run <= settings.restarts; ++run) {
        nlopt::opt o(algorithm, n);
        o.set_min_objective(gradientObjective, &c);
        o.set_ftol_rel(1e-6);
        // The extra 1 is for the starting point, which the first run takes from the store: with 8
        // evaluations allowed and the design in the history, NLopt may call 8 times, 7 of them
        // new. NLopt reads a limit of 0 or less as no limit, hence the floor of 1.
        o.set_maxeval(std::max(1, settings.evaluations - static_cast<int>(r.history.size()) + 1));
        std::vector<double> u = from;
        searchUnitBox(o, u);
        if (c.failure) std::rethrow_exception(c.failure);
        if (settings.stop && settings.stop->load()) r.stopped = true;
        if (r.stopped || r.best.meets() || static_cast<int>(r.history.size()) >= settings.evaluations) break;
        // Again from the best point, while it moves.
        const std::vector<double> best = toUnit(variables, r.best.x);
        double moved = 0;
        // The move is the largest of any one variable, in shares of its range, so variables with
        // different units weigh alike. Starting again from nearly the same point would repeat the
        // run.
        for (unsigned i = 0; i < n; ++i) moved = std::max(moved, std::abs(best[i] - from[i]));
        if (moved <= kMovedStart) break;
        from = best;
    }
    return result;
}

}  // namespace horn::opt
