/*
 * Splits the text of a number into sign, mantissa and power of ten, and turns those parts into a
 * double. scanReal comes first: realValue and cText need its result with the very same text,
 * because the exponent position indexes into it. Small exact parts are computed directly, and the
 * rest goes through cText to strtod.
 */
#include "number_text.hpp"

#include <cstdlib>

namespace horn {

bool isDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!isDigit(c)) return false;
    return true;
}

bool isWholeText(std::string_view s) {
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
    return isDigits(s);
}

std::optional<RealText> scanReal(std::string_view s) {
    RealText r;
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) r.negative = s[i++] == '-';
    std::size_t digits = 0;
    auto digit = [&](bool fraction) {
        const char c = s[i++];
        ++digits;
        // Stops at 18 digits, so the mantissa cannot overflow 64 bits; leading zeros use up none
        // of them.
        if (r.mantissa < 100000000000000000ull)
            r.mantissa = r.mantissa * 10 + static_cast<std::uint64_t>(c - '0');
        else
            r.exact = false;
        if (fraction) --r.scale;
    };
    while (i < s.size() && isDigit(s[i])) digit(false);
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) digit(true);
    }
    // Rejects a lone sign or point, while "5." and ".5" pass.
    if (digits == 0) return std::nullopt;
    if (i < s.size()) {
        const char e = s[i];
        if (e != 'e' && e != 'E' && e != 'd' && e != 'D') return std::nullopt;
        r.exponentAt = i;
        ++i;
        bool negative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
        if (!isDigits(s.substr(i))) return std::nullopt;
        // Bounds the int built below; leading zeros count, so "1e00001" is marked inexact too.
        if (s.size() - i > 4) {
            r.exact = false;
        } else {
            int exponent = 0;
            for (; i < s.size(); ++i) exponent = exponent * 10 + (s[i] - '0');
            r.scale += negative ? -exponent : exponent;
        }
    }
    return r;
}

double realValue(std::string_view s, const RealText& r) {
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (r.exact && r.mantissa < (std::uint64_t{1} << 53) && r.scale >= -22 && r.scale <= 22) {
        const double m = static_cast<double>(r.mantissa);
        // Divides for a negative scale because 10^-n is not exact in binary: "1.25D1" has mantissa
        // 125 and scale -2 + 1 = -1, giving 125 / 10 = 12.5.
        const double v = r.scale >= 0 ? m * kPowers[r.scale] : m / kPowers[-r.scale];
        return r.negative ? -v : v;
    }
    return std::strtod(cText(s, r).c_str(), nullptr);
}

std::string cText(std::string_view s, const RealText& r) {
    std::string c(s);
    // strtod would stop reading at a D.
    if (r.exponentAt != std::string_view::npos) c[r.exponentAt] = 'e';
    return c;
}

}  // namespace horn
