#include "simple_outline.hpp"

#include <gtest/gtest.h>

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
