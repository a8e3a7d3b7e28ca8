/*
 * Sums the table's ordinates, each weighted by its Lagrange basis product.
 */
#include "algip.hpp"

#include "numform.hpp"

namespace horn {

double ALGIP(double x, const double* xt, const double* yt, int n) {
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        double p = 1;
        for (int j = 0; j < n; ++j) {
            if (j == i) continue;
            // The abscissae must be distinct: equal ones make this divisor zero.
            p = sp(((x - xt[j]) * p) / (xt[i] - xt[j]));
        }
        sum = sp(p * yt[i] + sum);
    }
    return sum;
}

}  // namespace horn
