// The complex matrix product on x86-64 processors with AVX2 and FMA, for
// the mode-matching solver: C = alpha A B + beta C, column-major, complex
// numbers as (real, imaginary) pairs of doubles.
//
// This file includes no C++ library header: its functions are compiled for
// AVX2 alone (by their target attribute), so no inline function of a
// header can be emitted here with those instructions and then taken by the
// linker for the rest of the program.  It is called only where the
// processor reports both extensions at run time.
#include "product_kernel.hpp"

#if HORN_PRODUCT_KERNEL

#include <cpuid.h>
#include <immintrin.h>

#define HORN_AVX2 __attribute__((target("avx2,fma")))

namespace horn::modes {

int productKernelSupport() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return 0;
    const bool osxsave = c & (1u << 27), avx = c & (1u << 28), fma = c & (1u << 12);
    if (!osxsave || !avx || !fma) return 0;
    unsigned lo = 0, hi = 0;
    __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    if ((lo & 6) != 6) return 0;  // the XMM and YMM state saved by the system
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d) || !(b & (1u << 5))) return 0;
    const bool avx512 = (b & (1u << 16)) && (lo & 0xe6) == 0xe6;  // and the ZMM state
    return avx512 ? 2 : 1;
}

namespace {

// (a_r b_r - a_i b_i, a_i b_r + a_r b_i) from x = a b_r and y = a b_i
// (both for two complex numbers).
HORN_AVX2 inline __m256d combine(__m256d x, __m256d y) {
    return _mm256_addsub_pd(x, _mm256_permute_pd(y, 5));
}
HORN_AVX2 inline __m128d combine(__m128d x, __m128d y) { return _mm_addsub_pd(x, _mm_permute_pd(y, 1)); }

// s v for two complex numbers v and the complex scalar s = (sr, si).
HORN_AVX2 inline __m256d scale(__m256d v, __m256d sr, __m256d si) {
    return combine(_mm256_mul_pd(v, sr), _mm256_mul_pd(v, si));
}
HORN_AVX2 inline __m128d scale(__m128d v, __m128d sr, __m128d si) {
    return combine(_mm_mul_pd(v, sr), _mm_mul_pd(v, si));
}

struct Scalars {
    double ar, ai, br, bi;
    bool unitAlpha, zeroBeta, unitBeta;
};

// Stores the block's product p into c: alpha p + beta c.
HORN_AVX2 inline void store(double* c, __m256d p, const Scalars& s) {
    if (!s.unitAlpha) p = scale(p, _mm256_set1_pd(s.ar), _mm256_set1_pd(s.ai));
    if (!s.zeroBeta) {
        const __m256d old = _mm256_loadu_pd(c);
        p = _mm256_add_pd(p, s.unitBeta ? old : scale(old, _mm256_set1_pd(s.br), _mm256_set1_pd(s.bi)));
    }
    _mm256_storeu_pd(c, p);
}
HORN_AVX2 inline void store(double* c, __m128d p, const Scalars& s) {
    if (!s.unitAlpha) p = scale(p, _mm_set1_pd(s.ar), _mm_set1_pd(s.ai));
    if (!s.zeroBeta) {
        const __m128d old = _mm_loadu_pd(c);
        p = _mm_add_pd(p, s.unitBeta ? old : scale(old, _mm_set1_pd(s.br), _mm_set1_pd(s.bi)));
    }
    _mm_storeu_pd(c, p);
}

// A block of C: R rows (2 or 4, in pairs) by N columns (1 to 3).  For each
// k the column of A is multiplied by the real and the imaginary part of
// B's entries in two accumulators, combined once at the end.
template <int R, int N>
HORN_AVX2 void block(int k, const double* a, int lda, const double* b, int ldb, double* c, int ldc,
                     const Scalars& s) {
    constexpr int H = R / 2;
    __m256d x[N][H], y[N][H];
#pragma GCC unroll 8
    for (int j = 0; j < N; ++j)
#pragma GCC unroll 8
        for (int h = 0; h < H; ++h) x[j][h] = y[j][h] = _mm256_setzero_pd();
    for (int p = 0; p < k; ++p) {
        const double* ap = a + 2 * static_cast<long>(p) * lda;
        __m256d av[H];
#pragma GCC unroll 8
        for (int h = 0; h < H; ++h) av[h] = _mm256_loadu_pd(ap + 4 * h);
#pragma GCC unroll 8
        for (int j = 0; j < N; ++j) {
            const double* bp = b + 2 * (p + static_cast<long>(j) * ldb);
            const __m256d br = _mm256_broadcast_sd(bp), bi = _mm256_broadcast_sd(bp + 1);
#pragma GCC unroll 8
            for (int h = 0; h < H; ++h) {
                x[j][h] = _mm256_fmadd_pd(av[h], br, x[j][h]);
                y[j][h] = _mm256_fmadd_pd(av[h], bi, y[j][h]);
            }
        }
    }
#pragma GCC unroll 8
    for (int j = 0; j < N; ++j)
#pragma GCC unroll 8
        for (int h = 0; h < H; ++h)
            store(c + 2 * static_cast<long>(j) * ldc + 4 * h, combine(x[j][h], y[j][h]), s);
}

// The same for one row.
template <int N>
HORN_AVX2 void row(int k, const double* a, int lda, const double* b, int ldb, double* c, int ldc,
                   const Scalars& s) {
    __m128d x[N], y[N];
#pragma GCC unroll 8
    for (int j = 0; j < N; ++j) x[j] = y[j] = _mm_setzero_pd();
    for (int p = 0; p < k; ++p) {
        const __m128d av = _mm_loadu_pd(a + 2 * static_cast<long>(p) * lda);
#pragma GCC unroll 8
        for (int j = 0; j < N; ++j) {
            const double* bp = b + 2 * (p + static_cast<long>(j) * ldb);
            x[j] = _mm_fmadd_pd(av, _mm_set1_pd(bp[0]), x[j]);
            y[j] = _mm_fmadd_pd(av, _mm_set1_pd(bp[1]), y[j]);
        }
    }
#pragma GCC unroll 8
    for (int j = 0; j < N; ++j) store(c + 2 * static_cast<long>(j) * ldc, combine(x[j], y[j]), s);
}

template <int N>
HORN_AVX2 void columns(int m, int k, const double* a, int lda, const double* b, int ldb, double* c, int ldc,
                       const Scalars& s) {
    int i = 0;
    for (; i + 4 <= m; i += 4) block<4, N>(k, a + 2 * i, lda, b, ldb, c + 2 * i, ldc, s);
    if (i + 2 <= m) {
        block<2, N>(k, a + 2 * i, lda, b, ldb, c + 2 * i, ldc, s);
        i += 2;
    }
    if (i < m) row<N>(k, a + 2 * i, lda, b, ldb, c + 2 * i, ldc, s);
}

}  // namespace

