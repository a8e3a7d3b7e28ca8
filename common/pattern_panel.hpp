// The layout of the pattern pictures (flaresim's far-field patterns,
// flareview's cut files): the header of three label lines, then one panel
// under another, each a title line, a plot of levels in dB against an
// angle and a legend to its right.
#pragma once

namespace horn::svg::panel {

inline constexpr double kHeader = 92;     // three label lines
inline constexpr double kPlotLeft = 110;  // room for the level labels
inline constexpr double kPlotWidth = 720;
inline constexpr double kPlotHeight = 300;
inline constexpr double kPanelTop = 40;     // the panel's title above its plot
inline constexpr double kPanelBottom = 46;  // the angle labels below it
inline constexpr double kPanelGap = 24;
inline constexpr const char* kGrid = "#d5dbe1";

}  // namespace horn::svg::panel
