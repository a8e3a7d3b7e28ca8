#include "linear_algebra.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

#include "product_kernel.hpp"

extern "C" {
void zgemm_(const char* transa, const char* transb, const int* m, const int* n, const int* k,
            const horn::modes::cplx* alpha, const horn::modes::cplx* a, const int* lda,
            const horn::modes::cplx* b, const int* ldb, const horn::modes::cplx* beta, horn::modes::cplx* c,
            const int* ldc);
void zgesv_(const int* n, const int* nrhs, horn::modes::cplx* a, const int* lda, int* ipiv,
            horn::modes::cplx* b, const int* ldb, int* info);
}

namespace horn::modes {

namespace {

thread_local double flops = 0;
thread_local double seconds = 0;

// Adds the time from its making to its end to `seconds`.
struct Timed {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    ~Timed() { seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); }
};

Kernels detected() {
#if HORN_PRODUCT_KERNEL
    static const int support = productKernelSupport();
    if (support > 0) return support > 1 ? Kernels::Avx512 : Kernels::Avx2;
#endif
    return Kernels::Blas;
}

// The kernels in use, found on the first product (not at start-up, which
// every run of the programs pays for).
std::atomic<int> chosen{-1};

Kernels current() {
    const int k = chosen.load(std::memory_order_relaxed);
    if (k >= 0) return static_cast<Kernels>(k);
    const Kernels found = detected();
    chosen.store(static_cast<int>(found));
    return found;
}

// c = alpha a b + beta c (m x k by k x n), by the chosen kernels.
void gemm(int m, int n, int k, cplx alpha, const cplx* a, int lda, const cplx* b, int ldb, cplx beta, cplx* c,
          int ldc) {
    if (m == 0 || n == 0) return;
#if HORN_PRODUCT_KERNEL
    const Kernels kind = current();
    if (kind != Kernels::Blas) {
        (kind == Kernels::Avx512 ? productAvx512 : productAvx2)(
            m, n, k, reinterpret_cast<const double*>(&alpha), reinterpret_cast<const double*>(a), lda,
            reinterpret_cast<const double*>(b), ldb, reinterpret_cast<const double*>(&beta),
            reinterpret_cast<double*>(c), ldc);
        return;
    }
#endif
    zgemm_("N", "N", &m, &n, &k, &alpha, a, &lda, b, &ldb, &beta, c, &ldc);
}

// Swaps rows i and piv[i] for i from `from` to `to`, over `cols` columns.
void swapRows(cplx* a, int lda, int cols, const int* piv, int from, int to) {
    for (int i = from; i < to; ++i)
        if (piv[i] != i)
            for (int j = 0; j < cols; ++j)
                std::swap(a[i + static_cast<std::ptrdiff_t>(j) * lda],
                          a[piv[i] + static_cast<std::ptrdiff_t>(j) * lda]);
}

// The triangles of at most this size are solved by their inverse (in a
// product), the larger ones by halves.
constexpr int kSmallTriangle = 12;

// b = t b, t n x n, through a copy of b (per thread, kept).
void timesSmall(int n, int cols, const cplx* t, cplx* b, int ldb) {
    thread_local std::vector<cplx> copy;
    copy.resize(static_cast<std::size_t>(n) * cols);
    for (int j = 0; j < cols; ++j)
        for (int i = 0; i < n; ++i)
            copy[i + static_cast<std::size_t>(j) * n] = b[i + static_cast<std::ptrdiff_t>(j) * ldb];
    gemm(n, cols, n, 1.0, t, n, copy.data(), n, 0.0, b, ldb);
}

// b = l^-1 b, l unit lower triangular n x n, b n x cols.
void lowerSolve(int n, int cols, const cplx* l, int ldl, cplx* b, int ldb) {
    if (n <= 1) return;
    if (n <= kSmallTriangle) {
        cplx inverse[kSmallTriangle * kSmallTriangle] = {};
        for (int j = 0; j < n; ++j) {
            inverse[j + j * n] = 1.0;
            for (int i = j + 1; i < n; ++i) {
                cplx sum = 0;
                for (int k = j; k < i; ++k)
                    sum += times(l[i + static_cast<std::ptrdiff_t>(k) * ldl], inverse[k + j * n]);
                inverse[i + j * n] = -sum;
            }
        }
        timesSmall(n, cols, inverse, b, ldb);
        return;
    }
    const int n1 = n / 2;
    lowerSolve(n1, cols, l, ldl, b, ldb);
    gemm(n - n1, cols, n1, -1.0, l + n1, ldl, b, ldb, 1.0, b + n1, ldb);
    lowerSolve(n - n1, cols, l + n1 + static_cast<std::ptrdiff_t>(n1) * ldl, ldl, b + n1, ldb);
}

// b = u^-1 b, u upper triangular n x n.
void upperSolve(int n, int cols, const cplx* u, int ldu, cplx* b, int ldb) {
    if (n <= kSmallTriangle) {
        cplx inverse[kSmallTriangle * kSmallTriangle] = {};
        for (int j = 0; j < n; ++j) {
            inverse[j + j * n] = 1.0 / u[j + static_cast<std::ptrdiff_t>(j) * ldu];
            for (int i = j - 1; i >= 0; --i) {
                cplx sum = 0;
                for (int k = i + 1; k <= j; ++k)
                    sum += times(u[i + static_cast<std::ptrdiff_t>(k) * ldu], inverse[k + j * n]);
                inverse[i + j * n] = -times(sum, inverse[i + i * n]);  // 1 / u_ii, made before
            }
        }
        timesSmall(n, cols, inverse, b, ldb);
        return;
    }
    const int n1 = n / 2;
    upperSolve(n - n1, cols, u + n1 + static_cast<std::ptrdiff_t>(n1) * ldu, ldu, b + n1, ldb);
    gemm(n1, cols, n - n1, -1.0, u + static_cast<std::ptrdiff_t>(n1) * ldu, ldu, b + n1, ldb, 1.0, b, ldb);
    upperSolve(n1, cols, u, ldu, b, ldb);
}

// The LU factorisation with partial pivoting of the m x n panel a (m >= n),
// by halves of its columns so that nearly all the work is products: the
// left half factorised, the right half's top solved and its bottom
// updated, then the bottom right factorised.  piv[j] is the row (of the
// panel) swapped with row j.  False when a pivot is 0.
bool factor(int m, int n, cplx* a, int lda, int* piv) {
    if (n == 1) {
        int p = 0;
        double largest = -1;
        for (int i = 0; i < m; ++i) {
            const double size = std::abs(a[i].real()) + std::abs(a[i].imag());
            if (size > largest) largest = size, p = i;
        }
        piv[0] = p;
        if (!(largest > 0)) return false;
        std::swap(a[0], a[p]);
        const cplx inverse = 1.0 / a[0];
        for (int i = 1; i < m; ++i) a[i] *= inverse;
        return true;
    }
    const int n1 = n / 2, n2 = n - n1;
    cplx* right = a + static_cast<std::ptrdiff_t>(n1) * lda;
    if (!factor(m, n1, a, lda, piv)) return false;
    swapRows(right, lda, n2, piv, 0, n1);
    lowerSolve(n1, n2, a, lda, right, lda);
    gemm(m - n1, n2, n1, -1.0, a + n1, lda, right, lda, 1.0, right + n1, lda);
    if (!factor(m - n1, n2, right + n1, lda, piv + n1)) return false;
    for (int i = n1; i < n; ++i) piv[i] += n1;
    swapRows(a, lda, n1, piv, n1, n);
    return true;
}

}  // namespace

