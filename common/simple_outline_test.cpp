#include "simple_outline.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <random>

#include "numform.hpp"
#include "run.hpp"

namespace horn {
namespace {

using Nodes = std::vector<ProfilePoint>;

// The conical horn of the worked example (r0 0.5, w0 1, Ra 2, 45 degrees,
// t 0.1, inches), and the same horn with a wall of thickness 0.
const Nodes kCone = {{-2.5, 0.5},     {-1.5, 0.5}, {0, 2},   {-0.0707107, 2.07071},
                     {-1.53827, 0.6}, {-2.6, 0.6}, {-2.6, 0}};
const Nodes kConeNoWall = {{-2.5, 0.5}, {-1.5, 0.5}, {5.96046e-08, 2}, {-2.38419e-07, 2},
                           {-1.5, 0.5}, {-2.5, 0.5}, {-2.5, 0}};
// The slant-slot corrugated horn of the worked example: its outer wall
// ends on the port plane at the bore (row 18 repeats row 3).
const Nodes kCorrugated = {{-2.8321, 0},     {-2.8321, 0.5},    {-2.7321, 0.5},    {-1.7321, 0.5},
                           {-1.2990, 0.75},  {-1.4490, 1.0098}, {-1.0160, 1.2598}, {-0.8660, 1.0},
                           {-0.6495, 1.125}, {-0.7495, 1.2982}, {-0.3165, 1.5482}, {-0.2165, 1.375},
                           {0, 1.5},         {-0.2, 1.8464},    {-1.7490, 1.1830}, {-1.7490, 0.7},
                           {-2.7321, 0.7},   {-2.7321, 0.5}};

TEST(OutlineCheck, HornsThatCanExistPass) {
    EXPECT_FALSE(outlineFault(kCone));
    EXPECT_FALSE(outlineFault(kConeNoWall));
    EXPECT_FALSE(outlineFault(kCorrugated));
}

TEST(OutlineCheck, FaultsNameTheFirstOffendingPair) {
    struct Case {
        Nodes nodes;
        int first, second;
        const char* text;
    } cases[] = {
        // The waveguide ends in front of the aperture: the bore crosses the cone.
        {{{-1, 1}, {2, 1}, {1, 0.5}, {1, 2}}, 1, 3, "segment 1-2 crosses or touches segment 3-4"},
        // A corner of the outline lies on an earlier segment.
        {{{0, 1}, {2, 1}, {2, 2}, {1, 1}, {1, 0}}, 1, 3, "segment 1-2 crosses or touches segment 3-4"},
        // The outline turns back along itself.
        {{{0, 1}, {2, 1}, {1, 1}, {1, 3}}, 1, 2, "segments 1-2 and 2-3 run back over each other"},
        // The outer skin of a negative wall inside the bore.
        {{{0, 1}, {1, 1}, {2, 3}, {2.1, 2.9}, {1, 0.8}, {-0.1, 0.8}, {-0.1, -0.2}},
         7,
         0,
         "node 7 has the radius -0.2, below 0"},
        // The outline may close on an earlier node, but only with its last one.
        {{{0, 1}, {1, 1}, {2, 1.5}, {2, 0.5}, {1, 1}, {1, 2}},
         1,
         4,
         "segment 1-2 crosses or touches segment 4-5"},
    };
    for (const Case& c : cases) {
        const std::optional<OutlineFault> f = outlineFault(c.nodes);
        ASSERT_TRUE(f) << c.text;
        EXPECT_EQ(f->text, c.text);
        EXPECT_EQ(f->first, c.first) << c.text;
        EXPECT_EQ(f->second, c.second) << c.text;
    }
}

// The report on an outline that cannot exist names the parts that meet, as
// the tool named them with the answers that set them, after the segments.
TEST(OutlineCheck, ReportsNameThePartsThatMeet) {
    const std::vector<OutlinePart> parts = {
        {1, "the bore (radius 1)"}, {2, "the flare (aperture 2)"}, {3, "the wall"}};
    struct Case {
        Nodes nodes;
        const char* report;
    } cases[] = {
        {{{-1, 1}, {2, 1}, {1, 0.5}, {1, 2}},
         "horn outline: the bore (radius 1) crosses or touches the wall (segment 1-2 crosses or touches "
         "segment "
         "3-4); no horn has this outline"},
        {{{0, 1}, {2, 1}, {1, 1}, {1, 3}},
         "horn outline: the bore (radius 1) runs back over the flare (aperture 2) (segments 1-2 and 2-3 run "
         "back "
         "over each other); no horn has this outline"},
        {{{0, 1}, {1, 1}, {2, 3}, {2.1, 2.9}, {1, 0.8}, {-0.1, 0.8}, {-0.1, -0.2}},
         "horn outline: node 7 has the radius -0.2, below 0, on the wall; no horn has this outline"},
        {{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {2.5, 1}, {2.5, 2}},
         "horn outline: the wall runs back over itself (segments 3-4 and 4-5 run back over each other); no "
         "horn "
         "has this outline"},
    };
    for (const Case& c : cases) {
        try {
            requireSimpleOutline(c.nodes, parts);
            ADD_FAILURE() << c.report;
        } catch (const RunError& e) {
            EXPECT_STREQ(e.what(), c.report);
        }
    }
}

// The rule as first written, every pair of segments against every other:
// the reference the check must agree with on every outline, faulty or not.
namespace reference {

bool near(const ProfilePoint& a, const ProfilePoint& b, double eps) {
    return std::fabs(a.z - b.z) <= eps && std::fabs(a.rho - b.rho) <= eps;
}

double cross(const ProfilePoint& o, const ProfilePoint& a, const ProfilePoint& b) {
    return (a.z - o.z) * (b.rho - o.rho) - (a.rho - o.rho) * (b.z - o.z);
}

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
    auto apart = [eps](double u, double v, double dz, double dr) {
        const double margin2 = eps * eps * (dz * dz + dr * dr);
        return ((u > 0 && v > 0) || (u < 0 && v < 0)) && u * u > margin2 && v * v > margin2;
    };
    if (apart(o1, o2, b.z - a.z, b.rho - a.rho) || apart(o3, o4, d.z - c.z, d.rho - c.rho)) return false;
    if (((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0))) return true;
    return nearSegment(a, c, d, eps) || nearSegment(b, c, d, eps) || nearSegment(c, a, b, eps) ||
           nearSegment(d, a, b, eps);
}

std::optional<OutlineFault> fault(const Nodes& nodes) {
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
    const double eps = 2e-5 * largest;
    struct Node {
        ProfilePoint p;
        int first, last;
    };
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
    std::vector<int> id(m);
    for (int i = 0; i < m; ++i) id[i] = i;
    for (int k = 0; k + 2 < m - 1; ++k)
        if (near(r[m - 1].p, r[k].p, eps)) {
            id[m - 1] = k;
            break;
        }
    for (int i = 0; i + 1 < m; ++i)
        for (int j = i + 1; j + 1 < m; ++j) {
            const ProfilePoint &a = r[i].p, &b = r[i + 1].p, &c = r[j].p, &d = r[j + 1].p;
            // Only segments whose boxes, grown by eps, overlap are compared.
            if (std::max(c.z, d.z) + eps < std::min(a.z, b.z) ||
                std::max(a.z, b.z) + eps < std::min(c.z, d.z) ||
                std::min(a.rho, b.rho) > std::max(c.rho, d.rho) + eps ||
                std::min(c.rho, d.rho) > std::max(a.rho, b.rho) + eps)
                continue;
            const bool shares =
                id[i] == id[j] || id[i] == id[j + 1] || id[i + 1] == id[j] || id[i + 1] == id[j + 1];
            bool meet = false;
            if (shares) {
                const int shared = (id[i] == id[j] || id[i] == id[j + 1]) ? i : i + 1;
                const ProfilePoint& far1 = shared == i ? b : a;
                const ProfilePoint& far2 = (id[j] == id[shared]) ? d : c;
                meet = nearSegment(far1, c, d, eps) || nearSegment(far2, a, b, eps);
            } else {
                meet = segmentsMeet(a, b, c, d, eps);
            }
            if (!meet) continue;
            auto name = [&r](int k) {
                return std::to_string(r[k].last) + "-" + std::to_string(r[k + 1].first);
            };
            return OutlineFault{r[i].last, r[j].last,
                                shares
                                    ? "segments " + name(i) + " and " + name(j) + " run back over each other"
                                    : "segment " + name(i) + " crosses or touches segment " + name(j)};
        }
    return std::nullopt;
}

}  // namespace reference

// Outlines of every kind for the comparison with the reference: random
// polygonal lines on a coarse lattice (collinear runs, touching corners,
// walls of thickness 0), corrugated horns with one node moved, nodes and
// walls shifted by about the resolution, closing nodes.
class OutlineMaker {
public:
    Nodes next() {
        Nodes nodes;
        switch (whole(0, 5)) {
            case 0:
                nodes = lattice();
                break;
            case 1:
                nodes = lattice();
                shake(nodes, resolution(nodes) * real(0, 2));
                break;
            case 2:
                nodes = horn();
                break;
            case 3:
                nodes = horn();
                move(nodes);
                break;
            case 4:
                nodes = horn();
                fold(nodes);
                break;
            default:
                // Every test on its edge: the resolution is exactly 1.
                nodes = lattice();
                for (ProfilePoint& n : nodes) n = {n.z, 50000 - std::fabs(n.rho)};
                nodes[0].rho = 50000;
                if (whole(0, 1) == 0) {
                    const ProfilePoint n = nodes[static_cast<std::size_t>(whole(0, int(nodes.size()) - 1))];
                    nodes.push_back({n.z + whole(-1, 1), n.rho - whole(0, 1)});
                }
                return nodes;
        }
        if (whole(0, 5) == 0) close(nodes);
        const double scale = std::pow(10.0, whole(-3, 4));
        for (ProfilePoint& n : nodes) n = {n.z * scale, n.rho * scale};
        return nodes;
    }

private:
    std::mt19937 gen_{20261220};

