/*
 * Turns a paraboloid's lengths into the rim's angles at the focus; both space losses derive from
 * those angles, recomputed on each call.
 */
#include "reflector_geometry.hpp"

#include <cmath>

namespace horn::reflector {

namespace {

double spaceLossDb(double rimAngle, double tilt) {
    // F = 0.5, D = 1, h = -0.5: rim 53.13 deg, tilt 0, 20 log10(1.6 / 2) = -1.94 dB.
    return 20 * std::log10((1 + std::cos(rimAngle)) / (1 + std::cos(tilt)));
}

}  // namespace

RimAngles rimAngles(const Paraboloid& p) {
    RimAngles r;
    r.upper = 2 * std::atan((p.clearance + p.diameter) / (2 * p.focalLength));
    r.lower = 2 * std::atan(p.clearance / (2 * p.focalLength));
    r.feedTilt = (r.upper + r.lower) / 2;
    r.halfAngle = (r.upper - r.lower) / 2;
    return r;
}

double spaceLossUpperDb(const Paraboloid& p) {
    const RimAngles r = rimAngles(p);
    return spaceLossDb(r.upper, r.feedTilt);
}

double spaceLossLowerDb(const Paraboloid& p) {
    const RimAngles r = rimAngles(p);
    return spaceLossDb(r.lower, r.feedTilt);
}

}  // namespace horn::reflector
