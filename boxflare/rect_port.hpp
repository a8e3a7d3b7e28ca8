// The TOR objects that only the rectangular horn writes: the mesh
// scatterer, the rectangular waveguide mode, its modal expansion settings
// and the rectangular waveguide port.
#pragma once

#include <string>
#include <string_view>

#include "tor_writer.hpp"

namespace horn::box {

// The scatterer and the names the common objects refer to.
inline constexpr std::string_view kScatterer = "rect_horn";
inline constexpr std::string_view kCutFile = "rect_horn.cut";
inline constexpr std::string_view kParameterFile = "rect_horn.par";

// Object `rect_horn` (tabulated_mesh) naming the mesh file; no empty line
// follows it.
void writeTabulatedMesh(TorWriter& tor, std::string_view meshFile, std::string_view unitText);

// Asks the mode (kind, X index, Y index), writes its object and returns the
// mode name, for example TE10.
std::string writeRectangularMode(TorWriter& tor);

// Asks the expansion limits along X and Y and writes `cwg_mes`.
void writeRectangularExpansion(TorWriter& tor);

// Object `port` with the waveguide's X and Y dimensions.
void writeRectangularPort(TorWriter& tor, double b, double a, std::string_view unitText);

}  // namespace horn::box
