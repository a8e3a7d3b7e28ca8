// What the answers of a run can give at all: the cutoff frequencies of the
// input waveguide's modes, the gain of a uniformly lit aperture, and the
// answers that name no waveguide mode, port expansion or frequency range.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "horn_model.hpp"

namespace horn {

// ---------------------------------------------------------------- waveguide modes

// The n-th positive zero (n >= 1) of the Bessel function J_m (m >= 0), or
// of its derivative J'_m (the zero of J'_m at x = 0 not counted).
double besselZero(int m, int n, bool derivative);
// The first `count` of them, each as besselZero gives it, in one scan.
std::vector<double> besselZeros(int m, int count, bool derivative);

// Cutoff frequency (GHz) of the circular waveguide mode TE_mn (kind 1) or
// TM_mn (kind 2) of radius `radius` in the length unit `unit`:
// c x_mn / (2 pi radius), x_mn the n-th zero of J'_m (TE) or J_m (TM).
double circularCutoff(int kind, int m, int n, double radius, int unit);

// Cutoff frequency (GHz) of the rectangular waveguide mode with mx half
// waves along the X side and my along the Y side:
// c / 2 sqrt((mx / X)^2 + (my / Y)^2).
double rectangularCutoff(int mx, int my, double xSide, double ySide, int unit);

// ---------------------------------------------------------------- apertures

// The gain (dB) of a uniformly lit aperture: circular of radius ra
// wavelengths, (pi D / lambda)^2; rectangular A by B, 4 pi A B / lambda^2.
double uniformCircularGainDb(double raWavelengths);
double uniformRectangularGainDb(double A, double B, double lambda);

// A gain for a message, to a tenth of a decibel: "11.8 dB".
std::string decibelText(double dB);

// The warning of a GRASP set-up whose exciting mode does not propagate in
// the input waveguide at the design frequency or at the lowest analysed
// frequency, with the cutoff and, for a rectangular waveguide, which side
// the tool takes as the width; none when it propagates.
std::optional<std::string> cutoffWarning(const HornModel& m);

// ---------------------------------------------------------------- answers

// Each ends the run with a report naming the answer, its value and the
// reason when the answer names nothing that exists.
// A frequency range: start and stop above 0, at least one frequency.
void requireFrequencyRange(double start, double stop, int count);
// Circular modes TE/TM mn exist for n >= 1 only (the indices 0 to 9 are
// checked where the TOR file's fields are).
void requireCircularMode(int kind, int m, int n);
// Rectangular modes: TE needs one index above 0, TM both.
void requireRectangularMode(int kind, int mx, int my);
// Circular expansion settings: at least one radial mode, and the lowest
// azimuthal mode not above the highest.
void requireCircularExpansion(int mMin, int nMax, int mMax);

}  // namespace horn
