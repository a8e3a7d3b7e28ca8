// The derivatives of a solved cascade's outputs (the exciting mode's
// reflection and the aperture modes' forward amplitudes) with respect to
// each section's radius and length, at one frequency.
//
// Method (adjoint, by reciprocity): with v the waves arriving at one
// element of the cascade (a step or a uniform section) when the exciting
// mode comes from the port, and u those arriving when the aperture mode q
// comes back from the aperture, the change of the forward amplitude q is
// u^T dE v (dE the element's change); for the reflection u is v itself.
// The waves at the left end of every section come from the partial
// cascades from the port (left) and from the aperture (right) meeting
// there: one LU of the section's size for the exciting mode and every
// aperture mode at once, so that the derivative with respect to one step or
// section costs one combination, not a new cascade; those at its right end
// follow by one product.
//   Uniform section: dE = diag(i beta L' + i L beta') exp(i beta L), with
//   beta' = x^2 / (a^3 beta) the change of the propagation constant with
//   the radius.
//   Step (M the scaled coupling matrix, small side by large side):
//   u^T dE v = -(V_u^T dM I_v + V_v^T dM I_u) / 2, V the modal voltages
//   (arriving plus leaving) on the small side and I the currents (leaving
//   minus arriving) on the large side; dM from the closed-form coupling
//   integrals, which depend on the radii a <= b only through t = x_l a / b
//   (their derivative in t by Bessel's equation), and from the wave
//   impedances of both guides (through their cut-off wavenumbers x / a).
// The mode counts of the sections are held as they are (they change only
// where a cut-off crosses the widest section's last, a jump).
#pragma once

#include <vector>

#include "cascade.hpp"

namespace horn::modes {

struct Sensitivities {
    Response response;  // the cascade's solution (Cascade::solve)
    // For each section (Cascade::sections() order): the derivative of the
    // exciting mode's reflection and of each aperture mode's forward
    // amplitude, with respect to the section's radius and its length.
    std::vector<cplx> reflectedByRadius, reflectedByLength;
    std::vector<std::vector<cplx>> forwardByRadius, forwardByLength;
};

// Throws std::invalid_argument when two neighbouring sections have the same
// radius (a step of no height has a derivative this does not take: the
// staircase never makes one) or the exciting mode is not among the port's.
Sensitivities sensitivities(const Cascade& cascade, double k, Excitation excitation);

// The derivative in t = x_l a / b of the coupling integral of the small
// guide's mode s (radius a) and the large guide's l (radius b), given
// J_m(t) and J'_m(t) (exposed for the tests).
double couplingSlope(int m, const Mode& small, const Mode& large, double t, double jt, double jtPrime);

}  // namespace horn::modes
