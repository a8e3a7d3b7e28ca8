#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>
using F = std::function<long double(long double)>;
const long double PI = 3.141592653589793238462643383279502884L;
// Chebyshev interpolation of g on t in [0,1] at n Chebyshev points.
std::vector<long double> cheb(const F& g, int n) {
    std::vector<long double> f(n), c(n);
    for (int j = 0; j < n; ++j) {
        long double y = cosl(PI * (j + 0.5L) / n);
        f[j] = g((y + 1) / 2);
    }
    for (int k = 0; k < n; ++k) {
        long double s = 0;
        for (int j = 0; j < n; ++j) s += f[j] * cosl(PI * k * (j + 0.5L) / n);
        c[k] = s * 2 / n;
    }
    c[0] /= 2;
    return c;
}
long double seriesJ(int m, long double x) {  // power series
    long double h = x / 2, term = 1, s = 0;
    for (int i = 0; i < m; ++i) term *= h / (i + 1);
    for (int k = 0; k < 80; ++k) {
        s += term;
        term *= -h * h / ((k + 1) * (long double)(k + 1 + m));
    }
    return s;
}
void print(const char* name, std::vector<long double> c) {
    int n = c.size();
    while (n > 1 && fabsl(c[n - 1]) < 2e-18L) --n;
    printf("// %s: %d terms\n", name, n);
    for (int k = 0; k < n; ++k) printf("%.17Lg,%s", c[k], k % 3 == 2 ? "\n" : " ");
    printf("\n");
}
int main() {
    // (see the note in aperture_method.cpp)
    print("J0 small", cheb([](long double t) { return seriesJ(0, 8 * sqrtl(t)); }, 40));
    print("J1/x small", cheb(
                            [](long double t) {
                                long double x = 8 * sqrtl(t);
                                return x < 1e-10L ? 0.5L : seriesJ(1, x) / x;
                            },
                            40));
    auto PQ = [](int m, bool p) {
        return F([=](long double t) {
            if (t < 1e-12L) return p ? 1.0L : (m == 0 ? -1.0L / 64 : 3.0L / 64);
            long double x = 8 / sqrtl(t), chi = x - (2 * m + 1) * PI / 4;
            if (x > 25) {
                long double mu = 4.0L * m * m, a = 1, P = 0, Q = 0;
                for (int k = 0; k < 60; ++k) {
                    long double term = a / powl(8 * x, k);
                    if (k % 4 == 0)
                        P += term;
                    else if (k % 4 == 1)
                        Q += term;
                    else if (k % 4 == 2)
                        P -= term;
                    else
                        Q -= term;
                    a *= (mu - (2.0L * k + 1) * (2.0L * k + 1)) / (k + 1);
                    if (fabsl(term) < 1e-30L) break;
                }
                return p ? P : Q / (8 / x);
            }
            long double J = std::cyl_bessel_j((double)m, (double)x),
                        Y = std::cyl_neumann((double)m, (double)x);
            long double A = sqrtl(PI * x / 2);
            return p ? A * (J * cosl(chi) + Y * sinl(chi)) : A * (Y * cosl(chi) - J * sinl(chi)) / (8 / x);
        });
    };
    print("P0", cheb(PQ(0, true), 40));
    print("Q0/w", cheb(PQ(0, false), 40));
    print("P1", cheb(PQ(1, true), 40));
    print("Q1/w", cheb(PQ(1, false), 40));
}
