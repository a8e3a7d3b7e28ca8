#include "numform.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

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
    // The blanks of the field, then the text over its last characters.
    const std::size_t at = line.size();
    line.append(w, ' ');
    std::memcpy(line.data() + at + (w - text.size()), text.data(), text.size());
}

std::string rightAlign(std::string_view text, int width) {
    std::string field;
    appendRightAligned(field, text, width);
    return field;
}

// ---------------------------------------------------------------- digits
// The F and E fields round the exact binary value of a number to the
// nearest decimal, ties to even, as the C library does.  Nearly every value
// settles in double arithmetic, by a bound on its error; the rest (values
// within that bound of a half, exact halves, far magnitudes) take the C
// library's own conversion: printf rounds the exact binary value in the
// current rounding mode, which the tools leave at its default (to nearest,
// ties to even), and as the tools never set a locale its point is '.'.

// "00" "01" ... "99": two digits at a time.
constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> t{};
    for (std::size_t i = 0; i < 100; ++i) {
        t[2 * i] = static_cast<char>('0' + i / 10);
        t[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return t;
}();

// Writes the last `count` decimal digits of x, leading zeros included, to
// the `count` characters before `end`; gives x without them.  (32-bit
// numbers divide in fewer instructions.)
template <class Whole>
Whole putDigits(char* end, Whole x, int count) {
    for (; count >= 2; count -= 2) {
        const Whole rest = x / 100;
        std::memcpy(end - 2, &kDigitPairs[2 * (x - rest * 100)], 2);
        end -= 2;
        x = rest;
    }
    if (count == 1) {
        const Whole rest = x / 10;
        end[-1] = static_cast<char>('0' + (x - rest * 10));
        x = rest;
    }
    return x;
}

std::uint64_t putDigits(char* end, std::uint64_t x, int count) {
    if (x <= std::numeric_limits<std::uint32_t>::max())
        return putDigits<std::uint32_t>(end, static_cast<std::uint32_t>(x), count);
    return putDigits<std::uint64_t>(end, x, count);
}

// Writes every digit of x (one at least) before `end`; gives the first.
char* putNumber(char* end, std::uint64_t x) {
    while (x >= 100) {
        x = putDigits(end, x, 2);
        end -= 2;
    }
    if (x >= 10) {
        std::memcpy(end - 2, &kDigitPairs[2 * x], 2);
        return end - 2;
    }
    *--end = static_cast<char>('0' + x);
    return end;
}

constexpr std::array<std::uint64_t, 19> kPow10 = [] {
    std::array<std::uint64_t, 19> p{};
    p[0] = 1;
    for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
    return p;
}();

// 10^0 .. 10^22, each exact as a double.
constexpr std::array<double, 23> kExactPowersOfTen = [] {
    std::array<double, 23> p{};
    p[0] = 1;
    for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
    return p;
}();

// N = av * 10^scale rounded to a whole number, ties to even, for a finite
// av >= 0; false when double arithmetic does not settle it.  The product
// (or quotient) by an exact power of ten is rounded once: y = Y (1 + r),
// |r| <= 2^-53.  Farther than y 2^-52 from a half, y rounds to the whole
// number that the exact Y rounds to.
bool roundQuickly(double av, int scale, std::uint64_t& N) {
    if (scale < -22 || scale > 22) return false;
    const double p = kExactPowersOfTen[static_cast<std::size_t>(scale < 0 ? -scale : scale)];
    const double y = scale < 0 ? av / p : av * p;
    if (!(y < 0x1p51)) return false;
    const auto whole = static_cast<std::int64_t>(y);
    const double fraction = y - static_cast<double>(whole);  // exact
    if (!(std::fabs(fraction - 0.5) > y * 0x1p-52)) return false;
    N = static_cast<std::uint64_t>(whole + (fraction > 0.5));
    return true;
}

// The C library's text of a finite value: printf's %#.*E or %#.*f (the
// point written even without decimals).
[[gnu::noinline]] std::string printed(bool fixed, int decimals, double value) {
    char buf[128];
    const int n = fixed ? std::snprintf(buf, sizeof buf, "%#.*f", decimals, value)
                        : std::snprintf(buf, sizeof buf, "%#.*E", decimals, value);
    if (n < static_cast<int>(sizeof buf)) return std::string(buf, static_cast<std::size_t>(n));
    std::string text(static_cast<std::size_t>(n), '\0');
    if (fixed)
        std::snprintf(text.data(), text.size() + 1, "%#.*f", decimals, value);
    else
        std::snprintf(text.data(), text.size() + 1, "%#.*E", decimals, value);
    return text;
}

// ---------------------------------------------------------------- Fw.d

// The fixed text of a finite value rounded to d decimals, with the leading
// 0 that the F form writes only when there is room for it.  A value that
// rounds to zero is written without a minus sign.
std::string fixedText(double value, int decimals, int width) {
    std::uint64_t N = 0;
    if (decimals >= 0 && roundQuickly(std::fabs(value), decimals, N)) {
        // N is below 2^51: at most 16 digits, 22 of them decimals.
        char buf[48];
        char* const end = buf + sizeof buf;
        const std::uint64_t whole = putDigits(end, N, decimals);
        char* p = end - decimals;
        *--p = '.';
        const bool negative = value < 0 && N != 0;
        if (whole != 0)
            p = putNumber(p, whole);
        else if (end - p + 1 + negative <= width)
            *--p = '0';
        if (negative) *--p = '-';
        return std::string(p, end);
    }
    std::string text = printed(true, decimals, value);
    if (text.find_first_of("123456789") == std::string::npos && text[0] == '-') text.erase(0, 1);
    if (static_cast<int>(text.size()) > width) {
        const std::size_t zero = text[0] == '-' ? 1 : 0;
        if (text.size() > zero + 1 && text[zero] == '0' && text[zero + 1] == '.') text.erase(zero, 1);
    }
    return text;
}

// ---------------------------------------------------------------- 1P,Ew.d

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

// The decade of av > 0 from its binary exponent e: floor(e log10 2), which
// is k or k - 1 for 10^k <= av < 10^(k+1).
[[gnu::always_inline]] inline int binaryDecade(double av) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &av, sizeof bits);
    return ((static_cast<int>(bits >> 52) - 1023) * 78913) >> 18;
}

