#include "number_text.hpp"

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
    if (digits == 0) return std::nullopt;
    if (i < s.size()) {
        const char e = s[i];
        if (e != 'e' && e != 'E' && e != 'd' && e != 'D') return std::nullopt;
        r.exponentAt = i;
        ++i;
        bool negative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
        if (!isDigits(s.substr(i))) return std::nullopt;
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

std::string cText(std::string_view s, const RealText& r) {
    std::string c(s);
    if (r.exponentAt != std::string_view::npos) c[r.exponentAt] = 'e';
    return c;
}

}  // namespace horn