    int whole(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen_); }
    double real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(gen_); }
    static double resolution(const Nodes& nodes) {
        double largest = 0;
        for (const ProfilePoint& n : nodes) largest = std::max({largest, std::fabs(n.z), std::fabs(n.rho)});
        return 2e-5 * largest;
    }

    Nodes lattice() {
        Nodes nodes(static_cast<std::size_t>(whole(3, 14)));
        const int size = whole(2, 6);
        for (ProfilePoint& n : nodes)
            n = {double(whole(-size, size)), double(whole(whole(0, 9) == 0 ? -1 : 0, size))};
        // Now and then a wall of thickness 0: back over the last few nodes.
        if (whole(0, 3) == 0) {
            const std::size_t count = nodes.size(), back = static_cast<std::size_t>(whole(1, 3));
            for (std::size_t k = 1; k <= back && k < count; ++k) nodes.push_back(nodes[count - 1 - k]);
        }
        return nodes;
    }

    // A corrugated horn: the bore, slots with walls leaning either way,
    // the aperture, the outer wall back in one to three segments, the back
    // plate and the step down to the bore, closing on its second node.
    Nodes horn() {
        const double bore = real(0.5, 2), depth = real(0.3, 1.5), width = real(0.05, 0.5),
                     tooth = real(0.02, 0.5);
        const double flare = real(0, 0.3), lean = real(-0.2, 0.2) * width, wall = real(0.02, 0.5);
        Nodes nodes = {{-2, bore}, {-1, bore}, {0, bore}};
        double z = 0, rho = bore;
        const int slots = whole(1, whole(0, 3) == 0 ? 150 : 12);
        for (int k = 0; k < slots; ++k) {
            nodes.push_back({z + lean, rho + depth});
            nodes.push_back({z + width - lean, rho + depth});
            nodes.push_back({z + width, rho + flare * width});
            z += width + tooth;
            rho += flare * (width + tooth);
            nodes.push_back({z, rho});
        }
        const double outer = rho + depth + wall;
        nodes.push_back({z, outer});
        const int pieces = whole(1, 3);
        for (int k = 1; k <= pieces; ++k)
            nodes.push_back(
                {z - (z + wall) * k / pieces, outer - (outer - bore - depth - wall) * k / pieces});
        nodes.push_back({-wall, bore + wall});
        nodes.push_back({-1, bore + wall});
        nodes.push_back({-1, bore});  // on node 2
        return nodes;
    }

    void shake(Nodes& nodes, double size) {
        for (ProfilePoint& n : nodes)
            if (whole(0, 2) == 0) n = {n.z + real(-size, size), std::fabs(n.rho + real(-size, size))};
    }

    // One node moved: by about the resolution, a slot's width or anywhere.
    void move(Nodes& nodes) {
        ProfilePoint& n = nodes[static_cast<std::size_t>(whole(0, int(nodes.size()) - 1))];
        const double size = std::array{resolution(nodes) * 1.5, 0.1, 1.0, 3.0}[whole(0, 3)];
        n = {n.z + real(-size, size), n.rho + real(-size, size)};
    }

    // Out and back the same way from one node, the way back off by up to
    // twice the resolution.
    void fold(Nodes& nodes) {
        const std::size_t at = static_cast<std::size_t>(whole(1, int(nodes.size()) - 2));
        const ProfilePoint n = nodes[at];
        const double size = resolution(nodes) * real(0, 2);
        const ProfilePoint out = {n.z + real(-1, 1), n.rho + real(0, 1)};
        nodes.insert(nodes.begin() + at + 1, {out, {n.z + real(-size, size), n.rho + real(-size, size)}});
    }

    // The last node on, or about the resolution from, an earlier one.
    void close(Nodes& nodes) {
        const ProfilePoint n = nodes[static_cast<std::size_t>(whole(0, int(nodes.size()) - 1))];
        const double size = resolution(nodes) * real(0, 1.5);
        nodes.push_back({n.z + real(-size, size), n.rho + real(-size, size)});
    }
};

