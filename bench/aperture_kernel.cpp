// flaresim's aperture kernel on a horn, for bench/run.sh beside its peers
// (bench/aperture_kernel.c, bench/aperture_numpy.py):
//
//   aperture_kernel DIR FILE.tor STEP MODELS FIELDS REPEATS
//
// reads the horn from DIR/FILE.tor, writes MODELS (a line per frequency:
// the aperture model, the wavelength and the quadrature orders the kernel
// chose, which the peers are given) and FIELDS (a line per frequency and
// theta: frequency index, theta index, then the real and imaginary parts
// of the E-plane co-polar, 45 degree co- and cross-polar and H-plane
// co-polar fields), then times REPEATS passes of the kernel over every
// frequency and prints the processor microseconds of the fastest pass
// (time this process ran, not the time it waited for the machine's other
// load; the peers measure theirs the same way).  The kernel is
// circularApertureField / pyramidalApertureField, which callgrind counts
// alone with --toggle-collect.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "aperture_method.hpp"
#include "horn_setup.hpp"

using namespace horn::sim;

namespace {

// The processor time this process has used, in microseconds.
double cpuMicroseconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) * 1e-3;
}

FrequencyField field(const HornSetup& setup, double lambda, const Sampling& sampling,
                     QuadratureOrders* orders) {
    return setup.isCircular() ? circularApertureField(circularModel(setup), lambda, sampling, orders)
                              : pyramidalApertureField(pyramidalModel(setup), lambda, sampling, orders);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: aperture_kernel DIR FILE.tor STEP MODELS FIELDS REPEATS\n");
        return 1;
    }
    try {
        const HornSetup setup = readHornSetup(argv[1], argv[2]);
        Sampling sampling;
        sampling.thetaStepDeg = std::atof(argv[3]);
        const int repeats = std::atoi(argv[6]);
        FILE* models = std::fopen(argv[4], "w");
        FILE* fields = std::fopen(argv[5], "w");
        if (!models || !fields) throw std::runtime_error("cannot write the outputs");
        int index = 0;
        for (double f : setup.frequenciesGHz) {
            const double lambda = setup.wavelength(f);
            QuadratureOrders orders;
            const FrequencyField ff = field(setup, lambda, sampling, &orders);
            if (setup.isCircular()) {
                const CircularModel m = circularModel(setup);
                std::fprintf(models, "C %d %.17g %.17g %.17g %.17g %d %.17g\n", static_cast<int>(m.field),
                             m.radius, m.slantLength, lambda, sampling.thetaStepDeg, orders.radial,
                             kPotterTm11);
            } else {
                const PyramidalModel m = pyramidalModel(setup);
                std::fprintf(models, "P %.17g %.17g %.17g %.17g %.17g %.17g %d %d\n", m.height, m.width,
                             m.slantRadiusE, m.slantRadiusH, lambda, sampling.thetaStepDeg, orders.x,
                             orders.y);
            }
            for (std::size_t i = 0; i < ff.thetaDeg.size(); ++i) {
                const std::complex<double> v[4] = {ff.cuts[kCutE].co[i], ff.cuts[kCut45].co[i],
                                                   ff.cuts[kCut45].cx[i], ff.cuts[kCutH].co[i]};
                std::fprintf(fields, "%d %zu", index, i);
                for (const auto& c : v) std::fprintf(fields, " %.17g %.17g", c.real(), c.imag());
                std::fprintf(fields, "\n");
            }
            ++index;
        }
        std::fclose(models);
        std::fclose(fields);
        std::vector<double> times;
        for (int r = 0; r < repeats; ++r) {
            const double t0 = cpuMicroseconds();
            for (double f : setup.frequenciesGHz) field(setup, setup.wavelength(f), sampling, nullptr);
            times.push_back(cpuMicroseconds() - t0);
        }
        std::sort(times.begin(), times.end());
        std::printf("%.3f\n", times.empty() ? 0.0 : times.front());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "aperture_kernel: %s\n", e.what());
        return 1;
    }
    return 0;
}
