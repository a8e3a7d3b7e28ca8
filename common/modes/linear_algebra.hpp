// Dense complex matrices for the mode-matching solver, and the two
// operations it needs from BLAS and LAPACK: the product (zgemm) and the
// solution of a linear system by LU factorisation (zgesv).
//
// Every call adds its floating-point operations (real additions and
// multiplications, 8 n^3 for an n by n product) to a per-thread count, so
// that a benchmark can set the solver's rate beside a plain product's.
#pragma once

#include <complex>
#include <vector>

namespace horn::modes {

using cplx = std::complex<double>;

// a b written out, without the checks for infinite parts that the
// compiler adds to the complex product (the solver's numbers are finite),
// so that loops of them are vectorised.
inline cplx times(cplx a, cplx b) {
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// Column-major, rows x cols.
struct Matrix {
    int rows = 0, cols = 0;
    std::vector<cplx> v;

    Matrix() = default;
    Matrix(int r, int c) : rows(r), cols(c), v(static_cast<std::size_t>(r) * c) {}
    cplx& operator()(int i, int j) { return v[i + static_cast<std::size_t>(j) * rows]; }
    const cplx& operator()(int i, int j) const { return v[i + static_cast<std::size_t>(j) * rows]; }
    cplx* data() { return v.data(); }
    const cplx* data() const { return v.data(); }

    static Matrix identity(int n);
    Matrix transposed() const;
    void transposeInto(Matrix& t) const;
    // rows x cols, the storage kept where it is large enough (the entries
    // are then unspecified).
    void reshape(int r, int c);
};

// c = alpha a b + beta c (c sized a.rows x b.cols beforehand when beta != 0).
void multiply(const Matrix& a, const Matrix& b, Matrix& c, cplx alpha = 1.0, cplx beta = 0.0);
Matrix product(const Matrix& a, const Matrix& b);
// c = alpha a b where that product is known to be symmetric (a reciprocal
// network's reflection): the part on and below the diagonal computed (by
// blocks of columns, about two thirds of the work at 90 modes), the rest
// its mirror image.
void multiplySymmetric(const Matrix& a, const Matrix& b, Matrix& c, cplx alpha);

// Solves a x = b for x, written over b; a is overwritten by its LU factors.
// False when a is singular.
bool solveInPlace(Matrix& a, Matrix& b);

// The kernels of the products and solutions: BLAS and LAPACK (every
// machine), or this library's own product for processors with AVX2 and FMA
// or with AVX-512 (about six times as fast as reference BLAS at 90 modes),
// with an LU factorisation that does nearly all its work in products.  The
// widest the processor has is chosen on the first product; useKernels()
// changes it for the whole program (for tests and benchmarks; a kernel the
// processor lacks is ignored).  Each kernel here needs the ones before it.
enum class Kernels { Blas, Avx2, Avx512 };
bool kernelsAvailable(Kernels k);
Kernels kernels();
void useKernels(Kernels k);

// The floating-point operations and the seconds spent in BLAS and LAPACK
// on this thread since the last reset.
double countedFlops();
double linearAlgebraSeconds();
void resetFlops();

}  // namespace horn::modes