// The same for AVX-512: four complex numbers a register, blocks of up to
// eight rows by six columns, the rows past the end masked off.
#define HORN_AVX512 __attribute__((target("avx512f")))

namespace {

HORN_AVX512 inline __m512d combine(__m512d x, __m512d y) {
    return _mm512_fmaddsub_pd(x, _mm512_set1_pd(1.0),
                              _mm512_mask_permute_pd(y, static_cast<__mmask8>(0xff), y, 0x55));
}

HORN_AVX512 inline __m512d scale(__m512d v, double sr, double si) {
    return combine(_mm512_mul_pd(v, _mm512_set1_pd(sr)), _mm512_mul_pd(v, _mm512_set1_pd(si)));
}

// H registers of rows (the last one's doubles masked by `last`) by N
// columns.
template <int H, int N>
HORN_AVX512 void block512(int k, const double* a, int lda, const double* b, int ldb, double* c, int ldc,
                          const Scalars& s, __mmask8 last) {
    __m512d x[N][H], y[N][H];
#pragma GCC unroll 8
    for (int j = 0; j < N; ++j)
#pragma GCC unroll 8
        for (int h = 0; h < H; ++h) x[j][h] = y[j][h] = _mm512_setzero_pd();
    for (int p = 0; p < k; ++p) {
        const double* ap = a + 2 * static_cast<long>(p) * lda;
        __m512d av[H];
#pragma GCC unroll 8
        for (int h = 0; h + 1 < H; ++h) av[h] = _mm512_loadu_pd(ap + 8 * h);
        av[H - 1] = _mm512_maskz_loadu_pd(last, ap + 8 * (H - 1));
#pragma GCC unroll 8
        for (int j = 0; j < N; ++j) {
            const double* bp = b + 2 * (p + static_cast<long>(j) * ldb);
            const __m512d br = _mm512_set1_pd(bp[0]), bi = _mm512_set1_pd(bp[1]);
#pragma GCC unroll 8
            for (int h = 0; h < H; ++h) {
                x[j][h] = _mm512_fmadd_pd(av[h], br, x[j][h]);
                y[j][h] = _mm512_fmadd_pd(av[h], bi, y[j][h]);
            }
        }
    }
#pragma GCC unroll 8
    for (int j = 0; j < N; ++j)
#pragma GCC unroll 8
        for (int h = 0; h < H; ++h) {
            double* cp = c + 2 * static_cast<long>(j) * ldc + 8 * h;
            const __mmask8 mask = h + 1 < H ? static_cast<__mmask8>(0xff) : last;
            __m512d p = combine(x[j][h], y[j][h]);
            if (!s.unitAlpha) p = scale(p, s.ar, s.ai);
            if (!s.zeroBeta) {
                const __m512d old = _mm512_maskz_loadu_pd(mask, cp);
                p = _mm512_add_pd(p, s.unitBeta ? old : scale(old, s.br, s.bi));
            }
            _mm512_mask_storeu_pd(cp, mask, p);
        }
}

template <int N>
HORN_AVX512 void columns512(int m, int k, const double* a, int lda, const double* b, int ldb, double* c,
                            int ldc, const Scalars& s) {
    int i = 0;
    for (; i + 8 <= m; i += 8) block512<2, N>(k, a + 2 * i, lda, b, ldb, c + 2 * i, ldc, s, 0xff);
    const int left = m - i;
    if (left > 4)
        block512<2, N>(k, a + 2 * i, lda, b, ldb, c + 2 * i, ldc, s,
                       static_cast<__mmask8>((1u << (2 * (left - 4))) - 1));
    else if (left > 0)
        block512<1, N>(k, a + 2 * i, lda, b, ldb, c + 2 * i, ldc, s,
                       static_cast<__mmask8>((1u << (2 * left)) - 1));
}

}  // namespace

