/*
 * Converts the set-up to metres and hertz, runs the full-wave engine once for its whole frequency
 * list and turns the far field into cuts. fdtdSetup prepares the engine's input, and fdtdMethod
 * passes it to runFullWave and reads each cut back through cutField. The fields are scaled by the
 * radiated power, so the cuts carry directivity, while gain and S11 go along as extra figures. An
 * engine error leaves as a RunError naming the set-up file.
 */
#include "fdtd_method.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>
#include <string>

#include "constants.hpp"
#include "fdtd_engine.hpp"
#include "fdtd_run.hpp"
#include "run.hpp"

namespace horn::sim {

fdtd::HornSetup fdtdSetup(const HornSetup& setup, int cellsPerWavelength, int absorbingCells) {
    if (!setup.portZ)
        throw RunError(setup.file +
                       ": the set-up places no port (mom_horn), which the full-wave model needs");
    const double unit = setup.unitMetres;
    fdtd::HornSetup s;
    s.circular = setup.isCircular();
    s.portZ = *setup.portZ * unit;
    s.mode = setup.mode;
    for (double f : setup.frequenciesGHz) s.frequencies.push_back(f * 1e9);
    // The engine gets ascending, distinct frequencies, while fdtdMethod later walks the set-up's
    // own list. For 12, 10, 12 GHz it simulates 10 and 12, and three results come back in the
    // order asked.
    std::sort(s.frequencies.begin(), s.frequencies.end());
    s.frequencies.erase(std::unique(s.frequencies.begin(), s.frequencies.end()), s.frequencies.end());
    s.cellsPerWavelength = cellsPerWavelength;
    s.absorbingCells = absorbingCells;
    s.corrugated = setup.kind == HornKind::Corrugated;
    if (s.circular) {
        s.circle.radius = setup.portRadius * unit;
        for (const ProfilePoint& n : setup.horn.outline)
            s.circle.profile.push_back({n.z * unit, n.rho * unit});
    } else {
        const PyramidalAperture& p = setup.pyramidal;
        s.box.B = p.height * unit;
        s.box.A = p.width * unit;
        s.box.b = setup.portHeight * unit;
        s.box.a = setup.portWidth * unit;
        s.box.L = p.bellLength * unit;
        // The aperture is at z = 0 and the throat at -L, so what remains back to the port is the
        // guide's length. A port at -0.15 m with L = 0.10 m gives W = 0.05 m.
        s.box.W = -s.portZ - s.box.L;
        // The outer skin's aperture edge (node 17) lies t beyond node 1.
        const std::vector<MeshNode> nodes = setup.horn.meshNodes();
        // With fewer than 28 nodes there is no outer skin to measure. The 0 then makes the model
        // build walls two cells thick.
        s.box.t = nodes.size() >= 28 ? (nodes[16].x - nodes[0].x) * unit : 0;
    }
    return s;
}

// Both ratios are compared in dB. A directivity of 100 (20 dB) with a gain of 120 (20.8 dB)
// passes, and a gain of 130 (21.1 dB) is reported. A zero, negative or NaN ratio has no finite
// logarithm, so it is reported too.
std::optional<std::string> gainBeyondDirectivity(double frequencyGHz, double directivity, double gain) {
    const double d = 10 * std::log10(directivity), g = 10 * std::log10(gain);
    if (!(g - d > kGainSpreadDb) && std::isfinite(d) && std::isfinite(g)) return std::nullopt;
    char text[300];
    std::snprintf(text, sizeof text,
                  "at %.4g GHz the gain %.2f dBi exceeds the directivity %.2f dBi by more than the full-wave "
                  "method's spread (%.1f dB): the mesh is too coarse for this horn; give more cells a "
                  "wavelength",
                  frequencyGHz, g, d, kGainSpreadDb);
    return std::string(text);
}

std::vector<FrequencyField> fdtdMethod(const HornSetup& setup, const Sampling& sampling,
                                       const MethodOptions& options) {
    if (!fdtd::farFieldReadable())
        throw RunError(
            "the fdtd method is not available: flaresim was built without the HDF5 library (Debian "
            "libhdf5-dev)");
    const fdtd::HornSetup s =
        fdtdSetup(setup, options.cellsPerWavelength,
                  options.absorbingCells > 0 ? options.absorbingCells : fdtd::kAbsorbingCells);
    fdtd::RunOptions run;
    run.threads = options.threads;
    run.keep = options.keep;
    run.report = options.report;
    run.stop = options.stop;
    // The run samples theta at 1 degree or finer: a 5 degree request still runs at 1, and 0.25
    // stays 0.25.
    run.cutThetaStep = std::min(sampling.thetaStepDeg, 1.0);
    // Only angles outside the standard cuts are added, by exact comparison. Both kinds are read
    // back below.
    for (double phi : sampling.phiDeg)
        if (std::find(kCutPhiDeg.begin(), kCutPhiDeg.end(), phi) == kCutPhiDeg.end())
            run.cutPhi.push_back(phi);
    fdtd::RunResult result;
    try {
        result = fdtd::runFullWave(s, run);
    } catch (const fdtd::EngineError& e) {
        throw RunError(setup.file + ": " + e.what());
    }
    char summary[200];
    std::snprintf(
        summary, sizeof summary,
        "fdtd: %lld time steps in %.1f s (%.0f million cells a second), far field %.1f s, whole run %.1f s",
        result.timesteps, result.engineSeconds, result.megacellsPerSecond, result.farFieldSeconds,
        result.totalSeconds);
    options.report(summary);

    const std::vector<double> thetas = sampling.thetas();
    std::vector<FrequencyField> out;
    for (double fGHz : setup.frequenciesGHz) {
        // Matched by nearest value, because the results follow the sorted list and not the
        // set-up's order.
        const auto it = std::min_element(
            result.frequencies.begin(), result.frequencies.end(), [&](const auto& a, const auto& b) {
                return std::abs(a.frequency - fGHz * 1e9) < std::abs(b.frequency - fGHz * 1e9);
            });
        const fdtd::FrequencyResult& r = *it;
        // |co|^2 + |cx|^2 the directivity: 4 pi U / P_rad with U = |E|^2 / (2 Z0) at 1 m.
        const double scale = std::sqrt(4 * std::numbers::pi / (2 * kFreeSpaceImpedance * r.radiatedPower));
        FrequencyField f;
        f.frequencyGHz = fGHz;
        f.thetaDeg = thetas;
        const auto cutAt = [&](double phiDeg) {
            Cut cut;
            cut.phiDeg = phiDeg;
            const double phi = phiDeg * std::numbers::pi / 180;
            for (double theta : thetas) {
                auto [et, ep] = fdtd::cutField(r, phiDeg, theta);
                // The engine's phasors go with exp(+j omega t): conjugated.
                et = std::conj(et) * scale;
                ep = std::conj(ep) * scale;
                // A rotation by phi into co-polar (x) and cross-polar parts. A field along x near
                // the axis has et = cos(phi) and ep = -sin(phi), which gives co = 1 and cx = 0 at
                // every phi. The sum of squares is unchanged, so the directivity scale still
                // holds.
                cut.co.push_back(et * std::cos(phi) - ep * std::sin(phi));
                cut.cx.push_back(et * std::sin(phi) + ep * std::cos(phi));
            }
            return cut;
        };
        for (int c = 0; c < 3; ++c) f.cuts[c] = cutAt(kCutPhiDeg[c]);
        for (double phi : sampling.phiDeg) f.phiCuts.push_back(cutAt(phi));
        const std::size_t axis = f.axis();
        f.directivity = std::norm(f.cuts[kCutE].co[axis]) + std::norm(f.cuts[kCutE].cx[axis]);
        // The directivity was divided by the radiated power, so this product depends on the
        // accepted power alone. A directivity of 100 with 1.05 W radiated for 1 W accepted gives
        // 105, or 20.2 dBi.
        const double gain = f.directivity * r.radiatedPower / r.acceptedPower;
        f.extra.push_back({"gain_dbi", 10 * std::log10(gain)});
        if (const std::optional<std::string> w = gainBeyondDirectivity(fGHz, f.directivity, gain))
            options.report("warning: " + *w);
        // The floor keeps a zero reflection out of the logarithm; it reads as -300 dB.
        f.extra.push_back({"s11_db", 20 * std::log10(std::max(std::abs(r.s11), 1e-15))});
        out.push_back(std::move(f));
    }
    return out;
}

}  // namespace horn::sim
