// The far field of the modal field in a horn's aperture, azimuthal order 1.
//
// Model: the aperture is a flat disc of the aperture guide's radius a; its
// tangential E and H are those of the modes leaving it (each mode with its
// own wave impedance, so evanescent and near-cut-off modes radiate as they
// are, not as plane waves); nothing outside the disc (no rim diffraction,
// no currents on the outer wall, no ground plane; the waves are taken as
// leaving into a matched guide, so no reflection from the aperture).  It
// holds for apertures of a wavelength and more, near the axis; at small
// apertures and towards 90 degrees and beyond the rim's diffraction, which
// it leaves out, matters.
//
// With E_rho = f(rho) cos phi, E_phi = -g(rho) sin phi for each mode and
// A0, A2 the Hankel transforms (orders 0, 2, at u = k sin theta) of f + g
// and f - g, the Huygens source of a mode with normalised admittance zeta
// (eta / Z) radiates
//   E_theta ~ pi (1 + zeta cos theta) (A0 - A2) cos phi,
//   E_phi   ~ -pi (cos theta + zeta) (A0 + A2) sin phi,
// each transform in closed form (Lommel's integral; by Gauss-Legendre
// quadrature where u is within 1e-4 of the mode's own wavenumber).  The
// radiated power is the integral over the whole sphere, the directivity 4 pi
// times the intensity over it.
#pragma once

#include <vector>

#include "waveguide.hpp"

namespace horn::modes {

// E_theta = a cos phi, E_phi = -b sin phi at one theta.
struct PatternSample {
    cplx a, b;
};

// The largest aperture radiated, as k a (a radius of 1000 wavelengths):
// the radiated power's quadrature takes 4 k a points.
inline constexpr double kMostApertureKa = 6283;

class ApertureRadiation {
public:
    // aperture: the aperture guide's modes (order 1); forward: their
    // amplitudes (of any size: the pattern is scaled to the directivity);
    // k the wavenumber in the same unit.  Throws std::invalid_argument for
    // another order, k a above kMostApertureKa, amplitudes all 0 (no wave
    // reaches the aperture) or not finite.
    ApertureRadiation(const GuideModes& aperture, const std::vector<cplx>& forward, double k);

    // At theta (radians, any sign: the cut's other half), scaled so that
    // |a|^2 cos^2 phi + |b|^2 sin^2 phi is the directivity in that direction.
    PatternSample at(double theta) const;
    // The same at each angle of thetaDeg (degrees), the Hankel transforms
    // made once for each distinct |sin theta| (theta, 180 - theta and their
    // negatives share them).
    std::vector<PatternSample> atDegrees(const std::vector<double>& thetaDeg) const;
    double directivity() const;  // on the axis
    // Of the amplitudes as given (it may underflow to 0 where they are
    // tiny; the pattern and directivity do not).
    double radiatedPower() const { return power_; }

private:
    // The sums over the modes at one u = k |sin theta|:
    // a = a0 + cos theta a1, b = cos theta b0 + b1 (unscaled).
    struct Sums {
        cplx a0, a1, b0, b1;
    };
    Sums sums(double u) const;
    PatternSample unscaled(double theta) const;
    struct Term {
        double p, sign;  // radial wavenumber; +1 TE, -1 TM (the sign of f - g)
        cplx coefficient, zeta;
        double j0, j0d, j2, j2d;  // J0, J0', J2, J2' at p a
    };
    std::vector<Term> terms_;
    double a_, k_, power_ = 0, scale_ = 1;
};

// The share of the aperture's electric field in the balanced hybrid HE11
// field J0(2.405 rho / a) x: |<E, HE11>|^2 / (<E, E> <HE11, HE11>).
// Throws as ApertureRadiation does for amplitudes all 0 or not finite.
double he11Purity(const GuideModes& aperture, const std::vector<cplx>& forward);

// Gauss-Legendre points and weights on [0, 1].
void gaussLegendre(int n, std::vector<double>& t, std::vector<double>& w);

struct GaussRule {
    std::vector<double> t, w;
};

// The Gauss-Legendre rule of `points` points on [0, 1] (gaussLegendre),
// made once for each count up to kMostCachedPoints and kept for the
// process (walls of thousands of slices ask for the same few counts tens
// of thousands of times); threads share them.  A larger count is made in
// `own`, which is returned.
inline constexpr int kMostCachedPoints = 4096;
const GaussRule& gaussRule(int points, GaussRule& own);

}  // namespace horn::modes
