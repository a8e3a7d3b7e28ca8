// The paraboloid a feed illuminates, seen from its focus.
//
// A single offset paraboloid: focal length F, the diameter D of its
// aperture projected on the plane normal to the axis, and the clearance h,
// the lower rim's distance from the axis; a centre-fed paraboloid is the
// case h = -D/2.  A point of the surface seen from the focus at the angle
// theta from the axis (towards the vertex) lies 2 F tan(theta/2) from the
// axis, so the rim rays in the plane of the offset are
//   theta_U = 2 atan((h + D) / (2 F)),  theta_L = 2 atan(h / (2 F)),
// and, because that map of directions onto the aperture plane is the
// stereographic projection (circles to circles), the whole rim is seen on
// a circular cone about their bisector psi = (theta_U + theta_L)/2 with the
// half-angle theta_E = (theta_U - theta_L)/2.  The feed points along the
// bisector.  For the centre-fed paraboloid psi = 0 and
// theta_E = theta_0 = 2 atan(1 / (4 F/D)).
#pragma once

namespace horn::reflector {

struct Paraboloid {
    double focalLength = 0;
    double diameter = 0;   // projected
    double clearance = 0;  // the lower rim's distance from the axis; -diameter/2 when centre-fed

    static Paraboloid centreFed(double fOverD) { return {fOverD, 1, -0.5}; }
    bool isCentreFed() const { return clearance == -diameter / 2; }
};

// The rim seen from the focus, radians.
struct RimAngles {
    double upper = 0;      // theta_U, the ray to the rim farthest from the axis
    double lower = 0;      // theta_L (negative beyond the axis: -theta_0 when centre-fed)
    double feedTilt = 0;   // psi, the bisector, the feed's axis
    double halfAngle = 0;  // theta_E, the rim's half-angle about the feed axis
};

RimAngles rimAngles(const Paraboloid& p);

// The space loss at the upper and the lower rim relative to the feed's
// axis, dB: 20 log10((1 + cos theta_rim) / (1 + cos psi)); for the
// centre-fed paraboloid both are 20 log10((1 + cos theta_0) / 2).
double spaceLossUpperDb(const Paraboloid& p);
double spaceLossLowerDb(const Paraboloid& p);

}  // namespace horn::reflector
