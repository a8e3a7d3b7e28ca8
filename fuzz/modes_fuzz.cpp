// Fuzz target of the mode-matching solver (common/modes): the fuzzed bytes
// are a circular horn's inner wall and the frequency it is solved at.
//   byte 0     the modes in the widest section, 4 to 24;
//   byte 1     the exciting mode (bit 7: TM11, else TE11) and the
//              frequency (bits 0-6: 1.02 to 4.2 times the exciting mode's
//              cut-off frequency in the port, so that it propagates);
//   then       up to 48 wall points of 4 bytes each, z and rho as
//              little-endian 16-bit whole numbers of 0.01 mm.
// The wall goes through what the modes method does with a profile: a wall
// running back along the axis by more than the section length (a fortieth
// of the wavelength) is cut into slices of a disc and coaxial annuli,
// any other is a staircase of sections; then the cascade is solved once.
// A wall that needs more sections than the method takes is left out, as
// the method refuses it before solving; so is one of more than kMostPieces
// sections or slices.  (A port the exciting mode does not propagate in,
// which a wall leaning back from its first point may make, the solver
// refuses itself.)  Whatever the wall, the solver either refuses it
// (std::invalid_argument or std::runtime_error with a reason of one line)
// or gives finite amplitudes whose power, reflected into the port's
// propagating modes and carried out of the aperture's, is at most the
// incident unit (the wall is lossless), and a finite radiated pattern and
// directivity.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "cascade.hpp"
#include "horn_limits.hpp"
#include "modes_method.hpp"
#include "radiation.hpp"
#include "regions.hpp"
#include "waveguide.hpp"

namespace {

using horn::modes::WallPoint;

constexpr std::size_t kMostPoints = 48;
constexpr double kUnitMm = 0.01;
using horn::sim::kDefaultSectionsPerWavelength;
using horn::sim::kMostSections;
// The most sections or slices an input is solved with: a slice of annuli
// costs a search for its modes and couplings by quadrature, and a thousand
// of them take seconds (see the corpus's slow-leaning-groove, 17732
// slices), too long for an input.
constexpr int kMostPieces = 400;
// What rounding leaves over a few hundred junctions (the seeds come out
// within 1e-12; walls whose slices overlapped by a hairline annulus were
// 7.4e-8 over before such an overlap became one junction, see
// overlapJunction); a wrong coupling or norm is off by far more.
constexpr double kPowerSlack = 1e-9;

[[noreturn]] void fault(const std::string& what) {
    std::fprintf(stderr, "fuzz_modes: %s\n", what.c_str());
    std::abort();
}

// A refusal's reason: one line, not empty.
void checkReason(const char* what) {
    const std::string reason = what;
    if (reason.empty() || reason.find('\n') != std::string::npos)
        fault("a refusal whose reason is not one line: \"" + reason + "\"");
}

bool finite(const std::vector<horn::modes::cplx>& v) {
    for (const horn::modes::cplx& x : v)
        if (!std::isfinite(x.real()) || !std::isfinite(x.imag())) return false;
    return true;
}

// The propagating modes' power of amplitudes `a` in guide g.
double power(const horn::modes::GuideModes& g, const std::vector<horn::modes::cplx>& a) {
    if (static_cast<int>(a.size()) != g.size()) fault("amplitudes of another count than the guide's modes");
    double sum = 0;
    for (int i = 0; i < g.size(); ++i)
        if (g.propagates[i]) sum += std::norm(a[i]);
    return sum;
}

void check(const horn::modes::Response& r, double k) {
    if (!finite(r.reflected) || !finite(r.forward)) fault("an amplitude that is not finite");
    if (r.portIndex < 0 || r.portIndex >= r.port.size()) fault("the exciting mode outside the port's modes");
    const double reflected = power(r.port, r.reflected), carried = power(r.aperture, r.forward);
    if (!(reflected + carried <= 1 + kPowerSlack)) {
        char line[160];
        std::snprintf(line, sizeof line, "power not conserved: reflected %.12g + carried %.12g = 1 + %.3g",
                      reflected, carried, reflected + carried - 1);
        fault(line);
    }
    const horn::modes::ApertureRadiation rad(r.aperture, r.forward, k);
    if (!std::isfinite(rad.directivity()) || !std::isfinite(rad.radiatedPower()))
        fault("a directivity or radiated power that is not finite");
    for (const horn::modes::PatternSample& s : rad.atDegrees({0, 30, 90, 150, 180}))
        if (!finite({s.a, s.b})) fault("a pattern sample that is not finite");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 + 2 * 4) return -1;
    const int modes = 4 + data[0] % 21;
    const bool te = (data[1] & 0x80) == 0;
    const double above = 1.02 + (data[1] & 0x7f) / 40.0;
    std::vector<WallPoint> wall;
    for (std::size_t at = 2; at + 4 <= size && wall.size() < kMostPoints; at += 4) {
        const auto word = [&](std::size_t i) { return static_cast<unsigned>(data[i] | (data[i + 1] << 8)); };
        wall.push_back({kUnitMm * word(at), kUnitMm * word(at + 2)});
    }

    // As the modes method: the wall's extent bounds the sections first.
    const double portRadius = wall.front().rho;
    const double xPort = horn::besselZero(1, 1, te);
    if (!(portRadius > 0)) return 0;
    const double k = above * xPort / portRadius;
    const double length = 2 * std::numbers::pi / k / kDefaultSectionsPerWavelength;
    const double extent = wall.back().z - wall.front().z;
    if (!(extent > 0) || extent / length > kMostSections + wall.size()) return 0;
    try {
        horn::modes::ModeTable table(1);
        const horn::modes::Excitation excitation{te, 1};
        if (horn::modes::leansBack(wall, length)) {
            const std::vector<horn::modes::CrossSection> slices =
                horn::modes::crossSections(wall, length, kMostSections);
            if (static_cast<int>(slices.size()) > kMostPieces) return 0;
            const horn::modes::RegionCascade cascade(table, slices, modes);
            check(cascade.solve(k, excitation), k);
        } else {
            const std::vector<horn::modes::Section> sections = horn::modes::staircase(wall, length, length);
            if (static_cast<int>(sections.size()) > kMostPieces) return 0;
            const horn::modes::Cascade cascade(table, sections, modes);
            check(cascade.solve(k, excitation), k);
        }
    } catch (const std::invalid_argument& e) {
        checkReason(e.what());
    } catch (const std::runtime_error& e) {
        checkReason(e.what());
    }
    return 0;
}
