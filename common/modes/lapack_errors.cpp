// LAPACK's and BLAS's error routine, in place of the reference one: that
// one writes through the Fortran runtime's formatted output and stops the
// program, and linking it brings in the whole Fortran and quad-precision
// runtime, whose initialisers then run at every start of every program
// that links the solver.  A routine calls it for an argument out of its
// range (a fault of the caller): here that is a C++ exception, thrown
// through the Fortran frames (they carry unwind tables) to the caller.
#include <cstddef>
#include <stdexcept>
#include <string>

extern "C" [[noreturn]] void xerbla_(const char* name, const int* argument, std::size_t length) {
    std::string routine(name, length);
    while (!routine.empty() && routine.back() == ' ') routine.pop_back();
    throw std::invalid_argument("LAPACK " + routine + ": argument " + std::to_string(*argument) +
                                " out of its range");
}
