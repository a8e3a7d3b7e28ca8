// The mode-matching method's speed: the time a frequency on one core (the
// whole method: geometry, cascade, far field), the rate of its linear
// algebra beside a plain complex matrix product (zgemm) of the widest
// section's size measured in the same run, the share of time outside the
// linear algebra, and a band of frequencies on threads.
//
//   modes_bench FILE.tor [N] [BAND-FREQUENCIES THREADS]
//
// prints "ms_per_frequency gflops zgemm_gflops outside_share band_seconds".
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "horn_setup.hpp"
#include "linear_algebra.hpp"
#include "modes_method.hpp"
#include "run.hpp"

using namespace horn;

namespace {

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The rate of an n by n complex product, in GFLOP/s.
double productRate(int n) {
    modes::Matrix a(n, n), b(n, n), c(n, n);
    for (int i = 0; i < n * n; ++i) {
        a.v[i] = {std::cos(i * 0.37), std::sin(i * 0.11)};
        b.v[i] = {std::sin(i * 0.23), std::cos(i * 0.53)};
    }
    const int reps = std::max(20, static_cast<int>(4e8 / (8.0 * n * n * n)));
    const double t0 = now();
    for (int r = 0; r < reps; ++r) modes::multiply(a, b, c);
    return 8.0 * n * n * n * reps / (now() - t0) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: modes_bench FILE.tor [N] [BAND-FREQUENCIES THREADS]\n");
        return 1;
    }
    try {
        sim::HornSetup setup = sim::readHornSetup(".", argv[1]);
        sim::ModesOptions o;
        o.modes = argc > 2 ? std::atoi(argv[2]) : sim::kDefaultModes;
        o.threads = 1;
        const sim::Sampling sampling{1};
        // One core: the file's frequencies, each run three times.
        const std::vector<double> fileFrequencies = setup.frequenciesGHz;
        modes::resetFlops();
        const double t0 = now();
        const int repeats = 3;
        for (int r = 0; r < repeats; ++r) sim::modesMethod(setup, sampling, o);
        const double seconds = now() - t0;
        const double perFrequency = seconds / (repeats * fileFrequencies.size());
        const double rate = modes::countedFlops() / modes::linearAlgebraSeconds() * 1e-9;
        const double outside = 1 - modes::linearAlgebraSeconds() / seconds;
        const double peer = productRate(o.modes);
        double band = 0;
        if (argc > 4) {
            const int count = std::atoi(argv[3]);
            const double lo = fileFrequencies.front(), hi = fileFrequencies.back();
            setup.frequenciesGHz.clear();
            for (int i = 0; i < count; ++i) setup.frequenciesGHz.push_back(lo + (hi - lo) * i / (count - 1));
            o.threads = std::atoi(argv[4]);
            const double b0 = now();
            sim::modesMethod(setup, sampling, o);
            band = now() - b0;
        }
        std::printf("%.2f %.2f %.2f %.3f %.3f\n", perFrequency * 1e3, rate, peer, outside, band);
    } catch (const RunError& e) {
        std::fprintf(stderr, "modes_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