bool kernelsAvailable(Kernels k) { return k <= detected(); }
Kernels kernels() { return current(); }
void useKernels(Kernels k) {
    if (kernelsAvailable(k)) chosen.store(static_cast<int>(k));
}

Matrix Matrix::identity(int n) {
    Matrix m(n, n);
    for (int i = 0; i < n; ++i) m(i, i) = 1;
    return m;
}

Matrix Matrix::transposed() const {
    Matrix t;
    transposeInto(t);
    return t;
}

void Matrix::transposeInto(Matrix& t) const {
    t.reshape(cols, rows);
    for (int j = 0; j < cols; ++j)
        for (int i = 0; i < rows; ++i) t(j, i) = (*this)(i, j);
}

void Matrix::reshape(int r, int c) {
    rows = r;
    cols = c;
    v.resize(static_cast<std::size_t>(r) * c);
}

void multiply(const Matrix& a, const Matrix& b, Matrix& c, cplx alpha, cplx beta) {
    if (beta == 0.0 && (c.rows != a.rows || c.cols != b.cols)) c.reshape(a.rows, b.cols);
    if (a.rows == 0 || b.cols == 0) return;
    if (a.cols == 0) {
        for (cplx& x : c.v) x *= beta;
        return;
    }
    const Timed timed;
    gemm(a.rows, b.cols, a.cols, alpha, a.data(), a.rows, b.data(), b.rows, beta, c.data(), c.rows);
    flops += 8.0 * a.rows * b.cols * a.cols;
}

void multiplySymmetric(const Matrix& a, const Matrix& b, Matrix& c, cplx alpha) {
    const int n = a.rows, k = a.cols;
    if (b.rows != k || b.cols != n) throw std::invalid_argument("a symmetric product of unmatched sizes");
    c.reshape(n, n);
    if (n == 0) return;
    if (k == 0) {
        std::fill(c.v.begin(), c.v.end(), cplx(0));
        return;
    }
    // Columns in blocks of 24 (whole blocks of the product kernels), each
    // from its diagonal down.
    constexpr int kWidth = 24;
    const Timed timed;
    for (int j = 0; j < n; j += kWidth) {
        const int w = std::min(kWidth, n - j);
        gemm(n - j, w, k, alpha, a.data() + j, a.rows, b.data() + static_cast<std::ptrdiff_t>(j) * b.rows,
             b.rows, 0.0, c.data() + j + static_cast<std::ptrdiff_t>(j) * n, n);
        flops += 8.0 * (n - j) * w * k;
    }
    for (int j = 1; j < n; ++j)
        for (int i = 0; i < j; ++i) c(i, j) = c(j, i);
}

Matrix product(const Matrix& a, const Matrix& b) {
    Matrix c(a.rows, b.cols);
    multiply(a, b, c);
    return c;
}

bool solveInPlace(Matrix& a, Matrix& b) {
    const int n = a.rows;
    if (n == 0 || b.cols == 0) return true;
    std::vector<int> pivots(n);
    int info = 0;
    const int lda = n, ldb = b.rows;
    const Timed timed;
    if (current() != Kernels::Blas) {
        info = factor(n, n, a.data(), lda, pivots.data()) ? 0 : 1;
        if (info == 0) {
            swapRows(b.data(), ldb, b.cols, pivots.data(), 0, n);
            lowerSolve(n, b.cols, a.data(), lda, b.data(), ldb);
            upperSolve(n, b.cols, a.data(), lda, b.data(), ldb);
        }
    } else {
        zgesv_(&n, &b.cols, a.data(), &lda, pivots.data(), b.data(), &ldb, &info);
    }
    flops += 8.0 * (n * static_cast<double>(n) * n / 3 + static_cast<double>(n) * n * b.cols);
    return info == 0;
}

double countedFlops() { return flops; }
double linearAlgebraSeconds() { return seconds; }
void resetFlops() { flops = seconds = 0; }

}  // namespace horn::modes
