// The picture of a horn: one self-contained SVG text.
//
// A circular horn (profile or CHAMP rows) is drawn as its full cross-section
// in the axial plane: the outline and its mirror image about the axis, the
// metal between them filled, the axis dash-dotted, the nodes marked, the
// aperture plane and (from the TOR file) the port plane marked.  A mesh is
// drawn as three views of its patch edges: the E-plane side view (z across,
// x up), the H-plane side view (z across, y up) and the front view (y
// across, x up).  Every view has one scale for both of its axes, the same
// for all views of a picture, chosen so that the horn fills a drawing area
// of about 1000 by 600 pixels; the labels give the object's name, the
// aperture size and the overall length in the file's length unit, and a
// scale bar shows a round length.
//
// Each view is a group <g class="view"> whose attributes data-scale, data-x0
// and data-y0 give its mapping: a point (h, v) of the horn, h and v the
// view's axes named in data-axes, is drawn at x = x0 + scale * h,
// y = y0 - scale * v.  Picture coordinates are written to 0.01 pixel.
#pragma once

#include <string>
#include <vector>

#include "horn_figure.hpp"

namespace horn::view {

// The lines of the SVG file (without line ends) of the horn read from the
// file `source`.
std::vector<std::string> drawHorn(const HornModel& horn, const std::string& source);

}  // namespace horn::view
