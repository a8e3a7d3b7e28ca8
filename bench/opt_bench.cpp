// flareopt's speed: an optimisation of the corrugated example's slot depths
// (four control points of the depth curve and the first four slots, eight
// variables) for return loss over a 1.5:1 band of 11 frequencies, 300
// evaluations on 4 threads, with the time inside the analysis measured
// apart from the rest (the candidate's outline, its checks, the goals, the
// search itself).  Then the search's mode count is set beside the
// converged default on the design and on the best horn found: the worst
// return loss over the band by each.
//
//   opt_bench FILE.tor [EVALUATIONS [THREADS [MODES]]]   (MODES: the search's, default 40)
//
// prints "evaluations seconds evaluations_per_second analysis_share
// design_rl_search design_rl_default best_rl_search best_rl_default".
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "goals.hpp"
#include "horn_reader.hpp"
#include "horn_variables.hpp"
#include "modes_analysis.hpp"
#include "modes_method.hpp"
#include "objective.hpp"
#include "optimiser.hpp"
#include "run.hpp"

using namespace horn;

namespace {

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The worst return loss over the band (dB).
double worstReturnLoss(const std::vector<sim::FrequencyField>& fields) {
    double worst = INFINITY;
    for (const sim::FrequencyField& f : fields)
        for (const sim::ExtraFigure& e : f.extra)
            if (e.name == "s11_db") worst = std::min(worst, -e.value);
    return worst;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: opt_bench FILE.tor [EVALUATIONS [THREADS [MODES]]]\n");
        return 1;
    }
    try {
        const std::string file = argv[1];
        const int evaluations = argc > 2 ? std::atoi(argv[2]) : 300;
        const int threads = argc > 3 ? std::atoi(argv[3]) : 4;
        const int modes = argc > 4 ? std::atoi(argv[4]) : opt::kSearchModes;
        const opt::Goals goals = opt::readGoals("band 8.5 12.75 11\nreturn_loss >= 25\n", "bench.goals");
        const HornModel design = readHornFiles(".", file, HornUse::Analysis);
        opt::VariableSettings settings;
        settings.depthPoints = 4;
        settings.converterSlots = 4;
        settings.highestGHz = goals.band.stopGHz;
        settings.only = {"depth", "first_depth"};
        const std::vector<opt::Variable> variables = opt::hornVariables(design, settings, file);
        opt::Manufacturing limits;
        limits.minimumWall = 0.9 * opt::narrowestWall(design.outline);
        const opt::Analysis search = opt::modesAnalysis(file, ".", threads, modes);
        double inAnalysis = 0;
        const opt::Analysis timed = [&](const HornModel& h, const std::vector<double>& f) {
            const double t0 = now();
            std::vector<sim::FrequencyField> out = search(h, f);
            inAnalysis += now() - t0;
            return out;
        };
        opt::SearchSettings s;
        s.evaluations = evaluations;
        const double t0 = now();
        const opt::SearchResult r = opt::search(
            variables,
            [&](const std::vector<double>& x) {
                return opt::evaluate(design, variables, x, goals, timed, limits);
            },
            s);
        const double seconds = now() - t0;
        const int n = static_cast<int>(r.history.size());

        const opt::Analysis converged = opt::modesAnalysis(file, ".", threads, sim::kDefaultModes);
        const std::vector<double> band = goals.band.frequencies();
        const HornModel best = opt::candidateHorn(design, variables, r.best.x);
        std::printf("%d %.2f %.1f %.3f %.2f %.2f %.2f %.2f\n", n, seconds, n / seconds, inAnalysis / seconds,
                    worstReturnLoss(search(design, band)), worstReturnLoss(converged(design, band)),
                    worstReturnLoss(search(best, band)), worstReturnLoss(converged(best, band)));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "opt_bench: %s\n", e.what());
        return 1;
    }
}