std::string listed(const Nodes& nodes) {
    std::string s;
    char buf[64];
    for (const ProfilePoint& n : nodes) {
        std::snprintf(buf, sizeof buf, "{%.17g, %.17g} ", n.z, n.rho);
        s += buf;
    }
    return s;
}

TEST(OutlineCheck, AgreesWithEveryPairAgainstEveryOther) {
    OutlineMaker maker;
    int sound = 0, negative = 0, crossing = 0, folding = 0, closing = 0, written = 0;
    for (int run = 0; run < 40000; ++run) {
        const Nodes nodes = maker.next();
        const std::optional<OutlineFault> want = reference::fault(nodes), got = outlineFault(nodes);
        ASSERT_EQ(bool(got), bool(want)) << listed(nodes);
        if (want) {
            ASSERT_EQ(got->text, want->text) << listed(nodes);
            ASSERT_EQ(got->first, want->first) << listed(nodes);
            ASSERT_EQ(got->second, want->second) << listed(nodes);
        }
        // As written: the nodes rounded to single precision, then to the
        // six digits of a profile field, read back as a reader reads them.
        Nodes rounded;
        for (const ProfilePoint& n : nodes) {
            const auto field = [](double v) {
                return std::strtod(fileE(sp(v), 15, 5, "x").c_str(), nullptr);
            };
            rounded.push_back({field(n.z), field(n.rho)});
        }
        const std::optional<OutlineFault> wantWritten = reference::fault(rounded);
        try {
            requireSimpleOutline(nodes);
            ASSERT_FALSE(wantWritten) << listed(nodes);
        } catch (const RunError& e) {
            ASSERT_TRUE(wantWritten) << listed(nodes);
            ASSERT_EQ(e.what(), "horn outline: " + wantWritten->text + " (no horn has this outline)");
        }
        if (bool(want) != bool(wantWritten) || (want && want->text != wantWritten->text)) ++written;
        if (!want) {
            ++sound;
        } else if (want->second == 0) {
            ++negative;
        } else {
            ++(want->text.find("run back") != std::string::npos ? folding : crossing);
            if (want->second == int(nodes.size()) - 1) ++closing;
        }
    }
    // Every verdict came up often enough to count.
    EXPECT_GT(sound, 9000);
    EXPECT_GT(negative, 1000);
    EXPECT_GT(crossing, 9000);
    EXPECT_GT(folding, 400);
    EXPECT_GT(closing, 600);
    EXPECT_GT(written, 25);
    std::printf(
        "sound %d, radius below 0 %d, crossing %d, running back %d, at the last segment %d, "
        "changed by the rounding %d\n",
        sound, negative, crossing, folding, closing, written);
}

TEST(OutlineCheck, JudgesTheOutlineAsWritten) {
    // A wall thinner than the written digits lies on the surface.
    EXPECT_NO_THROW(requireSimpleOutline(Nodes{{0, 1}, {2, 1}, {2, 1.000001}, {0, 1.000001}, {0, 0}}));
    try {
        requireSimpleOutline(Nodes{{-1, 1}, {2, 1}, {1, 0.5}, {1, 2}});
        FAIL();
    } catch (const RunError& e) {
        EXPECT_STREQ(e.what(),
                     "horn outline: segment 1-2 crosses or touches segment 3-4 (no horn has this outline)");
    }
}

}  // namespace
}  // namespace horn
