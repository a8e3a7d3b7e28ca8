/*
 * Samples a far field: the symmetric theta grid, and the further phi planes, which reuse a cut
 * already computed where the angles match.
 */
#include "frequency_field.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace horn::sim {

namespace {

constexpr double kDeg = std::numbers::pi / 180;

}  // namespace

void addPhiCuts(FrequencyField& field, const Sampling& sampling,
                const std::function<void(double phiDeg, Cut& cut)>& fill) {
    for (double phi : sampling.phiDeg) {
        // A match is copied as it stands, so field.cuts must be filled beforehand.
        const auto three =
            std::find_if(field.cuts.begin(), field.cuts.end(), [&](const Cut& c) { return c.phiDeg == phi; });
        if (three != field.cuts.end()) {
            field.phiCuts.push_back(*three);
            continue;
        }
        Cut& cut = field.phiCuts.emplace_back();
        cut.phiDeg = phi;
        fill(phi, cut);
    }
}

std::pair<double, double> cosSinDeg(double deg) {
    const double quarters = deg / 90;
    if (quarters == std::floor(quarters)) {
        static constexpr std::pair<double, double> kQuarter[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        // The double fmod brings negative angles into 0..3: -90 gives -1, then 3, hence {0, -1}.
        return kQuarter[static_cast<int>(std::fmod(std::fmod(quarters, 4) + 4, 4))];
    }
    return {std::cos(deg * kDeg), std::sin(deg * kDeg)};
}

std::vector<double> Sampling::thetas() const {
    const int half = static_cast<int>(std::lround(180 / thetaStepDeg));
    std::vector<double> t;
    t.reserve(static_cast<std::size_t>(2 * half + 1));
    // Taken from the integer index, so the ends are exactly -180 and 180 and the middle exactly 0.
    for (int i = -half; i <= half; ++i) t.push_back(180.0 * i / half);
    return t;
}

}  // namespace horn::sim
