// Full-wave runs on the openEMS engine, small enough for every test run:
// the port's reflection floor on a matched straight guide of each port
// kind, and a small conical and a small pyramidal horn (14 dB designs of
// coneflare and boxflare, fdtd-small) at 20 cells a wavelength, whose
// full-wave directivity must lie within 1 dB of the aperture method's.
// Skipped where the engine is not installed.
#include "fdtd_run.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "aperture_method.hpp"
#include "child_process.hpp"
#include "fdtd_method.hpp"
#include "horn_setup.hpp"

namespace horn {
namespace {

bool engineInstalled() {
    return !process::findOnPath("openEMS").empty() && !process::findOnPath("nf2ff").empty() &&
           fdtd::farFieldReadable();
}

TEST(FullWaveRun, PortReflectionFloorOnAMatchedStraightGuide) {
    if (!engineInstalled()) GTEST_SKIP() << "openEMS is not installed";
    fdtd::HornSetup circular;
    circular.straightGuide = true;
    circular.circle.radius = 0.0115;
    circular.mode = {true, 1, 1};
    fdtd::HornSetup rectangular;
    rectangular.straightGuide = true;
    rectangular.circular = false;
    rectangular.box.b = 0.01016;
    rectangular.box.a = 0.02286;
    rectangular.mode = {true, 0, 1};
    for (fdtd::HornSetup* s : {&circular, &rectangular}) {
        s->portZ = -0.05;
        s->frequencies = {10e9, 11e9};
        s->cellsPerWavelength = 20;
        fdtd::RunOptions options;
        options.threads = 2;
        fdtd::RunResult r = fdtd::runFullWave(*s, options);
        ASSERT_EQ(r.frequencies.size(), 2u);
        for (const fdtd::FrequencyResult& f : r.frequencies) {
            EXPECT_LT(20 * std::log10(std::abs(f.s11)), -30)
                << (s->circular ? "TE11 " : "TE01 ") << f.frequency;
            EXPECT_GT(f.acceptedPower, 0);
        }
    }
}

TEST(FullWaveRun, SmallHornsAgreeWithTheApertureMethod) {
    if (!engineInstalled()) GTEST_SKIP() << "openEMS is not installed";
    for (const char* file : {"cone14.tor", "box14.tor"}) {
        const sim::HornSetup setup = sim::readHornSetup(HORN_SOURCE_DIR "/flaresim/fdtd-small", file);
        sim::Sampling sampling;
        sim::MethodOptions options;
        options.cellsPerWavelength = 20;
        options.threads = 2;
        const auto aperture = sim::apertureMethod(setup, sampling);
        const auto full = sim::fdtdMethod(setup, sampling, options);
        ASSERT_EQ(full.size(), aperture.size());
        const double dFull = 10 * std::log10(full[0].directivity),
                     dAperture = 10 * std::log10(aperture[0].directivity);
        EXPECT_NEAR(dFull, dAperture, 1.0) << file;
        // The gain from the port power lies near the directivity (the
        // run's own accuracy), and the horn is matched.
        ASSERT_EQ(full[0].extra.size(), 2u);
        EXPECT_NEAR(full[0].extra[0].value, dFull, 1.0) << file;
        EXPECT_LT(full[0].extra[1].value, -10) << file;
    }
}

}  // namespace
}  // namespace horn
