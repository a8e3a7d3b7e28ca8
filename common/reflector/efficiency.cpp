/*
 * Integrates a feed's field over the rim of a paraboloid and derives efficiencies, the best focus
 * shift and edge levels from the integrals. The Illumination constructor samples the feed once,
 * turns each sample into the paraboloid's frame, and keeps it both as a point, for integrals of
 * magnitude, and summed into its ring, for integrals that depend on phase. A focus shift then
 * costs one phase factor per ring, so bestFocusShift can try many shifts without going back to the
 * feed.
 */
#include "efficiency.hpp"

#include <cmath>
#include <stdexcept>

#include "maximise.hpp"

namespace horn::reflector {

namespace {

using Vector = std::array<Complex, 3>;
using Direction = std::array<double, 3>;

// The Ludwig-3 unit vectors (co, cx) of the direction d, reference x.
std::array<Direction, 2> ludwig3(const Direction& d) {
    // On the axis, d = (0, 0, 1), q is 2 and the pair is the x and y unit vectors. The backward
    // axis makes q zero and has no defined pair.
    const double q = 1 + d[2];
    return {Direction{1 - d[0] * d[0] / q, -d[0] * d[1] / q, -d[0]},
            Direction{-d[0] * d[1] / q, 1 - d[1] * d[1] / q, -d[1]}};
}

// From the feed's frame to the paraboloid's: the feed axis tilted by psi
// towards +x in the plane of the offset.
template <class T>
std::array<T, 3> toDish(const std::array<T, 3>& v, double psi) {
    // A rotation about y: the feed axis (0, 0, 1) goes to (sin psi, 0, cos psi), and lengths and
    // solid angles are unchanged.
    const double c = std::cos(psi), s = std::sin(psi);
    return {v[0] * c + v[2] * s, v[1], -v[0] * s + v[2] * c};
}

double dB(double ratio) { return 10 * std::log10(ratio); }

}  // namespace

Illumination::Illumination(const FeedField& feed, const Paraboloid& dish) : wavelength_(feed.wavelength()) {
    const RimAngles rim = rimAngles(dish);
    // FeedField reads as zero beyond its last theta, so without this check a short pattern would
    // count as a dark outer rim.
    if (rim.halfAngle > feed.thetaMax() + 1e-9)
        throw std::invalid_argument("the pattern stops before the rim");
    total_ = feed.totalPower();
    if (!(total_ > 0)) throw std::invalid_argument("the pattern holds no power");
    apertureFactor_ = 16 * dish.focalLength * dish.focalLength / (kPi * dish.diameter * dish.diameter);
    for (const auto& [theta, wTheta] : gridNodes(0, rim.halfAngle, 0, feed.step())) {
        PhaseRing ring{std::cos(theta), {}};
        for (std::size_t j = 0; j < feed.phiRule().size(); ++j) {
            const auto [phi, wPhi] = feed.phiRule()[j];
            const Direction d{std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi),
                              std::cos(theta)};
            const std::array<Direction, 2> u = ludwig3(d);
            const std::array<Complex, 2> f = feed.at(theta, j);
            // The components go through a Cartesian vector because the Ludwig-3 pair of the tilted
            // direction is not the rotated pair of the original one.
            Vector e;
            for (int a = 0; a < 3; ++a) e[a] = f[0] * u[0][a] + f[1] * u[1][a];
            const Direction dd = toDish(d, rim.feedTilt);
            const Vector ed = toDish(e, rim.feedTilt);
            const std::array<Direction, 2> ud = ludwig3(dd);
            Point p;
            for (int c = 0; c < 2; ++c) p.g[c] = ed[0] * ud[c][0] + ed[1] * ud[c][1] + ed[2] * ud[c][2];
            p.solidAngle = wTheta * wPhi * std::sin(theta);
            // The weight needs the angle from the paraboloid's axis, while ring.cosFeed holds the
            // angle from the feed axis; with a tilted feed the two differ.
            p.weight = 1 / (1 + dd[2]);
            for (int c = 0; c < 2; ++c) ring.sum[c] += p.solidAngle * p.weight * p.g[c];
            rim_ += p.solidAngle * (std::norm(p.g[0]) + std::norm(p.g[1]));
            points_.push_back(p);
        }
        rings_.push_back(ring);
    }
}

std::array<Complex, 2> rimIntegral(const std::vector<PhaseRing>& rings, double wavelength, double dz) {
    const double k = 2 * kPi / wavelength;
    std::array<Complex, 2> sum{};
    for (const PhaseRing& r : rings) {
        // cosFeed is the same all round a ring, so the shift factors out of its sum. A shift of a
        // quarter wavelength turns the field on the feed axis by -90 degrees.
        const Complex shift = std::polar(1.0, -k * dz * r.cosFeed);
        for (int c = 0; c < 2; ++c) sum[c] += r.sum[c] * shift;
    }
    return sum;
}

