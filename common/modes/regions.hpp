// A horn's interior whose cross-section is a disc and coaxial annuli: the
// grooves of an axially corrugated horn, slots leaning over the wall.  The
// interior between the axis and the wall is cut into slices along the axis
// (the crossings of the wall with each slice's middle plane give its
// regions: the disc out to the first crossing, an annulus between each
// further pair); each slice carries the modes of its regions (coaxial.hpp).
//
// Junctions: between two slices the common cross-section (the regions of
// the one within those of the other, or their overlap as a slice of no
// length between them when neither holds the other) meets the larger side
// in one plane, metal on the rest: E matched over the larger side, H over
// the smaller, the smaller side's modes of all its regions together
// (waveguide.hpp's step with the coupling matrix of coaxial.hpp's
// integrals, zero between regions that do not overlap).  A region of the
// larger side that the smaller one does not reach is shorted there (a
// groove's bottom).  A last slice of more than one region meets a disc of
// its outer radius in the aperture plane.  Cascade by star products.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "cascade.hpp"
#include "coaxial.hpp"

namespace horn::modes {

struct CrossSection {
    std::vector<Region> regions;  // from the axis out; the first a disc
    double length = 0;
};

// The slices of the interior bounded by the axis, the wall (from the port
// plane, its first point, to the aperture node, its last, in the foremost
// plane) and the two planes.  Slices along a sloped boundary are no longer
// than maxLength, nor do the boundaries' radii change by more than it
// within one; neighbouring slices of the same regions are merged.  A wall
// behind the port plane or beyond the aperture plane, one crossing itself,
// a port plane across more than the disc, a radius of 0 or more than `most`
// slices throw std::invalid_argument with the reason.
std::vector<CrossSection> crossSections(const std::vector<WallPoint>& wall, double maxLength, int most);

// Whether the wall runs back along the axis anywhere by more than `by`.
bool leansBack(const std::vector<WallPoint>& wall, double by);

// The cascade of the slices for a band: their modes (relative convergence:
// the cut-off wavenumbers below that of the widest disc's `modes`-th mode,
// at least one a region) and the couplings of each step, once.  solve() and
// gsm() may run on several threads at once.
class RegionCascade {
public:
    RegionCascade(ModeTable& table, const std::vector<CrossSection>& sections, int modes);
    // As Cascade::solve: the first slice's disc is the port, the last
    // disc the aperture guide.
    Response solve(double k, Excitation excitation) const;
    Gsm gsm(double k) const;
    int size() const { return static_cast<int>(pieces_.size()); }

private:
    struct Piece {
        CrossSection section;
        std::vector<RegionMode> modes;
        std::vector<Mode> disc;  // its circular modes, if it is one disc
        std::vector<double> x;   // the step on its left: couplings (small x large)
        bool up = true;          // the smaller side on the step's left
        bool overlap = false;    // the common part of its neighbours, of no length
    };
    // The modes of the annuli made so far, by their radii.
    using Known = std::map<std::pair<double, double>, std::vector<RegionMode>>;
    void add(ModeTable& table, const CrossSection& section, double pMax, Known& known);
    GuideModes guide(const Piece& p, double k) const;
    int m_;
    std::vector<Piece> pieces_;
};

}  // namespace horn::modes
