#include "numform.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

#include "run.hpp"

namespace horn {
namespace {

struct FormCase {
    char form;
    double value;
    int width;
    int decimals;
    const char* text;
};

TEST(NumberForms, FieldsAsWritten) {
    const double inf = std::numeric_limits<double>::infinity();
    const FormCase cases[] = {
        {'I', 5, 5, 0, "    5"},
        {'I', -12, 3, 0, "-12"},
        {'I', 100000, 5, 0, "*****"},
        {'I', -1, 1, 0, "*"},
        {'I', 0, 2, 0, " 0"},
        {'F', 1.84935, 7, 4, " 1.8494"},
        {'F', 0.5, 7, 4, " 0.5000"},
        {'F', 0.5, 5, 4, ".5000"},  // no room for the leading 0
        {'F', -0.5, 6, 4, "-.5000"},
        {'F', -0.5, 7, 4, "-0.5000"},
        {'F', -0.00001, 7, 4, " 0.0000"},  // rounds to zero: no minus sign
        {'F', 15.2893, 8, 3, "  15.289"},
        {'F', 123456.0, 7, 0, "123456."},
        {'F', 12345.678, 6, 2, "******"},
        {'F', inf, 6, 2, "******"},
        {'E', 10, 13, 5, "  1.00000E+01"},
        {'E', -0.75, 12, 5, "-7.50000E-01"},
        {'E', 0.5, 12, 5, " 5.00000E-01"},
        {'E', 0, 15, 5, "    0.00000E+00"},
        {'E', -0.0, 12, 5, " 0.00000E+00"},
        {'E', -2.5, 15, 5, "   -2.50000E+00"},
        {'E', 209.9699859, 12, 5, " 2.09970E+02"},
        {'E', 1.2345e-7, 12, 5, " 1.23450E-07"},
        {'E', 9.999996, 12, 5, " 1.00000E+01"},
        {'E', 3.0e38, 12, 5, " 3.00000E+38"},
        {'E', -1.0, 11, 5, "***********"},
        {'E', std::nan(""), 12, 5, "************"},
    };
    for (const FormCase& c : cases) {
        std::string got = c.form == 'I'   ? formI(static_cast<int>(c.value), c.width)
                          : c.form == 'F' ? formF(c.value, c.width, c.decimals)
                                          : formE(c.value, c.width, c.decimals);
        EXPECT_EQ(got, c.text) << c.form << c.width << "." << c.decimals << " of " << c.value;
    }
}

struct Pair {
    double a, b;
};

// Two neighbouring stores of rounded values, the shape of every design
// record: the compiler must keep both roundings.
__attribute__((noinline)) Pair roundedPair(double x, double y, double z) { return {sp(x / z), sp(y / z)}; }

TEST(SinglePrecision, NeighbouringStoresKeepTheirRounding) {
    const Pair p = roundedPair(2.0, 1.0, 3.0);
    EXPECT_EQ(p.a, static_cast<double>(2.0f / 3.0f));
    EXPECT_EQ(p.b, static_cast<double>(1.0f / 3.0f));
}

// The C library's rounding of the exact binary value, as the reference of
// the fields' own digit generation.
std::string referenceE(double v, int w, int d) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%*.*E", w, d, v == 0 ? 0.0 : v);
    return static_cast<int>(std::strlen(buf)) > w ? std::string(static_cast<std::size_t>(w), '*') : buf;
}
std::string referenceF(double v, int w, int d) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", d, v);
    std::string t = buf;
    if (d == 0) t += '.';
    if (t.find_first_of("123456789") == std::string::npos && t[0] == '-') t.erase(0, 1);
    if (static_cast<int>(t.size()) > w) {
        std::size_t z = t[0] == '-' ? 1 : 0;
        if (t[z] == '0' && t[z + 1] == '.') t.erase(z, 1);
    }
    if (static_cast<int>(t.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
    return std::string(static_cast<std::size_t>(w) - t.size(), ' ') + t;
}

TEST(NumberForms, DigitsAgreeWithTheCLibraryForEverySinglePrecisionMagnitude) {
    std::mt19937 gen(20261220);
    std::vector<double> values = {100000.5, 100001.5, 0.125,    2.5,   3.5,
                                  0.0625,   999999.5, 9.999995, 1e-45, 3.4e38};
    for (int i = 0; i < 30000; ++i) {
        std::uint32_t bits = gen();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        if (std::isfinite(f)) values.push_back(f);
        // and values of the size of horn dimensions
        values.push_back(static_cast<float>(
            std::ldexp(static_cast<double>(gen() % 16777216), -20 + static_cast<int>(gen() % 40))));
    }
    for (double v : values) {
        for (double x : {v, -v}) {
            ASSERT_EQ(formE(x, 15, 5), referenceE(x, 15, 5)) << x;
            ASSERT_EQ(formE(x, 12, 5), referenceE(x, 12, 5)) << x;
            if (std::fabs(x) < 1e12) {
                const int d = static_cast<int>(gen() % 7);
                ASSERT_EQ(formF(x, 12, d), referenceF(x, 12, d)) << x << " F12." << d;
                ASSERT_EQ(formF(x, 7, 4), referenceF(x, 7, 4)) << x;
            }
        }
    }
}

TEST(NumberForms, TextAndBlanks) {
    EXPECT_EQ(formX(3), "   ");
    EXPECT_EQ(formA("TE11", 4), "TE11");
    EXPECT_EQ(formA("TE", 4), "TE  ");
    EXPECT_EQ(formA("TE115", 4), "TE11");
}

TEST(NumberForms, FileFormsRejectWhatCannotBeWritten) {
    EXPECT_EQ(fileE(-0.75, 12, 5, "port position z"), "-7.50000E-01");
    EXPECT_EQ(fileI(3, 5, "number of frequencies"), "    3");
    try {
        fileI(100000, 5, "number of frequencies");
        FAIL();
    } catch (const RunError& e) {
        EXPECT_STREQ(e.what(),
                     "number of frequencies 100000 does not fit its 5-character field in the output file");
    }
    try {
        fileE(std::numeric_limits<double>::infinity(), 15, 5, "profile node z");
        FAIL();
    } catch (const RunError& e) {
        EXPECT_STREQ(e.what(), "profile node z is not a finite number");
    }
    EXPECT_THROW(fileF(std::nan(""), 8, 3, "x"), RunError);
    EXPECT_THROW(fileF(1e9, 8, 3, "x"), RunError);
}

TEST(NumberForms, EchoLayout) {
    EXPECT_EQ(echoInt(3), "           3");
    EXPECT_EQ(echoReal(10), "         10.0000");
    EXPECT_EQ(echoReal(0.5), "        0.500000");
    EXPECT_EQ(echoReal(0.1), "        0.100000");
    EXPECT_EQ(echoReal(-11.5), "        -11.5000");
    EXPECT_EQ(echoReal(999999.4), "         999999.");
    EXPECT_EQ(echoReal(999999.6), "     1.00000E+06");
    EXPECT_EQ(echoReal(0.02), "     2.00000E-02");
    EXPECT_EQ(echoReal(0), "     0.00000E+00");
    EXPECT_EQ(echoReal(static_cast<float>(29.9792)), "         29.9792");
}

}  // namespace
}  // namespace horn
