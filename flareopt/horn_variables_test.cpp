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

// The smooth conical horn of coneflare's gain example (mm): guide 11.5 mm
// for 30 mm, flare to the aperture radius 55.4423 mm at z = 0, wall 1 mm.
HornModel smoothHorn() {
    HornModel h;
    h.unit = kMillimetre;
    h.geometryName = "smooth_cir_horn";
    h.outline = {{-228.353, 11.5}, {-198.353, 11.5}, {0, 55.4423}, {-0.216292, 56.4186},
                 {-198.462, 12.5}, {-229.353, 12.5}, {-229.353, 0}};
    h.port.z = -228.353;
    return h;
}

// The axially corrugated horn of ribflare's gain example (mm): three ridges
// 1 mm thick, the first the end of the 11 mm guide, slots about 8 mm deep.
HornModel axialHorn() {
    HornModel h;
    h.unit = kMillimetre;
    h.geometryName = "Axially_corr_horn";
    h.outline = {{-77.7234, 11},      {-37.7234, 11},      {-37.7234, 12},      {-46.0335, 12},
                 {-46.0335, 18.2599}, {-25.1489, 18.2599}, {-25.1489, 19.2599}, {-33.1924, 19.2599},
                 {-33.1924, 25.5198}, {-12.5745, 25.5198}, {-12.5745, 26.5198}, {-20.4787, 26.5198},
                 {-20.4787, 32.7796}, {0, 32.7796},        {0, 33.7796},        {-21.4787, 33.7796},
                 {-62.6462, 12},      {-78.7234, 12},      {-78.7234, 0}};
    h.port.z = -77.7234;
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
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].name, "depth_1");
    EXPECT_EQ(v[2].name, "first_depth_1");
    EXPECT_EQ(v[3].name, "first_width_1");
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
    ASSERT_EQ(v.size(), 5u);
    EXPECT_EQ(v[1].name, "first_depth_1");
    EXPECT_EQ(v[2].name, "first_depth_2");
    EXPECT_EQ(v[3].name, "first_width_1");
    EXPECT_EQ(v[4].name, "first_width_2");
    // The outer wall at z = -20 and -17 (the first slot's bottom nodes):
    // 22 + 3 * 12 / 32 and 22 + 3 * 15 / 32 mm.
    EXPECT_NEAR(v[1].high, 10 + 0.9 * (22 + 3 * 12.0 / 32 - 20), 1e-9);
    EXPECT_NEAR(v[2].high, 9 + 0.9 * (22 + 3 * 17.0 / 32 - 19), 1e-9);
    std::vector<double> x = designValues(v);
    x[1] = v[1].high;
    x[2] = v[2].high;
    EXPECT_FALSE(outlineFault(movedOutline(h.outline, v, x)));
}

// A converter slot widens by everything behind its first side moving
// back: the teeth keep their widths, the aperture stays, the horn and its
// guide grow longer by the change.
TEST(HornVariables, AConverterSlotWidensByEverythingBehindItMovingBack) {
    const HornModel h = corrugatedHorn();
    VariableSettings s;
    s.depthPoints = 1;
    s.converterSlots = 2;
    s.minimumWall = 1.8;
    s.highestGHz = 12.5;  // a third of the wavelength 8 mm: the pitch at most that
    const std::vector<Variable> v = hornVariables(h, s, "ring.tor");
    ASSERT_EQ(v.size(), 5u);
    EXPECT_EQ(v[3].name, "first_width_1");
    EXPECT_DOUBLE_EQ(v[3].value, 3);
    EXPECT_DOUBLE_EQ(v[3].low, 1.8);                          // half of 3 mm, raised to --min-wall
    EXPECT_NEAR(v[3].high, 299.792458 / 12.5 / 3 - 2, 1e-6);  // the pitch within 8 mm
    std::vector<double> x = designValues(v);
    x[4] += 1.5;  // the second slot 4.5 mm wide
    const std::vector<ProfilePoint> o = movedOutline(h.outline, v, x);
    EXPECT_FALSE(outlineFault(o));
    for (std::size_t n = 0; n < o.size(); ++n) {
        // Its first side (nodes 6, 7) and everything behind it, the back
        // plate's corners too (the last two nodes), 1.5 mm back.
        const bool behind = n <= 7 || n + 2 >= o.size();
        EXPECT_DOUBLE_EQ(o[n].z, h.outline[n].z - (behind ? 1.5 : 0)) << n;
        EXPECT_DOUBLE_EQ(o[n].rho, h.outline[n].rho) << n;
    }
    EXPECT_DOUBLE_EQ(o[9].z - o[6].z, 4.5);  // the slot
    EXPECT_DOUBLE_EQ(o[6].z - o[5].z, 2);    // the tooth before it
    EXPECT_DOUBLE_EQ(o[10].z - o[9].z, 2);   // and after it
    EXPECT_DOUBLE_EQ(movedPortZ(h.port.z, v, x), h.port.z - 1.5);
    EXPECT_DOUBLE_EQ(hornLength(candidateHorn(h, v, x), o), hornLength(h, h.outline) + 1.5);
}

