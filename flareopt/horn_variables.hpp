// What the optimiser may change in a horn, by kind, as moves of the
// outline's nodes.
//
// Every variable moves a fixed set of nodes, each coordinate by a fixed
// multiple of the variable's change from its design value: the inner wall
// and the outer wall beside it move together, so that the wall keeps its
// thickness and the horn stays of its kind, written by the same writers.
//
//   Potter horn: step_z (the step's axial position), step_inner_radius,
//     step_outer_radius, flare_length (the aperture's axial position).
//   Corrugated horn: depth_1 ... depth_K (the slot depths along the horn as
//     a smooth curve through K control points, K = --depth-points), and
//     first_depth_1 ... first_depth_M (the first M slots on their own, on
//     top of the curve: the mode converter, M = --converter-slots, by
//     default the first slots deeper than the last one), and
//     first_width_1 ... first_width_M (the widths of those slots: a slot
//     widens by its first side and everything behind it, the port too,
//     moving back, so that the teeth keep their widths, the aperture stays
//     in its plane and the horn grows longer by the change).
//   Smooth horn: radius_1 ... radius_K (the inner radius at K control
//     points spread evenly along the flare, radius_K the aperture's; the
//     throat keeps the guide's radius) and flare_length.  A changed horn's
//     flare is the curve through them (a natural cubic spline, or with
//     --monotone a monotone cubic), written as 8 K straight segments, the
//     outer wall beside it at the wall's thickness across.
//   Axially corrugated horn: ridge_depth_1 ... ridge_depth_N (the axial
//     depth of the slot outside each ridge, the first ridge the end of the
//     input guide) and ridge_z_1 ... ridge_z_N (the axial position of each
//     ridge's face, its slot moving with it).
//
// Bounds come from the design: the Potter horn's step radii between the
// input guide's and near the aperture's, its position between the guide
// and halfway to the aperture, the flare from half to twice its length; a
// depth between a tenth of a wavelength at the highest frequency and the
// room the outer wall leaves; a converter slot's width from half its own
// (never below --min-wall) to twice it, its pitch within a third of the
// wavelength at the highest frequency.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "horn_model.hpp"
#include "tolerance.hpp"

namespace horn::opt {

struct NodeMove {
    int node = 0;      // index into the outline
    bool rho = false;  // which coordinate: rho (else z)
    double coefficient = 0;
};

// A smooth horn's flare as a curve through control radii (horn_variables.cpp).
struct FlareCurve;

struct Variable {
    std::string name;
    ToleranceClass tolerance = ToleranceClass::Radius;
    double value = 0;  // the design's value
    double low = 0, high = 0;
    std::vector<NodeMove> moves;
    double portZ = 0;  // the port plane's move, as a multiple of the change
    // The smooth horn's flare, which every variable of that horn shares,
    // and the control point this variable is the radius of (-1: none).
    std::shared_ptr<const FlareCurve> curve;
    int control = -1;
};

struct VariableSettings {
    int depthPoints = 4;            // control points of the slot-depth curve
    int converterSlots = -1;        // slots of the mode converter varied one by one (-1: the design's)
    double highestGHz = 0;          // the band's top, for the shallowest slot and the widest pitch
    double minimumWall = 0;         // the narrowest slot allowed (--min-wall)
    int profilePoints = 4;          // smooth horn: control points of the flare
    bool monotone = false;          // smooth horn: the radius never falls towards the aperture
    std::vector<std::string> only;  // --vary: the names (or name prefixes) to vary; empty: all
};

// The variables of the horn, or a RunError "<file>: <reason>" for a horn
// of another kind (the reason names the kinds that can be varied).
std::vector<Variable> hornVariables(const HornModel& horn, const VariableSettings& settings,
                                    const std::string& file);

// Bounds given for named variables ("NAME LOW HIGH", --bounds) in place of
// the design's; a name that is no variable varied, or bounds that are not
// numbers or do not hold the design's value, are a RunError naming them.
void giveBounds(std::vector<Variable>& variables, const std::vector<std::string>& given);

// Why a candidate cannot be made whatever its outline (a smooth horn's
// radius falling towards the aperture under --monotone), or none.
std::optional<std::string> shapeFault(const std::vector<Variable>& variables,
                                      const std::vector<double>& values);

// The outline with every variable at the given values (in the order of
// `variables`), from the design's outline.
std::vector<ProfilePoint> movedOutline(const std::vector<ProfilePoint>& design,
                                       const std::vector<Variable>& variables,
                                       const std::vector<double>& values);

// The port plane's z with every variable at the given values.
double movedPortZ(double designZ, const std::vector<Variable>& variables, const std::vector<double>& values);

// The horn's axial length, port plane to aperture.
double hornLength(const HornModel& horn, const std::vector<ProfilePoint>& outline);

}  // namespace horn::opt
