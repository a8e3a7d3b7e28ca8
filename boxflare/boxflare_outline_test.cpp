// The written mesh of a pyramidal horn against its design, read back from
// the mesh and TOR files: the aperture, throat, port and back wall
// rectangles where the design puts them, the outer skin t outside, flat
// four-node patches, and one orientable surface.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "boxflare.hpp"
#include "outline_check.hpp"
#include "tor_reader.hpp"

namespace horn {
namespace {

struct Node {
    double x = 0, y = 0, z = 0;
};

struct Mesh {
    std::vector<Node> nodes;                  // node k + 1 at index k
    std::vector<std::array<int, 4>> patches;  // node numbers
};

Mesh readMesh(const std::string& text) {
    Mesh mesh;
    const std::vector<std::string> lines = tor::splitLines(text);
    auto numbers = [](const std::string& line) {
        std::vector<double> v;
        std::size_t pos = 0;
        while ((pos = line.find_first_not_of(' ', pos)) != std::string::npos) {
            const std::size_t end = line.find(' ', pos);
            v.push_back(tor::number(line.substr(pos, end - pos)).value_or(NAN));
            pos = end;
        }
        return v;
    };
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].rfind("[node]", 0) == 0) {
            const std::vector<double> v = numbers(lines[i + 1]);
            EXPECT_EQ(v.size(), 3u) << lines[i + 1];
            if (v.size() == 3) mesh.nodes.push_back({v[0], v[1], v[2]});
        } else if (lines[i].rfind("[patch]", 0) == 0 && i + 2 < lines.size()) {
            const std::vector<double> v = numbers(lines[i + 2]);
            EXPECT_EQ(v.size(), 4u) << lines[i + 2];
            if (v.size() == 4)
                mesh.patches.push_back({static_cast<int>(v[0]), static_cast<int>(v[1]),
                                        static_cast<int>(v[2]), static_cast<int>(v[3])});
        }
    }
    return mesh;
}

// The patches whose node order runs against patch 1's across the shared
// edges; a failure when the patches form no orientable surface (an edge of
// three patches, or no orientation that agrees everywhere).
std::set<int> patchesAgainstTheFirst(const Mesh& mesh) {
    std::map<std::pair<int, int>, std::vector<std::pair<int, bool>>>
        edges;  // undirected edge -> (patch, forward)
    for (std::size_t k = 0; k < mesh.patches.size(); ++k)
        for (int j = 0; j < 4; ++j) {
            const int a = mesh.patches[k][static_cast<std::size_t>(j)];
            const int b = mesh.patches[k][static_cast<std::size_t>((j + 1) % 4)];
            edges[{std::min(a, b), std::max(a, b)}].push_back({static_cast<int>(k), a < b});
        }
    std::vector<std::vector<std::pair<int, bool>>> next(mesh.patches.size());  // (neighbour, same direction)
    for (const auto& [edge, users] : edges) {
        EXPECT_LE(users.size(), 2u) << "edge " << edge.first << "-" << edge.second
                                    << " of more than two patches";
        if (users.size() != 2) continue;
        const bool same = users[0].second == users[1].second;
        next[static_cast<std::size_t>(users[0].first)].push_back({users[1].first, same});
        next[static_cast<std::size_t>(users[1].first)].push_back({users[0].first, same});
    }
    std::vector<int> flipped(mesh.patches.size(), -1);
    std::vector<int> todo{0};
    flipped[0] = 0;
    while (!todo.empty()) {
        const int k = todo.back();
        todo.pop_back();
        for (const auto& [m, same] : next[static_cast<std::size_t>(k)]) {
            const int want = flipped[static_cast<std::size_t>(k)] ^ (same ? 1 : 0);
            int& f = flipped[static_cast<std::size_t>(m)];
            if (f < 0) {
                f = want;
                todo.push_back(m);
            }
            EXPECT_EQ(f, want) << "patches " << k + 1 << " and " << m + 1 << ": no orientable surface";
        }
    }
    std::set<int> against;
    for (std::size_t k = 0; k < flipped.size(); ++k) {
        EXPECT_GE(flipped[k], 0) << "patch " << k + 1 << " joins no other patch";
        if (flipped[k] == 1) against.insert(static_cast<int>(k) + 1);
    }
    return against;
}

