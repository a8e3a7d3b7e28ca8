// Lagrange interpolation through tabulated points.
#pragma once

namespace horn {

// The polynomial through (xt[i], yt[i]), i = 0 .. n-1, evaluated at x, with
// the running product and sum rounded to single precision at each step.
// n <= 0 gives 0.
double ALGIP(double x, const double* xt, const double* yt, int n);

}  // namespace horn
