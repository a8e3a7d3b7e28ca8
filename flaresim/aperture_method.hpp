// The aperture method: the horn radiates as its aperture field, a Huygens
// source without ground plane (electric and magnetic field related as in a
// plane wave along the axis, no field outside the aperture), integrated
// over the aperture numerically.
//
// Aperture fields (x-polarised; rho, phi' the polar coordinates of the
// aperture of radius a):
//   smooth conical horn        TE11 of a circular guide of radius a;
//   Potter horn                TE11 plus TM11 in phase, TM11 in the
//                              amplitude of equal beams (kPotterTm11);
//   corrugated and axially     the balanced hybrid HE11 field
//   corrugated horns           E_x = J0(2.405 rho / a);
//   pyramidal horn             TE01: E_x = cos(pi y / A) over the B by A
//                              aperture.
// The phase error of a circular horn's flare is that of the spherical wave
// from its apex, k (sqrt(L^2 + rho^2) - L) with L = sqrt(l^2 - a^2) the
// apex's distance behind the aperture (l the slant length to the rim); the
// pyramidal horn's the quadratic k x^2 / (2 rho_E) + k y^2 / (2 rho_H) of
// Fresnel's theory, which its slant radii are designed with.
//
// The field of a circular aperture is written E_x = (f0 + f2 cos 2phi')/2,
// E_y = f2 sin 2phi' / 2; the azimuthal integral of its radiation integral
// is done exactly (J0 and J2), the radial one by Gauss-Legendre
// quadrature.  The pyramidal aperture separates into two one-dimensional
// integrals, each by Gauss-Legendre quadrature of its own order.  Each
// distinct |sin theta| of the sampling is evaluated once (theta and
// 180 - theta share the radiation integrals; the Huygens factor differs).
// The order of a quadrature is the lowest whose field at theta = 0, 30, 60
// and 90 degrees in every cut the next order (an eighth more points)
// changes by less than kQuadratureTolerance of the field on the axis.
// J0 and J1 come from besselJ0 / besselJ1's routine, J2 by the recurrence
// 2 J1(x) / x - J0(x).
// The directivity is 4 pi times the radiation intensity on the axis over
// the power through the aperture, |E|^2 / (2 eta) integrated over it.
#pragma once

#include <vector>

#include "far_field.hpp"

namespace horn::sim {

inline constexpr double kQuadratureTolerance = 1e-9;

// The Potter aperture's TM11 amplitude, in its field J0 / J2 normalisation
// (E_x = J0(x' s) + alpha J0(x s) + ...): the value for which the cos 2phi
// part of the far field, A2(u) = int (J2(x' s) - alpha J2(x s)) J2(u s) s ds,
// is least in the mean square over the main beam, u from 0 to the H-plane
// pattern's first null (5.3314, the second zero of J1'), which makes the E-
// and H-plane beams equal and the cross-polar field small.  As a ratio of
// power-normalised mode amplitudes TM11 / TE11 it is 0.386 (-8.27 dB), in
// phase; the rim-null amplitude (0.65) would make the E-plane 20 % wider.
inline constexpr double kPotterTm11 = 0.468307774938045;

enum class CircularField { TE11, Potter, HE11 };

// One circular aperture model, lengths in any one unit.
struct CircularModel {
    CircularField field = CircularField::TE11;
    double radius = 1;
    double slantLength = 0;  // infinite (or 0): no phase error
};

// A pyramidal aperture: height B along x, width A along y, slant radii.
struct PyramidalModel {
    double height = 1, width = 1;
    double slantRadiusE = 0, slantRadiusH = 0;  // infinite (or 0): no phase error
};

// The orders of the quadratures a field was computed with (for the
// benchmark's peers, which are given the same).
struct QuadratureOrders {
    int radial = 0;    // circular
    int x = 0, y = 0;  // pyramidal: height, width
};

// The far field of one model at one wavelength (same unit as its lengths).
FrequencyField circularApertureField(const CircularModel& model, double wavelength, const Sampling& sampling,
                                     QuadratureOrders* orders = nullptr);
FrequencyField pyramidalApertureField(const PyramidalModel& model, double wavelength,
                                      const Sampling& sampling, QuadratureOrders* orders = nullptr);

// J0(x) and J1(x), x >= 0, as the method computes them: polynomials (from
// Chebyshev interpolants) below x = 12, Hankel's form with polynomials for
// its moduli beyond; within 3e-15 of the standard library's up to x = 25
// and 2e-11 / sqrt(x) beyond (where that is the standard library's own
// error).
double besselJ0(double x);
double besselJ1(double x);

// The models of a set-up's horn.
CircularModel circularModel(const HornSetup& setup);
PyramidalModel pyramidalModel(const HornSetup& setup);

// The method: every frequency of the set-up.  A port mode other than the
// one the horn kind is designed for (TE11; TE01 in the rectangular port)
// ends the run with a RunError naming the file.
std::vector<FrequencyField> apertureMethod(const HornSetup& setup, const Sampling& sampling);

}  // namespace horn::sim
