// The goals of an optimisation: what the horn must meet over a band of
// frequencies, read from a plain text file, one goal a line.
//
//   band 10.7 12.75 11              the frequencies (GHz): start, stop, count
//   return_loss >= 25               dB, of the exciting mode, every frequency
//   cross_polar <= -30              dB, the peak of the 45 degree plane in the main beam
//   edge_taper -12 at 64 +- 1       dB at theta = 64 degrees, within 1 dB
//   beam_equality 0.05              E/H -10 dB widths: |E - H| / mean
//   directivity >= 20               dBi
//   phase_centre_spread <= 5 mm     its range over the band
//   length <= 300 mm                the horn's axial length
//
// Each goal may end with "weight W" (default 1).  "#" starts a comment;
// blank lines are passed over.  A length is in the TOR file's unit unless
// a unit follows its value.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace horn::opt {

enum class GoalKind {
    ReturnLoss,
    CrossPolar,
    EdgeTaper,
    BeamEquality,
    Directivity,
    PhaseCentreSpread,
    Length
};

// The goal's word in the file, "return_loss".
const char* goalWord(GoalKind kind);

struct Goal {
    GoalKind kind = GoalKind::ReturnLoss;
    double target = 0;     // the bound (dB, dBi, a fraction or a length)
    double angleDeg = 0;   // edge_taper: the angle
    double tolerance = 0;  // edge_taper: +- dB
    double weight = 1;     // the shortfall's weight
    std::string unit;      // a length goal's unit as written ("" for the file's own)
    int line = 0;          // where it stands in the goals file
};

struct Band {
    double startGHz = 0, stopGHz = 0;
    int count = 0;
    std::vector<double> frequencies() const;
};

struct Goals {
    Band band;
    std::vector<Goal> goals;
};

// The most frequencies a band may hold.
inline constexpr int kMaxBandFrequencies = 201;

// Reads the text of a goals file; `file` names it in a fault, which is a
// RunError "<file>: line N: <reason>".
Goals readGoals(std::string_view text, const std::string& file);

// The goals with every bound moved inwards by `margin` in the goal's own
// measure (dB, per cent for beam_equality, the length unit for lengths;
// an edge taper's +- range narrowed, never below 0): what a search aims
// at so that its result keeps a margin inside the goals.
Goals withMargin(const Goals& goals, double margin);

// How far a figure falls short of its goal, in the goal's own measure (dB,
// per cent for beam_equality, the length unit for lengths): 0 when met.
double shortfall(const Goal& goal, double value);

// The least-p-th objective of weighted shortfalls: (sum (w s)^p)^(1/p),
// which tends to the largest weighted shortfall as p grows and is 0 when
// every goal is met.
inline constexpr double kLeastPth = 8;
double leastPth(const std::vector<double>& weightedShortfalls, double p = kLeastPth);

}  // namespace horn::opt
