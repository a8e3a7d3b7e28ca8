// The complex matrix product for processors with AVX2 and FMA or AVX-512
// (x86-64):
// C = alpha A B + beta C for column-major m x k and k x n complex matrices
// stored as (real, imaginary) pairs of doubles, leading dimensions in
// complex entries; alpha and beta are such pairs.  C is not read when beta
// is 0.  Call it only where the processor has both extensions.
#pragma once

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define HORN_PRODUCT_KERNEL 1
#else
#define HORN_PRODUCT_KERNEL 0
#endif

namespace horn::modes {

#if HORN_PRODUCT_KERNEL
// What the processor and the operating system support: 0 neither kernel,
// 1 AVX2 and FMA, 2 AVX-512F as well (by CPUID and XGETBV, without the
// compiler runtime's start-up detection).
int productKernelSupport();
void productAvx2(int m, int n, int k, const double* alpha, const double* a, int lda, const double* b, int ldb,
                 const double* beta, double* c, int ldc);
// The same for processors with AVX-512F.
void productAvx512(int m, int n, int k, const double* alpha, const double* a, int lda, const double* b,
                   int ldb, const double* beta, double* c, int ldc);
#endif

}  // namespace horn::modes