// A value of the 1P,E form with d decimals: N / 10^d times 10^k, N having
// d + 1 digits (N = 0 and k = 0 for a zero).
struct ExponentDigits {
    std::uint64_t N;
    int k;
};

// The digits as the C library gives them (d <= 17): "d.dddE+kk".
[[gnu::noinline]] ExponentDigits printedExponentDigits(double value, int decimals) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%#.*E", decimals, std::fabs(value));
    ExponentDigits digits{static_cast<std::uint64_t>(buf[0] - '0'), 0};
    for (int i = 0; i < decimals; ++i)
        digits.N = digits.N * 10 + static_cast<std::uint64_t>(buf[2 + i] - '0');
    digits.k = std::atoi(buf + 3 + decimals);
    return digits;
}

// The digits of a finite value with d decimals (0 <= d <= 17).
[[gnu::always_inline]] inline ExponentDigits exponentDigits(double value, int decimals) {
    if (value == 0) return {0, 0};
    // 10^k <= av < 10^(k+1), first from the binary exponent, then by
    // comparison; a value next to a power of ten, or one that rounds up to
    // it, falls outside the range of N and is left to the C library.
    const double av = std::fabs(value);
    int k = binaryDecade(av);
    const int next = k + 1 - kLowestPower;
    if (next >= 0 && next < static_cast<int>(kPowersOfTen.size()) &&
        av >= kPowersOfTen[static_cast<std::size_t>(next)])
        ++k;
    std::uint64_t N = 0;
    if (roundQuickly(av, decimals - k, N) && N >= kPow10[static_cast<std::size_t>(decimals)] &&
        N < kPow10[static_cast<std::size_t>(decimals) + 1])
        return {N, k};
    return printedExponentDigits(value, decimals);
}

// The length of the 1P,E text: sign, digit, point, d decimals, E, the
// exponent's sign and two digits (three from 100 on).
int exponentLength(bool negative, int decimals, int k) {
    return negative + decimals + (k <= -100 || k >= 100 ? 7 : 6);
}

