#include "simple_outline.hpp"

#include <algorithm>
#include <cmath>

#include "numform.hpp"
#include "run.hpp"

namespace horn {

namespace {

// Nodes closer than this share one written value: six significant digits
// of the largest coordinate, with room for one step of rounding each.
constexpr double kResolution = 2e-5;

struct Node {
    ProfilePoint p;
    int first;  // node numbers (from 1) of the written nodes merged here
    int last;
};

bool near(const ProfilePoint& a, const ProfilePoint& b, double eps) {
    return std::fabs(a.z - b.z) <= eps && std::fabs(a.rho - b.rho) <= eps;
}

double cross(const ProfilePoint& o, const ProfilePoint& a, const ProfilePoint& b) {
    return (a.z - o.z) * (b.rho - o.rho) - (a.rho - o.rho) * (b.z - o.z);
}

// Is p within eps of the segment a-b?
bool nearSegment(const ProfilePoint& p, const ProfilePoint& a, const ProfilePoint& b, double eps) {
    const double dz = b.z - a.z, dr = b.rho - a.rho;
    const double len2 = dz * dz + dr * dr;
    double s = len2 > 0 ? ((p.z - a.z) * dz + (p.rho - a.rho) * dr) / len2 : 0.0;
    s = std::clamp(s, 0.0, 1.0);
    const double ez = p.z - (a.z + s * dz), er = p.rho - (a.rho + s * dr);
    return ez * ez + er * er <= eps * eps;
}

bool segmentsMeet(const ProfilePoint& a, const ProfilePoint& b, const ProfilePoint& c, const ProfilePoint& d,
                  double eps) {
    const double o1 = cross(a, b, c), o2 = cross(a, b, d), o3 = cross(c, d, a), o4 = cross(c, d, b);
    // Both ends of one segment farther than eps from the other's line, on
    // one side of it: the segments stay apart (a cross product is the
    // distance from the line times the segment's length).
    auto apart = [eps](double u, double v, double dz, double dr) {
        const double margin2 = eps * eps * (dz * dz + dr * dr);
        return ((u > 0 && v > 0) || (u < 0 && v < 0)) && u * u > margin2 && v * v > margin2;
    };
    if (apart(o1, o2, b.z - a.z, b.rho - a.rho) || apart(o3, o4, d.z - c.z, d.rho - c.rho)) return false;
    if (((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0))) return true;
    return nearSegment(a, c, d, eps) || nearSegment(b, c, d, eps) || nearSegment(c, a, b, eps) ||
           nearSegment(d, a, b, eps);
}

std::string segmentName(const std::vector<Node>& r, int i) {
    return std::to_string(r[i].last) + "-" + std::to_string(r[i + 1].first);
}

}  // namespace

std::optional<OutlineFault> outlineFault(const std::vector<ProfilePoint>& nodes) {
    double largest = 0;
    for (const ProfilePoint& n : nodes) {
        if (!std::isfinite(n.z) || !std::isfinite(n.rho)) return std::nullopt;
        largest = std::max({largest, std::fabs(n.z), std::fabs(n.rho)});
    }
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].rho < 0) {
            const int k = static_cast<int>(i) + 1;
            return OutlineFault{
                k, 0,
                "node " + std::to_string(k) + " has the radius " + plainReal(nodes[i].rho) + ", below 0"};
        }
    const double eps = kResolution * largest;

    // One node for each written position; a wall that comes back the way it
    // went out is taken away.
    std::vector<Node> r;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const int k = static_cast<int>(i) + 1;
        if (!r.empty() && near(nodes[i], r.back().p, eps)) {
            r.back().last = k;
        } else if (r.size() >= 2 && near(nodes[i], r[r.size() - 2].p, eps)) {
            r.pop_back();
            r.back().last = k;
        } else {
            r.push_back({nodes[i], k, k});
        }
    }
    const int m = static_cast<int>(r.size());
    if (m < 3) return std::nullopt;

    // The last node may close the outline on an earlier one.
    std::vector<int> id(m);
    for (int i = 0; i < m; ++i) id[i] = i;
    for (int k = 0; k + 2 < m - 1; ++k)
        if (near(r[m - 1].p, r[k].p, eps)) {
            id[m - 1] = k;
            break;
        }

    // The segments in order of their smallest z, each with its box; only
    // those whose boxes overlap can meet.
    struct Segment {
        double zlow, zhigh, rlow, rhigh;
        int index;
    };
    const int segments = m - 1;
    std::vector<Segment> order(static_cast<std::size_t>(segments));
    for (int i = 0; i < segments; ++i) {
        const ProfilePoint &a = r[i].p, &b = r[i + 1].p;
        order[i] = {std::min(a.z, b.z), std::max(a.z, b.z), std::min(a.rho, b.rho), std::max(a.rho, b.rho),
                    i};
    }
    std::sort(order.begin(), order.end(), [](const Segment& a, const Segment& b) { return a.zlow < b.zlow; });

    std::optional<std::pair<int, int>> worst;  // the first pair in outline order
    bool worstFolds = false;
    for (int oi = 0; oi < segments; ++oi) {
        const Segment& si = order[oi];
        for (int oj = oi + 1; oj < segments && order[oj].zlow <= si.zhigh + eps; ++oj) {
            const Segment& sj = order[oj];
            if (si.rlow > sj.rhigh + eps || sj.rlow > si.rhigh + eps) continue;
            int i = si.index, j = sj.index;
            if (i > j) std::swap(i, j);
            if (worst && std::make_pair(i, j) >= *worst) continue;
            const ProfilePoint &a = r[i].p, &b = r[i + 1].p, &c = r[j].p, &d = r[j + 1].p;
            const bool shares =
                id[i] == id[j] || id[i] == id[j + 1] || id[i + 1] == id[j] || id[i + 1] == id[j + 1];
            bool fault = false;
            if (shares) {
                // Neighbours meet at their common node only: neither far end
                // lies on the other segment.
                const int shared = (id[i] == id[j] || id[i] == id[j + 1]) ? i : i + 1;
                const ProfilePoint& far1 = shared == i ? b : a;
                const ProfilePoint& far2 = (id[j] == id[shared]) ? d : c;
                fault = nearSegment(far1, c, d, eps) || nearSegment(far2, a, b, eps);
            } else {
                fault = segmentsMeet(a, b, c, d, eps);
            }
            if (fault) {
                worst = std::make_pair(i, j);
                worstFolds = shares;
            }
        }
    }
    if (!worst) return std::nullopt;
    const auto [i, j] = *worst;
    OutlineFault f{r[i].last, r[j].last, ""};
    f.text = worstFolds
                 ? "segments " + segmentName(r, i) + " and " + segmentName(r, j) + " run back over each other"
                 : "segment " + segmentName(r, i) + " crosses or touches segment " + segmentName(r, j);
    return f;
}

void requireSimpleOutline(const std::vector<ProfilePoint>& outline) {
    // The nodes as single-precision values: the six digits a profile row
    // keeps move a node by less than a quarter of the resolution, so the
    // rows read back judge the same.
    std::vector<ProfilePoint> nodes;
    nodes.reserve(outline.size());
    for (const ProfilePoint& n : outline) nodes.push_back({sp(n.z), sp(n.rho)});
    if (const std::optional<OutlineFault> f = outlineFault(nodes))
        throw RunError("horn outline: " + f->text + " (no horn has this outline)");
}

}  // namespace horn
