#include "optimiser.hpp"

#include <algorithm>
#include <exception>
#include <mutex>
#include <nlopt.hpp>
#include <thread>

#include "run.hpp"
#include "tolerance.hpp"
#include "unit_box_search.hpp"

namespace horn::opt {

std::vector<double> fromUnit(const std::vector<Variable>& v, const std::vector<double>& u) {
    std::vector<double> x(v.size());
    for (std::size_t i = 0; i < v.size(); ++i)
        x[i] = v[i].low + std::clamp(u[i], 0.0, 1.0) * (v[i].high - v[i].low);
    return x;
}

std::vector<double> toUnit(const std::vector<Variable>& v, const std::vector<double>& x) {
    std::vector<double> u(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double span = v[i].high - v[i].low;
        u[i] = span > 0 ? std::clamp((x[i] - v[i].low) / span, 0.0, 1.0) : 0;
    }
    return u;
}

namespace {

struct Context {
    const std::vector<Variable>* variables;
    const std::function<Evaluation(const std::vector<double>&)>* f;
    const SearchSettings* settings;
    const std::function<void(const Evaluation&)>* each;
    SearchResult* result;
    std::exception_ptr failure;
};

// BOBYQA's first trust region, in the unit scale of every variable (a
// tenth of its range): steps of that size find the slope of a goal
// through the jitter a staircased wall gives the analysis.
constexpr double kInitialStep = 0.1;
// A restart begins at least this far (in the unit scale, in some
// variable) from every earlier start.
constexpr double kDistinctStart = 0.1;
// The best point has moved since it was a start also when its objective
// has fallen below this share of the start's (kMovedStart): a fresh trust
// region from a point the last search improved even a little in place
// often goes on where that search stalled at a kink of the objective (a
// goal's worst frequency or the -10 dB point changing place).
constexpr double kImprovedStart = 0.98;

double unitObjective(unsigned n, const double* u, double*, void* data) {
    Context& c = *static_cast<Context*>(data);
    stopWhenDone(*c.settings, *c.result);
    try {
        const Evaluation e = (*c.f)(fromUnit(*c.variables, std::vector<double>(u, u + n)));
        record(*c.result, e, *c.each);
        return e.searched();
    } catch (...) {
        c.failure = std::current_exception();
        throw nlopt::forced_stop();
    }
}

}  // namespace

SearchResult search(const std::vector<Variable>& variables,
                    const std::function<Evaluation(const std::vector<double>&)>& f,
                    const SearchSettings& settings, const std::function<void(const Evaluation&)>& each) {
    SearchResult result;
    const unsigned n = static_cast<unsigned>(variables.size());
    std::vector<double> designX(n);
    for (unsigned i = 0; i < n; ++i) designX[i] = variables[i].value;
    const std::vector<double> start = toUnit(variables, designX);
    // The design itself first: the result is never worse than it.
    result.best = f(fromUnit(variables, start));
    result.history.push_back(result.best);
    if (each) each(result.best);
    if (n == 0 || !result.best.buildable || result.best.searched() == 0) return result;

    Context c{&variables, &f, &settings, &each, &result, nullptr};
    Twister64 random(settings.seed);
    const auto uniform = [&] { return (random() >> 11) / 9007199254740992.0; };
    const auto left = [&] { return settings.evaluations - static_cast<int>(result.history.size()); };
    // Whether the search is over: stopped, out of evaluations, or met
    // (with the margin, when one is searched for).
    const auto over = [&] {
        if (c.failure) std::rethrow_exception(c.failure);
        if (settings.stop && settings.stop->load()) result.stopped = true;
        return result.stopped || left() <= 0 || (result.best.buildable && result.best.searched() == 0);
    };
    // BOBYQA from u with at most `budget` evaluations.
    const auto local = [&](std::vector<double> u, int budget) {
        nlopt::opt o(n > 1 ? nlopt::LN_BOBYQA : nlopt::LN_COBYLA, n);
        o.set_min_objective(unitObjective, &c);
        o.set_initial_step(kInitialStep);
        o.set_maxeval(std::max(budget, 2 * static_cast<int>(n) + 2));
        searchUnitBox(o, u);
    };
    const int starts = settings.restarts + 1;
    // Each start and its objective there.
    struct Start {
        std::vector<double> u;
        double value;
    };
    std::vector<Start> begun = {{start, result.best.searched()}};
    local(start, left() / starts);
    if (over() || settings.restarts == 0) return result;

    // A seeded Latin hypercube over the whole box (each variable's range
    // cut into as many strata as there are points, each stratum taken
    // once): the restarts begin at the best points found, the far basins
    // included.
    const int m = std::min(settings.samples >= 0 ? settings.samples : left() / 4, left());
    std::vector<std::vector<int>> strata(n, std::vector<int>(m));
    for (auto& p : strata) {
        for (int j = 0; j < m; ++j) p[j] = j;
        for (int j = m - 1; j > 0; --j) std::swap(p[j], p[static_cast<int>(uniform() * (j + 1))]);
    }
    for (int j = 0; j < m; ++j) {
        std::vector<double> u(n);
        for (unsigned i = 0; i < n; ++i) u[i] = (strata[i][j] + uniform()) / m;
        try {
            unitObjective(n, u.data(), nullptr, &c);
        } catch (const nlopt::forced_stop&) {
        }
        if (over()) return result;
    }
    const auto distance = [&](const std::vector<double>& u, const std::vector<double>& b) {
        double d = 0;
        for (unsigned i = 0; i < n; ++i) d = std::max(d, std::abs(u[i] - b[i]));
        return d;
    };
    for (int r = 1; r < starts; ++r) {
        // The best point so far when a search has moved it since it was a
        // start (a fresh trust region there goes on where the last one
        // shrank); else the best buildable point not beside an earlier
        // start.
        const std::vector<double> best = toUnit(variables, result.best.x);
        bool moved = true;
        for (const Start& b : begun)
            moved = moved &&
                    (distance(best, b.u) > kMovedStart || result.best.searched() < kImprovedStart * b.value);
        if (moved) {
            begun.push_back({best, result.best.searched()});
            local(best, left() / (starts - r));
            if (over()) break;
            continue;
        }
        const Evaluation* from = nullptr;
        for (const Evaluation& e : result.history) {
            if (!e.buildable || (from && e.searched() >= from->searched())) continue;
            const std::vector<double> u = toUnit(variables, e.x);
            bool beside = false;
            for (const Start& b : begun) beside = beside || distance(u, b.u) < kDistinctStart;
            if (!beside) from = &e;
        }
        if (!from) break;
        begun.push_back({toUnit(variables, from->x), from->searched()});
        local(begun.back().u, left() / (starts - r));
        if (over()) break;
    }
    // The evaluations the restarts left: fresh trust regions from the best
    // point for as long as each lowers its objective (a search that ends
    // in a narrow basin has often stalled at a kink there).
    while (!over()) {
        const double before = result.best.searched();
        local(toUnit(variables, result.best.x), left());
        if (!(result.best.searched() < before)) break;
    }
    return result;
}

void stopWhenDone(const SearchSettings& settings, const SearchResult& result) {
    if (settings.stop && settings.stop->load()) throw nlopt::forced_stop();
    if (static_cast<int>(result.history.size()) >= settings.evaluations) throw nlopt::forced_stop();
}

void record(SearchResult& result, const Evaluation& e, const std::function<void(const Evaluation&)>& each) {
    result.history.push_back(e);
    if (e.buildable && (!result.best.buildable || e.searched() < result.best.searched())) result.best = e;
    if (each) each(e);
}

void searchUnitBox(nlopt::opt& o, std::vector<double>& u) {
    const unsigned n = o.get_dimension();
    o.set_lower_bounds(std::vector<double>(n, 0.0));
    o.set_upper_bounds(std::vector<double>(n, 1.0));
    o.set_xtol_rel(1e-4);
    o.set_stopval(0);
    double value = 0;
    try {
        o.optimize(u, value);
    } catch (const nlopt::forced_stop&) {
    } catch (const nlopt::roundoff_limited&) {
    } catch (const std::invalid_argument& e) {
        throw RunError(std::string("the search could not start: ") + e.what());
    }
}

void parallelFor(int count, int threads, const std::function<void(int)>& fn) {
    threads = std::clamp(threads, 1, std::max(count, 1));
    if (threads == 1) {
        for (int i = 0; i < count; ++i) fn(i);
        return;
    }
    std::atomic<int> next{0};
    std::exception_ptr failure;
    std::mutex m;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (int i; (i = next++) < count;) {
                try {
                    fn(i);
                } catch (...) {
                    std::lock_guard<std::mutex> lock(m);
                    if (!failure) failure = std::current_exception();
                }
            }
        });
    for (std::thread& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace horn::opt