TEST(HornVariables, OnlyTheNamedVariablesAndKindsThatCanBeVaried) {
    VariableSettings s;
    s.only = {"step_z", "flare_length"};
    EXPECT_EQ(hornVariables(potterHorn(), s, "p.tor").size(), 2u);
    s.only = {"depth"};
    EXPECT_EQ(hornVariables(corrugatedHorn(), s, "r.tor").size(), 4u);  // depth_1 .. depth_4
    s.only = {"step_height"};
    EXPECT_THROW(hornVariables(potterHorn(), s, "p.tor"), RunError);
    HornModel box = potterHorn();
    box.geometryName = "rect_horn";
    try {
        hornVariables(box, {}, "b.tor");
        ADD_FAILURE();
    } catch (const RunError& e) {
        EXPECT_STREQ(
            e.what(),
            "b.tor: flareopt varies the circular horns (coneflare, stepflare, ringflare, ribflare), not "
            "a pyramidal horn");
    }
}

TEST(HornVariables, TheNarrowestWallIsTheThinnestToothSlotOrWall) {
    EXPECT_NEAR(narrowestWall(corrugatedHorn().outline), 2, 1e-12);  // the teeth and the back plate
    // The wall, 1 mm in radius, is 1 mm times the cosine of the flare's
    // slope across.
    EXPECT_NEAR(narrowestWall(potterHorn().outline), 0.99, 1e-4);
}

