// The mode-matching method's speed: the time a frequency on one core (the
// whole method: geometry, cascade, far field; the fastest of five runs of
// the file's frequencies), the rate of its linear algebra beside a plain
// complex matrix product of the widest section's size by the same kernels
// in the same run, the share of time outside the linear algebra, and a
// band of frequencies on threads (the fastest of three runs).
//
//   modes_bench FILE.tor [N] [BAND-FREQUENCIES THREADS] [--blas | --avx2]
//   modes_bench FILE.tor --aperture
//   modes_bench FILE.tor N --one
//
// prints "ms_per_frequency gflops product_gflops outside_share
// band_seconds kernels cpu_ms_per_frequency band_cpu_seconds_per_thread"
// (the last two the processor time, which a loaded machine's waits for a
// core leave out: what the wall times would be on a quiet machine); --blas
// uses BLAS and LAPACK whatever the processor has, --avx2 the AVX2 kernel
// where the processor has AVX-512 too.  --aperture prints the milliseconds a frequency of the
// aperture method on the same file (the fastest of five runs), for the
// band table beside it.  --one prints "ms cpu_ms" of the method at the
// file's first frequency alone on one core (the fastest of three runs): a
// run of one frequency, whose time the set-up of the cascade (the modes and
// couplings of every section or slice, once for all frequencies) takes
// whole.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "aperture_method.hpp"
#include "horn_setup.hpp"
#include "linear_algebra.hpp"
#include "modes_method.hpp"
#include "run.hpp"

using namespace horn;

namespace {

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The processor time of the whole process (every thread), seconds: on a
// loaded machine the work itself, without the waits for a core.
double processorTime() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The rate of an n by n complex product, in GFLOP/s.
double productRate(int n) {
    modes::Matrix a(n, n), b(n, n), c(n, n);
    for (int i = 0; i < n * n; ++i) {
        a.v[i] = {std::cos(i * 0.37), std::sin(i * 0.11)};
        b.v[i] = {std::sin(i * 0.23), std::cos(i * 0.53)};
    }
    const int reps = std::max(20, static_cast<int>(1e8 / (8.0 * n * n * n)));
    double best = 1e30;
    for (int pass = 0; pass < 5; ++pass) {
        const double t0 = now();
        for (int r = 0; r < reps; ++r) modes::multiply(a, b, c);
        best = std::min(best, now() - t0);
    }
    return 8.0 * n * n * n * reps / best * 1e-9;
}

const char* kernelName(modes::Kernels k) {
    switch (k) {
        case modes::Kernels::Avx512:
            return "avx512";
        case modes::Kernels::Avx2:
            return "avx2";
        case modes::Kernels::Blas:
            break;
    }
    return "blas";
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const auto& [option, kernels] :
         {std::pair{"--blas", modes::Kernels::Blas}, {"--avx2", modes::Kernels::Avx2}})
        if (const auto at = std::find(args.begin(), args.end(), option); at != args.end()) {
            modes::useKernels(kernels);
            args.erase(at);
        }
    bool aperture = false;
    if (const auto a = std::find(args.begin(), args.end(), "--aperture"); a != args.end()) {
        aperture = true;
        args.erase(a);
    }
    bool one = false;
    if (const auto a = std::find(args.begin(), args.end(), "--one"); a != args.end()) {
        one = true;
        args.erase(a);
    }
    if (args.empty()) {
        std::fprintf(stderr,
                     "usage: modes_bench FILE.tor [N] [BAND-FREQUENCIES THREADS] [--blas | --avx2] | "
                     "FILE.tor --aperture | FILE.tor N --one\n");
        return 1;
    }
    try {
        sim::HornSetup setup = sim::readHornSetup(".", args[0]);
        if (aperture) {
            double fastest = 1e30;
            for (int r = 0; r < 5; ++r) {
                const double t0 = now();
                sim::apertureMethod(setup, sim::Sampling{1});
                fastest = std::min(fastest, now() - t0);
            }
            std::printf("%.3f aperture\n", fastest / setup.frequenciesGHz.size() * 1e3);
            return 0;
        }
        sim::ModesOptions o;
        o.modes = args.size() > 1 ? std::atoi(args[1].c_str()) : sim::kDefaultModes;
        o.threads = 1;
        const sim::Sampling sampling{1};
        if (one) {
            setup.frequenciesGHz.resize(1);
            double fastest = 1e30, fastestWork = 1e30;
            for (int r = 0; r < 3; ++r) {
                const double t0 = now(), c0 = processorTime();
                sim::modesMethod(setup, sampling, o);
                fastest = std::min(fastest, now() - t0);
                fastestWork = std::min(fastestWork, processorTime() - c0);
            }
            std::printf("%.1f %.1f\n", fastest * 1e3, fastestWork * 1e3);
            return 0;
        }
        // One core: the file's frequencies, the fastest of five runs.
        const std::vector<double> fileFrequencies = setup.frequenciesGHz;
        modes::resetFlops();
        double seconds = 0, fastest = 1e30, fastestWork = 1e30;
        const int repeats = 5;
        for (int r = 0; r < repeats; ++r) {
            const double t0 = now(), c0 = processorTime();
            sim::modesMethod(setup, sampling, o);
            const double t = now() - t0;
            seconds += t;
            fastest = std::min(fastest, t);
            fastestWork = std::min(fastestWork, processorTime() - c0);
        }
        const double perFrequency = fastest / fileFrequencies.size();
        const double workPerFrequency = fastestWork / fileFrequencies.size();
        const double rate = modes::countedFlops() / modes::linearAlgebraSeconds() * 1e-9;
        const double outside = 1 - modes::linearAlgebraSeconds() / seconds;
        const double peer = productRate(o.modes);
        double band = 0, bandWork = 0;
        if (args.size() > 3) {
            const int count = std::atoi(args[2].c_str());
            const double lo = fileFrequencies.front(), hi = fileFrequencies.back();
            setup.frequenciesGHz.clear();
            for (int i = 0; i < count; ++i) setup.frequenciesGHz.push_back(lo + (hi - lo) * i / (count - 1));
            o.threads = std::atoi(args[3].c_str());
            band = bandWork = 1e30;
            for (int r = 0; r < 3; ++r) {
                const double b0 = now(), c0 = processorTime();
                sim::modesMethod(setup, sampling, o);
                band = std::min(band, now() - b0);
                bandWork = std::min(bandWork, (processorTime() - c0) / o.threads);
            }
        }
        std::printf("%.2f %.2f %.2f %.3f %.3f %s %.2f %.3f\n", perFrequency * 1e3, rate, peer, outside, band,
                    kernelName(modes::kernels()), workPerFrequency * 1e3, bandWork);
    } catch (const RunError& e) {
        std::fprintf(stderr, "modes_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
