// The modes of a circular waveguide of one azimuthal order m, and the
// generalized scattering matrices (GSM) of a step between two radii, of a
// uniform section and of a cascade of them.
//
// Modes (x-polarised family, rho and phi the polar coordinates, radius a,
// p = x / a with x the zero of J'_m (TE) or of J_m (TM)):
//   TE_mn  E_rho = (m / rho) J_m(p rho) cos m phi,  E_phi = -p J'_m(p rho) sin m phi
//   TM_mn  E_rho = p J'_m(p rho) cos m phi,         E_phi = -(m / rho) J_m(p rho) sin m phi
// (order 0: the phi component of TE, the rho component of TM, without the
// angular factor).  Each is scaled so that its transverse fields carry unit
// power: e = sqrt(Z) e^, h = z x e^ / sqrt(Z), with e^ of unit norm and Z the
// wave impedance over that of free space (TE k / beta, TM beta / k).
// Time factor exp(-i omega t): a wave along +z goes as exp(i beta z), an
// evanescent one (beta = i alpha) decays.
//
// Junction: the small guide (port 1) opens into the large one (port 2) in
// one plane, metal across the annulus between.  Matching E over the large
// guide's cross-section and H over the small one's gives, with
// M = D1 X D2^-1 (X the coupling integrals of the unit modes, in closed form
// from Lommel's integrals, D = diag sqrt(Z)),
//   S11 = (I + M M^T)^-1 (I - M M^T),  S12 = 2 (I + M M^T)^-1 M,
//   S21 = M^T (I + S11) = S12^T,       S22 = M^T S12 - I,
// solved by one LU factorisation.  Cascades use the Redheffer star product
// (never transfer matrices, which overflow on evanescent modes).
#pragma once

#include <vector>

#include "linear_algebra.hpp"

namespace horn::modes {

struct Mode {
    bool te = true;
    int n = 1;        // radial index
    double x = 0;     // the zero of J'_m (TE) or J_m (TM)
    double norm = 0;  // integral of |E|^2 of the unscaled field above over the guide
    double edge = 0;  // J_m(x) (TE) or J'_m(x) (TM): the field's Bessel factor at the wall
};

// The modes of order m in cut-off order, computed once and extended as
// needed.
class ModeTable {
public:
    explicit ModeTable(int m);
    int order() const { return m_; }
    // Every mode whose cut-off zero x lies below xMax, in cut-off order.
    std::vector<Mode> below(double xMax);
    // The first `count` modes.
    std::vector<Mode> first(int count);

private:
    void extend(double xMax);
    int m_;
    std::vector<Mode> te_, tm_;
};

// The modes of one section at one frequency.
struct GuideModes {
    double radius = 0;
    std::vector<Mode> modes;
    std::vector<cplx> beta;   // propagation constants (i alpha when evanescent)
    std::vector<cplx> rootZ;  // sqrt of the wave impedance
    std::vector<bool> propagates;
    int size() const { return static_cast<int>(modes.size()); }
};

GuideModes guideModes(double radius, std::vector<Mode> modes, double k);

// Where the radial wavenumbers of a small guide's mode and a large one's
// of the same kind lie within this share of each other (t = q a within it
// of the small mode's zero x), their coupling integral is its Taylor
// polynomial of second order in t - x about the small mode's norm: the
// closed forms divide by (t - x), and lose digits as 1e-16 / (t / x - 1).
inline constexpr double kSameWavenumber = 1e-5;
// That polynomial (the integral over the small guide before the modes'
// normalisation) and its slope in t.
struct NearCoupling {
    double integral, slope;
};
NearCoupling nearCoupling(int m, const Mode& small, double t);

// Coupling integral of the unit-norm modes i of the small guide (radius a)
// and k of the large one (radius b >= a), over the small guide's section.
double coupling(int m, const Mode& small, double a, const Mode& large, double b);

// The matrix M = D1 X D2^-1 of a step between the small guide and the
// large one (small.size() x large.size()); X, the coupling integrals of the
// guides' modes (radii a <= b), column-major, does not depend on the
// frequency.
Matrix couplingMatrix(int m, const GuideModes& small, const GuideModes& large);
std::vector<double> couplingIntegrals(int m, double a, const std::vector<Mode>& small, double b,
                                      const std::vector<Mode>& large);
Matrix scaledCoupling(const std::vector<double>& x, const GuideModes& small, const GuideModes& large);
void scaledCoupling(const std::vector<double>& x, const GuideModes& small, const GuideModes& large,
                    Matrix& m);

// A generalized scattering matrix: port 1 (left, n1 modes) and port 2
// (right, n2 modes), amplitudes of the power-normalised modes.
struct Gsm {
    Matrix s11, s12, s21, s22;
    int left() const { return s11.rows; }
    int right() const { return s22.rows; }
};

// A step from the guide `from` (left) to `to` (right), up or down.  A
// singular system (it does not happen with the modes of two real radii)
// throws std::runtime_error, as does star().
Gsm junction(int m, const GuideModes& from, const GuideModes& to);

// The step of the matrix M (small side x large side, as couplingMatrix
// gives it), the small side on port 1.
Gsm stepFromCoupling(const Matrix& m);

// A uniform section of length L of guide g.
Gsm uniform(const GuideModes& g, double length);

// The star product: a on the left of b (a's right port is b's left port),
// both reciprocal (S12 of the product is taken as its S21 transposed).
Gsm star(const Gsm& a, const Gsm& b);

// a followed by a uniform length of its right-hand guide g (cheap: scales
// the rows and columns of the right port).
void propagate(Gsm& a, const GuideModes& g, double length);

}  // namespace horn::modes
