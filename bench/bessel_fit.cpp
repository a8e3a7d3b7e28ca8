// The coefficients of the aperture method's J0 and J1
// (flaresim/aperture_method.cpp): Chebyshev interpolants at 40 points on
// t in [0, 1] of J0(x) and J1(x) / x in t = x^2 / 144 (x < 12), and of the
// moduli P0, Q0 / w, P1, Q1 / w of Hankel's form in t = w^2, w = 12 / x
// (x >= 12), written as powers of y = 2 t - 1.  References: the power
// series in long double below 12; the standard library's J and Y from 12 to
// 25; Hankel's asymptotic series in long double beyond.
//
//   c++ -std=c++20 -O2 bench/bessel_fit.cpp -o bessel_fit && ./bessel_fit
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>
using F = std::function<long double(long double)>;
const long double X = 12;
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
// Prints the first `terms` coefficients of c rewritten as powers of y:
// sum c_k T_k(y) = sum a_m y^m.
void print(const char* name, const std::vector<long double>& c, int terms) {
    std::vector<std::vector<long double>> T = {{1}, {0, 1}};
    while ((int)T.size() < terms) {
        std::vector<long double> next(T.back().size() + 1, 0);
        for (std::size_t i = 0; i < T.back().size(); ++i) next[i + 1] += 2 * T.back()[i];
        for (std::size_t i = 0; i < T[T.size() - 2].size(); ++i) next[i] -= T[T.size() - 2][i];
        T.push_back(next);
    }
    std::vector<long double> a(terms, 0);
    for (int k = 0; k < terms; ++k)
        for (std::size_t m = 0; m < T[k].size(); ++m) a[m] += c[k] * T[k][m];
    printf("%s (%d terms; the next Chebyshev coefficient %.1Le):\n", name, terms,
           terms < (int)c.size() ? c[terms] : 0.0L);
    for (int m = 0; m < terms; ++m) printf("%.17Lg,%s", a[m], m % 3 == 2 ? "\n" : " ");
    printf("\n");
}
int main() {
    print("J0", cheb([](long double t) { return seriesJ(0, X * sqrtl(t)); }, 40), 20);
    print("J1/x",
          cheb(
              [](long double t) {
                  long double x = X * sqrtl(t);
                  return x < 1e-10L ? 0.5L : seriesJ(1, x) / x;
              },
              40),
          19);
    auto PQ = [](int m, bool p) {
        return F([=](long double t) {
            if (t < 1e-12L) return p ? 1.0L : (m == 0 ? -1.0L / 64 : 3.0L / 64);
            long double x = X / sqrtl(t), chi = x - (2 * m + 1) * PI / 4;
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
                return p ? P : Q / (X / x);
            }
            long double J = std::cyl_bessel_j((double)m, (double)x),
                        Y = std::cyl_neumann((double)m, (double)x);
            long double A = sqrtl(PI * x / 2);
            return p ? A * (J * cosl(chi) + Y * sinl(chi)) : A * (Y * cosl(chi) - J * sinl(chi)) / (X / x);
        });
    };
    print("P0", cheb(PQ(0, true), 40), 9);
    print("Q0/w", cheb(PQ(0, false), 40), 8);
    print("P1", cheb(PQ(1, true), 40), 9);
    print("Q1/w", cheb(PQ(1, false), 40), 8);
}
