// The modes of one azimuthal order m in a region of a cross-section that is
// either a disc (inner radius 0) or a coaxial annulus between two radii,
// and the coupling integrals between the modes of a region and those of a
// region that contains it.
//
// A mode's fields are those of waveguide.hpp with the Bessel function J_m
// replaced by the cylinder function Z(x) = cJ J_m(x) + cY Y_m(x) at
// x = p rho (p the radial wavenumber):
//   TE  E_rho = (m / rho) Z(p rho) cos m phi,  E_phi = -p Z'(p rho) sin m phi
//   TM  E_rho = p Z'(p rho) cos m phi,         E_phi = -(m / rho) Z(p rho) sin m phi
// For the disc Z = J_m.  In the annulus a < rho < b the TE modes have
// Z' = 0 at both walls, Z = Y'_m(pa) J_m - J'_m(pa) Y_m, p a root of
//   J'_m(pa) Y'_m(pb) - J'_m(pb) Y'_m(pa) = 0,
// the TM modes Z = 0 at both walls, Z = Y_m(pa) J_m - J_m(pa) Y_m, p a root of
//   J_m(pa) Y_m(pb) - J_m(pb) Y_m(pa) = 0.
// The roots are bracketed by a scan whose step is a small part of the
// spacing of the roots (pi / (b - a) far up, less below), both kinds at
// once, and refined by bisection (sped up by Brent's method).
//
// Coupling of a mode (p, Z) of the region [r1, r2] with a mode (q, W) of a
// region containing it, over [r1, r2] (Green's theorem and Lommel's
// integral; the angular integral pi, m >= 1):
//   TE-TE, TM-TM  pi [rho p q (p Z(p rho) W'(q rho) - q Z'(p rho) W(q rho)) / (p^2 - q^2)]
//   TE-TM, TM-TE  pi m [Z(p rho) W(q rho)]
// each between r1 and r2; where p and q nearly agree, by Gauss-Legendre
// quadrature of the fields.  Norms (the integral of |E|^2):
//   TE  pi / 2 [(x^2 - m^2) Z(x)^2],  TM  pi / 2 [x^2 Z'(x)^2]  between x = p r1 and p r2.
#pragma once

#include <vector>

#include "waveguide.hpp"

namespace horn::modes {

// One region of a cross-section: the disc 0 <= rho < outer (inner = 0) or
// the annulus inner < rho < outer.
struct Region {
    double inner = 0, outer = 0;
    bool disc() const { return inner == 0; }
};

struct RegionMode {
    bool te = true;
    int n = 1;              // radial index in its region
    double p = 0;           // radial wavenumber (cut-off wavenumber)
    double cj = 1, cy = 0;  // Z = cj J_m + cy Y_m
    double norm = 0;        // integral of |E|^2 over the region
    int region = 0;         // its region's index in the cross-section
};

// J_m(x) and J'_m(x) (Y_m and Y'_m), as the C library's jn (yn) and
// (Z_{m-1} - Z_{m+1}) / 2 give them, to the bit, with fewer calls.
struct BesselValue {
    double v, d;
};
BesselValue cylinderJ(int m, double x);
BesselValue cylinderY(int m, double x);

// The cut-off wavenumbers p of the TE (te) or TM modes of order m of the
// annulus inner < rho < outer, below pMax, in increasing order.
std::vector<double> coaxialCutoffs(int m, bool te, double inner, double outer, double pMax);

// The modes of order m of a region whose cut-off wavenumber lies below
// pMax (at least the first), in cut-off order; the disc's from `table`.
std::vector<RegionMode> regionModes(ModeTable& table, const Region& r, int regionIndex, double pMax);

// The coupling integral of the unit-norm modes s (of the region small) and
// l (of the region large, which contains small), over small; in closed form,
// and by radial quadrature (for checks; the closed form uses it where the
// wavenumbers nearly agree).
double regionCoupling(int m, const RegionMode& s, const Region& small, const RegionMode& l);
double regionCouplingQuadrature(int m, const RegionMode& s, const Region& small, const RegionMode& l);
// Every coupling of the modes s (all of the region small) with the modes
// l (all of one region containing it), column-major (s.size() rows): the
// closed form with each mode's cylinder function evaluated once a wall.
std::vector<double> regionCouplings(int m, const std::vector<RegionMode>& s, const Region& small,
                                    const std::vector<RegionMode>& l);

}  // namespace horn::modes