TEST(BoxflareOutline, RectanglesWhereTheDesignPutsThemOnOneOrientableSurface) {
    // The horn of the worked design given by its bell: aperture 95.1 x 139.8,
    // bell length 160, WR-90 waveguide 50 long, back wall 3 behind the port.
    const double B = 95.1, A = 139.8, L = 160, b = 10.16, a = 22.86, W = 50, d = 3;
    for (const double t : {0.0, 2.0}) {
        SCOPED_TRACE("wall thickness " + std::to_string(t));
        const std::string replay = "10.16 22.86 50\n3\n10\n1\n95.1 139.8\n160\n3\n" + std::to_string(t) +
                                   "\nhorn.tor\nhorn.msh\n9 11 3\n1 0 1\n6 6\n";
        const testing::ReplayedRun run = testing::runReplay(kBoxflare, designFlow(boxflareTool), replay);
        ASSERT_EQ(run.result.status, 0) << run.result.err;
        const Mesh mesh = readMesh(run.files.at("horn.msh"));
        ASSERT_EQ(mesh.nodes.size(), t > 0 ? 28u : 16u);
        ASSERT_EQ(mesh.patches.size(), t > 0 ? 25u : 13u);
        const double tol = 1e-5 * (L + W + d);

        // Each cross-section: four corners (+x +y), (-x +y), (-x -y), (+x -y).
        struct Section {
            double halfX, halfY, z;
        };
        std::vector<Section> sections = {
            {B / 2, A / 2, 0}, {b / 2, a / 2, -L}, {b / 2, a / 2, -L - W}, {b / 2, a / 2, -L - W - d}};
        if (t > 0) {
            sections.push_back({B / 2 + t, A / 2 + t, 0});
            sections.push_back({b / 2 + t, a / 2 + t, -L});
            sections.push_back({b / 2 + t, a / 2 + t, -L - W});
        }
        const double sx[4] = {1, -1, -1, 1}, sy[4] = {1, 1, -1, -1};
        for (std::size_t s = 0; s < sections.size(); ++s)
            for (std::size_t c = 0; c < 4; ++c) {
                const Node& n = mesh.nodes[4 * s + c];
                SCOPED_TRACE("node " + std::to_string(4 * s + c + 1));
                EXPECT_NEAR(n.x, sx[c] * sections[s].halfX, tol);
                EXPECT_NEAR(n.y, sy[c] * sections[s].halfY, tol);
                EXPECT_NEAR(n.z, sections[s].z, tol);
            }

        // The port of the TOR file lies at the waveguide's end, -(L + W).
        const tor::Document doc = tor::readTor(run.files.at("horn.tor"));
        const tor::Object* mom = doc.find("mom_horn");
        ASSERT_NE(mom, nullptr);
        const tor::Value* ports = tor::member(*mom, "waveguide_ports");
        ASSERT_TRUE(ports && ports->items.size() == 1);
        const tor::Value* z = tor::field(ports->items[0], "z");
        ASSERT_TRUE(z && !z->words.empty());
        EXPECT_NEAR(tor::number(z->words[0]).value_or(0), -L - W, tol);

        // Every patch flat, its four nodes distinct and taken round its edge.
        for (std::size_t k = 0; k < mesh.patches.size(); ++k) {
            SCOPED_TRACE("patch " + std::to_string(k + 1));
            std::array<Node, 4> q;
            for (std::size_t j = 0; j < 4; ++j) {
                const int n = mesh.patches[k][j];
                ASSERT_TRUE(n >= 1 && n <= static_cast<int>(mesh.nodes.size()));
                q[j] = mesh.nodes[static_cast<std::size_t>(n - 1)];
            }
            auto sub = [](Node p, Node o) { return Node{p.x - o.x, p.y - o.y, p.z - o.z}; };
            auto cross = [](Node u, Node v) {
                return Node{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
            };
            auto dot = [](Node u, Node v) { return u.x * v.x + u.y * v.y + u.z * v.z; };
            // The two halves of the quadrilateral turn the same way (not a bow tie) ...
            const Node n1 = cross(sub(q[1], q[0]), sub(q[2], q[0]));
            const Node n2 = cross(sub(q[2], q[0]), sub(q[3], q[0]));
            EXPECT_GT(dot(n1, n2), 0);
            // ... and the fourth node lies in the plane of the first three.
            EXPECT_NEAR(dot(n1, sub(q[3], q[0])) / std::sqrt(dot(n1, n1)), 0, tol);
        }

        // One orientable surface.  The node orders of the waveguide and the
        // section behind the port (patches 6 to 12) and of the outer bell
        // (18 to 21) run the other way round from their neighbours, as the
        // patch list of the mesh format has them and existing mesh files
        // hold them.
        std::set<int> against{6, 7, 8, 9, 10, 11, 12};
        if (t > 0) against.insert({18, 19, 20, 21});
        EXPECT_EQ(patchesAgainstTheFirst(mesh), against);
    }
}

}  // namespace
}  // namespace horn
