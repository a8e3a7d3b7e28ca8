#include "horn_variables.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "objective.hpp"
#include "run.hpp"
#include "simple_outline.hpp"
#include "units.hpp"

namespace horn::opt {
namespace {

// The 16.25 dB Potter horn of stepflare's gain example (mm): guide 11.5 mm
// for 30 mm, taper to the step at z = -117.971 (15.2894 to 19.4865 mm),
// flare to the aperture radius 36.439 mm at z = 0, wall 1 mm.
HornModel potterHorn() {
    HornModel h;
    h.unit = kMillimetre;
    h.geometryName = "potter_cir_horn";
    h.outline = {{-177.178, 11.5},      {-147.178, 11.5},      {-117.971, 15.2894}, {-117.971, 19.4865},
                 {7.62939e-06, 36.439}, {7.62939e-06, 37.439}, {-118.971, 20.4865}, {-118.971, 16.2894},
                 {-147.178, 12.5},      {-178.178, 12.5},      {-178.178, 0}};
    h.port.z = -177.178;
    return h;
}

// A corrugated horn of four vertical slots 3 mm wide and 8 mm deep on 5 mm
// pitch, teeth 2 mm, in a 10 mm bore, outer wall at 25 mm.
HornModel corrugatedHorn() {
    HornModel h;
    h.unit = kMillimetre;
    h.geometryName = "corrug_cir_horn";
    h.outline = {{-30, 0}, {-30, 10}, {-20, 10}};
    for (int k = 0; k < 4; ++k) {
        const double z = -20 + 5 * k;
        for (const ProfilePoint& p :
             std::vector<ProfilePoint>{{z, 18}, {z + 3, 18}, {z + 3, 10}, {z + 5, 10}})
            h.outline.push_back(p);
    }
    for (const ProfilePoint& p : std::vector<ProfilePoint>{{0, 25}, {-32, 25}, {-32, 0}})
        h.outline.push_back(p);
    h.port.z = -30;
    return h;
}

std::vector<double> designValues(const std::vector<Variable>& v) {
    std::vector<double> x;
    for (const Variable& var : v) x.push_back(var.value);
    return x;
}

TEST(HornVariables, ThePotterStepMovesWithItsOuterWallAndTheApertureStaysInItsPlane) {
    const HornModel h = potterHorn();
    ASSERT_FALSE(outlineFault(h.outline));
    const std::vector<Variable> v = hornVariables(h, {}, "potter.tor");
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].name, "step_z");
    std::vector<double> x = designValues(v);
    EXPECT_EQ(movedOutline(h.outline, v, x).size(), 11u);
    for (std::size_t i = 0; i < 11; ++i) {
        EXPECT_EQ(movedOutline(h.outline, v, x)[i].z, h.outline[i].z);
        EXPECT_EQ(movedOutline(h.outline, v, x)[i].rho, h.outline[i].rho);
    }
    for (const Variable& var : v) {
        EXPECT_LE(var.low, var.value) << var.name;
        EXPECT_GE(var.high, var.value) << var.name;
    }
    // The step 5 mm towards the aperture: the wall keeps its 1 mm thickness.
    x[0] += 5;
    x[1] += 1;  // step_inner_radius
    std::vector<ProfilePoint> o = movedOutline(h.outline, v, x);
    EXPECT_NEAR(o[2].z, -112.971, 1e-9);
    EXPECT_NEAR(o[7].z - o[2].z, -1, 1e-9);
    EXPECT_NEAR(o[7].rho - o[2].rho, 1, 1e-9);
    EXPECT_EQ(o[4].z, h.outline[4].z);
    // A longer flare moves everything behind it, and the port, back.
    x = designValues(v);
    x[3] += 10;
    o = movedOutline(h.outline, v, x);
    EXPECT_EQ(o[4].z, h.outline[4].z);
    EXPECT_NEAR(o[0].z, h.outline[0].z - 10, 1e-9);
    EXPECT_NEAR(movedPortZ(h.port.z, v, x), h.port.z - 10, 1e-9);
    EXPECT_NEAR(hornLength(candidateHorn(h, v, x), o), hornLength(h, h.outline) + 10, 1e-9);
}

