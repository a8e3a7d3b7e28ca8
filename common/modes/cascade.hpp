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
// exciting mode is not among the port's modes.
Response solveCascade(ModeTable& table, const std::vector<Section>& sections, double k, int modes,
                      Excitation excitation);

// The whole generalized scattering matrix of the cascade (for tests and
// checks): port 1 the first section's left end, port 2 the last one's right
// end.
Gsm cascadeGsm(ModeTable& table, const std::vector<Section>& sections, double k, int modes);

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
