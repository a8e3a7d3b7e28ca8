/*
 * Computes a circular horn's far field by mode matching, one FrequencyField per frequency.
 * prepare() checks the set-up and turns the inner wall into either sections or slices;
 * modesMethod() builds the cascade for them once and shares it among worker threads, which call
 * solveOne() to turn each frequency's response into cuts and figures. modesStaircase() and
 * modesField() offer the two halves separately, for a caller that supplies the response itself.
 * Lengths stay in the file's unit, so wavenumbers are per that unit.
 */
#include "modes_method.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <functional>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <thread>

#include "cascade.hpp"
#include "file_error.hpp"
#include "horn_limits.hpp"
#include "numform.hpp"
#include "radiation.hpp"
#include "regions.hpp"
#include "run.hpp"

namespace horn::sim {

namespace {

using cplx = std::complex<double>;
constexpr double kPi = std::numbers::pi;

// The inner wall: the outline from its first node off the axis to the
// aperture node (the set-up's: the innermost node of the foremost plane),
// cut at the port plane.
std::vector<modes::WallPoint> innerWall(const HornSetup& s) {
    const std::vector<ProfilePoint>& nodes = s.horn.outline;
    const std::size_t ap = s.circular.node;
    // The tolerance scales with the aperture radius, so it works alike in any length unit.
    const double zAperture = nodes.at(ap).z, near = 1e-9 * s.circular.radius;
    std::vector<modes::WallPoint> wall;
    // Stopping at ap keeps the aperture node in the wall whatever the radii before it.
    std::size_t first = 0;
    while (first < ap && nodes[first].rho <= near) ++first;  // the back wall on the axis
    for (std::size_t i = first; i <= ap; ++i) wall.push_back({nodes[i].z, nodes[i].rho});
    if (wall.empty()) return wall;
    // Cut at the port plane: the part behind it is the back wall's.
    if (s.portZ && *s.portZ > wall.front().z + near && *s.portZ < zAperture - near) {
        // Reached only when the port plane lies inside the wall by more than the tolerance; a
        // plane at or beyond either end leaves the wall whole.
        std::vector<modes::WallPoint> cut;
        for (std::size_t i = 0; i + 1 < wall.size(); ++i) {
            const modes::WallPoint &a = wall[i], &b = wall[i + 1];
            if (cut.empty() && b.z > *s.portZ) {
                // Linear interpolation on the first segment that crosses the plane: from (z 0, rho
                // 10) to (z 10, rho 20) with the port at 4, t is 0.4 and the new first node has
                // rho 14.
                const double t = b.z > a.z ? (*s.portZ - a.z) / (b.z - a.z) : 0;
                cut.push_back({*s.portZ, a.rho + std::clamp(t, 0.0, 1.0) * (b.rho - a.rho)});
            }
            // Once the cut has begun every later node is kept, even one that lies behind the port
            // plane again, as in a groove running back.
            if (!cut.empty()) cut.push_back(b);
        }
        wall = cut;
    }
    return wall;
}

// What prepare() hands to the solver. Whether slices is empty decides which of the two wall
// descriptions holds, here and in modesMethod().
struct Prepared {
    std::vector<modes::Section> sections;
    // The slices of discs and annuli of a wall running back along the axis
    // (grooves, leaning slots), in place of the sections.
    std::vector<modes::CrossSection> slices;
    int modes = kDefaultModes;
    modes::Excitation excitation;
    bool corrugated = false;
};

// The section length of a sloped wall: the option's, else a fortieth of
// the shortest wavelength.
double sectionLength(const HornSetup& s, double option) {
    // An option of 0 or less selects the default; the empty check keeps max_element below from
    // being dereferenced on an empty range.
    if (option > 0 || s.frequenciesGHz.empty()) return option;
    const double fMax = *std::max_element(s.frequenciesGHz.begin(), s.frequenciesGHz.end());
    // The highest frequency has the shortest wavelength, so one division of the wall serves the
    // whole range.
    return s.wavelength(fMax) / kDefaultSectionsPerWavelength;
}

// Refuses a set-up the method cannot treat before any cascade is built. The order matters: the
// mode and frequency checks come before the wavelengths, and the wall checks before the wall is
// divided.
Prepared prepare(const HornSetup& s, const ModesOptions& o) {
    if (!s.isCircular())
        refuseFile(s.file, "the modes method analyses circular horns; the pyramidal horn is not one");
    if (s.mode.m != 1)
        refuseFile(s.file, "the port mode " + s.mode.name() +
                               " is not of azimuthal order 1, the only order the modes method radiates");
    if (s.mode.n < 1)
        refuseFile(s.file, "the port mode " + s.mode.name() + " is no mode of a circular waveguide");
    if (s.frequenciesGHz.empty()) refuseFile(s.file, "no frequencies");
    const std::vector<modes::WallPoint> wall = innerWall(s);
    if (wall.size() < 2) refuseFile(s.file, "profile " + s.geometryName + " has no inner wall");
    // Written as a negated comparison so that a NaN radius is refused too; the extent test below
    // does the same.
    for (const modes::WallPoint& w : wall)
        if (!(w.rho > 0))
            refuseFile(s.file, "profile " + s.geometryName + " has a radius of 0 on its inner wall");
    const double length = sectionLength(s, o.sectionLength);
    // The wall's extent bounds the section count before any is made.
    const double extent = wall.back().z - wall.front().z;
    if (!(extent > 0)) refuseFile(s.file, "profile " + s.geometryName + ": the inner wall has no length");
    // An estimate from the axial extent alone, with one section allowed extra per wall node; the
    // exact count is tested again after the division.
    if (extent / length > kMostSections + wall.size())
        refuseFile(s.file, "the inner wall would need more than " + std::to_string(kMostSections) +
                               " sections of length " + plainReal(length) + " " + s.unit +
                               " (give a longer --section-length)");
    Prepared p;
    try {
        // A wall that runs back along the axis has several radii at one z, which a single
        // staircase of radii cannot describe, so it is cut into slices instead.
        if (modes::leansBack(wall, length))
            p.slices = modes::crossSections(wall, length, kMostSections);
        else
            p.sections = modes::staircase(wall, length, length);
    } catch (const std::invalid_argument& e) {
        // Turns the reason given by the division into a refusal that names the file, the profile
        // and the section length in use.
        refuseFile(s.file,
                   "profile " + s.geometryName + ": " + e.what() + ", " + plainReal(length) + " " + s.unit);
    }
    const std::size_t count = p.slices.empty() ? p.sections.size() : p.slices.size();
    if (static_cast<int>(count) > kMostSections)
        refuseFile(s.file, "the inner wall has " + std::to_string(count) + " sections, more than " +
                               std::to_string(kMostSections));
    p.modes = o.modes > 0 ? o.modes : kDefaultModes;
    p.excitation = {s.mode.te, s.mode.n};
    p.corrugated = s.kind == HornKind::Corrugated || s.kind == HornKind::AxiallyCorrugated;
    // The exciting mode must propagate in the port at every frequency (as
    // the cascade's solve() judges it, which refuses it too).
    const modes::Mode portMode{s.mode.te, s.mode.n, besselZero(1, s.mode.n, s.mode.te), 0, 0};
    // The port radius comes from the divided wall, the first section or the innermost region of
    // the first slice, so the test below uses the same radius as the cascade.
    const double port = p.slices.empty() ? p.sections.front().radius : p.slices.front().regions.front().outer;
    for (double f : s.frequenciesGHz) {
        const double k = 2 * kPi / s.wavelength(f);
        // Only the port mode is passed in, so index 0 is its answer.
        if (!modes::guideModes(port, {portMode}, k).propagates[0])
            refuseFile(s.file, "at " + plainReal(f) + " GHz the port mode " + s.mode.name() +
                                   " does not propagate in the port (radius " + plainReal(port) + " " +
                                   s.unit + ")");
    }
    const double aperture =
        p.slices.empty() ? p.sections.back().radius : p.slices.back().regions.back().outer;
    const double fMax = *std::max_element(s.frequenciesGHz.begin(), s.frequenciesGHz.end());
    // Tests k times the radius at the highest frequency, where it is largest: a radius of 3
    // wavelengths gives 6 pi, about 18.85. The message divides the limit by 2 pi to state it in
    // wavelengths.
    if (!(2 * kPi / s.wavelength(fMax) * aperture <= modes::kMostApertureKa))
        refuseFile(s.file, "the aperture (radius " + plainReal(aperture) + " " + s.unit + ") is more than " +
                               std::to_string(static_cast<int>(modes::kMostApertureKa / (2 * kPi) + 0.5)) +
                               " wavelengths in radius at " + plainReal(fMax) +
                               " GHz, more than the modes method radiates");
    return p;
}

// Pairs of TE flag and radial index; their order fixes the order of the share and phase columns.
const std::array<std::pair<bool, int>, 4> kContent = {{{true, 1}, {false, 1}, {true, 2}, {false, 2}}};

std::string modeName(bool te, int n) { return std::string(te ? "te" : "tm") + "1" + std::to_string(n); }

// Turns one frequency's response into its field. It runs on several threads at once and writes
// only to its own locals; a figure that is not finite is thrown for the caller to report.
FrequencyField solveOne(const HornSetup& s, const Prepared& p,
                        const std::function<modes::Response(double, modes::Excitation)>& solve,
                        const Sampling& sampling, double f) {
    const double k = 2 * kPi / s.wavelength(f);
    const modes::Response r = solve(k, p.excitation);
    const modes::ApertureRadiation rad(r.aperture, r.forward, k);

    FrequencyField out;
    out.frequencyGHz = f;
    out.thetaDeg = sampling.thetas();
    // The angles and samples of these cuts must be in place before addPhiCuts, which finds a cut
    // by its angle and copies it.
    for (int c = 0; c < 3; ++c) out.cuts[c].phiDeg = kCutPhiDeg[c];
    const std::vector<modes::PatternSample> pattern = rad.atDegrees(out.thetaDeg);
    for (const modes::PatternSample& x : pattern) {
        out.cuts[kCutE].co.push_back(x.a);
        out.cuts[kCutE].cx.push_back(0.0);
        // At 45 degrees cos^2, sin^2 and sin cos are all one half: a = 3 and b = 1 give co = 2 and
        // cx = 1.
        out.cuts[kCut45].co.push_back((x.a + x.b) / 2.0);
        out.cuts[kCut45].cx.push_back((x.a - x.b) / 2.0);
        out.cuts[kCutH].co.push_back(x.b);
        out.cuts[kCutH].cx.push_back(0.0);
    }
    // Any other plane: co = a cos^2 phi + b sin^2 phi, cx = (a - b) sin phi cos phi.
    addPhiCuts(out, sampling, [&](double phi, Cut& cut) {
        // Inside this lambda s is the sine and hides the horn set-up of the same name.
        const auto [c, s] = cosSinDeg(phi);
        for (const modes::PatternSample& x : pattern) {
            cut.co.push_back(x.a * (c * c) + x.b * (s * s));
            cut.cx.push_back((x.a - x.b) * (s * c));
        }
    });
    out.directivity = rad.directivity();

    // S11 of the exciting mode; the power shares and phases of the first
    // modes leaving the aperture (phases against TE11's).
    const double s11 = std::abs(r.reflected[r.portIndex]);
    // The floor turns a vanishing reflection into -300 dB; without it the logarithm would be minus
    // infinity and the finite check below would throw.
    out.extra.push_back({"s11_db", 20 * std::log10(std::max(s11, 1e-15))});
    double total = 0;
    // Only propagating modes count towards the total, so the shares are fractions of the power
    // they carry.
    for (int i = 0; i < r.aperture.size(); ++i)
        if (r.aperture.propagates[i]) total += std::norm(r.forward[i]);
    cplx te11 = 0;
    for (int i = 0; i < r.aperture.size(); ++i)
        if (r.aperture.modes[i].te && r.aperture.modes[i].n == 1) te11 = r.forward[i];
    for (const auto& [te, n] : kContent) {
        // A mode that is absent or does not propagate keeps these zeros, so every frequency yields
        // the same columns in the same order.
        double share = 0, phase = 0;
        for (int i = 0; i < r.aperture.size(); ++i)
            if (r.aperture.modes[i].te == te && r.aperture.modes[i].n == n && r.aperture.propagates[i] &&
                total > 0) {
                // Amplitudes of 3 and 4 in two propagating modes give shares of 9/25 and 16/25,
                // that is 36 and 64 percent.
                share = std::norm(r.forward[i]) / total;
                // The guard avoids dividing by a missing TE11; the phase then stays 0.
                if (std::abs(te11) > 0 && share > 0) phase = std::arg(r.forward[i] / te11) * 180 / kPi;
            }
        out.extra.push_back({modeName(te, n) + "_pct", 100 * share});
        // TE11 is the phase reference, so it gets no phase column of its own.
        if (te != true || n != 1) out.extra.push_back({modeName(te, n) + "_deg", phase});
    }
    if (p.corrugated) out.extra.push_back({"he11_pct", 100 * modes::he11Purity(r.aperture, r.forward)});
    for (const ExtraFigure& e : out.extra)
        if (!std::isfinite(e.value)) throw std::runtime_error("a figure is not finite");
    if (!std::isfinite(out.directivity)) throw std::runtime_error("the directivity is not finite");
    return out;
}

}  // namespace

// The results keep the order of s.frequenciesGHz however the threads share the work.
std::vector<FrequencyField> modesMethod(const HornSetup& s, const Sampling& sampling, const ModesOptions& o) {
    const Prepared p = prepare(s, o);
    const std::size_t count = s.frequenciesGHz.size();
    // Sized in advance so that each worker writes only the elements of the indices it drew, which
    // needs no lock.
    std::vector<FrequencyField> out(count);
    std::vector<std::exception_ptr> faults(count);
    // hardware_concurrency may return 0 when the number is unknown.
    const int hardware = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // Never more threads than frequencies: with no option, 8 cores and 3 frequencies, min(4, 8) is
    // 4 and the count cuts it to 3.
    const int threads = std::max(
        1, std::min<int>(o.threads > 0 ? o.threads : std::min(4, hardware), static_cast<int>(count)));
    modes::ModeTable table(1);
    // The modes and couplings, once.
    std::optional<modes::Cascade> cascade;
    std::optional<modes::RegionCascade> slices;
    // The lambdas hold the cascades by reference; these outlive the workers, which are joined
    // before the function returns.
    std::function<modes::Response(double, modes::Excitation)> solve;
    if (p.slices.empty()) {
        cascade.emplace(table, p.sections, p.modes);
        solve = [&](double k, modes::Excitation e) { return cascade->solve(k, e); };
    } else {
        try {
            slices.emplace(table, p.slices, p.modes);
        } catch (const std::exception& e) {
            refuseFile(s.file, "profile " + s.geometryName + ": " + e.what());
        }
        solve = [&](double k, modes::Excitation e) { return slices->solve(k, e); };
    }
    std::atomic<std::size_t> next{0};
    auto work = [&]() {
        // The atomic increment gives each index to one worker, so a slow frequency does not hold
        // up the others.
        for (std::size_t i; (i = next++) < count;) {
            try {
                out[i] = solveOne(s, p, solve, sampling, s.frequenciesGHz[i]);
            } catch (...) {
                // An exception leaving a thread's function would end the program, so it is kept
                // and raised again after the join.
                faults[i] = std::current_exception();
            }
        }
    };
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread works too.
    for (int t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    // The results and faults may be read only after every worker has ended.
    for (std::thread& t : pool) t.join();
    // Going through the faults by index reports the first failing frequency of the list,
    // independent of thread timing.
    for (std::size_t i = 0; i < count; ++i)
        if (faults[i]) {
            try {
                std::rethrow_exception(faults[i]);
            } catch (const std::exception& e) {
                refuseFile(s.file, "at " + plainReal(s.frequenciesGHz[i]) +
                                       " GHz the mode matching failed: " + e.what());
            }
        }
    return out;
}

// Gives the reason for the first three refusals of prepare() without ending the run; nullopt means
// these pass, though prepare() can still refuse the wall or the frequencies.
std::optional<std::string> modesNotBuilt(const HornSetup& s, double) {
    if (!s.isCircular()) return "the pyramidal horn is not a circular horn";
    if (s.mode.m != 1) return "the port mode " + s.mode.name() + " is not of azimuthal order 1";
    if (s.mode.n < 1) return "the port mode " + s.mode.name() + " is no mode of a circular waveguide";
    return std::nullopt;
}

ModesStaircase modesStaircase(const HornSetup& s, const ModesOptions& o) {
    const Prepared p = prepare(s, o);
    return {p.sections, p.modes, p.excitation, p.corrugated};
}

// Runs solveOne() with a solver that ignores its arguments and returns r. The response must
// therefore belong to frequency f, from which solveOne() takes the wavenumber for the radiation.
FrequencyField modesField(const HornSetup& s, const ModesStaircase& staircase, const modes::Response& r,
                          const Sampling& sampling, double f) {
    // The sections stay empty because solveOne() does not read them.
    Prepared p;
    p.modes = staircase.modes;
    p.excitation = staircase.excitation;
    p.corrugated = staircase.corrugated;
    return solveOne(
        s, p, [&](double, modes::Excitation) { return r; }, sampling, f);
}

}  // namespace horn::sim
