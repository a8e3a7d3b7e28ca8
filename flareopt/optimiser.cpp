#include "optimiser.hpp"

#include <algorithm>
#include <exception>
#include <mutex>
#include <nlopt.hpp>
#include <thread>

#include "run.hpp"
#include "tolerance.hpp"

namespace horn::opt {

namespace {

struct Context {
    const std::vector<Variable>* variables;
    const std::function<Evaluation(const std::vector<double>&)>* f;
    const SearchSettings* settings;
    const std::function<void(const Evaluation&)>* each;
    SearchResult* result;
    std::exception_ptr failure;
};

std::vector<double> fromUnit(const std::vector<Variable>& v, const std::vector<double>& u) {
    std::vector<double> x(v.size());
    for (std::size_t i = 0; i < v.size(); ++i)
        x[i] = v[i].low + std::clamp(u[i], 0.0, 1.0) * (v[i].high - v[i].low);
    return x;
}

double unitObjective(unsigned n, const double* u, double*, void* data) {
    Context& c = *static_cast<Context*>(data);
    if (c.settings->stop && c.settings->stop->load()) throw nlopt::forced_stop();
    if (static_cast<int>(c.result->history.size()) >= c.settings->evaluations) throw nlopt::forced_stop();
    try {
        const Evaluation e = (*c.f)(fromUnit(*c.variables, std::vector<double>(u, u + n)));
        c.result->history.push_back(e);
        if (e.buildable && (!c.result->best.buildable || e.objective < c.result->best.objective))
            c.result->best = e;
        if (*c.each) (*c.each)(e);
        return e.objective;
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
    std::vector<double> start(n);
    for (unsigned i = 0; i < n; ++i) {
        const double span = variables[i].high - variables[i].low;
        start[i] = span > 0 ? std::clamp((variables[i].value - variables[i].low) / span, 0.0, 1.0) : 0;
    }
    // The design itself first: the result is never worse than it.
    result.best = f(fromUnit(variables, start));
    result.history.push_back(result.best);
    if (each) each(result.best);
    if (n == 0 || !result.best.buildable || result.best.meets()) return result;

    Context c{&variables, &f, &settings, &each, &result, nullptr};
    Twister64 random(settings.seed);
    for (int s = 0; s <= settings.restarts; ++s) {
        if (static_cast<int>(result.history.size()) >= settings.evaluations) break;
        std::vector<double> u = start;
        if (s > 0)
            for (double& ui : u)
                ui = std::clamp(ui + 0.2 * (2 * ((random() >> 11) / 9007199254740992.0) - 1), 0.0, 1.0);
        nlopt::opt o(n > 1 ? nlopt::LN_BOBYQA : nlopt::LN_COBYLA, n);
        o.set_lower_bounds(std::vector<double>(n, 0.0));
        o.set_upper_bounds(std::vector<double>(n, 1.0));
        o.set_min_objective(unitObjective, &c);
        o.set_initial_step(0.05);
        o.set_xtol_rel(1e-4);
        o.set_stopval(0);
        o.set_maxeval(settings.evaluations - static_cast<int>(result.history.size()));
        double value = 0;
        try {
            o.optimize(u, value);
        } catch (const nlopt::forced_stop&) {
        } catch (const nlopt::roundoff_limited&) {
        } catch (const std::invalid_argument& e) {
            throw RunError(std::string("the search could not start: ") + e.what());
        }
        if (c.failure) std::rethrow_exception(c.failure);
        if (settings.stop && settings.stop->load()) {
            result.stopped = true;
            break;
        }
        if (result.best.meets()) break;
    }
    return result;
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
