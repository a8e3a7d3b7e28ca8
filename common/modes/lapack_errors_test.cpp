// LAPACK's error routine is ours: an argument out of range is a C++
// exception naming the routine and the argument (the reference routine
// would print through the Fortran runtime and stop the program).
#include <gtest/gtest.h>

#include <complex>
#include <cstdlib>
#include <stdexcept>
#include <string>

extern "C" void zgesv_(const int* n, const int* nrhs, std::complex<double>* a, const int* lda, int* ipiv,
                       std::complex<double>* b, const int* ldb, int* info);

namespace {

// zgesv with an argument out of range; exits 3 on the exception asked for.
[[noreturn]] void solveWithABadLeadingDimension() {
    std::complex<double> a[1] = {1.0}, b[1] = {1.0};
    int pivots[1] = {0};
    const int n = 1, nrhs = 1, lda = 1, ldb = 0;  // ldb below max(1, n): argument 7
    int info = 0;
    try {
        zgesv_(&n, &nrhs, a, &lda, pivots, b, &ldb, &info);
    } catch (const std::invalid_argument& e) {
        std::exit(std::string(e.what()) == "LAPACK ZGESV: argument 7 out of its range" ? 3 : 4);
    }
    std::exit(5);
}

// In a child process: the reference routine stops the program with exit
// status 0, which a test in this process would not see.
TEST(LapackErrors, AnArgumentOutOfRangeIsAnExceptionNamingIt) {
    EXPECT_EXIT(solveWithABadLeadingDimension(), ::testing::ExitedWithCode(3), "");
}

}  // namespace
