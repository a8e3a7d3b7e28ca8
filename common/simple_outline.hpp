// The check that a horn's outline can exist: the (z, rho) nodes of a
// body-of-revolution profile (or a CHAMP exterior file), as they are
// written, must form a simple polygonal line on or off the axis.
//
// The rule, within the resolution of the written values (six significant
// digits of the largest coordinate):
//   - no node has a radius below 0;
//   - no two segments that do not share a node cross or touch, and two
//     segments that share a node do not run back over each other;
//   - nodes closer than the written resolution are one node: a wall of
//     thickness 0 that goes out along a surface and comes back the same way
//     lies on that surface and is no fold (it is taken away before the
//     segments are compared);
//   - the last node may close the outline on an earlier node (the outer
//     wall of a corrugated horn ends where its waveguide bore begins).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "horn_model.hpp"

namespace horn {

// The first fault of an outline, named by node numbers (from 1): a node
// with a radius below 0 (`second` is 0), or the pair of segments
// first..first+1 and second..second+1 that meet.
struct OutlineFault {
    int first = 0;
    int second = 0;
    std::string text;  // e.g. "segment 2-3 crosses or touches segment 5-6"
};

// The first fault of the outline in node order, or none.  Nodes that are
// not finite are not judged (the writer refuses them).
std::optional<OutlineFault> outlineFault(const std::vector<ProfilePoint>& nodes);

// Ends the run with a report when the outline as a profile row holds it
// (each coordinate in single precision, then to the six digits of its
// 1P,E15.5 field, as a reader takes it back) is not a simple polygonal
// line: "horn outline: <fault> (no horn has this outline)".
void requireSimpleOutline(const std::vector<ProfilePoint>& outline);

// A part of a horn's outline as the tool that builds it names it, with the
// answers that set it: the segments from node `from` (from 1) up to the
// next part's.  "the back wall (backwall distance -3)".
struct OutlinePart {
    int from = 1;
    std::string name;
};

// The same check, the report naming the parts that meet: "horn outline:
// the back wall (backwall distance -3) crosses or touches the input
// waveguide (radius 0.5, length 1) (segments 1-2 and 3-4; no horn has this
// outline)".
void requireSimpleOutline(const std::vector<ProfilePoint>& outline, const std::vector<OutlinePart>& parts);
// The same with the parts named only when the outline fails (a long
// corrugated outline names hundreds).
void requireSimpleOutline(const std::vector<ProfilePoint>& outline,
                          const std::function<std::vector<OutlinePart>()>& parts);

}  // namespace horn
