#include "fdtd_mesh.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace horn::fdtd {

namespace {

constexpr double growth = 1.3;

// Lines from `from` outward (direction +1 or -1) until `to` is covered
// (the last cell may reach a little beyond it), starting from a cell of
// `first` and growing to `largest`; then `extra` cells of the last size.
void grade(std::vector<double>& lines, double from, double to, int direction, double first, double largest,
           int extra) {
    double pos = from, step = first;
    while ((to - pos) * direction > 1e-12) {
        step = std::min(step * growth, largest);
        pos += direction * step;
        lines.push_back(pos);
    }
    for (int i = 0; i < extra; ++i) {
        pos += direction * step;
        lines.push_back(pos);
    }
}

}  // namespace

std::vector<double> meshLines(const AxisPlan& plan) {
    if (!(plan.cell > 0) || !(plan.coarseCell >= plan.cell) || !(plan.fineLow < plan.fineHigh) ||
        plan.low > plan.fineLow || plan.high < plan.fineHigh)
        throw std::invalid_argument("mesh plan out of order");
    struct Edge {
        double at;
        bool plane;
    };
    std::vector<Edge> edges;
    auto inside = [&](double e) {
        return e > plan.fineLow && e < plan.fineHigh && (!plan.symmetric || e > 0);
    };
    for (double e : plan.edges)
        if (inside(e)) edges.push_back({e, false});
    for (double e : plan.planes)
        if (inside(e)) edges.push_back({e, true});
    // The positive half from the axis when symmetric; the first line half a
    // cell off it.
    edges.push_back({plan.symmetric ? 0.0 : plan.fineLow, true});
    edges.push_back({plan.fineHigh, true});
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.at < b.at; });
    // Merge edges closer than half a cell: a plane (or an end of the fine
    // span) stays, an edge gives way.
    std::vector<Edge> kept;
    for (const Edge& e : edges) {
        if (!kept.empty() && e.at - kept.back().at < 0.5 * plan.cell) {
            if (e.plane && kept.back().plane && e.at - kept.back().at > 1e-12)
                throw std::invalid_argument("two port planes closer than half a cell");
            if (e.plane) kept.back() = e;
            continue;
        }
        kept.push_back(e);
    }
    std::vector<double> fixed;
    for (const Edge& e : kept) fixed.push_back(e.at);
    std::vector<double> lines;
    for (std::size_t i = 0; i + 1 < fixed.size(); ++i) {
        double gap = fixed[i + 1] - fixed[i];
        if (plan.symmetric && i == 0) {
            // Cells of (gap / (k + 0.5)): the first line at half a cell.
            int k = std::max(1, int(std::ceil(gap / plan.cell - 0.5)));
            double step = gap / (k + 0.5);
            for (int j = 0; j < k; ++j) lines.push_back(0.5 * step + j * step);
            continue;
        }
        int k = std::max(1, int(std::ceil(gap / plan.cell - 1e-9)));
        for (int j = 0; j < k; ++j) lines.push_back(fixed[i] + gap * j / k);
    }
    lines.push_back(fixed.back());
    double lastCell = lines.size() > 1 ? lines[lines.size() - 1] - lines[lines.size() - 2] : plan.cell;
    grade(lines, plan.fineHigh, plan.high, +1, lastCell, plan.coarseCell, plan.absorbingCells);
    if (plan.symmetric) {
        std::vector<double> all;
        for (auto it = lines.rbegin(); it != lines.rend(); ++it) all.push_back(-*it);
        all.insert(all.end(), lines.begin(), lines.end());
        return all;
    }
    std::vector<double> low;
    double firstCell = lines.size() > 1 ? lines[1] - lines[0] : plan.cell;
    grade(low, plan.fineLow, plan.low, -1, firstCell, plan.coarseCell, plan.absorbingCells);
    std::reverse(low.begin(), low.end());
    low.insert(low.end(), lines.begin(), lines.end());
    return low;
}

}  // namespace horn::fdtd
