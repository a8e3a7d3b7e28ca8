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
std::string rightAligned(const std::string& t, int w) {
    if (static_cast<int>(t.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
    return std::string(static_cast<std::size_t>(w) - t.size(), ' ') + t;
}
std::string referenceE(double v, int w, int d) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%#.*E", d, v == 0 ? 0.0 : v);  // the point even at E.0
    return rightAligned(buf, w);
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
    return rightAligned(t, w);
}
// The echo: six significant digits, fixed when the rounded value lies in
// 0.1 .. 1e6 (%#G writes that layout there), otherwise with an exponent.
std::string referenceEcho(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.5E", v == 0 ? 0.0 : v);
    const int exponent = std::atoi(std::strchr(buf, 'E') + 1);
    if (v != 0 && exponent >= -1 && exponent < 6) std::snprintf(buf, sizeof buf, "%#.6G", v);
    return rightAligned(buf, 16);
}

// The widths and decimals the tools write, and a few more.
constexpr int kExponentFields[][2] = {{10, 4}, {10, 5}, {10, 6}, {11, 5}, {12, 5}, {12, 6},  {13, 5},
                                      {15, 5}, {15, 7}, {16, 5}, {16, 8}, {8, 0},  {25, 17}, {30, 20}};
constexpr int kFixedFields[][2] = {{5, 1},  {5, 4},  {6, 4},  {7, 1},  {7, 2},  {7, 4},
                                   {8, 3},  {9, 2},  {9, 3},  {11, 5}, {12, 0}, {12, 1},
                                   {12, 6}, {24, 2}, {24, 3}, {30, 1}, {30, 8}, {40, 30}};

using Field = std::string (*)(double, int, int);
using FileField = void (*)(std::string&, double, int, int, std::string_view);

// One field of a value against the reference, and its file form, which
// refuses what does not fit (checked in one width of each form: a throw
// costs).
void expectFieldAgrees(char form, double x, int w, int d, Field field, FileField fileField, Field reference,
                       int refusalWidth) {
    const std::string want = reference(x, w, d);
    ASSERT_EQ(field(x, w, d), want) << x << " " << form << w << "." << d;
    std::string line = "row";
    if (want[0] != '*') {
        fileField(line, x, w, d, "x");
        ASSERT_EQ(line, "row" + want) << x << " file " << form << w << "." << d;
    } else if (w == refusalWidth) {
        ASSERT_THROW(fileField(line, x, w, d, "x"), RunError) << x << " file " << form << w << "." << d;
    }
}

// A row of E fields (the value and its negative, as profiles and meshes
// write them in one go) against the reference, or its refusal.
void expectRowAgrees(double x, int w, int d) {
    const std::string want = referenceE(x, w, d) + referenceE(-x, w, d);
    std::string row(want.size(), '?');
    if (want.find('*') == std::string::npos) {
        putFileE(row.data(), {{x, "x"}, {-x, "-x"}}, w, d);
        ASSERT_EQ(row, want) << x << " row E" << w << "." << d;
    } else if (w == 12) {
        ASSERT_THROW(putFileE(row.data(), {{x, "x"}, {-x, "-x"}}, w, d), RunError) << x << " row E" << w;
    }
}

// Every form of one value against the reference: the fields, the file
// forms, the rows and the echo.
void expectFormsAgree(double x) {
    for (const auto& [w, d] : kExponentFields) {
        expectFieldAgrees('E', x, w, d, formE, static_cast<FileField>(appendFileE), referenceE, 12);
        if (::testing::Test::HasFatalFailure()) return;
        expectRowAgrees(x, w, d);
        if (::testing::Test::HasFatalFailure()) return;
    }
    for (const auto& [w, d] : kFixedFields) {
        if (std::fabs(x) > 1e22 && w != 30) continue;  // asterisks, and the C library is slow there
        expectFieldAgrees('F', x, w, d, formF, appendFileF, referenceF, 8);
        if (::testing::Test::HasFatalFailure()) return;
    }
    std::string line = "  ";
    appendEchoReal(line, x);
    ASSERT_EQ(line, "  " + referenceEcho(x)) << x;
    // The value a profile field holds, as its reader takes the text back.
    const double held = std::strtod(referenceE(x, 15, 5).c_str(), nullptr);
    ASSERT_TRUE(writtenE5(x) == held || (std::isnan(writtenE5(x)) && std::isnan(held))) << x;
}

TEST(NumberForms, EveryFormAgreesWithTheCLibrary) {
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.125,
                                  0.375,
                                  2.5,
                                  3.5,
                                  0.0625,
                                  100000.5,
                                  100001.5,
                                  999999.5,
                                  9.9995,
                                  1e-45,
                                  3.4e38,
                                  1e38,
                                  1e-300,
                                  1e300,
                                  9.999995,
                                  0.0999999,
                                  std::numeric_limits<double>::denorm_min(),
                                  std::numeric_limits<double>::min(),
                                  std::numeric_limits<double>::max(),
                                  std::numeric_limits<float>::denorm_min(),
                                  std::numeric_limits<float>::max()};
    // Next to each power of ten, and next to where rounding carries over
    // to it (at 0 to 8 decimals, with an exponent and fixed).
    for (int n = -320; n <= 308; ++n) {
        const double p = std::pow(10.0, n);
        std::vector<double> marks = {p};
        for (int d = 0; d <= 8; ++d) {
            marks.push_back(p * (1 - 0.5 * std::pow(10.0, -d - 1)));              // 9.99..95 times 10^(n-1)
            if (n > -d && n < 22) marks.push_back(p - 0.5 * std::pow(10.0, -d));  // 9.99..95 at d decimals
        }
        for (double m : marks)
            values.insert(values.end(), {std::nextafter(m, 0.0), m, std::nextafter(m, 2 * m)});
    }
    // Exactly halfway between two decimals: odd / 2^(D+1) at D decimals
    // fixed; with an exponent, odd times 2^-b whose d + 2 significant
    // digits end in that 5.
    std::mt19937_64 gen(20261220);
    for (int b = 1; b <= 12; ++b) {
        for (int i = 0; i < 40; ++i) {
            const auto odd = static_cast<double>(2 * (gen() % 5000000) + 1);
            values.push_back(std::ldexp(odd, -b));
            double pow5 = 1;
            for (int j = 0; j < b; ++j) pow5 *= 5;
            const double lowest = std::ceil(1e6 / pow5);  // t 5^b of 7 digits: a tie at E.5
            const auto t =
                static_cast<std::uint64_t>(lowest) + gen() % static_cast<std::uint64_t>(9 * lowest);
            values.push_back(std::ldexp(static_cast<double>(t | 1), -b));
        }
    }
    for (int i = 0; i < 8000; ++i) {
        // every single-precision magnitude, every double one, and the size
        // of horn dimensions
        const auto bits = gen();
        float f;
        std::uint32_t low = static_cast<std::uint32_t>(bits);
        std::memcpy(&f, &low, sizeof f);
        if (std::isfinite(f)) values.push_back(f);
        double g;
        std::memcpy(&g, &bits, sizeof g);
        if (std::isfinite(g)) values.push_back(g);
        values.push_back(static_cast<float>(
            std::ldexp(static_cast<double>(gen() % 16777216), -20 + static_cast<int>(gen() % 40))));
    }
    for (double v : values)
        for (double x : {v, -v}) {
            expectFormsAgree(x);
            if (HasFatalFailure()) return;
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
    char row[30];
    try {
        putFileE(row, {{1.5, "profile node z"}, {std::nan(""), "profile node radius"}}, 15, 5);
        FAIL();
    } catch (const RunError& e) {
        EXPECT_STREQ(e.what(), "profile node radius is not a finite number");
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
