// The mesh lines of one axis of a full-wave model: fine and uniform over
// the horn, lines on the metal edges given, graded outward through the air
// to the absorbing layer.
#pragma once

#include <vector>

namespace horn::fdtd {

struct AxisPlan {
    std::vector<double> edges;         // metal faces: lines unless closer than half a cell to another
    std::vector<double> planes;        // port planes: always lines
    double fineLow = 0, fineHigh = 0;  // the span meshed at `cell`
    double low = 0, high = 0;          // the span of the air (before the absorbing layer)
    double cell = 0;                   // the largest cell in the fine span
    double coarseCell = 0;             // the largest cell in the air
    int absorbingCells = 8;            // cells added beyond low and high
    bool symmetric = false;            // mirror image about 0 with no line on 0
};

// The lines, ascending.  Edges closer than half a cell are merged into one
// line (a plane wins over an edge); between edges the span is cut into equal cells of at most `cell`;
// outside the fine span cells grow by 1.3 a step up to `coarseCell` until
// the air is covered; the absorbing layer has cells of the last size.
std::vector<double> meshLines(const AxisPlan& plan);

}  // namespace horn::fdtd
