#include "linear_algebra.hpp"

#include <chrono>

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

}  // namespace

Matrix Matrix::identity(int n) {
    Matrix m(n, n);
    for (int i = 0; i < n; ++i) m(i, i) = 1;
    return m;
}

Matrix Matrix::transposed() const {
    Matrix t(cols, rows);
    for (int j = 0; j < cols; ++j)
        for (int i = 0; i < rows; ++i) t(j, i) = (*this)(i, j);
    return t;
}

void multiply(const Matrix& a, const Matrix& b, Matrix& c, cplx alpha, cplx beta) {
    if (beta == 0.0 && (c.rows != a.rows || c.cols != b.cols)) c = Matrix(a.rows, b.cols);
    if (a.rows == 0 || b.cols == 0) return;
    if (a.cols == 0) {
        for (cplx& x : c.v) x *= beta;
        return;
    }
    const int lda = a.rows, ldb = b.rows, ldc = c.rows;
    const Timed timed;
    zgemm_("N", "N", &a.rows, &b.cols, &a.cols, &alpha, a.data(), &lda, b.data(), &ldb, &beta, c.data(),
           &ldc);
    flops += 8.0 * a.rows * b.cols * a.cols;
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
    zgesv_(&n, &b.cols, a.data(), &lda, pivots.data(), b.data(), &ldb, &info);
    flops += 8.0 * (n * static_cast<double>(n) * n / 3 + static_cast<double>(n) * n * b.cols);
    return info == 0;
}

double countedFlops() { return flops; }
double linearAlgebraSeconds() { return seconds; }
void resetFlops() { flops = seconds = 0; }

}  // namespace horn::modes
