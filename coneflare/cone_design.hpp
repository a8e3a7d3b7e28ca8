// Design numerics of the smooth conical horn: the gain-loss table, the
// aperture and slant length for a gain (HCRGN) and the seven-node outline.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "design_input.hpp"
#include "horn_model.hpp"
#include "simple_outline.hpp"

namespace horn::cone {

// Gain reduction (dB) against the uniformly illuminated aperture at
// S = 0, 0.02, ... 0.80.
extern const std::array<double, 41> ConeGainLoss;

// The largest quadratic phase factor S of the gain-loss table.
extern const double kLargestS;

// Aperture radius a and slant length L (inches) of a cone of gain G (dB) at
// f (GHz) with quadratic phase factor S; none for S above 0.8, beyond the
// gain-loss table.
struct ConeBell {
    double a = 0;
    double L = 0;
};
std::optional<ConeBell> HCRGN(double f, double G, double S);

// The design for a gain: HCRGN's cone as an aperture radius in wavelengths
// and a flare angle arcsin(a / L) in degrees; it exists while 2 S / ra is
// at most 1.  None for S above 0.8.
std::optional<DesignedCone> gainCone(double f, double G, double S);

// The gain reduction V that HCRGN interpolates at S (0 <= S <= 0.8).
double coneGainReduction(double S);

// The outline of the horn: input waveguide of radius r0 and length w0, cone
// to the aperture radius Ra with flare angle theta (degrees), wall
// thickness t.  Also gives the port position -Z.
struct ConeOutline {
    std::array<ProfilePoint, 7> nodes;
    double portZ;
};
ConeOutline coneOutline(double r0, double w0, double Ra, double thetaDeg, double t);
// The parts of that outline by name, with the answers that set them (for
// the report of an outline that cannot exist).
std::vector<OutlinePart> coneOutlineParts(double r0, double w0, double Ra, double thetaDeg, double t);

}  // namespace horn::cone
