#include "numform.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "run.hpp"

namespace horn {

namespace {

std::string stars(int width) { return std::string(static_cast<std::size_t>(width), '*'); }

// Appends a field of `width` characters holding `text` right-aligned, or
// asterisks when it does not fit.
void appendRightAligned(std::string& line, std::string_view text, int width) {
    const auto w = static_cast<std::size_t>(width);
    if (text.size() > w) {
        line.append(w, '*');
        return;
    }
    line.append(w - text.size(), ' ');
    line.append(text);
}

std::string rightAlign(std::string_view text, int width) {
    std::string field;
    appendRightAligned(field, text, width);
    return field;
}

// The fixed text of a value rounded to d decimals, with the leading 0 that
// the F form writes only when there is room for it.  A value that rounds to
// zero is written without a minus sign.  std::to_chars rounds the exact
// binary value correctly (ties to even), as the C library does, at a
// fraction of its cost.
std::string fixedText(double value, int decimals, int width) {
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    std::string text(buf, res.ptr);
    if (decimals == 0) text += '.';  // the F form always writes its point
    bool allZero = text.find_first_of("123456789") == std::string::npos;
    if (allZero && text[0] == '-') text.erase(0, 1);
    if (static_cast<int>(text.size()) > width) {
        // Drop the optional 0 before the point.
        std::size_t zero = text[0] == '-' ? 1 : 0;
        if (text.size() > zero + 1 && text[zero] == '0' && text[zero + 1] == '.') text.erase(zero, 1);
    }
    return text;
}

// 1P,E digits by integer arithmetic.  The fields round the exact binary
// value of a number to the nearest decimal (ties to even), as the C library
// does; for the magnitudes of horn dimensions a 64-bit integer holds the
// scaled value exactly, which is several times cheaper than the general
// conversion that the rest goes through.

constexpr std::array<std::uint64_t, 28> kPow5 = [] {
    std::array<std::uint64_t, 28> p{};
    p[0] = 1;
    for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 5;
    return p;
}();
constexpr std::array<std::uint64_t, 20> kPow10 = [] {
    std::array<std::uint64_t, 20> p{};
    p[0] = 1;
    for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
    return p;
}();

int bitLength(std::uint64_t x) { return x ? 64 - __builtin_clzll(x) : 0; }

// A finite av > 0 as m * 2^e with m odd.
struct Binary {
    std::uint64_t m;
    int e;
};

Binary binaryOf(double av) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &av, sizeof bits);
    const int biased = static_cast<int>(bits >> 52) & 0x7ff;
    Binary b{bits & ((std::uint64_t{1} << 52) - 1), -1074};
    if (biased != 0) {
        b.m |= std::uint64_t{1} << 52;
        b.e = biased - 1075;
    }
    const int tz = __builtin_ctzll(b.m);
    b.m >>= tz;
    b.e += tz;
    return b;
}

// N = av * 10^scale rounded to an integer, ties to even; false when the
// numbers do not fit 64 bits.
bool roundScaled(Binary b, int scale, std::uint64_t& N) {
    const std::uint64_t m = b.m;
    const int e = b.e;
    std::uint64_t q = 0, rem = 0, den = 1;  // av * 10^scale = q + rem / den
    if (scale >= 0) {
        if (scale >= static_cast<int>(kPow5.size())) return false;
        const std::uint64_t p = kPow5[static_cast<std::size_t>(scale)];
        if (bitLength(m) + bitLength(p) > 63) return false;
        const std::uint64_t num = m * p;
        const int t = e + scale;
        if (t >= 0) {
            if (bitLength(num) + t > 63) return false;
            q = num << t;
        } else {
            const int sh = -t;
            if (sh > 62) return false;
            q = num >> sh;
            den = std::uint64_t{1} << sh;
            rem = num & (den - 1);
        }
    } else {
        const int qd = -scale;
        if (qd >= static_cast<int>(kPow10.size())) return false;
        std::uint64_t num = m;
        den = kPow10[static_cast<std::size_t>(qd)];
        if (e >= 0) {
            if (bitLength(num) + e > 63) return false;
            num <<= e;
        } else {
            if (bitLength(den) - e > 63) return false;
            den <<= -e;
        }
        q = num / den;
        rem = num % den;
    }
    N = q;
    if (rem > den - rem || (rem == den - rem && (N & 1))) ++N;
    return true;
}

