// The full-wave model's pieces against closed forms: Bessel zeros against
// published tables, the port waves of known incident and reflected waves,
// the spectrum of a Gaussian pulse, the mesh rules and the engine's XML.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "fdtd_engine.hpp"
#include "fdtd_mesh.hpp"
#include "fdtd_model.hpp"
#include "fdtd_results.hpp"
#include "xml_reader.hpp"

namespace horn::fdtd {
namespace {

TEST(WaveguideModes, CutoffsAndImpedances) {
    // TE11 of an 11.5 mm guide: cut-off 7.639 GHz; WR-90 TE01 (broad side
    // along y): 6.557 GHz.
    const double c0 = 299792458.0;
    ModeShape te11 = circularMode({true, 1, 1}, 0.0115);
    EXPECT_NEAR(te11.cutoffWavenumber * c0 / (2 * std::numbers::pi) / 1e9, 7.639, 0.001);
    ModeShape te01 = rectangularMode({true, 0, 1}, 0.01016, 0.02286);
    EXPECT_NEAR(te01.cutoffWavenumber * c0 / (2 * std::numbers::pi) / 1e9, 6.557, 0.002);
    EXPECT_EQ(te01.e.y, "0");  // E along x only
    // TE: Z = Z0 / sqrt(1 - (fc/f)^2); TM: Z = Z0 sqrt(1 - (fc/f)^2); none below cut-off.
    double kc = 2 * std::numbers::pi * 6e9 / c0;
    EXPECT_NEAR(waveImpedance(true, kc, 10e9), 376.730313668 / 0.8, 1e-6);
    EXPECT_NEAR(waveImpedance(false, kc, 10e9), 376.730313668 * 0.8, 1e-6);
    EXPECT_EQ(waveImpedance(true, kc, 5e9), 0);
    EXPECT_THROW(circularMode({false, 1, 0}, 0.01), std::invalid_argument);
    EXPECT_THROW(rectangularMode({false, 1, 0}, 0.01, 0.02), std::invalid_argument);
    EXPECT_THROW(rectangularMode({true, 0, 0}, 0.01, 0.02), std::invalid_argument);
}

TEST(PortWaves, SplitsIncidentAndReflectedWaves) {
    const double z = 500;
    for (Complex gamma : {Complex(0), Complex(0.3, -0.2), Complex(-0.05, 0.01)}) {
        Complex a(2, 1);
        PortWaves w = portWaves(a * (1.0 + gamma), a * (1.0 - gamma) / z, z);
        EXPECT_NEAR(std::abs(w.s11 - gamma), 0, 1e-12);
        EXPECT_NEAR(w.incidentPower, 0.5 * std::norm(a) / z, 1e-12);
        EXPECT_NEAR(w.acceptedPower, w.incidentPower * (1 - std::norm(gamma)), 1e-12);
    }
}

TEST(PortWaves, SpectrumOfAGaussianPulse) {
    // exp(-t^2 / (2 s^2)) has the transform s sqrt(2 pi) exp(-(2 pi f s)^2 / 2);
    // the single-sided spectrum is twice that.
    const double s = 1e-10, dt = 2e-12;
    Series pulse;
    for (double t = -8 * s; t <= 8 * s; t += dt) pulse.emplace_back(t, std::exp(-t * t / (2 * s * s)));
    for (double f : {0.0, 1e9, 3e9}) {
        double expected = 2 * s * std::sqrt(2 * std::numbers::pi) *
                          std::exp(-std::pow(2 * std::numbers::pi * f * s, 2) / 2);
        EXPECT_NEAR(std::abs(spectrum(pulse, f)), expected, 2e-4 * s);
    }
}

TEST(Mesh, FineOverTheHornGradedOutwardAndMetalEdgesOnLines) {
    AxisPlan p;
    p.edges = {0.00508, 0.04755, 0.001};  // the last closer than half a cell to nothing but the axis
    p.fineLow = -0.05;
    p.fineHigh = 0.05;
    p.low = -0.07;
    p.high = 0.07;
    p.cell = 0.001;
    p.coarseCell = 0.002;
    p.symmetric = true;
    std::vector<double> lines = meshLines(p);
    ASSERT_GT(lines.size(), 100u);
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        double cell = lines[i + 1] - lines[i];
        ASSERT_GT(cell, 0);
        if (lines[i] >= -0.05 && lines[i + 1] <= 0.05) {
            EXPECT_LE(cell, 0.001 + 1e-12);
        }
        EXPECT_LE(cell, 0.002 + 1e-12);
        EXPECT_NEAR(lines[i] + lines[lines.size() - 1 - i], 0, 1e-15);  // mirror image
        if (i > 0) {
            EXPECT_LE(cell / (lines[i] - lines[i - 1]), 1.3 + 1e-9);
        }
    }
    for (double line : lines) EXPECT_GT(std::abs(line), 1e-4);  // none on the axis
    for (double edge : {0.00508, -0.00508, 0.04755, -0.04755})
        EXPECT_NE(
            std::find_if(lines.begin(), lines.end(), [&](double l) { return std::abs(l - edge) < 1e-12; }),
            lines.end())
            << edge;
    // A port plane stays a line where a metal edge lies within half a cell.
    p.symmetric = false;
    p.edges = {0.0301};
    p.planes = {0.0304};
    std::vector<double> withPlane = meshLines(p);
    EXPECT_TRUE(std::any_of(withPlane.begin(), withPlane.end(), [](double l) { return l == 0.0304; }));
    EXPECT_FALSE(std::any_of(withPlane.begin(), withPlane.end(), [](double l) { return l == 0.0301; }));
    // The air reaches 0.07 (within a cell), then 8 absorbing cells.
    auto air = std::find_if(lines.begin(), lines.end(), [](double l) { return l >= 0.07 - 1e-12; });
    ASSERT_NE(air, lines.end());
    EXPECT_LT(*air, 0.07 + 0.002);
    EXPECT_EQ(lines.end() - air - 1, 8);
}

// The engine's input is well-formed XML (the strict reader of the tests
// throws on any fault).
void expectWellFormed(const std::string& xml) { EXPECT_NO_THROW(horn::testing::readXml(xml)); }

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

HornSetup smallCone() {
    // A cone of 0.6 guide radius to 2 aperture radius (inches), wall 0.1.
    HornSetup s;
    const double in = 0.0254;
    s.circle.radius = 0.5 * in;
    for (auto [z, r] : std::vector<std::pair<double, double>>{
             {-2.5, 0.5}, {-1.5, 0.5}, {0, 2}, {-0.0707, 2.0707}, {-1.538, 0.6}, {-2.6, 0.6}, {-2.6, 0}})
        s.circle.profile.push_back({z * in, r * in});
    s.portZ = -2.5 * in;
    s.mode = {true, 1, 1};
    s.frequencies = {10e9, 11e9, 12e9};
    s.cellsPerWavelength = 16;
    return s;
}

TEST(EngineModel, CircularHornXml) {
    HornSetup s = smallCone();
    Model m = buildModel(s);
    expectWellFormed(m.engineXml);
    // The body, its band (the 2.54 mm wall is thinner than two cells of
    // 1.56 mm) and the continued guide.
    EXPECT_EQ(count(m.engineXml, "<RotPoly "), 3);
    EXPECT_NE(m.notes.front().find("thickened outward"), std::string::npos);
    EXPECT_EQ(count(m.engineXml, "<DumpBox "), 10);
    EXPECT_EQ(count(m.engineXml, " Type=\"10\""), 1);
    EXPECT_EQ(count(m.engineXml, " Type=\"11\""), 1);
    EXPECT_EQ(count(m.engineXml, "\"PML_6\""), 6);
    EXPECT_NE(m.engineXml.find("endCriteria=\"1e-05\""), std::string::npos);
    // The pulse: 10 to 12 GHz with a margin of 2.2 GHz, clear of the
    // TE11 cut-off of 6.92 GHz.
    EXPECT_NE(m.engineXml.find("<Excitation Type=\"0\" f0=\"11000000000\" fc=\"3200000000\"/>"),
              std::string::npos);
    // No line on the axis; the port and probe planes are lines.
    for (double x : m.x) EXPECT_GT(std::abs(x), 1e-5);
    auto has = [](const std::vector<double>& lines, double v) {
        return std::any_of(lines.begin(), lines.end(), [&](double l) { return std::abs(l - v) < 1e-12; });
    };
    EXPECT_TRUE(has(m.z, m.excitationZ));
    EXPECT_TRUE(has(m.z, m.probeZ));
    EXPECT_GT(m.probeZ, m.excitationZ);
    // The near-field box encloses the horn.
    EXPECT_GT(m.box.high[2], 0);
    EXPECT_GT(m.box.high[0], 2.0707 * 0.0254);
    EXPECT_LT(m.box.low[2], s.portZ);

    // The far-field program's input: the five faces, angles in radians.
    std::string far = farFieldXml(s.frequencies, {0, 90, 180}, {0, 90}, "far.h5", 2);
    expectWellFormed(far);
    EXPECT_EQ(count(far, "<Planes "), 5);
    EXPECT_NE(far.find("freq=\"10000000000,11000000000,12000000000\""), std::string::npos);
    EXPECT_NE(far.find("<theta>0,1.57079632679,3.14159265359</theta>"), std::string::npos);
    EXPECT_NE(far.find("<phi>0,1.57079632679</phi>"), std::string::npos);

    // A wall of 0.2 in is kept as designed.
    s.circle.profile[3] = {-0.1414 * 0.0254, 2.1414 * 0.0254};
    s.circle.profile[4] = {-1.58 * 0.0254, 0.7 * 0.0254};
    s.circle.profile[5] = {-2.6 * 0.0254, 0.7 * 0.0254};
    Model thick = buildModel(s);
    EXPECT_EQ(count(thick.engineXml, "<RotPoly "), 2);
    EXPECT_EQ(thick.notes.size(), 1u);
}

// The absorbing layer's depth: that many cells beyond the air on every
// side, the near-field box as far inside it as before, and the engine told
// the same depth; a depth outside 4 to 16 cells is refused.
TEST(EngineModel, AbsorbingLayerDepth) {
    HornSetup s = smallCone();
    const Model six = buildModel(s);
    s.absorbingCells = 8;
    const Model eight = buildModel(s);
    EXPECT_EQ(count(eight.engineXml, "\"PML_8\""), 6);
    for (auto lines : {&Model::x, &Model::y, &Model::z}) {
        EXPECT_EQ((eight.*lines).size(), (six.*lines).size() + 4);
        // The air and the horn's lines are the same lines.
        for (std::size_t i = 0; i < (six.*lines).size(); ++i)
            EXPECT_EQ((eight.*lines)[i + 2], (six.*lines)[i]);
    }
    EXPECT_EQ(eight.box.low, six.box.low);
    EXPECT_EQ(eight.box.high, six.box.high);
    for (int depth : {3, 17}) {
        s.absorbingCells = depth;
        EXPECT_THROW(buildModel(s), std::invalid_argument) << depth;
    }
}

// A corrugated horn: its slot bottoms and tooth tips are mesh lines in x
// and y (a smooth horn's radii are not), and the engine stops at -30 dB of
// energy instead of -50 dB, said in a note.
TEST(EngineModel, CorrugatedHornResolvesItsSlotsAndEndsAtMinus30Db) {
    HornSetup s;
    s.circle.radius = 0.012;
    // Port, two slots (bottoms 20 and 22 mm, tooth tips 14 and 16 mm), the
    // aperture, the outer wall back.
    for (auto [z, r] : std::vector<std::pair<double, double>>{{-0.1, 0.012},
                                                              {-0.06, 0.012},
                                                              {-0.06, 0.02},
                                                              {-0.05, 0.02},
                                                              {-0.05, 0.014},
                                                              {-0.04, 0.014},
                                                              {-0.04, 0.022},
                                                              {-0.03, 0.022},
                                                              {-0.03, 0.016},
                                                              {0, 0.03},
                                                              {0, 0.034},
                                                              {-0.1, 0.034}})
        s.circle.profile.push_back({z, r});
    s.portZ = -0.1;
    s.mode = {true, 1, 1};
    s.frequencies = {10e9};
    s.cellsPerWavelength = 16;
    auto has = [](const std::vector<double>& lines, double v) {
        return std::any_of(lines.begin(), lines.end(), [&](double l) { return std::abs(l - v) < 1e-12; });
    };
    for (bool corrugated : {false, true}) {
        s.corrugated = corrugated;
        Model m = buildModel(s);
        expectWellFormed(m.engineXml);
        for (double r : {0.014, 0.016, 0.02, 0.022})
            for (double sign : {1.0, -1.0}) {
                EXPECT_EQ(has(m.x, sign * r), corrugated) << r;
                EXPECT_EQ(has(m.y, sign * r), corrugated) << r;
            }
        EXPECT_EQ(m.endEnergyDb, corrugated ? -30 : -50);
        EXPECT_NE(m.engineXml.find(corrugated ? "endCriteria=\"0.001\"" : "endCriteria=\"1e-05\""),
                  std::string::npos);
        EXPECT_EQ(std::any_of(m.notes.begin(), m.notes.end(),
                              [](const std::string& n) {
                                  return n.find("end criterion -30 dB") != std::string::npos &&
                                         n.find("trapped in the slots") != std::string::npos;
                              }),
                  corrugated);
    }
}

TEST(EngineModel, PyramidalHornXml) {
    HornSetup s;
    s.circular = false;
    s.box = {0.09510, 0.13976, 0.01016, 0.02286, 0.15997, 0.03, 0.001};
    s.portZ = -s.box.L - s.box.W;
    s.mode = {true, 0, 1};
    s.frequencies = {9e9, 10e9, 11e9};
    s.cellsPerWavelength = 20;
    Model m = buildModel(s);
    expectWellFormed(m.engineXml);
    EXPECT_EQ(count(m.engineXml, "<Box Priority=\"10\">"), 4);  // the guide
    EXPECT_EQ(count(m.engineXml, "<LinPoly "), 4);              // the flare walls
    EXPECT_EQ(count(m.engineXml, "<Rotate_X "), 2);
    EXPECT_EQ(count(m.engineXml, "<Rotate_Y "), 2);
    auto has = [](const std::vector<double>& lines, double v) {
        return std::any_of(lines.begin(), lines.end(), [&](double l) { return std::abs(l - v) < 1e-12; });
    };
    for (double v : {0.00508, -0.00508, 0.04755, -0.04755}) EXPECT_TRUE(has(m.x, v)) << v;
    for (double v : {0.01143, -0.01143, 0.06988, -0.06988}) EXPECT_TRUE(has(m.y, v)) << v;
    EXPECT_TRUE(has(m.z, -s.box.L));
    EXPECT_TRUE(has(m.z, s.portZ));
    // The pulse keeps 10 % above the TE01 cut-off of 6.557 GHz.
    EXPECT_NEAR(m.pulseCentre - m.pulseHalfWidth, 1.1 * 6.557e9, 0.002e9);
    EXPECT_EQ(m.pulseCentre, 10e9);
    s.frequencies.assign(51, 10e9);
    EXPECT_THROW(buildModel(s), std::invalid_argument);
    s.frequencies = {10e9};
    s.box.B = 0.005;
    EXPECT_THROW(buildModel(s), std::invalid_argument);
}

TEST(EngineProgress, ReadsTheEnginesProgressLines) {
    Progress p;
    ASSERT_TRUE(
        parseProgress("[@        4s] Timestep:          240 || Speed:  189.8 MC/s (1.677e-02 s/TS) || "
                      "Energy: ~6.10e-11 (- 0.00dB)",
                      p));
    EXPECT_EQ(p.timestep, 240);
    EXPECT_DOUBLE_EQ(p.seconds, 4);
    EXPECT_DOUBLE_EQ(p.megacellsPerSecond, 189.8);
    EXPECT_DOUBLE_EQ(p.energyDb, 0);
    ASSERT_TRUE(
        parseProgress("[@       16s] Timestep:          892 || Speed:  186.2 MC/s (1.710e-02 s/TS) || "
                      "Energy: ~6.72e-11 (-11.91dB)",
                      p));
    EXPECT_DOUBLE_EQ(p.energyDb, -11.91);
    ASSERT_TRUE(
        parseProgress("[@     6m53s] Timestep:         3968 || Speed:   74.0 MC/s (1.1e-01 s/TS) || Energy: "
                      "~1.0e-15 (-49.40dB)",
                      p));
    EXPECT_DOUBLE_EQ(p.seconds, 413);
    ASSERT_TRUE(
        parseProgress("[@  1h02m03s] Timestep:        40000 || Speed:   74.0 MC/s (1.1e-01 s/TS) || Energy: "
                      "~1.0e-15 (-49.40dB)",
                      p));
    EXPECT_DOUBLE_EQ(p.seconds, 3723);
    EXPECT_FALSE(parseProgress("Create FDTD engine (compressed SSE + multi-threading)", p));
    EngineSummary summary;
    ASSERT_TRUE(parseSummary("Time for 2480 iterations with 3182832.00 cells : 52.44 sec", summary));
    ASSERT_TRUE(parseSummary("Speed: 150.51 MCells/s ", summary));
    EXPECT_EQ(summary.timesteps, 2480);
    EXPECT_DOUBLE_EQ(summary.megacellsPerSecond, 150.51);
    // Decaying 1 dB a second from -20 dB at 20 s: 30 s to -50 dB.
    std::vector<Progress> history;
    for (int t = 0; t <= 20; t += 4) history.push_back({double(t), 0, 0, -double(t)});
    EXPECT_NEAR(secondsLeft(history, -50), 30, 1e-9);
    EXPECT_LT(secondsLeft({history[0]}, -50), 0);
}

}  // namespace
}  // namespace horn::fdtd