// "E-99" ... "E+99": the exponent of the text, four characters at a time.
constexpr int kExponentRange = 99;
constexpr std::array<char, 4 * (2 * kExponentRange + 1)> kExponentTexts = [] {
    std::array<char, 4 * (2 * kExponentRange + 1)> t{};
    for (int k = -kExponentRange; k <= kExponentRange; ++k) {
        const auto i = static_cast<std::size_t>(4 * (k + kExponentRange));
        const int ak = k < 0 ? -k : k;
        t[i] = 'E';
        t[i + 1] = k < 0 ? '-' : '+';
        t[i + 2] = static_cast<char>('0' + ak / 10);
        t[i + 3] = static_cast<char>('0' + ak % 10);
    }
    return t;
}();

// Writes that text at `out`.
[[gnu::always_inline]] inline void putExponentText(char* out, bool negative, ExponentDigits digits,
                                                   int decimals) {
    if (negative) *out++ = '-';
    // N below 10^9 for d up to 8: 32-bit digits
    const std::uint64_t lead =
        decimals <= 8
            ? putDigits<std::uint32_t>(out + 2 + decimals, static_cast<std::uint32_t>(digits.N), decimals)
            : putDigits<std::uint64_t>(out + 2 + decimals, digits.N, decimals);
    out[0] = static_cast<char>('0' + lead);
    out[1] = '.';
    out += 2 + decimals;
    const int k = digits.k;
    if (k >= -kExponentRange && k <= kExponentRange) {
        std::memcpy(out, &kExponentTexts[static_cast<std::size_t>(4 * (k + kExponentRange))], 4);
        return;
    }
    const int ak = k < 0 ? -k : k;
    out[0] = 'E';
    out[1] = k < 0 ? '-' : '+';
    out[2] = static_cast<char>('0' + ak / 100);
    std::memcpy(out + 3, &kDigitPairs[static_cast<std::size_t>(2 * (ak % 100))], 2);
}

// 10^-22 .. 10^22, the nearest doubles: the scales of the fields of the
// profiles and meshes.
constexpr int kScaleRange = 22;
constexpr std::array<double, 2 * kScaleRange + 1> kScales = [] {
    std::array<double, 2 * kScaleRange + 1> p{};
    for (int i = 0; i <= kScaleRange; ++i) {
        p[static_cast<std::size_t>(kScaleRange + i)] = kExactPowersOfTen[static_cast<std::size_t>(i)];
        p[static_cast<std::size_t>(kScaleRange - i)] = 1 / kExactPowersOfTen[static_cast<std::size_t>(i)];
    }
    return p;
}();

// The digits of a finite value with D decimals, for the fields of the
// profiles and meshes, by one product with the nearest double of a power
// of ten: y = Y (1 + r) with |r| <= 2^-52 (two roundings), so that farther
// than y 2^-51 from a half y rounds to the whole number that the exact Y
// rounds to.  The rest go to the C library.
template <int D>
[[gnu::always_inline]] inline ExponentDigits quickExponentDigits(double value) {
    const double av = std::fabs(value);
    int k = binaryDecade(av);
    // 10^(D-k) within the scales for k and k + 1 (not for a zero)
    if (k < D - kScaleRange + 1 || k > D + kScaleRange - 1) {
        if (av == 0) return {0, 0};
        return printedExponentDigits(value, D);
    }
    k += av >= kPowersOfTen[static_cast<std::size_t>(k + 1 - kLowestPower)];
    const double y = av * kScales[static_cast<std::size_t>(D - k + kScaleRange)];
    const auto whole = static_cast<std::int64_t>(y);
    const double fraction = y - static_cast<double>(whole);  // exact
    const std::uint64_t N = static_cast<std::uint64_t>(whole + (fraction > 0.5));
    if (std::fabs(fraction - 0.5) > y * 0x1p-51) {
        if (N - kPow10[D] < 9 * kPow10[D]) return {N, k};
        // Rounded up to 10^(D+1): 1.0...0 times 10^(k+1).
        if (N == kPow10[D + 1]) return {kPow10[D], k + 1};
    }
    return printedExponentDigits(value, D);
}