// 10^-45 .. 10^38 as doubles (near enough), to place a value between two
// powers of ten.
constexpr int kLowestPower = -45;
constexpr std::array<double, 84> kPowersOfTen = [] {
    std::array<double, 84> p{};
    for (int i = 0; i < 84; ++i) {
        const int n = i + kLowestPower;
        double v = 1;
        for (int j = 0; j < (n < 0 ? -n : n); ++j) v *= 10;
        p[static_cast<std::size_t>(i)] = n < 0 ? 1 / v : v;
    }
    return p;
}();

// The digits of the 1P,E form of a finite value other than 0 with d
// decimals (d <= 17): the value shows as N / 10^d times 10^k, N having d + 1
// digits.  False where the integer arithmetic does not settle it.
bool exponentDigits(double value, int decimals, std::uint64_t& N, int& k) {
    if (value == 0 || decimals > 17) return false;
    const double av = std::fabs(value);
    const Binary b = binaryOf(av);
    // 10^k <= av < 10^(k+1), first from the binary exponent, then by
    // comparison; the range test on N below settles the last doubt (a
    // value next to a power of ten, or one that rounds up to it).
    const int log2 = b.e + bitLength(b.m) - 1;
    k = (log2 * 78913) >> 18;
    const int next = k + 1 - kLowestPower;
    if (next >= 0 && next < static_cast<int>(kPowersOfTen.size()) &&
        av >= kPowersOfTen[static_cast<std::size_t>(next)])
        ++k;
    const std::uint64_t low = kPow10[static_cast<std::size_t>(decimals)];
    N = 0;
    for (int tries = 0; tries < 3; ++tries) {
        if (!roundScaled(b, decimals - k, N)) return false;
        if (N >= low * 10)
            ++k;
        else if (N < low)
            --k;
        else
            return true;
    }
    return false;
}

// The 1P,E text of a finite value with d decimals (d + 1 significant
// digits, "E", the exponent's sign and at least two digits) into `out`,
// which has room for 40 characters; gives its length.
int exponentChars(double value, int decimals, char* out) {
    std::uint64_t N = 0;
    int k = 0;
    if (exponentDigits(value, decimals, N, k)) {
        // d.ddddd with N's digits written from the last one back.
        char* p = out;
        if (value < 0) *p++ = '-';
        if (decimals <= 8) {
            auto rest = static_cast<std::uint32_t>(N);  // below 10^9
            for (int i = decimals + 1; i >= 2; --i) {
                p[i] = static_cast<char>('0' + rest % 10);
                rest /= 10;
            }
            p[0] = static_cast<char>('0' + rest);
        } else {
            for (int i = decimals + 1; i >= 2; --i) {
                p[i] = static_cast<char>('0' + N % 10);
                N /= 10;
            }
            p[0] = static_cast<char>('0' + N);
        }
        p[1] = '.';
        p += decimals + 2;
        *p++ = 'E';
        *p++ = k < 0 ? '-' : '+';
        const int ak = k < 0 ? -k : k;
        if (ak >= 100) *p++ = static_cast<char>('0' + ak / 100);
        *p++ = static_cast<char>('0' + ak / 10 % 10);
        *p++ = static_cast<char>('0' + ak % 10);
        return static_cast<int>(p - out);
    }
    if (value == 0.0) value = 0.0;  // no minus sign on a zero
    auto res = std::to_chars(out, out + 40, value, std::chars_format::scientific, decimals);
    const int n = static_cast<int>(res.ptr - out);
    for (int i = 0; i < n; ++i)
        if (out[i] == 'e') out[i] = 'E';
    return n;
}

// Appends the 1P,Ew.d field of a finite value; false (and nothing appended)
// when it does not fit.
bool appendExponentField(std::string& line, double value, int width, int decimals) {
    // The text (at most 40 characters) is written behind room for the
    // blanks of the widest field, then the field is taken whole.
    char field[88];
    char* text = field + 40;
    if (width > 40) {
        const int n = exponentChars(value, decimals, text);
        line.append(static_cast<std::size_t>(width - n), ' ');
        line.append(text, static_cast<std::size_t>(n));
        return true;
    }
    const int n = exponentChars(value, decimals, text);
    if (n > width) return false;
    std::memset(text - (width - n), ' ', static_cast<std::size_t>(width - n));
    line.append(text - (width - n), static_cast<std::size_t>(width));
    return true;
}

}  // namespace