TEST(HornVariables, ASmoothHornsFlareIsACurveThroughItsControlRadii) {
    const HornModel h = smoothHorn();
    ASSERT_FALSE(outlineFault(h.outline));
    const std::vector<Variable> v = hornVariables(h, {}, "cone.tor");
    ASSERT_EQ(v.size(), 5u);
    EXPECT_EQ(v[0].name, "radius_1");
    EXPECT_EQ(v[3].name, "radius_4");
    EXPECT_EQ(v[4].name, "flare_length");
    // The design's cone at a quarter of the flare; the aperture's own.
    EXPECT_NEAR(v[0].value, 11.5 + (55.4423 - 11.5) / 4, 1e-12);
    EXPECT_DOUBLE_EQ(v[3].value, 55.4423);
    for (const Variable& var : v) {
        EXPECT_LT(var.low, var.value) << var.name;
        EXPECT_GT(var.high, var.value) << var.name;
    }
    // At the design the outline is the design's own seven nodes.
    std::vector<double> x = designValues(v);
    EXPECT_EQ(movedOutline(h.outline, v, x), h.outline);
    // Changed, the flare is 32 segments through the control radii, the
    // outer wall 1 mm from it across, the aperture in its plane.
    x[1] += 6;
    x[2] -= 2;
    const std::vector<ProfilePoint> o = movedOutline(h.outline, v, x);
    ASSERT_EQ(o.size(), 7u + 2 * 31);
    EXPECT_FALSE(outlineFault(o));
    for (int j = 1; j <= 4; ++j) {
        EXPECT_NEAR(o[1 + 8 * j].rho, x[j - 1], 1e-9) << j;
        EXPECT_NEAR(o[1 + 8 * j].z, -198.353 + 198.353 * j / 4, 1e-9) << j;
    }
    EXPECT_EQ(o[33].z, 0);
    for (int i = 2; i <= 33; ++i) {
        const ProfilePoint &inner = o[i], &outer = o[67 - i];
        EXPECT_NEAR(std::hypot(outer.z - inner.z, outer.rho - inner.rho),
                    std::hypot(-0.216292, 56.4186 - 55.4423), 1e-6)
            << i;
        // Across: at right angles to the chord of its neighbours.
        const double dz = o[i + 1 < 34 ? i + 1 : i].z - o[i - 1].z,
                     dr = o[i + 1 < 34 ? i + 1 : i].rho - o[i - 1].rho;
        EXPECT_NEAR(((outer.z - inner.z) * dz + (outer.rho - inner.rho) * dr) / std::hypot(dz, dr), 0, 0.01)
            << i;
    }
    // The profiled horn read again: its radii at the control points.
    HornModel profiled = h;
    profiled.outline = o;
    const std::vector<Variable> again = hornVariables(profiled, {}, "profiled.tor");
    ASSERT_EQ(again.size(), 5u);
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(again[j].value, x[j], 1e-9) << j;
    EXPECT_EQ(movedOutline(o, again, designValues(again)), o);
    EXPECT_NEAR(movedOutline(o, again, {x[0], x[1], x[2], x[3], 198.353})[20].rho, o[20].rho, 1e-9);
    // A longer flare alone keeps it a cone: the throat's outer corner where
    // the design tool puts it, 30 mm further back.
    x = designValues(v);
    x[4] += 30;
    const std::vector<ProfilePoint> longer = movedOutline(h.outline, v, x);
    for (int i = 2; i < 33; ++i)
        EXPECT_NEAR(longer[i].rho, 11.5 + (longer[i].z - longer[1].z) / 228.353 * (55.4423 - 11.5), 1e-9)
            << i;
    EXPECT_NEAR(longer[1].z, -228.353, 1e-9);
    EXPECT_NEAR(movedPortZ(h.port.z, v, x), -258.353, 1e-9);
    const double half = std::atan((55.4423 - 11.5) / 228.353) / 2;
    EXPECT_NEAR(longer[66].z, -228.353 - std::hypot(-0.216292, 56.4186 - 55.4423) * std::tan(half), 1e-9);
}

TEST(HornVariables, AMonotoneFlareNeverNarrowsTowardsTheAperture) {
    const HornModel h = smoothHorn();
    // A sudden widening: the natural spline dips behind it, the monotone
    // curve does not.
    const std::vector<double> steep = {12, 12.5, 50, 55.4423, 198.353};
    for (const bool monotone : {false, true}) {
        VariableSettings s;
        s.monotone = monotone;
        const std::vector<Variable> v = hornVariables(h, s, "cone.tor");
        const std::vector<ProfilePoint> o = movedOutline(h.outline, v, steep);
        bool falls = false;
        for (int i = 1; i < 33; ++i) falls = falls || o[i + 1].rho < o[i].rho;
        EXPECT_EQ(falls, !monotone);
        EXPECT_FALSE(shapeFault(v, steep));
        std::vector<double> narrowing = steep;
        narrowing[2] = 12.4;
        EXPECT_EQ(shapeFault(v, narrowing).has_value(), monotone);
        if (monotone) {
            EXPECT_EQ(*shapeFault(v, narrowing),
                      "the radius falls from 12.5 to 12.4 at radius_3 (--monotone)");
        }
    }
    VariableSettings s;
    s.monotone = true;
    EXPECT_THROW(hornVariables(potterHorn(), s, "p.tor"), RunError);
}