// The digits N (below 10^(d+1)) of a field with an odd count d of
// decimals, written as "d.dd...d" (d + 2 characters) two at a time: N /
// 10^(d-1) in fixed point (32 bits of fraction for 5 decimals, 50 for 7),
// each next pair by multiplying the fraction by 100.  Exact for every N
// below 10^(d+1) (all of them checked for 5 and 7 decimals).
template <int D>
[[gnu::always_inline]] inline void putSignificand(char* out, std::uint64_t N) {
    static_assert(D == 5 || D == 7);
    constexpr int kFraction = D == 5 ? 32 : 50;
    constexpr std::uint64_t kMask = (std::uint64_t{1} << kFraction) - 1;
    constexpr std::uint64_t kScale = (std::uint64_t{1} << kFraction) / kPow10[D - 1] + 1;
    std::uint64_t t = N * kScale;
    std::memcpy(out, &kDigitPairs[2 * (t >> kFraction)], 2);
    out[2] = out[1];
    out[1] = '.';
    for (int i = 3; i < D + 2; i += 2) {
        t = (t & kMask) * 100;
        std::memcpy(out + i, &kDigitPairs[2 * (t >> kFraction)], 2);
    }
}

// The 1P,Ew.d field of the profiles and meshes written at `out` for a finite
// value (w blanks there already): every finite value fits.
template <int W, int D>
[[gnu::always_inline]] inline void putExponentField(char* out, double value) {
    static_assert(W >= D + 8, "a sign and a three-digit exponent fit");
    const ExponentDigits digits = quickExponentDigits<D>(value);
    const bool negative = value < 0;
    const int k = digits.k;
    if (k < -kExponentRange || k > kExponentRange) {
        putExponentText(out + W - exponentLength(negative, D, k), negative, digits, D);
        return;
    }
    char* const text = out + W - (D + 6);
    if (negative) text[-1] = '-';
    putSignificand<D>(text, digits.N);
    std::memcpy(text + D + 2, &kExponentTexts[static_cast<std::size_t>(4 * (k + kExponentRange))], 4);
}

// Appends the 1P,Ew.d field of a finite value with more than 17 decimals
// (or a count below 0).
[[gnu::noinline]] bool appendPrintedExponentField(std::string& line, double value, int width, int decimals) {
    const std::string text = printed(false, decimals, value == 0 ? 0.0 : value);
    if (static_cast<int>(text.size()) > width) return false;
    appendRightAligned(line, text, width);
    return true;
}

// Appends the 1P,Ew.d field of a finite value (0 <= d <= 17); false (and
// nothing appended) when it does not fit.
[[gnu::always_inline]] inline bool appendExponentFieldWith(std::string& line, double value, int width,
                                                           int decimals) {
    const ExponentDigits digits = exponentDigits(value, decimals);
    const bool negative = value < 0;
    const int n = exponentLength(negative, decimals, digits.k);
    if (n > width) return false;
    // The blanks and the text written in place.
    const std::size_t end = line.size() + static_cast<std::size_t>(width);
    line.resize(end, ' ');
    putExponentText(line.data() + end - n, negative, digits, decimals);
    return true;
}

// The same for any count of decimals.  Those of the profiles and meshes
// are known when the code is compiled: their digits are written without a
// loop.
[[gnu::always_inline]] inline bool appendExponentField(std::string& line, double value, int width,
                                                       int decimals) {
    switch (decimals) {
        case 5:
            return appendExponentFieldWith(line, value, width, 5);
        case 7:
            return appendExponentFieldWith(line, value, width, 7);
        default:
            if (decimals < 0 || decimals > 17)
                return appendPrintedExponentField(line, value, width, decimals);
            return appendExponentFieldWith(line, value, width, decimals);
    }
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
    // the blanks of the field, then as much of the text as it holds
    std::string s(static_cast<std::size_t>(width), ' ');
    text.copy(s.data(), s.size());
    return s;
}

namespace {

[[noreturn]] void doesNotFit(std::string_view what, std::string_view value, int width) {
    throw RunError(std::string(what) + " " + std::string(value) + " does not fit its " +
                   std::to_string(width) + "-character field in the output file");
}

[[noreturn]] void notFinite(std::string_view what) {
    throw RunError(std::string(what) + " is not a finite number");
}

}  // namespace

