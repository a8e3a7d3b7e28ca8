// A horn's inner wall as a cascade of uniform circular sections, solved by
// mode matching at one frequency; and the staircase of such sections that
// stands for a wall given as a polyline.
//
// Mode counts (relative convergence): the widest section carries `modes`
// modes of the order; every section the modes whose cut-off wavenumber lies
// below that of the widest section's last mode, so the count is
// proportional to the radius (at least one).
#pragma once

#include <string>
#include <vector>

#include "waveguide.hpp"

namespace horn::modes {

struct Section {
    double radius = 0, length = 0;  // one length unit
};

// The exciting mode (of the table's order).
struct Excitation {
    bool te = true;
    int n = 1;
};

// The index of the exciting mode among the modes of the port guide (of
// azimuthal order m) made for wavenumber k.  Throws
// std::invalid_argument, with a reason naming the mode, where it is not
// among them or does not propagate there.
int excitingIndex(const GuideModes& port, Excitation excitation, int m, double k);

struct Response {
    GuideModes port, aperture;
    int portIndex = 0;            // the exciting mode among port.modes
    std::vector<cplx> reflected;  // port modes going back, for unit incidence
    std::vector<cplx> forward;    // aperture modes leaving the aperture plane
    double seconds = 0;           // time spent
    int junctions = 0;
};

// A cascade made once for a band: each section's modes and each step's
// coupling integrals, which do not depend on the frequency.  solve() and
// gsm() (as solveCascade and cascadeGsm below) may run on several threads
// at once.  solve() sweeps a reflection from the aperture back to the port
// (one LU factorisation a step) and carries the exciting mode forward
// through the steps it kept; a cascade whose steps would keep more than
// 2^23 complex numbers (128 MB) is solved by star products instead.
class Cascade {
public:
    Cascade(ModeTable& table, std::vector<Section> sections, int modes);
    Response solve(double k, Excitation excitation) const;
    Gsm gsm(double k) const;
    // What the sensitivities (sensitivity.hpp) read: the order, the
    // sections, each section's modes, and the coupling integrals of the step
    // on each section's left (empty where there is no step).
    int order() const { return m_; }
    const std::vector<Section>& sections() const { return sections_; }
    const std::vector<std::vector<Mode>>& modes() const { return modes_; }
    const std::vector<std::vector<double>>& couplings() const { return coupling_; }

private:
    std::vector<GuideModes> guides(double k) const;
    int m_;
    std::vector<Section> sections_;
    std::vector<std::vector<Mode>> modes_;
    std::vector<std::vector<double>> coupling_;  // of the step on each section's left, if any
    int junctions_ = 0;
    double stored_ = 0;
};

// Solves the cascade at wavenumber k (per length unit) for a unit incident
// exciting mode at the left end of sections.front(), the right end of
// sections.back() taken as the aperture plane, the wave leaving it into a
// matched guide of the same radius.  Throws std::invalid_argument when the
// exciting mode is not among the port's modes or is cut off in the port
// (excitingIndex).
Response solveCascade(ModeTable& table, const std::vector<Section>& sections, double k, int modes,
                      Excitation excitation);

// The whole generalized scattering matrix of the cascade (for tests and
// checks): port 1 the first section's left end, port 2 the last one's right
// end.
Gsm cascadeGsm(ModeTable& table, const std::vector<Section>& sections, double k, int modes);

// The junction of two guides that meet over a common cross-section which
// neither holds whole (two slices whose regions overlap only in part,
// regions.hpp), metal on the rest of both sides.  The tangential E over
// the common part is expanded in `common` functions (the modes of the
// overlap taken as a guide of no length); xLeft and xRight (column-major,
// `common` rows) are their coupling integrals with the unit modes of the
// left and right guides.  With N = [xLeft DL^-1 | xRight DR^-1] (D = diag
// sqrt(Z)), E matched over each side and H over the common part give
//   S = 2 N^T (N N^T)^-1 N - I,
// one solve of the common part's size.  The overlap's modes need no wave
// impedance.  Unlike two steps through an overlap of no length joined by a
// star product, this keeps its digits where part of the overlap is a hairline
// annulus: its one mode then couples by the square root of its relative
// width into either side, each step alone reflects it by 1 - O(width), and
// the star product's I - S22 S11 is formed by cancelling those near-unit
// reflections (an annulus 2.3e-9 of its radius wide left a condition
// number of 2.6e7 and walls 7.4e-8 over their power).  Here each row of N
// is scaled to unit size first, so the system is as well conditioned as
// the overlap's functions are independent (a function coupling into
// neither side is left out).  A singular system throws std::runtime_error.
Gsm overlapJunction(const std::vector<double>& xLeft, const GuideModes& left,
                    const std::vector<double>& xRight, const GuideModes& right, int common);

// A point of an inner wall, axial position z and radius rho.
struct WallPoint {
    double z = 0, rho = 0;
};

// The sections of a wall from its first point to its last.  Segments along
// the axis (constant radius) are one exact section, steps (constant z) exact
// steps, sloped segments a staircase of sections no longer than maxLength
// with the radius of the segment at their middle.  A segment running back
// along the axis (the wall of a slot leaning over) by no more than
// `overhang` is taken as a step at its middle (further, the wall is cut into
// cross-sections instead: crossSections).  Neighbouring sections of
// the same radius are merged.  A wall running back further, a radius of 0
// or no length along the axis throw std::invalid_argument with the reason.
std::vector<Section> staircase(const std::vector<WallPoint>& wall, double maxLength, double overhang);

}  // namespace horn::modes
