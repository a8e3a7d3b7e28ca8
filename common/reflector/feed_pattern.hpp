// A feed's far field as sampled on phi cuts, and the rule by which it is
// integrated over the sphere.
//
// A cut holds, at every theta of the pattern, the co- and cross-polar
// components of Ludwig's third definition with the reference polarisation
// along x (time factor exp(-i omega t), the factor exp(ikr)/r left out).
// Theta runs in equal steps, either through the axis (-180 ... 180, a
// negative theta being the direction phi + 180) or from 0 outwards.  The
// components are functions of the direction alone, so a sample at -theta
// of the cut phi is the sample at theta of the half cut phi + 180.
//
// Over theta the samples are joined by the cubic through the four nearest
// (Lagrange), and each integral is taken by four-point Gauss-Legendre on
// every sample interval.  Beyond the last theta the field is taken as zero.
//
// Over phi:
//   - the three cuts phi = 0, 45 and 90 (a body-of-revolution feed) are
//     read as the BOR1 decomposition: co = (A + B)/2 + (A - B)/2 cos 2phi
//     and cx = C sin 2phi, A the E-plane (phi 0) and B the H-plane
//     (phi 90) co-polar field, C the 45 degree cross-polar field, each
//     the mean of the two sides of its cut; the integrals over phi are
//     then taken at kBor1PhiPoints equally spaced angles (exact for the
//     powers);
//   - any other set of cuts by the trapezoid rule over the half cuts,
//     ordered round the axis (periodic).  Cuts with theta from 0 only and
//     phi within 0 ... 180 are taken as symmetric through the axis (the
//     half cut phi + 180 the same as phi).
#pragma once

#include <array>
#include <complex>
#include <utility>
#include <vector>

namespace horn::reflector {

using Complex = std::complex<double>;

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kDeg = kPi / 180;

// The angles of the phi rule of a BOR1 feed.
inline constexpr int kBor1PhiPoints = 48;

struct PatternCut {
    double phiDeg = 0;
    std::vector<Complex> co, cx;  // one per theta
};

struct FeedPattern {
    std::vector<double> thetaDeg;  // increasing in equal steps
    std::vector<PatternCut> cuts;
    // The wavelength in the unit of every length of the reflector figures
    // (focus shift, waist position): the file's unit, or 1 for lengths in
    // wavelengths.
    double wavelength = 1;
};

// A quadrature node: abscissa and weight.
using Node = std::pair<double, double>;

// Four-point Gauss-Legendre on every interval of the grid x0 + i h that
// meets [a, b] (clipped to it).
std::vector<Node> gridNodes(double a, double b, double x0, double h);

// The cubic through the four samples nearest x of y[i] at x0 + i h; zero
// outside [x0, x0 + (n - 1) h].
Complex cubicAt(const std::vector<Complex>& y, double x0, double h, double x);

// The pattern as a field over the sphere: at every angle of the phi rule,
// the samples from theta = 0 outwards.
class FeedField {
public:
    // Throws std::invalid_argument naming what is wrong: no cut, a cut
    // whose length is not that of the theta grid, a grid that is not
    // increasing in equal steps or does not hold theta = 0.
    explicit FeedField(const FeedPattern& pattern);

    bool bor1() const { return bor1_; }
    double wavelength() const { return wavelength_; }
    // The theta step, radians.
    double step() const { return step_; }
    // The last theta sampled, in radians.
    double thetaMax() const { return step_ * static_cast<double>(count_ - 1); }
    // The angles of the phi rule (radians) and their weights (summing to 2 pi).
    const std::vector<Node>& phiRule() const { return phi_; }
    // The (co, cx) components at theta (radians) on the j-th angle of the rule.
    std::array<Complex, 2> at(double theta, std::size_t j) const;
    // The power |co|^2 + |cx|^2 at (theta, phi) (radians), linear in phi
    // between the angles of the rule.
    double powerAt(double theta, double phi) const;
    // The power |co|^2 + |cx|^2 on the axis.
    double axisPower() const;
    // The power over the whole sphere.
    double totalPower() const;

private:
    bool bor1_ = false;
    double wavelength_ = 1;
    double step_ = 0;  // radians
    std::size_t count_ = 0;
    std::vector<Node> phi_;
    std::vector<std::vector<Complex>> co_, cx_;  // per angle of the rule, theta = 0, step, ...
};

}  // namespace horn::reflector
