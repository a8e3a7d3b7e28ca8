#include "simple_outline.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "numform.hpp"
#include "run.hpp"

namespace horn {

namespace {

// Nodes closer than this share one written value: six significant digits
// of the largest coordinate, with room for one step of rounding each.
constexpr double kResolution = 2e-5;

bool near(const ProfilePoint& a, const ProfilePoint& b, double eps) {
    return std::fabs(a.z - b.z) <= eps && std::fabs(a.rho - b.rho) <= eps;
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

// The line through a segment a-b.  `side` is a cross product: the
// distance of p from the line times the segment's length, and `margin2`
// eps squared times the length squared.
struct Line {
    ProfilePoint a;
    double dz, dr, margin2;

    Line(const ProfilePoint& from, const ProfilePoint& to, double eps)
        : a(from), dz(to.z - from.z), dr(to.rho - from.rho), margin2(eps * eps * (dz * dz + dr * dr)) {}
    double side(const ProfilePoint& p) const { return dz * (p.rho - a.rho) - dr * (p.z - a.z); }
    // Both ends of a segment on one side, farther than eps: it stays apart
    // from the segment of the line.
    bool clears(double u, double v) const {
        return ((u > 0 && v > 0) || (u < 0 && v < 0)) && u * u > margin2 && v * v > margin2;
    }
};

inline bool segmentsMeet(const ProfilePoint& a, const ProfilePoint& b, const ProfilePoint& c,
                         const ProfilePoint& d, double eps) {
    // The later segment's line first: in a horn it is mostly the long
    // outer wall, which the short segments of the inner wall clear.
    const Line cd(c, d, eps);
    const double o3 = cd.side(a), o4 = cd.side(b);
    if (cd.clears(o3, o4)) return false;
    const Line ab(a, b, eps);
    const double o1 = ab.side(c), o2 = ab.side(d);
    if (ab.clears(o1, o2)) return false;
    if (((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0))) return true;
    return nearSegment(a, c, d, eps) || nearSegment(b, c, d, eps) || nearSegment(c, a, b, eps) ||
           nearSegment(d, a, b, eps);
}

// A node of the outline as judged: its position in the coordinate type
// the outline is judged in (float: as written), and the number (from 1) of
// the first given node merged into it.  The last node merged into it is
// the one before the next node's first.
template <class T>
struct Node {
    T z, rho;
    int first;
    ProfilePoint p() const { return {z, rho}; }
};

// Sorts `order` (the numbers 0..count-1) by `key`.  Outlines come as runs
// (the inner wall out to the aperture, its slot walls leaning back or
// forth, the outer wall back): the
// runs are taken as they come, the descending ones reversed, and
// neighbouring runs merged until one is left, each merge galloping over
// the stretches of one run that go before the next element of the other.
// Linear on such outlines, n log n on any other.
template <class Key>
void sortByRuns(std::vector<int>& order, int count, Key key) {
    order.resize(static_cast<std::size_t>(count));
    int* const a = order.data();
    std::vector<int> bounds;  // where the runs begin, and the end
    bounds.reserve(16);
    bounds.push_back(0);
    for (int s = 0; s < count;) {
        int e = s + 1;
        a[s] = s;
        auto prev = key(s);
        if (e < count && key(e) < prev) {
            for (; e < count && key(e) <= prev; ++e) prev = key(a[e] = e);
            std::reverse(a + s, a + e);
        } else {
            for (; e < count && key(e) >= prev; ++e) prev = key(a[e] = e);
        }
        bounds.push_back(e);
        s = e;
    }
    auto less = [&key](int x, int y) { return key(x) < key(y); };
    std::vector<int> later;  // the later run of a merge
    while (bounds.size() > 2) {
        std::size_t kept = 1;
        for (std::size_t t = 0; t + 2 < bounds.size(); t += 2) {
            const int lo = bounds[t], mid = bounds[t + 1], hi = bounds[t + 2];
            bounds[kept++] = hi;
            if (!less(a[mid], a[mid - 1])) continue;
            // From the back: each element of the later run goes after the
            // elements of the earlier run above it.
            later.assign(a + mid, a + hi);
            int i = mid, out = hi;
            for (int j = hi - mid; j > 0;) {
                const int v = later[--j];
                int above = i, step = 1;
                while (above - step >= lo && less(v, a[above - step])) {
                    above -= step;
                    step *= 2;
                }
                int* const from = std::upper_bound(a + std::max(lo, above - step), a + above, v, less);
                const int moved = static_cast<int>(a + i - from);
                std::copy_backward(from, a + i, a + out);
                out -= moved;
                i -= moved;
                a[--out] = v;
                if (i == lo) {
                    std::copy(later.begin(), later.begin() + j, a + lo);
                    break;
                }
            }
        }
        if (bounds.size() % 2 == 0) bounds[kept++] = bounds.back();
        bounds.resize(kept);
    }
}

// The outline's first fault, judging the nodes as values of T: each
// coordinate as given, or (`written`) as a profile row holds it: in single
// precision, then to the six digits of its field, as a reader takes it back
// (the digits can move a node of a very large horn across the resolution,
// so the outline is judged on them).
template <class T>
std::optional<OutlineFault> judge(const std::vector<ProfilePoint>& nodes, bool written) {
    auto taken = [written](double x) { return written ? writtenE5(sp(x)) : x; };
    // The nodes as judged, merged in place below.
    const std::size_t count = nodes.size();
    const std::unique_ptr<Node<T>[]> merged = std::make_unique_for_overwrite<Node<T>[]>(count);
    Node<T>* const r = merged.get();
    T largest = 0;
    bool below = false;
    for (std::size_t i = 0; i < count; ++i) {
        const T z = static_cast<T>(taken(nodes[i].z)), rho = static_cast<T>(taken(nodes[i].rho));
        if (!std::isfinite(z) || !std::isfinite(rho)) return std::nullopt;
        largest = std::max(largest, std::max(std::fabs(z), std::fabs(rho)));
        below |= rho < 0;
        r[i] = {z, rho, static_cast<int>(i) + 1};
    }
    if (below)
        for (std::size_t i = 0; i < count; ++i)
            if (const double rho = r[i].rho; rho < 0) {
                const int k = static_cast<int>(i) + 1;
                return OutlineFault{
                    k, 0, "node " + std::to_string(k) + " has the radius " + plainReal(rho) + ", below 0"};
            }
    const double eps = kResolution * largest;

    // Neighbours a-b and b-c meet at their common node only: neither far
    // end lies on the other segment.  The far ends are more than eps from
    // the common node; where the corner is not too sharp (90 degrees or
    // more) or not too flat (its sides' cross product well above eps times
    // the longer side) neither lies within eps of the other side, with a
    // margin far above the rounding of these sums.
    const bool scaled = largest >= 1e-30 && largest <= 1e30;  // no sum below or above the doubles
    const double clear2 = eps * eps * (1 + 1e-6);
    // The corner at b, with u = a - b and v = c - b.
    auto folds = [scaled, clear2, eps](const ProfilePoint& a, const ProfilePoint& b, const ProfilePoint& c,
                                       double uz, double ur, double uu, double vz, double vr, double vv) {
        if (scaled && uu > clear2 && vv > clear2) {
            const double across = uz * vr - ur * vz;
            if (across * across > clear2 * std::max(uu, vv) || uz * vz + ur * vr <= 0) return false;
        }
        return nearSegment(a, b, c, eps) || nearSegment(c, a, b, eps);
    };

    // One node for each written position; a wall that comes back the way it
    // went out is taken away.  Each corner is judged as its second side
    // comes: the first that folds is at r[foldAt + 1], unless a wall coming
    // back takes it away (the corners before it were judged sound).
    int m = 0, foldAt = -1;
    ProfilePoint last, beforeLast;  // the positions of r[m - 1] and r[m - 2]
    double uz = 0, ur = 0, uu = 0;  // beforeLast - last, and its length squared
    for (std::size_t i = 0; i < count; ++i) {
        const Node<T> n = r[i];
        const ProfilePoint p = n.p();
        const double vz = p.z - last.z, vr = p.rho - last.rho;
        if (m >= 1 && std::fabs(vz) <= eps && std::fabs(vr) <= eps) continue;  // near the last
        if (m >= 2 && near(p, beforeLast, eps)) {
            --m;
            if (foldAt + 2 >= m) foldAt = -1;
            last = beforeLast;
            if (m >= 2) {
                beforeLast = r[m - 2].p();
                uz = beforeLast.z - last.z;
                ur = beforeLast.rho - last.rho;
                uu = uz * uz + ur * ur;
            }
        } else {
            const double vv = vz * vz + vr * vr;
            if (m >= 2 && foldAt < 0 && folds(beforeLast, last, p, uz, ur, uu, vz, vr, vv)) foldAt = m - 2;
            r[m++] = n;
            beforeLast = last;
            last = p;
            uz = -vz;
            ur = -vr;
            uu = vv;
        }
    }
    if (m < 3) return std::nullopt;

    // The last node may close the outline on an earlier one.
    int closesOn = m - 1;
    for (int k = 0; k + 2 < m - 1; ++k)
        if (near(last, r[k].p(), eps)) {
            closesOn = k;
            break;
        }

    // The first pair in outline order that meets (none: past every pair).
    int worstI = foldAt >= 0 ? foldAt : m, worstJ = foldAt >= 0 ? foldAt + 1 : m;
    bool worstFolds = foldAt >= 0;

    // The other pairs: the segments in order of their smallest z, each
    // against the earlier ones that still reach it in z (the active ones)
    // and overlap its box in rho.
    const int segments = m - 1;
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(segments));
    sortByRuns(order, segments, [r](int s) { return std::min(r[s].z, r[s + 1].z); });
    struct Active {
        double zreach, rlow, rreach;  // the box, with eps added to its upper ends
        int segment;
    };
    std::vector<Active> activeStore(16);
    Active* active = activeStore.data();
    std::size_t activeCount = 0;
    // The line of the last active segment compared (the outer wall of a
    // horn, mostly): a segment that clears it does not meet it.
    int linedSegment = -1;
    Line line(r[0].p(), r[1].p(), eps);
    for (const int s : order) {
        const ProfilePoint p0 = r[s].p(), p1 = r[s + 1].p();
        const double zlow = std::min(p0.z, p1.z), rlow = std::min(p0.rho, p1.rho);
        const double zreach = std::max(p0.z, p1.z) + eps, rreach = std::max(p0.rho, p1.rho) + eps;
        Active *e = active, *last = e + activeCount;
        while (e != last) {
            if (e->zreach < zlow) {  // ends before this and every later segment
                *e = *--last;
                continue;
            }
            const Active& x = *e++;
            if (static_cast<unsigned>(x.segment - s + 1) <= 2) continue;  // neighbours: judged above
            if (x.rlow > rreach || rlow > x.rreach) continue;
            // The last segment and one that ends on its closing node run
            // back over each other where a far end lies on the other; any
            // other two meet where they cross or touch.
            const bool withLast = s == m - 2 || x.segment == m - 2;
            if (!withLast) {
                if (linedSegment != x.segment) {
                    line = Line(r[x.segment].p(), r[x.segment + 1].p(), eps);
                    linedSegment = x.segment;
                }
                if (line.clears(line.side(p0), line.side(p1))) continue;
            }
            const int i = std::min(x.segment, s), j = std::max(x.segment, s);
            if (i > worstI || (i == worstI && j >= worstJ)) continue;
            const bool shares = withLast && (closesOn == i || closesOn == i + 1);
            const ProfilePoint a0 = r[i].p(), a1 = r[i + 1].p(), b0 = r[j].p(), b1 = r[j + 1].p();
            if (shares ? nearSegment(closesOn == i ? a1 : a0, b0, b1, eps) || nearSegment(b0, a0, a1, eps)
                       : segmentsMeet(a0, a1, b0, b1, eps)) {
                worstI = i;
                worstJ = j;
                worstFolds = shares;
            }
        }
        activeCount = static_cast<std::size_t>(last - active);
        if (activeCount == activeStore.size()) {
            activeStore.resize(2 * activeCount);
            active = activeStore.data();
        }
        active[activeCount++] = {zreach, rlow, rreach, s};
    }
    if (worstI == m) return std::nullopt;
    // Segment k runs from the last node merged into node k to the first
    // merged into node k + 1, the node just before it.
    auto name = [r](int k) {
        return std::to_string(r[k + 1].first - 1) + "-" + std::to_string(r[k + 1].first);
    };
    OutlineFault f{r[worstI + 1].first - 1, r[worstJ + 1].first - 1, ""};
    f.text = worstFolds ? "segments " + name(worstI) + " and " + name(worstJ) + " run back over each other"
                        : "segment " + name(worstI) + " crosses or touches segment " + name(worstJ);
    return f;
}

}  // namespace

std::optional<OutlineFault> outlineFault(const std::vector<ProfilePoint>& nodes) {
    return judge<double>(nodes, false);
}

void requireSimpleOutline(const std::vector<ProfilePoint>& outline, const std::vector<OutlinePart>& parts) {
    requireSimpleOutline(outline, [&parts] { return parts; });
}

void requireSimpleOutline(const std::vector<ProfilePoint>& outline,
                          const std::function<std::vector<OutlinePart>()>& partsOf) {
    const std::optional<OutlineFault> f = judge<double>(outline, true);
    if (!f) return;
    const std::vector<OutlinePart> parts = partsOf();
    if (parts.empty()) requireSimpleOutline(outline);
    // The part of the segment (or node) from node n.
    auto partOf = [&parts](int n) -> const std::string& {
        const OutlinePart* p = &parts.front();
        for (const OutlinePart& q : parts)
            if (q.from <= n) p = &q;
        return p->name;
    };
    std::string text;
    if (f->second == 0) {
        text = f->text + ", on " + partOf(f->first);
    } else {
        const std::string& a = partOf(f->first);
        const std::string& b = partOf(f->second);
        const bool folds = f->text.find("run back") != std::string::npos;
        const std::string meet = folds ? " runs back over " : " crosses or touches ";
        text = a + meet + (a == b ? "itself" : b) + " (" + f->text + ")";
    }
    throw RunError("horn outline: " + text + "; no horn has this outline");
}

void requireSimpleOutline(const std::vector<ProfilePoint>& outline) {
    if (const std::optional<OutlineFault> f = judge<double>(outline, true))
        throw RunError("horn outline: " + f->text + " (no horn has this outline)");
}

}  // namespace horn