HORN_AVX512 void productAvx512(int m, int n, int k, const double* alpha, const double* a, int lda,
                               const double* b, int ldb, const double* beta, double* c, int ldc) {
    const Scalars s{alpha[0],
                    alpha[1],
                    beta[0],
                    beta[1],
                    alpha[0] == 1 && alpha[1] == 0,
                    beta[0] == 0 && beta[1] == 0,
                    beta[0] == 1 && beta[1] == 0};
    int j = 0;
    for (; j + 6 <= n; j += 6)
        columns512<6>(m, k, a, lda, b + 2 * static_cast<long>(j) * ldb, ldb,
                      c + 2 * static_cast<long>(j) * ldc, ldc, s);
    const double* bj = b + 2 * static_cast<long>(j) * ldb;
    double* cj = c + 2 * static_cast<long>(j) * ldc;
    switch (n - j) {
        case 5:
            columns512<5>(m, k, a, lda, bj, ldb, cj, ldc, s);
            break;
        case 4:
            columns512<4>(m, k, a, lda, bj, ldb, cj, ldc, s);
            break;
        case 3:
            columns512<3>(m, k, a, lda, bj, ldb, cj, ldc, s);
            break;
        case 2:
            columns512<2>(m, k, a, lda, bj, ldb, cj, ldc, s);
            break;
        case 1:
            columns512<1>(m, k, a, lda, bj, ldb, cj, ldc, s);
            break;
        default:
            break;
    }
}

HORN_AVX2 void productAvx2(int m, int n, int k, const double* alpha, const double* a, int lda,
                           const double* b, int ldb, const double* beta, double* c, int ldc) {
    const Scalars s{alpha[0],
                    alpha[1],
                    beta[0],
                    beta[1],
                    alpha[0] == 1 && alpha[1] == 0,
                    beta[0] == 0 && beta[1] == 0,
                    beta[0] == 1 && beta[1] == 0};
    int j = 0;
    for (; j + 3 <= n; j += 3)
        columns<3>(m, k, a, lda, b + 2 * static_cast<long>(j) * ldb, ldb, c + 2 * static_cast<long>(j) * ldc,
                   ldc, s);
    if (j + 2 == n)
        columns<2>(m, k, a, lda, b + 2 * static_cast<long>(j) * ldb, ldb, c + 2 * static_cast<long>(j) * ldc,
                   ldc, s);
    else if (j + 1 == n)
        columns<1>(m, k, a, lda, b + 2 * static_cast<long>(j) * ldb, ldb, c + 2 * static_cast<long>(j) * ldc,
                   ldc, s);
}

}  // namespace horn::modes

#endif
