// The cost of flareopt's objective with its gradient (--gradient) beside
// one analysis: the corrugated example's 40 slot depths (every slot, the
// depth curve through a control point on each), return loss over
// 8.5-12.75 GHz at 11 frequencies, the search's 40 modes, fastest of a few
// runs each.
//
//   gradient_bench FILE.tor [THREADS]
//
// prints "variables analysis_seconds gradient_seconds ratio further_analyses"
// (ratio: the gradient's time in analyses; central differences of the
// objective take 2 per variable).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "goals.hpp"
#include "gradient.hpp"
#include "horn_reader.hpp"
#include "horn_variables.hpp"
#include "modes_analysis.hpp"
#include "objective.hpp"

using namespace horn;

namespace {

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: gradient_bench FILE.tor [THREADS]\n");
        return 1;
    }
    try {
        const std::string file = argv[1];
        const int threads = argc > 2 ? std::atoi(argv[2]) : 4;
        const opt::Goals goals = opt::readGoals("band 8.5 12.75 11\nreturn_loss >= 25\n", "bench.goals");
        const HornModel design = readHornFiles(".", file, HornUse::Analysis);
        opt::VariableSettings settings;
        settings.depthPoints = 40;
        settings.converterSlots = 0;
        settings.highestGHz = goals.band.stopGHz;
        settings.only = {"depth"};
        const std::vector<opt::Variable> variables = opt::hornVariables(design, settings, file);
        opt::Manufacturing limits;
        limits.minimumWall = 0.9 * opt::narrowestWall(design.outline);
        std::vector<double> x;
        for (const opt::Variable& v : variables) x.push_back(v.value);
        const opt::Analysis analysis = opt::modesAnalysis(file, ".", threads, opt::kSearchModes);
        double plain = 1e300, gradient = 1e300;
        int further = 0;
        for (int run = 0; run < 5; ++run) {
            const double t0 = now();
            opt::evaluate(design, variables, x, goals, analysis, limits);
            plain = std::min(plain, now() - t0);
        }
        const opt::GradientProblem problem{&design, &variables, &goals,  limits,
                                           file,    ".",        threads, opt::kSearchModes};
        for (int run = 0; run < 3; ++run) {
            const double t0 = now();
            further = opt::gradientEvaluation(problem, x).extraAnalyses;
            gradient = std::min(gradient, now() - t0);
        }
        std::printf("%zu %.4f %.4f %.1f %d\n", variables.size(), plain, gradient, gradient / plain, further);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gradient_bench: %s\n", e.what());
        return 1;
    }
}
