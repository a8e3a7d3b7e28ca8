// What a feed does to a paraboloid: the edge taper and illumination and
// the sub-efficiencies of the aperture efficiency, Kildal's definitions.
//
// With G the feed's field (co, cx) turned into the Ludwig-3 components of
// the paraboloid's frame (which the paraboloid maps onto the x and y
// components of its aperture field), p the co-polar unit vector of the
// secondary beam and Omega the solid angle, over the rim (theta_E about the
// feed axis) and the whole sphere:
//   aperture      e_ap  = (4 F^2 / A) |Int_rim p*.G / (1 + cos theta) dOmega|^2
//                         / Int_sphere |G|^2 dOmega,   A = pi D^2 / 4
//                 (for the centre-fed paraboloid (cot^2(theta_0/2) / pi)
//                  |Int co tan(theta/2) dtheta dphi|^2 / P);
//   spillover     e_sp  = Int_rim |G|^2 / Int_sphere |G|^2;
//   polarisation  e_pol = Int_rim |p*.G|^2 / Int_rim |G|^2;
//   phase         e_phi = |Int_rim p*.G w|^2 / (Int_rim |p*.G| w)^2, w = 1/(1 + cos theta);
//   illumination  e_ill = (4 F^2 / A) (Int_rim |p*.G| w)^2 / Int_rim |p*.G|^2,
// so that e_ap = e_sp e_pol e_ill e_phi.  p is x or y, or the secondary
// beam's right- or left-hand circular polarisation (IEEE, travelling away
// from the reflector: a feed's left-hand field makes a right-hand beam), or
// (max) the polarisation of the secondary field on its axis.
//
// A focus shift dz moves the feed along its axis towards the reflector:
// the field referred to the focus is G exp(-i k dz cos theta'), theta'
// from the feed axis.  A feed whose phase centre lies d behind its
// reference point has its best shift at dz = d.
#pragma once

#include <optional>
#include <vector>

#include "feed_pattern.hpp"
#include "reflector_geometry.hpp"

namespace horn::reflector {

enum class CoPolar { x, y, rhcp, lhcp, max };

struct Efficiencies {
    double spillover = 0, illumination = 0, phase = 0, polarisation = 0, aperture = 0;
};

// One ring of the rim about the feed axis: cos theta' and the integral
// over phi' of G w dOmega.
struct PhaseRing {
    double cosFeed = 1;
    std::array<Complex, 2> sum{};
};

// What the best focus over a band takes of one frequency (a few hundred
// rings, kept for every frequency of a run).
struct PhaseProfile {
    double wavelength = 1;
    std::vector<PhaseRing> rings;
    std::array<Complex, 2> copolar{};  // p with no shift
    double norm = 0;                   // (Int_rim |p*.G| w)^2
};

// The feed on the paraboloid, ready for any co-polar choice and focus
// shift.  Throws std::invalid_argument when the pattern holds no power or
// stops before the rim.
class Illumination {
public:
    Illumination(const FeedField& feed, const Paraboloid& dish);

    Efficiencies efficiencies(CoPolar copolar, double focusShift) const;
    // The co-polar unit vector (x and y components) of that choice.
    std::array<Complex, 2> copolarVector(CoPolar copolar, double focusShift) const;
    PhaseProfile phaseProfile(CoPolar copolar) const;

private:
    // Int_rim |p*.G| w and Int_rim |p*.G|^2.
    std::pair<double, double> copolarSums(const std::array<Complex, 2>& p) const;

    struct Point {
        std::array<Complex, 2> g;   // in the paraboloid's frame
        double solidAngle, weight;  // dOmega, 1 / (1 + cos theta)
    };
    std::vector<Point> points_;
    std::vector<PhaseRing> rings_;
    double wavelength_ = 1;
    double total_ = 0, rim_ = 0;  // powers over the sphere and the rim
    double apertureFactor_ = 0;   // 4 F^2 / A
};

// The integral of G w over the rim with the feed shifted by dz.
std::array<Complex, 2> rimIntegral(const std::vector<PhaseRing>& rings, double wavelength, double dz);

// How far the best focus is searched, in the longest wavelength of the band.
inline constexpr double kFocusReach = 12;

// The focus shift (the pattern's length unit) that maximises the mean
// phase efficiency over the frequencies, searched within kFocusReach of
// the longest wavelengths either way (an eighth of the shortest apart, then
// golden section) (for max, the mean of |rimIntegral|^2
// over each frequency's norm).
double bestFocusShift(const std::vector<PhaseProfile>& band, CoPolar copolar);

struct EdgeFigures {
    // The mean power of the feed round the rim (theta_E) relative to its
    // axis, dB; absent for a field that is zero there or on the axis.
    std::optional<double> taperDb;
    // The feed's level at the upper and the lower rim (in the plane of the
    // offset, phi' = 0 and 180 degrees) plus the space loss, dB.
    std::optional<double> illuminationUpperDb, illuminationLowerDb;
};

EdgeFigures edgeFigures(const FeedField& feed, const Paraboloid& dish);

}  // namespace horn::reflector
