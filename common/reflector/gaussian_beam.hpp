// The coupling of a feed to the fundamental Gaussian beam (its
// Gaussicity): the fraction of the feed's power that a Gaussian beam
// polarised along x takes up, at the waist and position that give the most.
//
//   far field  the Gaussian beam of waist w0 at z behind the reference
//              point radiates ((1 + cos theta)/2) exp(-(k w0 sin theta / 2)^2)
//              exp(i k z cos theta) (a Gaussian aperture as a Huygens
//              source): eta = |Int co g* dOmega|^2 / (Int |G|^2 Int |g|^2),
//              over the sphere, with the pattern's phi rule;
//   aperture   an axially symmetric field E(rho) polarised along x over a
//              circular aperture of radius a, against the beam of radius w
//              and phase curvature 1/R in that plane,
//              exp(-rho^2/w^2 + i k rho^2 / (2 R)):
//              eta = |Int E g* dA|^2 / (Int |E|^2 dA Int |g|^2 dA); the
//              waist is w / sqrt(1 + s^2) at (pi w^2 / lambda) s / (1 + s^2)
//              behind the aperture, s = pi w^2 / (lambda R).
#pragma once

#include <vector>

#include "feed_pattern.hpp"

namespace horn::reflector {

struct GaussianFit {
    double coupling = 0;
    double waist = 0;          // the waist radius w0
    double waistPosition = 0;  // its distance behind the reference point (the aperture centre)
};

GaussianFit farFieldGaussicity(const FeedField& feed);

struct ApertureField {
    double radius = 0;
    std::vector<Complex> field;  // E at rho = i radius / (n - 1)
};

GaussianFit apertureGaussicity(const ApertureField& aperture, double wavelength);

}  // namespace horn::reflector
