// For the tests: Kildal's closed forms of the efficiencies of a cos^q
// feed on a centre-fed paraboloid.
#pragma once

#include <cmath>

namespace horn::reflector::testing {

// Kildal's closed forms for the feed cos^q(theta) (q a whole number) and a
// paraboloid of rim half-angle theta0, c0 = cos(theta0):
//   power     P = 2 pi Int_0^{pi/2} cos^{2q} sin = 2 pi / (2q + 1);
//   spillover e_sp = 1 - c0^(2q + 1);
//   aperture  e_ap = (cot^2(theta0/2) / pi) |2 pi Int_0^theta0 cos^q tan(theta/2)|^2 / P
//                  = 2 (2q + 1) cot^2(theta0/2) I^2, where with c = cos theta,
//                  tan(theta/2) dtheta = -dc / (1 + c):
//             I = Int_{c0}^1 c^q / (1 + c) dc
//               = sum_{k=0}^{q-1} (-1)^(q-1-k) (1 - c0^(k+1)) / (k + 1) + (-1)^q ln(2 / (1 + c0))
//             (c^q = (1 + c) Q(c) + (-1)^q);
//   taper     e_ill = e_ap / e_sp, with e_phi = e_pol = 1 for a real,
//             purely co-polar field.
struct Kildal {
    double spillover, aperture;
};
inline Kildal kildalCosine(int q, double theta0) {
    const double c0 = std::cos(theta0);
    double integral = (q % 2 == 0 ? 1 : -1) * std::log(2 / (1 + c0));
    for (int k = 0; k < q; ++k)
        integral += ((q - 1 - k) % 2 == 0 ? 1 : -1) * (1 - std::pow(c0, k + 1)) / (k + 1);
    const double cot = 1 / std::tan(theta0 / 2);
    return {1 - std::pow(c0, 2 * q + 1), 2 * (2 * q + 1) * cot * cot * integral * integral};
}

}  // namespace horn::reflector::testing