TEST(HornVariables, TheRidgesOfAnAxiallyCorrugatedHornMoveWithTheirSlots) {
    const HornModel h = axialHorn();
    ASSERT_FALSE(outlineFault(h.outline));
    VariableSettings s;
    s.highestGHz = 11;
    const std::vector<Variable> v = hornVariables(h, s, "rib.tor");
    ASSERT_EQ(v.size(), 6u);
    const char* names[] = {"ridge_depth_1", "ridge_depth_2", "ridge_depth_3",
                           "ridge_z_1",     "ridge_z_2",     "ridge_z_3"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(v[i].name, names[i]);
    EXPECT_NEAR(v[0].value, 46.0335 - 37.7234, 1e-9);
    EXPECT_DOUBLE_EQ(v[4].value, -25.1489);
    for (const Variable& var : v) {
        EXPECT_LT(var.low, var.value) << var.name;
        EXPECT_GT(var.high, var.value) << var.name;
    }
    // The second slot's bottom before the outer wall: 33.1924 behind the
    // aperture against the back cone's 62.6462 - (25.5198 - 12) / (33.7796
    // - 12) 41.1675 there.
    const double wallZ = -62.6462 + (25.5198 - 12) / (33.7796 - 12) * (62.6462 - 21.4787);
    EXPECT_NEAR(v[1].high, v[1].value + 0.9 * (-33.1924 - wallZ), 1e-9);
    // The third ridge half way to the aperture at most.
    EXPECT_NEAR(v[5].high, -12.5745 / 2, 1e-9);
    std::vector<double> x = designValues(v);
    x[1] += 1;  // the second slot 1 mm deeper
    x[3] += 2;  // the guide's end 2 mm forward, its slot with it
    const std::vector<ProfilePoint> o = movedOutline(h.outline, v, x);
    EXPECT_FALSE(outlineFault(o));
    for (int n : {7, 8}) EXPECT_NEAR(o[n].z, h.outline[n].z - 1, 1e-9) << n;
    for (int n : {1, 2, 3, 4}) EXPECT_NEAR(o[n].z, h.outline[n].z + 2, 1e-9) << n;
    for (int n : {0, 5, 6, 9, 13, 15, 16}) EXPECT_EQ(o[n], h.outline[n]) << n;
    // Every corner of the bounds a horn of the same nodes.
    for (int corner = 0; corner < 64; ++corner) {
        for (int i = 0; i < 6; ++i) x[i] = corner >> i & 1 ? v[i].high : v[i].low;
        EXPECT_EQ(movedOutline(h.outline, v, x).size(), 19u);
    }
}

TEST(HornVariables, GivenBoundsReplaceTheDesignsAndFaultsNameThem) {
    std::vector<Variable> v = hornVariables(smoothHorn(), {}, "cone.tor");
    giveBounds(v, {"radius_2 20 40", "flare_length 150 250"});
    EXPECT_EQ(v[1].low, 20);
    EXPECT_EQ(v[1].high, 40);
    EXPECT_EQ(v[4].low, 150);
    const struct {
        std::vector<std::string> given;
        const char* report;
    } faults[] = {
        {{"radius_9 1 2"},
         "--bounds radius_9: no such variable varied (radius_1, radius_2, radius_3, radius_4, flare_length)"},
        {{"radius_2 40 50"}, "--bounds radius_2: 40 to 50 does not hold the design's value 33.47115"},
        {{"radius_2 30 x"},
         "--bounds radius_2: \"30\" and \"x\" are not a lowest and a higher highest value"},
        {{"radius_2 40 30"},
         "--bounds radius_2: \"40\" and \"30\" are not a lowest and a higher highest value"},
        {{"radius_2 20"},
         "--bounds needs a variable's name, its lowest and its highest value, not \"radius_2 20\""},
        {{"radius_2 20 40", "radius_2 21 40"}, "--bounds radius_2: bounds given twice"},
    };
    for (const auto& f : faults) {
        std::vector<Variable> w = hornVariables(smoothHorn(), {}, "cone.tor");
        try {
            giveBounds(w, f.given);
            ADD_FAILURE() << f.report;
        } catch (const RunError& e) {
            EXPECT_STREQ(e.what(), f.report);
        }
    }
}

}  // namespace
}  // namespace horn::opt