std::string formI(int value, int width) {
    char buf[16];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return rightAlign(std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)), width);
}

std::string formF(double value, int width, int decimals) {
    if (!std::isfinite(value)) return stars(width);
    return rightAlign(fixedText(value, decimals, width), width);
}

std::string formE(double value, int width, int decimals) {
    std::string field;
    if (!std::isfinite(value) || !appendExponentField(field, value, width, decimals)) return stars(width);
    return field;
}

std::string formX(int count) { return std::string(static_cast<std::size_t>(count), ' '); }

std::string formA(std::string_view text, int width) {
    std::string s(text.substr(0, static_cast<std::size_t>(width)));
    s.resize(static_cast<std::size_t>(width), ' ');
    return s;
}

namespace {

[[noreturn]] void doesNotFit(std::string_view what, std::string_view value, int width) {
    throw RunError(std::string(what) + " " + std::string(value) + " does not fit its " +
                   std::to_string(width) + "-character field in the output file");
}

}  // namespace

void appendFileI(std::string& line, int value, int width, std::string_view what) {
    char buf[16];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    const auto n = static_cast<std::size_t>(res.ptr - buf);
    if (static_cast<int>(n) > width) doesNotFit(what, std::string_view(buf, n), width);
    line.append(static_cast<std::size_t>(width) - n, ' ');
    line.append(buf, n);
}

std::string fileI(int value, int width, std::string_view what) {
    std::string field;
    appendFileI(field, value, width, what);
    return field;
}

void appendFileF(std::string& line, double value, int width, int decimals, std::string_view what) {
    if (!std::isfinite(value)) throw RunError(std::string(what) + " is not a finite number");
    const std::string text = fixedText(value, decimals, width);
    if (static_cast<int>(text.size()) > width) doesNotFit(what, plainReal(value), width);
    line.append(static_cast<std::size_t>(width) - text.size(), ' ');
    line.append(text);
}

std::string fileF(double value, int width, int decimals, std::string_view what) {
    std::string field;
    appendFileF(field, value, width, decimals, what);
    return field;
}

void appendFileE(std::string& line, double value, int width, int decimals, std::string_view what) {
    if (!std::isfinite(value)) throw RunError(std::string(what) + " is not a finite number");
    if (!appendExponentField(line, value, width, decimals)) doesNotFit(what, plainReal(value), width);
}

std::string fileE(double value, int width, int decimals, std::string_view what) {
    std::string field;
    appendFileE(field, value, width, decimals, what);
    return field;
}

void appendEchoInt(std::string& line, int value) {
    char buf[16];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    appendRightAligned(line, std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)), 12);
}

void appendEchoReal(std::string& line, double value) {
    if (!std::isfinite(value)) {
        line.append(16, '*');
        return;
    }
    // Six significant digits; the rounded value decides between the layouts.
    // The fixed layout rounds at the same digit, so it is the exponent
    // layout's digits with the point moved.
    char text[48];
    const int n = exponentChars(value, 5, text);
    text[n] = '\0';
    const std::string_view e(text, static_cast<std::size_t>(n));
    const std::size_t mark = e.find('E');
    const int exponent = std::atoi(text + mark + 1);
    if (value == 0.0 || exponent < -1 || exponent >= 6) {
        appendRightAligned(line, e, 16);
        return;
    }
    const bool negative = text[0] == '-';
    const std::string_view mantissa = e.substr(negative ? 1 : 0, mark - (negative ? 1 : 0));  // d.ddddd
    std::string digits;
    digits += mantissa[0];
    digits += mantissa.substr(2);
    std::string fixed = negative ? "-" : "";
    if (exponent < 0) {
        fixed += "0.";
        fixed += digits;
    } else {
        fixed += digits.substr(0, static_cast<std::size_t>(exponent) + 1);
        fixed += '.';
        fixed += digits.substr(static_cast<std::size_t>(exponent) + 1);
    }
    appendRightAligned(line, fixed, 16);
}

std::string echoInt(int value) {
    std::string field;
    appendEchoInt(field, value);
    return field;
}

std::string echoReal(double value) {
    std::string field;
    appendEchoReal(field, value);
    return field;
}

std::string plainReal(double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.7g", value);
    return buf;
}

}  // namespace horn