TEST(HornVariables, SlotDepthsFollowTheirCurveAndTheConverterSlotsMoveAlone) {
    const HornModel h = corrugatedHorn();
    ASSERT_FALSE(outlineFault(h.outline));
    VariableSettings s;
    s.depthPoints = 2;
    s.converterSlots = 1;
    const std::vector<Variable> v = hornVariables(h, s, "ring.tor");
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].name, "depth_1");
    EXPECT_EQ(v[2].name, "first_depth_1");
    EXPECT_DOUBLE_EQ(v[0].value, 8);
    // The outer wall at 25 mm leaves 7 mm, less a tenth.
    EXPECT_NEAR(v[0].high, 8 + 0.9 * 7, 1e-9);
    // The curve's far end 2 mm deeper: the last slot 2 mm, the first none,
    // the middle ones a third and two thirds of it (two control points).
    std::vector<double> x = designValues(v);
    x[1] += 2;
    const std::vector<ProfilePoint> o = movedOutline(h.outline, v, x);
    const double bottoms[4] = {o[3].rho, o[7].rho, o[11].rho, o[15].rho};
    EXPECT_NEAR(bottoms[0], 18, 1e-12);
    EXPECT_NEAR(bottoms[1], 18 + 2.0 / 3, 1e-12);
    EXPECT_NEAR(bottoms[2], 18 + 4.0 / 3, 1e-12);
    EXPECT_NEAR(bottoms[3], 20, 1e-12);
    EXPECT_EQ(o[4].rho, o[3].rho);  // both bottom nodes of a slot
    x = designValues(v);
    x[2] -= 3;
    const std::vector<ProfilePoint> shallow = movedOutline(h.outline, v, x);
    EXPECT_NEAR(shallow[3].rho, 15, 1e-12);
    EXPECT_NEAR(shallow[7].rho, 18, 1e-12);
}

// The mode converter: by default every first slot deeper than the last
// one, each as deep as the outer wall beside it leaves room for (a cone
// here, nearer the bore at the throat than at the aperture).
TEST(HornVariables, TheConverterSlotsAreTheDeeperFirstOnesAndReachTheirOuterWall) {
    HornModel h = corrugatedHorn();
    h.outline[3].rho = h.outline[4].rho = 20;  // the first slot 10 mm deep
    h.outline[7].rho = h.outline[8].rho = 19;  // the second 9 mm
    h.outline[h.outline.size() - 2].rho = 22;  // the outer wall from 22 mm at the back to 25 at the aperture
    ASSERT_FALSE(outlineFault(h.outline));
    VariableSettings s;
    s.depthPoints = 1;
    const std::vector<Variable> v = hornVariables(h, s, "ring.tor");
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[1].name, "first_depth_1");
    EXPECT_EQ(v[2].name, "first_depth_2");
    // The outer wall at z = -20 and -17 (the first slot's bottom nodes):
    // 22 + 3 * 12 / 32 and 22 + 3 * 15 / 32 mm.
    EXPECT_NEAR(v[1].high, 10 + 0.9 * (22 + 3 * 12.0 / 32 - 20), 1e-9);
    EXPECT_NEAR(v[2].high, 9 + 0.9 * (22 + 3 * 17.0 / 32 - 19), 1e-9);
    std::vector<double> x = designValues(v);
    x[1] = v[1].high;
    x[2] = v[2].high;
    EXPECT_FALSE(outlineFault(movedOutline(h.outline, v, x)));
}

TEST(HornVariables, OnlyTheNamedVariablesAndKindsThatCanBeVaried) {
    VariableSettings s;
    s.only = {"step_z", "flare_length"};
    EXPECT_EQ(hornVariables(potterHorn(), s, "p.tor").size(), 2u);
    s.only = {"depth"};
    EXPECT_EQ(hornVariables(corrugatedHorn(), s, "r.tor").size(), 4u);  // depth_1 .. depth_4
    s.only = {"step_height"};
    EXPECT_THROW(hornVariables(potterHorn(), s, "p.tor"), RunError);
    HornModel cone = potterHorn();
    cone.geometryName = "smooth_cir_horn";
    try {
        hornVariables(cone, {}, "c.tor");
        ADD_FAILURE();
    } catch (const RunError& e) {
        EXPECT_STREQ(e.what(),
                     "c.tor: flareopt varies Potter and corrugated horns (stepflare, ringflare), not a "
                     "smooth conical horn");
    }
}

TEST(HornVariables, TheNarrowestWallIsTheThinnestToothSlotOrWall) {
    EXPECT_NEAR(narrowestWall(corrugatedHorn().outline), 2, 1e-12);  // the teeth and the back plate
    // The wall, 1 mm in radius, is 1 mm times the cosine of the flare's
    // slope across.
    EXPECT_NEAR(narrowestWall(potterHorn().outline), 0.99, 1e-4);
}

}  // namespace
}  // namespace horn::opt
