// The physical constants, each defined once.
//
// The design tools compute in single precision with the constants of their
// worked designs (kPi, kLightSpeed, ...: sp() values).  The analysis
// programs compute in plain double with the exact speed of light
// (kSpeedOfLight) and std::numbers::pi.
#pragma once

#include <numbers>

#include "numform.hpp"

namespace horn {

// The design tools' constants, single precision.
inline const double kPi = sp(3.1415927);
inline const double kDegToRad = sp(kPi / 180.0);
inline const double kLightSpeed = sp(0.2997925);       // metres per nanosecond
inline const double kLightSpeedInches = sp(11.80285);  // inches per nanosecond

// The analysis programs' constants, double precision: the speed of light
// in vacuum (exact by the definition of the metre), in metres per second
// and in metres per nanosecond (a wavelength is this over the frequency in
// GHz).
inline constexpr double kSpeedOfLight = 299792458.0;
inline constexpr double kSpeedOfLightPerNanosecond = kSpeedOfLight / 1e9;
// The wave impedance of free space, ohm.
inline constexpr double kFreeSpaceImpedance = 376.730313668;

}  // namespace horn