std::array<Complex, 2> Illumination::copolarVector(CoPolar copolar, double focusShift) const {
    const double h = 1 / std::sqrt(2.0);
    switch (copolar) {
        case CoPolar::x:
            return {1.0, 0.0};
        case CoPolar::y:
            return {0.0, 1.0};
        case CoPolar::rhcp:
            return {Complex(h), Complex(0, -h)};
        case CoPolar::lhcp:
            return {Complex(h), Complex(0, h)};
        case CoPolar::max:
            break;
    }
    // Scaling v to unit length gives the p for which |p*.v|^2 is largest, namely |v|^2. It depends
    // on the shift, unlike the fixed choices above; a zero v falls back to x.
    const std::array<Complex, 2> v = rimIntegral(rings_, wavelength_, focusShift);
    const double size = std::sqrt(std::norm(v[0]) + std::norm(v[1]));
    if (!(size > 0)) return {1.0, 0.0};
    return {v[0] / size, v[1] / size};
}

std::pair<double, double> Illumination::copolarSums(const std::array<Complex, 2>& p) const {
    double magnitude = 0, power = 0;
    for (const Point& q : points_) {
        const double c = std::abs(std::conj(p[0]) * q.g[0] + std::conj(p[1]) * q.g[1]);
        magnitude += q.solidAngle * q.weight * c;
        power += q.solidAngle * c * c;
    }
    return {magnitude, power};
}

Efficiencies Illumination::efficiencies(CoPolar copolar, double focusShift) const {
    const std::array<Complex, 2> p = copolarVector(copolar, focusShift);
    const std::array<Complex, 2> v = rimIntegral(rings_, wavelength_, focusShift);
    const double co = std::norm(std::conj(p[0]) * v[0] + std::conj(p[1]) * v[1]);
    const auto [magnitude, power] = copolarSums(p);
    // The factors telescope: rim_, power and magnitude^2 cancel in the product, leaving
    // apertureFactor_ * co / total_. The guards give a zero factor where a denominator would be
    // zero.
    Efficiencies e;
    e.spillover = rim_ / total_;
    e.polarisation = rim_ > 0 ? power / rim_ : 0;
    e.illumination = power > 0 ? apertureFactor_ * magnitude * magnitude / power : 0;
    e.phase = magnitude > 0 ? co / (magnitude * magnitude) : 0;
    e.aperture = apertureFactor_ * co / total_;
    return e;
}

PhaseProfile Illumination::phaseProfile(CoPolar copolar) const {
    PhaseProfile p;
    p.wavelength = wavelength_;
    p.rings = rings_;
    // The vector and the norm are taken at zero shift and stay fixed while bestFocusShift moves
    // the feed.
    p.copolar = copolarVector(copolar, 0);
    const double m = copolarSums(p.copolar).first;
    p.norm = m * m;
    return p;
}

double bestFocusShift(const std::vector<PhaseProfile>& band, CoPolar copolar) {
    if (band.empty()) return 0;
    double longest = 0, shortest = band[0].wavelength;
    for (const PhaseProfile& b : band) {
        longest = std::max(longest, b.wavelength);
        shortest = std::min(shortest, b.wavelength);
    }
    // For a fixed co-polar vector the phase efficiency is
    // |p*.rimIntegral(dz)|^2 over a norm that the shift leaves alone.
    auto meanPhase = [&](double dz) {
        double sum = 0;
        for (const PhaseProfile& b : band) {
            if (!(b.norm > 0)) continue;
            const std::array<Complex, 2> v = rimIntegral(b.rings, b.wavelength, dz);
            const double co =
                copolar == CoPolar::max
                    ? std::norm(v[0]) + std::norm(v[1])
                    : std::norm(std::conj(b.copolar[0]) * v[0] + std::conj(b.copolar[1]) * v[1]);
            sum += co / b.norm;
        }
        return sum / static_cast<double>(band.size());
    };
    const double range = kFocusReach * longest;
    // A single wavelength of 1 gives a range of 12 either way and 24 / 0.125 + 1 = 193 samples, an
    // eighth of a wavelength apart.
    const int samples = static_cast<int>(std::ceil(2 * range / (shortest / 8))) + 1;
    return maximise(meanPhase, -range, range, samples, shortest * 1e-7).first;
}

EdgeFigures edgeFigures(const FeedField& feed, const Paraboloid& dish) {
    const RimAngles rim = rimAngles(dish);
    EdgeFigures e;
    const double axis = feed.axisPower();
    if (!(axis > 0)) return e;
    double mean = 0;
    for (std::size_t j = 0; j < feed.phiRule().size(); ++j) {
        const std::array<Complex, 2> g = feed.at(rim.halfAngle, j);
        // The phi weights sum to 2 pi, so the division turns the weighted sum into a mean.
        mean += feed.phiRule()[j].second * (std::norm(g[0]) + std::norm(g[1])) / (2 * kPi);
    }
    if (mean > 0) e.taperDb = dB(mean / axis);
    const double upper = feed.powerAt(rim.halfAngle, 0), lower = feed.powerAt(rim.halfAngle, kPi);
    if (upper > 0) e.illuminationUpperDb = dB(upper / axis) + spaceLossUpperDb(dish);
    if (lower > 0) e.illuminationLowerDb = dB(lower / axis) + spaceLossLowerDb(dish);
    return e;
}

}  // namespace horn::reflector