namespace {

// The digits of a whole number for its file field, in buf; their count.
std::size_t fileDigits(char (&buf)[16], int value, int width, std::string_view what) {
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    const auto n = static_cast<std::size_t>(res.ptr - buf);
    if (static_cast<int>(n) > width) doesNotFit(what, std::string_view(buf, n), width);
    return n;
}

}  // namespace

void appendFileI(std::string& line, int value, int width, std::string_view what) {
    char buf[16];
    const std::size_t n = fileDigits(buf, value, width, what);
    appendRightAligned(line, std::string_view(buf, n), width);
}

void putFileI(char* out, int value, int width, std::string_view what) {
    char buf[16];
    const std::size_t n = fileDigits(buf, value, width, what);
    const std::size_t blanks = static_cast<std::size_t>(width) - n;
    std::memset(out, ' ', blanks);
    std::memcpy(out + blanks, buf, n);
}

std::string fileI(int value, int width, std::string_view what) {
    std::string field;
    appendFileI(field, value, width, what);
    return field;
}

void appendFileF(std::string& line, double value, int width, int decimals, std::string_view what) {
    if (!std::isfinite(value)) notFinite(what);
    const std::string text = fixedText(value, decimals, width);
    if (static_cast<int>(text.size()) > width) doesNotFit(what, plainReal(value), width);
    appendRightAligned(line, text, width);
}

std::string fileF(double value, int width, int decimals, std::string_view what) {
    std::string field;
    appendFileF(field, value, width, decimals, what);
    return field;
}

void appendFileE(std::string& line, double value, int width, int decimals, std::string_view what) {
    if (!std::isfinite(value)) notFinite(what);
    if (!appendExponentField(line, value, width, decimals)) doesNotFit(what, plainReal(value), width);
}

namespace {

// A row of the fields of the profiles and meshes.
template <int W, int D>
void putExponentRow(char* out, std::initializer_list<FileNumber> numbers) {
    for (const FileNumber& x : numbers) {
        if (!std::isfinite(x.value)) notFinite(x.what);
        std::memset(out, ' ', W);
        putExponentField<W, D>(out, x.value);
        out += W;
    }
}

}  // namespace

void putFileE(char* out, std::initializer_list<FileNumber> numbers, int width, int decimals) {
    if (width == 15 && decimals == 5) return putExponentRow<15, 5>(out, numbers);
    if (width == 15 && decimals == 7) return putExponentRow<15, 7>(out, numbers);
    std::string field;
    for (const FileNumber& x : numbers) {
        field.clear();
        appendFileE(field, x.value, width, decimals, x.what);
        std::memcpy(out, field.data(), field.size());
        out += width;
    }
}

double writtenE5(double value) {
    if (!std::isfinite(value)) return value;
    const ExponentDigits digits = quickExponentDigits<5>(value);
    // N times 10^(k - 5): one correctly rounded product or quotient of two
    // exact doubles where the power is exact, as strtod reads the text.
    const int scale = digits.k - 5;
    double v;
    if (scale >= -22 && scale <= 22) {
        const double m = static_cast<double>(digits.N);
        v = scale >= 0 ? m * kExactPowersOfTen[static_cast<std::size_t>(scale)]
                       : m / kExactPowersOfTen[static_cast<std::size_t>(-scale)];
    } else {
        char text[40];
        std::snprintf(text, sizeof text, "%lluE%d", static_cast<unsigned long long>(digits.N), scale);
        v = std::strtod(text, nullptr);
    }
    return value < 0 ? -v : v;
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
    const ExponentDigits digits = exponentDigits(value, 5);
    const bool negative = value < 0;
    const std::size_t at = line.size();
    line.resize(at + 16, ' ');
    char* const end = line.data() + at + 16;
    if (value == 0 || digits.k < -1 || digits.k >= 6) {
        putExponentText(end - exponentLength(negative, 5, digits.k), negative, digits, 5);
        return;
    }
    // The six digits with the point after the first k + 1 (after a 0 ahead
    // of them for k = -1).
    const int decimals = 5 - digits.k;
    const std::uint64_t whole = putDigits(end, digits.N, decimals);
    char* p = end - decimals;
    *--p = '.';
    p = putNumber(p, whole);
    if (negative) *--p = '-';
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
